// Fill rates of the software 2D canvas in the QuickJS-ng interpreter, in megapixels a second:
//   qjs --std tests/host/bench.js <top of the source tree>
// Not a test: a measurement. Each case is repeated for about half a second.
/* global std, os, scriptArgs: given by qjs --std */
const top = scriptArgs[1];
globalThis.SOURCE_DIR = top;
globalThis.readText = (path) => std.loadFile(path);
std.loadScript(top + "/tests/host/host_page.js");

const g = HostPage.page({}, ["canvas2d.js"]);
const cases = [
  ["fillRect, opaque", (c, w, h) => { c.fillStyle = "#336699"; c.fillRect(0, 0, w, h); }],
  ["fillRect, translucent", (c, w, h) => { c.fillStyle = "rgba(50, 100, 150, 0.5)"; c.fillRect(0, 0, w, h); }],
  ["fillRect, linear gradient", (c, w, h) => {
    const gr = c.createLinearGradient(0, 0, 0, h); gr.addColorStop(0, "#000"); gr.addColorStop(1, "#fff");
    c.fillStyle = gr; c.fillRect(0, 0, w, h);
  }],
  ["path fill, full-canvas quad, opaque", (c, w, h) => {
    c.fillStyle = "#336699"; c.beginPath(); c.moveTo(0, 0); c.lineTo(w, 0); c.lineTo(w, h); c.lineTo(0, h); c.fill();
  }],
  ["path fill, circle (d = height), opaque", (c, w, h) => {
    c.fillStyle = "#336699"; c.beginPath(); c.arc(w / 2, h / 2, h / 2, 0, Math.PI * 2); c.fill();
  }, (w, h) => Math.PI * h * h / 4],
  ["path fill, full-canvas quad, translucent", (c, w, h) => {
    c.fillStyle = "rgba(50, 100, 150, 0.5)"; c.beginPath(); c.rect(0, 0, w, h); c.fill();
  }],
];
for (const [w, h] of [[480, 270], [1280, 720]]) {
  const canvas = HostPage.canvas(g, w, h), ctx = canvas.getContext("2d");
  for (const [name, draw, area] of cases) {
    draw(ctx, w, h);
    let n = 0;
    const start = os.now();
    while (os.now() - start < 500000 && n < 10000) { draw(ctx, w, h); n++; }
    const ms = (os.now() - start) / 1000 / n;
    const pixels = area ? area(w, h) : w * h;
    print(`${w}x${h}  ${name.padEnd(42)} ${ms.toFixed(3).padStart(8)} ms  ${(pixels / ms / 1000).toFixed(1).padStart(7)} MP/s`);
  }
}

// Pictures: 16 × 16 sprites with transparent corners, blitted at scale 1 and at scale 3 without
// smoothing, enough of them to cover the canvas once.
const sprite = HostPage.canvas(g, 16, 16), sc = sprite.getContext("2d");
sc.fillStyle = "#c04020"; sc.beginPath(); sc.arc(8, 8, 8, 0, Math.PI * 2); sc.fill();
for (const [w, h] of [[480, 270], [1280, 720]]) {
  const canvas = HostPage.canvas(g, w, h), ctx = canvas.getContext("2d");
  ctx.imageSmoothingEnabled = false;
  for (const scale of [1, 3]) {
    const side = 16 * scale, draw = () => {
      for (let y = 0; y < h; y += side) for (let x = 0; x < w; x += side) ctx.drawImage(sprite, x, y, side, side);
    };
    let n = 0;
    const start = os.now();
    while (os.now() - start < 500000 && n < 10000) { draw(); n++; }
    const ms = (os.now() - start) / 1000 / n;
    print(`${w}x${h}  ${("drawImage, sprites at scale " + scale).padEnd(42)} ${ms.toFixed(3).padStart(8)} ms  ${(w * h / ms / 1000).toFixed(1).padStart(7)} MP/s`);
  }
}

// Handing a picture over (what the capture does when a canvas becomes a texture): half the
// pixels opaque, half translucent.
for (const [w, h] of [[480, 270], [1280, 720]]) {
  const ctx = HostPage.canvas(g, w, h).getContext("2d");
  ctx.fillStyle = "#336699"; ctx.fillRect(0, 0, w, h / 2);
  ctx.fillStyle = "rgba(50, 100, 150, 0.5)"; ctx.fillRect(0, h / 2, w, h / 2);
  let n = 0;
  const start = os.now();
  while (os.now() - start < 500000 && n < 10000) { ctx.__rgba(true); n++; }
  const ms = (os.now() - start) / 1000 / n;
  print(`${w}x${h}  ${"__rgba(true)".padEnd(42)} ${ms.toFixed(3).padStart(8)} ms  ${(w * h / ms / 1000).toFixed(1).padStart(7)} MP/s`);
}

// How fast the interpreter is on this machine at this moment: an empty loop of 129,600 turns
// (one a pixel of 480 x 270). Figures above scale with it.
{
  let n = 0, x = 0;
  const start = os.now();
  while (os.now() - start < 300000) { for (let i = 0; i < 129600; i++) x += i; n++; }
  print(`empty loop of 129,600 turns: ${((os.now() - start) / 1000 / n).toFixed(3)} ms`);
}
