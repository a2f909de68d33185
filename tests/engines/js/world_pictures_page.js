// The pictures Mur3D paints on a 2D canvas (the sky, a soft spot, the land from above) and the ripple
// picture it works out, the same in every browser: window.worldPictures() gives them as
// { name: [width, height, RGBA bytes] }. Drawn by Chromium once into world_pictures.js
// (tests/engines/references/record_world_pictures.cjs) and by the page host's own canvas in
// pictures_test.js.
(function () {
  const { Kit, Land } = Mur3D;
  function pixels(c) {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return [c.width, c.height, Array.from(d)];
  }
  globalThis.worldPictures = function () {
    const out = {};
    out.sky = pixels(Kit.sky({ w: 128, h: 64, top: 0x1c3a6e, mid: 0x5a88c0, horizon: 0xd8c8b0, haze: 0xe0d8d0,
      sun: { az: 1, el: 0.25, size: 0.2, col: 0xfff0d0, low: 0xffa060, glow: 0xffc080, bars: true }, stars: 40,
      clouds: { n: 6, col: 0xf0f0f8, lit: 0xffd0a0 }, ridges: [{ h: 0.08, col: 0x50607a, rough: 0.6, seed: 3 }] }));
    out.blob = pixels(Kit.blob(32, 20, 0xffc040).c);
    const land = new Land(32, 8, 0);
    land.fill((x, z) => 3 * Math.sin(x * 0.2) + 2 * Math.cos(z * 0.25) - 0.5);
    // At 2 pixels a metre every cell edge falls between pixels; at 1.5 every other one halves a pixel.
    const painted = (k) => {
      const w = Math.round(32 * k), c = document.createElement('canvas');
      c.width = w;
      c.height = w;
      const g = c.getContext('2d');
      g.fillStyle = '#203048';
      g.fillRect(0, 0, w, w);
      land.paint(g, k, (h, steep) => (steep > 0.2 ? 0x8a7a6a : h > 2 ? 0x6a9a4a : 0x4a8a3a), [0.4, 0.8, 0.3], 0, 0x60a0b0, 4);
      return pixels(c);
    };
    out.paint = painted(2);
    out.paintFractional = painted(1.5);
    const r = Kit.ripples(32, 5);
    out.ripples = [32, 32, Array.from(r.data[0])];
    return out;
  };
})();
