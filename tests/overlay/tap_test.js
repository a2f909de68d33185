// The draw capture: the words and byte blocks written for each of Mur3D's wrapped methods, checked
// against words worked out by hand from the stream's command table, over the stand-in Mur3D.
(function () {
  "use strict";
  const { test, ok, same, throws } = Check;
  const { GL, UI } = Mur3D;

  // Expected words: i(x) an integer word, f(x) a float word, m(list) 16 floats, hdr(op, len).
  const i = (x) => ({ i: x });
  const f = (x) => ({ f: Math.fround(x) });
  const fs = (list) => Array.from(list, f);
  const hdr = (op, len) => i(op + len * 256);
  const zeros16 = () => fs(new Array(16).fill(0));
  const air = (o) => {
    const a = Object.assign({ sun: [0, 1, 0], sunCol: [1, 0.9, 0.8], amb: [0.2, 0.2, 0.3], ground: [0.1, 0.1, 0.05],
      fogCol: [0.5, 0.6, 0.7], fogSun: [0.9, 0.8, 0.6], fog: [10, 100], held: 8, tint: [1, 1, 1], flip: 0,
      wind: [0, 0, 1.6] }, o || {});
    return [hdr(3, 28), ...fs(a.sun), ...fs(a.sunCol), ...fs(a.amb), ...fs(a.ground), ...fs(a.fogCol),
      ...fs(a.fogSun), ...fs(a.fog), f(a.held), ...fs(a.tint), f(a.flip), ...fs(a.wind)];
  };

  function words(take, expected, what) {
    const got = [];
    for (let k = 0; k < take.n; k++) got.push(k < expected.length && "f" in expected[k] ? { f: take.f[k] } : { i: take.i[k] });
    same(got, expected, what);
  }

  const canvasOf = (w, h) => {
    const c = document.createElement("canvas");
    c.width = w;
    c.height = h;
    return c;
  };
  const glOf = (w, h, opts) => new GL(canvasOf(w, h), opts);
  const mesh = (n) => {
    const buf = new Uint8Array(n * 20 + 8);
    for (let k = 0; k < buf.length; k++) buf[k] = k & 255;
    return { n, buf };
  };

  test("a tick that drew nothing gives an empty take", () => {
    KRTap.take();
    const t = KRTap.take();
    same([t.n, t.data.length, t.frame], [0, 0, false], "empty");
    same(KRTap.OP.overlay, 22, "op table");
    same(KRTap.UNSUPPORTED["begin-rect"], 5, "unsupported table");
  });

  test("meshes are sent once under their number; free lets it go first", () => {
    const g = glOf(64, 32);
    KRTap.take();
    const m = mesh(2);
    const h = g.upload(m, true);
    const s = g.upload(mesh(1));
    let t = KRTap.take();
    const a = h.__kr;
    words(t, [hdr(17, 4), i(a), i(0), i(2), i(1), hdr(17, 4), i(a + 1), i(1), i(1), i(0)], "two uploads");
    same([t.data[0].length, t.data[0][39], t.data[1].length], [40, 39, 20], "first n x 20 bytes copied");
    m.buf[0] = 99;
    same(t.data[0][0], 0, "a copy, not the mesh's own bytes");
    const fresh = { n: 0 };
    g.update(fresh, mesh(3));
    g.update(h, mesh(1));
    t = KRTap.take();
    words(t, [hdr(17, 4), i(a + 2), i(0), i(3), i(1), hdr(17, 4), i(a), i(1), i(1), i(1)],
      "an update of a handle never uploaded gets a number; an update resends whole under the old one");
    MUR3D_CALLS.length = 0;
    g.free(s);
    g.free(s);
    t = KRTap.take();
    words(t, [hdr(18, 1), i(a + 1)], "freed once");
    same(MUR3D_CALLS, [["free", 0], ["free", 0]], "Mur3D's free still runs, after the number is let go");
  });

  test("a frame: frame, begin and air, with the light read after Mur3D's own method", () => {
    const g = glOf(640, 360);
    KRTap.take();
    g.begin(2, 3, 4, 0, 0, 0, 0.8, 0.1, 100, 0);
    g.begin(5, 3, 4, 0, 0, 0, 0.8, 0.1, 100, 0, [0, 0, 320, 180]);
    const t = KRTap.take();
    const vp = (ex) => fs(Array.from({ length: 16 }, (_, k) => k + ex));
    const sky = fs(Array.from({ length: 16 }, (_, k) => -k));
    words(t, [
      hdr(1, 4), i(640), i(360), i(1), i(4),
      hdr(2, 40), ...vp(2), ...sky, f(2), f(3), f(4), f(0.5), f(0.6), f(0.7), f(0.8), i(360), ...air(),
      hdr(21, 1), i(5),
      hdr(2, 40), ...vp(5), ...sky, f(5), f(3), f(4), f(0.5), f(0.6), f(0.7), f(0.8), i(180), ...air(),
    ], "two begins: one frame, begin-rect said, each begin followed by air");
    same(t.frame, true, "frame began");
    same(KRTap.take().frame, false, "the next take starts again");
  });

  test("light, hold, shine, wind and mirror write air only in a frame", () => {
    const g = glOf(100, 50, { antialias: false });
    KRTap.take();
    g.light({ fog: [1, 2] });
    g.mirror(true);
    same(KRTap.take().n, 0, "nothing outside a frame");
    g.begin(0, 0, 0, 0, 0, 1, 1, 0.1, 10, 0);
    let t = KRTap.take();
    same([t.i[1], t.i[2], t.i[3], t.i[4]], [100, 50, 0, 0], "no antialias, no samples");
    g.begin(0, 0, 0, 0, 0, 1, 1, 0.1, 10, 0);
    KRTap.take();
    g.begin(0, 0, 0, 0, 0, 1, 1, 0.1, 10, 0);
    const skip = 1 + 4 + 1 + 40 + 1 + 28;
    g.hold(3);
    g.shine(0.5, 0.25, 2);
    g.wind(7, 0.5, 2.5);
    g.mirror(true);
    g.mirror(false);
    t = KRTap.take();
    const after = { fog: [1, 2], flip: 1 }; // the first mirror ran outside the frame
    const rest = { i: t.i.subarray(skip), f: t.f.subarray(skip), n: t.n - skip };
    words(rest, [
      ...air(Object.assign({ held: 3 }, after)),
      ...air(Object.assign({ held: 3, tint: [0.5, 0.25, 2] }, after)),
      ...air(Object.assign({ held: 3, tint: [0.5, 0.25, 2], wind: [7, 0.5, 2.5] }, after)),
      hdr(21, 1), i(6), ...air(Object.assign({ held: 3, tint: [0.5, 0.25, 2], wind: [7, 0.5, 2.5], flip: 1 }, after)),
      ...air(Object.assign({}, after, { held: 3, tint: [0.5, 0.25, 2], wind: [7, 0.5, 2.5], flip: 0 })),
    ], "each writes the air as Mur3D left it");
  });

  test("still, lit and moved: only handles with vertices and a number", () => {
    const g = glOf(64, 64);
    const h = g.upload(mesh(3));
    const empty = g.upload(mesh(0));
    const stranger = { n: 5 };
    KRTap.take();
    const m = Array.from({ length: 16 }, (_, k) => k * 0.5);
    g.still(h);
    g.still(empty);
    g.lit(empty, m);
    g.lit(stranger, m);
    g.lit(h);
    g.moved(h, m, 0.5, 0.25, 0.125, 2, 0.75);
    const t = KRTap.take();
    const id = h.__kr;
    words(t, [
      hdr(5, 1), i(id),
      hdr(6, 22), i(id), ...zeros16(), i(0), f(1), f(1), f(1), f(0),
      hdr(7, 23), i(id), ...fs(m), i(1), f(0.5), f(0.25), f(0.125), f(2), f(0.75),
    ], "draw commands");
  });

  test("shadows: the sun's picture, casters counted by Mur3D, done", () => {
    const g = glOf(64, 64);
    const h = g.upload(mesh(3));
    const empty = g.upload(mesh(0));
    KRTap.take();
    g.shadowsDone();
    same(KRTap.take().n, 0, "no shadow state: nothing for shadowsDone");
    same(g.shadows(), true, "Mur3D's answer passed back");
    g.caster(h);
    g.caster(empty);
    g.shadowsDone();
    same(g.shadows({ off: true }), false, "a failed pass answers false");
    const t = KRTap.take();
    words(t, [
      hdr(10, 20), i(1024), ...fs(Array.from({ length: 16 }, (_, k) => k / 2)), f(0.5), f(0.25), f(0.75),
      hdr(12, 18), i(h.__kr), ...zeros16(), i(0),
      hdr(13, 1), i(1),
      hdr(11, 0),
    ], "shadows, one caster, done, off");
  });

  test("through, dome, fx, bloom and grade", () => {
    const g = glOf(640, 360);
    const h = g.upload(mesh(4));
    const tex = g.texture(canvasOf(1, 1));
    KRTap.take();
    g.through(true);
    g.dome(tex, 0.25);
    g.dome(null);
    const dome = g.domeH.__kr;
    let t = KRTap.take();
    words(t, [
      hdr(8, 1), i(1),
      hdr(17, 4), i(dome), i(0), i(1), i(0),
      hdr(4, 3), i(dome), i(tex.__kr), f(0.25),
      hdr(4, 3), i(dome), i(0), f(0),
    ], "through outside a frame; the dome's mesh sent by Mur3D's own upload first");
    g.begin(0, 0, 0, 0, 0, 1, 1, 0.1, 10, 0);
    KRTap.take();
    g.fx(h, mesh(6), 2, 1);
    g.fx(h, null, 0, 0, 3);
    t = KRTap.take();
    words(t, [
      hdr(17, 4), i(h.__kr), i(0), i(6), i(1),
      hdr(9, 5), i(h.__kr), i(1), f((2 * 360) / 2 / Math.tan(0.5)), i(1), i(6),
      hdr(9, 5), i(h.__kr), i(0), f(0), i(0), i(3),
    ], "fx after its mesh");
    same(g.bloom(), true, "bloom's answer");
    g.bloom({ from: 0, size: 0, pure: [0.3, 0.6], power: 2, to: 0.5, wide: 1 });
    g.bloom({ skip: true });
    g.grade({ gain: 2, warm: [1, 0.5, 0.25] });
    g.grade({ skip: true });
    t = KRTap.take();
    words(t, [
      hdr(14, 7), f(0.62), f(0.95), f(-1), f(0), f(0.8), f(0.25), f(0),
      hdr(14, 7), f(0), f(0.5), f(0.3), f(0.6), f(2), f(0.25), f(1),
      hdr(15, 10), f(2), f(0), f(1), f(0), f(1), f(0.5), f(0.25), f(1), f(1), f(1),
    ], "bloom and grade with their defaults");
  });

  test("glow, sea, sky and water are said before Mur3D draws them", () => {
    const g = glOf(8, 8);
    KRTap.take();
    MUR3D_CALLS.length = 0;
    g.glow();
    g.sea();
    g.sky();
    g.water();
    const t = KRTap.take();
    words(t, [hdr(21, 1), i(1), hdr(21, 1), i(2), hdr(21, 1), i(3), hdr(21, 1), i(4)], "unsupported numbers");
    same(MUR3D_CALLS.map((c) => c[0]), ["glow", "sea", "sky", "water"], "Mur3D's own methods still ran");
  });

  test("pictures: pixels, wraps and filters; a picture made again lets its old number go", () => {
    const g = glOf(8, 8);
    const c = canvasOf(2, 1);
    const ctx = c.getContext("2d");
    ctx.dot(0, 0, 200, 100, 50, 255);
    ctx.dot(1, 0, 255, 0, 0, 51);
    KRTap.take();
    const a = g.picture(c, { repeat: true, nearest: true });
    const b = g.picture(c, { round: true, mip: true, rgba: true });
    let t = KRTap.take();
    words(t, [
      hdr(19, 8), i(a.__kr), i(0), i(2), i(1), i(1), i(1), i(1), i(1),
      hdr(19, 8), i(b.__kr), i(1), i(2), i(1), i(1), i(0), i(0), i(2),
    ], "picture commands");
    same(Array.from(t.data[0]), [200, 100, 50, 255, 255, 0, 0, 255], "opaque unless rgba or alpha");
    same(Array.from(t.data[1]), [200, 100, 50, 255, 255, 0, 0, 51], "rgba keeps the alpha, not premultiplied");
    same(b.__kr, a.__kr + 1, "numbered in order");

    // The alpha comes from another canvas's red, stretched: a 1 x 1 mask over 2 x 1 pixels.
    const mask = canvasOf(1, 1);
    mask.getContext("2d").dot(0, 0, 128, 0, 0, 128);
    const raw = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9]);
    const d = g.picture(c, { alpha: mask });
    const e = g.picture(null, { data: [raw, 1, 2], nearest: true });
    const blank = g.picture(canvasOf(0, 0));
    const plain = g.picture(c, { alpha: canvasOf(3, 3) });
    t = KRTap.take();
    same(Array.from(t.data[0]), [200, 100, 50, 128, 255, 0, 0, 128], "mask's red un-premultiplied");
    same(Array.from(t.data[1]), [1, 2, 3, 4, 5, 6, 7, 8], "o.data: width x height x 4 bytes");
    same([t.i[9 + 3], t.i[9 + 4], t.i[9 + 7], t.i[9 + 8]], [1, 2, 1, 1], "o.data's size, nearest both ways");
    same(Array.from(t.data[2]), [0, 0, 0, 255], "a canvas without a 2D context: one opaque black pixel");
    same(Array.from(t.data[3]), [200, 100, 50, 255, 255, 0, 0, 255], "a mask without a 2D context is opaque");
    ok(d.__kr && e.__kr && blank.__kr && plain.__kr, "all numbered");

    const tex = g.texture(c, true);
    const old = tex.__kr;
    g.again = tex;
    g.texture(c, false);
    g.again = null;
    t = KRTap.take();
    words(t, [
      hdr(19, 8), i(old), i(0), i(2), i(1), i(0), i(0), i(0), i(2),
      hdr(20, 1), i(old),
      hdr(19, 8), i(old + 1), i(1), i(2), i(1), i(0), i(0), i(0), i(0),
    ], "texture: opaque, clamped, linear or mip; made again for the same texture, the old number goes");
    g.gl.deleteTexture(tex);
    g.gl.deleteTexture(tex);
    g.gl.deleteTexture({});
    t = KRTap.take();
    words(t, [hdr(20, 1), i(old + 1)], "a deleted texture lets its number go once");
  });

  test("the UI list shown on a GL context: its vertex bytes over its sheet", () => {
    const g = glOf(640, 360);
    const ui = new UI();
    ui.begin(320, 180);
    KRTap.take();
    ui.show(g);
    same(KRTap.take().n, 0, "an empty list writes nothing");
    ui.rect(1, 2, 3, 4, 0xff0000, 1);
    ui.rect(1, 2, 3, 4, 0xff0000, 1);
    ui.show(null);
    same(KRTap.take().n, 0, "nothing on a 2D context");
    ui.show(g);
    const t = KRTap.take();
    const sheet = ui.tex.__kr;
    words(t, [
      hdr(19, 8), i(sheet), i(0), i(256), i(128), i(0), i(0), i(1), i(1),
      hdr(16, 7), i(1), i(12), i(sheet), f(2 / 320), f(-2 / 180), f(-1), f(1),
    ], "the sheet as a picture, then the ui command");
    same(t.data[1].length, 2 * 6 * 20, "quads x 6 x 20 bytes");
    same(t.data[0][7], 128, "the sheet keeps its alpha");
  });

  test("the overlay: the sheet sent once a page, then quads as vertices", () => {
    const ui = new UI();
    ui.begin(800, 600);
    ui.quad(10, 20, 30, 20, 30, 40, 10, 40, 2, 42, 6, 46, 0x336699, 0.5);
    const sheet = ui.sheet();
    KRTap.take();
    KRTap.overlay(ui, sheet, 800, 600, { x: 0, y: 0, width: 640, height: 360 }, 1);
    let t = KRTap.take();
    words(t, [
      hdr(19, 8), i(1 << 30), i(0), i(256), i(128), i(0), i(0), i(1), i(1),
      hdr(22, 10), i(1), i(6), i(1 << 30), i(6), f(800), f(600), f(0), f(0), f(640), f(360),
    ], "sheet then overlay");
    same(Array.from(t.data[0].subarray(0, 8)), [255, 255, 255, 255, 255, 255, 255, 128], "the sheet's own alpha");
    const v = t.data[1];
    same(v.length, 120, "one quad, six vertices");
    const fv = new Float32Array(v.buffer, v.byteOffset, 30);
    const corner = (k) => [fv[k * 5], fv[k * 5 + 1], fv[k * 5 + 2], fv[k * 5 + 3]];
    const [u0, v0, u1, v1] = [2 / 256, 42 / 128, 6 / 256, 46 / 128].map(Math.fround);
    same([0, 1, 2, 3, 4, 5].map(corner), [
      [10, 20, u0, v0], [30, 20, u1, v0], [30, 40, u1, v1], [10, 20, u0, v0], [30, 40, u1, v1], [10, 40, u0, v1],
    ], "corners 0, 1, 2, 0, 2, 3 with u and v as shares of the sheet");
    same(Array.from(v.subarray(16, 20)), [0x33, 0x66, 0x99, 127], "colour and alpha cut to a whole number");
    ui.q[13] = 3;
    KRTap.overlay(ui, sheet, 800, 600);
    t = KRTap.take();
    words(t, [hdr(22, 10), i(0), i(6), i(1 << 30), i(0), f(800), f(600), f(-1), f(-1), f(-1), f(-1)],
      "later calls do not send the sheet; no canvas place gives -1 four times");
    same(t.data[0][19], 255, "opacity clamped to 255");
  });

  test("no KRTap without Mur3D's GL; a new page numbers from 1 and sends the sheet again", () => {
    // Each script runs as a function applied to a global object: here a page of its own.
    const run = (path, g) => new Function(readText(path)).call(g);
    for (const g of [{}, { Mur3D: {} }, { Mur3D: null }]) {
      run("host/tap.js", g);
      same("KRTap" in g, false, "no capture for " + JSON.stringify(g));
    }
    function PageGL() {}
    PageGL.prototype.upload = (m) => ({ n: m.n });
    const page = { Mur3D: { GL: PageGL } };
    run("host/tap.js", page);
    new PageGL().upload(mesh(1));
    const sheet = canvasOf(1, 1);
    page.KRTap.overlay({ n: 0, q: [] }, sheet, 10, 10);
    words(page.KRTap.take(), [
      hdr(17, 4), i(1), i(0), i(1), i(0),
      hdr(19, 8), i(1 << 30), i(1), i(1), i(1), i(0), i(0), i(1), i(1),
      hdr(22, 10), i(2), i(0), i(1 << 30), i(0), f(10), f(10), f(-1), f(-1), f(-1), f(-1),
    ], "numbers start again; the sheet is sent on the page's first overlay");
    for (const g of [{ Mur3D: { GL: PageGL }, KRTap: page.KRTap, KRHost }, { Mur3D: { GL: PageGL, UI }, KRHost }]) {
      for (const part of ["host/menu_styles.js", "host/menu_boxes.js", "host/menu_measures.js", "host/menu_keeping.js",
        "host/menu_lines.js", "host/menu_flex.js", "host/menu_again.js", "host/menu_paints.js", "host/menu_drawing.js",
        "host/menu_tick.js"]) {
        run(part, g);
      }
      same("KRMenus" in g, false, "no overlay without Mur3D's UI or the capture");
    }
  });

  test("a page that loads Mur3D twice keeps one stream and one count", () => {
    const run = (g) => new Function(readText("host/tap.js")).call(g);
    function OldGL() {}
    OldGL.prototype.upload = (m) => ({ n: m.n });
    function NewGL() {}
    NewGL.prototype.upload = (m) => ({ n: m.n });
    const page = { Mur3D: { GL: OldGL } };
    run(page);
    const first = page.KRTap;
    const old = new OldGL();
    old.upload(mesh(1));
    run(page);
    page.Mur3D = { GL: NewGL };
    run(page);
    ok(page.KRTap !== first, "a new KRTap each load");
    old.upload(mesh(1));
    new NewGL().upload(mesh(1));
    words(page.KRTap.take(), [
      hdr(17, 4), i(1), i(0), i(1), i(0), hdr(17, 4), i(2), i(1), i(1), i(0), hdr(17, 4), i(3), i(2), i(1), i(0),
    ], "the first renderer's calls are taken too, written once, numbered on");
  });

  test("the buffer grows and keeps every word", () => {
    const g = glOf(8, 8);
    KRTap.take();
    for (let k = 0; k < 32767; k++) g.through(k & 1);
    g.through(true);
    let t = KRTap.take();
    same([t.n, t.i.buffer.byteLength], [65536, 262144, ], "65,536 words fit the first buffer");
    for (let k = 0; k < 32768; k++) g.through(k & 1);
    g.shadows({ off: true });
    t = KRTap.take();
    same([t.n, t.i.buffer.byteLength], [65537, 524296], "65,537 words need 524,296 bytes");
    same([t.i[0], t.i[1], t.i[65533], t.i[65534], t.i[65535], t.i[65536]], [264, 0, 0, 264, 1, 11], "earlier words kept");
  });

  test("a command cut short is caught by the next command and by the take", () => {
    const g = glOf(8, 8);
    const h = g.upload(mesh(1));
    KRTap.take();
    const bad = new Proxy([], {
      get(target, key) {
        if (key === "5") throw new Error("bad matrix");
        return 1;
      },
    });
    throws(() => g.lit(h, bad), "bad matrix", "the page sees its own error");
    throws(() => g.through(true), "KRTap: the last command's length was wrong (7, not 23)", "next command");
    throws(() => KRTap.take(), "KRTap: the last command's length was wrong", "take");
    g.through(true);
    const t = KRTap.take();
    words(t, [hdr(8, 1), i(1)], "the stream is sound again after the failed take");
  });
})();
