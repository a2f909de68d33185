//= Emblems: flat marks drawn on the picture, laid onto a mesh, or written as SVG
  // Takes from the files before: U (01_start.js); pick (04_shaders.js); BLOCK (06_letters.js).
  // ---------------------------------------------------------------------------------------------
  // Emblems

  // One flat mark on a square from -1 to 1 (y up): parts of three or four corners, none bent in,
  // eight numbers a part; hot parts are drawn over the others in a second colour.
  class Emblem {
    constructor(parts, hot) {
      const pack = (list) => {
        const out = new Float32Array((list || []).length * 8);
        (list || []).forEach((p, i) => {
          for (let k = 0; k < 4; k++) {
            const c = Math.min(k, p.length / 2 - 1);
            out[i * 8 + k * 2] = p[c * 2];
            out[i * 8 + k * 2 + 1] = p[c * 2 + 1];
          }
        });
        return out;
      };
      this.parts = pack(parts);
      this.hot = pack(hot);
    }

    draw(ui, x, y, r, col, a, hi) {
      hi = pick(hi, U.mix(col, 0xffffff, 0.6));
      this.quads(ui, this.parts, x, y, r, col, a);
      this.quads(ui, this.hot, x, y, r, hi, a);
      return ui;
    }

    quads(ui, P, x, y, r, col, a) {
      const b = BLOCK;
      for (let i = 0; i < P.length; i += 8) {
        ui.quad(x + P[i] * r, y - P[i + 1] * r, x + P[i + 2] * r, y - P[i + 3] * r, x + P[i + 4] * r, y - P[i + 5] * r,
          x + P[i + 6] * r, y - P[i + 7] * r, b[0], b[1], b[2], b[3], col, a);
      }
    }

    onto(m, place, col, hi, ox, oy, oz) {
      hi = pick(hi, U.mix(col, 0xffffff, 0.6));
      const q = [[0, 0, 0], [0, 0, 0], [0, 0, 0], [0, 0, 0]];
      for (const [P, c, hot] of [[this.parts, col, 0], [this.hot, hi, 1]]) {
        for (let i = 0; i < P.length; i += 8) {
          for (let k = 0; k < 4; k++) place(P[i + k * 2], P[i + k * 2 + 1], q[k], hot);
          m.tri(q[0][0], q[0][1], q[0][2], q[1][0], q[1][1], q[1][2], q[2][0], q[2][1], q[2][2], c, ox, oy, oz);
          if (P[i + 4] !== P[i + 6] || P[i + 5] !== P[i + 7]) {
            m.tri(q[0][0], q[0][1], q[0][2], q[2][0], q[2][1], q[2][2], q[3][0], q[3][1], q[3][2], c, ox, oy, oz);
          }
        }
      }
      return m;
    }

    svg(col, hi) {
      hi = pick(hi, U.mix(col, 0xffffff, 0.6));
      // Three decimals, y negated, and never "-0".
      const num = (v) => {
        const s = String(Math.round(v * 1000) / 1000);
        return s === '-0' ? '0' : s;
      };
      const path = (P) => {
        let d = '';
        for (let i = 0; i < P.length; i += 8) {
          d += 'M' + num(P[i]) + ' ' + num(-P[i + 1]);
          for (let k = 1; k < 4; k++) d += 'L' + num(P[i + k * 2]) + ' ' + num(-P[i + k * 2 + 1]);
          d += 'Z';
        }
        return d;
      };
      let out = '<svg class="emblem" viewBox="-1 -1 2 2" aria-hidden="true"><path fill="' + U.hex(col) + '" d="' +
        path(this.parts) + '"/>';
      if (this.hot.length) out += '<path fill="' + U.hex(hi) + '" d="' + path(this.hot) + '"/>';
      return out + '</svg>';
    }
  }

