// Arranging the page overlay's boxes, the layout's fourth script (after host/menu_keeping.js,
// before host/menu_flex.js): arrange, through which every box is arranged (its size taken back where
// it is arranged with what it was last arranged with, else arranged as the box it replaces or
// from nothing), a box measured at a size its parent sets again at once, blocks' children placed
// one below the other, and runs of words and boxes broken into lines (again only from where they
// changed). Takes the records from the boxes, words and sizes from the measures, and from the
// boxes kept a box restyled alone (restyledAs). Arranging a box from nothing and as the box it
// replaces (host/menu_again.js, the last) are handed to arrange as that script loads (arrangeWith), as
// they arrange what a box holds through arrange again.
//
// Sections, in order; each opens with a rule and its title:
//   Arranging a box (arrange) and measuring it (measure)
//   Blocks and their lines: placeBlockKids, a run on one line (arrangeOneLine), breakLines (its state
//     a Breaking record, its steps endLine, oldEntry and takeRest) and the lines kept (keepLines)
//   What the next scripts take
(function (global) {
  "use strict";

  const parts = global.KRMenuParts;
  if (!parts || !parts.keeping) return; // nothing kept: the page has no overlay
  const { lookOf, lower } = parts.styles;
  const { Arranged, arrangedWithInputs, BoxEntry, LineStart, NO_ENTRIES, oneLineOf, TextEntry } = parts.boxes;
  const { ANY_WIDTH, heightFor, marH, shrunkAlike, textOf, word, wordsOf } = parts.measures;
  const { placedAlike, restyledAs } = parts.keeping;

  // ---- Arranging a box (arrange) and measuring it (measure) ------------------------------------------------

  // arrange arranges a box from nothing (arrangeNow) or as the box it replaces (arrangedAsBefore), and both
  // arrange the boxes it holds through arrange again: the last of the layout's scripts
  // (host/menu_again.js) defines them and hands them over as it loads (arrangeWith).
  let arrangeNow = null;
  let arrangedAsBefore = null;
  let placeAbsAgain = null; // (a box's absolutely placed boxes placed again, those that changed)
  function arrangeWith(fromNothing, asBefore, absAgain) {
    arrangeNow = fromNothing;
    arrangedAsBefore = asBefore;
    placeAbsAgain = absAgain;
  }

  // A box arranged again with what it was last arranged with (its width available, its containing
  // block, whether it shrinks, a fixed height or width its parent set) takes back the size it came
  // to: its own boxes still hold that layout, since a box's layout is never changed once made
  // (only its colours, see recolour).
  function arrange(box, avail, cbW, cbH, shrink) {
    const h = cbH === null || cbH === undefined ? null : heightFor(box, cbH);
    const was = box.arrangedWith;
    if (was !== null && arrangedWithInputs(was, avail, cbW, h, shrink, box.hFix, box.wFix)) {
      box.w = was.w;
      box.h = was.h;
      return;
    }
    // (its record stays the one arranged with no height: given the height it came to, the box is
    // as it was arranged then, and the record is what its paint and the boxes replacing it read)
    if (was !== null && atOwnHeight(box, was, box.hFix) && arrangedWithInputs(was, avail, cbW, h, shrink, null, box.wFix)) {
      box.w = was.w;
      box.h = was.h;
      return;
    }
    // A box that shrinks to its content is as wide as its widest content where that fits the
    // width available, and as its narrowest where that is all the room holds: arranged with
    // another width that came to the same, it comes out the same (an absolutely placed label
    // moved along its holder, whose width available is what its left leaves). Its record stays
    // the one it was arranged with.
    if (was !== null && shrink && was.shrink && arrangedWithInputs(was, was.avail, cbW, h, shrink, box.hFix, box.wFix) &&
        shrunkAlike(box, cbW, avail, was.avail)) {
      box.w = was.w;
      box.h = was.h;
      return;
    }
    const prev = box.prev;
    if (prev !== null) box.prev = null; // (a box replacing none keeps the prototype's: a field first set costs)
    if (prev !== null && restyledAs(box, prev, avail, cbW, h, shrink)) {
      placeAbsAgain(box);
      return;
    }
    if (prev === null || !(lineAgain(box, prev, avail, cbW, h, shrink) || arrangedAsBefore(box, prev, avail, cbW, h, shrink)))
      arrangeNow(box, avail, cbW, h, shrink);
    box.arrangedWith = new Arranged(avail, cbW, h, shrink, box.hFix, box.wFix, box.w, box.h);
  }

  // A box of one text (a damage number whose number was written) that shrinks to it, made again
  // over the box `prev` of the text before in its style (or one placed elsewhere) and arranged on
  // one line: where the new text fits the width available, its words alone are measured and put
  // on the one line, the box's edges and height taken from prev's where the line came out as
  // high; false where it can't be (arrangeNow then arranges it from nothing).
  function lineAgain(box, prev, avail, cbW, h, shrink) {
    const s = box.st;
    if (!shrink || (prev.st !== s && !(box.absolute && placedAlike(prev.st, s))) || prev.display !== "block" || box.atom ||
        box.abs.length || prev.abs.length) return false;
    const kids = box.kids;
    const olds = prev.kids;
    if (kids.length !== 1 || olds.length !== 1 || !kids[0].run || !olds[0].run) return false;
    const items = kids[0].items;
    const oldItems = olds[0].items;
    if (items.length !== 1 || items[0].kind !== "text" || oldItems.length !== 1 || oldItems[0].st !== items[0].st) return false;
    return lineOver(box, prev, avail, cbW, h);
  }

  // What lineAgain looks at but what a box made over its new text holds as its box before did
  // (textAgain in host/menu_keeping.js: one run of one text in the style of the text before, in
  // the same style and display, nothing placed in either), and its text put on the line.
  function lineOver(box, prev, avail, cbW, h) {
    const was = prev.arrangedWith;
    const s = box.st;
    if (box.display !== "block" || !(was instanceof Arranged) || !was.shrink || was.cbW !== cbW || was.cbH !== h ||
        box.hFix !== null || box.wFix !== null || was.hFix !== null || was.wFix !== null || !sizeFree(s)) return false;
    const run = box.kids[0];
    const old = prev.kids[0];
    const items = run.items;
    if (old.lines.length !== 1 || (prev.edgesFor !== cbW && prev.edgesFor !== ANY_WIDTH)) return false;
    const words = wordsOf(items[0].text, items[0].st);
    let lineW = 0;
    for (let p = 0; p < words.length; p++) if (words[p] !== null) lineW += words[p].width;
    box.edgesFor = prev.edgesFor;
    box.m = prev.m;
    box.p = prev.p;
    box.b = prev.b;
    const ph = box.p[1] + box.p[3] + box.b[1] + box.b[3];
    // (one word wider than the room it has, a damage number pressed against its holder's side, is
    // as wide as its word, as arrangeNow makes a box that shrinks no narrower than its narrowest:
    // it overflows the room; more words are broken into lines there)
    if (lineW + ph > avail - marH(box) && words.length !== 1) return false;
    if (!(oneWordLine(run, box, words) || arrangeOneLine(run, box, lineW)) || run.h !== old.h) return false;
    box.w = lineW + ph;
    box.h = prev.h;
    return true;
  }

  // A box made again over its new text (a damage number whose number was written, its box made
  // over the box before, box.prev), arranged with what that one was arranged with but its width
  // available (the holder's inner width cbW and its height the same, shrinking to its content):
  // arranged as arrange arranges it where its text is put on the line of the text before
  // (lineAgain), without arrange's looks that can't hold for it; false, where it can't be, with
  // the box left for arrange. (Its height against its holder's is none: lineOver takes only a
  // style that sets no height, which heightFor gives none.)
  function lineAgainAt(box, avail, cbW) {
    if (box.restyled || box.kids.length !== 1 || !lineOver(box, box.prev, avail, cbW, null)) return false;
    box.prev = null;
    box.arrangedWith = new Arranged(avail, cbW, null, true, box.hFix, box.wFix, box.w, box.h);
    return true;
  }

  // Whether a style sets no width, height, or least or most of either: kept with its look.
  function sizeFree(s) {
    const look = s.__look;
    if (look !== undefined && look.sizeFree !== null) return look.sizeFree;
    return (lookOf(s).sizeFree = s.width === undefined && s.height === undefined && s["max-width"] === undefined &&
      s["min-width"] === undefined && s["min-height"] === undefined && s["max-height"] === undefined);
  }

  // A run of one text of one word (a damage number) placed on its one line in a box as wide as
  // the word, as arrangeOneLine places it (at 0 whatever its alignment, and as high as its line),
  // without its loop and its line's aligning; false, with nothing placed, where the text is not
  // one word or keeps its blanks.
  function oneWordLine(run, box, words) {
    const wd = words[0];
    if (words.length !== 1 || wd === null || wd.text === " ") return false;
    const s = run.items[0].st;
    // (textOf without its calls where the looks hold what it gives: every damage number written)
    const look = s.__look;
    const text = look !== undefined && look.text !== null ? look.text : textOf(s);
    if (text.pre) return false;
    const boxLook = box.st.__look;
    const own = s === box.st ? text.lineH : boxLook !== undefined && boxLook.text !== null ? boxLook.text.lineH :
      textOf(box.st).lineH;
    const e = new TextEntry(wd, s, 0, 0, text.lineH);
    const height = e.h > own ? e.h : own;
    e.x = 0;
    e.y = (height - e.h) / 2;
    run.placed = [e];
    run.lines = oneLineOf(height);
    run.h = height;
    return true;
  }

  // A block's children are arranged the same whatever height it is given (only a flex
  // container's share out what is left of it): given the height it came to arranged with no height
  // set (a stretched item or a table cell as tall as its line or row), it holds that layout. The
  // height given may differ from it in the last bit (a line's height less the item's margins).
  const atOwnHeight = (box, was, hFix) =>
    hFix !== null && was.hFix === null && Math.abs(was.h - hFix) <= 1e-9 * Math.max(1, was.h) && !box.atom &&
    (box.display === "block" || box.display === "inline-block" || box.display === "table-cell");

  // Arranges a box again at the height its parent sets (a stretched item, a table cell), as arrange
  // does with box.hFix set to hFix; one given the height it came to arranged with none takes its
  // size back without its height set (most are: a row of items alike).
  function arrangeAtHeight(box, hFix, avail, cbW, cbH, shrink) {
    const was = box.arrangedWith;
    if (was !== null && atOwnHeight(box, was, hFix) &&
      arrangedWithInputs(was, avail, cbW, cbH === null || cbH === undefined ? null : heightFor(box, cbH), shrink, null,
        box.wFix)) {
      box.w = was.w;
      box.h = was.h;
      return;
    }
    box.hFix = hFix;
    arrange(box, avail, cbW, cbH, shrink);
    box.hFix = null;
  }

  // The size arrange would give a box that its parent arranges again at once with a fixed height or
  // width (a stretched item, a table cell): measured once for each set of inputs and kept, so the
  // layout its boxes hold is not undone to measure it.
  function measure(box, avail, cbW, cbH, shrink) {
    const h = heightFor(box, cbH);
    const sizes = box.sizes === null ? (box.sizes = []) : box.sizes;
    for (let k = 0; k < sizes.length; k++) {
      const m = sizes[k];
      if (arrangedWithInputs(m, avail, cbW, h, shrink, box.hFix, box.wFix)) {
        box.w = m.w;
        box.h = m.h;
        return;
      }
    }
    arrange(box, avail, cbW, h, shrink);
    if (sizes.length >= 8) sizes.length = 0;
    // (the record arrange left is mostly one for these inputs and size: records are never changed
    // once made, so both keep it)
    const arranged = box.arrangedWith;
    const same =
      arrangedWithInputs(arranged, avail, cbW, h, shrink, box.hFix, box.wFix) && arranged.w === box.w && arranged.h === box.h;
    sizes.push(same ? arranged : new Arranged(avail, cbW, h, shrink, box.hFix, box.wFix, box.w, box.h));
  }

  // ---- Blocks and their lines ------------------------------------------------------------------------------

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
  // `last` arranged (a run's lines broken, when `fresh`, else only moved, as they are broken
  // already), those after it moved as they were; gives the content's height.
  function placeBlockKids(box, innerW, innerH, first, last, fresh) {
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
          arrangeLines(kid, box, innerW);
        } else {
          moveDown(kid, y - kid.y);
        }
        y += kid.h;
        continue;
      }
      arrange(kid, innerW, innerW, innerH, false);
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

  function arrangeLines(run, box, innerW) {
    if (arrangeOneLine(run, box, innerW)) return;
    // (a run holds the shared empty lists until first arranged; lists of its own left empty are kept)
    if (run.placed === NO_ENTRIES || run.placed.length !== 0) run.placed = [];
    if (run.lines === NO_ENTRIES || run.lines.length !== 0) run.lines = [];
    breakLines(run, box, innerW, 0, 0, null, -1);
  }

  // Where a line `width` wide ends for what is put on it: what would end past it goes to the next
  // line. Words are measured in whole letters and placed at fractions, so up to half a pixel over
  // still fits; a flex row's items, arranged at their sizes, only a rounding's hundredth over.
  const TEXT_SLACK = 0.5;
  const FLEX_SLACK = 0.01;
  const lineEnd = (width, slack) => width + slack;

  // A run of words alone that needs no break (as a menu item's text mostly is) placed as its one
  // line, as breakLines places it but with nothing made for breaking it (the line's entries are
  // the run's); false, with nothing placed, where the run holds a box or a line break, keeps its
  // blanks, or would break.
  function arrangeOneLine(run, box, innerW) {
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
  // old's (keepLines). Sets the run's height. Its state is a Breaking record, which the loop and
  // each step (endLine, and over old's entries oldEntry and takeRest) move on; where takeRest took
  // old's entries over, the loop goes on from where they end (b.n, b.from).
  function breakLines(run, box, innerW, n, p, old, last) {
    const b = new Breaking(run, box, innerW, n, p, old, last);
    const boxText = b.text;
    const own = boxText.lineH;
    const stop = b.stop;
    const over = b.was !== null;
    const items = run.items;
    const l = b.l;
    for (; b.n < items.length; b.n++) {
      const k = b.n;
      const from = b.from;
      b.from = 0;
      const it = items[k];
      if (it.kind === "br") {
        if (endLine(b, k + 1, 0)) return;
        continue;
      }
      if (it.kind === "box") {
        const kid = it.box;
        arrange(kid, innerW, innerW, null, true);
        const m = kid.m;
        const width = kid.w + m[1] + m[3];
        const blankW = b.lead > 0 ? b.lead : 0;
        if (l.length && b.x + blankW + width > stop && endLine(b, k, 0)) return;
        const at = b.lead >= 0 ? b.x + b.lead : b.x;
        b.lead = -1;
        const e = over ? oldEntry(b, k, 0) : null;
        if (e === null) {
          const made = new BoxEntry(kid, k, width, kid.h + m[0] + m[2]);
          made.x = at;
          if (blankW !== 0) made.lead = blankW;
          l.push(made);
        } else {
          e.box = kid;
          e.x = at;
          e.w = width;
          e.h = kid.h + m[0] + m[2];
          l.push(e);
        }
        b.x = at + width;
        if (e !== null) takeRest(b, e);
        continue;
      }
      const s = it.st;
      const text = s === box.st ? boxText : textOf(s);
      const h = text.lineH;
      if (text.pre) {
        let e = over ? oldEntry(b, k, 0) : null;
        if (e === null) {
          e = new TextEntry(word(it.text, s), s, k, 0, h);
          if (b.lead > 0) e.lead = b.lead;
        }
        e.x = b.lead >= 0 ? b.x + b.lead : b.x;
        b.lead = -1;
        l.push(e);
        b.x = e.x + e.w;
        if (over) takeRest(b, e);
        continue;
      }
      const textWraps = boxText.wraps && text.wraps;
      const words = wordsOf(it.text, s);
      for (let q = from; q < words.length; q++) {
        const wd = words[q];
        if (wd === null) continue;
        if (wd.text === " ") {
          if (l.length === 0 || b.lead >= 0 || l[l.length - 1].blank) continue;
          if (h <= own) {
            b.lead = wd.width;
            continue;
          }
          const e = (over && oldEntry(b, k, q)) || blankEntry(wd, k, q, s, h);
          e.x = b.x;
          l.push(e);
          b.x += e.w;
          if (over && takeRest(b, e)) break;
          continue;
        }
        let e = over ? oldEntry(b, k, q) : null;
        if (e === null) {
          e = new TextEntry(wd, s, k, q, h);
          if (b.lead > 0) e.lead = b.lead;
        }
        if (textWraps && l.length && b.x + (b.lead > 0 ? b.lead : 0) + e.w > stop && endLine(b, k, q)) return;
        e.x = b.lead >= 0 ? b.x + b.lead : b.x;
        b.lead = -1;
        l.push(e);
        b.x = e.x + e.w;
        if (over && takeRest(b, e)) break;
      }
    }
    // The last line, unless an empty one after others.
    while (l.length && l[l.length - 1].blank) l.pop();
    if (l.length || run.lines.length === 0) endLine(b, items.length, 0);
    const end = run.lines[run.lines.length - 1];
    run.h = end.top + end.height;
  }

  // A run's lines being broken (breakLines) in the block `box` of inner width innerW: the line
  // being made, where the next line goes, the item met and where breaking goes on in it, and,
  // breaking over `old` (the run it replaces, each item after `last` as it was there), how far
  // old's entries and lines have been met.
  function Breaking(run, box, innerW, n, p, old, last) {
    const text = textOf(box.st);
    const lines = run.lines;
    this.run = run;
    this.box = box;
    this.innerW = innerW;
    this.text = text; // the block's text: its line height, alignment and whether it wraps
    this.stop = lineEnd(innerW, TEXT_SLACK);
    this.old = old;
    this.last = last;
    this.oldLines = old === null ? null : old.lines;
    // Old's entries from the first line broken again on are taken over by the entries for the same
    // pieces, moved: a word keeps its measure and the quads it was drawn with.
    this.was = old === null ? null : old.placed;
    // The line being made: its entries, where the next goes, and the piece it starts at.
    this.top = lines.length === 0 ? 0 : lines[lines.length - 1].top + lines[lines.length - 1].height;
    this.l = [];
    this.x = 0;
    // The width of a blank met since the line's last entry that has no entry, or -1. An entry's
    // lead is set as it is made: where breaking starts again at a line's first piece, the blank
    // before it is not met, and an entry taken over keeps the lead it was made with.
    this.lead = -1;
    this.startItem = n;
    this.startPiece = p;
    this.n = n; // the item met
    this.from = p; // the piece of it to start at: 0 but where breaking starts or goes on inside it
    this.next = 0; // the first of old's lines that may start where the next line does (endLine)
    this.o = run.placed.length; // the first of old's entries that may be a piece met from here on (oldEntry)
    this.oldLine = 0; // the first of old's lines that starts after the entry taken last (takeRest)
    this.breaksSt = null; // the style whose words' breaking `breaks` says (takeRest)
    this.breaks = false;
  }

  // Ends the line being made, which is followed by item `item`'s piece `piece`, and starts the
  // next there; true when old's lines from there were taken (keepLines), which ends the run.
  function endLine(b, item, piece) {
    const run = b.run;
    const lines = run.lines;
    const l = b.l;
    while (l.length && l[l.length - 1].blank) l.pop();
    const at = run.placed.length;
    const height = placeLine(run, l, b.top, b.text.lineH, b.text.align, b.innerW);
    lines.push(new LineStart(b.startItem, b.startPiece, at, b.top, height));
    b.top += height;
    l.length = 0; // (placeLine took its entries)
    b.x = 0;
    b.lead = -1;
    b.startItem = item;
    b.startPiece = piece;
    const oldLines = b.oldLines;
    if (oldLines === null || item <= b.last) return false;
    let next = b.next;
    while (next < oldLines.length && (oldLines[next].item < item || (oldLines[next].item === item && oldLines[next].piece < piece))) next++;
    b.next = next;
    if (next === oldLines.length || oldLines[next].item !== item || oldLines[next].piece !== piece) return false;
    keepLines(run, b.old, next, b.top - oldLines[next].top);
    const end = lines[lines.length - 1];
    run.h = end.top + end.height;
    return true;
  }

  // Old's entry for item `item`'s piece `piece`, or null: old's entries are met in their order,
  // each looked for from where the last was found.
  function oldEntry(b, item, piece) {
    const was = b.was;
    let o = b.o;
    while (o < was.length && (was[o].item < item || (was[o].item === item && was[o].piece < piece))) o++;
    b.o = o;
    return o < was.length && was[o].item === item && was[o].piece === piece ? was[o] : null;
  }

  // After old's entry e, just put on the line and after `last`, old's entries to the end of e's
  // old line follow it as they did there: each is taken over as it is, with no look at its piece,
  // until one would break the line (checked as breakLines checks it), which is then met as
  // usual: breaking goes on from its item and piece (b.n, the item before it as the loop over
  // items steps on, and b.from). False when nothing was taken.
  function takeRest(b, e) {
    const was = b.was;
    const oldLines = b.oldLines;
    if (b.n <= b.last || was[b.o] !== e) return false;
    let oldLine = b.oldLine;
    while (oldLine < oldLines.length && oldLines[oldLine].at <= b.o) oldLine++;
    b.oldLine = oldLine;
    const end = oldLine < oldLines.length ? oldLines[oldLine].at : was.length;
    const items = b.run.items;
    const l = b.l;
    const stop = b.stop;
    let x = b.x;
    let i = b.o + 1;
    for (; i < end; i++) {
      const f = was[i];
      const at = x + f.lead;
      if (f.kind === "box") {
        if (at + f.w > stop) break;
        f.box = items[f.item].box;
      } else if (!f.blank) {
        if (f.st !== b.breaksSt) {
          b.breaksSt = f.st;
          const text = textOf(f.st);
          b.breaks = b.text.wraps && text.wraps && !text.pre;
        }
        if (b.breaks && at + f.w > stop) break;
      }
      f.x = at;
      l.push(f);
      x = at + f.w;
    }
    b.x = x;
    if (i === b.o + 1) return false;
    b.o = i;
    if (i < end) {
      b.n = was[i].item - 1;
      b.from = was[i].piece;
      b.lead = was[i].lead > 0 ? was[i].lead : -1; // (its blank, met before it on the old line)
    } else {
      const f = was[i - 1];
      const next = f.kind === "box" || textOf(f.st).pre;
      b.n = next ? f.item : f.item - 1;
      b.from = next ? 0 : f.piece + 1;
    }
    return true;
  }

  // The old run's lines from its line `from` on, as the run's next lines, moved down by dy: its
  // entries, with the new boxes in them where they moved (runArrangedAs puts them in where not), and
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

  // ---- What the next scripts take --------------------------------------------------------------------------

  parts.lines = Object.freeze({
    arrange, arrangeAtHeight, arrangeWith, bottomOf, breakLines, FLEX_SLACK, lineAgainAt, lineEnd, measure, placeBlockKids,
    topOf,
  });
})(this);
