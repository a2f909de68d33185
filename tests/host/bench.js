// Rates of the page's 2D canvas, in the page host (the script's own work and the native pixel work
// it calls), in milliseconds a call and megapixels a second. Not a test: a measurement, run by
//   tools/in-root build/tests/js/bench_canvas
// which evaluates tests/host/host_page.js and this file in a page with the real clock. Each case is
// repeated for about half a second.
/* global HostPage, print: given by the runner */

const g = HostPage.page({}, ["canvas2d.js"]);
const now = () => performance.now();

// Repeats draw for about half a second; gives the time of one call in ms.
function time(draw) {
  draw();
  let n = 0;
  const start = now();
  while (now() - start < 500 && n < 10000) { draw(); n++; }
  return (now() - start) / n;
}

function say(w, h, name, ms, pixels) {
  print(`${w}x${h}  ${name.padEnd(44)} ${ms.toFixed(3).padStart(8)} ms  ${(pixels / ms / 1000).toFixed(1).padStart(8)} MP/s`);
}

const cases = [
  ["fillRect, opaque", (c, w, h) => { c.fillStyle = "#336699"; c.fillRect(0, 0, w, h); }],
  ["fillRect, translucent", (c, w, h) => { c.fillStyle = "rgba(50, 100, 150, 0.5)"; c.fillRect(0, 0, w, h); }],
  ["fillRect, linear gradient", (c, w, h) => {
    const gr = c.createLinearGradient(0, 0, 0, h); gr.addColorStop(0, "#000"); gr.addColorStop(1, "#fff");
    c.fillStyle = gr; c.fillRect(0, 0, w, h);
  }],
  ["fillRect, radial gradient", (c, w, h) => {
    const gr = c.createRadialGradient(w / 2, h / 2, 0, w / 2, h / 2, h); gr.addColorStop(0, "#fff"); gr.addColorStop(1, "rgba(0,0,0,0)");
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
  const ctx = HostPage.canvas(g, w, h).getContext("2d");
  for (const [name, draw, area] of cases) say(w, h, name, time(() => draw(ctx, w, h)), area ? area(w, h) : w * h);
}

// A pattern: 16 x 16 tiles repeated over the canvas.
{
  const tile = HostPage.canvas(g, 16, 16), tc = tile.getContext("2d");
  tc.fillStyle = "#c04020"; tc.fillRect(0, 0, 8, 8); tc.fillStyle = "rgba(0, 128, 255, 0.5)"; tc.fillRect(8, 8, 8, 8);
  const ctx = HostPage.canvas(g, 480, 270).getContext("2d"), p = ctx.createPattern(tile, "repeat");
  say(480, 270, "fillRect, repeated pattern", time(() => { ctx.fillStyle = p; ctx.fillRect(0, 0, 480, 270); }), 480 * 270);
}

// Pictures: a whole 480 x 270 picture copied at scale 1 without smoothing, and drawn twice its size
// with smoothing; 16 x 16 sprites with clear corners at scale 1 and 3 without smoothing.
{
  const pic = HostPage.canvas(g, 480, 270), pc = pic.getContext("2d");
  for (let i = 0; i < 60; i++) { pc.fillStyle = `rgb(${i * 4}, ${255 - i * 4}, ${(i * 37) & 255})`; pc.fillRect(i * 8, (i * 13) % 200, 40, 70); }
  const one = HostPage.canvas(g, 480, 270).getContext("2d"), two = HostPage.canvas(g, 960, 540).getContext("2d");
  one.imageSmoothingEnabled = false;
  say(480, 270, "drawImage of 480x270, unsmoothed", time(() => one.drawImage(pic, 0, 0)), 480 * 270);
  say(960, 540, "drawImage of 480x270 at x2, smoothed", time(() => two.drawImage(pic, 0, 0, 960, 540)), 960 * 540);
}
const sprite = HostPage.canvas(g, 16, 16), sc = sprite.getContext("2d");
sc.fillStyle = "#c04020"; sc.beginPath(); sc.arc(8, 8, 8, 0, Math.PI * 2); sc.fill();
for (const [w, h] of [[480, 270], [1280, 720]]) {
  const ctx = HostPage.canvas(g, w, h).getContext("2d");
  ctx.imageSmoothingEnabled = false;
  for (const scale of [1, 3]) {
    const side = 16 * scale;
    const ms = time(() => { for (let y = 0; y < h; y += side) for (let x = 0; x < w; x += side) ctx.drawImage(sprite, x, y, side, side); });
    say(w, h, "drawImage, sprites at scale " + scale, ms, w * h);
  }
}

// Handing a picture over (what the capture does when a canvas becomes a texture): half the pixels
// opaque, half translucent; and reading and writing pixels.
for (const [w, h] of [[480, 270], [1280, 720]]) {
  const ctx = HostPage.canvas(g, w, h).getContext("2d");
  ctx.fillStyle = "#336699"; ctx.fillRect(0, 0, w, h / 2);
  ctx.fillStyle = "rgba(50, 100, 150, 0.5)"; ctx.fillRect(0, h / 2, w, h / 2);
  say(w, h, "__rgba(true)", time(() => ctx.__rgba(true)), w * h);
  const img = ctx.getImageData(0, 0, w, h);
  say(w, h, "getImageData", time(() => ctx.getImageData(0, 0, w, h)), w * h);
  say(w, h, "putImageData", time(() => ctx.putImageData(img, 0, 0)), w * h);
}

// How fast the interpreter is on this machine at this moment: an empty loop of 129,600 turns
// (one a pixel of 480 x 270). Figures above scale with it where the script's own work counts.
{
  let n = 0, x = 0;
  const start = now();
  while (now() - start < 300) { for (let i = 0; i < 129600; i++) x += i; n++; }
  print(`empty loop of 129,600 turns: ${((now() - start) / n).toFixed(3)} ms`);
}
