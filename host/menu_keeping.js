// The page overlay's styles and boxes kept from one layout to the next, the layout's third script
// (after host/menu_measures.js, before host/menu_lines.js): the body walked from the marks of what
// changed, each element's style worked out again only where it may differ (styleFor) and its box
// made again only where it or what it holds changed (build), a box differing only in colours
// recoloured or taken back from before. Takes from the styles the cascade's shared styles and
// matched rules, from the boxes the records and displays, and from the measures what a style's
// layout reads, worked out at once for a style arranged as another (settleLike).
//
// Sections, in order; each opens with a rule and its title:
//   State: the generation of what is kept, the boxes recoloured so far
//   Keeping styles and boxes from one layout to the next: styleFor (and settleLike), build and the
//     walk below it, boxes recoloured or taken back
//   What the next scripts take
(function (global) {
  "use strict";

  const parts = global.KRMenuParts;
  if (!parts || !parts.measures) return; // no measures: the page has no overlay
  const KRHost = global.KRHost;
  const { computeFrom, importantNames, layoutAlike, lookOf, NO_DECLARATIONS, ownDeclarations, ownOver, ownPlace, placedOver, placeFrom,
    placeInherits, PLACING, rulesAskPlace, rulesOf, sharedStyle, shareStyle, unplaced } = parts.styles;
  const { Arranged, arrangedWithInputs, Box, BoxItem, displayOf, Drawn, isAtomTag, NO_BOX, NO_BOXES, paints, positionOf,
    Run, TextItem, wrapStyle } = parts.boxes;
  const { edgesOf, fixedEdges, readsWidth, sharesHeight, sizedStyle, textOf } = parts.measures;

  // ---- State -------------------------------------------------------------------------------------------
  //
  // Each element keeps its style and box for the generation they were made in (see styleFor and
  // build): a new one forgets them all (forgetKept: the tick, when the page's size or the rules
  // changed, after a layout that failed, and for a layout from nothing).
  let generation = 1;
  let recolours = 0; // boxes recoloured so far (never reset: build tells one made below by the count)
  let moves = 0; // absolutely placed boxes moved so far (the same)

  // ---- Keeping styles and boxes from one layout to the next --------------------------------------------
  //
  // host/page.js marks what each change touched (KRHost.CHANGED) on the node, and BELOW on all its
  // ancestors as the tree stands when a layout begins (KRHost.settleMarks). Each element keeps the
  // style worked out for it (__style, with the parent style it was worked out under, __styleFrom,
  // and the parent it was under, __under) and the box it made (__box), for the generation they
  // were made in. Only what the marks lead to is looked at again: a style is worked out again when
  // the element's own style, classes or place changed, when a class or attribute above it changed,
  // or when its parent's style did; one that comes out as the kept one is the kept one. A box is
  // kept whole, with its layout, when its style and everything below it is as it was; a box made
  // again that comes out the same as the kept one (same style, the same kept boxes, the same words)
  // is the kept one, so a page where nothing shown changed keeps the very same root.

  const CHANGED = KRHost.CHANGED;
  const REBUILD = CHANGED.CHILDREN | CHANGED.TEXT | CHANGED.BELOW;
  const OWN = CHANGED.STYLE | CHANGED.PLACE; // the marks of a change to the element's own declarations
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
    const asBefore = kept !== null && !force && el.__styleFrom === parentSt;
    if (asBefore && !(el.__ch & OWN)) return kept;
    if (asBefore && (el.__ch & OWN) === CHANGED.PLACE) {
      const placed = placedStyle(el, parentSt);
      if (placed !== null) return (el.__style = placed);
    }
    const matched = rulesOf(el);
    // Every write to an element's style marks it (host/page.js), and only the overlay clears the
    // marks, of elements it has styled: one never styled here and never marked has no
    // declarations of its own.
    const unmarked = el.__gen === undefined && !(el.__ch & OWN);
    const own = parentSt === null || unmarked ? NO_DECLARATIONS : ownDeclarations(el.style);
    const st = styleOf(el, parentSt, matched, own, kept);
    if (el.__unplaced !== undefined) el.__unplaced = undefined; // (worked out whole: see placedStyle)
    el.__style = st;
    el.__styleFrom = parentSt;
    if (el.__gen !== generation) {
      el.__gen = generation;
      el.__box = null; // a box is kept for the generation of its element's style
    }
    return st;
  }

  // The style of an element under the parent's style `parentSt` from the rules that match it and
  // its own declarations `own`: the one its siblings with the same rules and no declarations share,
  // or one worked out (the kept one where it comes out the same).
  function styleOf(el, parentSt, matched, own, kept) {
    const shareable = parentSt !== null && own.length === 0;
    if (shareable) {
      const shared = sharedStyle(parentSt, matched);
      if (shared !== undefined) return shared;
    }
    let s;
    if (parentSt === null) s = computeFrom(el, null, matched);
    else if (shareable) s = computeFrom(el, parentSt, matched, own);
    else settleLike((s = ownOver(el, parentSt, matched, own)));
    const st = kept !== null && sameStyle(kept, s) ? kept : s;
    if (shareable) shareStyle(parentSt, matched, st);
    return st;
  }

  // The style of an element whose own declarations changed in their place alone (CHANGED.PLACE, a
  // label moved): the style of its other declarations with its place over it (placedOver), the
  // place put in it again from its inline style (placeFrom). That style and the one under it,
  // worked out as styleOf works one out and what layout and drawing read of it settled, are kept
  // with the element (__unplaced) while the parent's style stays and its style is worked out in no
  // other way (styleFor forgets them), so while only its place was written. Null where the place over it would undo what the cascade
  // puts (the rules' important declarations of a place property, or its own `inset`, a shorthand
  // of them), or would read other declarations than ownDeclarations reads, and on a page where a
  // style inherits a place property (whose boxes inside are styled under their holder's place): it
  // is worked out whole.
  function placedStyle(el, parentSt) {
    if (placeInherits()) return null;
    let base = el.__unplaced;
    if (base === undefined || base.gen !== generation || base.from !== parentSt) {
      const own = ownDeclarations(el.style);
      const matched = rulesOf(el);
      const important = matched.importantNames !== undefined ? matched.importantNames : importantNames(matched);
      const rest = [];
      let placed = 0;
      for (let k = 0; k < own.length; k += 2) {
        const name = own[k];
        if (name === "inset") return null;
        if (!PLACING.has(name)) {
          rest.push(name, own[k + 1]);
          continue;
        }
        if ((important !== null && important.has(name)) || ownPlace(el.style, name) !== own[k + 1]) return null;
        placed++;
      }
      for (const name of PLACING) if (ownPlace(el.style, name) !== undefined) placed--;
      if (placed !== 0) return null;
      const st = styleOf(el, parentSt, matched, rest.length === 0 ? NO_DECLARATIONS : rest, null);
      settleLayout(st, lookOf(st));
      base = el.__unplaced = { placed: placedOver(st), from: parentSt, gen: generation };
    }
    placeFrom(base.placed, el.__inline, parentSt);
    return base.placed;
  }

  // An absolutely placed element's box, under the parent's style `parentSt`, moved where its place
  // alone was written and its style is the one placedStyle keeps for it (as styleFor and build
  // would move it, without working out what they find as it was); false where it isn't so.
  function movedAlone(el, parentSt) {
    const base = el.__unplaced;
    if (base === undefined || base.gen !== generation || base.from !== parentSt || base.placed !== el.__style) return false;
    if (placeInherits()) return false;
    placeFrom(base.placed, el.__inline, parentSt);
    // (moveBox without its call: every label moved comes here)
    const box = el.__box;
    box.st = base.placed;
    if (box.absolute) {
      box.movedIn = paints.count;
      if (box.placedAt !== null) box.placedAt.st = null;
      moves++;
    }
    return true;
  }

  // movedAlone's answer, the element moved natively where it can be (KRPlaces.movedAlone: every
  // damage number written and moved comes here).
  function movedAloneNow(el, parentSt) {
    if (nativeMovedAlone === null || placeInherits() || !nativeMovedAlone(el, parentSt, generation, paints.count)) {
      return movedAlone(el, parentSt);
    }
    moves++;
    return true;
  }

  const nativeMovedAlone = typeof global.KRPlaces === "object" && typeof global.KRPlaces.movedAlone === "function" ?
    global.KRPlaces.movedAlone : null;

  // Whether two styles differ in their place alone (placedOver): a box in one is arranged and
  // drawn as in the other, and only placed elsewhere.
  const placedAlike = (a, b) => unplaced(a) === unplaced(b);

  // A box kept whole in a style that differs from its own in its place alone: absolutely placed,
  // it is moved (its holder places it again, and its quads are moved in the paint), and the
  // boxes above it are made again, as they hold it elsewhere.
  function moveBox(box, st) {
    box.st = st;
    if (!box.absolute) return;
    box.movedIn = paints.count;
    // (its style may be the one it was placed in, written again: its record, kept to be written
    // again, is taken as none)
    if (box.placedAt !== null) box.placedAt.st = null;
    moves++;
  }

  // Whether one of the absolutely placed boxes `abs` was moved in this layout (moveBox).
  function movedAmong(abs) {
    for (let k = 0; k < abs.length; k++) if (abs[k].movedIn === paints.count) return true;
    return false;
  }

  // A style made over its siblings' shared one, differing in drawing alone (styleOver), reads what
  // layout keeps of that one's through it: that is worked out at once, the first time, so each
  // style arranged as it reads it instead of working it out again (its own or one kept before).
  function settleLike(s) {
    const look = s.__look;
    if (look === undefined || look.like === null) return;
    const from = look.like.__look;
    if (from.position === null) settleLayout(look.like, from);
  }

  // What layout works out of a style when first asked for (its edges where they are the same
  // against any width, whether its heights read the containing block's, whether it has a width
  // or a height, whether its max-content width reads the containing one, its text's measures,
  // its position last) worked out at once, so the styles arranged as it read it, not each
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

  // (a loop, not every: a holder of many labels compares its list of them each frame)
  function sameList(a, b) {
    if (a.length !== b.length) return false;
    for (let k = 0; k < a.length; k++) if (a[k] !== b[k]) return false;
    return true;
  }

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
  // highlight's colours), over the kept one's boxes and the same words: it arranges as the kept
  // one did, so it takes the kept one's measures now and its layout when it is arranged with the
  // same inputs (restyledAs). A flex or grid container's runs take the blocks they were arranged
  // in again, made in the new style (recolouredWrap).
  function restyledOf(kept, box) {
    if (kept.display !== box.display || kept.kids.length !== box.kids.length || !layoutAlike(kept.st, box.st)) return false;
    if (!sameList(kept.abs, box.abs) || !sameList(kept.escaping, box.escaping) || movedAmong(box.abs)) return false;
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

  // Arranges a restyled box as the one it replaces was, when it is arranged with the same inputs:
  // its size and lines are the old one's, its boxes are the old one's and where they were,
  // and its runs' entries are the old ones with the new styles of their words. Where the old one's
  // drawing is known to start below a page, so does its own when its shadows, visibility and
  // opacity are the old one's: its colours may show borders the old one had see-through, which
  // start no higher than its top.
  function restyledAs(box, prev, avail, cbW, cbH, shrink) {
    const w = prev.arrangedWith;
    if (!box.restyled || !(w instanceof Arranged) || !arrangedWithInputs(w, avail, cbW, cbH, shrink, box.hFix, box.wFix))
      return false;
    const items = prev.items;
    if (items !== null && !wrapsArranged(prev)) return false;
    const styles = restyledWords(box, prev);
    if (styles === null) return false;
    box.w = w.w;
    box.h = w.h;
    box.arrangedWith = new Arranged(avail, cbW, cbH, shrink, box.hFix, box.wFix, w.w, w.h);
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

  // Whether each of a flex or grid container's runs was arranged in its block.
  function wrapsArranged(box) {
    for (let k = 0; k < box.kids.length; k++)
      if (box.kids[k].run && !(box.items[k].arrangedWith instanceof Arranged)) return false;
    return true;
  }

  // A word's entry in a line, in the style `st`.
  const entryIn = (p, st) => ({
    kind: "text", word: p.word, st, item: p.item, piece: p.piece, x: p.x, y: p.y, w: p.w, h: p.h, blank: p.blank,
    drawn: p.drawn, lead: p.lead,
  });

  // A box made again in other colours, arranged as `prev`: a box kept and recoloured in place keeps
  // its record for its last quads to be copied in its new colours (recolouredWords,
  // paintRecoloured); a new box has nothing of it in the last paint to copy. Where its drawing
  // starts is the old one's when its shadows, visibility and opacity are (inkAsBefore): its
  // colours may show borders the old one had see-through, which start no higher than its top and
  // no further left than its left.
  function recolouredDrawn(box, prev, inkAsBefore) {
    const drawn = prev.drawn;
    if (box === prev && inkAsBefore && drawn !== null && drawn.arranged === box.arrangedWith) {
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
    box.drawn = !inkAsBefore || drawn === null || drawn.arranged !== prev.arrangedWith ? null :
      new Drawn(-1, drawn.x, drawn.y, drawn.opacity, box.arrangedWith, 0, 0, Math.min(0, drawn.inkTop),
        Math.min(0, drawn.inkLeft), drawn.leftOut);
  }

  // `box`, made again in other colours, takes `prev`'s measures and layout: its size and place
  // and what it was arranged with.
  function takeLayout(box, prev) {
    takeMeasures(box, prev);
    const w = prev.arrangedWith;
    box.arrangedWith = new Arranged(w.avail, w.cbW, w.cbH, w.shrink, w.hFix, w.wFix, w.w, w.h);
    box.x = prev.x;
    box.y = prev.y;
    box.w = prev.w;
    box.h = prev.h;
    box.flexLines = prev.flexLines;
    box.gridCols = prev.gridCols;
    box.gridBottoms = prev.gridBottoms;
  }

  // Whether `box`, arranged, is the box of `el` holding text alone, in its own style.
  function arrangedTextAlone(el, box) {
    if (!(box.arrangedWith instanceof Arranged) || box.prev !== null || box.atom) return false;
    const kids = box.kids;
    const st = unplaced(box.st);
    for (let k = 0; k < kids.length; k++) {
      const run = kids[k];
      if (!run.run) return false;
      const items = run.items;
      for (let n = 0; n < items.length; n++) if (items[n].st !== st && items[n].kind !== "br") return false;
    }
    if (box.items !== null && !wrapsArranged(box)) return false;
    const nodes = el.childNodes;
    for (let c = 0; c < nodes.length; c++) if (nodes[c].nodeType === 1) return false;
    return true;
  }

  // An element holding text alone whose class goes back and forth between two that arrange it
  // apart (a highlight that widens a menu item) takes back the box it had before the kept one,
  // when that box is in the style it now has and holds the kept one's words: it holds its layout
  // (arranged with other inputs, it is arranged again), and is painted afresh. Null when none.
  function boxBefore(el, kept, st, d) {
    const before = el.__before;
    if (before === null || before === undefined || before.st !== st || before.display !== d) return null;
    if (!arrangedTextAlone(el, before) || before.kids.length !== kept.kids.length) return null;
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

  // The block a flex or grid container's run `run` is arranged in, made again for the container's
  // new style `st` over the run made again, arranged as `wrap` (the old one) was.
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
    if (!layoutAlike(was, st) || !arrangedTextAlone(el, box)) return false;
    const kids = box.kids;
    box.st = st;
    const inkAsBefore = inkAlike(was, st);
    recolouredDrawn(box, box, inkAsBefore);
    // (its words are in the style it is arranged as, differing from its own in its place alone)
    const wordsWere = unplaced(was);
    const words = unplaced(st);
    for (let k = 0; k < kids.length; k++) {
      const run = kids[k];
      const items = run.items;
      for (let n = 0; n < items.length; n++) if (items[n].st === wordsWere) items[n].st = words;
      const placed = run.placed;
      for (let n = 0; n < placed.length; n++) if (placed[n].kind === "text") placed[n].st = words;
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
      // (its style written again in its place alone, placeFrom: moved)
      if ((el.__ch & CHANGED.PLACE) !== 0 && unplaced(st) !== st) moveBox(kept, st);
      if (kept.escaping.length) holdAbs(holder, kept.escaping);
      return kept;
    }
    if (kept !== null && kept.st !== st && kept.display === d && !(el.__ch & REBUILD)) {
      if (placedAlike(kept.st, st)) {
        moveBox(kept, st);
        if (kept.escaping.length) holdAbs(holder, kept.escaping);
        return kept;
      }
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
    const movesBefore = moves;
    const nodes = el.childNodes;
    const text = nodes.length === 1 && nodes[0].nodeType === 3 ? nodes[0] : null;
    // (what it holds is styled under the style it is arranged as: a box moved keeps it)
    const inside = unplaced(st);
    if (text !== null && !box.atom) {
      // A text alone (most items): its run made as walk and endRun make it, without their calls.
      if (text.__ch !== 0) text.__ch = 0; // (a new text's is its prototype's)
      if (text.data.trim() !== "") box.kids.push(new Run(new TextItem(text.data, inside)));
    } else if (!box.atom) {
      const holds = box.positioned || !holder ? box : holder;
      const from = holds === box ? 0 : holder.abs.length;
      endRun(box, walk(el, inside, box, holds, null, d === "flex" || d === "grid", force));
      if (holds !== box && holder.abs.length > from) box.escaping = holder.abs.slice(from);
    }
    const made = kept !== null && recolours === recoloursBefore && moves === movesBefore && sameBox(kept, box) ? kept : box;
    // (kept over what it holds made again alike, a label emptied again, its style written again in
    // its place alone: moved, as above)
    if (made === kept && (el.__ch & CHANGED.PLACE) !== 0 && unplaced(st) !== st) moveBox(kept, st);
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
  // element that makes no box keeps those of what is below it, and one that was to be styled
  // again with all below it notes that (__belowAgain), for when it is shown. `run` is the run of
  // lines being made (null for none); gives the one being made at the end.
  function walk(el, st, box, holder, run, items, force) {
    const moved = rulesAskPlace() && (el.__ch & CHANGED.CHILDREN) !== 0;
    const children = el.childNodes;
    // (the children after one the second or third way below took, whose place alone was written,
    // moved natively as the second way moves them, up to the first it leaves here: every label
    // moved comes there)
    let natively = false;
    for (let c = 0; c < children.length; c++) {
      if (natively) {
        const from = c;
        c = nativeWalked(children, c, el, st, holder, items, generation, paints.count, NO_BOXES, TEXT_AGAIN);
        moves += c - from;
        natively = c !== from;
        if (c >= children.length) break;
      }
      const child = children[c];
      if (child.nodeType === 3) {
        if (child.__ch !== 0) child.__ch = 0; // (a new text's is its prototype's)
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
      if (kept !== null && !force && !moved && child.__ch === CHANGED.PLACE && kept.absolute && child.__under === el &&
          child.__styleFrom === st && child.__style === kept.st && (child.__boxItems === true) === items && movedAlone(child, st)) {
        // Its place alone written, its style kept over it: its box moved as styleFor and build move it
        // (and held as place holds an absolutely placed box, without its call: every label moved
        // comes here).
        child.__ch = 0;
        if (kept.escaping.length) holdAbs(holder, kept.escaping);
        if (holder.abs === NO_BOXES) holder.abs = [];
        holder.abs.push(kept);
        natively = nativeWalked !== null && !placeInherits();
        continue;
      }
      if (kept !== null && !force && !moved && (child.__ch & ~CHANGED.PLACE) === CHANGED.CHILDREN && child.__under === el &&
          child.__styleFrom === st && child.__style === kept.st && (child.__boxItems === true) === items &&
          textAloneOf(child, kept) && (child.__ch === CHANGED.CHILDREN || (kept.absolute && movedAloneNow(child, st)))) {
        // Its text alone put out for another (and its place alone written, its style kept over
        // it): its box made again over the new text as build makes it, its style as it was.
        // (held as place holds an absolutely placed box, without its call: every damage number
        // written comes here)
        child.__ch = 0;
        natively = nativeWalked !== null && !placeInherits();
        const made = textAgain(child, kept);
        if (!made.absolute) run = place(made, kept.display, box, holder, run, items);
        else {
          if (holder.abs === NO_BOXES) holder.abs = [];
          holder.abs.push(made);
        }
        continue;
      }
      // (what is below it styled again also where a walk that found it hidden had that to do)
      const again = force || moved || child.__under !== el || (child.__ch & CHANGED.MATCH) !== 0;
      const below = again || child.__belowAgain === true;
      const cs = styleFor(child, st, again);
      child.__under = el;
      // (what displayOf and positionOf read, asked of the look once)
      const look = cs.__look !== undefined ? cs.__look : lookOf(cs);
      let d = look.display !== null ? look.display : displayOf(child, cs);
      if (d === "none" || "hidden" in child.attrs) {
        // Its style is worked out, and the marks of its own style are cleared (kept, they would
        // have it worked out whole at every walk that meets it, a hidden title under moved
        // labels); what is below it is styled again when it shows.
        child.__box = null;
        child.__ch &= ~(CHANGED.MATCH | OWN);
        if (below) child.__belowAgain = true;
        continue;
      }
      if (below && child.__belowAgain === true) child.__belowAgain = false;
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
        run = walk(child, unplaced(cs), box, holder, run, false, below);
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

  // (the walk's moved children moved natively where the host does it, KRPlaces.walked, and those
  // whose text alone was put out for another made again over it there as textAgain makes them,
  // on these prototypes)
  const TEXT_AGAIN = Object.freeze([Box.prototype, Run.prototype, TextItem.prototype]);
  const nativeWalked = typeof global.KRPlaces === "object" && typeof global.KRPlaces.walked === "function" ?
    global.KRPlaces.walked : null;

  // Whether `el` holds one text alone and its kept box `kept` one run of one text in the style its
  // boxes are arranged under, and nothing placed: a damage number whose number was written.
  function textAloneOf(el, kept) {
    const nodes = el.childNodes;
    if (nodes.length !== 1 || nodes[0].nodeType !== 3 || kept.atom || kept.abs.length || kept.escaping.length) return false;
    const kids = kept.kids;
    if (kids.length !== 1 || !kids[0].run) return false;
    const items = kids[0].items;
    return items.length === 1 && items[0].kind === "text" && items[0].st === unplaced(kept.st);
  }

  // The box of an element whose kept box is text alone (textAloneOf), made again over its new text
  // in the kept one's style as build makes it: the kept one where it comes out the same.
  function textAgain(el, kept) {
    const st = kept.st;
    const text = el.childNodes[0];
    if (text.__ch !== 0) text.__ch = 0; // (a new text's is its prototype's)
    const data = text.data;
    const shown = data.trim() !== "";
    // (sameBox's answer without its calls: the kept box holds one run of one text, in the style
    // the new one's would be in, and nothing placed, as textAloneOf found)
    if (shown && kept.kids[0].items[0].text === data) {
      el.__box = kept;
      return kept;
    }
    const box = new Box(el, st, kept.display);
    if (shown) box.kids.push(new Run(new TextItem(data, unplaced(st))));
    el.__before = kept;
    box.prev = kept;
    kept.prev = null;
    // (its holder places it again in the record the kept one was placed in, written anew: a
    // damage number written every frame makes none)
    const at = kept.placedAt;
    if (at !== null) {
      at.st = null;
      box.placedAt = at;
      kept.placedAt = null;
    }
    el.__box = box;
    return box;
  }

  // A child's box, shown as `d`, into its parent's box: held for absolute placing, in a line, or
  // a block of its own. Gives the run of lines being made after it.
  function place(kid, d, box, holder, run, items) {
    if (kid.absolute) {
      // (one box: pushed as it is, with no list made for it)
      if (holder.abs === NO_BOXES) holder.abs = [];
      holder.abs.push(kid);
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

  // ---- What the next scripts take --------------------------------------------------------------------------

  parts.keeping = Object.freeze({
    build, forgetKept, placedAlike, restyledAs, sameList, styleFor,
  });
})(this);
