// Labels moved every frame moved and placed again natively: a page that moves 150 absolutely
// placed labels by their sides each frame has each one's place put in its style, its box
// moved, its place read, its width found to hold and its place summed, steps that cost some tens
// of thousands of instructions a label in script. Given
// to the host scripts as the global KRPlaces (not enumerable).
#pragma once

#include <qjs/quickjs.h>

#include "common/result.h"

namespace js {

// Installs KRPlaces.moved(abs, from, pw, ph, top, left, anyWidth, retext): the absolutely placed boxes
// abs[from], abs[from + 1], … of a holder of inner width pw and height ph whose borders are
// `top` and `left`, each placed again as the overlay's arrangeAbs places it where it is kept as
// it was (its placing record's style its own) or was placed last with the same layout, by one
// side of each axis at most, shrinking to its content, and only moved since (movedLoose: its left,
// top, right and bottom plain pixels or none, no two of an axis, its width found to hold as
// arrange's answers kept with it give it, its translate the one its look holds or a plain one
// read), or, where `retext` holds the
// overlay's [wordsOf, oneLineOf, TextEntry.prototype, Arranged, Arranged.prototype], made again
// over its new text since it was placed last (a damage number rewritten) and placed as
// retextLoose places it where that text is one word on the one line of its box before, as high
// (its word's entry, its run's line and what it was arranged with made as the script makes
// them). Gives the index of the first box it
// leaves to the script, having changed nothing of it (abs.length where none), or -1 less that
// index where a max-content width it took read the width it was asked against (maxW then notes
// that); `anyWidth` is the script's mark of edges the same against any width.
//
// And KRPlaces.walked(children, from, el, st, holder, items, generation, paint, noBoxes, retext): the
// children children[from], … of an element `el` styled `st` that the overlay's walk (host/
// menu_keeping.js) goes through, not made again from nothing, none of its rules asking for a
// place, each one whose place alone was written (its mark CHANGED.PLACE alone), absolutely placed,
// kept for `generation` in the style placedStyle keeps for it, moved as the walk moves it: its
// place put in that style from its inline style's left, top, right, bottom and transform
// (placeFrom, where each is a text put as it is or not written), its box moved in paint
// `paint` and pushed on holder.abs (a list made for it where that is `noBoxes`); where `retext`
// holds the overlay's [Box.prototype, Run.prototype, TextItem.prototype], one whose one plain
// (ASCII) text was put out for another too (CHANGED.CHILDREN besides), its kept box one run of
// that text alone, moved so and its box made again over the new text as textAgain makes it (the
// kept one where the text is the same). Gives the index
// of the first child it leaves to the script, having changed nothing of it.
//
// And KRPlaces.movedAlone(el, st, generation, paint): an absolutely placed element `el` under the
// parent's style `st`, kept for `generation` in the style placedStyle keeps for it, moved as the
// overlay's movedAlone moves it (its place put in that style as walked puts it, its box moved in
// paint `paint`); false, having changed nothing, where it isn't so (movedAlone then takes it: a
// damage number whose text and place were written). Fails only with the engine's error text.
Result<void> install_label_places(JSContext* ctx);

}  // namespace js
