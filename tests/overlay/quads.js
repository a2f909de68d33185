// Reads the overlay back out of a take, as the decoder would: its quads with their place, colour
// and alpha, and its words (vertex count, sheet, vertices under the canvas, page size, place).
(function (g) {
  "use strict";

  function overlayOf(take) {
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
        const words = Array.from(take.i.subarray(at + 2, at + 5)).concat(Array.from(take.f.subarray(at + 5, at + 11)));
        return { quads, words };
      }
      at += 1 + len;
    }
    return null;
  }
  g.overlayOf = overlayOf;
  g.overlayQuads = (take) => {
    const o = overlayOf(take);
    return o ? o.quads : null;
  };
})(this);
