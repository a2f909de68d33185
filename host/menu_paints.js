// What the page overlay's styles paint, the first of the drawing's scripts (after the layout's,
// host/menu_again.js the last, before host/menu_drawing.js): what drawing needs of a style, read
// once and kept with its look (paintOf: opacity, visibility, colours, shadows, a style differing
// from its siblings' in colours alone read through theirs), and the ink a box's own rectangles
// are drawn with natively (inkOf). Takes colours and shadows from the styles, and the sides'
// colour properties from the measures.
//
// Sections, in order; each opens with a rule and its title:
//   What a style paints: colours, opacity, and the ink of a box's own rectangles (paintOf)
//   What the next scripts take
(function (global) {
  "use strict";

  const parts = global.KRMenuParts;
  if (!parts || !parts.again) return; // no styles or layout: the page has no overlay
  const { colourOf, lookOf, lower, rgbOf, shadowOf, SIDES } = parts.styles;
  const { BORDER_COLOURS } = parts.measures;

  const DEFAULT_TEXT = { r: 239, g: 230, b: 210, a: 1 }; // text in no colour of its own

  // ---- What a style paints: colours, opacity, and the ink of a box's own rectangles (paintOf) -------------

  // The parts of a style's ink, by number: those of a box's own rectangles in the order they are
  // drawn (its shadow, background, then top, bottom, left and right borders), which is the order
  // of their rows in what KRQuads.rects reads (boxInkOf; src/js/quad_vertices.h), then its
  // text's shadow. As bits (1 << part), the fields of a paint record to work out again
  // (textReadsOf, paintLike).
  const [INK_SHADOW, INK_BACKGROUND, INK_TOP, INK_BOTTOM, INK_LEFT, INK_RIGHT, INK_TEXT_SHADOW] = [0, 1, 2, 3, 4, 5, 6];
  const BOX_RECTS = 6; // the parts a box's own rectangles draw, INK_SHADOW to INK_RIGHT
  const BOX_RECT_BITS = (1 << BOX_RECTS) - 1;
  const SIDE_INK = [INK_TOP, INK_RIGHT, INK_BOTTOM, INK_LEFT]; // the sides' parts, in SIDES' order
  const SIDE_BITS = SIDE_INK.reduce((bits, part) => bits | (1 << part), 0);
  // The part each property of drawing alone but the text's colour, opacity and visibility colours.
  const INK_OF = new Map([
    ["box-shadow", INK_SHADOW], ["background-color", INK_BACKGROUND], ["text-shadow", INK_TEXT_SHADOW],
    ...BORDER_COLOURS.map((name, k) => [name, SIDE_INK[k]]),
  ]);

  // What KRQuads.rects draws a look's own rectangles with: for each of its parts (INK_SHADOW to
  // INK_RIGHT), whether it is drawn (shown, in a colour not see-through), its colour number and
  // alpha; then the shadow's move.
  const BOX_INK_FIELDS = BOX_RECTS * 3 + 2;

  const inkOf = (look) => (look.ink === null ? (look.ink = boxInkOf(look)) : look.ink);

  function boxInkOf(look) {
    const ink = new Float64Array(BOX_INK_FIELDS);
    const shadow = look.shadow;
    const drawn = [];
    drawn[INK_SHADOW] = shadow ? shadow.colour : null;
    drawn[INK_BACKGROUND] = look.background;
    for (let k = 0; k < 4; k++) drawn[SIDE_INK[k]] = look.sides[k];
    for (let r = 0; r < BOX_RECTS; r++) {
      const c = drawn[r];
      if (!look.visible || !c || !(c.a > 0)) continue;
      ink[r * 3] = 1;
      ink[r * 3 + 1] = c.rgb === undefined ? rgbOf(c) : c.rgb;
      ink[r * 3 + 2] = c.a;
    }
    if (shadow) {
      ink[BOX_RECTS * 3] = shadow.x;
      ink[BOX_RECTS * 3 + 1] = shadow.y;
    }
    return ink;
  }

  // A colour read for drawing, with its colour number worked out once.
  function drawnColour(c) {
    if (c !== null && c.rgb === undefined) c.rgb = rgbOf(c);
    return c;
  }

  // A style's opacity: its number where it is one, else 1.
  function opacityOf(s) {
    const text = lower(s.opacity);
    const own = Number(text);
    return text !== "" && Number.isFinite(own) ? own : 1;
  }

  // What drawing needs of a style, read from it once.
  function paintOf(s) {
    // (the look read straight where it is made: this runs for every box and word painted)
    const made = s.__look;
    const look = made === undefined ? lookOf(s) : made;
    let p = look.paint;
    if (p !== null) return p;
    // (a style differing from another in its place alone is drawn as that one, with its record)
    if (look.unplaced !== null) return (look.paint = paintOf(look.unplaced));
    if (look.like !== null) return (look.paint = paintLike(s, look.like, look.unlike));
    p = {
      opacity: opacityOf(s),
      visible: lower(s.visibility) !== "hidden",
      clips: lower(s.overflow) === "hidden",
      shadow: shadowOf(s, s["box-shadow"]),
      background: drawnColour(colourOf(s, s["background-color"])),
      sides: SIDES.map((side) => sideColourOf(s, side)),
      colour: drawnColour(colourOf(s, s.color) || DEFAULT_TEXT),
      textShadow: shadowOf(s, s["text-shadow"]),
      ink: null, // what KRQuads.rects draws its own rectangles with (boxInkOf), made when first drawn
      textReads: null, // the fields that read the text's colour (textReadsOf), when first asked for
    };
    look.paint = p;
    return p;
  }

  // A border side's colour: its own, else the text's.
  const sideColourOf = (s, side) => drawnColour(colourOf(s, s["border-" + side + "-color"] || "currentcolor"));

  // The fields of a paint record that may read the text's colour (the current colour, or a
  // variable that may hold it), as ink bits: the background, the sides (a side with no colour of
  // its own is in the text's) and both shadows.
  function textReadsOf(s) {
    const reads = (v) => v.includes("var(") || /currentcolor/i.test(v);
    let bits = 0;
    const background = s["background-color"];
    if (background !== undefined && reads(background)) bits |= 1 << INK_BACKGROUND;
    for (let k = 0; k < 4; k++) {
      const v = s[BORDER_COLOURS[k]];
      if (v === undefined || v === "" || reads(v)) bits |= 1 << SIDE_INK[k];
    }
    if (s["box-shadow"] !== undefined) bits |= 1 << INK_SHADOW;
    if (s["text-shadow"] !== undefined) bits |= 1 << INK_TEXT_SHADOW;
    return bits;
  }

  // What drawing needs of a style that differs from `like` in declarations of drawing alone,
  // `unlike` (an element's own colour over its siblings' style, styleOver): like's record with
  // the fields those declarations set worked out again, and where the text's colour changed those
  // that read it, not every field for every such style.
  function paintLike(s, like, unlike) {
    const base = paintOf(like);
    // (like's fields read through its record, those set here its own; what reads the text's
    // colour is asked of like's alone)
    const p = Object.create(base);
    let again = 0; // fields to work out again, as ink bits
    for (let k = 0; k < unlike.length; k += 2) {
      const name = unlike[k];
      if (name === "color") {
        if (s.color === like.color) continue;
        p.colour = drawnColour(colourOf(s, s.color) || DEFAULT_TEXT);
        if (base.textReads === null) base.textReads = textReadsOf(like);
        again |= base.textReads;
      } else if (name === "opacity") {
        p.opacity = opacityOf(s);
      } else if (name === "visibility") {
        p.visible = lower(s.visibility) !== "hidden";
      } else {
        const part = INK_OF.get(name);
        if (part !== undefined) again |= 1 << part;
      }
    }
    if (again & (1 << INK_BACKGROUND)) p.background = drawnColour(colourOf(s, s["background-color"]));
    if (again & SIDE_BITS) {
      p.sides = base.sides.slice();
      for (let k = 0; k < 4; k++) if (again & (1 << SIDE_INK[k])) p.sides[k] = sideColourOf(s, SIDES[k]);
    }
    if (again & (1 << INK_SHADOW)) p.shadow = shadowOf(s, s["box-shadow"]);
    if (again & (1 << INK_TEXT_SHADOW)) p.textShadow = shadowOf(s, s["text-shadow"]);
    // (the box's own rectangles are drawn as like's where their colours and its visibility are
    // like's)
    p.ink = (again & BOX_RECT_BITS) === 0 && p.visible === base.visible ? inkOf(base) : null;
    return p;
  }

  // ---- What the next scripts take --------------------------------------------------------------------------

  parts.paints = Object.freeze({
    inkOf, paintOf,
  });
})(this);
