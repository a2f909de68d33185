//= Matrices: 16 floats, column-major, changed in place
  // Takes nothing from the files before.
  // ---------------------------------------------------------------------------------------------
  // Matrices: 16 floats, column-major, changed in place; every function returns its output.

  function norm3(x, y, z) {
    const l = Math.hypot(x, y, z);
    return l > 0 ? 1 / l : 1;
  }

  const M4 = {
    ident(o) {
      for (let i = 0; i < 16; i++) o[i] = i % 5 === 0 ? 1 : 0;
      return o;
    },
    persp(o, fovy, aspect, near, far) {
      const f = 1 / Math.tan(fovy / 2), nf = 1 / (near - far);
      for (let i = 0; i < 16; i++) o[i] = 0;
      o[0] = f / aspect;
      o[5] = f;
      o[10] = (far + near) * nf;
      o[11] = -1;
      o[14] = 2 * far * near * nf;
      return o;
    },
    ortho(o, l, r, b, t, n, f) {
      for (let i = 0; i < 16; i++) o[i] = 0;
      o[0] = 2 / (r - l);
      o[5] = 2 / (t - b);
      o[10] = -2 / (f - n);
      o[12] = -(r + l) / (r - l);
      o[13] = -(t + b) / (t - b);
      o[14] = -(f + n) / (f - n);
      o[15] = 1;
      return o;
    },
    // look (o, ex, ey, ez, tx, ty, tz, ux, uy, uz); three arrays are taken too.
    look(o, ex, ey, ez, tx, ty, tz, ux, uy, uz) {
      if (typeof ex === 'object') {
        const e = ex, t = ey, u = ez;
        return M4.look(o, e[0], e[1], e[2], t[0], t[1], t[2], u[0], u[1], u[2]);
      }
      let zx = ex - tx, zy = ey - ty, zz = ez - tz;
      let k = norm3(zx, zy, zz);
      zx *= k; zy *= k; zz *= k;
      let xx = uy * zz - uz * zy, xy = uz * zx - ux * zz, xz = ux * zy - uy * zx;
      k = norm3(xx, xy, xz);
      xx *= k; xy *= k; xz *= k;
      const yx = zy * xz - zz * xy, yy = zz * xx - zx * xz, yz = zx * xy - zy * xx;
      o[0] = xx; o[1] = yx; o[2] = zx; o[3] = 0;
      o[4] = xy; o[5] = yy; o[6] = zy; o[7] = 0;
      o[8] = xz; o[9] = yz; o[10] = zz; o[11] = 0;
      o[12] = -(xx * ex + xy * ey + xz * ez);
      o[13] = -(yx * ex + yy * ey + yz * ez);
      o[14] = -(zx * ex + zy * ey + zz * ez);
      o[15] = 1;
      return o;
    },
    mul(o, a, b) {
      const a00 = a[0], a01 = a[1], a02 = a[2], a03 = a[3], a10 = a[4], a11 = a[5], a12 = a[6],
        a13 = a[7], a20 = a[8], a21 = a[9], a22 = a[10], a23 = a[11], a30 = a[12], a31 = a[13],
        a32 = a[14], a33 = a[15];
      for (let c = 0; c < 4; c++) {
        const b0 = b[c * 4], b1 = b[c * 4 + 1], b2 = b[c * 4 + 2], b3 = b[c * 4 + 3];
        o[c * 4] = a00 * b0 + a10 * b1 + a20 * b2 + a30 * b3;
        o[c * 4 + 1] = a01 * b0 + a11 * b1 + a21 * b2 + a31 * b3;
        o[c * 4 + 2] = a02 * b0 + a12 * b1 + a22 * b2 + a32 * b3;
        o[c * 4 + 3] = a03 * b0 + a13 * b1 + a23 * b2 + a33 * b3;
      }
      return o;
    },
    model(o, x, y, z, yaw, pitch, roll, s) {
      if (s === undefined) s = 1;
      const cy = Math.cos(yaw || 0), sy = Math.sin(yaw || 0), cp = Math.cos(pitch || 0),
        sp = Math.sin(pitch || 0), cr = Math.cos(roll || 0), sr = Math.sin(roll || 0);
      o[0] = (cy * cr + sy * sp * sr) * s; o[1] = cp * sr * s; o[2] = (-sy * cr + cy * sp * sr) * s;
      o[3] = 0;
      o[4] = (-cy * sr + sy * sp * cr) * s; o[5] = cp * cr * s; o[6] = (sy * sr + cy * sp * cr) * s;
      o[7] = 0;
      o[8] = sy * cp * s; o[9] = -sp * s; o[10] = cy * cp * s; o[11] = 0;
      o[12] = x; o[13] = y; o[14] = z; o[15] = 1;
      return o;
    },
    planes(o, m) {
      for (let i = 0; i < 6; i++) {
        const r = i >> 1, sg = i & 1 ? -1 : 1;
        const a = m[3] + sg * m[r], b = m[7] + sg * m[4 + r], c = m[11] + sg * m[8 + r],
          d = m[15] + sg * m[12 + r];
        const l = Math.hypot(a, b, c) || 1;
        o[i * 4] = a / l; o[i * 4 + 1] = b / l; o[i * 4 + 2] = c / l; o[i * 4 + 3] = d / l;
      }
      return o;
    },
    sees(p, x, y, z, r) {
      for (let i = 0; i < 24; i += 4) {
        if (p[i] * x + p[i + 1] * y + p[i + 2] * z + p[i + 3] < -r) return false;
      }
      return true;
    },
  };

