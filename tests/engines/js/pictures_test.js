// The pictures Mur3D paints (the sky, a soft spot, the land from above) drawn by the page host's own
// 2D canvas against the same pictures drawn by Chromium (world_pictures.js), and the ripple picture
// byte for byte. The canvases round gradients and edges a little differently, so the painted ones
// are held to a PSNR and a share of pixels off by more than a few levels.
(function () {
  function decode(b64) {
    const s = atob(b64), out = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
    return out;
  }
  // PSNR over the colour channels weighted by alpha (onto black) and alpha itself, and the share of
  // pixels off by more than `levels` in some channel.
  function compare(a, b, levels) {
    let se = 0, off = 0;
    const n = a.length / 4;
    for (let i = 0; i < n; i++) {
      let worst = 0;
      // Colours as they show (times their alpha): where a pixel is nearly see-through, the two
      // canvases keep its unshown colour to different precision.
      const aa = a[i * 4 + 3] / 255, ba = b[i * 4 + 3] / 255;
      for (let k = 0; k < 4; k++) {
        const d = k < 3 ? a[i * 4 + k] * aa - b[i * 4 + k] * ba : a[i * 4 + k] - b[i * 4 + k];
        se += d * d;
        worst = Math.max(worst, Math.abs(d));
      }
      if (worst > levels) off++;
    }
    const mse = se / (n * 4);
    return { psnr: mse ? 10 * Math.log10((255 * 255) / mse) : Infinity, off: off / n };
  }
  const ours = worldPictures();
  const bounds = { sky: [34, 0.05], blob: [40, 0.01], paint: [30, 0.05], paintFractional: [30, 0.05] };
  for (const name of Object.keys(bounds)) {
    Check.test(name + ' drawn as Chromium draws it', function () {
      const [w, h, b64] = WORLD_PICTURES[name], [ow, oh, bytes] = ours[name];
      Check.eq([ow, oh], [w, h]);
      const d = compare(bytes, decode(b64), 3);
      print(name + ': PSNR ' + d.psnr.toFixed(2) + ' dB, ' + (100 * d.off).toFixed(2) + ' % of pixels off by more than 3 levels');
      Check.ok(d.psnr >= bounds[name][0] && d.off <= bounds[name][1], name + ': ' + d.psnr.toFixed(2) + ' dB, ' + d.off.toFixed(4));
    });
  }
  Check.test('ripples byte for byte', function () {
    Check.eq(Array.from(ours.ripples[2]).join(), Array.from(decode(WORLD_PICTURES.ripples[2])).join());
  });
})();
