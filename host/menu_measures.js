// The page overlay's measures, the layout's second script (after host/menu_boxes.js, before
// host/menu_keeping.js): what arranging a box reads of its style and its text. The letters and
// their advances, a style's words measured, line heights, a box's margins, paddings and borders
// (edges), its size properties, max-content widths, a grid's and a table's columns, and what a
// style's text and size read, each worked out once and kept with the style where it can be.
// Takes from the styles their lengths, looks and caches of two (lastTwo), and from the boxes a
// container's items (itemsOf).
//
// Sections, in order; each opens with a rule and its title:
//   State: the interface list, the words at hand, whether max-content widths read the containing
//     width, the letters' advances
//   Measures: letters and words, line heights, edges, max-content widths, a grid's and a table's
//     columns, what a style's text and size read
//   What the next scripts take
(function (global) {
  "use strict";

  const parts = global.KRMenuParts;
  if (!parts || !parts.boxes) return; // no boxes: the page has no overlay
  const Mur3D = global.Mur3D;
  const { FIXED_LIMIT, keepLast, keptWith, LAST_ALWAYS, lastFound, lastTwo, len, lenOf, lookOf, lower, SHARED_LIMIT,
    SIDES, subst, toks } = parts.styles;
  const { itemsOf } = parts.boxes;

  // ---- State -------------------------------------------------------------------------------------------

  let ui = null; // the interface list the overlay is drawn into, whose letters measure words (letterList)
  // The words of a text last asked for (wordsOf), at hand for the next ask; never reset, as a
  // style's words never change.
  let lastWordsText = "";
  let lastWordsSt = null;
  let lastWords = null;
  // Whether the max-content widths worked out since it was last cleared read the containing width
  // they were asked against (a percentage in a box's edges, widths or gap, or in a box below it):
  // whoever asks clears it and puts back what it held, or'ed with its own answer (cellWidths, maxW).
  let maxReadWidth = false;
  // Kept for the page's life, emptied whole when it reaches FIXED_LIMIT entries.
  const advancesBySize = new Map(); // the letters' advances by character code, by size (advancesOf)

  // ---- Measures -------------------------------------------------------------------------------------------

  const letters = () => ui.L;

  // The interface list, made the first time it is asked for.
  function letterList() {
    if (ui === null) ui = new Mur3D.UI();
    return ui;
  }

  const kOf = (s) => Math.max(1, Math.round(s.fs / 10));
  const spacingOf = (s) => parseFloat(s["letter-spacing"]) || 0;

  // The letters are capitals only, so whatever text-transform asks, a word is drawn in capitals.
  const wordText = (text) => text.toUpperCase();

  // The engine's letters are as wide as the sum of their advances less one size's gap: a
  // character's advance at a size (its width alone and the gap) is asked of the engine the first
  // time it is met at that size and kept in a table for the size by character code (NaN where not
  // yet asked). A size where a few letters together don't measure as their advances say is
  // measured by the engine word by word, as is a word with a code beyond the table.
  const TABLE_CODES = 128;
  const TRIED_ON = "AW 1.:";

  function advancesOf(k) {
    let table = advancesBySize.get(k);
    if (table === undefined) {
      table = new Float64Array(TABLE_CODES).fill(NaN);
      if (summedWidth(TRIED_ON, k, table) !== letters().width(TRIED_ON, k)) table = null;
      advancesBySize.set(k, table);
    }
    return table;
  }

  // The width of t from the table (filled in where a code is met first), or -1 where a code lies
  // beyond it.
  function summedWidth(t, k, table) {
    let sum = 0;
    for (let i = 0; i < t.length; i++) {
      const code = t.charCodeAt(i);
      if (code >= TABLE_CODES) return -1;
      let advance = table[code];
      if (advance !== advance) advance = table[code] = letters().width(t[i], k) + k; // (NaN: not asked yet)
      sum += advance;
    }
    return Math.max(0, sum - k);
  }

  function lettersWidth(t, k) {
    const table = advancesOf(k);
    const w = table === null ? -1 : summedWidth(t, k, table);
    return w >= 0 ? w : letters().width(t, k);
  }

  // A word as drawn in a style, measured once for each style and text and kept with the style
  // (words are never changed once made).
  function word(text, s) {
    const look = lookOf(s);
    const words = look.words === null ? (look.words = new Map()) : look.words;
    let wd = words.get(text);
    if (wd === undefined) {
      const t = wordText(text);
      const { k, ls } = look.text === null ? textOf(s) : look.text;
      const width = t === "" ? 0 : lettersWidth(t, k) + ls * t.length + k;
      wd = { text: t, k, ls, width, inked: t.trim() !== "" };
      if (words.size >= FIXED_LIMIT) words.clear();
      words.set(text, wd);
    }
    return wd;
  }

  function lineH(s) {
    const v = lower(s["line-height"]);
    if (v === "" || v === "normal") return s.fs * 1.25;
    if (/^[+]?(\d+\.?\d*|\.\d+)$/.test(v)) return Number(v) * s.fs;
    const l = lenOf(s, v, s.fs, s.fs);
    return l === null ? s.fs * 1.25 : l;
  }

  // Whether a style's margins, padding and borders hold no percentage, so are the same against any
  // containing width, kept with the style.
  const ANY_WIDTH = {}; // edgesFor of a box whose edges are the same against any width

  function fixedEdges(s) {
    const look = lookOf(s);
    let fixed = look.fixedEdges;
    if (fixed === null) {
      fixed = SIDES.every((side) =>
        ["margin-", "padding-", "border-"].every((part) => {
          const v = s[part === "border-" ? "border-" + side + "-width" : part + side];
          return v === undefined || v === null || !subst(s, v).includes("%");
        }));
      look.fixedEdges = fixed;
    }
    return fixed;
  }

  function edges(box, cbW) {
    if (box.edgesFor === cbW || box.edgesFor === ANY_WIDTH) return;
    const s = box.st;
    let look = s.__look;
    if (look === undefined) look = lookOf(s);
    let e = look.anyEdges;
    if (e === null) {
      const fixed = fixedEdges(s);
      e = edgesOf(s, cbW);
      if (fixed) look.anyEdges = e;
    }
    box.edgesFor = look.anyEdges !== null ? ANY_WIDTH : cbW;
    box.m = e.m;
    box.p = e.p;
    box.b = e.b;
  }

  const MARGINS = SIDES.map((side) => "margin-" + side);
  const PADDINGS = SIDES.map((side) => "padding-" + side);
  const BORDER_STYLES = SIDES.map((side) => "border-" + side + "-style");
  const BORDER_WIDTHS = SIDES.map((side) => "border-" + side + "-width");
  const BORDER_COLOURS = SIDES.map((side) => "border-" + side + "-color");

  // A style's margins, paddings and borders (each top, right, bottom, left) against a containing
  // width, worked out once for each and kept with the style; the boxes of the style share them.
  function edgesOf(s, cbW) {
    const kept = keptWith(s, "edges");
    let e = kept.get(cbW);
    if (e === undefined) {
      e = { m: [0, 0, 0, 0], p: [0, 0, 0, 0], b: [0, 0, 0, 0] };
      for (let k = 0; k < 4; k++) {
        e.m[k] = len(s, MARGINS[k], cbW) || 0;
        e.p[k] = Math.max(0, len(s, PADDINGS[k], cbW) || 0);
        const style = lower(s[BORDER_STYLES[k]]);
        e.b[k] = style === "none" || style === "hidden" ? 0 : Math.max(0, len(s, BORDER_WIDTHS[k], cbW) || 0);
      }
      if (kept.size >= SHARED_LIMIT) kept.clear();
      kept.set(cbW, e);
    }
    return e;
  }

  const padH = (b) => b.p[1] + b.p[3] + b.b[1] + b.b[3];
  const padV = (b) => b.p[0] + b.p[2] + b.b[0] + b.b[2];
  const marH = (b) => b.m[1] + b.m[3];
  const marV = (b) => b.m[0] + b.m[2];
  const borderBox = (s) => lower(s["box-sizing"]) === "border-box";

  // A size property as a border-box size, or null.
  function sizeOf(box, name, basis, extra) {
    const v = len(box.st, name, basis);
    if (v === null) return null;
    return borderBox(box.st) ? v : v + extra;
  }

  function clampW(box, w, cbW) {
    if (box.st["max-width"] === undefined && box.st["min-width"] === undefined) return w; // mostly neither is set
    const extra = padH(box);
    const max = sizeOf(box, "max-width", cbW, extra);
    const min = sizeOf(box, "min-width", cbW, extra);
    let out = w;
    if (max !== null) out = Math.min(out, max);
    if (min !== null) out = Math.max(out, min);
    return out;
  }

  const isRow = (box) => !lower(box.st["flex-direction"]).startsWith("column");
  const gapOf = (box, name, basis) => Math.max(0, len(box.st, name, basis) || 0);

  // Blanks other than one space, which are made one space: most texts have none, and splitting at
  // a pattern costs several times splitting at a space.
  const OTHER_BLANKS = /[\t\n\r\f]| {2}/;

  // The words of a text item's pieces (its words with a blank between each two) in the style s
  // (null for an empty piece; a blank's word is " "), kept with the style by text, and the last
  // asked kept at hand: a run's texts are measured for its widest line and then arranged, and a
  // menu's texts between its boxes are mostly the same few.
  function wordsOf(text, s) {
    if (text === lastWordsText && s === lastWordsSt) return lastWords;
    const look = lookOf(s);
    let byText = look.runWords;
    if (byText === undefined) byText = look.runWords = new Map();
    let words = byText.get(text);
    if (words === undefined) {
      const one = OTHER_BLANKS.test(text) ? text.replace(/[ \t\n\r\f]+/g, " ") : text;
      const split = one.split(" ");
      words = [split[0] === "" ? null : word(split[0], s)];
      const blank = split.length > 1 ? word(" ", s) : null;
      for (let k = 1; k < split.length; k++) words.push(blank, split[k] === "" ? null : word(split[k], s));
      if (byText.size >= FIXED_LIMIT) byText.clear();
      byText.set(text, words);
    }
    lastWordsText = text;
    lastWordsSt = s;
    lastWords = words;
    return words;
  }

  // Max-content width of a line run: its widest line.
  function runMaxW(run, cbW) {
    let widest = 0;
    let line = 0;
    const items = run.items;
    for (let n = 0; n < items.length; n++) {
      const it = items[n];
      if (it.kind === "br") {
        widest = Math.max(widest, line);
        line = 0;
      } else if (it.kind === "box") {
        line += maxW(it.box, cbW) + marH(it.box);
      } else {
        const words = wordsOf(it.text, it.st);
        for (let p = 0; p < words.length; p++) if (words[p] !== null) line += words[p].width;
      }
    }
    return Math.max(widest, line);
  }

  // A max-content width asked for as maxW gives one kept for the width asked against, read by a
  // native step that took it as maxW does (KRPlaces.moved) from a box whose width read that width.
  function widthRead() {
    maxReadWidth = true;
  }

  // Max-content width, border box; kept for the last two containing widths it was worked out for,
  // and for any width where working it out read none (box.maxAny: a table asks for its cells'
  // widths against none when it is measured and against its width when it is arranged).
  function maxW(box, cbW) {
    if (box.maxFor === cbW) {
      if (box.maxAny !== true) maxReadWidth = true;
      return box.maxW;
    }
    const { maxFor, maxW: w, maxContent } = box;
    if (box.maxAny === true && maxFor !== undefined) {
      // (the same against this width: kept for it as for the last)
    } else if (box.maxForBefore === cbW) {
      box.maxW = box.maxWBefore;
      box.maxContent = box.maxContentBefore;
      maxReadWidth = true;
    } else {
      if (maxContent !== null) box.maxContent = null;
      const outer = maxReadWidth;
      maxReadWidth = false;
      box.maxW = maxWidth(box, cbW);
      box.maxAny = !maxReadWidth;
      maxReadWidth = outer || maxReadWidth;
    }
    box.maxFor = cbW;
    // (each written only where it changes: a box measured first holds the prototype's, and a
    // field first set on a box costs about as much as a small object)
    if (box.maxForBefore !== maxFor) box.maxForBefore = maxFor;
    if (box.maxWBefore !== w) box.maxWBefore = w;
    if (box.maxContentBefore !== maxContent) box.maxContentBefore = maxContent;
    return box.maxW;
  }

  function maxWidth(box, cbW) {
    const s = box.st;
    const look = s.__look;
    if (look !== undefined && look.readsWidth !== undefined ? look.readsWidth : readsWidth(s)) maxReadWidth = true;
    if (box.edgesFor !== cbW && box.edgesFor !== ANY_WIDTH) edges(box, cbW);
    const pad = box.p;
    const border = box.b;
    const extra = pad[1] + pad[3] + border[1] + border[3];
    const own = s.width === undefined ? null : sizeOf(box, "width", cbW, extra);
    if (own !== null) return clampW(box, own, cbW);
    let content = 0;
    if (box.atom) {
      content = box.canvas ? 0 : box.st.fs * 1.3;
    } else if (box.display === "flex" && isRow(box)) {
      const items = itemsOf(box);
      for (let k = 0; k < items.length; k++) content += maxW(items[k], cbW) + marH(items[k]);
      content += gapOf(box, "column-gap", cbW) * Math.max(0, items.length - 1);
    } else if (box.display === "grid") {
      const cols = gridCols(box, 0);
      content = cols.reduce((a, b) => a + b, 0) + gapOf(box, "column-gap", cbW) * Math.max(0, cols.length - 1);
    } else if (box.display === "table") {
      content = tableCols(box, 0).reduce((a, b) => a + b, 0);
    } else {
      const kids = box.kids;
      for (let k = 0; k < kids.length; k++) {
        const kid = kids[k];
        content = Math.max(content, kid.run ? runMaxW(kid, cbW) : maxW(kid, cbW) + marH(kid));
      }
      box.maxContent = content;
    }
    return s["max-width"] === undefined && s["min-width"] === undefined ? content + extra : clampW(box, content + extra, cbW);
  }

  // Min-content width, border box: what a box that shrinks to its content is no narrower than
  // however little room it has (a word pressed against its holder's side overflows it, as in a
  // browser). A block's, from its widest word or piece its lines don't break (no break is found
  // in one word), its widest box and its own width; none known for a flex box, a grid or a table
  // (0: such a box is as wide as its room). Worked out only for a box its room can't hold.
  function minW(box, cbW) {
    if (box.minFor === cbW) return box.minW;
    const w = minWidth(box, cbW);
    box.minFor = cbW;
    box.minW = w;
    return w;
  }

  function minWidth(box, cbW) {
    const s = box.st;
    if (box.edgesFor !== cbW && box.edgesFor !== ANY_WIDTH) edges(box, cbW);
    const pad = box.p;
    const border = box.b;
    const extra = pad[1] + pad[3] + border[1] + border[3];
    const own = s.width === undefined ? null : sizeOf(box, "width", cbW, extra);
    if (own !== null) return clampW(box, own, cbW);
    let content = 0;
    if (box.atom) {
      content = box.canvas ? 0 : s.fs * 1.3;
    } else if (box.display === "flex" || box.display === "grid" || box.display === "table") {
      return 0;
    } else {
      const kids = box.kids;
      for (let k = 0; k < kids.length; k++) {
        const kid = kids[k];
        content = Math.max(content, kid.run ? runMinW(kid, box, cbW) : minW(kid, cbW) + marH(kid));
      }
    }
    return s["max-width"] === undefined && s["min-width"] === undefined ? content + extra : clampW(box, content + extra, cbW);
  }

  // Whether a box that shrinks to its content comes to the same width given either of two widths
  // available, a and b (a label moved along its holder): its widest content fits both, or neither
  // holds more than its narrowest (a word pressed against its holder's side, as wide as itself).
  function shrunkAlike(box, cbW, a, b) {
    const m = marH(box);
    const most = maxW(box, cbW);
    if (most + m <= (a < b ? a : b)) return true;
    const room = (a > b ? a : b) - m;
    return room < most && room <= minW(box, cbW);
  }

  // Min-content width of a line run in the block `box`: its widest piece no break is found in, as
  // its lines are broken (before a word or a box, where its text and the block's wrap; a text
  // kept as written, or one that doesn't wrap, whole).
  function runMinW(run, box, cbW) {
    const blockWraps = textOf(box.st).wraps;
    let widest = 0;
    const items = run.items;
    for (let n = 0; n < items.length; n++) {
      const it = items[n];
      if (it.kind === "br") continue;
      if (it.kind === "box") {
        widest = Math.max(widest, minW(it.box, cbW) + marH(it.box));
        continue;
      }
      const text = textOf(it.st);
      const words = wordsOf(it.text, it.st);
      const whole = text.pre || !(blockWraps && text.wraps);
      let piece = 0;
      for (let p = 0; p < words.length; p++) {
        const wd = words[p];
        if (wd === null) continue;
        if (whole) piece += wd.width;
        else if (wd.text !== " ") widest = Math.max(widest, wd.width);
      }
      widest = Math.max(widest, piece);
    }
    return widest;
  }

  // Whether a style's max-content width reads its containing width: its margins, paddings or
  // borders, widths or column gap hold a percentage. Kept with the style.
  function readsWidth(s) {
    const look = lookOf(s);
    let reads = look.readsWidth;
    if (reads === undefined) {
      reads = !fixedEdges(s) || ["width", "min-width", "max-width", "column-gap"].some((name) => {
        const v = s[name];
        return v !== undefined && v !== null && subst(s, v).includes("%");
      });
      look.readsWidth = reads;
    }
    return reads;
  }

  // The containing block's height a box is arranged against: none where its heights hold no
  // percentage, so a flex row's items measured with no height and then arranged in its height
  // keep their layout.
  function heightFor(box, cbH) {
    if (cbH === undefined || cbH === null) return null;
    return sharesHeight(box.st) ? cbH : null;
  }

  // Whether the style's property `name` (one of its heights) holds a percentage: looked at only
  // where its heights do.
  function holdsShare(s, name) {
    if (!sharesHeight(s)) return false;
    const v = s[name];
    return v !== undefined && v !== null && subst(s, v).includes("%");
  }

  // Whether a style's heights hold a percentage, kept with it.
  function sharesHeight(s) {
    const look = lookOf(s);
    if (look.heightShares === null) {
      look.heightShares = ["height", "min-height", "max-height"].some((name) => {
        const v = s[name];
        return v !== undefined && v !== null && subst(s, v).includes("%");
      });
    }
    return look.heightShares;
  }

  const wraps = (s) => {
    const v = lower(s["white-space"]);
    return v === "" || v === "normal";
  };

  // What breaking lines and measuring words read of a text's style, read from it once.
  function textOf(s) {
    const look = lookOf(s);
    if (look.text === null) {
      look.text = {
        lineH: lineH(s), pre: lower(s["white-space"]).startsWith("pre"), wraps: wraps(s), align: lower(s["text-align"]),
        k: kOf(s), ls: spacingOf(s),
      };
    }
    return look.text;
  }

  const sizedOf = (box) => sizedStyle(box.st);

  function sizedStyle(s) {
    const look = lookOf(s);
    if (look.sized === null) look.sized = [len(s, "width", 0) !== null, len(s, "height", 0) !== null];
    return look.sized;
  }

  const hasWidth = (box) => sizedOf(box)[0];

  const hasHeight = (box) => sizedOf(box)[1];

  function columnTokens(box) {
    const text = subst(box.st, box.st["grid-template-columns"] || "").trim();
    if (text === "" || lower(text) === "none") return ["auto"];
    const out = [];
    for (const t of toks(text)) {
      const rep = /^repeat\(\s*(\d+)\s*,(.*)\)$/i.exec(t);
      if (rep) {
        const inner = toks(rep[2]);
        for (let k = 0; k < Number(rep[1]); k++) out.push(...inner);
      } else {
        out.push(t);
      }
    }
    return out.length ? out : ["auto"];
  }

  function gridCols(box, innerW) {
    const tokens = columnTokens(box);
    const items = itemsOf(box);
    const gap = gapOf(box, "column-gap", innerW);
    const widths = [];
    let shares = 0;
    let used = 0;
    // Each content-sized column's widest item, the items read once.
    const widest = tokens.map(() => 0);
    const sized = tokens.map((t) => /^(auto|min-content|max-content)$/i.test(t));
    for (let k = 0, c = 0; k < items.length; k++, c = c + 1 === tokens.length ? 0 : c + 1) {
      if (!sized[c]) continue;
      const it = items[k];
      const w = maxW(it, innerW) + marH(it);
      if (w > widest[c]) widest[c] = w;
    }
    tokens.forEach((t, c) => {
      const low = t.toLowerCase();
      if (low.endsWith("fr") || low.startsWith("minmax(")) {
        widths.push(null);
        shares++;
        return;
      }
      let w;
      if (sized[c]) {
        w = widest[c];
      } else {
        w = Math.max(0, lenOf(box.st, t, box.st.fs, innerW) || 0);
      }
      widths.push(w);
      used += w;
    });
    const left = Math.max(0, innerW - used - gap * Math.max(0, tokens.length - 1));
    return widths.map((w) => (w === null ? left / shares : w));
  }

  // The table's rows: its row children and the rows of its row groups; with `groups`, the group
  // each is in (null for none) put in it. (Walked by index, with no record a row and no callback:
  // a table of one column has a row an item.)
  function rowsOf(table, groups) {
    const rows = [];
    const kids = table.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (kid.run) continue;
      if (kid.display === "table-row") {
        rows.push(kid);
        if (groups !== null) groups.push(null);
      } else if (kid.display.startsWith("table-") && kid.display.endsWith("-group")) {
        const inner = kid.kids;
        for (let n = 0; n < inner.length; n++) {
          const r = inner[n];
          if (r.run || r.display !== "table-row") continue;
          rows.push(r);
          if (groups !== null) groups.push(kid);
        }
      }
    }
    return rows;
  }

  // A row's cells (read, never changed: a row of cells alone gives its own list).
  function cellsOf(row) {
    const kids = row.kids;
    let k = 0;
    while (k < kids.length && !kids[k].run) k++;
    if (k === kids.length) return kids;
    const cells = kids.slice(0, k);
    for (; k < kids.length; k++) if (!kids[k].run) cells.push(kids[k]);
    return cells;
  }

  function tableCols(table, innerW) {
    const cols = [];
    const rows = rowsOf(table, null);
    for (let r = 0; r < rows.length; r++) {
      const widths = cellWidths(rows[r], innerW);
      for (let c = 0; c < widths.length; c++) cols[c] = Math.max(cols[c] || 0, widths[c]);
    }
    return cols;
  }

  // A row's cells' max-content widths, kept with the row (its cells are its own while it is kept)
  // for the last two containing widths, as a table asks at two, or for any width where working
  // them out read none.
  function cellWidths(row, innerW) {
    let kept = row.cellWidths;
    if (kept === null) kept = row.cellWidths = lastTwo();
    const again = lastFound(kept, innerW, undefined);
    if (again !== undefined) return again;
    const outer = maxReadWidth;
    maxReadWidth = false;
    const cells = cellsOf(row);
    const widths = [];
    for (let c = 0; c < cells.length; c++) widths.push(maxW(cells[c], innerW));
    keepLast(kept, innerW, undefined, widths);
    kept[LAST_ALWAYS] = !maxReadWidth;
    maxReadWidth = outer || maxReadWidth;
    return widths;
  }

  // The table's column widths in innerW: each as wide as its widest cell, all narrowed alike
  // when they don't fit.
  function tableWidths(table, innerW) {
    const cols = tableCols(table, innerW);
    const sum = cols.reduce((a, b) => a + b, 0);
    return sum > innerW && sum > 0 ? cols.map((w) => (w * innerW) / sum) : cols;
  }

  // ---- What the next scripts take --------------------------------------------------------------------------

  parts.measures = Object.freeze({
    ANY_WIDTH, BORDER_COLOURS, borderBox, cellsOf, clampW, edges, edgesOf, fixedEdges, gapOf, gridCols, hasHeight,
    hasWidth, heightFor, holdsShare, isRow, letterList, letters, marH, marV, maxW, minW, padH, padV, readsWidth, rowsOf, sharesHeight,
    shrunkAlike, sizedStyle, sizeOf, tableWidths, textOf, widthRead, word, wordsOf,
  });
})(this);
