// The page overlay's boxes arranged from nothing and as the boxes they replace, the last of the
// layout's scripts (after host/menu_flex.js, before host/menu_paints.js): arrangeNow arranges a box by
// its display (an atom, flex, grid, table or block), and arrangedAsBefore arranges a box made again as the
// one it replaces was, when its children are the old one's or come out the same size, so that
// arranging a menu again grows with what changed rather than with the menu. Both are handed to
// arrange (host/menu_lines.js) as this script loads; they take the arranging of every kind of box from
// the scripts before.
//
// Sections, in order; each opens with a rule and its title:
//   A box arranged from nothing (arrangeNow)
//   A box made again, arranged as the one it replaces (arrangedAsBefore)
//   Handed to arrange
(function (global) {
  "use strict";

  const parts = global.KRMenuParts;
  if (!parts || !parts.flex) return; // no flex: the page has no overlay
  const { len } = parts.styles;
  const { Arranged, arrangedWithInputs, lineOf, paints } = parts.boxes;
  const { ANY_WIDTH, borderBox, clampW, edges, gridCols, holdsShare, isRow, marH, maxW, minW, padH, padV, sizeOf } =
    parts.measures;
  const { placedAlike, sameList } = parts.keeping;
  const { arrange, arrangeWith, breakLines, measure, placeBlockKids } = parts.lines;
  const { arrangeAbs, arrangeFlex, arrangeGrid, arrangeTable, placeColumn, placeGridRows, placeLines, tableRowsAgain,
    wrapsItems } = parts.flex;

  // ---- A box arranged from nothing (arrangeNow) ------------------------------------------------------------

  // A table is as wide as its columns (when they fit), as in a browser. (What is mostly unset is
  // looked for before its call: a call costs about as much as a small object here, and a first
  // layout arranges every item.)
  function arrangeNow(box, avail, cbW, cbH, shrink) {
    const s = box.st;
    if (box.edgesFor !== cbW && box.edgesFor !== ANY_WIDTH) edges(box, cbW);
    const pad = box.p;
    const border = box.b;
    const m = box.m;
    const ph = pad[1] + pad[3] + border[1] + border[3];
    let w = box.wFix;
    if (w === null) {
      const own = s.width === undefined ? null : sizeOf(box, "width", cbW, ph);
      if (own !== null) w = own;
      else if (shrink || box.atom || box.display === "table") {
        // As wide as its content where the room holds that, else as the room but no narrower than
        // its narrowest (a word pressed against its holder's side overflows it), as in a browser.
        const room = avail - (m[1] + m[3]);
        const most = maxW(box, cbW);
        w = most <= room ? most : Math.max(minW(box, cbW), room);
      }
      else w = Math.max(0, avail - (m[1] + m[3]));
      if (s["max-width"] !== undefined || s["min-width"] !== undefined) w = clampW(box, w, cbW);
    }
    box.w = Math.max(0, w);
    const fixed = box.hFix !== null || s.height !== undefined ? fixedH(box, cbH) : null;
    const innerW = Math.max(0, box.w - ph);
    const innerH = fixed === null ? null : Math.max(0, fixed - padV(box));
    let content;
    if (box.atom) {
      content = box.canvas ? 0 : len(s, "height", 0) === null ? s.fs * 1.3 : len(s, "height", 0);
    } else if (box.display === "flex") {
      content = arrangeFlex(box, innerW, innerH);
    } else if (box.display === "grid") {
      content = arrangeGrid(box, innerW);
    } else if (box.display === "table") {
      content = arrangeTable(box, innerW);
    } else {
      content = placeBlockKids(box, innerW, innerH, 0, box.kids.length - 1, true);
    }
    finishH(box, content, fixed, cbH);
  }

  // The height a box's parent set for it or its own height property gives, as a border-box
  // height, or null.
  function fixedH(box, cbH) {
    if (box.hFix !== null) return box.hFix;
    // A share of a height that its content sets is no height, as in a browser.
    if ((cbH === null || cbH === undefined) && holdsShare(box.st, "height")) return null;
    const hv = len(box.st, "height", cbH === null || cbH === undefined ? 0 : cbH);
    if (hv === null) return null;
    return borderBox(box.st) ? hv : hv + padV(box);
  }

  // The box's height from its content's height (or the fixed one) within its min and max
  // heights, and its absolutely placed boxes arranged in it.
  function finishH(box, content, fixed, cbH) {
    const s = box.st;
    let h = fixed === null ? content + padV(box) : fixed;
    // (mostly neither is set: looked for here, a call saved for each)
    if (s["min-height"] !== undefined || s["max-height"] !== undefined) {
      const indefinite = cbH === null || cbH === undefined;
      const basisH = indefinite ? 0 : cbH;
      const minH = len(s, "min-height", basisH);
      const maxHv = indefinite && holdsShare(s, "max-height") ? null : len(s, "max-height", basisH);
      if (maxHv !== null) h = Math.min(h, borderBox(s) ? maxHv : maxHv + padV(box));
      if (minH !== null) h = Math.max(h, borderBox(s) ? minH : minH + padV(box));
    }
    box.h = Math.max(0, h);
    placeAbsAgain(box);
  }

  // A box arranged (or whose layout was taken from the box it replaces) places its absolutely
  // placed boxes, those new or moved since (arrangeAbs); the page's root places its own at the page's
  // height once arranged (host/menu_tick.js).
  function placeAbsAgain(box) {
    if (box.abs.length !== 0 && !box.pageRoot) arrangeAbs(box);
  }

  // ---- A box made again, arranged as the one it replaces ---------------------------------------------------
  //
  // A container whose children changed is made again (a menu whose item's text or class changed),
  // and arranging all its children again would grow with the menu rather than with what changed.
  // When the new box has the old one's style and inputs, and child for child holds the old box's
  // children or new ones that come out the same size where the old ones were (and, where its
  // width follows its content, as wide at most), every child stays where it was: the new children
  // take the old ones' places, and the box the old one's size.

  // Whether a box was taken back, arranged, in this layout (boxBefore).
  const takenBack = (box) => box.takenBack === paints.count;

  // How a new child came out arranged as the old one was.
  const NOT_ARRANGED = 0; // it couldn't be arranged so, or its widest isn't the old one's
  const RESIZED = 1; // arranged so, another size
  const AS_BEFORE = 2; // arranged so, the old one's size: it took the old one's place

  // Arranges `kid` (never arranged) as `old` was last arranged. Where `wideFor` (the containing width
  // its widest is worked out against) is given, its widest must be the old one's, or, where
  // `widest` (its container's widest child, with margins) is given, both narrower than that: the
  // old one not its container's widest, the new one no wider, so the container is as wide.
  function arrangedAs(kid, old, wideFor, widest) {
    const w = old.arrangedWith;
    if (kid.arrangedWith !== null || !(w instanceof Arranged) || w.wFix !== null || kid.wFix !== null) return NOT_ARRANGED;
    // Read before it is arranged, which a container made wider would only undo.
    if (!wideAsBefore(kid, old, wideFor, widest)) return NOT_ARRANGED;
    if (w.hFix !== null) {
      // Its container set its height: its own height, measured first, must be the old one's, or
      // it is measured only, for its container to set its height again.
      const natural = old.sizes === null ? undefined :
        old.sizes.find((m) => arrangedWithInputs(m, w.avail, w.cbW, w.cbH, w.shrink, null, null));
      if (natural === undefined) return NOT_ARRANGED;
      measure(kid, w.avail, w.cbW, w.cbH, w.shrink);
      if (kid.w !== natural.w || kid.h !== natural.h) return RESIZED;
      kid.hFix = w.hFix;
      arrange(kid, w.avail, w.cbW, w.cbH, w.shrink);
      kid.hFix = null;
    } else {
      arrange(kid, w.avail, w.cbW, w.cbH, w.shrink);
    }
    if (kid.w !== old.w || kid.h !== old.h || !sameList(kid.m, old.m)) return RESIZED;
    kid.x = old.x;
    kid.y = old.y;
    return AS_BEFORE;
  }

  function wideAsBefore(kid, old, wideFor, widest) {
    if (wideFor === null) return true;
    const now = maxW(kid, wideFor);
    const was = maxW(old, wideFor);
    return now === was || (widest !== null && was + marH(old) < widest && now + marH(kid) <= widest);
  }

  // A run made again, in the block `box` of inner width innerW: the same words in the same
  // styles, and boxes arranged as the old run's. Where new boxes came out another size its lines
  // are broken again from the line of the first such box (or the line before, which it may now
  // fit at the end of), until a line starts after the last at a piece an old line started at:
  // the old run's lines from there are its own, moved down or up by what the lines above grew.
  // The old run's entries are taken over, with the new boxes in them.
  function runArrangedAs(run, old, wideFor, box, innerW) {
    const items = run.items;
    const was = old.items;
    if (items.length !== was.length) return false;
    const replaced = []; // the items whose box is new
    const recoloured = []; // the items whose box is kept, recoloured since the last paint
    let resized = -1; // the first box that came out another size
    let lastResized = -1;
    for (let k = 0; k < items.length; k++) {
      const a = items[k];
      const b = was[k];
      if (a.kind !== b.kind || a.text !== b.text || a.st !== b.st) return false;
      if (a.box === b.box) {
        if (a.box !== null && a.box.drawn !== null && a.box.drawn.recolouredIn === paints.count) recoloured.push(k);
        continue;
      }
      if (a.box === null || b.box === null) return false;
      const arranged =
        takenBack(a.box) ? arrangedInRun(a.box, b.box, wideFor, innerW) : arrangedAs(a.box, b.box, wideFor, null);
      if (arranged === NOT_ARRANGED) return false;
      if (arranged === RESIZED) {
        if (resized < 0) resized = k;
        lastResized = k;
      }
      replaced.push(k);
    }
    if (resized >= 0 && wideFor !== null) return false;
    // Where boxes over many items changed size, their class may go back (see arrangedAsTwoBefore).
    let shaped = resized >= 0 && lastResized - resized >= SHAPED_SPREAD;
    run.y = old.y;
    const lines = old.lines;
    // (lines taken back from two layouts ago hold every box in its entry and are painted again)
    const twoBefore = resized >= 0 && arrangedAsTwoBefore(run, old, box, innerW, lastResized - resized);
    // A line that holds a new box holds other quads than it did; so does one holding a box
    // recoloured in place where a box before it changed size (a line kept as it was copies a
    // recoloured box in its new colours, but lines broken again take over old lines' records).
    if (!twoBefore && lines.length) for (const k of replaced) lineOf(lines, k).drawn = null;
    if (!twoBefore && resized >= 0 && lines.length) for (const k of recoloured) lineOf(lines, k).drawn = null;
    if (resized < 0) {
      run.placed = old.placed;
      run.lines = lines;
      run.h = old.h;
      if (old.shape !== null && old.shape.placed === old.placed && old.shape.lines === lines) run.shape = old.shape;
    } else if (twoBefore) {
      shaped = true;
    } else {
      if (lines.length === 0) return false;
      let from = 0;
      while (from + 1 < lines.length && lines[from + 1].item < resized) from++;
      const start = lines[from];
      run.placed = old.placed.slice(0, start.at);
      run.lines = lines.slice(0, from);
      breakLines(run, box, innerW, start.item, start.piece, old, lastResized);
    }
    // The new boxes into their entries, found by their items (entries follow their items' order).
    const placed = run.placed;
    if (!twoBefore) for (const k of replaced) {
      let lo = 0;
      let hi = placed.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (placed[mid].item < k) lo = mid + 1;
        else hi = mid;
      }
      if (lo < placed.length && placed[lo].kind === "box") placed[lo].box = items[k].box;
    }
    if (shaped && run.shape === null) run.shape = new RunShape(run, box.st, innerW);
    run.before = old;
    old.before = null; // (only the run before the last is taken back)
    return true;
  }

  const SHAPED_SPREAD = 8;

  // A run's entries and lines as runArrangedAs left them: their places and sizes, kept apart from the
  // entries and lines themselves, which the runs after it take over and move. Arranged in the
  // container style `st` and inner width innerW.
  function RunShape(run, st, innerW) {
    const placed = run.placed;
    const lines = run.lines;
    // (a word's or blank's size is its text's in its style, the same in every run that takes it over)
    const entries = new Float64Array(placed.length * 4);
    for (let n = 0, i = 0; n < placed.length; n++, i += 4) {
      const e = placed[n];
      entries[i] = e.x;
      entries[i + 1] = e.y;
      if (e.kind !== "box") continue;
      entries[i + 2] = e.w;
      entries[i + 3] = e.h;
    }
    const starts = new Float64Array(lines.length * 3);
    for (let n = 0, i = 0; n < lines.length; n++, i += 3) {
      const l = lines[n];
      starts[i] = l.at;
      starts[i + 1] = l.top;
      starts[i + 2] = l.height;
    }
    this.placed = placed;
    this.lines = lines;
    this.entries = entries;
    this.starts = starts;
    this.st = st;
    this.innerW = innerW;
    this.h = run.h;
  }

  // A run whose boxes came out other sizes than the old run's (`spread` items from the first to
  // the last) but mostly the sizes of the run's two layouts ago (each item of a class going back
  // and forth takes back the box it had then, see boxBefore): that run's lines are taken back as
  // they were, and broken again only from the line of the first box whose size differs from
  // its, as runArrangedAs breaks them from the old run's. False when there is no such run, or its
  // boxes differ over as many items.
  function arrangedAsTwoBefore(run, old, box, innerW, spread) {
    const older = old.before;
    const shape = older === null ? null : older.shape;
    if (shape === null || shape.st !== box.st || shape.innerW !== innerW || shape.lines.length === 0) return false;
    if (older.placed !== shape.placed || older.lines !== shape.lines || older.items.length !== run.items.length) return false;
    const items = run.items;
    const placed = shape.placed;
    const entries = shape.entries;
    let first = -1; // the first item whose box's size differs from its size then
    let last = -1;
    for (let n = 0, i = 0; n < placed.length; n++, i += 4) {
      const e = placed[n];
      if (e.kind !== "box") continue;
      const b = items[e.item].box;
      const m = b.m;
      if (b.w + m[1] + m[3] === entries[i + 2] && b.h + m[0] + m[2] === entries[i + 3]) continue;
      if (first < 0) first = e.item;
      last = e.item;
    }
    if (first >= 0 && last - first >= spread) return false;
    // Its entries and lines as they were, holding the run's boxes where they were.
    for (let n = 0, i = 0; n < placed.length; n++, i += 4) {
      const e = placed[n];
      e.x = entries[i];
      e.y = entries[i + 1];
      if (e.kind === "box") {
        e.w = entries[i + 2];
        e.h = entries[i + 3];
        const b = items[e.item].box;
        e.box = b;
        b.x = e.x + b.m[3];
        b.y = run.y + e.y + b.m[0];
      }
    }
    const lines = shape.lines;
    const starts = shape.starts;
    // (its lines' records of their quads are two paints old: painted again)
    for (let n = 0, i = 0; n < lines.length; n++, i += 3) {
      const l = lines[n];
      l.at = starts[i];
      l.top = starts[i + 1];
      l.height = starts[i + 2];
      l.drawn = null;
    }
    if (first < 0) {
      run.placed = placed;
      run.lines = lines;
      run.h = shape.h;
      run.shape = shape;
      return true;
    }
    let from = 0;
    while (from + 1 < lines.length && lines[from + 1].item < first) from++;
    const start = lines[from];
    run.placed = placed.slice(0, start.at);
    run.lines = lines.slice(0, from);
    breakLines(run, box, innerW, start.item, start.piece, older, last);
    return true;
  }

  // A box taken back (arranged before) in place of `old` in a run, arranged as breakLines arranges it
  // out, in a block whose width doesn't follow its content.
  function arrangedInRun(kid, old, wideFor, innerW) {
    if (wideFor !== null) return NOT_ARRANGED;
    arrange(kid, innerW, innerW, null, true);
    if (kid.w !== old.w || kid.h !== old.h || !sameList(kid.m, old.m)) return RESIZED;
    kid.x = old.x;
    kid.y = old.y;
    return AS_BEFORE;
  }

  function arrangedAsBefore(box, prev, avail, cbW, h, shrink) {
    const w = prev.arrangedWith;
    if (!(w instanceof Arranged) || !arrangedWithInputs(w, avail, cbW, h, shrink, box.hFix, null) || box.wFix !== null)
      return false;
    // (an absolutely placed box moved is arranged as in its style before: its place isn't its layout)
    if (prev.st !== box.st && !(box.absolute && placedAlike(prev.st, box.st))) return false;
    if (prev.display !== box.display || box.atom) return false;
    const display = box.display;
    if (display !== "block" && display !== "flex" && display !== "grid" && display !== "table") return false;
    const kids = box.kids;
    const was = prev.kids;
    if (kids.length !== was.length) return false;
    edges(box, cbW);
    if (display === "table") {
      const content = tableRowsAgain(box, prev, cbW, Math.max(0, w.w - padH(box)));
      if (content === null) return false;
      box.w = w.w;
      finishH(box, content, fixedH(box, h), h);
      return true;
    }
    // Where its width follows its content its children's widest must be as they were; a grid's
    // columns are worked out again and must be as they were.
    const innerW = Math.max(0, w.w - padH(box));
    const contentWide = shrink && sizeOf(box, "width", cbW, padH(box)) === null;
    const wideFor = !contentWide ? null : box.display === "grid" ? 0 : cbW; // as maxWidth reads them
    // A block's or column's width follows its widest child only: the others may change within it.
    const column = box.display === "block" || (box.display === "flex" && !isRow(box));
    const widest = contentWide && column && prev.maxFor === cbW && prev.maxContent !== null ? prev.maxContent : null;
    let first = -1; // the first child that came out another size
    let last = -1; // and the last
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      const old = was[k];
      if (kid === old) continue;
      if (kid.run !== old.run) return false;
      // A flex or grid container's runs are arranged in boxes of their own: made again, not here.
      if (kid.run) {
        if (box.display !== "block" || !runArrangedAs(kid, old, wideFor, box, innerW)) return false;
        if (kid.h === old.h) continue;
      } else {
        const arranged = arrangedAs(kid, old, wideFor, widest);
        if (arranged === NOT_ARRANGED) return false;
        if (arranged === AS_BEFORE) continue;
      }
      if (first < 0) first = k;
      last = k;
    }
    if (box.display === "grid") {
      const cols = gridCols(box, innerW);
      if (sameList(cols, prev.gridCols)) {
        box.gridCols = prev.gridCols;
      } else {
        // A column as wide as its widest item came out another width: every row placed again, in
        // the new columns (a grid whose width follows its items has come out another width, above).
        if (contentWide) return false;
        box.gridCols = cols;
        first = 0;
        last = kids.length - 1;
      }
    }
    if (widest !== null && box.maxFor !== cbW) {
      box.maxFor = cbW;
      box.maxW = prev.maxW;
      box.maxContent = widest;
    }
    box.w = w.w;
    if (first < 0) {
      box.h = w.h;
      box.flexLines = prev.flexLines;
      box.gridBottoms = prev.gridBottoms;
      // (its absolutely placed boxes lie outside its layout: they are placed again as they changed)
      placeAbsAgain(box);
      return true;
    }
    placedAgain(box, prev, innerW, h, first, last);
    return true;
  }

  // A box made again whose children from `first` to `last` came out another size than the ones
  // they replace: what they can move is placed again, what lies after is moved as it was, and the
  // box takes its height from its content's.
  function placedAgain(box, prev, innerW, cbH, first, last) {
    const fixed = fixedH(box, cbH);
    const innerH = fixed === null ? null : Math.max(0, fixed - padV(box));
    let content;
    if (box.display === "block") {
      content = placeBlockKids(box, innerW, innerH, first, last, false);
    } else if (box.display === "grid") {
      const n = box.gridCols.length;
      const from = Math.floor(first / n);
      box.gridBottoms = prev.gridBottoms.slice(0, from);
      content = placeGridRows(box, innerW, from, Math.floor(last / n), prev.gridBottoms);
    } else if (!isRow(box)) {
      // A column with a height may share what is left of it along it: placed again whole.
      content = innerH === null ? placeColumn(box, innerW, null, first, last) : placeColumn(box, innerW, innerH, 0, box.kids.length - 1);
    } else if (innerH !== null && wrapsItems(box)) {
      // Lines share what they leave of the container's height: all placed again.
      box.flexLines = [];
      content = placeLines(box, innerW, innerH, 0, null, -1);
    } else {
      const lines = prev.flexLines;
      let from = 0;
      while (from < lines.length - 1 && lines[from].end <= first) from++;
      if (from > 0 && lines[from].first === first) from--; // it may now fit at the end of the line before
      box.flexLines = lines.slice(0, from);
      content = placeLines(box, innerW, innerH, from, lines, last);
    }
    finishH(box, content, fixed, cbH);
  }

  // ---- Handed to arrange (host/menu_lines.js) --------------------------------------------------------------

  arrangeWith(arrangeNow, arrangedAsBefore, placeAbsAgain);

  parts.again = Object.freeze({}); // (nothing to take: it tells the drawing the layout is whole)
})(this);
