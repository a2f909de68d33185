// The 2D canvas's calls over a whole 1280 x 720 canvas, each timed with a flushing read after it
// (getImageData of one pixel), so a canvas that only records its calls draws them inside the
// time. Each case may lay a picture first, outside the time and flushed, so blends and clears work
// on a varied picture rather than on what the last call left. The same file runs in the page host
// (tests/js/canvas_calls.cjs gives it to bench_canvas) and in a browser page, which give `make`.
//   CanvasCalls.run(make, now, seconds, take) -> [{ name, ns, median }]: nanoseconds a pixel in
//   the fastest batch (a busy machine slows some batches, never speeds one) and in the median one;
//   take(canvas), when given, is timed as "the take"
/* exported CanvasCalls */
var CanvasCalls = (function () {
  "use strict";
  const W = 1280, H = 720;

  // A varied picture: bands of colour across and down, a third of it see-through.
  function varied(make) {
    const c = make(W, H), g = c.getContext("2d");
    for (let i = 0; i < 32; i++) {
      g.fillStyle = `rgba(${(i * 53) & 255}, ${(i * 97) & 255}, ${(i * 31) & 255}, ${i % 3 ? 1 : 0.45})`;
      g.fillRect(i * 40, 0, 40, H);
    }
    const down = g.createLinearGradient(0, 0, 0, H);
    down.addColorStop(0, "rgba(255, 255, 255, 0.3)");
    down.addColorStop(1, "rgba(0, 0, 64, 0.6)");
    g.fillStyle = down;
    g.fillRect(0, 0, W, H);
    return c;
  }

  // A picture whose every pixel differs from the next: opaque noise.
  function noise(make) {
    const c = make(W, H), g = c.getContext("2d"), img = g.createImageData(W, H), d = img.data;
    let seed = 1;
    for (let i = 0; i < d.length; i += 4) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      d[i] = seed & 255;
      d[i + 1] = (seed >> 8) & 255;
      d[i + 2] = (seed >> 16) & 255;
      d[i + 3] = 255;
    }
    g.putImageData(img, 0, 0);
    return c;
  }

  // The fixture's 16 x 16 tile: opaque and see-through squares and a clear middle.
  function tile(make) {
    const c = make(16, 16), g = c.getContext("2d");
    for (let y = 0; y < 16; y += 4) {
      for (let x = 0; x < 16; x += 4) {
        g.fillStyle = ((x + y) >> 2) % 2 ? "#e8463c" : "rgba(122, 216, 240, 0.6)";
        g.fillRect(x, y, 4, 4);
      }
    }
    g.clearRect(6, 6, 4, 4);
    return c;
  }

  // An 8 x 8 sprite: a see-through square with an opaque middle.
  function sprite(make) {
    const c = make(8, 8), g = c.getContext("2d");
    g.fillStyle = "rgba(255, 200, 40, 0.7)";
    g.fillRect(0, 0, 8, 8);
    g.fillStyle = "#3a6040";
    g.fillRect(2, 2, 4, 4);
    return c;
  }

  function gradientFill(x0, y0, x1, y1) {
    return (g) => {
      const gr = g.createLinearGradient(x0, y0, x1, y1);
      gr.addColorStop(0, "#102040");
      gr.addColorStop(0.5, "#305080");
      gr.addColorStop(1, "#e8a060");
      g.fillStyle = gr;
      g.fillRect(0, 0, W, H);
    };
  }

  const STROKE = Math.hypot(W, H - 200) * 6;

  // name, pixels drawn, the call, the picture laid under it first (true: the varied one, "noise",
  // or none)
  const SMALL_COLOURS = ["#e8463c", "#7ad8f0", "rgba(255, 200, 40, 0.7)", "#39ff88"];
  const seeThrough = (g) => { g.fillStyle = "rgba(50, 100, 150, 0.5)"; g.fillRect(0, 0, W, H); };
  const CASES = [
    ["fill, opaque", W * H, (g) => { g.fillStyle = "#336699"; g.fillRect(0, 0, W, H); }, false],
    ["fill, see-through", W * H, seeThrough, true],
    ["fill, see-through, over noise", W * H, seeThrough, "noise"],
    ["clear", W * H, (g) => g.clearRect(0, 0, W, H), true],
    ["linear gradient across", W * H, gradientFill(0, 0, W, 0), false],
    ["linear gradient down", W * H, gradientFill(0, 0, 0, H), false],
    ["linear gradient slanted", W * H, gradientFill(0, 0, W, H), false],
    ["radial gradient", W * H, (g) => {
      const gr = g.createRadialGradient(W / 2, H / 2, 0, W / 2, H / 2, H);
      gr.addColorStop(0, "#ffffff");
      gr.addColorStop(1, "rgba(0, 0, 0, 0)");
      g.fillStyle = gr;
      g.fillRect(0, 0, W, H);
    }, true],
    ["radial gradient, focal", W * H, (g) => {
      const gr = g.createRadialGradient(W * 0.4, H * 0.35, 20, W / 2, H / 2, H);
      gr.addColorStop(0, "#fff0c0");
      gr.addColorStop(0.5, "#e8463c");
      gr.addColorStop(1, "#102040");
      g.fillStyle = gr;
      g.fillRect(0, 0, W, H);
    }, true],
    ["radial gradient, see-through, at alpha 0.6", W * H, (g) => {
      const gr = g.createRadialGradient(W / 2, H / 2, 100, W / 2, H / 2, 760);
      gr.addColorStop(0, "rgba(0, 0, 0, 0)");
      gr.addColorStop(1, "rgba(0, 0, 0, 0.8)");
      g.globalAlpha = 0.6;
      g.fillStyle = gr;
      g.fillRect(0, 0, W, H);
      g.globalAlpha = 1;
    }, true],
    ["radial glow in a disc (d = 720), lighter", Math.PI * H * H / 4, (g) => {
      const gr = g.createRadialGradient(W / 2 - 60, H / 2 - 60, 10, W / 2, H / 2, H / 2);
      gr.addColorStop(0, "rgba(255, 230, 160, 0.9)");
      gr.addColorStop(0.4, "rgba(255, 140, 40, 0.4)");
      gr.addColorStop(1, "rgba(255, 80, 0, 0)");
      g.globalCompositeOperation = "lighter";
      g.fillStyle = gr;
      g.beginPath(); g.arc(W / 2, H / 2, H / 2, 0, Math.PI * 2); g.fill();
      g.globalCompositeOperation = "source-over";
    }, true],
    ["disc (d = 720), opaque", Math.PI * H * H / 4, (g) => {
      g.fillStyle = "#e8a060"; g.beginPath(); g.arc(W / 2, H / 2, H / 2, 0, Math.PI * 2); g.fill();
    }, true],
    ["disc (d = 720), see-through", Math.PI * H * H / 4, (g) => {
      g.fillStyle = "rgba(60, 140, 255, 0.5)"; g.beginPath(); g.arc(W / 2, H / 2, H / 2, 0, Math.PI * 2); g.fill();
    }, true],
    ["6-pixel stroke across", STROKE, (g) => {
      g.strokeStyle = "#39ff88"; g.lineWidth = 6; g.beginPath(); g.moveTo(0, 100); g.lineTo(W, H - 100); g.stroke();
    }, true],
    ["drawImage 16x16 at 256x256, nearest", 256 * 256, (g, s) => {
      g.imageSmoothingEnabled = false; g.drawImage(s.tile, 300, 200, 256, 256);
    }, true],
    ["drawImage 16x16 at 256x256, smoothed", 256 * 256, (g, s) => {
      g.imageSmoothingEnabled = true; g.drawImage(s.tile, 300, 200, 256, 256);
    }, true],
    ["drawImage 320x180 at 1280x720, smoothed", W * H, (g, s) => {
      g.imageSmoothingEnabled = true; g.drawImage(s.quarter, 0, 0, W, H);
    }, true],
    ["drawImage 320x180 at 1000x560, smoothed, at alpha 0.6", 1000 * 560, (g, s) => {
      g.imageSmoothingEnabled = true; g.globalAlpha = 0.6; g.drawImage(s.quarter, 100.5, 80.25, 1000, 560); g.globalAlpha = 1;
    }, true],
    ["drawImage whole canvas 1:1, nearest", W * H, (g, s) => {
      g.imageSmoothingEnabled = false; g.drawImage(s.picture, 0, 0);
    }, true],
    ["drawImage whole canvas 1:1, smoothed", W * H, (g, s) => {
      g.imageSmoothingEnabled = true; g.drawImage(s.picture, 0, 0);
    }, true],
    ["putImageData", W * H, (g, s) => g.putImageData(s.image, 0, 0), false],
    // Small shapes, where the cost of a call counts more than its pixels.
    ["200 discs (r = 8)", 200 * Math.PI * 64, (g) => {
      for (let i = 0; i < 200; i++) {
        g.fillStyle = SMALL_COLOURS[i & 3];
        g.beginPath(); g.arc(20 + (i % 20) * 62, 20 + (i / 20 | 0) * 68, 8, 0, Math.PI * 2); g.fill();
      }
    }, true],
    ["40 see-through discs (r = 40)", 40 * Math.PI * 1600, (g) => {
      g.fillStyle = "rgba(60, 140, 255, 0.5)";
      for (let i = 0; i < 40; i++) {
        g.beginPath(); g.arc(60 + (i % 10) * 128, 80 + (i / 10 | 0) * 170, 40, 0, Math.PI * 2); g.fill();
      }
    }, true],
    ["200 rectangles 8x8", 200 * 64, (g) => {
      for (let i = 0; i < 200; i++) {
        g.fillStyle = SMALL_COLOURS[i & 3];
        g.fillRect(20 + (i % 20) * 62, 20 + (i / 20 | 0) * 68, 8, 8);
      }
    }, true],
    ["500 rectangles 4x4, a colour each", 500 * 16, (g) => {
      for (let i = 0; i < 500; i++) {
        g.fillStyle = SMALL_COLOURS[i & 3];
        g.fillRect(10 + (i % 40) * 31, 12 + (i / 40 | 0) * 55, 4, 4);
      }
    }, true],
    ["200 paths of a rectangle 8x8", 200 * 64, (g) => {
      g.fillStyle = "#336699";
      for (let i = 0; i < 200; i++) {
        g.beginPath(); g.rect(20.5 + (i % 20) * 62, 20.5 + (i / 20 | 0) * 68, 8, 8); g.fill();
      }
    }, true],
    ["200 strokes 20 long, 2 wide", 200 * 40, (g) => {
      g.strokeStyle = "#39ff88"; g.lineWidth = 2;
      for (let i = 0; i < 200; i++) {
        const x = 20 + (i % 20) * 62, y = 20 + (i / 20 | 0) * 68;
        g.beginPath(); g.moveTo(x, y); g.lineTo(x + 16, y + 12); g.stroke();
      }
    }, true],
    ["100 half rings (r = 10, 2 wide)", 100 * Math.PI * 20, (g) => {
      g.strokeStyle = "#e8463c"; g.lineWidth = 2;
      for (let i = 0; i < 100; i++) {
        g.beginPath(); g.arc(30 + (i % 10) * 124, 30 + (i / 10 | 0) * 68, 10, 0, Math.PI); g.stroke();
      }
    }, true],
    ["a 200-point line, 3 wide", 199 * 12 * 3, (g) => {
      g.strokeStyle = "#ffcc00"; g.lineWidth = 3;
      g.beginPath(); g.moveTo(10, 360);
      for (let i = 1; i < 200; i++) g.lineTo(10 + i * 6, 360 + ((i * 37) % 21 - 10) * 10);
      g.stroke();
    }, true],
    ["200 sprites 16x16 at 1:1", 200 * 256, (g, s) => {
      for (let i = 0; i < 200; i++) g.drawImage(s.tile, 20 + (i % 20) * 62, 20 + (i / 20 | 0) * 68);
    }, true],
    ["200 sprites 8x8 at 1:1, every other see-through", 200 * 64, (g, s) => {
      for (let i = 0; i < 200; i++) {
        g.globalAlpha = i & 1 ? 0.5 : 1;
        g.drawImage(s.small, 20 + (i % 20) * 62, 20 + (i / 20 | 0) * 68);
      }
      g.globalAlpha = 1;
    }, true],
    ["200 sprites 16x16 at 24x24, smoothed", 200 * 576, (g, s) => {
      g.imageSmoothingEnabled = true;
      for (let i = 0; i < 200; i++) g.drawImage(s.tile, 20.25 + (i % 20) * 62, 20.5 + (i / 20 | 0) * 68, 24, 24);
    }, true],
    ["100 sprites 16x16 at 40x40, smoothed and turned", 100 * 1600, (g, s) => {
      g.imageSmoothingEnabled = true;
      for (let i = 0; i < 100; i++) {
        g.setTransform(1, 0, 0, 1, 0, 0);
        g.translate(40 + (i % 10) * 124, 40 + (i / 10 | 0) * 68);
        g.rotate(i * 0.37);
        g.drawImage(s.tile, -20, -20, 40, 40);
      }
      g.setTransform(1, 0, 0, 1, 0, 0);
    }, true],
  ];

  function run(make, now, seconds, take) {
    const picture = varied(make), noisy = noise(make);
    const quarter = make(W / 4, H / 4);
    quarter.getContext("2d").drawImage(picture, 0, 0, W / 4, H / 4);
    const shared = { tile: tile(make), small: sprite(make), quarter, picture, image: picture.getContext("2d").getImageData(0, 0, W, H) };
    const canvas = make(W, H), g = canvas.getContext("2d");
    const flush = () => g.getImageData(0, 0, 1, 1);
    const results = [];
    const cases = CASES.slice();
    // The take: the picture handed to whatever shows it, given by the caller.
    if (take) cases.push(["the take", W * H, () => take(canvas), true]);
    for (const [name, pixels, draw, under] of cases) {
      // Calls on few pixels are timed in batches of about a million pixels, which a coarse clock
      // still measures.
      const repeats = Math.max(1, Math.ceil(1e6 / pixels));
      const times = [];
      const end = now() + seconds * 1000;
      for (let n = 0; n < 3 || (now() < end && n < 400); n++) {
        g.setTransform(1, 0, 0, 1, 0, 0);
        g.globalAlpha = 1;
        if (under) {
          g.clearRect(0, 0, W, H);
          g.drawImage(under === "noise" ? noisy : picture, 0, 0);
        }
        flush();
        const t0 = now();
        for (let k = 0; k < repeats; k++) {
          draw(g, shared);
          flush();
        }
        times.push(now() - t0);
      }
      times.sort((a, b) => a - b);
      const perPixel = (ms) => ms * 1e6 / (pixels * repeats);
      results.push({ name, ns: perPixel(times[0]), median: perPixel(times[times.length >> 1]) });
    }
    return results;
  }

  return { run, W, H };
})();
