// The software 2D canvas (host/canvas2d.js): against a real browser's canvas, and its own rules.
"use strict";
(function () {
  const { test, eq, ok, near, noThrow } = Check;

  function setup() {
    const g = HostPage.page({}, ["canvas2d.js"]);
    const make = (w, h) => HostPage.canvas(g, w, h);
    return { g, make, log: g.__host.calls.log };
  }
  function ctxOf(w, h) {
    const s = setup();
    const c = s.make(w, h);
    return Object.assign(s, { c, ctx: c.getContext("2d") });
  }
  const pixel = (ctx, x, y) => Array.from(ctx.getImageData(x, y, 1, 1).data);
  const stored = (ctx, x, y) => Array.from(ctx.px.slice((y * ctx.W + x) * 4, (y * ctx.W + x) * 4 + 4));

  // ---- against the browser ----
  // canvas_reference.json holds Debian Chromium's getImageData of each drawing script of
  // canvas_cases.js (see make_canvas_reference.sh). Pixels are compared premultiplied, so a nearly
  // transparent edge pixel is judged by what it shows. A pixel whose 3 × 3 neighbourhood is one colour
  // in the reference is interior and must agree within 2 (the browser dithers gradients and rounds
  // blends its own way); edge pixels must agree within EDGE, since coverage is worked out
  // differently (four sub-rows here), and on average within MEAN_EDGE, so that a shape moved by a
  // fraction of a pixel fails. Arcs and curves get CURVED_EDGE: the browser's own edges stray
  // further from the exact covered area there (at pixel 13,21 of "pie slices" the exact area gives
  // 225/255, this canvas 228, the browser 163; at 4,16 of "stroked circle", whose outline has its
  // joins, 200, this canvas 195, the browser 122). Measured when this was written: straight edges
  // differ by at most 21, curved ones by 73; the mean edge difference is at most 1 for straight
  // edges and 8.2 for curved ones. Clips: straight edges by at most 23, curved ones by 64 (the
  // browser's edge is the one further off the exact area, as above); the mean edge difference at
  // most 2.1 for straight edges and 5.3 for curved ones. Lines a pixel wide or less, drawn as
  // hairlines: straight ones by at most 6 (as the stroke's outline filled, 86), the mean edge
  // difference at most 1.1 (8.9); curved ones by at most 60 and 4.3 (99 and 10.6), the browser
  // cutting its curves into fewer segments.
  const EDGE = 24, CURVED_EDGE = 80, MEAN_EDGE = 4, CURVED_MEAN_EDGE = 10;
  const CURVED = new Set(["circle", "curves", "ellipse", "pie slices", "stroked circle", "stroke joins", "stroke caps",
    "stroked curves", "thin lines under a scale", "thin curves and polylines", "clip to a circle", "nested clips meet",
    "nested round clips", "clearRect under a clip"]);
  (0, eval)(readText(SOURCE_DIR + "/tests/fixtures/host/canvas_cases.js"));
  const reference = JSON.parse(readText(SOURCE_DIR + "/tests/fixtures/host/canvas_reference.json"));
  const premultiplied = (d, i, k) => (k === 3 ? d[i + 3] : d[i + k] * d[i + 3] / 255);

  for (const t of CANVAS_CASES) {
    test("like a browser: " + t.name, () => {
      const { c, ctx, make } = ctxOf(t.w, t.h);
      t.draw(ctx, make);
      const got = ctx.getImageData(0, 0, t.w, t.h).data, want = HostPage.base64(reference[t.name]);
      eq(want.length, got.length, "reference size");
      const [rx, ry, rw, rh] = t.region || [0, 0, t.w, t.h];
      const edge = CURVED.has(t.name) ? CURVED_EDGE : EDGE;
      const meanEdge = CURVED.has(t.name) ? CURVED_MEAN_EDGE : MEAN_EDGE;
      let edgeSum = 0, edges = 0;
      const same = (i, j) => want[i] === want[j] && want[i + 1] === want[j + 1] && want[i + 2] === want[j + 2] && want[i + 3] === want[j + 3];
      for (let y = ry; y < ry + rh; y++) {
        for (let x = rx; x < rx + rw; x++) {
          const i = (y * t.w + x) * 4;
          let flat = true;
          for (let dy = -1; dy <= 1; dy++) {
            for (let dx = -1; dx <= 1; dx++) {
              const xx = x + dx, yy = y + dy;
              if (xx >= 0 && yy >= 0 && xx < t.w && yy < t.h && !same(i, (yy * t.w + xx) * 4)) flat = false;
            }
          }
          let worst = 0;
          for (let k = 0; k < 4; k++) {
            const a = premultiplied(got, i, k), b = premultiplied(want, i, k);
            near(a, b, flat ? 2 : edge, (flat ? "interior" : "edge") + " pixel " + x + "," + y + " channel " + k);
            worst = Math.max(worst, Math.abs(a - b));
          }
          if (!flat) { edgeSum += worst; edges++; }
        }
      }
      ok(edges === 0 || edgeSum / edges <= meanEdge, "mean edge difference " + edgeSum / edges);
    });
  }

  // ---- rectangles and coverage ----

  // The browser is no yardstick for round edges (see above); the exact covered area is. Four
  // sub-rows with exact spans keep every pixel of a circle within 1/16 of its area (12.9/255 measured).
  test("a circle's edge pixels get their covered area", () => {
    const { ctx } = ctxOf(24, 24);
    ctx.beginPath(); ctx.arc(12, 12, 8.5, 0, Math.PI * 2); ctx.fill();
    let worst = 0;
    for (let y = 0; y < 24; y++) {
      for (let x = 0; x < 24; x++) {
        let inside = 0;
        const N = 32;
        for (let j = 0; j < N; j++) {
          for (let i = 0; i < N; i++) {
            const dx = x + (i + 0.5) / N - 12, dy = y + (j + 0.5) / N - 12;
            if (dx * dx + dy * dy < 8.5 * 8.5) inside++;
          }
        }
        worst = Math.max(worst, Math.abs(stored(ctx, x, y)[3] - inside / (N * N) * 255));
      }
    }
    ok(worst <= 255 / 16, "worst pixel off by " + worst);
  });

  test("rectangles on whole pixels paint full pixels, half pixels half", () => {
    const { ctx } = ctxOf(4, 2);
    ctx.fillRect(0, 0, 1, 1);
    eq(stored(ctx, 0, 0), [0, 0, 0, 255]);
    ctx.fillStyle = "#ff0000";
    ctx.fillRect(0.5, 1, 1, 1);
    eq(stored(ctx, 0, 1), [128, 0, 0, 128], "half of the first pixel (127.5 rounds to even)");
    eq(stored(ctx, 1, 1), [128, 0, 0, 128], "half of the second");
    eq(stored(ctx, 2, 1), [0, 0, 0, 0]);
  });

  test("nonzero: the same way round fills the overlap once, the opposite way leaves it empty", () => {
    const { ctx } = ctxOf(12, 12);
    ctx.beginPath(); ctx.rect(0, 0, 6, 6); ctx.rect(3, 3, 6, 6); ctx.fill();
    eq(stored(ctx, 4, 4), [0, 0, 0, 255]);
    const other = ctxOf(12, 12).ctx;
    other.beginPath(); other.rect(0, 0, 6, 6);
    other.moveTo(3, 3); other.lineTo(3, 9); other.lineTo(9, 9); other.lineTo(9, 3); other.closePath();
    other.fill();
    eq(stored(other, 4, 4), [0, 0, 0, 0]);
    eq(stored(other, 1, 1), [0, 0, 0, 255]);
    eq(stored(other, 7, 7), [0, 0, 0, 255]);
  });

  test("a stroke paints overlapping segments once", () => {
    const { ctx } = ctxOf(10, 4);
    ctx.globalAlpha = 0.5; ctx.lineWidth = 2;
    ctx.beginPath(); ctx.moveTo(0, 2); ctx.lineTo(8, 2); ctx.lineTo(2, 2); ctx.stroke();
    eq(stored(ctx, 4, 1), [0, 0, 0, 128], "painted once at half alpha, not twice");
  });

  test("a see-through colour laid over a long row makes each pixel as laid over it alone", () => {
    // Every byte in every channel under the colour: the long fill takes each colour's whole-row
    // path, the one-pixel fills the pixel's own.
    const W = 1024;
    for (const alpha of [true, false]) {
      for (const style of ["rgba(50, 100, 150, 0.5)", "rgba(255, 255, 255, 0.3)", "rgba(10, 200, 90, 0.77)"]) {
        for (const globalAlpha of [1, 0.6]) {
          const under = (ctx) => {
            const img = ctx.createImageData(W, 1), d = img.data;
            for (let i = 0; i < W; i++) {
              d[i * 4] = i & 255; d[i * 4 + 1] = (i * 7 + 3) & 255; d[i * 4 + 2] = (i * 13 + 5) & 255;
              d[i * 4 + 3] = i < 768 ? 255 : i & 255;
            }
            ctx.putImageData(img, 0, 0);
            ctx.fillStyle = style;
            ctx.globalAlpha = globalAlpha;
          };
          const s = setup(), whole = s.make(W, 1).getContext("2d", { alpha }), alone = s.make(W, 1).getContext("2d", { alpha });
          under(whole);
          under(alone);
          whole.fillRect(0, 0, W, 1);
          for (let x = 0; x < W; x++) alone.fillRect(x, 0, 1, 1);
          const at = whole.px.findIndex((b, i) => b !== alone.px[i]);
          eq(at, -1, `${style} at ${globalAlpha}${alpha ? "" : " on an opaque canvas"}: first byte that differs`);
        }
      }
    }
  });

  test("clearRect: a half-covered edge halves alpha; the whole canvas leaves every byte 0", () => {
    const { ctx } = ctxOf(4, 1);
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, 4, 1);
    ctx.clearRect(0, 0, 1.5, 1);
    eq(stored(ctx, 0, 0), [0, 0, 0, 0]);
    eq(stored(ctx, 1, 0), [128, 128, 128, 128]);
    eq(ctx.globalCompositeOperation, "source-over", "state left as it was");
    ctx.clearRect(0, 0, 4, 1);
    ok(ctx.px.every((b) => b === 0));
  });

  // ---- styles ----

  test("refused writes keep the old value", () => {
    const { ctx } = ctxOf(2, 2);
    ctx.fillStyle = "#00ff00";
    ctx.fillStyle = "hsl(120, 50%, 50%)";
    eq(ctx.fillStyle, "#00ff00");
    ctx.globalAlpha = 2;
    eq(ctx.globalAlpha, 1);
    ctx.lineWidth = 0;
    eq(ctx.lineWidth, 1);
    ctx.globalCompositeOperation = "multiply";
    eq(ctx.globalCompositeOperation, "multiply", "any text is stored");
    const grad = ctx.createLinearGradient(0, 0, 1, 1);
    ctx.fillStyle = grad;
    ok(ctx.fillStyle === grad);
  });

  test("colour texts", () => {
    const cases = [
      ["#f00", [255, 0, 0, 255]], ["#0f08", [0, 255, 0, 136]], ["#123456", [18, 52, 86, 255]],
      ["#12345680", [18, 52, 86, 128]], ["  RGB(10, 20, 30) ", [10, 20, 30, 255]],
      ["rgba(255 0 0 / 50%)", [255, 0, 0, 128]], ["rgb(100%, 0%, 50%)", [255, 0, 128, 255]],
      ["rgba(300, -5, 0, 2)", [255, 0, 0, 255]], ["orange", [255, 165, 0, 255]], ["Grey", [128, 128, 128, 255]],
      ["transparent", [0, 0, 0, 0]],
    ];
    for (const [text, want] of cases) {
      const { ctx } = ctxOf(1, 1);
      ctx.fillStyle = text;
      eq(ctx.fillStyle, text, text + " accepted");
      ctx.fillRect(0, 0, 1, 1);
      eq(pixel(ctx, 0, 0), want, text);
    }
    for (const bad of ["#12", "rgb(1, 2)", "rgb(a, b, c)", "hsl(0, 0%, 0%)", "purple", "", "#ggg"]) {
      const { ctx } = ctxOf(1, 1);
      ctx.fillStyle = bad;
      eq(ctx.fillStyle, "#000000", JSON.stringify(bad) + " refused");
    }
  });

  test("gradients: one stop everywhere, none invisible, equal offsets switch sharply", () => {
    let { ctx } = ctxOf(8, 1);
    let g = ctx.createLinearGradient(0, 0, 8, 0);
    g.addColorStop(0.5, "#0000ff");
    ctx.fillStyle = g; ctx.fillRect(0, 0, 8, 1);
    eq(stored(ctx, 0, 0), [0, 0, 255, 255]); eq(stored(ctx, 7, 0), [0, 0, 255, 255]);
    ({ ctx } = ctxOf(8, 1));
    ctx.fillStyle = ctx.createLinearGradient(0, 0, 8, 0); ctx.fillRect(0, 0, 8, 1);
    ok(ctx.px.every((b) => b === 0), "no stops paints nothing visible");
    ({ ctx } = ctxOf(8, 1));
    g = ctx.createLinearGradient(0, 0, 8, 0);
    g.addColorStop(0.5, "#ff0000"); g.addColorStop(0.5, "#00ff00"); g.addColorStop(2, "#00ff00"); g.addColorStop(0.2, "nonsense");
    ctx.fillStyle = g; ctx.fillRect(0, 0, 8, 1);
    eq(stored(ctx, 3, 0), [255, 0, 0, 255]); eq(stored(ctx, 4, 0), [0, 255, 0, 255]);
  });

  test("gradients made anew with the same stops paint alike; any stop, offset, colour or alpha apart paints its own", () => {
    const sets = [
      [[0, "red"], [1, "blue"]], [[0, "red"], [1, "rgba(0, 0, 255, 0.5)"]], [[0, "red"], [0.5, "blue"]],
      [[0, "red"], [0.5, "#00ff00"], [1, "blue"]], [[0, "#f00000"], [1, "blue"]], [[0.25, "red"], [1, "blue"]],
      [[0, "blue"], [1, "red"]], [[0, "red"], [0.75, "yellow"], [1, "blue"]], [[0, "white"], [1, "black"]],
      [[0, "red"], [1, "rgba(0, 0, 255, 0.25)"]],
    ];
    // (more sets than the tables kept, drawn on one page twice in turn and once back, so kept ones
    // and made ones meet)
    const { make } = setup();
    const drawn = (stops) => {
      const ctx = make(16, 1).getContext("2d");
      const g = ctx.createLinearGradient(0, 0, 16, 0);
      for (const [at, c] of stops) g.addColorStop(at, c);
      ctx.fillStyle = g; ctx.fillRect(0, 0, 16, 1);
      return Array.from(ctx.px).join(",");
    };
    const first = sets.map(drawn);
    eq(first.map((row) => first.indexOf(row)), sets.map((_, i) => i), "every set paints its own");
    eq(sets.map(drawn), first);
    eq(sets.slice().reverse().map(drawn).reverse(), first);
    const ctx = make(16, 1).getContext("2d");
    const g = ctx.createLinearGradient(0, 0, 16, 0);
    g.addColorStop(0, "red"); g.addColorStop(1, "blue");
    ctx.fillStyle = g; ctx.fillRect(0, 0, 16, 1);
    g.addColorStop(0.5, "#00ff00");
    ctx.fillRect(0, 0, 16, 1);
    eq(Array.from(ctx.px).join(","), first[3], "a stop added after drawing");
  });

  test("a radial gradient with equal centres and radii paints nothing", () => {
    const { ctx } = ctxOf(8, 8);
    const g = ctx.createRadialGradient(4, 4, 3, 4, 4, 3);
    g.addColorStop(0, "red"); g.addColorStop(1, "blue");
    ctx.fillStyle = g; ctx.fillRect(0, 0, 8, 8);
    ok(ctx.px.every((b) => b === 0));
  });

  test("a gradient or pattern under a transform that cannot be inverted paints nothing", () => {
    const { ctx, make } = ctxOf(4, 4);
    ctx.fillStyle = "#ffffff"; ctx.fillRect(0, 0, 4, 4);
    const g = ctx.createLinearGradient(0, 0, 4, 0);
    g.addColorStop(0, "red");
    ctx.setTransform(1, 0, 1, 0, 0, 0);
    ctx.fillStyle = g; ctx.fillRect(0, 0, 4, 4);
    ctx.fillStyle = ctx.createPattern(make(2, 2), "repeat"); ctx.fillRect(0, 0, 4, 4);
    eq(stored(ctx, 1, 1), [255, 255, 255, 255]);
  });

  test("patterns wrap negatives, repeat-x leaves rows outside transparent, a 0 × 0 source paints transparent", () => {
    const { ctx, make } = ctxOf(6, 4);
    const src = make(2, 1), s = src.getContext("2d");
    s.fillStyle = "#ff0000"; s.fillRect(0, 0, 1, 1); s.fillStyle = "#0000ff"; s.fillRect(1, 0, 1, 1);
    ctx.translate(-1, 0);
    ctx.fillStyle = ctx.createPattern(src, "repeat-x"); ctx.fillRect(-1, 0, 8, 4);
    eq(stored(ctx, 0, 0), [0, 0, 255, 255], "device x 0 is user x 1");
    eq(stored(ctx, 1, 0), [255, 0, 0, 255]);
    eq(stored(ctx, 1, 1), [0, 0, 0, 0], "below the source row");
    const { ctx: c2, make: make2 } = ctxOf(2, 2);
    c2.fillStyle = "#ffffff"; c2.fillRect(0, 0, 2, 2);
    c2.globalCompositeOperation = "copy";
    c2.fillStyle = c2.createPattern(make2(0, 0)); c2.fillRect(0, 0, 1, 1);
    eq(stored(c2, 0, 0), [0, 0, 0, 0]);
    eq(stored(c2, 1, 1), [255, 255, 255, 255], "copy leaves uncovered pixels");
  });

  // ---- pixels ----

  test("getImageData un-premultiplies; put then get gives opaque pixels back unchanged", () => {
    const { ctx } = ctxOf(2, 2);
    ctx.globalAlpha = 0.5; ctx.fillStyle = "red"; ctx.fillRect(0, 0, 1, 1);
    eq(pixel(ctx, 0, 0), [255, 0, 0, 128]);
    const img = ctx.createImageData(2, 1);
    img.data.set([11, 12, 13, 255, 200, 100, 50, 128]);
    ctx.putImageData(img, 0, 1);
    eq(pixel(ctx, 0, 1), [11, 12, 13, 255], "an opaque 11 stays 11");
    const back = pixel(ctx, 1, 1);
    for (let k = 0; k < 3; k++) near(back[k], [200, 100, 50][k], 1, "translucent channel " + k);
    eq(back[3], 128);
    eq(Array.from(ctx.getImageData(-1, -1, 2, 2).data).slice(0, 12), new Array(12).fill(0), "outside is 0");
  });

  test("__rgba gives the picture not premultiplied, opaque when asked", () => {
    const { ctx } = ctxOf(2, 1);
    ctx.fillStyle = "rgba(255, 0, 0, 0.5)"; ctx.fillRect(0, 0, 1, 1);
    eq(Array.from(ctx.__rgba(false)), [255, 0, 0, 128, 0, 0, 0, 0]);
    eq(Array.from(ctx.__rgba(true)), [255, 0, 0, 255, 0, 0, 0, 255]);
    ok(ctx.__rgba(true) instanceof Uint8Array);
  });

  test("ImageData sizes are truncated and bad sizes clamp instead of throwing", () => {
    const { g } = setup();
    const a = new g.ImageData(3.9, 2.2);
    eq([a.width, a.height, a.data.length], [3, 2, 24]);
    const b = new g.ImageData(new Uint8ClampedArray(32), 2);
    eq([b.width, b.height], [2, 4]);
    noThrow(() => {
      eq(new g.ImageData(-5, NaN).data.length, 0);
      eq(new g.ImageData(new Uint8ClampedArray(8), 0).height, 0);
      const huge = new g.ImageData(1e9, 1e9);
      ok(huge.width * huge.height <= 1 << 26, "clamped");
    });
  });

  test("a canvas sized absurdly or negatively gets a clamped store", () => {
    const { make } = setup();
    noThrow(() => {
      const c = make(1e9, 1e9), ctx = c.getContext("2d");
      ok(ctx.W <= 16384 && ctx.W * ctx.H <= 1 << 26);
      ctx.fillRect(0, 0, 10, 10);
      c.width = -3;
      eq(ctx.W, 0);
      ctx.fillRect(0, 0, 10, 10);
      ctx.beginPath(); ctx.arc(0, 0, 5, 0, 7); ctx.fill();
    });
  });

  test("setting the width, even unchanged, empties the store and resets the transform; fillStyle stays", () => {
    const { c, ctx } = ctxOf(4, 4);
    ctx.fillStyle = "#ff0000"; ctx.translate(1, 1); ctx.save(); ctx.fillRect(0, 0, 2, 2);
    c.width = 4;
    ok(ctx.px.every((b) => b === 0));
    eq(ctx.getTransform(), { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 });
    ctx.restore();
    eq(ctx.getTransform(), { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 }, "nothing saved is left to restore");
    eq(ctx.fillStyle, "#ff0000");
    c.width = 6;
    eq([ctx.W, ctx.H, ctx.px.length], [6, 4, 96]);
  });

  test("a clip passes putImageData by and ends with a new size; a fill rule that is none does nothing", () => {
    const { c, ctx } = ctxOf(4, 4);
    ctx.beginPath(); ctx.rect(3, 3, 1, 1);
    noThrow(() => { ctx.clip("sideways"); ctx.clip(Symbol("rule")); ctx.fill("sideways"); });
    ok(ctx.px.every((b) => b === 0), "nothing filled");
    ctx.beginPath(); ctx.rect(0, 0, 1, 1); ctx.clip();
    ctx.fillRect(0, 0, 4, 4);
    eq([stored(ctx, 0, 0)[3], stored(ctx, 1, 0)[3], stored(ctx, 3, 3)[3]], [255, 0, 0]);
    const img = ctx.createImageData(4, 4);
    img.data.fill(255);
    ctx.putImageData(img, 0, 0);
    eq(stored(ctx, 3, 3), [255, 255, 255, 255]);
    c.width = 4;
    ctx.fillRect(0, 0, 4, 4);
    eq(stored(ctx, 3, 3), [0, 0, 0, 255]);
    // (the even-odd rule fills the ring between two squares, the nonzero one both)
    ctx.clearRect(0, 0, 4, 4);
    ctx.beginPath(); ctx.rect(0, 0, 4, 4); ctx.rect(1, 1, 2, 2); ctx.fill("evenodd");
    eq([stored(ctx, 0, 0)[3], stored(ctx, 1, 1)[3]], [255, 0]);
    ctx.fill("nonzero");
    eq(stored(ctx, 1, 1)[3], 255);
  });

  test("each clip limits to its own path, clipped to again or not", () => {
    const { ctx } = ctxOf(9, 2);
    for (const x of [0.5, 0.5, 4.5, 0.5]) {
      ctx.clearRect(0, 0, 9, 2);
      ctx.save(); ctx.beginPath(); ctx.rect(x, 0, 3, 2); ctx.clip(); ctx.fillRect(0, 0, 9, 2); ctx.restore();
      const at = Math.floor(x);
      eq([stored(ctx, at, 0)[3], stored(ctx, at + 1, 0)[3], stored(ctx, at + 3, 1)[3], stored(ctx, (at + 5) % 9, 1)[3]],
        [128, 255, 128, 0], "clipped at " + x);
    }
  });

  // ---- transform and paths ----

  test("transform, save and restore", () => {
    const { ctx } = ctxOf(2, 2);
    ctx.translate(10, 20); ctx.scale(2, 3);
    eq(ctx.getTransform(), { a: 2, b: 0, c: 0, d: 3, e: 10, f: 20 });
    ctx.save(); ctx.rotate(Math.PI / 2);
    const m = ctx.getTransform();
    near(m.a, 0, 1e-12); near(m.b, 3, 1e-12); near(m.c, -2, 1e-12); near(m.d, 0, 1e-12);
    ctx.restore();
    eq(ctx.getTransform(), { a: 2, b: 0, c: 0, d: 3, e: 10, f: 20 });
    ctx.restore();
    eq(ctx.getTransform().a, 2, "restore on an empty stack does nothing");
    ctx.setTransform({ a: 1, d: 1, e: 5 });
    eq(ctx.getTransform(), { a: 1, b: 0, c: 0, d: 1, e: 5, f: 0 });
    ctx.setTransform(1, 0, 0, NaN, 0, 0);
    eq(ctx.getTransform().e, 5, "a transform with NaN is not taken");
    for (const leftOut of [() => ctx.translate(Infinity, 0), () => ctx.rotate(NaN), () => ctx.scale(1, undefined),
      () => ctx.transform(1, 0, 0, 1, 0), () => ctx.setTransform(2)]) leftOut();
    eq(ctx.getTransform(), { a: 1, b: 0, c: 0, d: 1, e: 5, f: 0 }, "numbers that are not finite change nothing");
    noThrow(() => { ctx.translate.call({}, 1, 1); ctx.save.call(null); ctx.restore.call(ctx.canvas); });
    eq(ctx.getTransform().e, 5, "the calls on anything but a context do nothing");
  });

  test("each transform call multiplies the transform as a browser's matrix sums do, bit for bit", () => {
    const { ctx } = ctxOf(2, 2);
    // The matrix product of each call written out as sums of doubles, in the order a browser sums them.
    const times = (m, n) => [m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1], m[0] * n[2] + m[2] * n[3],
      m[1] * n[2] + m[3] * n[3], m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]];
    let m = [1, 0, 0, 1, 0, 0], seed = 7;
    const next = () => ((seed = (seed * 16807) % 2147483647) / 2147483647) * 4 - 2;
    const stack = [];
    for (let i = 0; i < 400; i++) {
      const a = next(), b = next(), kind = i % 7;
      if (kind === 0) { ctx.translate(a * 100, b * 100); m = times(m, [1, 0, 0, 1, a * 100, b * 100]); }
      else if (kind === 1) { ctx.rotate(a * 3); m = times(m, [Math.cos(a * 3), Math.sin(a * 3), -Math.sin(a * 3), Math.cos(a * 3), 0, 0]); }
      else if (kind === 2) { ctx.scale(1 + a / 4, 1 + b / 4); m = times(m, [1 + a / 4, 0, 0, 1 + b / 4, 0, 0]); }
      else if (kind === 3) { ctx.transform(1, a / 8, b / 8, 1, a, b); m = times(m, [1, a / 8, b / 8, 1, a, b]); }
      else if (kind === 4) { ctx.save(); stack.push(m); }
      else if (kind === 5 && stack.length) { ctx.restore(); m = stack.pop(); }
      else if (kind === 6 && i % 70 === 6) { ctx.setTransform(1, 0, 0, 1, a, b); m = [1, 0, 0, 1, a, b]; }
      const t = ctx.getTransform();
      eq([t.a, t.b, t.c, t.d, t.e, t.f], m, "after call " + i);
    }
  });

  test("restore gives back the drawing state with the transform, and the calls draw with it", () => {
    const { ctx } = ctxOf(4, 1);
    const grad = ctx.createLinearGradient(0, 0, 4, 0);
    const state = () => [ctx.fillStyle, ctx.strokeStyle, ctx.globalAlpha, ctx.globalCompositeOperation, ctx.lineWidth,
      ctx.imageSmoothingEnabled, ctx.getTransform().e, ctx.font, ctx.textAlign, ctx.textBaseline];
    eq(state().slice(7), ["10px sans-serif", "start", "alphabetic"]);
    ctx.fillStyle = "#ff0000"; ctx.strokeStyle = grad; ctx.globalAlpha = 0.5; ctx.lineWidth = 3; ctx.font = "12px serif";
    ctx.save();
    const saved = state();
    ctx.fillStyle = "#0000ff"; ctx.strokeStyle = "red"; ctx.globalAlpha = 1; ctx.globalCompositeOperation = "copy";
    ctx.lineWidth = 7; ctx.imageSmoothingEnabled = false; ctx.translate(2, 0); ctx.font = 20; ctx.textAlign = "center";
    eq(ctx.font, "20", "any value's text is kept");
    ctx.save(); ctx.fillStyle = "#00ff00"; ctx.restore();
    eq(ctx.fillStyle, "#0000ff", "the inner save gives back the outer one's changes");
    ctx.restore();
    eq(state(), saved);
    eq(saved, ["#ff0000", grad, 0.5, "source-over", 3, true, 0, "12px serif", "start", "alphabetic"]);
    const before = ctx.version;
    ctx.fillRect(0, 0, 1, 1);
    eq(stored(ctx, 0, 0), [128, 0, 0, 128], "red at half alpha, not the blue or the copy set after save");
    ok(ctx.version > before, "a drawing call counts a change");
    noThrow(() => { ctx.fillRect.call({}, 0, 0, 1, 1); ctx.fill.call(null); ctx.drawImage.call(ctx.canvas, ctx.canvas, 0, 0); });
    eq(stored(ctx, 1, 0), [0, 0, 0, 0], "drawing calls on anything but a context do nothing");
  });

  test("arcs and curves are cut into as many segments as their size in pixels needs", () => {
    const { ctx } = ctxOf(64, 64);
    const points = () => ctx.path[0].pts.length / 2;
    ctx.arc(32, 32, 1, 0, Math.PI * 2);
    eq(points(), 17, "a small full circle: 16 segments");
    ctx.beginPath(); ctx.arc(32, 32, 25, 0, Math.PI);
    eq(points(), 31, "r 25: ceil(0.5 × 60) = 30 segments");
    ctx.beginPath(); ctx.arc(32, 32, 25, 0, 0.01);
    eq(points(), 5, "at least 4");
    ctx.beginPath(); ctx.moveTo(0, 0); ctx.quadraticCurveTo(10, 10, 20, 0); ctx.bezierCurveTo(1, 2, 3, 4, 5, 6);
    eq(points(), 1 + 10 + 18, "chords within 0.05 pixel");
    ctx.beginPath(); ctx.moveTo(0, 0); ctx.bezierCurveTo(100, 100, 200, -100, 300, 0);
    eq(points(), 1 + 68, "a large curve: more");
    ctx.beginPath(); ctx.moveTo(0, 0); ctx.quadraticCurveTo(1, 1, 2, 0);
    eq(points(), 1 + 4, "a small one: fewer");
    ctx.scale(4, 4);
    ctx.beginPath(); ctx.moveTo(0, 0); ctx.quadraticCurveTo(1, 1, 2, 0);
    eq(points(), 1 + 7, "the same made larger by the transform: more");
    ctx.beginPath(); ctx.arc(8, 8, 6.25, 0, Math.PI);
    eq(points(), 31, "an arc as large in pixels as r 25: as many");
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath(); ctx.bezierCurveTo(1, 2, 3, 4, 5, 6);
    eq(ctx.path[0].pts.slice(0, 2), [1, 2], "without a subpath the curve starts at its first control point");
    ctx.beginPath(); ctx.arc(0, 0, 1e15, 0, 6);
    ok(ctx.path[0].pts.length / 2 <= 65537, "a huge radius is not cut into billions of segments");
    ctx.beginPath(); ctx.moveTo(0, 0); ctx.bezierCurveTo(1e300, 1e300, -1e300, 1e300, 5, 6);
    ok(ctx.path[0].pts.length / 2 <= 4097, "nor a huge curve");
  });

  // A right-angled corner (lineWidth 4, the corner's outside at pixels 10 and 11 of both axes)
  // and a line's ends (lineWidth 2, rows 4 and 5, the line from x 4 to 10), by join and cap: the
  // pixel inside the corner's bevel, the one beyond it, and the pixels just past the line's ends.
  test("a stroke's joins and caps", () => {
    const cases = [
      { join: "miter", cap: "butt", bevel: 255, beyond: 255, ends: [0, 0] },
      { join: "bevel", cap: "square", bevel: 255, beyond: 0, ends: [255, 255] },
      { join: "round", cap: "round", bevel: 255, beyond: [60, 140], ends: [[150, 215], [150, 215]] },
    ];
    const within = (v, want, what) => {
      if (Array.isArray(want)) ok(v >= want[0] && v <= want[1], what + ": " + v + " within " + want);
      else eq(v, want, what);
    };
    for (const t of cases) {
      const { ctx } = ctxOf(16, 16);
      ctx.lineJoin = t.join; ctx.lineCap = t.cap;
      eq([ctx.lineJoin, ctx.lineCap], [t.join, t.cap]);
      ctx.lineWidth = 4;
      ctx.beginPath(); ctx.moveTo(2, 10); ctx.lineTo(10, 10); ctx.lineTo(10, 2); ctx.stroke();
      within(stored(ctx, 10, 10)[3], t.bevel, t.join + ": the corner inside the bevel");
      within(stored(ctx, 11, 11)[3], t.beyond, t.join + ": the corner beyond it");
      const line = ctxOf(16, 8).ctx;
      line.lineCap = t.cap; line.lineWidth = 2;
      line.beginPath(); line.moveTo(4, 5); line.lineTo(10, 5); line.stroke();
      within(stored(line, 3, 4)[3], t.ends[0], t.cap + ": before the start");
      within(stored(line, 10, 5)[3], t.ends[1], t.cap + ": past the end");
      eq(stored(line, 2, 4)[3], 0, t.cap + ": nothing further");
    }
  });

  test("lineJoin and lineCap keep any text, miterLimit only a number above 0, and save() keeps them", () => {
    const { ctx } = ctxOf(24, 24);
    eq([ctx.lineJoin, ctx.lineCap, ctx.miterLimit], ["miter", "butt", 10]);
    ctx.miterLimit = -1; ctx.miterLimit = NaN; ctx.miterLimit = 0;
    eq(ctx.miterLimit, 10);
    ctx.lineJoin = "squiggle"; ctx.lineCap = "bevel";
    eq([ctx.lineJoin, ctx.lineCap], ["squiggle", "bevel"]);
    const corner = ctxOf(16, 16).ctx;
    corner.lineJoin = "squiggle"; corner.lineCap = "bevel"; corner.lineWidth = 4;
    corner.beginPath(); corner.moveTo(2, 10); corner.lineTo(10, 10); corner.lineTo(10, 2); corner.stroke();
    eq([stored(corner, 11, 11)[3], stored(corner, 1, 10)[3]], [255, 0], "a text that names none draws as miter and butt");
    ctx.lineJoin = "miter"; ctx.lineCap = "butt";
    ctx.save();
    ctx.lineJoin = "round"; ctx.lineCap = "square"; ctx.miterLimit = 2;
    eq([ctx.lineJoin, ctx.lineCap, ctx.miterLimit], ["round", "square", 2]);
    ctx.restore();
    eq([ctx.lineJoin, ctx.lineCap, ctx.miterLimit], ["miter", "butt", 10]);
    // a sharp turn's miter (4.6 widths) reaches past a limit of 2 and is bevelled; within 10 it is not
    const tip = (limit) => {
      const c = ctxOf(24, 24).ctx;
      c.lineWidth = 2; c.miterLimit = limit;
      c.beginPath(); c.moveTo(8.5, 22); c.lineTo(12.5, 4); c.lineTo(16.5, 22); c.stroke();
      return stored(c, 12, 1)[3];
    };
    eq(tip(2), 0, "bevelled");
    ok(tip(10) > 200, "mitred: " + tip(10));
  });

  test("arc sweeps are normalised", () => {
    const { ctx } = ctxOf(8, 8);
    const sweep = (a0, a1, ccw) => {
      ctx.beginPath(); ctx.arc(0, 0, 1, a0, a1, ccw);
      const p = ctx.path[0].pts, n = p.length / 2 - 1;
      // the angle of the second point from the first point's angle, times the count
      return Math.atan2(p[3], p[2]) * n;
    };
    near(sweep(0, Math.PI / 2, true), -(3 * Math.PI / 2), 1e-9, "counterclockwise quarter becomes three quarters the other way");
    near(sweep(0, -Math.PI / 2, false), 3 * Math.PI / 2, 1e-9);
    near(sweep(0, 10, false), 2 * Math.PI, 1e-6, "clamped to a full turn");
  });

  test("each context builds its own path; path calls on anything but a context do nothing", () => {
    const { ctx, make } = ctxOf(8, 8);
    const other = make(8, 8).getContext("2d");
    ctx.moveTo(1, 1); ctx.lineTo(7, 1); ctx.lineTo(7, 7);
    other.rect(0, 0, 2, 2);
    noThrow(() => {
      ctx.moveTo.call({}, 1, 2); ctx.arc.call(null, 1, 1, 1, 0, 1); ctx.lineTo.call(other.canvas, 3, 3);
    });
    eq(ctx.path.length, 1);
    eq(ctx.path[0].pts, [1, 1, 7, 1, 7, 7]);
    eq(other.path[0].pts, [0, 0, 2, 0, 2, 2, 0, 2]);
    ctx.fill();
    ok(other.px.every((b) => b === 0));
    ok(ctx.px.some((b) => b !== 0));
  });

  test("closePath starts a new subpath at the first point; fill skips subpaths of two points", () => {
    const { ctx } = ctxOf(8, 8);
    ctx.moveTo(1, 1); ctx.lineTo(5, 1); ctx.closePath(); ctx.lineTo(1, 5);
    eq(ctx.path.length, 2);
    ok(ctx.path[0].closed);
    eq(ctx.path[1].pts, [1, 1, 1, 5]);
    ctx.fill();
    ok(ctx.px.every((b) => b === 0));
  });

  // ---- pictures ----

  test("drawImage at scale 1 copies exactly; smoothing at scale 2 blends; same-canvas reads a snapshot", () => {
    const { ctx, make } = ctxOf(8, 8);
    const src = make(2, 1), s = src.getContext("2d");
    s.fillStyle = "rgba(255, 0, 0, 0.5)"; s.fillRect(0, 0, 1, 1); s.fillStyle = "#0000ff"; s.fillRect(1, 0, 1, 1);
    ctx.drawImage(src, 3, 2);
    eq(stored(ctx, 3, 2), stored(s, 0, 0)); eq(stored(ctx, 4, 2), stored(s, 1, 0));
    ctx.clearRect(0, 0, 8, 8);
    ctx.drawImage(src, 0, 0, 4, 2);
    eq(stored(ctx, 0, 0), stored(s, 0, 0), "the outer pixel sits on the clamped edge");
    const mid = stored(ctx, 1, 0);
    ok(mid[0] > 0 && mid[2] > 0, "the inner pixels blend both colours: " + mid);
    const { ctx: row } = ctxOf(4, 1);
    row.fillStyle = "#ff0000"; row.fillRect(0, 0, 1, 1);
    row.drawImage(row.canvas, 1, 0);
    eq(Array.from(row.px), [255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0], "the copy is taken before drawing");
  });

  test("drawImage of a WebGL canvas notes once; other sources and empty sizes draw nothing", () => {
    const { ctx, make, log } = ctxOf(4, 4);
    const gl = { __kind: "webgl", __ctx: {}, width: 4, height: 4 };
    ctx.drawImage(gl, 0, 0); ctx.drawImage(gl, 0, 0);
    eq(log, [["info", "canvas 2D: a WebGL canvas drawn into a 2D one isn't drawn yet"]]);
    noThrow(() => {
      ctx.drawImage(null, 0, 0); ctx.drawImage({}, 0, 0); ctx.drawImage(42, 0, 0);
      const src = make(2, 2); src.getContext("2d").fillRect(0, 0, 2, 2);
      ctx.drawImage(src, 0, 0, 0, 2); ctx.drawImage(src, 0, 0, NaN, 2);
    });
    ok(ctx.px.every((b) => b === 0));
  });

  // ---- what is not drawn ----

  test("text gives its note once, a clip none; measureText reads the font size", () => {
    const { ctx, log } = ctxOf(4, 4);
    ctx.fillText("hi", 0, 0); ctx.fillText("hi", 0, 0); ctx.strokeText("x", 0, 0); ctx.clip(); ctx.clip();
    eq(log, [["info", "canvas 2D: text isn't drawn yet"]]);
    ok(ctx.px.every((b) => b === 0));
    ctx.font = "bold 20px monospace";
    const m = ctx.measureText("abc");
    near(m.width, 36, 1e-9); near(m.actualBoundingBoxAscent, 16, 1e-9); near(m.actualBoundingBoxDescent, 4, 1e-9);
    ctx.font = "large serif";
    near(ctx.measureText("a").width, 6, 1e-9);
    eq([ctx.isPointInPath(1, 1), ctx.getLineDash()], [false, []]);
  });

  test("bad numbers draw nothing and throw nothing", () => {
    const { ctx } = ctxOf(8, 8);
    noThrow(() => {
      ctx.fillRect(NaN, 0, 4, 4); ctx.fillRect(0, 0, Infinity, NaN); ctx.fillRect(0, 0, 0, 4);
      ctx.beginPath(); ctx.moveTo(NaN, 1); ctx.lineTo(4, Infinity); ctx.lineTo(2, 7); ctx.fill(); ctx.stroke();
      ctx.arc(4, 4, -2, 0, 6); ctx.ellipse(4, 4, NaN, 2, 0, 0, 6); ctx.fill();
      ctx.getImageData(0, 0, -4, 1e12); ctx.putImageData(null, 0, 0); ctx.putImageData({ width: 9, height: 9, data: [] }, 0, 0);
      const hostile = { valueOf() { throw new Error("no"); }, toString() { throw new Error("no"); } };
      ctx.fillRect(Symbol("x"), 1n, 2, 2); ctx.moveTo(hostile, 1); ctx.lineTo(1n, 2); ctx.fill();
      ctx.globalCompositeOperation = hostile; ctx.font = hostile; ctx.createPattern(ctx.canvas, hostile);
      ctx.measureText(hostile); ctx.setTransform(hostile, 0, 0, 1, 0, 0);
      ctx.rotate(hostile); ctx.translate(hostile, Symbol("y")); ctx.setTransform({ a: hostile });
    });
    eq(ctx.getTransform(), { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 });
    eq(ctx.font, "10px sans-serif", "a font whose text throws is refused");
    eq(ctx.globalCompositeOperation, "source-over");
    ok(ctx.px.every((b) => b === 0));
  });

  // A gradient that does not change along a row is painted a row at a time; the result must be the
  // one each pixel would get on its own (the same gradient turned a little is painted pixel by pixel).
  test("a gradient flat along the rows paints what each pixel's own colour gives", () => {
    const g = HostPage.page({}, ["canvas2d.js"]);
    const draw = (x1) => {
      const c = HostPage.canvas(g, 8, 8).getContext("2d");
      c.fillStyle = "rgba(0, 0, 255, 0.5)"; c.fillRect(0, 0, 8, 8);
      const gr = c.createLinearGradient(0, 0, x1, 8);
      gr.addColorStop(0, "rgba(255, 0, 0, 0.25)"); gr.addColorStop(1, "#00ff00");
      c.fillStyle = gr; c.fillRect(1, 0, 6, 8);
      return Array.from(c.px);
    };
    eq(draw(0), draw(1e-12));
  });

  // Rows crossed only by vertical edges are worked out from one sub-row; they must come out as the
  // four sub-rows give them (edges a hair off vertical take the four-sub-row way).
  test("rows with only vertical edges fill as four sub-rows would", () => {
    const g = HostPage.page({}, ["canvas2d.js"]);
    const fill = (lean) => {
      const c = HostPage.canvas(g, 12, 12).getContext("2d");
      c.fillStyle = "rgba(200, 100, 50, 0.7)";
      c.beginPath();
      c.moveTo(1.3, 2.4); c.lineTo(6.55, 2.4); c.lineTo(6.55 + lean, 9.6); c.lineTo(1.3 - lean, 9.6); c.closePath();
      c.moveTo(4.2, 0.5); c.lineTo(10.7, 0.5); c.lineTo(10.7 + lean, 11); c.lineTo(4.2 - lean, 11); c.closePath();
      c.fill();
      return Array.from(c.px);
    };
    // a value that lands on a rounding tie may go either way: 0.35 is summed from four quarters
    const a = fill(0), b = fill(1e-12);
    eq(a.length, b.length);
    for (let i = 0; i < a.length; i++) if (Math.abs(a[i] - b[i]) > 1) eq(a[i], b[i], "byte " + i);
  });
})();
