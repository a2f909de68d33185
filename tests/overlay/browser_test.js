// The overlay's boxes against a real browser's: BOX_CASES arranged by the overlay's layout scripts
// (host/menu_boxes.js to host/menu_again.js) over host/page.js's document, every measured element
// found in the overlay by a background colour of its own, and compared with BROWSER_BOXES
// (Debian's headless Chromium, getBoundingClientRect, recorded by make_browser_boxes.sh) to
// within a pixel.
(function () {
  "use strict";
  const { test, ok, same } = Check;

  test("the overlay's boxes match the browser's to within a pixel", () => {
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
    ok(KRMenus.layout() === true, "arranged and sent");
    const quads = overlayQuads(KRTap.take());
    ok(quads !== null, "an overlay command");
    let compared = 0;
    ids.forEach((id, k) => {
      const want = BROWSER_BOXES.boxes[id];
      const q = quads.find((one) => one.rgb === colourOf(k));
      if (!q) {
        ok(false, id + ": no quad drawn");
        return;
      }
      const got = [q.x, q.y, q.w, q.h];
      const off = got.some((v, i) => Math.abs(v - want[i]) > 1);
      if (off) same(got.map(Math.round), want.map(Math.round), id + " (x, y, width, height)");
      compared++;
    });
    ok(compared === ids.length, "every box compared");
  });
})();
