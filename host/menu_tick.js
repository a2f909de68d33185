// The page overlay's tick, the last of its scripts (after host/menu_drawing.js): each tick, when
// the document or the page's size changed, the page arranged (styleFor, build, arrange) and painted
// (paintPage) and the quads handed to the capture as one overlay, with the game canvas's place and
// the number of quads under it; a layout from nothing, the work done as the page loads, the dump.
// KRMenus, what pages and tests see, is defined here, and the parts the scripts before handed on
// are deleted as it takes them.
//
// Sections, in order; each opens with a rule and its title:
//   State: what the tick last sent, the letters' sheet as the capture takes it
//   Each tick: frame, a layout from nothing, the work done as the page loads, the dump; KRMenus
(function (global) {
  "use strict";

  const parts = global.KRMenuParts;
  if (!parts || !parts.drawing) return; // no drawing: the page has no overlay
  delete global.KRMenuParts;
  const KRTap = global.KRTap;
  const KRHost = global.KRHost;
  const CHANGED = KRHost.CHANGED;
  const { colourOf, colourOfText, compute, forgetRulesAlike, forgetSheet, lenOf, media, parseCSS, placeInherits,
    shadowOf, sheetDropped, sheetOnce, sheetReadCount, specOf, subst } = parts.styles;
  const { displayOf } = parts.boxes;
  const { letterList } = parts.measures;
  const { build, forgetKept, styleFor } = parts.keeping;
  const { arrange } = parts.lines;
  const { arrangeAbs } = parts.flex;
  const { copiedRuns, forgetGlyphs, forgetPaint, paintPage, readyGlyphs } = parts.drawing;

  // ---- State -------------------------------------------------------------------------------------------
  //
  // The tick's (frame): what it last sent, and the letters' sheet as the capture takes it, made once.
  let shownVersion = -1; // KRHost.version (-1: none; layout forgets it to arrange again)
  let shownSize = ""; // the page's size, "WxH"
  let shownRoot; // the root of the overlay last sent (null: one with no boxes; undefined: none sent)
  let sheetPicture = null;
  let everyBox = false; // a layout from nothing paints every box, leaving none out (layout)

  // ---- Each tick: frame, a layout from nothing, the work done as the page loads, the dump; KRMenus ---------

  // The body as arranged boxes at the page's size, or null when it makes none. What the marks
  // don't lead to is kept from the last layout; a layout that met the first style inheriting a
  // place property (whose boxes inside a box moved were styled under its place before it) is made
  // again from nothing.
  function layoutPage(W, H) {
    const inherits = placeInherits();
    const root = arrangedPage(W, H);
    if (inherits === placeInherits()) return root;
    forgetKept();
    return arrangedPage(W, H);
  }

  function arrangedPage(W, H) {
    KRHost.settleMarks();
    sheetOnce();
    letterList(); // (made before the layout measures words with its letters)
    const doc = KRHost.doc;
    const html = doc.documentElement;
    forgetRulesAlike();
    const force = (html.__ch & CHANGED.MATCH) !== 0;
    const top = styleFor(html, null, force);
    const body = doc.body;
    let root = null;
    if (body) {
      const below = force || body.__under !== html || (body.__ch & CHANGED.MATCH) !== 0;
      const st = styleFor(body, top, below);
      body.__under = html;
      root = build(body, st, displayOf(body, st), null, below);
      if (root) body.__ch = 0;
    }
    html.__ch = 0;
    if (!root) return null;
    root.positioned = true;
    root.pageRoot = true; // (its absolutely placed boxes placed below, at the page's height)
    arrange(root, W, W, H, false);
    root.x = root.m[3];
    root.y = root.m[0];
    root.h = H;
    arrangeAbs(root);
    return root;
  }

  // The letter sheet as the capture takes it: its pixels alone where the engine gives them (no
  // canvas to put them in and read back), else its canvas.
  const sheetPictureOf = (list) => (typeof list.sheetPixels === "function" ? list.sheetPixels() : list.sheet());

  // Whether a text that isn't blank lies below el (style elements' own left out).
  function holdsText(el) {
    const kids = el.childNodes;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (kid.nodeType === 3 ? kid.data.trim() !== "" : kid.nodeType === 1 && kid.tagName !== "STYLE" && holdsText(kid)) {
        return true;
      }
    }
    return false;
  }

  // What the first frame would do once for the page, done as it loads (the page host calls this
  // when the page's scripts have run): the style sheet read, the letter list made with its sheet
  // of pixels, and the table the letters' quads are written from. Only for a page whose body
  // holds text, which the overlay will draw: a page of a canvas alone pays nothing more as it
  // loads. The first frame reads the sheet again only where it no longer holds; what fails here
  // is left to the first frame to do again and report.
  function ready() {
    const body = KRHost.doc.body;
    if (!body || !holdsText(body)) return;
    try {
      sheetOnce();
      if (!sheetPicture) sheetPicture = sheetPictureOf(letterList());
      readyGlyphs();
    } catch {
      forgetSheet();
      forgetGlyphs();
    }
  }

  // Arranges what changed and sends the overlay; false when nothing was sent: the document and
  // the page's size are as they were, or nothing that is shown changed.
  function frame() {
    const W = global.innerWidth;
    const H = global.innerHeight;
    const size = W + "x" + H;
    if (KRHost.version === shownVersion && size === shownSize) return false;
    shownVersion = KRHost.version;
    if (size !== shownSize) forgetKept(); // lengths against the page's size: everything again
    shownSize = size;
    if (sheetDropped()) forgetKept();
    try {
      const root = layoutPage(W, H);
      if (root === shownRoot) return false;
      const game = paintPage(root, W, H, everyBox);
      if (KRTap.shows) KRTap.shows(game ? game.el : null);
      const list = letterList();
      if (!sheetPicture) sheetPicture = sheetPictureOf(list);
      KRTap.overlay(list, sheetPicture, W, H, game ? game.at : null, game ? game.under : 0, copiedRuns());
      shownRoot = root;
      return true;
    } catch (e) {
      // What was kept may be half made again: the next layout starts from nothing.
      forgetKept();
      forgetPaint();
      shownRoot = undefined;
      throw e;
    }
  }

  // Arranges everything again from nothing and sends the overlay, every box painted, those that
  // can't show too (a layout to compare with, and to find boxes in by their quads).
  function layout() {
    shownVersion = -1;
    shownRoot = undefined;
    forgetKept();
    forgetSheet();
    everyBox = true;
    try {
      return frame();
    } finally {
      everyBox = false;
    }
  }

  const r = Math.round;

  function dumpBox(box, depth, out) {
    const pad = "  ".repeat(depth);
    let name = "-";
    if (box.el) {
      name = box.el.tagName.toLowerCase();
      if (box.el.id) name += "#" + box.el.id;
      for (const c of box.el.classList.a) name += "." + c;
    }
    const bg = box.st["background-color"];
    out.push(pad + name + " " + box.display + " " + [r(box.x), r(box.y), r(box.w), r(box.h)].join(",") + " bg=" + (bg || "-"));
    for (const kid of box.kids) {
      if (kid.run) {
        const words = kid.placed.filter((p) => p.kind === "text" && !/^\s*$/.test(p.word.text)).map((p) => p.word.text);
        out.push("  ".repeat(depth + 1) + ("[text] " + words.join(" ")).slice(0, 60));
        for (const p of kid.placed) if (p.kind === "box") dumpBox(p.box, depth + 1, out);
      } else {
        dumpBox(kid, depth + 1, out);
      }
    }
    for (const a of box.abs) dumpBox(a, depth + 1, out);
  }

  function dump() {
    const root = layoutPage(global.innerWidth, global.innerHeight);
    const out = [];
    if (root) dumpBox(root, 0, out);
    return out;
  }

  global.KRMenus = {
    frame,
    layout,
    dump,
    ready,
    parseCSS: (text) => parseCSS(text),
    get sheetReads() {
      return sheetReadCount();
    },
    media,
    specOf,
    compute: (el, parent) => compute(el, parent || null),
    lenOf,
    colourOf,
    colourOfText: (s, value) => colourOfText(s, value),
    shadowOf,
    subst,
  };
})(this);
