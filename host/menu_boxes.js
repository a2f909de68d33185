// The page overlay's boxes, the first of the layout's scripts (after host/menu_styles.js, before
// host/menu_measures.js): the records the layout makes of the body and keeps from one layout to
// the next. A box for each element shown, in the style worked out for it; the runs of a box's
// lines, their items (texts, boxes, line breaks), where each line starts and the entries placed on
// it; what a box was arranged with and the size it came to (Arranged), and where its quads went in the
// last paint (Drawn), for the drawing to copy them; a flex or grid container's items. Takes from
// the styles what a style keeps of itself (lookOf), the inherited properties and the bound on what
// is kept by its text.
//
// Sections, in order; each opens with a rule and its title:
//   State: the paints so far, the lines of runs broken nowhere
//   Boxes, runs, lines and what they were arranged with: displays, the records, a box's record
//     of its last paint (Drawn), a container's items
//   What the next scripts take
(function (global) {
  "use strict";

  const parts = global.KRMenuParts;
  if (!parts || !parts.styles) return; // no styles: the page has no overlay
  const { FIXED_LIMIT, INHERITED, isCustom, lookOf } = parts.styles;

  // ---- State -------------------------------------------------------------------------------------------
  //
  // The paints so far (the paint counts itself in, paintBegins), in a record: what a box or a run
  // was given in a paint is told against it where the layout is arranged again.
  const paints = { count: 0 };
  // Kept for the page's life, emptied whole when it reaches FIXED_LIMIT entries.
  const oneLines = new Map(); // the lines of a run broken nowhere, by height (oneLineOf)

  // ---- Boxes, runs, lines and what they were arranged with ---------------------------------------------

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
  const NO_EDGES = [0, 0, 0, 0]; // the sides of a box not yet arranged, of a table's rows and groups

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
    // and never written in (all set in arranging it; set here, they would be set twice).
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
    // none when it is measured and against its width when it is arranged, every layout.
    maxForBefore: undefined,
    maxWBefore: 0,
    maxContentBefore: null,
    minFor: undefined, // the containing width the min-content width was worked out for
    minW: 0,
    abs: NO_BOXES, // the absolutely placed boxes it holds (a list of its own from the first, holdAbs)
    escaping: NO_BOXES, // absolutely placed boxes below it that a box above it holds
    items: null, // a flex or grid container's items, once made
    flexLines: null, // a flex row's FlexLine records, once arranged
    gridCols: null, // a grid's column widths, once arranged
    gridBottoms: null, // the bottom of each of a grid's rows, once arranged
    tableCols: null, // a table's column widths, once arranged
    cellWidths: null, // a table row's cells' widths by containing width (lastTwo, cellWidths), once asked
    arrangedWith: null, // a Arranged: what it was last arranged with, and the size it came to
    sizes: null, // Arranged records of the sizes measured, by what they were measured with
    drawn: null, // a Drawn: where its quads went in the last paint, and what they were painted with
    prev: null, // the box it replaces, until it is first arranged (see arrangedAsBefore)
    restyled: false, // it differs from prev in what is read in drawing only (see restyledAs)
    takenBack: -1, // the paints made when it was last taken back (boxBefore)
    inLine: null, // its item in a line, once it is in one
    // An absolutely placed box: the paints made when it was last moved (moveBox), and a Placed
    // record of where its holder last placed it (arrangeAbs).
    movedIn: -1,
    placedAt: null,
    pageRoot: false, // the page's root, whose absolutely placed boxes are placed at the page's height
  };

  // A run of a box's lines: its items, and once arranged its placed entries and a LineStart for
  // each of its lines (none until then: arranging gives it lists of its own).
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
    shape: null, // a RunShape of its lines, once arranged as the run it replaces (runArrangedAs)
    before: null, // that run, until the run that replaces it is arranged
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

  // What a box was arranged (or measured) with, and the size it came to: its width available,
  // its containing block's width and height (null for none), whether it shrinks to its content,
  // the height and width its parent fixed (null for none), and its width and height.
  function Arranged(avail, cbW, cbH, shrink, hFix, wFix, w, h) {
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
  Arranged.prototype.cbH = null;
  Arranged.prototype.hFix = null;
  Arranged.prototype.wFix = null;

  const arrangedWithInputs = (arranged, avail, cbW, cbH, shrink, hFix, wFix) =>
    arranged.avail === avail && arranged.cbW === cbW && arranged.cbH === cbH && arranged.shrink === shrink &&
    arranged.hFix === hFix && arranged.wFix === wFix;

  // What an absolutely placed box was placed with by its holder (arrangeAbs): its style, its layout,
  // its holder's inner width and height and the holder's left and top borders. Placed again with
  // the same, it is where it was.
  function Placed(st, arranged, pw, ph, left, top) {
    this.st = st;
    this.arranged = arranged;
    this.pw = pw;
    this.ph = ph;
    this.left = left;
    this.top = top;
  }
  // (placed with no right and no bottom, shrinking to its content: see movedLoose)
  Placed.prototype.loose = false;

  // A table's rows and row groups are arranged by their table, not by arrange: each layout gives
  // them a new record of its width (and a row's height), so their quads are drawn again.
  function RowArranged(w, h) {
    this.w = w;
    this.h = h;
  }

  function GroupArranged(w) {
    this.w = w;
  }

  // What a box keeps of its last paint: painting fills it, and arranging a box again in other
  // colours carries it over (recolouredDrawn), so the paint can copy what it can of the last one.
  // The paint counts itself in as it begins (paintBegins), and gives its number to its records.
  const paintBegins = () => ++paints.count;

  // Where a box's quads went in a paint (box.drawn), and what they were painted with: the paint
  // (-1 when nothing of it is in the last one to copy from), its place, its opacity, the layout it
  // had (its arrangedWith), its first quad and the quad after its last, the top of its quads less
  // its y and their left less its x (Infinity when it made none), whether a box inside it was
  // left out below the page or right of it, and its own rectangles.
  function Drawn(paint, x, y, opacity, arranged, first, end, inkTop, inkLeft, leftOut, rects) {
    this.paint = paint;
    this.x = x;
    this.y = y;
    this.arranged = arranged;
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
  // The paint that last found a box of words and blocks as before (wordsAsBefore), and how far
  // down and right of its place its blocks' ink reached then.
  Drawn.prototype.follows = -1;
  Drawn.prototype.followTop = -Infinity;
  Drawn.prototype.followLeft = -Infinity;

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

  // The style of the block a run of a flex or grid container with the style `st` is arranged in.
  function wrapStyle(st) {
    const wst = { fs: st.fs, "font-size": st["font-size"] };
    for (const name in st) if (INHERITED.includes(name) || isCustom(name)) wst[name] = st[name];
    return wst;
  }

  // ---- What the next scripts take --------------------------------------------------------------------------

  parts.boxes = Object.freeze({
    Arranged, arrangedWithInputs, Box, BoxEntry, BoxItem, displayOf, Drawn, GroupArranged, isAtomTag, itemsOf, lineOf,
    LineStart, NO_BOX, NO_BOXES, NO_EDGES, NO_ENTRIES, oneLineOf, paintBegins, paints, Placed, positionOf, RowArranged,
    Run, TextEntry, TextItem, wrapStyle,
  });
})(this);
