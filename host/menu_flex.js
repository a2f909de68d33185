// Arranging the page overlay's flex containers, grids, tables and absolutely placed boxes, the
// layout's fifth script (after host/menu_lines.js, before host/menu_again.js): a flex column or
// row (broken into lines where it wraps, from a line on where the box replaces one), a grid's rows
// in its columns, a table's rows and cells in its columns (its new rows alone where its columns
// stay), and boxes placed absolutely in the box that holds them. Takes arrange, measure and the
// blocks' helpers from host/menu_lines.js, sizes, gaps and columns from the measures.
//
// Sections, in order; each opens with a rule and its title:
//   Flex: arrangeFlex, placeColumn, placeLines, placeFlexLine
//   Grids: arrangeGrid, placeGridRows
//   Tables: arrangeTable, arrangeRow, tableRowsAgain
//   Absolutely placed boxes (arrangeAbs)
//   What the next scripts take
(function (global) {
  "use strict";

  const parts = global.KRMenuParts;
  if (!parts || !parts.lines) return; // no lines: the page has no overlay
  const { lenOf, lookOf, lower, pixelsOr } = parts.styles;
  const { Arranged, GroupArranged, itemsOf, NO_EDGES, oneLineOf, Placed, RowArranged, TextEntry } = parts.boxes;
  const { ANY_WIDTH, cellsOf, edges, gapOf, gridCols, hasHeight, hasWidth, isRow, marH, marV, maxW, rowsOf, shrunkAlike,
    tableWidths, widthRead, wordsOf } = parts.measures;
  const { sameList } = parts.keeping;
  const { arrange, arrangeAtHeight, bottomOf, FLEX_SLACK, lineAgainAt, lineEnd, measure, topOf } = parts.lines;

  // ---- Flex ------------------------------------------------------------------------------------------------

  function alignOf(item, container) {
    const self = lookOf(item.st).self;
    return self !== null ? self : lookOf(container.st).items;
  }

  // Flex: no growing or shrinking. A row breaks into lines when it wraps (flex-wrap: wrap); a
  // container with a height gives a single line that height, as a browser does, and shares what
  // its lines leave of it among them (align-content's normal, stretch).
  function arrangeFlex(box, innerW, innerH) {
    if (!isRow(box)) return placeColumn(box, innerW, innerH, 0, itemsOf(box).length - 1);
    box.flexLines = [];
    return placeLines(box, innerW, innerH, 0, null, -1);
  }

  // A column's items from `first` on, below the ones before it: up to `last` arranged, those
  // after it moved as they were (only where the column has no height, so nothing is shared out
  // along it); gives the content's height.
  function placeColumn(box, innerW, innerH, first, last) {
    const items = itemsOf(box);
    const gap = gapOf(box, "row-gap", innerW);
    let y = first === 0 ? 0 : bottomOf(items[first - 1]);
    let alignSt = null; // the style of the item arranged last, its alignment and whether it shrinks
    let al = "";
    let shrinks = false;
    for (let k = first; k < items.length; k++) {
      const it = items[k];
      if (k > last) {
        const dy = y + gap - topOf(it);
        if (dy !== 0) for (let n = k; n < items.length; n++) items[n].y += dy;
        return bottomOf(items[items.length - 1]);
      }
      if (it.st !== alignSt) {
        alignSt = it.st;
        al = alignOf(it, box);
        shrinks = !(al === "stretch" && !hasWidth(it));
      }
      arrange(it, innerW, innerW, innerH, shrinks);
      const m = it.m;
      if (al === "center") it.x = m[3] + (innerW - it.w - m[1] - m[3]) / 2;
      else if (al === "flex-end" || al === "end") it.x = innerW - it.w - m[1];
      else it.x = m[3];
      if (k > 0) y += gap;
      it.y = y + m[0];
      y = it.y + it.h + m[2];
    }
    if (innerH !== null && y < innerH) {
      const justify = lower(box.st["justify-content"]);
      const free = innerH - y;
      items.forEach((it, k) => {
        if (justify === "center") it.y += free / 2;
        else if (justify === "flex-end" || justify === "end") it.y += free;
        else if (justify === "space-between" && items.length > 1) it.y += (free / (items.length - 1)) * k;
      });
    }
    return innerH !== null ? innerH : y;
  }

  // A line of a flex row: its items [first, end), its top in the content box and its height.
  function FlexLine(first, end, top, height) {
    this.first = first;
    this.end = end;
    this.top = top;
    this.height = height;
  }

  const wrapsItems = (box) => lower(box.st["flex-wrap"]) === "wrap";
  const stretches = (it, box) => alignOf(it, box) === "stretch" && !hasHeight(it);

  // A flex row's lines from line `from` on (box.flexLines holds those before it), broken again
  // and placed. With `was` (the lines of the box it replaces, every item after `last` as it was
  // there), a line that starts where one of `was` started, after `last`, starts the lines as
  // they were: they are moved, not broken or placed again. Gives the content's height.
  function placeLines(box, innerW, innerH, from, was, last) {
    const items = itemsOf(box);
    const wrap = wrapsItems(box);
    const gap = gapOf(box, "column-gap", innerW);
    const rowGap = wrap ? gapOf(box, "row-gap", innerW) : 0;
    const stop = lineEnd(innerW, FLEX_SLACK);
    const lines = box.flexLines;
    const before = from === 0 ? null : lines[from - 1];
    let k = before === null ? 0 : before.end;
    let top = before === null ? 0 : before.top + before.height + rowGap;
    let old = from; // the first of `was` that may start where the next line does
    let kept = -1; // the first of `was` kept as it was
    let sizedSt = null; // the style of the item sized last, and whether it stretches
    let stretched = false;
    do {
      if (was !== null && k > last) {
        while (old < was.length && was[old].first < k) old++;
        if (old < was.length && was[old].first === k) {
          kept = old;
          break;
        }
      }
      let end = k;
      let x = 0;
      let tallest = 0;
      for (; end < items.length; end++) {
        const it = items[end];
        // (siblings mostly share a style: whether it stretches is asked once for each)
        if (it.st !== sizedSt) {
          sizedSt = it.st;
          stretched = stretches(it, box);
        }
        if (stretched) measure(it, innerW, innerW, innerH, true);
        else arrange(it, innerW, innerW, innerH, true);
        const m = it.m;
        const outer = it.w + (m[1] + m[3]);
        if (wrap && end > k && x + outer > stop) break;
        x += outer + gap;
        tallest = Math.max(tallest, it.h + (m[0] + m[2]));
      }
      lines.push(new FlexLine(k, end, top, tallest));
      top += tallest + rowGap;
      k = end;
    } while (k < items.length);
    const placedTo = lines.length;
    if (kept >= 0) {
      // The first item of the lines kept was measured to find where the line before it ends:
      // it takes back the size its line gave it.
      const start = items[was[kept].first];
      start.w = start.arrangedWith.w;
      start.h = start.arrangedWith.h;
      const dy = top - was[kept].top;
      for (let n = kept; n < was.length; n++) {
        const l = was[n];
        lines.push(dy === 0 ? l : new FlexLine(l.first, l.end, l.top + dy, l.height));
      }
      if (dy !== 0) for (let n = was[kept].first; n < items.length; n++) items[n].y += dy;
    }
    if (innerH !== null) {
      if (lines.length === 1) {
        lines[0].height = innerH;
      } else {
        // Lines share what they leave of the container's height.
        const bottom = lines[lines.length - 1];
        const free = innerH - (bottom.top + bottom.height);
        if (free > 0) {
          const each = free / lines.length;
          for (let n = 0; n < lines.length; n++) {
            lines[n].top += each * n;
            lines[n].height += each;
          }
        }
      }
    }
    for (let n = from; n < placedTo; n++) placeFlexLine(box, lines[n], innerW, innerH, gap);
    const bottom = lines[lines.length - 1];
    return innerH !== null ? innerH : bottom.top + bottom.height;
  }

  // One line's items along it (justify-content) and across it (align-items and align-self),
  // stretched items arranged again at the line's height.
  function placeFlexLine(box, line, innerW, innerH, gap) {
    const items = itemsOf(box);
    const justify = lower(box.st["justify-content"]);
    const n = line.end - line.first;
    let total = 0;
    for (let k = line.first; k < line.end; k++) total += items[k].w + (items[k].m[1] + items[k].m[3]);
    total += gap * Math.max(0, n - 1);
    const free = Math.max(0, innerW - total);
    let x = 0;
    let alignSt = null; // the style of the item placed last, its alignment and whether it stretches
    let al = "";
    let stretched = false;
    for (let k = line.first; k < line.end; k++) {
      const it = items[k];
      const i = k - line.first;
      let shift = 0;
      if (justify === "center") shift = free / 2;
      else if (justify === "flex-end" || justify === "end") shift = free;
      else if (justify === "space-between" && n > 1) shift = (free / (n - 1)) * i;
      else if (justify === "space-around") shift = (free / n) * (i + 0.5);
      const m = it.m;
      it.x = x + shift + m[3];
      x += it.w + (m[1] + m[3]) + gap;
      if (it.st !== alignSt) {
        alignSt = it.st;
        al = alignOf(it, box);
        stretched = al === "stretch" && !hasHeight(it);
      }
      if (stretched) {
        arrangeAtHeight(it, Math.max(0, line.height - (m[0] + m[2])), innerW, innerW, innerH, true);
      }
      let y;
      if (al === "center") y = it.m[0] + (line.height - it.h - marV(it)) / 2;
      else if (al === "flex-end" || al === "end") y = line.height - it.h - it.m[2];
      else y = it.m[0];
      it.y = line.top + y;
    }
  }

  // ---- Grids -----------------------------------------------------------------------------------------------

  function arrangeGrid(box, innerW) {
    box.gridCols = gridCols(box, innerW);
    box.gridBottoms = [];
    return placeGridRows(box, innerW, 0, Infinity, null);
  }

  // A grid's rows from `from` on below the ones before it: up to the row `last` arranged, those
  // after it moved as they were in `was` (the bottoms of the rows of the box it replaces). The
  // columns are box.gridCols; box.gridBottoms holds each row's bottom. Gives the content's height.
  function placeGridRows(box, innerW, from, last, was) {
    const cols = box.gridCols;
    const items = itemsOf(box);
    const colGap = gapOf(box, "column-gap", innerW);
    const rowGap = gapOf(box, "row-gap", innerW);
    const bottoms = box.gridBottoms;
    const xs = [];
    let x = 0;
    for (const w of cols) {
      xs.push(x);
      x += w + colGap;
    }
    let y = from === 0 ? 0 : bottoms[from - 1];
    const stretched = [];
    let alignSt = null; // the style of the item arranged last, and whether it stretches
    let stretching = false;
    for (let row = from, first = from * cols.length; first < items.length; row++, first += cols.length) {
      if (row > last) {
        const dy = y - was[row - 1];
        for (let r = row; r < was.length; r++) bottoms.push(was[r] + dy);
        if (dy !== 0) for (let k = first; k < items.length; k++) items[k].y += dy;
        return bottoms[bottoms.length - 1];
      }
      const end = Math.min(items.length, first + cols.length);
      if (first > 0) y += rowGap;
      let height = 0;
      for (let k = first; k < end; k++) {
        const it = items[k];
        const c = k - first;
        if (it.st !== alignSt) {
          alignSt = it.st;
          stretching = alignOf(it, box) === "stretch" && !hasHeight(it);
        }
        stretched[c] = stretching;
        if (stretching) measure(it, cols[c], cols[c], null, false);
        else arrange(it, cols[c], cols[c], null, false);
        height = Math.max(height, it.h + it.m[0] + it.m[2]);
      }
      for (let k = first; k < end; k++) {
        const it = items[k];
        const c = k - first;
        if (stretched[c]) {
          arrangeAtHeight(it, Math.max(0, height - it.m[0] - it.m[2]), cols[c], cols[c], null, false);
        }
        it.x = xs[c] + it.m[3];
        it.y = y + it.m[0];
      }
      y += height;
      bottoms.push(y);
    }
    return y;
  }

  // ---- Tables ----------------------------------------------------------------------------------------------

  function arrangeTable(table, innerW) {
    const cols = tableWidths(table, innerW);
    table.tableCols = cols;
    const width = cols.reduce((a, b) => a + b, 0);
    let y = 0;
    let group = null;
    let groupTop = 0;
    const groups = [];
    const rows = rowsOf(table, groups);
    for (let r = 0; r < rows.length; r++) {
      const row = rows[r];
      const g = groups[r];
      if (g !== group) {
        if (group) group.h = y - groupTop;
        group = g;
        if (g) {
          groupTop = y;
          g.x = 0;
          g.y = y;
          g.w = width;
          g.arrangedWith = new GroupArranged(width);
          g.m = NO_EDGES;
          g.p = NO_EDGES;
          g.b = NO_EDGES;
        }
      }
      y += arrangeRow(row, cols, width, g ? y - groupTop : y);
    }
    if (group) group.h = y - groupTop;
    return y;
  }

  // A row's cells arranged in the table's columns, all as tall as the tallest, and the row at `y`
  // in its table or group, as wide as the columns; gives its height.
  function arrangeRow(row, cols, width, y) {
    const cells = cellsOf(row);
    let height = 0;
    for (let c = 0; c < cells.length; c++) {
      const cell = cells[c];
      cell.wFix = cols[c] || 0;
      measure(cell, cols[c] || 0, cols[c] || 0, null, false);
      height = Math.max(height, cell.h);
    }
    let x = 0;
    for (let c = 0; c < cells.length; c++) {
      const cell = cells[c];
      arrangeAtHeight(cell, height, cols[c] || 0, cols[c] || 0, null, false);
      cell.wFix = null;
      cell.x = x;
      cell.y = 0;
      x += cols[c] || 0;
    }
    row.m = NO_EDGES;
    row.p = NO_EDGES;
    row.b = NO_EDGES;
    row.x = 0;
    row.y = y;
    row.w = width;
    row.h = height;
    row.arrangedWith = new RowArranged(width, height);
    return height;
  }

  // A table made again whose rows are its own (no row groups), as wide as the one it replaces,
  // with the same columns: only its new rows are arranged, the rows after them moved. Gives its
  // content's height, or null when it can't be arranged so.
  function tableRowsAgain(table, prev, cbW, innerW) {
    if (prev.tableCols === null) return null;
    // Its width follows its widest cells: they must come to what they did, against either of the
    // widths the one it replaces kept them for.
    const wasMax = prev.maxFor === cbW ? prev.maxW : prev.maxForBefore === cbW ? prev.maxWBefore : undefined;
    if (wasMax === undefined || maxW(table, cbW) !== wasMax) return null;
    const kids = table.kids;
    const was = prev.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (kid !== was[k] && (kid.run || was[k].run || kid.display !== "table-row" || was[k].display !== "table-row")) return null;
      if (!kid.run && kid.display !== "table-row") return null;
    }
    const cols = tableWidths(table, innerW);
    if (!sameList(cols, prev.tableCols)) return null;
    table.tableCols = prev.tableCols;
    const width = cols.reduce((a, b) => a + b, 0);
    let y = 0;
    for (let k = 0; k < kids.length; k++) {
      const row = kids[k];
      if (row.run) continue;
      if (row === was[k]) row.y = y;
      else arrangeRow(row, cols, width, y);
      y += row.h;
    }
    return y;
  }

  // ---- Absolutely placed boxes (arrangeAbs) ----------------------------------------------------------------

  // A transform's translates: [share of the width, share of the height, pixels across, pixels
  // down], summed over each translate it holds, kept with the style's look with the transform read
  // (a style placed again, placeFrom, may hold another). One that reads the viewport's size is read
  // again each time: the window may have changed.
  function translateOf(s) {
    const look = lookOf(s);
    const t = s.transform;
    if (look.translate === null || look.translated !== t) {
      // (a transform of plain translates alone, read natively, holds no viewport unit; given as
      // written, not lowered: the native reading takes lower-case ASCII alone and gives null for
      // the rest, which translationOf reads lowered, and lowering a translate written every frame
      // costs more than reading it)
      const plain = plainTranslates !== null && typeof t === "string" ? plainTranslates(t) : null;
      look.translate = plain !== null ? plain : translationOf(s);
      look.translated = plain === null && VIEWPORT_UNIT.test(t) ? undefined : t;
    }
    return look.translate;
  }

  const NO_TRANSLATION = Object.freeze([0, 0, 0, 0]);
  // translate(), translateX(), translateY() and translate3d() (whose depth moves nothing on the
  // page), their arguments holding parentheses two deep (calc() of a parenthesis, var()).
  const TRANSLATE = /translate(x|y|3d)?\(((?:[^()]|\((?:[^()]|\([^()]*\))*\))*)\)/g;
  const SHIFT = /^\s*(-?[\d.]+(?:e-?\d+)?)(%|px)?\s*$/;
  // (one or two lengths as SHIFT reads each, read in one go: a translate written every frame)
  const SHIFTS = /^\s*(-?[\d.]+(?:e-?\d+)?)(%|px)?\s*(?:,\s*(-?[\d.]+(?:e-?\d+)?)(%|px)?\s*)?$/;
  const VIEWPORT_UNIT = /\dv(?:w|h|min|max)\b/i;

  // (a transform of plain translates alone read natively where the host reads one,
  // KRColours.translates, by translateOf: one written every frame costs its patterns more than
  // placing the box)
  const plainTranslates = typeof global.KRColours === "object" && typeof global.KRColours.translates === "function" ?
    global.KRColours.translates : null;

  function translationOf(s) {
    const t = lower(s.transform);
    if (t === "") return NO_TRANSLATION;
    const out = [0, 0, 0, 0];
    TRANSLATE.lastIndex = 0;
    for (let m = TRANSLATE.exec(t); m !== null; m = TRANSLATE.exec(t)) {
      const both = m[1] === "3d" ? null : SHIFTS.exec(m[2]);
      if (both !== null) {
        shiftOf(out, m[1] === "y" ? 1 : 0, both[1], both[2]);
        if (m[1] === undefined && both[3] !== undefined) shiftOf(out, 1, both[3], both[4]);
        continue;
      }
      const args = argumentsOf(m[2]);
      if (m[1] === "y") shiftBy(s, out, 1, args[0]);
      else {
        shiftBy(s, out, 0, args[0]);
        if (m[1] !== "x" && args.length > 1) shiftBy(s, out, 1, args[1]);
      }
    }
    return out;
  }

  // A function's arguments, split at the commas outside its inner parentheses.
  function argumentsOf(text) {
    const args = [];
    let depth = 0, from = 0;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c === 40) depth++; // (
      else if (c === 41) depth--; // )
      else if (c === 44 && depth === 0) { // ,
        args.push(text.slice(from, i));
        from = i + 1;
      }
    }
    args.push(text.slice(from));
    return args;
  }

  // A translate's length `arg` of style s added to out's share of the box (axis) and its pixels
  // (axis + 2); a length it can't read adds nothing. Beyond plain pixels and percentages (em, rem,
  // vw, calc(), var()) the length is read twice, against a box of no size and of one pixel: a
  // length is its pixels and its share of the box summed, so the two readings give both.
  function shiftBy(s, out, axis, arg) {
    const m = SHIFT.exec(arg);
    if (m !== null) {
      shiftOf(out, axis, m[1], m[2]);
      return;
    }
    const pixels = lenOf(s, arg, s.fs, 0);
    const share = lenOf(s, arg, s.fs, 1) - pixels;
    if (!Number.isFinite(pixels) || !Number.isFinite(share)) return;
    out[axis] += share;
    out[axis + 2] += pixels;
  }

  // A length of `number` and `unit` (a SHIFT's parts) added as shiftBy adds it.
  function shiftOf(out, axis, number, unit) {
    if (unit === "%") out[axis] += Number(number) / 100;
    else if (unit === "px" || Number(number) === 0) out[axis + 2] += Number(number);
  }

  // The absolutely placed boxes a box holds, arranged and placed in it. Only those that moved,
  // changed or are new are: one placed before with the same style and layout in a holder of the
  // same inner size and borders is where it was (its Placed record), so a holder of many labels
  // places again only the labels that moved.
  function arrangeAbs(holder) {
    const abs = holder.abs;
    if (abs.length === 0) return;
    const b = holder.b;
    const pw = Math.max(0, holder.w - b[1] - b[3]);
    const ph = Math.max(0, holder.h - b[0] - b[2]);
    // (after a box placed again over its new text, a damage number, the boxes after it are tried
    // natively at once: a moved label comes next)
    let natively = false;
    for (let k = 0; k < abs.length; k++) {
      if (natively) {
        natively = false;
        const end = movedNatively(abs, k, pw, ph, b);
        if (end !== k) {
          k = end - 1;
          continue;
        }
      }
      const a = abs[k];
      const at = a.placedAt;
      if (at !== null && at.pw === pw && at.ph === ph && at.left === b[3] && at.top === b[0]) {
        if (at.arranged === a.arrangedWith) {
          if (at.st === a.st) continue;
          if (at.st === null && at.loose && nativeMoved !== null) {
            // (this box and those after it that are kept or moved so placed natively, up to the
            // first it leaves here: every label moved comes there)
            const end = movedNatively(abs, k, pw, ph, b);
            if (end !== k) {
              k = end - 1;
              continue;
            }
          }
          if (at.st === null && at.loose && movedLoose(a, pw, ph, b)) {
            at.st = a.st;
            continue;
          }
        } else if (at.st === null && at.loose && a.arrangedWith === null && a.prev !== null &&
            at.arranged === a.prev.arrangedWith && retextLoose(a, pw, ph, b)) {
          at.st = a.st;
          at.arranged = a.arrangedWith;
          natively = nativeMoved !== null;
          continue;
        }
      }
      const loose = placeAbs(a, pw, ph, b);
      if (at === null) {
        a.placedAt = new Placed(a.st, a.arrangedWith, pw, ph, b[3], b[0]);
        if (loose) a.placedAt.loose = true;
        continue;
      }
      // (its record, its box's own, written again: a label moved every frame makes none)
      at.st = a.st;
      at.arranged = a.arrangedWith;
      at.pw = pw;
      at.ph = ph;
      at.left = b[3];
      at.top = b[0];
      if (at.loose !== loose) at.loose = loose;
    }
  }

  // A box placed last by placeAbs with the same layout in a holder of the same inner size and
  // borders, shrinking to its content and placed by one side of each axis (at.loose), and since
  // moved in its place alone (moveBox: a label moved by its left and top, its right and bottom,
  // or by a translate): placed again as placeAbs places it, its size taken as arrange takes it,
  // without the steps whose answers hold as they were (its edges, its width and height); false,
  // with nothing changed, where it can't be (both sides of an axis written since, or a width
  // available its content no longer fits).
  function movedLoose(a, pw, ph, b) {
    const s = a.st;
    if (a.edgesFor !== pw && a.edgesFor !== ANY_WIDTH) return false;
    const sides = sidesIn(s, pw, ph);
    const left = sides[0], top = sides[1], right = sides[2], bottom = sides[3];
    if ((left !== null && right !== null) || (top !== null && bottom !== null)) return false;
    const was = a.arrangedWith;
    const avail = pw - (left || 0) - (right || 0);
    // (arrange's answers for a box that shrinks, arranged last with the same inputs but its width
    // available: that width again, or one it comes to the same width in, shrunkAlike)
    if (avail !== was.avail && !shrunkAlike(a, pw, avail, was.avail)) return false;
    a.w = was.w;
    a.h = was.h;
    placeLoose(a, s, left, top, right, bottom, pw, ph, b);
    return true;
  }

  // A box made again over its new text (textAgain in host/menu_keeping.js: its box before,
  // a.prev, handed it its placing record), placed last as movedLoose takes it, with the same
  // layout, in a holder of the same inner size and borders, and moved since or not: arranged and
  // placed as placeAbs arranges and places it where its text is put on its line again
  // (lineAgainAt), without the steps whose answers hold as they were for the box before (its
  // edges, its width and height, its place's other sides); false where it can't be (placeAbs then
  // arranges it).
  function retextLoose(a, pw, ph, b) {
    const s = a.st;
    const prev = a.prev;
    if (prev.edgesFor !== pw && prev.edgesFor !== ANY_WIDTH) return false;
    const sides = sidesIn(s, pw, ph);
    const left = sides[0], top = sides[1], right = sides[2], bottom = sides[3];
    if ((left !== null && right !== null) || (top !== null && bottom !== null) ||
        !lineAgainAt(a, pw - (left || 0) - (right || 0), pw)) {
      return false;
    }
    // (a box placed by its right comes where its new width puts it)
    placeLoose(a, s, left, top, right, bottom, pw, ph, b);
    return true;
  }

  // (arrangeAbs's kept and moved boxes placed natively where the host does it, KRPlaces.moved)
  const nativeMoved = typeof global.KRPlaces === "object" && typeof global.KRPlaces.moved === "function" ?
    global.KRPlaces.moved : null;

  // What KRPlaces.moved puts a damage number's new text on its line with, as retextLoose does.
  const RETEXT = Object.freeze([wordsOf, oneLineOf, TextEntry.prototype, Arranged, Arranged.prototype]);

  // The boxes abs[k], … of a holder of inner width pw and height ph and borders b, kept or moved
  // so, or made again over a new word on their one line, placed natively as arrangeAbs,
  // movedLoose and retextLoose place them (KRPlaces.moved): gives the index of the first it
  // leaves to the script.
  function movedNatively(abs, k, pw, ph, b) {
    const end = nativeMoved(abs, k, pw, ph, b[0], b[3], ANY_WIDTH, RETEXT);
    if (end >= 0) return end;
    widthRead();
    return -1 - end;
  }

  // A place property of style s written `v` (not undefined) in pixels against `basis`, or null:
  // pixelsOr without its calls where it is in plain pixels, read natively (every label moved).
  function pixelsIn(s, v, name, basis) {
    const n = typeof v === "string" && plainPixels !== null ? plainPixels(v) : null;
    return n !== null ? n : pixelsOr(s, name, basis);
  }

  // Style s's left, top, right and bottom in pixels against a holder of inner width pw and height
  // ph (null: not written), as movedLoose and retextLoose read them, in one list filled again at
  // each call (read by index: taken apart, the list would be walked as an iterator).
  const SIDES = [null, null, null, null];
  function sidesIn(s, pw, ph) {
    const lv = s.left, tv = s.top, rv = s.right, bv = s.bottom;
    SIDES[0] = lv === undefined ? null : pixelsIn(s, lv, "left", pw);
    SIDES[1] = tv === undefined ? null : pixelsIn(s, tv, "top", ph);
    SIDES[2] = rv === undefined ? null : pixelsIn(s, rv, "right", pw);
    SIDES[3] = bv === undefined ? null : pixelsIn(s, bv, "bottom", ph);
    return SIDES;
  }

  // (what pixelsOr reads plain pixels with, read without its call by pixelsIn)
  const plainPixels = typeof global.KRColours === "object" && typeof global.KRColours.pixels === "function" ?
    global.KRColours.pixels : null;

  // A box arranged, placed by its left, top, right and bottom (null: none; left over right, top
  // over bottom) and its translates in a holder of inner width pw and height ph and borders b.
  function placeLoose(a, s, left, top, right, bottom, pw, ph, b) {
    a.x = left !== null ? b[3] + left + a.m[3] : right !== null ? b[3] + pw - right - a.w - a.m[1] : b[3] + a.m[3];
    a.y = top !== null ? b[0] + top + a.m[0] : bottom !== null ? b[0] + ph - bottom - a.h - a.m[2] : b[0] + a.m[0];
    // (translateOf without its calls where its look holds the translates read: every label moved)
    const look = s.__look;
    const t = look !== undefined && look.translate !== null && look.translated === s.transform ? look.translate :
      translateOf(s);
    a.x += t[0] * a.w + t[2];
    a.y += t[1] * a.h + t[3];
  }

  // An absolutely placed box arranged and placed in a holder of inner width pw and height ph and
  // borders b; gives whether it shrinks to its content and is placed by one side of each axis at
  // most (no height fixed by its top and bottom), so that movedLoose may place it again once moved.
  function placeAbs(a, pw, ph, b) {
    edges(a, pw);
    const s = a.st;
    const left = pixelsOr(s, "left", pw);
    const right = pixelsOr(s, "right", pw);
    const top = pixelsOr(s, "top", ph);
    const bottom = pixelsOr(s, "bottom", ph);
    const shrink = !(hasWidth(a) || (left !== null && right !== null));
    if (top !== null && bottom !== null && !hasHeight(a)) a.hFix = Math.max(0, ph - top - bottom - marV(a));
    arrange(a, pw - (left || 0) - (right || 0), pw, ph, shrink);
    a.hFix = null;
    placeLoose(a, s, left, top, right, bottom, pw, ph, b);
    return shrink && (top === null || bottom === null);
  }

  // ---- What the next scripts take --------------------------------------------------------------------------

  parts.flex = Object.freeze({
    arrangeAbs, arrangeFlex, arrangeGrid, arrangeTable, placeColumn, placeGridRows, placeLines, tableRowsAgain,
    wrapsItems,
  });
})(this);
