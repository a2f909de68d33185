// The 2D drawing context of a page's canvas elements, drawn into a pixel store of its own. The
// script keeps the rules; the current path, the drawing calls and the state (the styles,
// globalAlpha, the composite operation, the transform, the line width, smoothing, the clip, the
// font and text placing as set), with save()'s stack of it, are native, as is the per-pixel work
// (KRPixels, given by the page host). Pixels are kept as a browser keeps them (8 bits,
// premultiplied by alpha) and read out as a browser gives them. Nothing here throws for the page's
// sake: bad numbers draw nothing, bad styles are refused.
//
// Sections, in order; each opens with "// ---- " and its title:
//   colours; ImageData; gradients and patterns; the context; state properties; transform;
//   styles; rectangles; polygons; paths; pixels; pictures; what is not drawn
(function (global) {
  "use strict";

  const N = global.KRPixels;

  // Sides beyond these would ask for gigabytes; a canvas is clamped to them instead of failing.
  const MAX_SIDE = 16384;
  const MAX_PIXELS = 1 << 26;

  const BLACK = "#000000";
  const LINEAR = "linear";
  const REPEAT = "repeat";

  const NOTE_TEXT = "text";
  const NOTE_WEBGL = "a WebGL canvas drawn into a 2D one";

  function note(ctx, what) {
    if (ctx.said[what]) return;
    ctx.said[what] = true;
    const kr = global.KR;
    if (kr && typeof kr.log === "function") kr.log("info", "canvas 2D: " + what + " isn't drawn yet");
  }

  // ---- colours ----

  const NAMES = {
    black: [0, 0, 0, 1], white: [255, 255, 255, 1], transparent: [0, 0, 0, 0],
    red: [255, 0, 0, 1], green: [0, 128, 0, 1], blue: [0, 0, 255, 1], yellow: [255, 255, 0, 1],
    gray: [128, 128, 128, 1], grey: [128, 128, 128, 1], orange: [255, 165, 0, 1],
    cyan: [0, 255, 255, 1], magenta: [255, 0, 255, 1],
  };
  const HEX_SHORT = /^#([0-9a-f]{3,4})$/;
  const HEX_LONG = /^#([0-9a-f]{6}|[0-9a-f]{8})$/;
  const NUM = "([-0-9.]+%?)";
  const SEP = "(?:\\s*,\\s*|\\s+)";
  const RGB = new RegExp("^rgba?\\(\\s*" + NUM + SEP + NUM + SEP + NUM +
    "(?:(?:\\s*[,/]\\s*|\\s+)" + NUM + ")?\\s*\\)$");

  const colours = new Map();

  // A number from what the page gave, as unary plus reads it, but NaN where that would throw
  // (a symbol, a BigInt, an object whose valueOf throws): nothing here throws for the page's sake.
  function num(v) {
    if (typeof v === "number") return v;
    try {
      return +v;
    } catch (e) {
      return NaN;
    }
  }

  // Text from what the page gave, or null where making it would throw.
  function str(v) {
    try {
      return String(v);
    } catch (e) {
      return null;
    }
  }

  function clamp(v, lo, hi) { return v < lo ? lo : v > hi ? hi : v; }

  function colourNumber(token) {
    const percent = token.endsWith("%");
    const v = Number(percent ? token.slice(0, -1) : token);
    return Number.isFinite(v) ? { v, percent } : null;
  }

  function readColour(text) {
    let m = HEX_SHORT.exec(text);
    if (m) {
      const h = m[1], d = (i) => parseInt(h[i] + h[i], 16);
      return [d(0), d(1), d(2), h.length === 4 ? d(3) / 255 : 1];
    }
    m = HEX_LONG.exec(text);
    if (m) {
      const h = m[1], d = (i) => parseInt(h.substr(i * 2, 2), 16);
      return [d(0), d(1), d(2), h.length === 8 ? d(3) / 255 : 1];
    }
    m = RGB.exec(text);
    if (m) {
      const out = [];
      for (let i = 1; i <= 3; i++) {
        const n = colourNumber(m[i]);
        if (!n) return null;
        out.push(Math.round(clamp(n.percent ? n.v * 255 / 100 : n.v, 0, 255)));
      }
      if (m[4] === undefined) {
        out.push(1);
      } else {
        const n = colourNumber(m[4]);
        if (!n) return null;
        out.push(clamp(n.percent ? n.v / 100 : n.v, 0, 1));
      }
      return out;
    }
    return Object.prototype.hasOwnProperty.call(NAMES, text) ? NAMES[text].slice() : null;
  }

  // [r, g, b, alpha 0..1] or null when the text is no colour.
  function colour(value) {
    if (typeof value !== "string") return null;
    const known = colours.get(value);
    if (known !== undefined) return known;
    if (colours.size > 4096) colours.clear();
    const c = readColour(value.trim().toLowerCase());
    colours.set(value, c);
    return c;
  }

  // ---- ImageData ----

  function side(v) {
    v = Math.trunc(num(v));
    return v > 0 ? Math.min(v, MAX_SIDE) : 0;
  }

  // Width and height whose pixel count stays within MAX_PIXELS.
  function area(w, h) {
    if (w * h > MAX_PIXELS) h = Math.floor(MAX_PIXELS / w);
    return [w, h];
  }

  function ImageData(a, b, c) {
    let w, h, data = null;
    if (a !== null && typeof a === "object" && typeof a.length === "number") {
      w = side(b);
      h = c !== undefined ? side(c) : (w > 0 ? side(Math.floor(a.length / 4 / w)) : 0);
      data = a;
    } else {
      w = side(a);
      h = side(b);
    }
    [w, h] = area(w, h);
    this.width = w;
    this.height = h;
    if (data instanceof Uint8ClampedArray && data.length === w * h * 4) {
      this.data = data;
    } else {
      this.data = new Uint8ClampedArray(w * h * 4);
      if (data) this.data.set(Array.prototype.slice.call(data, 0, w * h * 4));
    }
  }

  // ---- gradients and patterns ----

  function Gradient(kind, nums) {
    this.kind = kind;
    this.nums = nums;
    this.stops = [];
    this.table = null;
  }
  Gradient.prototype.addColorStop = function (offset, text) {
    const c = colour(text);
    offset = num(offset);
    if (!c || Number.isNaN(offset)) return;
    offset = clamp(offset, 0, 1);
    let i = this.stops.length;
    while (i > 0 && this.stops[i - 1].offset > offset) i--;
    this.stops.splice(i, 0, { offset, colour: c });
    this.table = null;
  };

  // The tables last made, by their stops: a page that makes its gradients anew every frame (a glow
  // a frame, the same stops at another place) takes the table it made before, which is never
  // written after it is made. The oldest goes when there are more than TABLES_KEPT.
  const TABLES_KEPT = 8;
  const tablesMade = new Map();

  // A gradient's table of 1024 premultiplied colours, made natively from its stops.
  function buildTable(stops) {
    let key = "";
    for (const s of stops) key += s.offset + " " + s.colour.join(" ") + ";";
    const kept = tablesMade.get(key);
    if (kept) return kept;
    const t = makeTable(stops);
    if (tablesMade.size >= TABLES_KEPT) tablesMade.delete(tablesMade.keys().next().value);
    tablesMade.set(key, t);
    return t;
  }

  function makeTable(stops) {
    const n = stops.length, offsets = new Float64Array(n), cols = new Float64Array(4 * n);
    for (let i = 0; i < n; i++) {
      const c = stops[i].colour;
      offsets[i] = stops[i].offset;
      cols[4 * i] = c[0];
      cols[4 * i + 1] = c[1];
      cols[4 * i + 2] = c[2];
      cols[4 * i + 3] = c[3];
    }
    // the colours, then each one's share of the pixel under it, then both as floats, then the
    // pixels of those that hide what is under them and where 'lighter' can add those (see
    // src/raster/raster.h)
    const t = new Float64Array(N.tableSize);
    N.table(offsets, cols, t);
    return t;
  }

  function Pattern(source, repetition) {
    this.source = source;
    const t = repetition === undefined || repetition === null ? "" : str(repetition);
    this.repetition = t ? t : REPEAT;
  }
  Pattern.prototype.setTransform = function () {};

  // ---- the context ----

  // The inverse of transform m, or null when it cannot be inverted.
  function invert(m) {
    const det = m[0] * m[3] - m[1] * m[2];
    if (det === 0 || !Number.isFinite(det)) return null;
    const a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
    return [a, b, c, d, -(a * m[4] + c * m[5]), -(b * m[4] + d * m[5])];
  }

  // Whether the options ask for a canvas without alpha, read as a browser reads them.
  function opaqueAsked(options) {
    try {
      return options !== null && typeof options === "object" && options.alpha !== undefined && !options.alpha;
    } catch (e) {
      return false;
    }
  }

  // A context is made natively: it holds its current path, which its path calls (native, from
  // N.pathCalls) build (see src/raster/path.h), and the state its drawing calls (native, from
  // N.contextCalls) read (src/js/pixels_context.h). Its version (native, read only) counts every
  // change of the pixels (drawing, putImageData, clearRect, a new size), so the capture can tell a
  // picture that changed from one that did not.
  function C2D(canvas, options) {
    const self = N.context(proto);
    self.canvas = canvas;
    // Opaque, as a browser makes a context with alpha false: every pixel keeps alpha 255.
    self.opaque = opaqueAsked(options);
    self.said = {};
    self.fillStyle = BLACK;
    self.strokeStyle = BLACK;
    self.__store();
    return self;
  }

  const proto = C2D.prototype;
  Object.assign(proto, N.pathCalls, N.contextCalls, N.stateCalls);
  N.defineState(proto);
  // The path as a list of { pts, closed } in device pixels, for looking into it.
  Object.defineProperty(proto, "path", { get() { return N.subpaths(this); }, configurable: true });

  proto.__store = function () {
    const c = this.canvas;
    const [w, h] = c ? area(side(c.width), side(c.height)) : [0, 0];
    try {
      this.px = new Uint8ClampedArray(w * h * 4);
      this.W = w;
      this.H = h;
    } catch (e) {
      this.px = new Uint8ClampedArray(0);
      this.W = 0;
      this.H = 0;
    }
    // An opaque canvas starts black.
    if (this.opaque) for (let i = 3; i < this.px.length; i += 4) this.px[i] = 255;
    N.store(this, this.px, this.W, this.H, this.opaque);
  };

  proto.__resize = function () {
    this.__store();
    this.resetTransform();
    N.forgetSaved(this);
    this.beginPath();
  };

  // ---- state properties ----

  // fillStyle, strokeStyle, globalAlpha, globalCompositeOperation, lineWidth, lineJoin, lineCap,
  // miterLimit, imageSmoothingEnabled, font, textAlign and textBaseline are native (N.defineState,
  // above).

  // ---- transform ----

  // save, restore, translate, rotate, scale, transform, setTransform and resetTransform are native
  // (N.stateCalls, taken by the prototype above); the path's calls take their points through the
  // transform natively too.
  proto.getTransform = function () {
    const m = N.matrix(this);
    return { a: m[0], b: m[1], c: m[2], d: m[3], e: m[4], f: m[5] };
  };

  // ---- styles ----

  proto.createLinearGradient = function (x0, y0, x1, y1) {
    return new Gradient(LINEAR, [num(x0), num(y0), num(x1), num(y1)]);
  };
  proto.createRadialGradient = function (x0, y0, r0, x1, y1, r1) {
    return new Gradient("radial", [num(x0), num(y0), num(r0), num(x1), num(y1), num(r1)]);
  };
  proto.createPattern = function (source, repetition) {
    return new Pattern(source, repetition);
  };

  // A paint as the native side takes it: its kind (0 solid, 1 linear, 2 radial, 3 pattern), its
  // numbers and its table or source pixels (see src/raster/raster.h).
  function solidPaint(r, g, b, a) {
    return { kind: 0, num: new Float64Array([r, g, b, a]), data: null };
  }

  // Paints of colour texts, which never change, kept as the colours are (undefined for a text
  // that is no colour); the native side keeps each context's colours' numbers too, asking
  // __solid for one it has not met.
  const solids = new Map();
  function solidOf(text) {
    let p = solids.get(text);
    if (p !== undefined || solids.has(text)) return p;
    const c = colour(text);
    p = c ? solidPaint(c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3] * 255) : undefined;
    if (solids.size > 4096) solids.clear();
    solids.set(text, p);
    return p;
  }

  proto.__solid = function (text) {
    const p = solidOf(text);
    return p ? p.num : undefined;
  };

  // The paint of a style for one drawing call, for a style that is no colour text; null paints
  // nothing at all.
  proto.__paint = function (style) {
    if (typeof style === "string") return solidOf(style) || solidOf(BLACK);
    if (style instanceof Gradient) {
      const inv = invert(N.matrix(this));
      if (!inv) return null;
      if (!style.table) style.table = buildTable(style.stops);
      const n = style.nums;
      if (style.kind === LINEAR) {
        // t is affine in the device point: t = t0 + tx * x + ty * y
        const dx = n[2] - n[0], dy = n[3] - n[1], len = dx * dx + dy * dy;
        const ux = len === 0 ? 0 : dx / len, uy = len === 0 ? 0 : dy / len;
        const tx = inv[0] * ux + inv[1] * uy, ty = inv[2] * ux + inv[3] * uy;
        const t0 = (inv[4] - n[0]) * ux + (inv[5] - n[1]) * uy;
        return { kind: 1, num: new Float64Array([t0, tx, ty, tx === 0 ? 1 : 0]), data: style.table };
      }
      return { kind: 2, num: new Float64Array(inv.concat(n)), data: style.table };
    }
    if (style instanceof Pattern) {
      const inv = invert(N.matrix(this));
      if (!inv) return null;
      const src = style.source && style.source.__ctx;
      if (!(src instanceof C2D) || src.W === 0 || src.H === 0) return solidPaint(0, 0, 0, 0);
      const rep = style.repetition;
      const wrapX = rep === REPEAT || rep === "repeat-x", wrapY = rep === REPEAT || rep === "repeat-y";
      return {
        kind: 3,
        num: new Float64Array(inv.concat([src.W, src.H, wrapX ? 1 : 0, wrapY ? 1 : 0])),
        data: src === this ? this.px.slice() : src.px,
      };
    }
    return solidPaint(0, 0, 0, 255);
  };

  // ---- rectangles ----

  // fillRect, clearRect and strokeRect are native (N.contextCalls, taken by the prototype above):
  // laid through the transform the path calls take, a turned rectangle as a polygon.

  // ---- paths ----

  // beginPath, moveTo, lineTo, closePath, rect, arc, quadraticCurveTo and bezierCurveTo are
  // native (N.pathCalls, taken by the prototype above).

  // As in a browser, a path call with a number that is not finite is left out.
  function finite() {
    for (let i = 0; i < arguments.length; i++) if (!Number.isFinite(num(arguments[i]))) return false;
    return true;
  }

  proto.ellipse = function (x, y, rx, ry, rotation, a0, a1, ccw) {
    if (!finite(x, y, rx, ry, rotation, a0, a1) || rx < 0 || ry < 0) return;
    this.save();
    this.translate(x, y);
    this.rotate(rotation);
    this.scale(rx, ry);
    this.arc(0, 0, 1, a0, a1, ccw);
    this.restore();
  };

  // fill, stroke and clip are native too (N.contextCalls): a stroke is each subpath's outline with
  // its joins and caps, all filled together so overlaps paint once; a clip limits every drawing
  // after it (putImageData aside) to the path's inside, anti-aliased, until the state saved
  // before it is restored or the canvas is given a size.

  // ---- pixels ----

  proto.getImageData = function (x, y, w, h) {
    x = Math.trunc(num(x)) || 0; y = Math.trunc(num(y)) || 0;
    const img = new ImageData(w, h);
    N.read(this.px, this.W, this.H, img.data, img.width, img.height, x, y);
    return img;
  };

  proto.putImageData = function (img, dx, dy) {
    if (!img || !img.data) return;
    dx = Math.trunc(num(dx)) || 0; dy = Math.trunc(num(dy)) || 0;
    const iw = side(img.width), ih = side(img.height);
    let data = img.data;
    if (data.length < iw * ih * 4) return;
    // Anything but the clamped bytes an ImageData holds is read as the store would write it.
    if (!(data instanceof Uint8ClampedArray)) data = Uint8ClampedArray.from(Array.prototype.slice.call(data, 0, iw * ih * 4));
    N.changed(this);
    N.write(this.px, this.W, this.H, this.opaque, data, iw, ih, dx, dy);
  };

  proto.createImageData = function (w, h) {
    if (w !== null && typeof w === "object") return new ImageData(w.width, w.height);
    return new ImageData(w, h);
  };

  // The picture as the GPU is given it: not premultiplied, alpha 255 when opaque; written into
  // `into` when that is a Uint8Array of the store's length, else into a new one.
  proto.__rgba = function (opaque, into) {
    const out = into instanceof Uint8Array && into.length === this.px.length ? into : new Uint8Array(this.px.length);
    N.rgba(this.px, out, !!opaque);
    return out;
  };

  // ---- pictures ----

  // drawImage is native (N.contextCalls): a picture from another 2D canvas, or from a snapshot
  // of this one; a source of any other kind comes here.
  proto.__notDrawn = function (source) {
    if (source.__kind === "webgl") note(this, NOTE_WEBGL);
  };

  // ---- what is not drawn ----

  function fontPixels(font) {
    const m = /(\d+(?:\.\d+)?|\.\d+)px/.exec(font);
    return m ? Number(m[1]) : 10;
  }

  proto.fillText = function () { note(this, NOTE_TEXT); };
  proto.strokeText = function () { note(this, NOTE_TEXT); };
  proto.measureText = function (t) {
    const px = fontPixels(this.font);
    return {
      width: Array.from(str(t) || "").length * px * 0.6,
      actualBoundingBoxAscent: px * 0.8,
      actualBoundingBoxDescent: px * 0.2,
    };
  };
  proto.isPointInPath = function () { return false; };
  proto.setLineDash = function () {};
  proto.getLineDash = function () { return []; };

  function define(name, value) {
    Object.defineProperty(global, name, { value, writable: true, configurable: true, enumerable: false });
  }
  define("KRCanvas2D", C2D);
  define("CanvasGradient", Gradient);
  define("CanvasPattern", Pattern);
  define("ImageData", ImageData);
})(globalThis);
