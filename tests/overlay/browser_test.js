// The overlay's boxes against a real browser's: BOX_CASES laid out by host/menus.js over
// host/page.js's document, every measured element found in the overlay by a background colour
// of its own, and compared with BROWSER_BOXES (Debian's headless Chromium, getBoundingClientRect,
// recorded by make_browser_boxes.sh) to within a pixel.
(function () {
  "use strict";

  // The quads of the overlay in the last take: x, y, width, height, colour and alpha.
  function overlayQuads(take) {
    let at = 0;
    while (at < take.n) {
      const op = take.i[at] & 255;
      const len = take.i[at] >>> 8;
      if (op === KRTap.OP.overlay) {
        const bytes = take.data[take.i[at + 1]];
        const count = take.i[at + 2];
        const f = new Float32Array(bytes.buffer, bytes.byteOffset, (count * 20) / 4);
        const quads = [];
        for (let v = 0; v < count; v += 6) {
          const b = v * 20 + 16;
          quads.push({
            x: f[v * 5], y: f[v * 5 + 1], w: f[(v + 2) * 5] - f[v * 5], h: f[(v + 2) * 5 + 1] - f[v * 5 + 1],
            rgb: (bytes[b] << 16) | (bytes[b + 1] << 8) | bytes[b + 2], a: bytes[b + 3],
          });
        }
        return quads;
      }
      at += 1 + len;
    }
    return null;
  }


  group("the overlay's boxes match the browser's to within a pixel", () => {
    const [W, H] = BROWSER_BOXES.size;
    FAKE.screen = [W, H, 1];
    KRHost.page("<html><head><style>" + BOX_CASES.css + "</style></head><body>" + BOX_CASES.html + "</body></html>");
    const ids = Object.keys(BROWSER_BOXES.boxes);
    const colourOf = (k) => 0x110000 + k + 1;
    ids.forEach((id, k) => {
      const c = colourOf(k);
      document.getElementById(id).style.backgroundColor = "#" + c.toString(16).padStart(6, "0");
    });
    KRTap.take();
    check(KRMenus.layout() === true, "laid out and sent");
    const quads = overlayQuads(KRTap.take());
    check(quads !== null, "an overlay command");
    let compared = 0;
    ids.forEach((id, k) => {
      const want = BROWSER_BOXES.boxes[id];
      const q = quads.find((one) => one.rgb === colourOf(k));
      if (!q) {
        check(false, id + ": no quad drawn");
        return;
      }
      const got = [q.x, q.y, q.w, q.h];
      const off = got.some((v, i) => Math.abs(v - want[i]) > 1);
      if (off) same(got.map(Math.round), want.map(Math.round), id + " (x, y, width, height)");
      compared++;
    });
    check(compared === ids.length, "every box compared");
  });
})();
