// The draw capture. Mur3D draws on a WebGL context that draws nothing; this script wraps Mur3D's
// own drawing methods so that each does its work unchanged and is then written down as one command
// of 32-bit words, with the matrices and light it was drawn with, read from Mur3D's arrays at that
// moment. Meshes and pictures are sent once, when made or changed, under numbers the native side
// keeps them by. After each tick the page host calls KRTap.take(), which hands over everything
// written since the last take and starts the next frame.
(function (global) {
  "use strict";

  const Mur3D = global.Mur3D;
  if (!Mur3D || !Mur3D.GL) return;

  const OP = Object.freeze({
    frame: 1, begin: 2, air: 3, dome: 4, still: 5, lit: 6, moved: 7, through: 8, fx: 9, shadows: 10,
    shadowsOff: 11, caster: 12, shadowsDone: 13, bloom: 14, grade: 15, ui: 16, mesh: 17, free: 18,
    picture: 19, unpicture: 20, unsupported: 21, overlay: 22,
  });
  const UNSUPPORTED = Object.freeze({ glow: 1, sea: 2, sky: 3, water: 4, "begin-rect": 5, mirror: 6 });
  const WRAP = { clamp: 0, repeat: 1 };
  const FILT = { linear: 0, nearest: 1, mip: 2 };

  const WRONG_LENGTH = "KRTap: the last command's length was wrong";
  const VERTEX_BYTES = 20;
  // The host's own pictures, numbered apart from the page's (the renderer never refuses them
  // because of the page's): the overlay's letter sheet, the game's carried 2D canvas, the grid
  // renderer's screen.
  const OVERLAY_SHEET = 1 << 30;
  const GAME_CANVAS = OVERLAY_SHEET + 1;
  const GRID_SCREEN = OVERLAY_SHEET + 2;

  // ---- The stream ---------------------------------------------------------------------------------

  // The stream and the numbers live as long as the page, in one state that a second load of this
  // script (a page that loads Mur3D twice) takes over, so renderers made with either Mur3D write
  // into the one stream that is taken, and no number is given out twice.
  const KEEP = Symbol.for("KRTap stream");
  let S = global[KEEP];
  if (!S) {
    const buf = new ArrayBuffer(1 << 18);
    S = {
      buf,
      F: new Float32Array(buf),
      I: new Int32Array(buf),
      n: 0, // words written since the last take
      end: 0, // where the command being written must end
      data: [], // this take's byte blocks
      lent: [], // places in data of canvas stores lent to the take, copied as it is filled
      straight: [], // beside each: whether that store is premultiplied
      open: false, // a frame began since the last take
      nextMesh: 1,
      nextPic: 1,
      overlayPic: { __kr: 0 },
      wrapped: new WeakSet(), // prototypes already wrapped
    };
    Object.defineProperty(global, KEEP, { value: S });
  }

  function room(k) {
    if (S.n + k <= S.I.length) return;
    const bytes = Math.max(S.buf.byteLength * 2, (S.n + k) * 8);
    const grown = new ArrayBuffer(bytes);
    new Int32Array(grown).set(S.I.subarray(0, S.n));
    S.buf = grown;
    S.F = new Float32Array(grown);
    S.I = new Int32Array(grown);
  }

  function cmd(op, len) {
    if (S.n !== S.end) throw new Error(WRONG_LENGTH + " (" + S.n + ", not " + S.end + ")");
    room(len + 1);
    S.I[S.n++] = op + len * 256;
    S.end = S.n + len;
  }

  const w = (x) => {
    S.F[S.n++] = x;
  };
  const wi = (x) => {
    S.I[S.n++] = x;
  };
  // A number member, or d when it is absent.
  const or = (x, d) => (x === undefined || x === null ? d : x);
  function v3(a, d) {
    for (let k = 0; k < 3; k++) w(a ? or(a[k], d) : d);
  }
  function m16(m) {
    if (m) {
      for (let k = 0; k < 16; k++) w(m[k]);
      wi(1);
    } else {
      for (let k = 0; k < 16; k++) w(0);
      wi(0);
    }
  }
  function put(bytes) {
    S.data.push(bytes);
    return S.data.length - 1;
  }

  // A copy of the first `count` bytes (at most all there are) of an array buffer or a view.
  function copyBytes(from, count) {
    let all;
    if (from instanceof ArrayBuffer) all = new Uint8Array(from);
    else if (from && ArrayBuffer.isView(from)) all = new Uint8Array(from.buffer, from.byteOffset, from.byteLength);
    else all = new Uint8Array(0);
    return all.slice(0, Math.max(0, Math.min(all.length, count)));
  }

  const idOf = (thing) => (thing && thing.__kr) || 0;
  const hasVertices = (h) => !!h && h.n > 0 && idOf(h) > 0;

  // ---- Pictures -------------------------------------------------------------------------------------

  // The canvas's 2D context, when it has one (a canvas element keeps its one context and its kind).
  function context2d(c) {
    if (!c || c.__kind !== "2d" || !c.__ctx) return null;
    return c.__ctx;
  }

  // The canvas's RGBA pixels, not premultiplied, at least one pixel; opaque makes every alpha 255.
  function canvasPixels(c, opaque) {
    const width = Math.max(1, (c && c.width) | 0);
    const height = Math.max(1, (c && c.height) | 0);
    const ctx = context2d(c);
    let px;
    if (ctx) {
      // (a view of the new ImageData's bytes: a copy from the clamped kind is made byte by byte)
      const data = ctx.getImageData(0, 0, width, height).data;
      px = new Uint8Array(data.buffer, data.byteOffset, data.length);
    } else {
      px = new Uint8Array(width * height * 4);
    }
    if (opaque) for (let k = 3; k < px.length; k += 4) px[k] = 255;
    return { px, width, height };
  }

  // Another canvas's red, un-premultiplied and stretched to width x height, becomes the alpha.
  function alphaFrom(px, width, height, c) {
    const ctx = context2d(c);
    const aw = ctx ? (ctx.px ? ctx.W : c.width) | 0 : 0;
    const ah = ctx ? (ctx.px ? ctx.H : c.height) | 0 : 0;
    if (!ctx || aw < 1 || ah < 1) {
      for (let k = 3; k < px.length; k += 4) px[k] = 255;
      return;
    }
    // The store is premultiplied; a context without one hands out straight pixels.
    const store = ctx.px || ctx.getImageData(0, 0, aw, ah).data;
    const straight = !ctx.px;
    for (let y = 0; y < height; y++) {
      const sy = Math.min(ah - 1, Math.floor(((y + 0.5) * ah) / height));
      for (let x = 0; x < width; x++) {
        const sx = Math.min(aw - 1, Math.floor(((x + 0.5) * aw) / width));
        const at = (sy * aw + sx) * 4;
        const red = store[at];
        const a = store[at + 3];
        let alpha;
        if (straight) alpha = red;
        else alpha = a === 0 ? 0 : Math.min(255, Math.floor((red * 255) / a + 0.5));
        px[(y * width + x) * 4 + 3] = alpha;
      }
    }
  }

  // A picture command: its number, the block of its pixels, its size, wraps and filters.
  // Gives the block's place in the take.
  function pictureWords(id, px, width, height, wrapS, wrapT, mag, min) {
    const at = put(px);
    cmd(OP.picture, 8);
    wi(id);
    wi(at);
    wi(width);
    wi(height);
    wi(wrapS);
    wi(wrapT);
    wi(mag);
    wi(min);
    return at;
  }

  // A picture made again for the same texture lets go of the number it had, so the native side
  // does not keep every copy.
  function pictureCommand(tex, px, width, height, wrapS, wrapT, mag, min) {
    if (idOf(tex)) unpicture(tex);
    tex.__kr = S.nextPic++;
    pictureWords(tex.__kr, px, width, height, wrapS, wrapT, mag, min);
  }

  function unpicture(tex) {
    cmd(OP.unpicture, 1);
    wi(tex.__kr);
    tex.__kr = 0;
  }

  // ---- Commands of a frame ------------------------------------------------------------------------------

  const viewHeight = (g) => g.vh || (g.canvas ? g.canvas.height : 0);

  function air(g) {
    const L = g.L || {};
    cmd(OP.air, 28);
    v3(L.sun, 0);
    v3(L.sunCol, 0);
    v3(L.amb, 0);
    v3(L.ground, 0);
    v3(L.fogCol, 0);
    v3(L.fogSun, 0);
    const fog = L.fog || [];
    w(or(fog[0], 0));
    w(or(fog[1], 0));
    w(or(g.held, 8));
    v3(g.tint, 1);
    w(or(g.flip, 0));
    w(or(g.windT, 0));
    w(or(g.windy, 0));
    w(or(g.windG, 1.6));
  }

  function unsupported(what) {
    cmd(OP.unsupported, 1);
    wi(what);
  }

  function frameCommand(g) {
    const gl = g.gl;
    const attrs = gl && typeof gl.getContextAttributes === "function" ? gl.getContextAttributes() : null;
    const samples = gl && typeof gl.getParameter === "function" ? gl.getParameter(gl.SAMPLES) : 0;
    cmd(OP.frame, 4);
    wi(g.canvas ? g.canvas.width : 0);
    wi(g.canvas ? g.canvas.height : 0);
    wi(attrs && attrs.antialias ? 1 : 0);
    wi(samples | 0);
  }

  function drawCommand(op, h, m, r, gr, b, glow, rim) {
    cmd(op, op === OP.moved ? 23 : 22);
    wi(idOf(h));
    m16(m);
    w(or(r, 1));
    w(or(gr, 1));
    w(or(b, 1));
    w(or(glow, 0));
    if (op === OP.moved) w(or(rim, 0));
  }

  // What each wrapped method writes after Mur3D's own method ran: (result, arguments), `this` the GL.
  const AFTER = {
    upload(h, [mesh, dynamic]) {
      if (h && typeof h === "object") meshCommand(h, mesh, dynamic ? 1 : 0);
    },
    update(r, [h, mesh]) {
      if (h && typeof h === "object") meshCommand(h, mesh, 1);
    },
    picture(tex, [canvas, o]) {
      if (!tex || typeof tex !== "object") return;
      const opt = o || {};
      let px;
      let width;
      let height;
      if (opt.data) {
        width = opt.data[1] | 0;
        height = opt.data[2] | 0;
        px = copyBytes(opt.data[0], width * height * 4);
      } else {
        ({ px, width, height } = canvasPixels(canvas, !opt.rgba && !opt.alpha));
        if (opt.alpha) alphaFrom(px, width, height, opt.alpha);
      }
      const across = opt.repeat || opt.round ? WRAP.repeat : WRAP.clamp;
      const down = opt.repeat ? WRAP.repeat : WRAP.clamp;
      const mag = opt.nearest ? FILT.nearest : FILT.linear;
      const min = opt.mip ? FILT.mip : opt.nearest ? FILT.nearest : FILT.linear;
      pictureCommand(tex, px, width, height, across, down, mag, min);
    },
    texture(tex, [canvas, mip]) {
      if (!tex || typeof tex !== "object") return;
      const { px, width, height } = canvasPixels(canvas, true);
      pictureCommand(tex, px, width, height, WRAP.clamp, WRAP.clamp, FILT.linear, mip ? FILT.mip : FILT.linear);
    },
    begin(r, args) {
      if (!S.open) {
        S.open = true;
        frameCommand(this);
      }
      const rect = args[10];
      if (rect !== undefined && rect !== null) unsupported(UNSUPPORTED["begin-rect"]);
      cmd(OP.begin, 40);
      for (let k = 0; k < 16; k++) w(this.vp[k]);
      for (let k = 0; k < 16; k++) w(this.skyVP[k]);
      v3(this.eye, 0);
      v3(this.L ? this.L.fogCol : null, 0);
      w(or(this.fov, 0));
      wi(viewHeight(this));
      air(this);
    },
    light() {
      if (S.open) air(this);
    },
    hold() {
      if (S.open) air(this);
    },
    shine() {
      if (S.open) air(this);
    },
    wind() {
      if (S.open) air(this);
    },
    mirror(r, [on]) {
      if (!S.open) return;
      if (on === true) unsupported(UNSUPPORTED.mirror);
      air(this);
    },
    still(r, [h]) {
      if (!hasVertices(h)) return;
      cmd(OP.still, 1);
      wi(idOf(h));
    },
    lit(r, [h, m, red, green, blue, glow]) {
      if (hasVertices(h)) drawCommand(OP.lit, h, m, red, green, blue, glow);
    },
    moved(r, [h, m, red, green, blue, glow, rim]) {
      if (hasVertices(h)) drawCommand(OP.moved, h, m, red, green, blue, glow, rim);
    },
    shadows(began) {
      const sh = this.sh;
      if (began && sh) {
        cmd(OP.shadows, 20);
        wi(sh.size | 0);
        for (let k = 0; k < 16; k++) w(sh.lvp[k]);
        w(or(sh.dark, 0));
        w(or(sh.bias, 0));
        w(or(sh.k, 0));
      } else {
        cmd(OP.shadowsOff, 0);
      }
    },
    shadowsDone() {
      if (!this.sh) return;
      cmd(OP.shadowsDone, 1);
      wi(this.sh.on ? 1 : 0);
    },
    through(r, [on]) {
      cmd(OP.through, 1);
      wi(on ? 1 : 0);
    },
    dome(r, [tex, turn]) {
      cmd(OP.dome, 3);
      wi(idOf(this.domeH));
      wi(idOf(tex));
      w(or(turn, 0));
    },
    fx(r, [h, mesh, points, from, count]) {
      if (!hasVertices(h)) return;
      const dot = points ? (points * viewHeight(this)) / 2 / Math.tan(this.fov / 2) : 0;
      cmd(OP.fx, 5);
      wi(idOf(h));
      wi(points ? 1 : 0);
      w(dot);
      wi(or(from, 0));
      wi(or(count, h.n));
    },
    bloom(drawn, [o]) {
      if (drawn !== true) return;
      const opt = o || {};
      const pure = opt.pure;
      cmd(OP.bloom, 7);
      w(or(opt.from, 0.62));
      w(or(opt.to, 0.95));
      w(pure ? or(pure[0], -1) : -1);
      w(pure ? or(pure[1], 0) : 0);
      w(or(opt.power, 0.8));
      w(opt.size || 0.25);
      w(or(opt.wide, 0));
    },
    grade(drawn, [o]) {
      if (drawn !== true) return;
      const opt = o || {};
      cmd(OP.grade, 10);
      w(or(opt.gain, 1));
      w(or(opt.curve, 0));
      w(or(opt.colour, 1));
      w(or(opt.edge, 0));
      v3(opt.warm, 1);
      v3(opt.cool, 1);
    },
  };

  function meshCommand(h, mesh, dynamic) {
    if (!idOf(h)) h.__kr = S.nextMesh++;
    const count = mesh ? mesh.n | 0 : 0;
    const at = put(copyBytes(mesh ? mesh.buf : null, count * VERTEX_BYTES));
    cmd(OP.mesh, 4);
    wi(h.__kr);
    wi(at);
    wi(count);
    wi(dynamic);
  }

  // A prototype is wrapped once, however often the script runs.
  function fresh(proto) {
    if (!proto || S.wrapped.has(proto)) return false;
    S.wrapped.add(proto);
    return true;
  }

  // The method `name` of `proto` runs as it did, then `after` writes it down.
  function wrapAfter(proto, name, after) {
    const own = proto[name];
    if (typeof own !== "function") return;
    proto[name] = function (...args) {
      const result = own.apply(this, args);
      after.call(this, result, args);
      return result;
    };
  }

  const P = Mur3D.GL.prototype || Mur3D.GL;
  if (fresh(P)) wrapRenderer();

  function wrapRenderer() {
    for (const name of Object.keys(AFTER)) wrapAfter(P, name, AFTER[name]);

    // A caster is written only when Mur3D counted one more.
    const ownCaster = P.caster;
    if (typeof ownCaster === "function") {
      P.caster = function (h, m, ...rest) {
        const before = this.sh ? this.sh.n : 0;
        const result = ownCaster.call(this, h, m, ...rest);
        if (this.sh && this.sh.n > before && idOf(h)) {
          cmd(OP.caster, 18);
          wi(idOf(h));
          m16(m);
        }
        return result;
      };
    }

    // free lets go of the number before Mur3D's own method runs.
    const ownFree = P.free;
    if (typeof ownFree === "function") {
      P.free = function (h, ...rest) {
        if (idOf(h)) {
          cmd(OP.free, 1);
          wi(h.__kr);
          h.__kr = 0;
        }
        return ownFree.call(this, h, ...rest);
      };
    }

    // What the native side does not draw is said before Mur3D's own method runs.
    for (const name of ["glow", "sea", "sky", "water"]) {
      const own = P[name];
      if (typeof own !== "function") continue;
      P[name] = function (...args) {
        unsupported(UNSUPPORTED[name]);
        return own.apply(this, args);
      };
    }
  }

  // The interface list drawn on a GL context: its built vertex bytes over the letter sheet.
  const UIP = Mur3D.UI && Mur3D.UI.prototype;
  if (UIP && typeof UIP.show === "function" && fresh(UIP)) {
    const ownShow = UIP.show;
    UIP.show = function (g3, ...rest) {
      const result = ownShow.call(this, g3, ...rest);
      const quads = this.n | 0;
      if (g3 && quads > 0 && this.vu && idOf(this.tex)) {
        const count = quads * 6;
        const at = put(copyBytes(this.vu, count * VERTEX_BYTES));
        cmd(OP.ui, 7);
        wi(at);
        wi(count);
        wi(idOf(this.tex));
        w(2 / this.w);
        w(-2 / this.h);
        w(-1);
        w(1);
      }
      return result;
    };
  }

  // A texture deleted on the context lets go of its number.
  const NullGL = global.KRNullGL;
  if (NullGL) {
    NullGL.deleted = (kind, thing) => {
      if (kind === "texture" && idOf(thing)) unpicture(thing);
    };
  }

  // ---- The page overlay -----------------------------------------------------------------------------------

  // The quads first..end of a letter list as vertices into `bytes` (KRQuads, native: this runs for
  // every new quad of every overlay): x, y, u, v as floats, then red, green, blue, alpha bytes;
  // each quad's corners in the order 0, 1, 2, 0, 2, 3.
  const QUAD_BYTES = 6 * VERTEX_BYTES;
  const writeQuads = (q, first, end, bytes, sheetW, sheetH) => KRQuads.vertices(q, first, end, bytes, sheetW, sheetH);

  // The last overlay's vertices, kept so that quads its maker says are unchanged are copied, and
  // the store it was written into.
  let lastOverlay = null;
  // The store the overlay before it was written into, written again by the next overlay: overlays
  // are written into two stores by turns, each grown only when the quads outgrow it, so a frame
  // makes no new buffer. The page host copies a take's blocks before the page runs again; a store
  // handed out in the take not yet made is never written again (a tick that sends two overlays
  // gets a new one for its second).
  let spareStore = null;
  let takes = 0; // takes made, which tells a store handed out in this take from an older one

  function vertexStore(bytes) {
    const spare = spareStore;
    spareStore = null;
    if (spare !== null && spare.take !== takes && spare.block.byteLength >= bytes) return spare;
    // Half again as much room, so a list that grows a little each frame is not given a new store
    // each frame.
    const room = spare !== null && spare.take !== takes ? Math.max(bytes, Math.ceil((spare.block.byteLength * 1.5) / QUAD_BYTES) * QUAD_BYTES) : bytes;
    return { block: new ArrayBuffer(room), take: takes };
  }

  // Moves the vertices of quads first..end by (dx, dy): as writeQuads gives quads moved so, since
  // a vertex holds the float its quad holds.
  function moveVertices(block, first, end, dx, dy) {
    const fv = new Float32Array(block, first * QUAD_BYTES, (end - first) * 30);
    const floats = fv.length;
    if (dx !== 0) for (let v = 0; v < floats; v += 5) fv[v] += dx;
    if (dy !== 0) for (let v = 1; v < floats; v += 5) fv[v] += dy;
  }

  // The letter list's quads as vertices. `same` (optional) lists runs of quads equal to quads of the
  // last overlay's list, as [first quad, its first quad in the last list, count], in order; a run
  // [first quad, its first quad in the last list, count, dx, dy] holds those quads moved by dx, dy.
  function quadVertices(u, sheetW, sheetH, same) {
    const quads = u.n | 0;
    const store = vertexStore(quads * QUAD_BYTES);
    store.take = takes;
    const block = store.block;
    const bytes = new Uint8Array(block, 0, quads * QUAD_BYTES);
    const last = lastOverlay !== null && lastOverlay.sheetW === sheetW && lastOverlay.sheetH === sheetH ? lastOverlay : null;
    let k = 0;
    if (last !== null && Array.isArray(same)) {
      const lastQuads = last.bytes.length / QUAD_BYTES;
      for (const run of same) {
        const [to, from, count] = run;
        if (!(to >= k && count > 0 && from >= 0 && from + count <= lastQuads && to + count <= quads)) continue;
        writeQuads(u.q, k, to, bytes, sheetW, sheetH);
        bytes.set(last.bytes.subarray(from * QUAD_BYTES, (from + count) * QUAD_BYTES), to * QUAD_BYTES);
        if (run.length > 3) moveVertices(block, to, to + count, run[3], run[4]);
        k = to + count;
      }
    }
    writeQuads(u.q, k, quads, bytes, sheetW, sheetH);
    if (lastOverlay !== null) spareStore = lastOverlay.store;
    lastOverlay = { bytes, sheetW, sheetH, store };
    return bytes;
  }

  // The overlay: the letter list u over the sheet (its canvas, or its pixels as Mur3D's
  // UI.sheetPixels gives them: { px, width, height }), the page's size W x H, the canvas's place
  // `at` ({ x, y, width, height }, or none) and the number of quads under it; `same` as
  // quadVertices takes it.
  function overlay(u, sheet, W, H, at, under, same) {
    const overlayPic = S.overlayPic;
    if (!overlayPic.__kr) {
      const { px, width, height } = sheet.px instanceof Uint8Array ? sheet : canvasPixels(sheet, false);
      overlayPic.__kr = OVERLAY_SHEET;
      pictureWords(OVERLAY_SHEET, px, width, height, WRAP.clamp, WRAP.clamp, FILT.nearest, FILT.nearest);
    }
    const sheetW = Math.max(1, sheet.width | 0);
    const sheetH = Math.max(1, sheet.height | 0);
    const index = put(quadVertices(u, sheetW, sheetH, same));
    cmd(OP.overlay, 10);
    wi(index);
    wi((u.n | 0) * 6);
    wi(overlayPic.__kr);
    wi((under || 0) * 6);
    w(W);
    w(H);
    if (at) {
      w(at.x);
      w(at.y);
      w(at.width);
      w(at.height);
    } else {
      for (let k = 0; k < 4; k++) w(-1);
    }
  }

  // ---- The game's 2D canvas --------------------------------------------------------------------------------

  // A page that draws into a 2D canvas (Mur2D, Mur3D's 2D renderer) draws nothing through Mur3D's
  // renderer. When the overlay names a 2D canvas as the game's, each take in which no Mur3D frame
  // began and the canvas changed carries it: a frame of the canvas's size, a view that draws
  // nothing (so the renderer makes its targets and clears them), the pixels as a picture under
  // one number kept for the canvas, and one quad of the writing program over the whole picture.
  const QUAD_UV = [[0, 0], [1, 0], [1, 1], [0, 0], [1, 1], [0, 1]];
  const game = { el: null, sent: -1, w: 0, h: 0 };

  // The element the page shows as its game: the canvas the overlay found, or none.
  function shows(el) {
    const canvas = el && typeof el === "object" ? el : null;
    if (canvas === game.el) return;
    if (game.el && idOf(game.el)) unpicture(game.el);
    game.el = canvas;
    game.sent = -1;
  }

  function carry() {
    const c = context2d(game.el);
    if (S.open || !c || !(c.W >= 1 && c.H >= 1)) return;
    const width = c.W, height = c.H;
    if (c.version === game.sent && width === game.w && height === game.h && idOf(game.el)) return;
    game.sent = c.version;
    game.w = width;
    game.h = height;
    blankFrame(width, height);
    if (!idOf(game.el)) game.el.__kr = GAME_CANVAS;
    // The store is lent to the take, not copied here: the take copies it when it is filled (off
    // the page's thread in the player), an opaque store as it is, another made straight and opaque.
    const at = pictureWords(game.el.__kr, c.px, width, height, WRAP.clamp, WRAP.clamp, FILT.nearest, FILT.nearest);
    S.lent.push(at);
    S.straight.push(!c.opaque);
    wholeQuad(game.el.__kr, width, height);
  }

  // Opens a frame of width x height whose view draws nothing.
  function blankFrame(width, height) {
    S.open = true;
    cmd(OP.frame, 4);
    wi(width);
    wi(height);
    wi(0);
    wi(0);
    cmd(OP.begin, 40);
    for (let k = 0; k < 39; k++) w(0);
    wi(height);
  }

  // One quad of the writing program laying picture `id` over the whole width x height.
  function wholeQuad(id, width, height) {
    const block = new ArrayBuffer(6 * VERTEX_BYTES);
    const fv = new Float32Array(block);
    const bv = new Uint8Array(block);
    for (let v = 0; v < 6; v++) {
      const [u, t] = QUAD_UV[v];
      fv[v * 5] = u * width;
      fv[v * 5 + 1] = t * height;
      fv[v * 5 + 2] = u;
      fv[v * 5 + 3] = t;
      bv.fill(255, v * VERTEX_BYTES + 16, v * VERTEX_BYTES + 20);
    }
    const quad = put(bv);
    cmd(OP.ui, 7);
    wi(quad);
    wi(6);
    wi(id);
    w(2 / width);
    w(-2 / height);
    w(-1);
    w(1);
  }

  // ---- The grid renderer's screen --------------------------------------------------------------------------

  // On WebGL, Mur3D's grid renderer shows its picture with a context of its own, which draws
  // nothing here. After each present there whose picture changed, the picture goes under one number
  // kept for the screen, with one quad over the whole canvas, in a frame that draws nothing when
  // none is open; the list the screen shows next is written over it. Its letter sheet is made by the
  // screen's own picture maker, written down as the renderer's is.
  const screenPic = { __kr: 0 };
  const SP = Mur3D.Screen && Mur3D.Screen.prototype;
  if (SP && fresh(SP)) {
    wrapAfter(SP, "picture", AFTER.picture);
    const ownPresent = SP.present;
    if (typeof ownPresent === "function") {
      SP.present = function (...args) {
        const result = ownPresent.apply(this, args);
        if (this.gl && this.u8 && this.w >= 1 && this.h >= 1 && this.ver !== this.__krVer) screenPicture(this);
        return result;
      };
    }
  }

  function screenPicture(s) {
    s.__krVer = s.ver;
    if (!S.open) blankFrame(s.cw, s.ch);
    if (!screenPic.__kr) screenPic.__kr = GRID_SCREEN;
    const filter = s.crisp ? FILT.nearest : FILT.linear;
    pictureWords(screenPic.__kr, s.u8.slice(0, s.w * s.h * 4), s.w, s.h, WRAP.clamp, WRAP.clamp, filter, filter);
    wholeQuad(screenPic.__kr, s.cw, s.ch);
  }

  // ---- The take ---------------------------------------------------------------------------------------------

  // Hands over the words and blocks written since the last take and starts the next frame. A stream
  // whose last command was cut short is dropped as well as reported, so the next take is sound.
  function take() {
    if (S.n === S.end) carry();
    const wrong = S.n !== S.end;
    const out = { f: new Float32Array(S.buf, 0, S.n), i: new Int32Array(S.buf, 0, S.n), n: S.n, data: S.data,
                  frame: S.open, lent: S.lent, straight: S.straight };
    S.n = 0;
    S.end = 0;
    S.data = [];
    S.lent = [];
    S.straight = [];
    S.open = false;
    takes++;
    if (wrong) throw new Error(WRONG_LENGTH);
    return out;
  }

  global.KRTap = { take, overlay, shows, OP, UNSUPPORTED };
})(this);
