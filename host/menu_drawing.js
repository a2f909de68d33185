// The page overlay's drawing, the second of the drawing's scripts (after host/menu_paints.js,
// before host/menu_tick.js): the boxes arranged drawn as quads of Mur3D's letters and shapes
// (backgrounds, borders, box and text shadows, opacity, text in the 5×7 capitals at whole sizes),
// copying what was painted as before from the last paint and leaving out what lies beyond the
// page (paintPage). Takes what a style paints from host/menu_paints.js, the records of the last
// paint and the paints' count from the boxes, and the letter list from the measures.
//
// Sections, in order; each opens with a rule and its title, and takes only from those before it
// but for painting boxes, to which copying falls back for what a box holds:
//   State: one record (the paint's, set again as each begins, and what is kept from paint to
//     paint), the few fields every quad, word or box touches as `let`s, the lists worked in
//   The list's quads: the last paint's kept, copies made in runs, rectangles
//   What holds what: records held by their holder's, carried with it
//   Words: their records, letters and the glyph table
//   Leaving out what lies beyond the page
//   Copying what a box, a word or a line painted before: moved, in batches of entries, or
//     recoloured
//   Painting boxes (paint)
//   The page's paint (paintPage), the runs it copied, the glyph table made before it
//   What the next scripts take
(function (global) {
  "use strict";

  const parts = global.KRMenuParts;
  if (!parts || !parts.paints) return; // no paints: the page has no overlay
  const { rgbOf } = parts.styles;
  const { Drawn, paintBegins } = parts.boxes;
  const { letterList, letters } = parts.measures;
  const { inkOf, paintOf } = parts.paints;

  // ---- State -----------------------------------------------------------------------------------------------
  //
  // The drawing's state is one record (d, a Drawing) that the script's steps read and change, but
  // for the few fields that every quad, word or box painted or copied reads or changes: those are
  // the module's `let`s below it, as a field of a record costs this engine a property lookup where
  // a `let` is a slot (with every field in the record, the page tick benchmark's ticks took up to
  // 2.5% more instructions). The lists the steps work in, made once and emptied in place, follow them.
  function Drawing() {
    // Set as each paint begins (paintPage) and the same all through it:
    this.paintsAll = false; // a paint of every box, leaving none out (paintPage's `all`)
    // Set again as each paint begins, then changed as it paints:
    // The game's canvas: the first shown WebGL canvas, else the first shown 2D one (paintNow).
    this.shownGL = null;
    this.shown2D = null;
    this.copied = []; // runs of quads copied in this paint: [first quad, first quad last time, count] (flushCopies)
    this.holdersTop = 0; // the length of the `holders` stack (beginHolder, endHolder)
    this.batchFrom = 0; // the batch's first quad in the last paint (intoBatch; the batch emptied as a paint begins)
    this.batchEnd = 0; // the quad after its last
    this.blockPlace = null; // the sheet's block as ui.rect draws it, learned at the paint's first rectangle (blockPlaceOf)
    // Set again by each box or line that may be left out (leftOutAnew, lineLeftOut) as reach goes:
    this.reachTop = Infinity; // how far up the drawing of what is being left out reaches (reach)
    this.reachLeft = Infinity; // and left
    // Kept from paint to paint:
    this.glyphTable = null; // what KRQuads.glyphs reads (glyphTableOf), made once; false: none; null again after a failed ready
    // The stores the last paint's quads (lastQuads) are a view of, grown as needed, and the quads
    // of the paint before the last, for a box whose class went back and forth (boxBefore) to copy
    // from, with the store they are a view of (the two stores take turns, keepQuads at each
    // paint's end; the quads forgotten by forgetPaint after a tick that failed).
    this.quadStore = null;
    this.olderQuads = null;
    this.olderStore = null;
    this.canvases = 0; // canvas boxes met in painting, never reset (a holder tells one met inside it by the count)
    this.leftOut = 0; // boxes left out below the page or right of it so far, the same
    // The sheet's block and the ink's top and left as KRQuads.rects reads them and gives the ink
    // back, then its last notes (RECT_STATE_FIELDS); null where there is no native call. Set by
    // blockPlaceOf.
    this.rectState = null;
    this.lastNotes = null; // the notes KRQuads.rects gave last, which it gives back when they are the same
  }

  const d = new Drawing();

  // The fields every quad, word or box reads or changes, as `let`s (see above):
  let ui = null; // the interface list (letterList), taken as each paint begins and by readyGlyphs
  let painting = 0; // the paint being made, by its number (paintBegins), set as each paint begins
  // A page shows nothing below its height or right of its width (see leftOutAnew), set as each
  // paint begins. Left to the renderer (player/overlay_quads.h): quads above or left of the page,
  // or under a page-wide opaque one.
  let pageBottom = Infinity;
  let pageRight = Infinity;
  // The top of the quads made since the box being painted began, and their left: set again as each
  // paint begins, lowered by each quad made or copied and by what is left out (inkFrom), put by
  // and brought back around each box (beginHolder and endHolder, wordsMoved, recolouredWords).
  let inkTop = Infinity;
  let inkLeft = Infinity;
  let heldCount = 0; // how many of `held` are records painted so far (below), set again as each paint begins
  let lastQuads = null; // the quads of the last paint (keepQuads at its end), kept from paint to paint
  // The native copy and move of quads (KRQuads.move) where the host has one, else null, taken as
  // each paint begins: the script's loop over a typed array's numbers costs each label moved more
  // than the rest of its paint.
  let nativeMove = null;
  // The native placing of a box's own rectangles (KRQuads.place) likewise, and the ink's top and
  // left it reads and lowers (its fifth and sixth numbers).
  let nativePlace = null;
  const placeInk = new Float64Array(6);
  // KRQuads.words, which moves a run's words with their box (wordsPlacedAgain), or null; and the
  // ink's top and left it lowers.
  let nativeWords = null;
  const wordsInk = new Float64Array(2);
  // KRQuads.labels, which paints absolutely placed boxes of words and blocks moved by part of a
  // pixel as paint and moveWords paint them (paintInside), or null; and what it reads and brings
  // up: the ink's top and left, heldCount, the quads so far, then the paint, pageBottom, pageRight.
  let nativeLabels = null;
  const labelState = new Float64Array(7);

  // The run of copies not made yet: the last paint's quads from `from`, `count` of them, to go at
  // `to` moved by whole pixels (dx, dy); none while its count is 0. One record, made again in place.
  function CopyRun() {
    this.to = 0;
    this.from = 0;
    this.count = 0;
    this.dx = 0;
    this.dy = 0;
  }
  const pending = new CopyRun(); // (copyQuads, flushCopies)
  // The Drawn and WordDrawn records painted so far of what the boxes being painted hold (holdAll):
  // the first heldCount of `held` (a count, not the list's length: a push and a length set are
  // calls in this engine, made for every box and word).
  const held = [];
  // What painting a box or a line from beginHolder to endHolder notes, six numbers a box: where
  // its quads start, the canvases, held records and boxes left out so far, and the ink around it;
  // a stack, as boxes are painted inside boxes, d.holdersTop long (its own length is kept, see held).
  const holders = [];
  const batch = []; // entries copied in one go (intoBatch): [what, the record, the box, x, y, dx, dy] each
  const noted = { rects: [], colours: [] }; // what rectNotes notes, set again by each box whose rectangles it notes

  // ---- The list's quads: the last paint's kept, copies made in runs, rectangles ---------------------------
  //
  // A box keeps where its quads went in the last paint (box.drawn): painted again at the same
  // place, with the same opacity and arranged with the same inputs, its quads are those quads, and
  // are copied over whole (moved, where it moved by whole pixels; where it moved by part of one,
  // its own rectangles are placed again, see paintAgain). A word keeps its quads too (item.drawn),
  // and so does a line of a run (line.drawn); a recoloured box copies its quads in its new colours.
  // A box with a canvas below it is always painted, as the canvas's place is found in painting.
  // Copies are gathered into runs (runs of neighbouring boxes are usually one) and made a run at a
  // time: before new quads are drawn, and at the end.


  const quadsSoFar = () => ui.n + pending.count;

  // The last paint's quads from `from` to `to` added, moved by whole pixels (dx, dy) or not at
  // all: the words' places, rounded to pixels, move with them as they are. Copies that follow on
  // in the last paint with the same move join the run not copied yet.
  function copyQuads(from, to, dx, dy) {
    const count = to - from;
    if (count <= 0) return;
    if (pending.count !== 0 && pending.from + pending.count === from && pending.dx === dx && pending.dy === dy) {
      pending.count += count;
      return;
    }
    flushCopies();
    pending.to = ui.n;
    pending.from = from;
    pending.count = count;
    pending.dx = dx;
    pending.dy = dy;
  }

  // The run not copied yet copied, and kept in `copied` when the take gains by copying it: a
  // run not moved, of more quads than writing them costs the take less than copying.
  const COPIED_RUN = 16;

  function flushCopies() {
    const count = pending.count;
    if (count === 0) return;
    const { to, from, dx, dy } = pending;
    pending.count = 0;
    if (count >= COPIED_RUN && dx === 0 && dy === 0) d.copied.push([to, from, count]);
    roomFor(to + count);
    const q = ui.q;
    if (nativeMove === null || nativeMove(q, to, lastQuads, from, from + count, dx, dy) < 0) {
      q.set(lastQuads.subarray(from * 16, (from + count) * 16), to * 16);
      moveQuads(q, to, to + count, dx, dy);
    }
    ui.n = to + count;
    ui.dirty = true;
  }

  // The quads first … end of a paint's store (lastQuads, or olderQuads for the paint before)
  // added after the copies waiting, as they were there; gives where they start.
  function quadsFrom(quads, first, end) {
    flushCopies();
    const start = ui.n;
    roomFor(start + end - first);
    if (nativeMove === null || nativeMove(ui.q, start, quads, first, end, 0, 0) < 0) {
      ui.q.set(quads.subarray(first * 16, end * 16), start * 16);
    }
    ui.n = start + end - first;
    ui.dirty = true;
    return start;
  }

  // Moves the quads first..end of `q` by dx, dy.
  function moveQuads(q, first, end, dx, dy) {
    if (dx === 0 && dy === 0) return;
    if (nativeMove !== null && nativeMove(q, first, q, first, end, dx, dy) >= 0) return;
    const stop = end * 16;
    if (dx !== 0) for (let at = first * 16; at < stop; at += 16) {
      q[at] += dx;
      q[at + 2] += dx;
      q[at + 4] += dx;
      q[at + 6] += dx;
    }
    if (dy !== 0) for (let at = first * 16; at < stop; at += 16) {
      q[at + 1] += dy;
      q[at + 3] += dy;
      q[at + 5] += dy;
      q[at + 7] += dy;
    }
  }

  function roomFor(quads) {
    if (quads * 16 <= ui.q.length) return;
    const grown = new Float32Array(Math.max(quads * 16, ui.q.length * 2));
    grown.set(ui.q.subarray(0, ui.n * 16));
    ui.q = grown;
    if (ui.cap !== undefined) ui.cap = grown.length / 16;
  }

  // The list's quads kept as the last paint's, in a store that outlives the paint, so a frame
  // makes no new one; the last paint's kept as the one before it.
  function keepQuads() {
    const floats = ui.n * 16;
    const spare = d.olderStore;
    d.olderStore = d.quadStore;
    d.olderQuads = lastQuads;
    d.quadStore = spare;
    if (d.quadStore === null || d.quadStore.length < floats) {
      d.quadStore = new Float32Array(Math.max(floats, d.quadStore === null ? 0 : d.quadStore.length * 2));
    }
    d.quadStore.set(ui.q.subarray(0, floats));
    lastQuads = d.quadStore.subarray(0, floats);
  }

  function rect(x, y, w, h, c, opacity) {
    if (w <= 0 || h <= 0) return;
    if (y < inkTop) inkTop = y;
    if (x < inkLeft) inkLeft = x;
    const col = c.rgb === undefined ? rgbOf(c) : c.rgb;
    if (d.blockPlace === null) d.blockPlace = blockPlaceOf();
    if (d.blockPlace === false) {
      ui.rect(x, y, w, h, col, c.a * opacity);
      return;
    }
    putRect(x, y, w, h, col, c.a * opacity);
  }

  // A rectangle's quad written as ui.rect writes it (its corners, the sheet's block, the colour
  // and alpha), without the engine's three calls a rectangle.
  function putRect(x, y, w, h, col, a) {
    roomFor(ui.n + 1);
    const q = ui.q;
    const at = ui.n * 16;
    const x1 = x + w;
    const y1 = y + h;
    q[at] = x;
    q[at + 1] = y;
    q[at + 2] = x1;
    q[at + 3] = y;
    q[at + 4] = x1;
    q[at + 5] = y1;
    q[at + 6] = x;
    q[at + 7] = y1;
    const place = d.blockPlace;
    q[at + 8] = place[0];
    q[at + 9] = place[1];
    q[at + 10] = place[2];
    q[at + 11] = place[3];
    q[at + 12] = col;
    q[at + 13] = a;
    q[at + 14] = 0;
    q[at + 15] = 0;
    ui.n++;
    ui.dirty = true;
  }

  // The sheet's block as ui.rect draws it (its four numbers), learned from one rectangle the engine
  // draws at each paint's first rectangle; false where putRect doesn't write that rectangle as the
  // engine does.
  function blockPlaceOf() {
    const start = ui.n;
    ui.rect(5.25, 7.5, 11.125, 13.75, 0x123456, 0.375);
    if (ui.n !== start + 1) {
      ui.n = start;
      return false;
    }
    const made = ui.q.slice(start * 16, (start + 1) * 16);
    ui.n = start;
    d.blockPlace = [made[8], made[9], made[10], made[11]];
    putRect(5.25, 7.5, 11.125, 13.75, 0x123456, 0.375);
    const q = ui.q;
    let same = true;
    for (let i = 0; i < 16; i++) if (!Object.is(made[i], q[start * 16 + i])) same = false;
    ui.n = start;
    if (!same) return false;
    const native = typeof KRQuads === "object" && typeof KRQuads.rects === "function";
    d.rectState = native ? d.rectState || new Float64Array(RECT_STATE_FIELDS) : null;
    if (d.rectState !== null) {
      d.rectState.set(d.blockPlace);
      d.rectState[6] = -1; // no notes given yet
    }
    return d.blockPlace;
  }

  // What rectState holds: the sheet's block, the ink's top and left, then the count and the numbers
  // of the notes KRQuads.rects gave last (six a rectangle for six at most).
  const RECT_STATE_FIELDS = 7 + 6 * 6;

  // A box's own rectangle at ((x + ax) + bx, (y + ay) + by), w x h, as rect draws it, noted in
  // `rects` (ax, bx, ay, by, w, h) for paintAgain: the place is worked out by the same sums.
  function ownRect(rects, x, ax, bx, y, ay, by, w, h, c, opacity) {
    if (w <= 0 || h <= 0) return;
    rect(x + ax + bx, y + ay + by, w, h, c, opacity);
    rects.push(ax, bx, ay, by, w, h);
  }

  // A box's own rectangles (its shadow, background and borders) painted from nothing; gives their
  // notes (ownRect). Written in one native call (KRQuads.rects) where the sheet's block is known,
  // by the same sums and in the same order as ownRect writes them.
  function ownRects(box, x, y, look, op) {
    if (look.visible && op > 0) {
      // (none, without KRQuads.rects' call, for a box of no borders whose look has no background
      // and no shadow: a label of words alone painted from nothing)
      const b0 = box.b;
      if (b0[0] === 0 && b0[1] === 0 && b0[2] === 0 && b0[3] === 0 && bare(look)) return NO_RECTS;
      if (d.blockPlace === null) d.blockPlace = blockPlaceOf();
      const state = d.rectState;
      if (state !== null && d.blockPlace !== false) {
        if ((ui.n + 6) * 16 > ui.q.length) roomFor(ui.n + 6);
        state[4] = inkTop;
        state[5] = inkLeft;
        const b = box.b;
        const ink = inkOf(look);
        const made = KRQuads.rects(ui.q, ui.n, x, y, box.w, box.h, b[0], b[1], b[2], b[3], ink, op, state, d.lastNotes);
        if (made !== null) {
          d.lastNotes = made;
          inkTop = state[4];
          inkLeft = state[5];
          if (made.length > 0) {
            ui.n += made.length / 6;
            ui.dirty = true;
          }
          return made;
        }
      }
      const rects = [];
      const shadow = look.shadow;
      if (shadow && shadow.colour.a > 0) ownRect(rects, x, shadow.x, 0, y, shadow.y, 0, box.w, box.h, shadow.colour, op);
      const bg = look.background;
      if (bg && bg.a > 0) ownRect(rects, x, 0, 0, y, 0, 0, box.w, box.h, bg, op);
      // (by index, with no function made for the sides: this runs for every box painted anew)
      const b = box.b;
      const bt = b[0], br = b[1], bb = b[2], bl = b[3];
      const sides = look.sides;
      const top = sides[0], right = sides[1], bottom = sides[2], left = sides[3];
      if (bt > 0 && top && top.a > 0) ownRect(rects, x, 0, 0, y, 0, 0, box.w, bt, top, op);
      if (bb > 0 && bottom && bottom.a > 0) ownRect(rects, x, 0, 0, y, box.h, -bb, box.w, bb, bottom, op);
      if (bl > 0 && left && left.a > 0) ownRect(rects, x, 0, 0, y, bt, 0, bl, box.h - bt - bb, left, op);
      if (br > 0 && right && right.a > 0) ownRect(rects, x, box.w, -br, y, bt, 0, br, box.h - bt - bb, right, op);
      return rects;
    }
    return [];
  }

  // Whether a look draws no rectangle of a box's own but for its borders: no background and no
  // shadow that shows. Kept with the look.
  function bare(look) {
    let is = look.bare;
    if (is === undefined) {
      const shadow = look.shadow;
      const bg = look.background;
      is = look.bare = !(shadow && shadow.colour.a > 0) && !(bg && bg.a > 0);
    }
    return is;
  }

  const NO_RECTS = Object.freeze([]);

  // ---- What holds what: records held by their holder's, carried with it -----------------------------------

  // A box or word painted inside a box notes the box's Drawn (up) and where its quads and place
  // were from the box's when the box was painted. A box copied whole moves what it holds with it
  // without a look at it, so a record not in the last paint whose holder (or the holder's holder
  // ...) is has its quads there, where they lie from that holder's now (carried). Those held by
  // the box just painted are `held`'s from `from` on.
  function holdAll(holder, from) {
    for (let n = from; n < heldCount; n++) {
      const r = held[n];
      r.up = holder;
      r.rel = r.first - holder.first;
      r.relX = r.x - holder.x;
      r.relY = r.y - holder.y;
    }
  }

  // Brings a Drawn or WordDrawn not in the last paint to where its quads lie in it, when a holder
  // copied whole carried them there; false when nothing of it is in the last paint.
  function carried(was) {
    if (was.paint === painting - 1) return true;
    if (was.paint < 0 || was.up === null) return false;
    let first = was.rel;
    let x = was.relX;
    let y = was.relY;
    let p = was.up;
    while (p.paint !== painting - 1) {
      if (p.paint < 0 || p.up === null) return false;
      first += p.rel;
      x += p.relX;
      y += p.relY;
      p = p.up;
    }
    was.end = p.first + first + was.end - was.first;
    was.first = p.first + first;
    was.x = p.x + x;
    was.y = p.y + y;
    was.paint = painting - 1;
    return true;
  }

  // A box now at (x, y) moved by whole pixels (dx, dy), or by nothing, has the quads it had,
  // moved; one moved up or left can't where a box inside it was left out below the page or right
  // of it, as that box may now show.
  const movedWhole = (was, x, y, dx, dy) =>
    Number.isInteger(dx) && Number.isInteger(dy) && ((dy >= 0 && dx >= 0) || !was.leftOut) &&
    Math.abs(x - was.x - dx) < 1e-9 && Math.abs(y - was.y - dy) < 1e-9;

  // What painting a box or a line from beginHolder to endHolder notes: where its quads start,
  // the canvases, held records and boxes left out so far, and the ink around it; a stack, as
  // boxes are painted inside boxes.
  function beginHolder() {
    const at = d.holdersTop;
    holders[at] = quadsSoFar();
    holders[at + 1] = d.canvases;
    holders[at + 2] = heldCount;
    holders[at + 3] = inkTop;
    holders[at + 4] = inkLeft;
    holders[at + 5] = d.leftOut;
    d.holdersTop = at + 6;
    inkTop = Infinity;
    inkLeft = Infinity;
  }

  // The Drawn of what was painted since beginHolder at (x, y) (null where a canvas was met), which
  // holds the records painted inside it.
  function endHolder(x, y, opacity, arranged, rects) {
    const at = d.holdersTop - 6;
    const start = holders[at];
    const seen = holders[at + 1];
    const from = holders[at + 2];
    const outer = holders[at + 3];
    const outerLeft = holders[at + 4];
    const leftBefore = holders[at + 5];
    d.holdersTop = at;
    const drawn = d.canvases === seen ?
      new Drawn(painting, x, y, opacity, arranged, start, ui.n + pending.count, inkTop - y, inkLeft - x,
        d.leftOut !== leftBefore, rects) : null;
    // (holdAll without its call: every box painted from nothing comes here)
    if (drawn !== null) {
      for (let n = from; n < heldCount; n++) {
        const r = held[n];
        r.up = drawn;
        r.rel = r.first - start;
        r.relX = r.x - x;
        r.relY = r.y - y;
      }
    }
    heldCount = from;
    if (drawn !== null) held[heldCount++] = drawn;
    if (outer < inkTop) inkTop = outer;
    if (outerLeft < inkLeft) inkLeft = outerLeft;
    return drawn;
  }

  // ---- Words: their records, letters and the glyph table --------------------------------------------------

  // Where a word's quads went in a paint (item.drawn): the paint, its place in pixels, its
  // opacity, what it was drawn with (paintOf its style: a box made again in other colours keeps
  // its words), its first quad and the quad after its last. The top and the left of its quads
  // follow from its place and its look's text shadow (wordInk).
  function WordDrawn(paint, x, y, opacity, look, first, end) {
    this.paint = paint;
    this.look = look;
    this.x = x;
    this.y = y;
    if (opacity !== 1) this.opacity = opacity; // (most words are drawn opaque: a field fewer to make)
    this.first = first;
    this.end = end;
  }

  WordDrawn.prototype.opacity = 1;

  // The top and the left of a word's quads painted at (x, y) in `look` joined to the ink: as
  // putWord inks its letters, a row above and a column left of them, and its text shadow's.
  function wordInk(look, x, y) {
    const shadow = look.textShadow;
    if (shadow) {
      const sx = x + Math.round(shadow.x);
      const sy = y + Math.round(shadow.y);
      if (sy - 1 < inkTop) inkTop = sy - 1;
      if (sx - 1 < inkLeft) inkLeft = sx - 1;
    }
    if (y - 1 < inkTop) inkTop = y - 1;
    if (x - 1 < inkLeft) inkLeft = x - 1;
  }

  // Where it lies from what holds it, set by holdAll on every record held (on the prototype until
  // then: a field fewer to make for every word painted).
  WordDrawn.prototype.up = null; // see holdAll
  WordDrawn.prototype.rel = 0;
  WordDrawn.prototype.relX = 0;
  WordDrawn.prototype.relY = 0;

  // A word carried by its holder (carried) lies on whole pixels, as its ink does.
  function wordCarried(was) {
    if (!carried(was)) return false;
    was.x = Math.round(was.x);
    was.y = Math.round(was.y);
    return true;
  }

  // A word's letters lie on whole pixels, so a word painted in the last paint with the same
  // opacity and look has its quads moved by whole pixels, copied.
  function drawText(item, ox, oy, opacity) {
    const wd = item.word;
    if (item.blank) return;
    const k = wd.k;
    const x = Math.round(ox + item.x);
    const y = Math.round(oy + item.y + (item.h - 7 * k) / 2);
    const was = item.drawn;
    // (paintOf without its call where the style's paint record is made: this runs for every word)
    const styled = item.st.__look;
    const look = styled !== undefined && styled.paint !== null ? styled.paint : paintOf(item.st);
    if (was !== null && was.opacity === opacity && was.look === look && lastQuads !== null && wordCarried(was)) {
      const start = quadsSoFar();
      copyQuads(was.first, was.end, x - was.x, y - was.y);
      wordMoved(was, start, x, y);
      return;
    }
    if (!wd.inked) return;
    if (pending.count !== 0) flushCopies();
    const start = ui.n;
    const c = look.colour;
    const shadow = look.textShadow;
    if (shadow) putWord(wd, x + Math.round(shadow.x), y + Math.round(shadow.y), rgbOf(shadow.colour), shadow.colour.a * c.a * opacity);
    putWord(wd, x, y, c.rgb, c.a * opacity);
    const drawn = new WordDrawn(painting, x, y, opacity, look, start, ui.n);
    item.drawn = drawn;
    held[heldCount++] = drawn;
  }

  // A word's record, its quads put at `first` in this paint moved to (x, y), held by what holds it.
  function wordMoved(was, first, x, y) {
    wordInk(was.look, x, y);
    was.paint = painting;
    was.end = first + was.end - was.first;
    was.first = first;
    was.x = x;
    was.y = y;
    held[heldCount++] = was;
  }

  // A word's letters at whole pixels (px, py): as the list's text puts them, without measuring
  // the word again to align it.
  function putWord(wd, px, py, col, a) {
    const k = wd.k;
    if (py - 1 < inkTop) inkTop = py - 1; // the letters' row is rounded
    if (px - 1 < inkLeft) inkLeft = px - 1;
    const glyphs = typeof ui.glyphs === "function";
    if (!wd.ls) {
      // (nativeGlyphs without its call where the table is made and there is room: every word
      // painted from nothing comes here)
      const table = d.glyphTable;
      const text = wd.text;
      if (glyphs && table !== null && table !== false && (ui.n + text.length) * 16 <= ui.q.length) {
        const end = KRQuads.glyphs(ui.q, ui.n, text, px, py, k, col, a, table);
        if (end >= 0) {
          ui.n = end;
          ui.dirty = true;
          return;
        }
      }
      if (glyphs && !nativeGlyphs(text, px, py, k, col, a)) ui.glyphs(text, px, py, k, col, a);
      else if (!glyphs) ui.text(wd.text, px, py, k, col, a);
      return;
    }
    let at = px;
    for (const ch of wd.text) {
      if (glyphs) ui.glyphs(ch, Math.round(at), py, k, col, a);
      else ui.text(ch, at, py, k, col, a);
      at += letters().width(ch, k) + k + wd.ls;
    }
  }

  // A word's letters written natively (KRQuads.glyphs) as ui.glyphs writes them, from a table of
  // the engine's own letters; false (having written nothing) where the script is to write them.
  function nativeGlyphs(text, x, y, k, col, a) {
    const table = d.glyphTable === null ? (d.glyphTable = glyphTableOf()) : d.glyphTable;
    if (table === false) return false;
    roomFor(ui.n + text.length);
    const end = KRQuads.glyphs(ui.q, ui.n, text, x, y, k, col, a, table);
    if (end < 0) return false;
    ui.n = end;
    ui.dirty = true;
    return true;
  }

  // The table KRQuads.glyphs reads (7 numbers for each character code below 128): each code's
  // letter drawn alone by ui.glyphs at size 1 gives its width and height, its sheet rectangle and
  // the pen's move (a width of -1 where it draws none). False where the engine's letters don't
  // scale with the size as the table has them, tried on every code at size 3. Control codes are
  // not asked (a move of NaN: a word holding one is written by the script), as a page's words
  // hardly ever hold one and each code asked is a part of every first paint.
  const GLYPH_FIELDS = 7;
  const FIRST_GLYPH_CODE = 32;

  function glyphTableOf() {
    if (typeof KRQuads !== "object" || typeof KRQuads.glyphs !== "function" || typeof KRQuads.same !== "function") return false;
    const table = new Float64Array(128 * GLYPH_FIELDS);
    for (let code = 0; code < FIRST_GLYPH_CODE; code++) table[code * GLYPH_FIELDS + 6] = NaN;
    const start = ui.n;
    let all = "";
    for (let code = FIRST_GLYPH_CODE; code < 128; code++) {
      const ch = String.fromCharCode(code);
      all += ch;
      ui.n = start;
      const move = ui.glyphs(ch, 0, 0, 1, 0, 1);
      const q = ui.q;
      const at = start * 16;
      const row = code * GLYPH_FIELDS;
      const drew = ui.n === start + 1;
      table[row] = drew ? q[at + 2] - q[at] : -1;
      table[row + 1] = drew ? q[at + 5] - q[at + 1] : 0;
      for (let f = 0; f < 4; f++) table[row + 2 + f] = drew ? q[at + 8 + f] : 0;
      table[row + 6] = move;
    }
    ui.n = start;
    ui.glyphs(all, 5, 7, 3, 0x123456, 0.5);
    const made = ui.q.slice(start * 16, ui.n * 16);
    ui.n = start;
    roomFor(start + all.length);
    const end = KRQuads.glyphs(ui.q, start, all, 5, 7, 3, 0x123456, 0.5, table);
    // (compared bit for bit natively: a loop over them here costs more than the table)
    const same = end === start + made.length / 16 && KRQuads.same(made, ui.q.subarray(start * 16, end * 16));
    ui.n = start;
    ui.dirty = true;
    return same ? table : false;
  }

  // ---- Leaving out what lies beyond the page --------------------------------------------------------------

  // What is left out still counts where its drawing would start in the ink of what holds it, so
  // a holder's record starts its drawing no lower and no further right than all it holds: a
  // holder moved so that what it painted lies beyond the page leaves out what it holds only
  // where none of it shows.
  function inkFrom(top, left) {
    if (top < inkTop) inkTop = top;
    if (left < inkLeft) inkLeft = left;
  }

  // A box with nothing to copy whose drawing would start below the page or right of it is left
  // out without painting it: its record notes where its drawing starts, so later paints leave it
  // out as one painted before (paint). False (having noted nothing) where some of it may show.
  // A paint of every box (layout) leaves out none.
  function leftOutAnew(box, x, y, opacity, was) {
    d.reachTop = Infinity;
    d.reachLeft = Infinity;
    reach(box, x, y);
    if (!(d.reachTop >= pageBottom + 1 || d.reachLeft >= pageRight + 1)) return false;
    if (was !== null) was.paint = -1;
    box.drawn = new Drawn(-1, x, y, opacity, box.arrangedWith, 0, 0, d.reachTop - y, d.reachLeft - x, false, null);
    d.leftOut++;
    inkFrom(d.reachTop, d.reachLeft);
    return true;
  }

  // How far up and left the drawing of a box painted at (x, y) could reach, no further down or
  // right than painting it would take its quads' top and left (inkTop, inkLeft): its own
  // rectangles and its shadow's, shown or not, its words' letters and their shadows', and what it
  // holds as paintInside places it. A canvas inside, which painting must meet, reaches everywhere.
  // Stops once the drawing reaches into the page both ways.
  function reach(box, x, y) {
    if (box.canvas) {
      d.reachTop = -Infinity;
      d.reachLeft = -Infinity;
      return;
    }
    const look = paintOf(box.st);
    const shadow = look.shadow;
    const top = shadow && shadow.y < 0 ? y + shadow.y : y;
    const left = shadow && shadow.x < 0 ? x + shadow.x : x;
    if (top < d.reachTop) d.reachTop = top;
    if (left < d.reachLeft) d.reachLeft = left;
    const cx = x + box.b[3] + box.p[3];
    const cy = y + box.b[0] + box.p[0];
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      if (d.reachTop < pageBottom + 1 && d.reachLeft < pageRight + 1) return;
      const kid = kids[k];
      if (!kid.run) {
        reach(kid, cx + kid.x, cy + kid.y);
        continue;
      }
      const oy = cy + kid.y;
      const placed = kid.placed;
      for (let n = 0; n < placed.length; n++) {
        const it = placed[n];
        if (it.kind === "box") reach(it.box, cx + it.box.x, cy + it.box.y);
        else if (!it.blank) reachWord(it, cx, oy);
      }
    }
    for (const a of box.abs) reach(a, x + a.x, y + a.y);
  }

  // As drawText and putWord place a word's letters and its text shadow's.
  function reachWord(item, ox, oy) {
    const x = Math.round(ox + item.x);
    const y = Math.round(oy + item.y + (item.h - 7 * item.word.k) / 2);
    const shadow = paintOf(item.st).textShadow;
    const sx = shadow ? Math.min(0, Math.round(shadow.x)) : 0;
    const sy = shadow ? Math.min(0, Math.round(shadow.y)) : 0;
    if (y + sy - 1 < d.reachTop) d.reachTop = y + sy - 1;
    if (x + sx - 1 < d.reachLeft) d.reachLeft = x + sx - 1;
  }

  // A line (see paintLine) with nothing to copy whose drawing would start below the page is left
  // out without painting it, as a box is (leftOutAnew). False (having noted nothing) where some of
  // it may show.
  function lineLeftOut(run, line, end, cx, cy, op, look) {
    d.reachTop = Infinity;
    d.reachLeft = Infinity;
    const placed = run.placed;
    for (let n = line.at; n < end; n++) {
      if (d.reachTop < pageBottom + 1) return false;
      const it = placed[n];
      if (it.kind === "box") reach(it.box, cx + it.box.x, cy + it.box.y);
      else if (!it.blank) reachWord(it, cx, cy + run.y);
    }
    if (!(d.reachTop >= pageBottom + 1)) return false;
    const y = cy + run.y + line.top;
    if (line.drawn !== null) line.drawn.paint = -1;
    line.drawn = new Drawn(-1, cx, y, op, look, 0, 0, d.reachTop - y, d.reachLeft - cx, false, null);
    d.leftOut++;
    inkFrom(d.reachTop, d.reachLeft);
    return true;
  }

  // ---- Copying what a box, a word or a line painted before: moved, in batches of entries, or recoloured ----

  // What `was` (a box's or a line's Drawn, in the last paint) painted, copied whole to (x, y),
  // moved by whole pixels (dx, dy).
  function copyAgain(was, x, y, dx, dy) {
    const start = quadsSoFar();
    copyQuads(was.first, was.end, dx, dy);
    copiedAt(was, start, x, y);
  }

  // A record whose last quads were copied whole to `start` in this paint, for what now lies at
  // (x, y).
  function copiedAt(was, start, x, y) {
    was.paint = painting;
    was.end = start + was.end - was.first;
    was.first = start;
    was.x = x;
    was.y = y;
    if (y + was.inkTop < inkTop) inkTop = y + was.inkTop;
    if (x + was.inkLeft < inkLeft) inkLeft = x + was.inkLeft;
    held[heldCount++] = was;
  }

  // A box painted in the last paint, arranged and painted as then but moved by part of a pixel:
  // its own rectangles are the last paint's quads (their colours and letters' places) placed by
  // the sums that placed them (ownRect), and what lies inside it is painted (or copied) again.
  // Gives its rectangles' notes.
  function paintAgain(box, x, y, opacity, was) {
    const rects = was.rects;
    const first = quadsFrom(lastQuads, was.first, was.first + rects.length / 6);
    placeRects(rects, x, y, first);
    const look = paintOf(box.st);
    paintInside(box, x, y, opacity * look.opacity, look);
    return rects;
  }

  // Whether a box painted in the last paint (was, carried there) at (x, y) holds words and blocks
  // alone, shown and unclipped, each block holding the same (a label's name over its bar), whose
  // quads followed its own rectangles' there as their records say: moved by part of a pixel, it
  // is then placed again in one pass (moveWords).
  //
  // One found so in the last paint and moved so (its record and those inside it brought up to that
  // paint together, arranged as then) is so again without the look, while its blocks' ink lies
  // inside the page by more than the pixel a word's rounding moves it (followTop, followLeft).
  function wordsAsBefore(box, x, y, was, opacity) {
    if (was.rects === null || box.abs.length || box.atom) return false;
    if (was.follows === painting - 1 && was.paint === painting - 1 && y + was.followTop < pageBottom - FOLLOW_SLACK &&
        x + was.followLeft < pageRight - FOLLOW_SLACK) {
      was.follows = painting;
      return true;
    }
    const look = paintOf(box.st);
    const op = opacity * look.opacity;
    if (!look.visible || !(op > 0) || look.clips) return false;
    const kids = box.kids;
    innerTop = -Infinity;
    innerLeft = -Infinity;
    let follows = true;
    for (let k = 0; follows && k < kids.length; k++) if (!kids[k].run) follows = false;
    follows = follows ? wordsFollow(box, op, was.first + was.rects.length / 6, was.end, false, false) :
      blocksFollow(box, x, y, op, was) === was.end;
    if (!follows) return false;
    was.follows = painting;
    was.followTop = innerTop - y;
    was.followLeft = innerLeft - x;
    return true;
  }

  // How far inside the page the ink of a block in a box of words and blocks must lie for the box
  // to be taken as one again without the look (wordsAsBefore): a word's rounding moves its ink by
  // up to a pixel a paint.
  const FOLLOW_SLACK = 2;
  // The lowest top and rightmost left of the ink of the blocks blocksFollow went through.
  let innerTop = -Infinity;
  let innerLeft = -Infinity;

  // Where the quads of a box at (x, y) in its Drawn `was` end in the last paint when they run
  // there as wordsAsBefore takes them: its own rectangles', then each run's words and each block's
  // in order, each block painted as paint would copy it (with the same opacity and layout, carried
  // there, shown on the page, nothing in it left out), and holding the same; -1 when they don't.
  function blocksFollow(box, x, y, op, was) {
    let at = was.first + was.rects.length / 6;
    const cx = x + box.b[3] + box.p[3];
    const cy = y + box.b[0] + box.p[0];
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (kid.run) {
        const end = runWordsEnd(kid, op, at);
        if (end < 0) return -1;
        at = end;
        continue;
      }
      const kw = kid.drawn;
      const kx = cx + kid.x;
      const ky = cy + kid.y;
      if (kw === null || kw.opacity !== op || kw.arranged !== kid.arrangedWith || kw.leftOut || kw.rects === null || !carried(kw) ||
          kw.first !== at || (kw.inkTop !== Infinity && (ky + kw.inkTop >= pageBottom + 1 || kx + kw.inkLeft >= pageRight + 1)) ||
          kid.abs.length || kid.atom) return -1;
      if (kw.inkTop !== Infinity) {
        if (ky + kw.inkTop > innerTop) innerTop = ky + kw.inkTop;
        if (kx + kw.inkLeft > innerLeft) innerLeft = kx + kw.inkLeft;
      }
      const look = paintOf(kid.st);
      const kop = op * look.opacity;
      if (!look.visible || !(kop > 0) || look.clips || blocksFollow(kid, kx, ky, kop, kw) !== kw.end) return -1;
      at = kw.end;
    }
    return at;
  }

  // Where the quads of a run's words, shown at opacity op, end in the last paint when they run
  // there from `at` in order, each in its look now (wordsFollow's test of a run); -1 when they
  // don't.
  function runWordsEnd(run, op, at) {
    const placed = run.placed;
    for (let n = 0; n < placed.length; n++) {
      const it = placed[n];
      if (it.kind !== "text") return -1;
      if (it.blank) continue;
      const w = it.drawn;
      if (w === null) {
        if (it.word.inked) return -1;
        continue;
      }
      if (w.opacity !== op || w.look !== paintOf(it.st) || !wordCarried(w) || w.first !== at) return -1;
      at = w.end;
    }
    return at;
  }

  // A box that holds words alone (wordsAsBefore) moved by part of a pixel, as paintAgain paints
  // it, in one pass: the last paint's quads, its own rectangles placed by the sums that placed
  // them, each word moved to the whole pixels it now lies at; its records and its words' are
  // brought up to this paint.
  function moveWords(box, x, y, opacity, was) {
    // (quadsFrom's steps without its calls where there is room and no copy waits: a moved label)
    const first = ui.n;
    const end = first + was.end - was.first;
    if (pending.count !== 0 || end * 16 > ui.q.length || nativeMove === null ||
        nativeMove(ui.q, first, lastQuads, was.first, was.end, 0, 0) < 0) {
      wordsMoved(box, x, y, was, quadsFrom(lastQuads, was.first, was.end));
      return;
    }
    ui.n = end;
    ui.dirty = true;
    wordsMoved(box, x, y, was, first);
  }

  // What moveWords does once a box's last quads are copied to `first`: its own rectangles and
  // words moved where they now lie, its records and its words' brought up to this paint.
  function wordsMoved(box, x, y, was, first) {
    const count = was.end - was.first;
    const outer = inkTop;
    const outerLeft = inkLeft;
    inkTop = Infinity;
    inkLeft = Infinity;
    if (was.rects.length !== 0) placeRects(was.rects, x, y, first);
    const from = heldCount;
    wordsPlacedAgain(box, x, y, first - was.first, 0, false);
    // (paintedAgain and its holdAll without their calls: every moved label comes here)
    was.paint = painting;
    was.first = first;
    was.end = first + count;
    was.x = x;
    was.y = y;
    was.inkTop = inkTop - y;
    was.inkLeft = inkLeft - x;
    for (let n = from; n < heldCount; n++) {
      const r = held[n];
      r.up = was;
      r.rel = r.first - first;
      r.relX = r.x - x;
      r.relY = r.y - y;
    }
    heldCount = from;
    held[heldCount++] = was;
    if (outer < inkTop) inkTop = outer;
    if (outerLeft < inkLeft) inkLeft = outerLeft;
  }

  // A box's record brought up to this paint: its quads, first..first + count, at (x, y), holding
  // the records painted since `from`; its ink joined to what is around it (outer, outerLeft).
  function paintedAgain(was, x, y, first, count, from, outer, outerLeft) {
    was.paint = painting;
    was.first = first;
    was.end = first + count;
    was.x = x;
    was.y = y;
    was.inkTop = inkTop - y;
    was.inkLeft = inkLeft - x;
    holdAll(was, from);
    heldCount = from;
    held[heldCount++] = was;
    if (outer < inkTop) inkTop = outer;
    if (outerLeft < inkLeft) inkLeft = outerLeft;
  }

  // The quads from `first` on, copied from the last paint, made a box's own rectangles at (x, y)
  // by the sums that placed them (ownRect).
  function placeRects(rects, x, y, first) {
    if (rects.length === 0) return;
    if (nativePlace !== null) {
      placeInk[4] = inkTop;
      placeInk[5] = inkLeft;
      if (nativePlace(ui.q, first, rects, x, y, placeInk)) {
        inkTop = placeInk[4];
        inkLeft = placeInk[5];
        return;
      }
    }
    const q = ui.q;
    for (let r = 0, at = first * 16; r < rects.length; r += 6, at += 16) {
      const rx = x + rects[r] + rects[r + 1];
      const ry = y + rects[r + 2] + rects[r + 3];
      if (ry < inkTop) inkTop = ry;
      if (rx < inkLeft) inkLeft = rx;
      q[at] = rx;
      q[at + 1] = ry;
      q[at + 2] = rx + rects[r + 4];
      q[at + 3] = ry;
      q[at + 4] = rx + rects[r + 4];
      q[at + 5] = ry + rects[r + 5];
      q[at + 6] = rx;
      q[at + 7] = ry + rects[r + 5];
    }
  }

  // The top and the left of a box's own rectangles at (x, y) noted as ink, as placeRects notes them.
  function inkOfRects(rects, x, y) {
    for (let r = 0; r < rects.length; r += 6) {
      const rx = x + rects[r] + rects[r + 1];
      const ry = y + rects[r + 2] + rects[r + 3];
      if (ry < inkTop) inkTop = ry;
      if (rx < inkLeft) inkLeft = rx;
    }
  }

  // A box recoloured since the last paint (recolour), holding words alone, arranged as then and
  // at the same place and opacity: its quads are the last paint's in its new colours. Its own
  // rectangles are copied where its new look draws them as the last paint did (else, as when a
  // border comes out of or goes into full transparency, painted again), and its words where
  // their text shadows lie as before (recolouredWord). Gives its rectangles' notes, or null
  // (having drawn nothing) when it is to be painted from nothing.
  function paintRecoloured(box, x, y, opacity, was) {
    if (was.recolouredIn !== painting - 1 || lastQuads === null || was.opacity !== opacity ||
        was.arranged !== box.arrangedWith || was.rects === null || box.abs.length > 0) return null;
    was.recolouredIn = -1;
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) if (!kids[k].run) return null;
    const look = paintOf(box.st);
    const op = opacity * look.opacity;
    was.paint = was.recolouredFrom;
    if (!carried(was) || was.x !== x || was.y !== y) {
      was.paint = -1;
      return null;
    }
    flushCopies();
    const colours = sameNumbers(rectNotes(box, look, op), was.rects) ? noted.colours : null;
    const rects = colours === null ? ownRects(box, x, y, look, op) : was.rects;
    const count = colours === null ? 0 : rects.length / 6;
    const first = ui.n;
    roomFor(first + count);
    const q = ui.q;
    q.set(lastQuads.subarray(was.first * 16, (was.first + count) * 16), first * 16);
    for (let r = 0, at = first * 16; r < count; r++, at += 16) {
      const rx = x + rects[r * 6] + rects[r * 6 + 1];
      const ry = y + rects[r * 6 + 2] + rects[r * 6 + 3];
      if (ry < inkTop) inkTop = ry;
      if (rx < inkLeft) inkLeft = rx;
      q[at + 12] = colours[r * 2];
      q[at + 13] = colours[r * 2 + 1];
    }
    ui.n = first + count;
    ui.dirty = true;
    const shows = look.visible && op > 0;
    const cx = x + box.b[3] + box.p[3];
    const cy = y + box.b[0] + box.p[0];
    const bottom = y + box.h;
    for (let k = 0; k < kids.length; k++) {
      const run = kids[k];
      const placed = run.placed;
      for (let n = 0; n < placed.length; n++) {
        const it = placed[n];
        if (look.clips && cy + run.y + it.y >= bottom) continue;
        if (it.kind === "box") paint(it.box, cx, cy, op);
        else if (shows && !recolouredWord(it, cx, cy + run.y, op, look)) drawText(it, cx, cy + run.y, op);
      }
    }
    return rects;
  }

  // A box taken back from before the last paint (boxBefore) is as it was in the paint before the
  // last, where it and all it holds were painted: arranged as then and with the same opacity, at a
  // place moved by whole pixels, its quads there are its quads, copied whole and moved; its
  // records inside it move with its own, as when a box is copied whole from the last paint.
  // False (having drawn nothing) when it can't be so.
  function olderCopied(box, x, y, opacity, was) {
    if (box.takenBack !== painting - 1 || was.recolouredIn !== painting - 1 || was.recolouredFrom !== painting - 2 ||
        d.olderQuads === null || was.opacity !== opacity || was.arranged !== box.arrangedWith) return false;
    const dx = Math.round(x - was.x);
    const dy = Math.round(y - was.y);
    if (!movedWhole(was, x, y, dx, dy)) return false;
    was.recolouredIn = -1;
    const start = quadsFrom(d.olderQuads, was.first, was.end);
    moveQuads(ui.q, start, ui.n, dx, dy);
    copiedAt(was, start, x, y);
    return true;
  }

  // A box recoloured since the last paint (recolour) that holds words alone, arranged as then,
  // with the same opacity, whose quads there were its own rectangles and then its words' in
  // order: those quads copied in one run in its new colours and placed as moveWords places them,
  // at its place now. The rectangles its new look draws are put in place of the old ones where
  // they differ (a border coming out of full transparency or going into it), as ownRect draws
  // them. Its record and its words' are kept, brought up to this paint. False (having drawn
  // nothing) when it can't be so.
  function recolouredWords(box, x, y, opacity, was) {
    if (was.recolouredIn !== painting - 1 || lastQuads === null || was.opacity !== opacity ||
        was.arranged !== box.arrangedWith || was.rects === null || box.abs.length > 0 || box.atom) return false;
    const look = paintOf(box.st);
    const op = opacity * look.opacity;
    if (!look.visible || !(op > 0) || look.clips) return false;
    // A box taken back from before the last paint (boxBefore) copies from the paint before it,
    // where it and its words were painted themselves.
    const older = was.recolouredFrom === painting - 2 && d.olderQuads !== null;
    const source = older ? d.olderQuads : lastQuads;
    if (!older) {
      was.paint = was.recolouredFrom;
      if (!carried(was)) {
        was.paint = -1;
        return false;
      }
    }
    const old = was.rects.length / 6;
    if (!wordsFollow(box, op, was.first + old, was.end, true, older)) return false;
    const rects = rectNotes(box, look, op);
    const colours = noted.colours;
    const made = rects.length / 6;
    const same = sameNumbers(rects, was.rects);
    // Unmoved, its rectangles are the quads copied, as they are.
    const moved = !same || x !== was.x || y !== was.y;
    // A rectangle's quad as the letter list makes one holds the sheet's block, as the old ones do.
    if (!same && made > 0 && old === 0) return false;
    was.recolouredIn = -1;
    flushCopies();
    const first = ui.n;
    const count = made + was.end - was.first - old;
    roomFor(first + count);
    const q = ui.q;
    if (same) {
      q.set(source.subarray(was.first * 16, was.end * 16), first * 16);
    } else {
      q.set(source.subarray((was.first + old) * 16, was.end * 16), (first + made) * 16);
      for (let r = 0, at = first * 16, block = was.first * 16; r < made; r++, at += 16) {
        for (let k = 8; k < 12; k++) q[at + k] = source[block + k];
        q[at + 14] = 0;
        q[at + 15] = 0;
      }
    }
    const outer = inkTop;
    const outerLeft = inkLeft;
    inkTop = Infinity;
    inkLeft = Infinity;
    if (moved) placeRects(rects, x, y, first);
    else inkOfRects(rects, x, y);
    for (let r = 0, at = first * 16; r < made; r++, at += 16) {
      q[at + 12] = colours[r * 2];
      q[at + 13] = colours[r * 2 + 1];
    }
    const from = heldCount;
    wordsPlacedAgain(box, x, y, first + made - was.first - old, op, true);
    if (!same) was.rects = rects.slice();
    ui.n = first + count;
    ui.dirty = true;
    paintedAgain(was, x, y, first, count, from, outer, outerLeft);
    return true;
  }

  // The words of a box at (x, y) that holds words alone (wordsFollow), their quads copied `shift`
  // quads on from where their records say, moved to the whole pixels they now lie at, as
  // paintInside and drawText place them, and, `recolour`, put in their looks' colours at opacity
  // op, as drawText colours them; their records brought up to this paint.
  function wordsPlacedAgain(box, x, y, shift, op, recolour) {
    const q = ui.q;
    const cx = x + box.b[3] + box.p[3];
    const cy = y + box.b[0] + box.p[0];
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (!kid.run) {
        // (a block held, as blocksFollow found it: its quads moved with the box's, `shift` on)
        const kw = kid.drawn;
        if (rectsAlone(kid, kw, box.drawn)) rectsPlaced(kid, cx + kid.x, cy + kid.y, box.drawn.first + kw.rel + shift);
        else wordsMoved(kid, cx + kid.x, cy + kid.y, kw, kw.first + shift);
        continue;
      }
      const oy = cy + kid.y;
      const placed = kid.placed;
      // (the loop below done natively where it can be: every word of a moved label comes here)
      if (!recolour && nativeWords !== null) {
        wordsInk[0] = inkTop;
        wordsInk[1] = inkLeft;
        const count = nativeWords(q, placed, cx, oy, shift, painting, held, heldCount, wordsInk);
        if (count >= 0) {
          heldCount = count;
          inkTop = wordsInk[0];
          inkLeft = wordsInk[1];
          continue;
        }
      }
      for (let n = 0; n < placed.length; n++) {
        const it = placed[n];
        const w = it.drawn;
        if (it.blank || w === null) continue;
        const wx = Math.round(cx + it.x);
        const wy = Math.round(oy + it.y + (it.h - 7 * it.word.k) / 2);
        const wFirst = w.first + shift;
        const wEnd = w.end + shift;
        const dx = wx - w.x;
        const dy = wy - w.y;
        // (moveQuads and wordMoved without their calls where the move is native: every word of
        // a moved label comes here)
        if ((dx !== 0 || dy !== 0) && (nativeMove === null || nativeMove(q, wFirst, q, wFirst, wEnd, dx, dy) < 0)) {
          moveQuads(q, wFirst, wEnd, dx, dy);
        }
        if (recolour) recolourWord(q, w, paintOf(it.st), wFirst, wEnd, op);
        const shadow = w.look.textShadow;
        if (shadow) wordInk(w.look, wx, wy);
        else {
          if (wy - 1 < inkTop) inkTop = wy - 1;
          if (wx - 1 < inkLeft) inkLeft = wx - 1;
        }
        w.paint = painting;
        w.end = wEnd;
        w.first = wFirst;
        w.x = wx;
        w.y = wy;
        held[heldCount++] = w;
      }
    }
  }

  // Whether a block held by the record `holder` (a label's bar, its fill) holds blocks alone, each
  // with its own rectangles and held by its holder's record: moved with its holder by part of a
  // pixel, its rectangles are placed again where they lie from the holder's (rectsPlaced) and its
  // records are left to be carried by the holder's (carried), not brought up one by one.
  function rectsAlone(box, was, holder) {
    if (was.up !== holder || was.rects === null || box.abs.length) return false;
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) if (kids[k].run || !rectsAlone(kids[k], kids[k].drawn, was)) return false;
    return true;
  }

  // A block that rectsAlone takes, at (x, y), its quads from `first`: its own rectangles placed
  // again there, and its blocks' where they lie from it.
  function rectsPlaced(box, x, y, first) {
    const rects = box.drawn.rects;
    // (placeRects without its call where they are placed natively: every moved nameplate's bar
    // and fill come here)
    placeInk[4] = inkTop;
    placeInk[5] = inkLeft;
    if (rects.length !== 0 && nativePlace !== null && nativePlace(ui.q, first, rects, x, y, placeInk)) {
      inkTop = placeInk[4];
      inkLeft = placeInk[5];
    } else {
      placeRects(rects, x, y, first);
    }
    const cx = x + box.b[3] + box.p[3];
    const cy = y + box.b[0] + box.p[0];
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      rectsPlaced(kid, cx + kid.x, cy + kid.y, first + kid.drawn.rel);
    }
  }

  // A word's quads first..end in the colours of `look` at opacity op, its text shadow's letters
  // (the first half, where it has one) in the shadow's.
  function recolourWord(q, w, look, first, end, op) {
    const c = look.colour;
    const shadow = look.textShadow;
    const shade = shadow ? first + (end - first) / 2 : first;
    const rgb = c.rgb === undefined ? rgbOf(c) : c.rgb;
    const a = c.a * op;
    const shadeRgb = shadow ? rgbOf(shadow.colour) : 0;
    const shadeA = shadow ? shadow.colour.a * c.a * op : 0;
    for (let m = first, at = first * 16; m < end; m++, at += 16) {
      q[at + 12] = m < shade ? shadeRgb : rgb;
      q[at + 13] = m < shade ? shadeA : a;
    }
    w.look = look;
  }

  // Whether a box's runs hold words alone, shown at opacity op, whose quads in the last paint (or,
  // `older`, painted themselves in the one before it) ran from `at` to `end` in order, each in its
  // look now, or, `recoloured`, with its text shadow where it lies now.
  function wordsFollow(box, op, at, end, recoloured, older) {
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (!kid.run) return false;
      const placed = kid.placed;
      for (let n = 0; n < placed.length; n++) {
        const it = placed[n];
        if (it.kind !== "text") return false;
        if (it.blank) continue;
        const w = it.drawn;
        if (w === null) {
          if (it.word.inked) return false;
          continue;
        }
        const look = paintOf(it.st);
        if (w.opacity !== op || (!recoloured && w.look !== look)) return false;
        if (!(older ? w.paint === painting - 2 : wordCarried(w)) || w.first !== at) return false;
        if (recoloured) {
          const shadow = look.textShadow;
          const was = w.look.textShadow;
          if (!shadow !== !was || (shadow && (Math.round(shadow.x) !== Math.round(was.x) ||
              Math.round(shadow.y) !== Math.round(was.y)))) return false;
        }
        at = w.end;
      }
    }
    return at === end;
  }

  // Whether two lists of numbers are the same (a loop: this runs for every box recoloured).
  function sameNumbers(a, b) {
    if (a.length !== b.length) return false;
    for (let k = 0; k < a.length; k++) if (a[k] !== b[k]) return false;
    return true;
  }

  // The rectangles ownRects would draw for a box in `look` at opacity op, without drawing them:
  // their notes (as ownRect notes them) and their colours (colour number, alpha), in `noted`.
  function rectNotes(box, look, op) {
    const rects = noted.rects;
    rects.length = 0;
    noted.colours.length = 0;
    if (look.visible && op > 0) {
      const shadow = look.shadow;
      const w = box.w;
      const h = box.h;
      const b = box.b;
      const bt = b[0], br = b[1], bb = b[2], bl = b[3];
      const sides = look.sides;
      if (shadow) noteRect(shadow.colour, op, shadow.x, 0, shadow.y, 0, w, h);
      noteRect(look.background, op, 0, 0, 0, 0, w, h);
      if (bt > 0) noteRect(sides[0], op, 0, 0, 0, 0, w, bt);
      if (bb > 0) noteRect(sides[2], op, 0, 0, h, -bb, w, bb);
      if (bl > 0) noteRect(sides[3], op, 0, 0, bt, 0, bl, h - bt - bb);
      if (br > 0) noteRect(sides[1], op, w, -br, bt, 0, br, h - bt - bb);
    }
    return rects;
  }

  // Notes a rectangle ownRect would draw in colour c.
  function noteRect(c, op, ax, bx, ay, by, w, h) {
    if (!(c && c.a > 0) || w <= 0 || h <= 0) return;
    noted.rects.push(ax, bx, ay, by, w, h);
    noted.colours.push(c.rgb === undefined ? rgbOf(c) : c.rgb, c.a * op);
  }

  // A recoloured box's word (see drawText) painted in the last paint with the same opacity, at
  // the same place and with its text shadow (if any) where it was: its quads copied in the
  // colours of `look`, the shadow's letters first. False (having drawn nothing) when it can't be.
  function recolouredWord(item, ox, oy, opacity, look) {
    const wd = item.word;
    const was = item.drawn;
    if (item.blank || !wd.inked || was === null || was.opacity !== opacity || lastQuads === null) return false;
    const shadow = look.textShadow;
    const old = was.look.textShadow;
    if (!shadow !== !old || (shadow && (Math.round(shadow.x) !== Math.round(old.x) ||
        Math.round(shadow.y) !== Math.round(old.y)))) return false;
    const k = wd.k;
    const x = Math.round(ox + item.x);
    const y = Math.round(oy + item.y + (item.h - 7 * k) / 2);
    if (!wordCarried(was) || was.x !== x || was.y !== y) return false;
    const start = quadsFrom(lastQuads, was.first, was.end);
    recolourWord(ui.q, was, look, start, ui.n, opacity);
    wordMoved(was, start, x, y);
    return true;
  }

  // A line broken again, or moved by part of a pixel, holds entries whose quads mostly follow one
  // another in the last paint (the entries of one or two of its old lines), each moved by its
  // own whole pixels or placed again by its sums: such entries are gathered into a batch, copied
  // in one go and moved in place, as paint and drawText would have copied and moved them one by
  // one. The batch: [what, the record, the box, x, y, dx, dy] for each entry; what is BATCH_WORD
  // (a word moved to x, y), BATCH_WHOLE (a box at x, y moved by whole pixels dx, dy) or
  // BATCH_WORDS (a box holding words alone moved by part of a pixel to x, y, see moveWords).
  const BATCH_WORD = 0;

  const BATCH_WHOLE = 1;

  const BATCH_WORDS = 2;

  // Puts a record's quads into the batch; false when they don't follow the batch's.
  function intoBatch(what, was, box, x, y, dx, dy) {
    if (batch.length === 0) d.batchFrom = d.batchEnd = was.first;
    else if (was.first !== d.batchEnd) return false;
    d.batchEnd = was.end;
    batch.push(what, was, box, x, y, dx, dy);
    return true;
  }

  // A word that drawText would copy from the last paint, put into the batch instead.
  function wordInBatch(item, ox, oy, opacity) {
    const was = item.drawn;
    if (was === null) return !item.word.inked; // nothing to draw
    if (lastQuads === null || was.opacity !== opacity || was.look !== paintOf(item.st) || !wordCarried(was)) return false;
    const x = Math.round(ox + item.x);
    const y = Math.round(oy + item.y + (item.h - 7 * item.word.k) / 2);
    if (intoBatch(BATCH_WORD, was, null, x, y, 0, 0)) return true;
    flushBatch();
    return intoBatch(BATCH_WORD, was, null, x, y, 0, 0);
  }

  // A box that paint would copy whole or move as a box of words (moveWords), put into the batch
  // instead.
  function boxInBatch(box, ox, oy, opacity) {
    const was = box.drawn;
    if (was === null || lastQuads === null || was.opacity !== opacity || was.arranged !== box.arrangedWith) return false;
    const x = ox + box.x;
    const y = oy + box.y;
    if (y + was.inkTop >= pageBottom + 1 || x + was.inkLeft >= pageRight + 1 || !carried(was)) return false;
    const dx = Math.round(x - was.x);
    const dy = Math.round(y - was.y);
    let what;
    if (movedWhole(was, x, y, dx, dy)) what = BATCH_WHOLE;
    else if (wordsAsBefore(box, x, y, was, opacity)) what = BATCH_WORDS;
    else return false;
    if (intoBatch(what, was, box, x, y, dx, dy)) return true;
    flushBatch();
    return intoBatch(what, was, box, x, y, dx, dy);
  }

  // The batch copied from the last paint and each of its entries moved where it now lies.
  function flushBatch() {
    if (batch.length === 0) return;
    const first = quadsFrom(lastQuads, d.batchFrom, d.batchEnd);
    const q = ui.q;
    for (let n = 0; n < batch.length; n += 7) {
      const was = batch[n + 1];
      const x = batch[n + 3];
      const y = batch[n + 4];
      const at = first + was.first - d.batchFrom;
      if (batch[n] === BATCH_WORD) {
        moveQuads(q, at, at + was.end - was.first, x - was.x, y - was.y);
        wordMoved(was, at, x, y);
      } else if (batch[n] === BATCH_WHOLE) {
        moveQuads(q, at, at + was.end - was.first, batch[n + 5], batch[n + 6]);
        copiedAt(was, at, x, y);
      } else {
        wordsMoved(batch[n + 2], x, y, was, at);
      }
    }
    batch.length = 0;
  }

  // ---- Painting boxes (paint) -------------------------------------------------------------------------------

  function paint(box, ox, oy, opacity) {
    const x = ox + box.x;
    const y = oy + box.y;
    const was = box.drawn;
    if (was === null) {
      // (nothing painted before to copy or leave out as before: most boxes of a first paint)
      if (!d.paintsAll && (y >= pageBottom + 1 || x >= pageRight + 1) && leftOutAnew(box, x, y, opacity, was)) return;
      beginHolder();
      const rects = paintNow(box, x, y, opacity);
      box.drawn = endHolder(x, y, opacity, box.arrangedWith, rects);
      return;
    }
    // (one that drew nothing, its ink nowhere, is painted again as nothing, not left out: its
    // holder may then move as a whole)
    if (was.opacity === opacity && was.arranged === box.arrangedWith && was.inkTop !== Infinity &&
        (y + was.inkTop >= pageBottom + 1 || x + was.inkLeft >= pageRight + 1)) {
      was.paint = -1;
      d.leftOut++;
      inkFrom(y + was.inkTop, x + was.inkLeft);
      return;
    }
    const again = was.opacity === opacity && was.arranged === box.arrangedWith && lastQuads !== null &&
      (was.paint === painting - 1 || carried(was));
    const dx = again ? Math.round(x - was.x) : 0;
    const dy = again ? Math.round(y - was.y) : 0;
    // (movedWhole's call only where the move across is by whole pixels: a label moved by part of
    // one is not)
    const across = again ? x - was.x - dx : 1;
    if (across < 1e-9 && across > -1e-9 && movedWhole(was, x, y, dx, dy)) {
      copyAgain(was, x, y, dx, dy);
      return;
    }
    // (wordsAsBefore's answer without its call where it was so in the last paint and moved so,
    // as it gives it: every label moved comes here)
    if (again && was.follows === painting - 1 && was.paint === painting - 1 && was.rects !== null &&
        box.abs.length === 0 && !box.atom && y + was.followTop < pageBottom - FOLLOW_SLACK &&
        x + was.followLeft < pageRight - FOLLOW_SLACK) {
      was.follows = painting;
      moveWords(box, x, y, opacity, was);
      return;
    }
    if (again && wordsAsBefore(box, x, y, was, opacity)) {
      moveWords(box, x, y, opacity, was);
      return;
    }
    if (!again && !d.paintsAll && (y >= pageBottom + 1 || x >= pageRight + 1) && leftOutAnew(box, x, y, opacity, was)) return;
    if (!again && olderCopied(box, x, y, opacity, was)) return;
    if (!again && recolouredWords(box, x, y, opacity, was)) return;
    beginHolder();
    const rects = again ? paintAgain(box, x, y, opacity, was) :
      paintRecoloured(box, x, y, opacity, was) || paintNow(box, x, y, opacity);
    box.drawn = endHolder(x, y, opacity, box.arrangedWith, rects);
  }

  // Paints a box from nothing; gives its rectangles' notes (ownRect).
  function paintNow(box, x, y, opacity) {
    if (pending.count !== 0) flushCopies();
    // (paintOf without its call where the style's paint record is made: this runs for every box)
    const styled = box.st.__look;
    const look = styled !== undefined && styled.paint !== null ? styled.paint : paintOf(box.st);
    const op = opacity * look.opacity;
    if (box.canvas) {
      d.canvases++;
      const kind = box.el.__kind;
      const found = { el: box.el, at: { x, y, width: box.w, height: box.h }, under: ui.n };
      if (kind === "webgl" && !d.shownGL) d.shownGL = found;
      else if (kind === "2d" && !d.shown2D) d.shown2D = found;
      return null;
    }
    const rects = ownRects(box, x, y, look, op);
    paintInside(box, x, y, op, look);
    return rects;
  }

  // What lies inside a box painted at (x, y) with opacity op: its children, its lines' words and
  // boxes, and its absolutely placed boxes.
  function paintInside(box, x, y, op, look) {
    const visible = look.visible;
    const cx = x + box.b[3] + box.p[3];
    const cy = y + box.b[0] + box.p[0];
    const clips = look.clips;
    const bottom = y + box.h;
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (!kid.run) {
        if (clips && cy + kid.y >= bottom) continue;
        paint(kid, cx, cy, op);
        continue;
      }
      const placed = kid.placed;
      const lines = kid.lines;
      if (!clips && lines.length > 1) {
        for (let l = 0; l < lines.length; l++) {
          paintLine(kid, lines[l], l + 1 < lines.length ? lines[l + 1].at : placed.length, cx, cy, op, look);
        }
        continue;
      }
      for (let n = 0; n < placed.length; n++) {
        const it = placed[n];
        if (clips && cy + kid.y + it.y >= bottom) continue;
        if (it.kind === "box") paint(it.box, cx, cy, op);
        else if (visible && op > 0) drawText(it, cx, cy + kid.y, op);
      }
    }
    const abs = box.abs;
    for (let k = 0; k < abs.length; k++) {
      // (this box and those after it moved as before painted natively, where it was found so in
      // the last paint, up to the first it leaves here, where no copy waits: every label moved
      // comes there)
      const was = abs[k].drawn;
      if (nativeLabels !== null && was !== null && was.follows === painting - 1 && pending.count === 0 && lastQuads !== null) {
        labelState[0] = inkTop;
        labelState[1] = inkLeft;
        labelState[2] = heldCount;
        labelState[3] = ui.n;
        const at = nativeLabels(abs, k, x, y, op, ui.q, lastQuads, held, labelState);
        if (at !== k) {
          inkTop = labelState[0];
          inkLeft = labelState[1];
          heldCount = labelState[2];
          ui.n = labelState[3];
          ui.dirty = true;
          k = at;
          if (k >= abs.length) break;
        }
      }
      paint(abs[k], x, y, op);
    }
  }

  // A line of a run, its entries from line.at to `end`, in a box whose content starts at (cx, cy)
  // painted with opacity op and the look `look`. The line keeps where its quads went (line.drawn,
  // a Drawn whose `arranged` is the look): painted again with the same opacity and look, moved by
  // whole pixels or not at all, its quads are copied whole, as a box's are; its entries, moved
  // with it, keep where theirs lie from it (holdAll).
  function paintLine(run, line, end, cx, cy, op, look) {
    const x = cx;
    const y = cy + run.y + line.top;
    const was = line.drawn;
    if (was !== null && was.opacity === op && was.arranged === look) {
      if (y + was.inkTop >= pageBottom + 1 || x + was.inkLeft >= pageRight + 1) {
        was.paint = -1;
        d.leftOut++;
        inkFrom(y + was.inkTop, x + was.inkLeft);
        return;
      }
      if (lastQuads !== null && carried(was)) {
        const dx = Math.round(x - was.x);
        const dy = Math.round(y - was.y);
        if (movedWhole(was, x, y, dx, dy)) {
          copyAgain(was, x, y, dx, dy);
          return;
        }
      }
    }
    if (!d.paintsAll && y >= pageBottom + 1 && lineLeftOut(run, line, end, cx, cy, op, look)) return;
    beginHolder();
    const placed = run.placed;
    const words = look.visible && op > 0;
    const oy = cy + run.y;
    for (let n = line.at; n < end; n++) {
      const it = placed[n];
      if (it.kind === "box") {
        if (it.box.drawn === null || !boxInBatch(it.box, cx, cy, op)) {
          if (batch.length !== 0) flushBatch();
          paint(it.box, cx, cy, op);
        }
      } else if (words && !it.blank && (it.drawn === null ? it.word.inked : !wordInBatch(it, cx, oy, op))) {
        // (a word with no record has nothing to put into the batch: drawn from nothing, or nothing to draw)
        if (batch.length !== 0) flushBatch();
        drawText(it, cx, oy, op);
      }
    }
    flushBatch();
    line.drawn = endHolder(x, y, op, look, null);
  }

  // ---- The page's paint (paintPage) -----------------------------------------------------------------------

  // Paints the page's boxes (none when root is null) into the letter list at the page's size, the
  // quads of boxes painted as before copied from the last paint, and keeps the quads for the next
  // one; every box where `all`, those that can't show too. Gives the game's canvas met in
  // painting, { el, at, under }, or null; copiedRuns gives the runs of quads copied.
  function paintPage(root, W, H, all) {
    ui = letterList();
    nativeMove = typeof KRQuads === "object" && typeof KRQuads.move === "function" ? KRQuads.move : null;
    nativePlace = typeof KRQuads === "object" && typeof KRQuads.place === "function" ? KRQuads.place : null;
    nativeWords = typeof KRQuads === "object" && typeof KRQuads.words === "function" ? KRQuads.words : null;
    nativeLabels = typeof KRQuads === "object" && typeof KRQuads.labels === "function" ? KRQuads.labels : null;
    d.paintsAll = all;
    d.shownGL = null;
    d.shown2D = null;
    ui.begin(W, H);
    pageBottom = H > 0 ? H : Infinity; // a page of no size is drawn at the window's size
    pageRight = W > 0 ? W : Infinity;
    inkTop = Infinity;
    inkLeft = Infinity;
    painting = paintBegins();
    labelState[4] = painting;
    labelState[5] = pageBottom;
    labelState[6] = pageRight;
    d.copied = [];
    pending.count = 0;
    held.length = 0;
    heldCount = 0;
    d.holdersTop = 0;
    batch.length = 0;
    d.blockPlace = null;
    if (root) paint(root, 0, 0, 1);
    flushCopies();
    keepQuads();
    return d.shownGL || d.shown2D;
  }

  // The next paint copies nothing: what the last one left may be half made.
  function forgetPaint() {
    lastQuads = null;
    d.olderQuads = null;
  }

  // The runs of quads the last paint copied: [first quad, first quad last time, count] each.
  const copiedRuns = () => d.copied;

  // The letter list and the glyph table made before the first paint (as the page loads), where
  // they weren't; forgetGlyphs after a failure leaves the table to the first paint to make again.
  function readyGlyphs() {
    ui = letterList();
    if (d.glyphTable === null) d.glyphTable = glyphTableOf();
  }

  function forgetGlyphs() {
    d.glyphTable = null;
  }

  // ---- What the next scripts take --------------------------------------------------------------------------

  parts.drawing = Object.freeze({
    copiedRuns, forgetGlyphs, forgetPaint, paintPage, readyGlyphs,
  });
})(this);
