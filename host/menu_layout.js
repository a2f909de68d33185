// The page overlay's layout, the second of its three scripts (after host/menu_styles.js, before
// host/menu_drawing.js): the body turned into boxes in the styles worked out for their elements,
// laid out in the page's CSS pixels (blocks, lines of words, flex, grids, tables, inline blocks,
// absolutely placed boxes), and kept from one layout to the next, so that only what changed is
// styled, made and laid out again. A box also keeps where its quads went in the last paint, for
// the drawing to copy them; laying it out again in other colours carries that over.
//
// Sections, in order; each opens with a rule and its title, and takes only from those before it
// but for lay (last), through which laying a box out lays out the boxes it holds:
//   State: the generation of what is kept, counts, the interface list, the words at hand
//   Boxes, runs, lines and what they were laid out with: displays, the records, a box's record
//     of its last paint (Drawn), a container's items
//   Measures: letters and words, line heights, edges, max-content widths, a grid's and a table's
//     columns, what a style's text and size read
//   Keeping styles and boxes from one layout to the next: styleFor (and layOutAs), build and the
//     walk below it, boxes recoloured or taken back
//   Laying boxes out: measure, layNow, blocks, lines, flex, grids, tables, absolute (… layAbs)
//   A box made again, laid out as the one it replaces (laidAsBefore)
//   Laying out again only what changed (lay)
//   What the drawing takes
(function (global) {
  "use strict";

  const parts = global.KRMenuParts;
  if (!parts) return; // no styles: the page has no overlay
  const Mur3D = global.Mur3D;
  const KRHost = global.KRHost;
  const { computeFrom, FIXED_LIMIT, INHERITED, isCustom, keepLast, keptWith, LAST_ALWAYS, lastFound, lastRules,
    lastTwo, lastShared, layoutAlike, len, lenOf, lookOf, lower, NO_DECLARATIONS, ownDeclarations, ownOver,
    parentsAlike, rulesAskPlace, rulesOf, SHARED_LIMIT, sharedStyle, shareStyle, SIDES, subst, toks } = parts.styles;

  // ---- State -------------------------------------------------------------------------------------------
  //
  // Each element keeps its style and box for the generation they were made in (see styleFor and
  // build): a new one forgets them all (forgetKept: the tick, when the page's size or the rules
  // changed, after a layout that failed, and for a layout from nothing).
  let generation = 1;
  let recolours = 0; // boxes recoloured so far (never reset: build tells one made below by the count)
  // The paints so far (the paint counts itself in, paintBegins), in a record: what a box or a run
  // was given in a paint is told against it where the layout is laid out again.
  const paints = { count: 0 };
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
  // Kept for the page's life, each emptied whole when it reaches FIXED_LIMIT entries.
  const oneLines = new Map(); // the lines of a run broken nowhere, by height (oneLineOf)
  const advancesBySize = new Map(); // the letters' advances by character code, by size (advancesOf)

  // ---- Boxes, runs, lines and what they were laid out with ---------------------------------------------

  const NO_BOX = new Set(["SCRIPT", "STYLE", "HEAD", "TITLE", "META", "LINK", "TEMPLATE", "NOSCRIPT"]);
  const BLOCKS = new Set([
    "DIV", "SECTION", "P", "H1", "H2", "H3", "H4", "H5", "H6", "UL", "OL", "LI", "HEADER", "FOOTER", "NAV", "MAIN",
    "ARTICLE", "ASIDE", "FORM", "PRE", "BLOCKQUOTE", "BODY", "HTML", "FIGURE", "DL", "DT", "DD",
  ]);
  const BY_TAG = {
    TABLE: "table", TR: "table-row", TD: "table-cell", TH: "table-cell", TBODY: "table-row-group",
    THEAD: "table-row-group", BR: "br",
  };

  function displayOf(el, s) {
    const d = s.display;
    if (d !== undefined && d !== "") {
      const look = lookOf(s);
      if (look.display !== null) return look.display;
      const low = displayWord(d.trim().toLowerCase());
      look.display = low;
      return low;
    }
    if (Object.prototype.hasOwnProperty.call(BY_TAG, el.tagName)) return BY_TAG[el.tagName];
    return BLOCKS.has(el.tagName) ? "block" : "inline";
  }

  function displayWord(low) {
    if (low === "list-item") return "block";
    if (low === "inline-flex") return "flex";
    if (low === "inline-grid") return "grid";
    return low;
  }

  const isAtomTag = (el) => el.tagName === "CANVAS" || el.tagName === "SVG";
  function positionOf(s) {
    const look = lookOf(s);
    if (look.position === null) look.position = (s.position || "").trim().toLowerCase();
    return look.position;
  }

  const NO_BOXES = Object.freeze([]); // the boxes escaping from a box where none do
  const NO_EDGES = [0, 0, 0, 0]; // the sides of a box not yet laid out, of a table's rows and groups

  // A box holds as its own fields only what every box is given when made; the rest start as the
  // defaults on its prototype below and become its own when first set (most boxes never set most
  // of them, and each field a box is made with costs about as much as a small object).
  function Box(el, st, display) {
    this.el = el;
    this.st = st;
    this.display = display;
    this.kids = [];
    const look = st.__look;
    const pos = look !== undefined && look.position !== null ? look.position : positionOf(st);
    if (pos === "absolute" || pos === "fixed") this.absolute = this.positioned = true;
    else if (pos === "relative") this.positioned = true;
    if (el && (el.tagName === "CANVAS" || el.tagName === "SVG")) { // (isAtomTag)
      this.atom = true;
      this.canvas = el.tagName === "CANVAS";
    }
  }

  Box.prototype = {
    constructor: Box,
    // Its place and size, and its margins, paddings and borders: a style's own (edgesOf), shared
    // and never written in (all set in laying it out; set here, they would be set twice).
    x: 0,
    y: 0,
    w: 0,
    h: 0,
    m: NO_EDGES,
    p: NO_EDGES,
    b: NO_EDGES,
    absolute: false,
    positioned: false,
    canvas: false,
    atom: false,
    hFix: null,
    wFix: null, // a table cell's column width
    edgesFor: undefined, // the containing width the edges were read against
    maxFor: undefined, // the containing width the max-content width was worked out for
    maxW: 0,
    maxContent: null, // a block's or column's widest child (with its margins), for maxW
    // The one before, for another containing width: a table asks for its cells' widths against
    // none when it is measured and against its width when it is laid out, every layout.
    maxForBefore: undefined,
    maxWBefore: 0,
    maxContentBefore: null,
    abs: NO_BOXES, // the absolutely placed boxes it holds (a list of its own from the first, holdAbs)
    escaping: NO_BOXES, // absolutely placed boxes below it that a box above it holds
    items: null, // a flex or grid container's items, once made
    flexLines: null, // a flex row's FlexLine records, once laid out
    gridCols: null, // a grid's column widths, once laid out
    gridBottoms: null, // the bottom of each of a grid's rows, once laid out
    tableCols: null, // a table's column widths, once laid out
    cellWidths: null, // a table row's cells' widths by containing width (lastTwo, cellWidths), once asked
    laidWith: null, // a Laid: what it was last laid out with, and the size it came to
    sizes: null, // Laid records of the sizes measured, by what they were measured with
    drawn: null, // a Drawn: where its quads went in the last paint, and what they were painted with
    prev: null, // the box it replaces, until it is first laid out (see laidAsBefore)
    restyled: false, // it differs from prev in what is read in drawing only (see restyledAs)
    takenBack: -1, // the paints made when it was last taken back (boxBefore)
    inLine: null, // its item in a line, once it is in one
  };

  // A run of a box's lines: its items, and once laid out its placed entries and a LineStart for
  // each of its lines (none until then: laying out gives it lists of its own).
  function Run(first) {
    this.items = [first];
  }

  // An item of a run: a text in its style, a box, or a line break (kind, text, st, box). Text and
  // box items take the fields they all share from their prototypes (a field made costs about as
  // much as a small object).
  function TextItem(text, st) {
    this.text = text;
    this.st = st;
  }
  TextItem.prototype = { constructor: TextItem, kind: "text", box: null };

  function BoxItem(box) {
    this.box = box;
  }
  BoxItem.prototype = { constructor: BoxItem, kind: "box", text: "", st: null };

  const NO_ENTRIES = Object.freeze([]);
  Run.prototype = {
    constructor: Run, run: true, placed: NO_ENTRIES, lines: NO_ENTRIES, y: 0, h: 0,
    shape: null, // a RunShape of its lines, once laid out as the run it replaces (runLaidAs)
    before: null, // that run, until the run that replaces it is laid out
  };

  // Where a line of a run starts: the item and the piece of it (a word or a blank of its text; 0
  // for a box) it is broken from, its first placed entry, its top in the run and its height. A
  // line holds what follows from there, so a line that starts at the same piece breaks as before.
  // A line kept from one layout to the next holds the same entries, where they were in it, so it
  // keeps where its quads went in the last paint (a Drawn, see paintLine) until a box in it is
  // replaced.
  function LineStart(item, piece, at, top, height) {
    this.item = item;
    this.piece = piece;
    this.at = at;
    this.top = top;
    this.height = height;
  }

  // (a line alone in its run is painted with its box: its record is set only where it has one)
  LineStart.prototype.drawn = null;

  // The one line of a run broken nowhere: it starts at the run's first piece and entry, at its
  // top, as LineStart's prototype says (a field made costs about as much as a small object).
  function FirstLine(height) {
    this.height = height;
  }
  FirstLine.prototype = Object.create(LineStart.prototype, {
    constructor: { value: FirstLine, writable: true, configurable: true },
  });
  Object.assign(FirstLine.prototype, { item: 0, piece: 0, at: 0, top: 0 });

  // The lines of a run broken nowhere, one list shared by every such run of a height: its line is
  // never changed (it holds no box, and a line alone in its run is painted with its box).
  function oneLineOf(height) {
    let lines = oneLines.get(height);
    if (lines === undefined) {
      lines = Object.freeze([Object.freeze(new FirstLine(height))]);
      if (oneLines.size >= FIXED_LIMIT) oneLines.clear();
      oneLines.set(height, lines);
    }
    return lines;
  }

  // A line's entry for a word or a blank of a text item in the style `st` (its word measured, h
  // the text's line height), or for a box: its item and piece, its place in its line (x, set as
  // it is put on the line, and y, set as the line is placed) and its size. What most entries
  // share is on the prototypes (a blank's entry is marked as one once made). A blank no taller
  // than its block's own line height gets no entry: the entry after it holds its width as `lead`,
  // the room it takes before it where both are on one line.
  function TextEntry(wd, st, item, piece, h) {
    this.word = wd;
    this.st = st;
    this.item = item;
    this.piece = piece;
    this.w = wd.width;
    this.h = h;
  }
  TextEntry.prototype = { constructor: TextEntry, kind: "text", blank: false, drawn: null, lead: 0 };

  function BoxEntry(box, item, w, h) {
    this.box = box;
    this.item = item;
    this.w = w;
    this.h = h;
  }
  BoxEntry.prototype = { constructor: BoxEntry, kind: "box", piece: 0, blank: false, drawn: null, lead: 0 };

  // The line of `lines` that holds item k (a box: its piece is 0).
  function lineOf(lines, k) {
    let lo = 0;
    let hi = lines.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (lines[mid].item <= k) lo = mid;
      else hi = mid - 1;
    }
    return lines[lo];
  }

  // What a box was laid out (or measured) with, and the size it came to: its width available,
  // its containing block's width and height (null for none), whether it shrinks to its content,
  // the height and width its parent fixed (null for none), and its width and height.
  function Laid(avail, cbW, cbH, shrink, hFix, wFix, w, h) {
    this.avail = avail;
    this.cbW = cbW;
    this.shrink = shrink;
    this.w = w;
    this.h = h;
    // (mostly none: the prototype's, as a field made costs about as much as a small object)
    if (cbH !== null) this.cbH = cbH;
    if (hFix !== null) this.hFix = hFix;
    if (wFix !== null) this.wFix = wFix;
  }
  Laid.prototype.cbH = null;
  Laid.prototype.hFix = null;
  Laid.prototype.wFix = null;

  const laidWithInputs = (laid, avail, cbW, cbH, shrink, hFix, wFix) =>
    laid.avail === avail && laid.cbW === cbW && laid.cbH === cbH && laid.shrink === shrink && laid.hFix === hFix &&
    laid.wFix === wFix;

  // A table's rows and row groups are laid out by their table, not by lay: each layout gives
  // them a new record of its width (and a row's height), so their quads are drawn again.
  function RowLaid(w, h) {
    this.w = w;
    this.h = h;
  }

  function GroupLaid(w) {
    this.w = w;
  }

  // What a box keeps of its last paint: painting fills it, and laying a box out again in other
  // colours carries it over (recolouredDrawn), so the paint can copy what it can of the last one.
  // The paint counts itself in as it begins (paintBegins), and gives its number to its records.
  const paintBegins = () => ++paints.count;

  // Where a box's quads went in a paint (box.drawn), and what they were painted with: the paint
  // (-1 when nothing of it is in the last one to copy from), its place, its opacity, the layout it
  // had (its laidWith), its first quad and the quad after its last, the top of its quads less
  // its y and their left less its x (Infinity when it made none), whether a box inside it was
  // left out below the page or right of it, and its own rectangles.
  function Drawn(paint, x, y, opacity, laid, first, end, inkTop, inkLeft, leftOut, rects) {
    this.paint = paint;
    this.x = x;
    this.y = y;
    this.laid = laid;
    this.first = first;
    this.end = end;
    // (the ones most often at their defaults on the prototype, set only where they differ: fields
    // made for every box painted from nothing cost it; a box's ink mostly starts at its place)
    if (opacity !== 1) this.opacity = opacity;
    if (inkTop !== 0) this.inkTop = inkTop;
    if (inkLeft !== 0) this.inkLeft = inkLeft;
    if (leftOut) this.leftOut = true;
    if (rects !== null) this.rects = rects;
  }

  Drawn.prototype.opacity = 1;
  Drawn.prototype.inkTop = 0;
  Drawn.prototype.inkLeft = 0;
  Drawn.prototype.leftOut = false;
  Drawn.prototype.rects = null; // how its own rectangles, its first quads, lie from its place (paintAgain)
  // Where it lies from what holds it, as a word's record (WordDrawn).
  Drawn.prototype.up = null; // see holdAll
  Drawn.prototype.rel = 0;
  Drawn.prototype.relX = 0;
  Drawn.prototype.relY = 0;

  // Of the few records recoloured, set on the record where it is (a field fewer to make for every
  // box painted from nothing).
  Drawn.prototype.recolouredFrom = -1; // the paint it was in when recoloured after it (recolouredDrawn)
  Drawn.prototype.recolouredIn = -1; // the paint after which it was recoloured

  // A flex or grid container's items: its boxes, each line run in a block of its own that takes
  // only what its container passes down.
  function itemsOf(box) {
    if (box.items !== null) return box.items;
    box.items = box.kids.map((k) => {
      if (!k.run) return k;
      if (!k.wrap) {
        k.wrap = new Box(null, wrapStyle(box.st), "block");
        k.wrap.kids.push(k);
      }
      return k.wrap;
    });
    return box.items;
  }

  // The style of the block a run of a flex or grid container with the style `st` is laid out in.
  function wrapStyle(st) {
    const wst = { fs: st.fs, "font-size": st["font-size"] };
    for (const name in st) if (INHERITED.includes(name) || isCustom(name)) wst[name] = st[name];
    return wst;
  }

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
  // asked kept at hand: a run's texts are measured for its widest line and then laid out, and a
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

  // Max-content width, border box; kept for the last two containing widths it was worked out for,
  // and for any width where working it out read none (box.maxAny: a table asks for its cells'
  // widths against none when it is measured and against its width when it is laid out).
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

  // The containing block's height a box is laid out against: none where its heights hold no
  // percentage, so a flex row's items measured with no height and then laid out in its height
  // keep their layout.
  function heightFor(box, cbH) {
    if (cbH === undefined || cbH === null) return null;
    return sharesHeight(box.st) ? cbH : null;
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

  // ---- Keeping styles and boxes from one layout to the next --------------------------------------------
  //
  // host/page.js marks what each change touched (KRHost.CHANGED) on the node, and BELOW on all its
  // ancestors. Each element keeps the style worked out for it (__style, with the parent style it
  // was worked out under, __styleFrom, and the parent it was under, __under) and the box it made
  // (__box), for the generation they were made in. Only what the marks lead to is looked at again:
  // a style is worked out again when the element's own style, classes or place changed, when a
  // class or attribute above it changed, or when its parent's style did; one that comes out as the
  // kept one is the kept one. A box is kept whole, with its layout, when its style and everything
  // below it is as it was; a box made again that comes out the same as the kept one (same style,
  // the same kept boxes, the same words) is the kept one, so a page where nothing shown changed
  // keeps the very same root.

  const CHANGED = KRHost.CHANGED;
  const REBUILD = CHANGED.CHILDREN | CHANGED.TEXT | CHANGED.BELOW;
  // Every style and box kept is forgotten: the next layout works them out from nothing.
  function forgetKept() {
    generation++;
  }

  function sameStyle(a, b) {
    if (a === b) return true;
    // (styles holding other styles' properties through them, styleOver, are taken as other: only
    // a kept style is saved by the answer)
    if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
    const keys = Object.keys(a);
    if (keys.length !== Object.keys(b).length) return false;
    for (const k of keys) if (a[k] !== b[k]) return false;
    return true;
  }

  // The element's style under the parent's style `parentSt`; `force` when the rules that match it
  // may have changed (a class or attribute of its own or above it, or its place).
  function styleFor(el, parentSt, force) {
    const kept = el.__gen === generation ? el.__style : null;
    if (kept !== null && !force && el.__styleFrom === parentSt && !(el.__ch & CHANGED.STYLE)) return kept;
    // (rulesOf's way for siblings alike one after the other written out: a call an element saved)
    const matched =
      !el.attrs.id && lastRules.el !== null && parentsAlike(lastRules.el, el) ? lastRules.matched : rulesOf(el);
    // Every write to an element's style marks it (host/page.js), and only the overlay clears the
    // marks, of elements it has styled: one never styled here and never marked has no
    // declarations of its own.
    const unmarked = el.__gen === undefined && !(el.__ch & CHANGED.STYLE);
    const own = parentSt === null || unmarked ? NO_DECLARATIONS : ownDeclarations(el.style);
    const shareable = parentSt !== null && own.length === 0;
    let st = undefined;
    if (shareable) st = parentSt === lastShared.from && matched === lastShared.matched ? lastShared.st : sharedStyle(parentSt, matched);
    if (st === undefined) {
      let s;
      if (parentSt === null) s = computeFrom(el, null, matched);
      else if (shareable) s = computeFrom(el, parentSt, matched, own);
      else layOutAs((s = ownOver(el, parentSt, matched, own)));
      st = kept !== null && sameStyle(kept, s) ? kept : s;
      if (shareable) shareStyle(parentSt, matched, st);
    }
    el.__style = st;
    el.__styleFrom = parentSt;
    if (el.__gen !== generation) {
      el.__gen = generation;
      el.__box = null; // a box is kept for the generation of its element's style
    }
    return st;
  }

  // A style made over its siblings' shared one, differing in drawing alone (styleOver), reads what
  // layout keeps of that one's through it: that is worked out at once, the first time, so each
  // style laid out as it reads it instead of working it out again (its own or one kept before).
  function layOutAs(s) {
    const look = s.__look;
    if (look === undefined || look.like === null) return;
    const from = look.like.__look;
    if (from.position === null) settleLayout(look.like, from);
  }

  // What layout works out of a style when first asked for (its edges where they are the same
  // against any width, whether its heights read the containing block's, whether it has a width
  // or a height, whether its max-content width reads the containing one, its text's measures,
  // its position last) worked out at once, so the styles laid out as it read it, not each
  // working it out again, and the maps they share made.
  function settleLayout(like, look) {
    if (look.words === null) look.words = new Map();
    if (look.edges === null) look.edges = new Map();
    if (look.runWords === undefined) look.runWords = new Map();
    if (fixedEdges(like) && look.anyEdges === null) look.anyEdges = edgesOf(like, 0);
    sharesHeight(like);
    sizedStyle(like);
    readsWidth(like);
    textOf(like);
    positionOf(like);
  }

  const sameList = (a, b) => a.length === b.length && a.every((x, k) => x === b[k]);

  function sameItems(a, b) {
    if (a.length !== b.length) return false;
    for (let k = 0; k < a.length; k++) {
      const x = a[k];
      const y = b[k];
      if (x.kind !== y.kind || x.text !== y.text || x.st !== y.st || x.box !== y.box) return false;
    }
    return true;
  }

  function sameBox(a, b) {
    if (a.st !== b.st || a.display !== b.display || a.kids.length !== b.kids.length) return false;
    if (!sameList(a.abs, b.abs) || !sameList(a.escaping, b.escaping)) return false;
    for (let k = 0; k < a.kids.length; k++) {
      const x = a.kids[k];
      const y = b.kids[k];
      if (x !== y && !(x.run && y.run && sameItems(x.items, y.items))) return false;
    }
    return true;
  }

  // A box made again whose style differs from the kept one's in what drawing reads alone (a
  // highlight's colours), over the kept one's boxes and the same words: it lays out as the kept
  // one did, so it takes the kept one's measures now and its layout when it is laid out with the
  // same inputs (restyledAs). A flex or grid container's runs take the blocks they were laid out
  // in again, made in the new style (recolouredWrap).
  function restyledOf(kept, box) {
    if (kept.display !== box.display || kept.kids.length !== box.kids.length || !layoutAlike(kept.st, box.st)) return false;
    if (!sameList(kept.abs, box.abs) || !sameList(kept.escaping, box.escaping)) return false;
    for (let k = 0; k < box.kids.length; k++) {
      const x = kept.kids[k];
      const y = box.kids[k];
      if (x !== y && (!x.run || !y.run || !itemsAlike(x.items, y.items))) return false;
    }
    return true;
  }

  function itemsAlike(a, b) {
    if (a.length !== b.length) return false;
    for (let k = 0; k < a.length; k++) {
      const x = a[k];
      const y = b[k];
      if (x.kind !== y.kind || x.text !== y.text || x.box !== y.box || !layoutAlike(x.st, y.st)) return false;
    }
    return true;
  }

  function takeMeasures(box, kept) {
    box.restyled = true;
    box.edgesFor = kept.edgesFor;
    box.m = kept.m;
    box.p = kept.p;
    box.b = kept.b;
    box.maxFor = kept.maxFor;
    box.maxW = kept.maxW;
    box.maxContent = kept.maxContent;
    box.maxForBefore = kept.maxForBefore;
    box.maxWBefore = kept.maxWBefore;
    box.maxContentBefore = kept.maxContentBefore;
    box.sizes = kept.sizes === null ? null : kept.sizes.slice();
  }

  // Lays a restyled box out as the one it replaces was, when it is laid out with the same inputs:
  // its size and lines are the old one's, its boxes are the old one's and where they were,
  // and its runs' entries are the old ones with the new styles of their words. Where the old one's
  // drawing is known to start below a page, so does its own when its shadows, visibility and
  // opacity are the old one's: its colours may show borders the old one had see-through, which
  // start no higher than its top.
  function restyledAs(box, prev, avail, cbW, cbH, shrink) {
    const w = prev.laidWith;
    if (!box.restyled || !(w instanceof Laid) || !laidWithInputs(w, avail, cbW, cbH, shrink, box.hFix, box.wFix)) return false;
    const items = prev.items;
    if (items !== null && !wrapsLaid(prev)) return false;
    const styles = restyledWords(box, prev);
    if (styles === null) return false;
    box.w = w.w;
    box.h = w.h;
    box.laidWith = new Laid(avail, cbW, cbH, shrink, box.hFix, box.wFix, w.w, w.h);
    let inkAsBefore = inkAlike(prev.st, box.st);
    for (let k = 0; inkAsBefore && k < styles.length; k += 2) inkAsBefore = inkAlike(styles[k], styles[k + 1]);
    recolouredDrawn(box, prev, inkAsBefore);
    box.items = items;
    box.flexLines = prev.flexLines;
    box.gridCols = prev.gridCols;
    box.gridBottoms = prev.gridBottoms;
    for (let k = 0; k < box.kids.length; k++) {
      const run = box.kids[k];
      const old = prev.kids[k];
      if (run === old) continue;
      run.y = old.y;
      run.h = old.h;
      run.placed = old.placed.map((p) => {
        const n = p.kind === "text" ? oldStyleAt(styles, p.st) : -1;
        return n < 0 || styles[n + 1] === p.st ? p : entryIn(p, styles[n + 1]);
      });
      if (items !== null) {
        if (box.items === items) box.items = items.slice();
        box.items[k] = recolouredWrap(items[k], run, box.st, inkAsBefore);
      }
    }
    return true;
  }

  // Whether each of a flex or grid container's runs was laid out in its block.
  function wrapsLaid(box) {
    for (let k = 0; k < box.kids.length; k++) if (box.kids[k].run && !(box.items[k].laidWith instanceof Laid)) return false;
    return true;
  }

  // A word's entry in a line, in the style `st`.
  const entryIn = (p, st) => ({
    kind: "text", word: p.word, st, item: p.item, piece: p.piece, x: p.x, y: p.y, w: p.w, h: p.h, blank: p.blank,
    drawn: p.drawn, lead: p.lead,
  });

  // A box made again in other colours, laid out as `prev`: a box kept and recoloured in place keeps
  // its record for its last quads to be copied in its new colours (recolouredWords,
  // paintRecoloured); a new box has nothing of it in the last paint to copy. Where its drawing
  // starts is the old one's when its shadows, visibility and opacity are (inkAsBefore): its
  // colours may show borders the old one had see-through, which start no higher than its top and
  // no further left than its left.
  function recolouredDrawn(box, prev, inkAsBefore) {
    const drawn = prev.drawn;
    if (box === prev && inkAsBefore && drawn !== null && drawn.laid === box.laidWith) {
      // Its own record, kept: nothing of it is in the last paint (its holders' records are new),
      // but its quads are, to be copied in its new colours (paintRecoloured).
      if (drawn.paint >= 0) {
        drawn.recolouredFrom = drawn.paint;
        drawn.recolouredIn = paints.count;
      }
      drawn.paint = -1;
      drawn.inkTop = Math.min(0, drawn.inkTop);
      drawn.inkLeft = Math.min(0, drawn.inkLeft);
      return;
    }
    box.drawn = !inkAsBefore || drawn === null || drawn.laid !== prev.laidWith ? null :
      new Drawn(-1, drawn.x, drawn.y, drawn.opacity, box.laidWith, 0, 0, Math.min(0, drawn.inkTop),
        Math.min(0, drawn.inkLeft), drawn.leftOut);
  }

  // `box`, made again in other colours, takes `prev`'s measures and layout: its size and place
  // and what it was laid out with.
  function takeLayout(box, prev) {
    takeMeasures(box, prev);
    const w = prev.laidWith;
    box.laidWith = new Laid(w.avail, w.cbW, w.cbH, w.shrink, w.hFix, w.wFix, w.w, w.h);
    box.x = prev.x;
    box.y = prev.y;
    box.w = prev.w;
    box.h = prev.h;
    box.flexLines = prev.flexLines;
    box.gridCols = prev.gridCols;
    box.gridBottoms = prev.gridBottoms;
  }

  // Whether `box`, laid out, is the box of `el` holding text alone, in its own style.
  function laidTextAlone(el, box) {
    if (!(box.laidWith instanceof Laid) || box.prev !== null || box.atom) return false;
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      const run = kids[k];
      if (!run.run) return false;
      const items = run.items;
      for (let n = 0; n < items.length; n++) if (items[n].st !== box.st && items[n].kind !== "br") return false;
    }
    if (box.items !== null && !wrapsLaid(box)) return false;
    const nodes = el.childNodes;
    for (let c = 0; c < nodes.length; c++) if (nodes[c].nodeType === 1) return false;
    return true;
  }

  // An element holding text alone whose class goes back and forth between two that lay it out
  // apart (a highlight that widens a menu item) takes back the box it had before the kept one,
  // when that box is in the style it now has and holds the kept one's words: it holds its layout
  // (laid out with other inputs, it is laid out again), and is painted afresh. Null when none.
  function boxBefore(el, kept, st, d) {
    const before = el.__before;
    if (before === null || before === undefined || before.st !== st || before.display !== d) return null;
    if (!laidTextAlone(el, before) || before.kids.length !== kept.kids.length) return null;
    for (let k = 0; k < kept.kids.length; k++) {
      const a = before.kids[k].items;
      const b = kept.kids[k].items;
      if (a.length !== b.length) return null;
      for (let n = 0; n < a.length; n++) if (a[n].kind !== b[n].kind || a[n].text !== b[n].text) return null;
    }
    recolouredDrawn(before, before, true);
    if (before.items !== null) for (const wrap of before.items) recolouredDrawn(wrap, wrap, true);
    before.takenBack = paints.count;
    return before;
  }

  // The block a flex or grid container's run `run` is laid out in, made again for the container's
  // new style `st` over the run made again, laid out as `wrap` (the old one) was.
  function recolouredWrap(wrap, run, st, inkAsBefore) {
    const made = new Box(null, wrapStyle(st), "block");
    made.kids.push(run);
    run.wrap = made;
    takeLayout(made, wrap);
    recolouredDrawn(made, wrap, inkAsBefore && inkAlike(wrap.st, made.st));
    return made;
  }

  // An element holding text alone (a menu item) whose style differs from its kept box's in what
  // drawing reads alone (a highlight) keeps its box, recoloured: its style and its words' are the
  // new one, its lines, size and place stay, and it is painted afresh. The boxes above it are made
  // again (see build), as they hold it painted in other colours. False when it can't be so.
  function recolour(el, box, st) {
    const was = box.st;
    if (!layoutAlike(was, st) || !laidTextAlone(el, box)) return false;
    const kids = box.kids;
    box.st = st;
    const inkAsBefore = inkAlike(was, st);
    recolouredDrawn(box, box, inkAsBefore);
    for (let k = 0; k < kids.length; k++) {
      const run = kids[k];
      const items = run.items;
      for (let n = 0; n < items.length; n++) if (items[n].st === was) items[n].st = st;
      const placed = run.placed;
      for (let n = 0; n < placed.length; n++) if (placed[n].kind === "text") placed[n].st = st;
      if (box.items !== null) {
        const wrap = box.items[k];
        const wst = wrapStyle(st);
        recolouredDrawn(wrap, wrap, inkAsBefore && inkAlike(wrap.st, wst));
        wrap.st = wst;
      }
    }
    recolours++;
    return true;
  }

  // The styles of the words of a restyled box's runs, old and new one after the other, or null
  // when words of one old style now have two (their entries don't say which word they are).
  function restyledWords(box, prev) {
    const styles = [];
    for (let k = 0; k < box.kids.length; k++) {
      const run = box.kids[k];
      const old = prev.kids[k];
      if (run === old) continue;
      for (let n = 0; n < run.items.length; n++) {
        const was = old.items[n].st;
        const now = run.items[n].st;
        if (was === null) continue;
        const at = oldStyleAt(styles, was);
        if (at < 0) styles.push(was, now);
        else if (styles[at + 1] !== now) return null;
      }
    }
    return styles;
  }

  const inkAlike = (a, b) => a === b || (a["box-shadow"] === b["box-shadow"] && a["text-shadow"] === b["text-shadow"] &&
    a.visibility === b.visibility && a.opacity === b.opacity);

  function oldStyleAt(styles, st) {
    for (let k = 0; k < styles.length; k += 2) if (styles[k] === st) return k;
    return -1;
  }

  // The box of an element whose style is worked out, shown as `d`, or null when it makes none.
  // Absolutely placed boxes go to `holder`, the positioned box that holds them (none for the root);
  // `force` says the elements below must be styled again.
  function build(el, st, d, holder, force) {
    // (the hidden attribute read from the element's attributes: `hidden` is a getter)
    if (d === "none" || "hidden" in el.attrs) {
      el.__box = null;
      return null;
    }
    const kept = el.__box; // (styled in this generation: null, or made in it)
    if (kept !== null && !force && kept.st === st && kept.display === d && !(el.__ch & REBUILD)) {
      if (kept.escaping.length) holdAbs(holder, kept.escaping);
      return kept;
    }
    if (kept !== null && kept.st !== st && kept.display === d && !(el.__ch & REBUILD)) {
      if (recolour(el, kept, st)) return kept;
      const before = boxBefore(el, kept, st, d);
      if (before !== null) {
        // The boxes above it are made again, as for a box recoloured.
        recolours++;
        el.__before = kept;
        el.__box = before;
        return before;
      }
    }
    const box = new Box(el, st, d);
    const recoloursBefore = recolours;
    const nodes = el.childNodes;
    const text = nodes.length === 1 && nodes[0].nodeType === 3 ? nodes[0] : null;
    if (text !== null && !box.atom) {
      // A text alone (most items): its run made as walk and endRun make it, without their calls.
      text.__ch = 0;
      if (text.data.trim() !== "") box.kids.push(new Run(new TextItem(text.data, st)));
    } else if (!box.atom) {
      const holds = box.positioned || !holder ? box : holder;
      const from = holds === box ? 0 : holder.abs.length;
      endRun(box, walk(el, st, box, holds, null, d === "flex" || d === "grid", force));
      if (holds !== box && holder.abs.length > from) box.escaping = holder.abs.slice(from);
    }
    const made = kept !== null && recolours === recoloursBefore && sameBox(kept, box) ? kept : box;
    if (made === box && (kept !== null || el.__before !== undefined)) el.__before = kept;
    if (made === box && kept !== null) {
      box.prev = kept;
      kept.prev = null;
      if (restyledOf(kept, box)) takeMeasures(box, kept);
    }
    el.__box = made;
    return made;
  }

  // The run of lines being made ends (a block comes, or the box): it goes into the box unless it
  // holds only blanks.
  function endRun(box, run) {
    if (run === null) return;
    const items = run.items;
    for (let k = 0; k < items.length; k++) {
      const it = items[k];
      if (it.kind !== "text" || it.text.trim() !== "") { // (trim drops what \s matches)
        box.kids.push(run);
        return;
      }
    }
  }

  // Gives the run the item went into, made for it when there was none.
  function addItem(run, item) {
    if (run === null) return new Run(item);
    run.items.push(item);
    return run;
  }

  // items: the children of a flex or grid container, each element of which is an item of its own
  // (as a browser makes them), not a piece of a line. The marks of what is walked are cleared; an
  // element that makes no box keeps its own, and one that was to be styled again with all below it
  // keeps that too, for when it is shown. `run` is the run of lines being made (null for none);
  // gives the one being made at the end.
  function walk(el, st, box, holder, run, items, force) {
    const moved = rulesAskPlace() && (el.__ch & CHANGED.CHILDREN) !== 0;
    const children = el.childNodes;
    for (let c = 0; c < children.length; c++) {
      const child = children[c];
      if (child.nodeType === 3) {
        child.__ch = 0;
        const item = new TextItem(child.data, st);
        if (run === null) run = new Run(item);
        else run.items.push(item);
        continue;
      }
      if (child.nodeType !== 1 || NO_BOX.has(child.tagName)) continue;
      const kept = child.__gen === generation ? child.__box : null;
      if (kept !== null && !force && !moved && child.__ch === 0 && child.__under === el &&
          child.__styleFrom === st && child.__style === kept.st && (child.__boxItems === true) === items) {
        // Nothing of it or below it changed: its box as it was, shown as it was.
        if (kept.escaping.length) holdAbs(holder, kept.escaping);
        run = place(kept, kept.display, box, holder, run, items);
        continue;
      }
      const below = force || moved || child.__under !== el || (child.__ch & CHANGED.MATCH) !== 0;
      const cs = styleFor(child, st, below);
      child.__under = el;
      // (what displayOf and positionOf read, asked of the look once)
      const look = cs.__look !== undefined ? cs.__look : lookOf(cs);
      let d = look.display !== null ? look.display : displayOf(child, cs);
      if (d === "none" || "hidden" in child.attrs) {
        child.__box = null;
        if (below) child.__ch |= CHANGED.MATCH;
        continue;
      }
      const pos = look.position !== null ? look.position : positionOf(cs);
      const absolute = pos === "absolute" || pos === "fixed";
      if (absolute && (d === "inline" || d === "inline-block")) d = "block";
      if (d === "br") {
        child.__ch = 0;
        run = addItem(run, { kind: "br", text: "", st: null, box: null });
        continue;
      }
      if (items && (d === "inline" || d === "inline-block")) d = "block";
      if (d === "inline" && !isAtomTag(child)) {
        run = walk(child, cs, box, holder, run, false, below);
        child.__ch = 0;
        continue;
      }
      const kid = build(child, cs, d, holder, below);
      child.__ch = 0;
      if (items || child.__boxItems !== undefined) child.__boxItems = items; // (none: not an item)
      if (kid) run = place(kid, d, box, holder, run, items);
    }
    return run;
  }

  // A child's box, shown as `d`, into its parent's box: held for absolute placing, in a line, or
  // a block of its own. Gives the run of lines being made after it.
  function place(kid, d, box, holder, run, items) {
    if (kid.absolute) {
      holdAbs(holder, [kid]);
      return run;
    }
    if (!items && (d === "inline-block" || kid.atom)) {
      // A box in a line is the same item every time its box is kept (items are never changed).
      if (kid.inLine === null) kid.inLine = new BoxItem(kid);
      if (run === null) return new Run(kid.inLine);
      run.items.push(kid.inLine);
      return run;
    }
    endRun(box, run);
    box.kids.push(kid);
    return null;
  }

  // Absolutely placed boxes into the box that holds them, given a list of its own.
  function holdAbs(holder, boxes) {
    if (holder.abs === NO_BOXES) holder.abs = [];
    holder.abs.push(...boxes);
  }

  // ---- Laying boxes out: measure, layNow, blocks, lines, flex, grids, tables, absolute (… layAbs) ----------

  // The size lay would give a box that its parent lays out again at once with a fixed height or
  // width (a stretched item, a table cell): measured once for each set of inputs and kept, so the
  // layout its boxes hold is not undone to measure it.
  function measure(box, avail, cbW, cbH, shrink) {
    const h = heightFor(box, cbH);
    const sizes = box.sizes === null ? (box.sizes = []) : box.sizes;
    for (let k = 0; k < sizes.length; k++) {
      const m = sizes[k];
      if (laidWithInputs(m, avail, cbW, h, shrink, box.hFix, box.wFix)) {
        box.w = m.w;
        box.h = m.h;
        return;
      }
    }
    lay(box, avail, cbW, h, shrink);
    if (sizes.length >= 8) sizes.length = 0;
    // (the record lay left is mostly one for these inputs and size: records are never changed
    // once made, so both keep it)
    const laid = box.laidWith;
    const same = laidWithInputs(laid, avail, cbW, h, shrink, box.hFix, box.wFix) && laid.w === box.w && laid.h === box.h;
    sizes.push(same ? laid : new Laid(avail, cbW, h, shrink, box.hFix, box.wFix, box.w, box.h));
  }

  // A table is as wide as its columns (when they fit), as in a browser. (What is mostly unset is
  // looked for before its call: a call costs about as much as a small object here, and a first
  // layout lays out every item.)
  function layNow(box, avail, cbW, cbH, shrink) {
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
      else if (shrink || box.atom || box.display === "table") w = Math.min(maxW(box, cbW), avail - (m[1] + m[3]));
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
      content = layFlex(box, innerW, innerH);
    } else if (box.display === "grid") {
      content = layGrid(box, innerW);
    } else if (box.display === "table") {
      content = layTable(box, innerW);
    } else {
      content = placeBlockKids(box, innerW, 0, box.kids.length - 1, true);
    }
    finishH(box, content, fixed, cbH);
  }

  // The height a box's parent set for it or its own height property gives, as a border-box
  // height, or null.
  function fixedH(box, cbH) {
    if (box.hFix !== null) return box.hFix;
    const hv = len(box.st, "height", cbH === null || cbH === undefined ? 0 : cbH);
    if (hv === null) return null;
    return borderBox(box.st) ? hv : hv + padV(box);
  }

  // The box's height from its content's height (or the fixed one) within its min and max
  // heights, and its absolutely placed boxes laid out in it.
  function finishH(box, content, fixed, cbH) {
    const s = box.st;
    let h = fixed === null ? content + padV(box) : fixed;
    // (mostly neither is set: looked for here, a call saved for each)
    if (s["min-height"] !== undefined || s["max-height"] !== undefined) {
      const basisH = cbH === null || cbH === undefined ? 0 : cbH;
      const minH = len(s, "min-height", basisH);
      const maxHv = len(s, "max-height", basisH);
      if (maxHv !== null) h = Math.min(h, borderBox(s) ? maxHv : maxHv + padV(box));
      if (minH !== null) h = Math.max(h, borderBox(s) ? minH : minH + padV(box));
    }
    box.h = Math.max(0, h);
    if (box.abs.length !== 0) layAbs(box);
  }

  // Where a block's child starts and ends down the block, with its margins.
  const topOf = (kid) => (kid.run ? kid.y : kid.y - kid.m[0]);
  const bottomOf = (kid) => (kid.run ? kid.y + kid.h : kid.y + kid.h + kid.m[2]);

  // Moves a child of a block (a run with the boxes in its lines) down by dy.
  function moveDown(kid, dy) {
    kid.y += dy;
    if (!kid.run) return;
    const placed = kid.placed;
    for (let n = 0; n < placed.length; n++) if (placed[n].kind === "box") placed[n].box.y += dy;
  }

  // A block's children from `first` on placed one below the other after the ones before it: up to
  // `last` laid out (a run's lines broken, when `fresh`, else only moved, as they are broken
  // already), those after it moved as they were; gives the content's height.
  function placeBlockKids(box, innerW, first, last, fresh) {
    const kids = box.kids;
    let y = first === 0 ? 0 : bottomOf(kids[first - 1]);
    for (let k = first; k < kids.length; k++) {
      const kid = kids[k];
      if (k > last) {
        const dy = y - topOf(kid);
        if (dy !== 0) for (let n = k; n < kids.length; n++) moveDown(kids[n], dy);
        return bottomOf(kids[kids.length - 1]);
      }
      if (kid.run) {
        if (fresh) {
          if (kid.y !== y) kid.y = y; // (a block's first run keeps the prototype's 0: a field first set costs)
          layLines(kid, box, innerW);
        } else {
          moveDown(kid, y - kid.y);
        }
        y += kid.h;
        continue;
      }
      lay(kid, innerW, innerW, null, false);
      const left = kid.st["margin-left"];
      const centred = left !== undefined && lower(left) === "auto" && lower(kid.st["margin-right"]) === "auto";
      kid.x = centred ? (innerW - kid.w) / 2 : kid.m[3];
      kid.y = y + kid.m[0];
      y = kid.y + kid.h + kid.m[2];
    }
    return y;
  }

  // Places one line's entries (made for this layout) at `top` in the run, aligned in innerW, as
  // the run's next placed entries; gives the line's height.
  function placeLine(run, l, top, own, align, innerW) {
    const height = alignLine(run, l, top, own, align, innerW);
    const placed = run.placed;
    for (let n = 0; n < l.length; n++) placed.push(l[n]);
    return height;
  }

  // Places one line's entries at `top` in the run, aligned in innerW; gives its height.
  function alignLine(run, l, top, own, align, innerW) {
    let height = own;
    let width = 0;
    // (compared, not Math.max: a call costs as much as the rest of the loop here)
    for (let n = 0; n < l.length; n++) {
      const it = l[n];
      if (it.h > height) height = it.h;
      const right = it.x + it.w;
      if (right > width) width = right;
    }
    const start = l.length ? l[0].x : 0;
    const used = width - start;
    let shift = -start;
    if (align === "center") shift += (innerW - used) / 2;
    else if (align === "right" || align === "end") shift += innerW - used;
    for (let n = 0; n < l.length; n++) {
      const it = l[n];
      it.x += shift;
      it.y = top + (height - it.h) / 2;
      if (it.kind === "box") {
        const b = it.box;
        b.x = it.x + b.m[3];
        b.y = run.y + it.y + b.m[0];
      }
    }
    return height;
  }

  function layLines(run, box, innerW) {
    if (layOneLine(run, box, innerW)) return;
    // (a run holds the shared empty lists until first laid out; lists of its own left empty are kept)
    if (run.placed === NO_ENTRIES || run.placed.length !== 0) run.placed = [];
    if (run.lines === NO_ENTRIES || run.lines.length !== 0) run.lines = [];
    breakLines(run, box, innerW, 0, 0, null, -1);
  }

  // Where a line `width` wide ends for what is put on it: what would end past it goes to the next
  // line. Words are measured in whole letters and placed at fractions, so up to half a pixel over
  // still fits; a flex row's items, laid out at their sizes, only a rounding's hundredth over.
  const TEXT_SLACK = 0.5;
  const FLEX_SLACK = 0.01;
  const lineEnd = (width, slack) => width + slack;

  // A run of words alone that needs no break (as a menu item's text mostly is) placed as its one
  // line, as breakLines places it but with nothing made for breaking it (the line's entries are
  // the run's); false, with nothing placed, where the run holds a box or a line break, keeps its
  // blanks, or would break.
  function layOneLine(run, box, innerW) {
    const boxText = textOf(box.st);
    const items = run.items;
    const own = boxText.lineH;
    const stop = lineEnd(innerW, TEXT_SLACK);
    const l = [];
    let x = 0;
    let lead = -1; // the width of the blank met since the last entry, or -1
    for (let n = 0; n < items.length; n++) {
      const it = items[n];
      if (it.kind !== "text") return false;
      const s = it.st;
      const text = s === box.st ? boxText : textOf(s);
      if (text.pre) return false;
      const wraps = boxText.wraps && text.wraps;
      const words = wordsOf(it.text, s);
      for (let p = 0; p < words.length; p++) {
        const wd = words[p];
        if (wd === null) continue;
        const blank = wd.text === " ";
        if (blank && (l.length === 0 || lead >= 0 || l[l.length - 1].blank)) continue;
        if (blank && text.lineH <= own) {
          lead = wd.width;
          continue;
        }
        const e = new TextEntry(wd, s, n, p, text.lineH);
        const at = lead >= 0 ? x + lead : x;
        if (lead > 0) e.lead = lead;
        lead = -1;
        if (blank) e.blank = true;
        else if (wraps && l.length && at + e.w > stop) return false;
        e.x = at;
        l.push(e);
        x = at + e.w;
      }
    }
    while (l.length && l[l.length - 1].blank) l.pop();
    const height = alignLine(run, l, 0, boxText.lineH, boxText.align, innerW);
    run.placed = l;
    run.lines = oneLineOf(height);
    run.h = height;
    return true;
  }

  // Breaks a run's lines from item n's piece p on and places them after the lines it has. With
  // `old` (the run it replaces, each item after `last` as it was there), a line that would start
  // after `last` at a piece one of old's lines started at is that line, and the lines after it are
  // old's (keepLines). Sets the run's height.
  function breakLines(run, box, innerW, n, p, old, last) {
    const boxText = textOf(box.st);
    const boxWraps = boxText.wraps;
    const align = boxText.align;
    const own = boxText.lineH;
    const stop = lineEnd(innerW, TEXT_SLACK);
    const lines = run.lines;
    const items = run.items;
    const oldLines = old === null ? null : old.lines;
    let top = lines.length === 0 ? 0 : lines[lines.length - 1].top + lines[lines.length - 1].height;
    let l = [];
    let x = 0;
    // The width of a blank met since the line's last entry that has no entry, or -1. An entry's
    // lead is set as it is made: where breaking starts again at a line's first piece, the blank
    // before it is not met, and an entry taken over keeps the lead it was made with.
    let lead = -1;
    let startItem = n;
    let startPiece = p;
    let next = 0; // the first of old's lines that may start where the next line does
    // Old's entries from the first line broken again on are taken over by the entries for the same
    // pieces, moved: a word keeps its measure and the quads it was drawn with.
    const was = old === null ? null : old.placed;
    let o = run.placed.length;
    // (the closures that take old's entries over are made only where there is an old run)
    const entry = was === null ? null : (item, piece) => {
      while (o < was.length && (was[o].item < item || (was[o].item === item && was[o].piece < piece))) o++;
      return o < was.length && was[o].item === item && was[o].piece === piece ? was[o] : null;
    };
    // After old's entry e, just put on the line and after `last`, old's entries to the end of
    // e's old line follow it as they did there: each is taken over as it is, with no look at its
    // piece, until one would break the line (checked as below), which is then met as usual. The
    // loops go on from there (the item before it, as the loop over items steps on, and
    // resumePiece); false when nothing was taken.
    let oldLine = 0; // the first of old's lines that starts after the entry taken last
    let resumePiece = -1;
    let breaksSt = null; // the style whose words' breaking `breaks` says
    let breaks = false;
    const takeRest = was === null ? null : (e) => {
      if (n <= last || was[o] !== e) return false;
      while (oldLine < oldLines.length && oldLines[oldLine].at <= o) oldLine++;
      const end = oldLine < oldLines.length ? oldLines[oldLine].at : was.length;
      let i = o + 1;
      for (; i < end; i++) {
        const f = was[i];
        const at = x + f.lead;
        if (f.kind === "box") {
          if (at + f.w > stop) break;
          f.box = items[f.item].box;
        } else if (!f.blank) {
          if (f.st !== breaksSt) {
            breaksSt = f.st;
            const text = textOf(f.st);
            breaks = boxWraps && text.wraps && !text.pre;
          }
          if (breaks && at + f.w > stop) break;
        }
        f.x = at;
        l.push(f);
        x = at + f.w;
      }
      if (i === o + 1) return false;
      o = i;
      if (i < end) {
        n = was[i].item - 1;
        resumePiece = was[i].piece;
        lead = was[i].lead > 0 ? was[i].lead : -1; // (its blank, met before it on the old line)
      } else {
        const f = was[i - 1];
        const next = f.kind === "box" || textOf(f.st).pre;
        n = next ? f.item : f.item - 1;
        resumePiece = next ? 0 : f.piece + 1;
      }
      return true;
    };
    // Ends the line, which is followed by item `item`'s piece `piece`; true when old's lines from
    // there were taken.
    const endLine = (item, piece) => {
      while (l.length && l[l.length - 1].blank) l.pop();
      const at = run.placed.length;
      const height = placeLine(run, l, top, own, align, innerW);
      lines.push(new LineStart(startItem, startPiece, at, top, height));
      top += height;
      l.length = 0; // (placeLine took its entries)
      x = 0;
      lead = -1;
      startItem = item;
      startPiece = piece;
      if (oldLines === null || item <= last) return false;
      while (next < oldLines.length && (oldLines[next].item < item || (oldLines[next].item === item && oldLines[next].piece < piece))) next++;
      if (next === oldLines.length || oldLines[next].item !== item || oldLines[next].piece !== piece) return false;
      keepLines(run, old, next, top - oldLines[next].top);
      const end = lines[lines.length - 1];
      run.h = end.top + end.height;
      return true;
    };
    items: for (; n < items.length; n++, p = 0) {
      if (resumePiece >= 0) {
        p = resumePiece;
        resumePiece = -1;
      }
      const it = items[n];
      if (it.kind === "br") {
        if (endLine(n + 1, 0)) return;
        continue;
      }
      if (it.kind === "box") {
        const b = it.box;
        lay(b, innerW, innerW, null, true);
        const m = b.m;
        const width = b.w + m[1] + m[3];
        const blankW = lead > 0 ? lead : 0;
        if (l.length && x + blankW + width > stop && endLine(n, 0)) return;
        const at = lead >= 0 ? x + lead : x;
        lead = -1;
        const e = entry === null ? null : entry(n, 0);
        if (e === null) {
          const made = new BoxEntry(b, n, width, b.h + m[0] + m[2]);
          made.x = at;
          if (blankW !== 0) made.lead = blankW;
          l.push(made);
        } else {
          e.box = b;
          e.x = at;
          e.w = width;
          e.h = b.h + m[0] + m[2];
          l.push(e);
        }
        x = at + width;
        if (e !== null) takeRest(e);
        continue;
      }
      const s = it.st;
      const text = s === box.st ? boxText : textOf(s);
      const h = text.lineH;
      if (text.pre) {
        let e = entry === null ? null : entry(n, 0);
        if (e === null) {
          e = new TextEntry(word(it.text, s), s, n, 0, h);
          if (lead > 0) e.lead = lead;
        }
        e.x = lead >= 0 ? x + lead : x;
        lead = -1;
        l.push(e);
        x = e.x + e.w;
        if (takeRest !== null) takeRest(e);
        continue;
      }
      const textWraps = boxWraps && text.wraps;
      const words = wordsOf(it.text, s);
      for (; p < words.length; p++) {
        const wd = words[p];
        if (wd === null) continue;
        if (wd.text === " ") {
          if (l.length === 0 || lead >= 0 || l[l.length - 1].blank) continue;
          if (h <= own) {
            lead = wd.width;
            continue;
          }
          const e = (entry !== null && entry(n, p)) || blankEntry(wd, n, p, s, h);
          e.x = x;
          l.push(e);
          x += e.w;
          if (takeRest !== null && takeRest(e)) continue items;
          continue;
        }
        let e = entry === null ? null : entry(n, p);
        if (e === null) {
          e = new TextEntry(wd, s, n, p, h);
          if (lead > 0) e.lead = lead;
        }
        if (textWraps && l.length && x + (lead > 0 ? lead : 0) + e.w > stop && endLine(n, p)) return;
        e.x = lead >= 0 ? x + lead : x;
        lead = -1;
        l.push(e);
        x = e.x + e.w;
        if (takeRest !== null && takeRest(e)) continue items;
      }
    }
    // The last line, unless an empty one after others.
    while (l.length && l[l.length - 1].blank) l.pop();
    if (l.length || lines.length === 0) endLine(items.length, 0);
    const end = lines[lines.length - 1];
    run.h = end.top + end.height;
  }

  // The old run's lines from its line `from` on, as the run's next lines, moved down by dy: its
  // entries, with the new boxes in them where they moved (runLaidAs puts them in where not), and
  // their boxes with them.
  function keepLines(run, old, from, dy) {
    const lines = old.lines;
    const first = lines[from].at;
    const shift = run.placed.length - first;
    for (let n = from; n < lines.length; n++) {
      const l = lines[n];
      l.at += shift;
      l.top += dy;
      run.lines.push(l);
    }
    const placed = old.placed;
    if (dy === 0) {
      run.placed = run.placed.concat(placed.slice(first));
      return;
    }
    for (let n = first; n < placed.length; n++) {
      const it = placed[n];
      if (it.kind === "box") {
        it.box = run.items[it.item].box;
        it.box.y += dy;
      }
      it.y += dy;
      run.placed.push(it);
    }
  }

  // A line's entry for a blank (its word wd), piece `piece` of text item `item` in the style s.
  function blankEntry(wd, item, piece, s, h) {
    const e = new TextEntry(wd, s, item, piece, h);
    e.blank = true;
    return e;
  }

  function alignOf(item, container) {
    const self = lookOf(item.st).self;
    return self !== null ? self : lookOf(container.st).items;
  }

  // Flex: no growing or shrinking. A row breaks into lines when it wraps (flex-wrap: wrap); a
  // container with a height gives a single line that height, as a browser does, and shares what
  // its lines leave of it among them (align-content's normal, stretch).
  function layFlex(box, innerW, innerH) {
    if (!isRow(box)) return placeColumn(box, innerW, innerH, 0, itemsOf(box).length - 1);
    box.flexLines = [];
    return placeLines(box, innerW, innerH, 0, null, -1);
  }

  // A column's items from `first` on, below the ones before it: up to `last` laid out, those
  // after it moved as they were (only where the column has no height, so nothing is shared out
  // along it); gives the content's height.
  function placeColumn(box, innerW, innerH, first, last) {
    const items = itemsOf(box);
    const gap = gapOf(box, "row-gap", innerW);
    let y = first === 0 ? 0 : bottomOf(items[first - 1]);
    let alignSt = null; // the style of the item laid out last, its alignment and whether it shrinks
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
      lay(it, innerW, innerW, innerH, shrinks);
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
        else lay(it, innerW, innerW, innerH, true);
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
      start.w = start.laidWith.w;
      start.h = start.laidWith.h;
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
  // stretched items laid out again at the line's height.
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
        layAtHeight(it, Math.max(0, line.height - (m[0] + m[2])), innerW, innerW, innerH, true);
      }
      let y;
      if (al === "center") y = it.m[0] + (line.height - it.h - marV(it)) / 2;
      else if (al === "flex-end" || al === "end") y = line.height - it.h - it.m[2];
      else y = it.m[0];
      it.y = line.top + y;
    }
  }

  function layGrid(box, innerW) {
    box.gridCols = gridCols(box, innerW);
    box.gridBottoms = [];
    return placeGridRows(box, innerW, 0, Infinity, null);
  }

  // A grid's rows from `from` on below the ones before it: up to the row `last` laid out, those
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
    let alignSt = null; // the style of the item laid out last, and whether it stretches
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
        else lay(it, cols[c], cols[c], null, false);
        height = Math.max(height, it.h + it.m[0] + it.m[2]);
      }
      for (let k = first; k < end; k++) {
        const it = items[k];
        const c = k - first;
        if (stretched[c]) {
          layAtHeight(it, Math.max(0, height - it.m[0] - it.m[2]), cols[c], cols[c], null, false);
        }
        it.x = xs[c] + it.m[3];
        it.y = y + it.m[0];
      }
      y += height;
      bottoms.push(y);
    }
    return y;
  }

  function layTable(table, innerW) {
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
          g.laidWith = new GroupLaid(width);
          g.m = NO_EDGES;
          g.p = NO_EDGES;
          g.b = NO_EDGES;
        }
      }
      y += layRow(row, cols, width, g ? y - groupTop : y);
    }
    if (group) group.h = y - groupTop;
    return y;
  }

  // A row's cells laid out in the table's columns, all as tall as the tallest, and the row at `y`
  // in its table or group, as wide as the columns; gives its height.
  function layRow(row, cols, width, y) {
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
      layAtHeight(cell, height, cols[c] || 0, cols[c] || 0, null, false);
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
    row.laidWith = new RowLaid(width, height);
    return height;
  }

  // A table made again whose rows are its own (no row groups), as wide as the one it replaces,
  // with the same columns: only its new rows are laid out, the rows after them moved. Gives its
  // content's height, or null when it can't be laid out so.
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
      else layRow(row, cols, width, y);
      y += row.h;
    }
    return y;
  }

  // A transform's translate percentages: [share of the width, share of the height].
  function translateOf(s) {
    const t = lower(s.transform);
    const out = [0, 0];
    if (t === "") return out;
    const x = /translatex\(\s*(-?[\d.]+)%\s*\)/.exec(t);
    const y = /translatey\(\s*(-?[\d.]+)%\s*\)/.exec(t);
    const both = /translate\(\s*(-?[\d.]+)%\s*(?:,\s*(-?[\d.]+)%\s*)?\)/.exec(t);
    if (x) out[0] = Number(x[1]) / 100;
    else if (both) out[0] = Number(both[1]) / 100;
    if (y) out[1] = Number(y[1]) / 100;
    else if (both && both[2] !== undefined) out[1] = Number(both[2]) / 100;
    return out;
  }

  function layAbs(holder) {
    if (holder.abs.length === 0) return;
    const pw = Math.max(0, holder.w - holder.b[1] - holder.b[3]);
    const ph = Math.max(0, holder.h - holder.b[0] - holder.b[2]);
    for (const a of holder.abs) {
      edges(a, pw);
      const s = a.st;
      const left = len(s, "left", pw);
      const right = len(s, "right", pw);
      const top = len(s, "top", ph);
      const bottom = len(s, "bottom", ph);
      const shrink = !(hasWidth(a) || (left !== null && right !== null));
      if (top !== null && bottom !== null && !hasHeight(a)) a.hFix = Math.max(0, ph - top - bottom - marV(a));
      lay(a, pw - (left || 0) - (right || 0), pw, ph, shrink);
      a.hFix = null;
      if (left !== null) a.x = holder.b[3] + left + a.m[3];
      else if (right !== null) a.x = holder.b[3] + pw - right - a.w - a.m[1];
      else a.x = holder.b[3] + a.m[3];
      if (top !== null) a.y = holder.b[0] + top + a.m[0];
      else if (bottom !== null) a.y = holder.b[0] + ph - bottom - a.h - a.m[2];
      else a.y = holder.b[0] + a.m[0];
      const [tx, ty] = translateOf(s);
      a.x += tx * a.w;
      a.y += ty * a.h;
    }
  }

  // ---- A box made again, laid out as the one it replaces -------------------------------------------------
  //
  // A container whose children changed is made again (a menu whose item's text or class changed),
  // and laying all its children out again would grow with the menu rather than with what changed.
  // When the new box has the old one's style and inputs, and child for child holds the old box's
  // children or new ones that come out the same size where the old ones were (and, where its
  // width follows its content, as wide at most), every child stays where it was: the new children
  // take the old ones' places, and the box the old one's size.

  // Whether a box was taken back, laid out, in this layout (boxBefore).
  const takenBack = (box) => box.takenBack === paints.count;

  // How a new child came out laid out as the old one was.
  const NOT_LAID = 0; // it couldn't be laid out so, or its widest isn't the old one's
  const RESIZED = 1; // laid out so, another size
  const AS_BEFORE = 2; // laid out so, the old one's size: it took the old one's place

  // Lays `kid` (never laid out) as `old` was last laid out. Where `wideFor` (the containing width
  // its widest is worked out against) is given, its widest must be the old one's, or, where
  // `widest` (its container's widest child, with margins) is given, both narrower than that: the
  // old one not its container's widest, the new one no wider, so the container is as wide.
  function laidAs(kid, old, wideFor, widest) {
    const w = old.laidWith;
    if (kid.laidWith !== null || !(w instanceof Laid) || w.wFix !== null || kid.wFix !== null) return NOT_LAID;
    // Read before it is laid out, which a container made wider would only undo.
    if (!wideAsBefore(kid, old, wideFor, widest)) return NOT_LAID;
    if (w.hFix !== null) {
      // Its container set its height: its own height, measured first, must be the old one's, or
      // it is measured only, for its container to set its height again.
      const natural = old.sizes === null ? undefined :
        old.sizes.find((m) => laidWithInputs(m, w.avail, w.cbW, w.cbH, w.shrink, null, null));
      if (natural === undefined) return NOT_LAID;
      measure(kid, w.avail, w.cbW, w.cbH, w.shrink);
      if (kid.w !== natural.w || kid.h !== natural.h) return RESIZED;
      kid.hFix = w.hFix;
      lay(kid, w.avail, w.cbW, w.cbH, w.shrink);
      kid.hFix = null;
    } else {
      lay(kid, w.avail, w.cbW, w.cbH, w.shrink);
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
  // styles, and boxes laid out as the old run's. Where new boxes came out another size its lines
  // are broken again from the line of the first such box (or the line before, which it may now
  // fit at the end of), until a line starts after the last at a piece an old line started at:
  // the old run's lines from there are its own, moved down or up by what the lines above grew.
  // The old run's entries are taken over, with the new boxes in them.
  function runLaidAs(run, old, wideFor, box, innerW) {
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
      const laid = takenBack(a.box) ? laidInRun(a.box, b.box, wideFor, innerW) : laidAs(a.box, b.box, wideFor, null);
      if (laid === NOT_LAID) return false;
      if (laid === RESIZED) {
        if (resized < 0) resized = k;
        lastResized = k;
      }
      replaced.push(k);
    }
    if (resized >= 0 && wideFor !== null) return false;
    // Where boxes over many items changed size, their class may go back (see laidAsTwoBefore).
    let shaped = resized >= 0 && lastResized - resized >= SHAPED_SPREAD;
    run.y = old.y;
    const lines = old.lines;
    // (lines taken back from two layouts ago hold every box in its entry and are painted again)
    const twoBefore = resized >= 0 && laidAsTwoBefore(run, old, box, innerW, lastResized - resized);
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

  // A run's entries and lines as runLaidAs left them: their places and sizes, kept apart from the
  // entries and lines themselves, which the runs after it take over and move. Laid out in the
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
  // its, as runLaidAs breaks them from the old run's. False when there is no such run, or its
  // boxes differ over as many items.
  function laidAsTwoBefore(run, old, box, innerW, spread) {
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

  // A box taken back (laid out before) in place of `old` in a run, laid out as breakLines lays it
  // out, in a block whose width doesn't follow its content.
  function laidInRun(kid, old, wideFor, innerW) {
    if (wideFor !== null) return NOT_LAID;
    lay(kid, innerW, innerW, null, true);
    if (kid.w !== old.w || kid.h !== old.h || !sameList(kid.m, old.m)) return RESIZED;
    kid.x = old.x;
    kid.y = old.y;
    return AS_BEFORE;
  }

  function laidAsBefore(box, prev, avail, cbW, h, shrink) {
    const w = prev.laidWith;
    if (!(w instanceof Laid) || !laidWithInputs(w, avail, cbW, h, shrink, box.hFix, null) || box.wFix !== null) return false;
    if (prev.st !== box.st || prev.display !== box.display || box.atom) return false;
    const display = box.display;
    if (display !== "block" && display !== "flex" && display !== "grid" && display !== "table") return false;
    if (!sameList(box.abs, prev.abs)) return false;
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
      // A flex or grid container's runs are laid out in boxes of their own: made again, not here.
      if (kid.run) {
        if (box.display !== "block" || !runLaidAs(kid, old, wideFor, box, innerW)) return false;
        if (kid.h === old.h) continue;
      } else {
        const laid = laidAs(kid, old, wideFor, widest);
        if (laid === NOT_LAID) return false;
        if (laid === AS_BEFORE) continue;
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
      content = placeBlockKids(box, innerW, first, last, false);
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

  // ---- Laying out again only what changed -------------------------------------------------------------------

  // A box laid out again with what it was last laid out with (its width available, its containing
  // block, whether it shrinks, a fixed height or width its parent set) takes back the size it came
  // to: its own boxes still hold that layout, since a box's layout is never changed once made
  // (only its colours, see recolour).
  function lay(box, avail, cbW, cbH, shrink) {
    const h = cbH === null || cbH === undefined ? null : heightFor(box, cbH);
    const was = box.laidWith;
    if (was !== null && laidWithInputs(was, avail, cbW, h, shrink, box.hFix, box.wFix)) {
      box.w = was.w;
      box.h = was.h;
      return;
    }
    // (its record stays the one laid out with no height: given the height it came to, the box is
    // as it was laid out then, and the record is what its paint and the boxes replacing it read)
    if (was !== null && atOwnHeight(box, was, box.hFix) && laidWithInputs(was, avail, cbW, h, shrink, null, box.wFix)) {
      box.w = was.w;
      box.h = was.h;
      return;
    }
    const prev = box.prev;
    if (prev !== null) box.prev = null; // (a box replacing none keeps the prototype's: a field first set costs)
    if (prev !== null && restyledAs(box, prev, avail, cbW, h, shrink)) return;
    if (prev === null || !laidAsBefore(box, prev, avail, cbW, h, shrink)) layNow(box, avail, cbW, h, shrink);
    box.laidWith = new Laid(avail, cbW, h, shrink, box.hFix, box.wFix, box.w, box.h);
  }

  // A block's children are laid out the same whatever height it is given (only a flex
  // container's share out what is left of it): given the height it came to laid out with no height
  // set (a stretched item or a table cell as tall as its line or row), it holds that layout. The
  // height given may differ from it in the last bit (a line's height less the item's margins).
  const atOwnHeight = (box, was, hFix) =>
    hFix !== null && was.hFix === null && Math.abs(was.h - hFix) <= 1e-9 * Math.max(1, was.h) && !box.atom &&
    (box.display === "block" || box.display === "inline-block" || box.display === "table-cell");

  // Lays a box out again at the height its parent sets (a stretched item, a table cell), as lay
  // does with box.hFix set to hFix; one given the height it came to laid out with none takes its
  // size back without its height set (most are: a row of items alike).
  function layAtHeight(box, hFix, avail, cbW, cbH, shrink) {
    const was = box.laidWith;
    if (was !== null && atOwnHeight(box, was, hFix) &&
      laidWithInputs(was, avail, cbW, cbH === null || cbH === undefined ? null : heightFor(box, cbH), shrink, null, box.wFix)) {
      box.w = was.w;
      box.h = was.h;
      return;
    }
    box.hFix = hFix;
    lay(box, avail, cbW, cbH, shrink);
    box.hFix = null;
  }

  // ---- What the drawing takes (host/menu_drawing.js) -------------------------------------------------------

  parts.layout = Object.freeze({
    BORDER_COLOURS, build, displayOf, Drawn, forgetKept, lay, layAbs, letterList, letters, paintBegins, styleFor,
  });
})(this);
