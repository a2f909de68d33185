//= The WebGL 1 renderer: class GL, kept whole (programs, pictures, light and air, frames, shadows)
  // Takes from the files before: M4, norm3 (02_matrices.js); STRIDE (03_meshes.js); ATTRIBUTES,
  // CORNERS, domeMesh, fract, GRAIN, IDENTITY, NO_OPTIONS, pick, PROGRAMS, SRC, vec3Of, WHITE3
  // (04_shaders.js).
  // ---------------------------------------------------------------------------------------------
  // The WebGL 1 renderer, one per canvas.

  class GL {
    constructor(canvas, opts) {
      opts = opts || {};
      const attrs = {
        antialias: !!opts.antialias, alpha: false, depth: true, stencil: false,
        premultipliedAlpha: false, preserveDrawingBuffer: false, powerPreference: 'high-performance',
      };
      let gl = null;
      try {
        gl = canvas.getContext('webgl', attrs) || canvas.getContext('experimental-webgl', attrs);
      } catch (e) {
        gl = null;
      }
      if (!gl) throw new Error('no WebGL');
      this.gl = gl;
      this.canvas = canvas;
      this.vao = gl.getExtension('OES_vertex_array_object') || null;
      this.derivatives = !!gl.getExtension('OES_standard_derivatives');
      this.P = {};
      this.failed = {};
      this.L = {
        sun: new Float32Array([0.4, 0.8, 0.3]),
        sunCol: new Float32Array([1, 0.95, 0.85]),
        amb: new Float32Array([0.42, 0.47, 0.55]),
        ground: new Float32Array([0.25, 0.22, 0.2]),
        fogCol: new Float32Array([0.7, 0.8, 0.9]),
        fogSun: new Float32Array([0.7, 0.8, 0.9]),
        top: new Float32Array([0.25, 0.45, 0.8]),
        horizon: new Float32Array([0.7, 0.8, 0.9]),
        fog: new Float32Array([60, 200]),
      };
      this.fogSunGiven = false;
      this.vp = new Float32Array(16);
      this.view = new Float32Array(16);
      this.proj = new Float32Array(16);
      this.skyVP = new Float32Array(16);
      this.turned = new Float32Array(16);
      this.planes = new Float32Array(24);
      this.eye = new Float32Array(3);
      this.fov = 1;
      this.aspect = 1;
      this.vh = canvas.height;
      this.flip = 0;
      this.tint = new Float32Array([1, 1, 1]);
      this.held = 8;
      this.windT = 0;
      this.windy = 0;
      this.windG = 1.6;
      this.seeUnder = false;
      this.sh = {
        size: 0, tex: null, fbo: null, rb: null, ok: false, on: false, casting: false,
        lvp: new Float32Array(16), v: new Float32Array(16), p: new Float32Array(16),
        dark: 0.58, bias: 0.06 / 80, k: 0, n: 0,
      };
      this.gr = null;
      this.bl = null;
      this.domeH = null;
      this.frame = 0;
      this.cur = null;
      this.curBuf = null;
      this.calls = 0;
      this.tris = 0;
      this.skyDir = new Float32Array(9);
      this.drift = new Float32Array(4);
      this.col3 = new Float32Array(3);
      this.col3b = new Float32Array(3);
      M4.ident(this.vp);
      M4.ident(this.skyVP);

      const q = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, q);
      gl.bufferData(gl.ARRAY_BUFFER, CORNERS, gl.STATIC_DRAW);
      this.quad = q;
      this.quadH = { buf: q, n: 4, xy: true, vao: null };
      if (this.vao) {
        const vao = this.vao.createVertexArrayOES();
        this.vao.bindVertexArrayOES(vao);
        this.attribs(this.quadH);
        this.vao.bindVertexArrayOES(null);
        this.quadH.vao = vao;
      }
      this.prog('lit');
      this.prog('glow');
      this.prog('sky');
      gl.enable(gl.DEPTH_TEST);
      gl.depthFunc(gl.LEQUAL);
      gl.enable(gl.CULL_FACE);
      gl.cullFace(gl.BACK);
      gl.frontFace(gl.CCW);
      gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    }

    // ---- programs

    program(vs, fs) {
      const gl = this.gl;
      const v = gl.createShader(gl.VERTEX_SHADER);
      gl.shaderSource(v, vs);
      gl.compileShader(v);
      const f = gl.createShader(gl.FRAGMENT_SHADER);
      gl.shaderSource(f, fs);
      gl.compileShader(f);
      const p = gl.createProgram();
      gl.attachShader(p, v);
      gl.attachShader(p, f);
      for (const [name, at] of ATTRIBUTES) gl.bindAttribLocation(p, at, name);
      gl.linkProgram(p);
      if (!gl.getProgramParameter(p, gl.LINK_STATUS) && !gl.isContextLost()) {
        const why = gl.getShaderInfoLog(v) || gl.getShaderInfoLog(f) || gl.getProgramInfoLog(p) || 'link';
        gl.deleteProgram(p);
        gl.deleteShader(v);
        gl.deleteShader(f);
        throw new Error(why);
      }
      return p;
    }

    prog(name) {
      const own = Object.prototype.hasOwnProperty;
      if (own.call(this.P, name)) return this.P[name];
      if (!own.call(PROGRAMS, name)) return null;
      const recipe = PROGRAMS[name];
      let record = null;
      if (name !== 'seaWave' || this.derivatives) {
        try {
          const head = recipe[2].map((d) => '#define ' + d + '\n').join('');
          const p = this.program(head + SRC[recipe[0]], head + SRC[recipe[1]]);
          record = { p: p, u: this.uniformsOf(p), frame: -1, xy: this.gl.getAttribLocation(p, 'aXY') };
        } catch (e) {
          this.failed[name] = String(e && e.message || e);
          record = null;
        }
      }
      this.P[name] = record;
      return record;
    }

    uniformsOf(p) {
      const gl = this.gl, u = {};
      const count = gl.getProgramParameter(p, gl.ACTIVE_UNIFORMS) || 0;
      for (let i = 0; i < count; i++) {
        const info = gl.getActiveUniform(p, i);
        if (!info) continue;
        const name = info.name.replace(/\[0\]$/, '');
        u[name] = gl.getUniformLocation(p, name);
      }
      return u;
    }

    warm(names) {
      for (const n of names || []) this.prog(n);
    }

    can(what) {
      if (what === 'waves') return !!(this.derivatives && this.prog('seaWave'));
      if (what === 'sun') return !!this.prog('skySun');
      return false;
    }

    // Binds P and, once per frame value, sends the uniforms every program shares.
    use(P) {
      const gl = this.gl, u = P.u;
      if (this.cur !== P) {
        gl.useProgram(P.p);
        this.cur = P;
      }
      if (P.frame !== this.frame) {
        P.frame = this.frame;
        const L = this.L, sh = this.sh;
        if (u.uVP) gl.uniformMatrix4fv(u.uVP, false, this.vp);
        if (u.uEye) gl.uniform3fv(u.uEye, this.eye);
        if (u.uFog) gl.uniform2f(u.uFog, L.fog[0], L.fog[1]);
        if (u.uAir) gl.uniform2f(u.uAir, L.fog[0], 1 / Math.max(1, L.fog[1] - L.fog[0]));
        if (u.uFogSun) gl.uniform3fv(u.uFogSun, L.fogSun);
        if (u.uSkyVP) gl.uniformMatrix4fv(u.uSkyVP, false, this.skyVP);
        if (u.uFlip) gl.uniform1f(u.uFlip, this.flip);
        if (u.uShine) gl.uniform3fv(u.uShine, this.tint);
        if (u.uCap) gl.uniform1f(u.uCap, this.held || 8);
        if (u.uWind) gl.uniform3f(u.uWind, this.windT || 0, this.windy || 0, this.windG || 1.6);
        if (u.uLVP) gl.uniformMatrix4fv(u.uLVP, false, sh.lvp);
        if (u.uShadeK) gl.uniform4f(u.uShadeK, sh.dark, 1 / Math.max(1, sh.size), sh.bias, sh.k);
        if (u.uShadeTex) gl.uniform1i(u.uShadeTex, 2);
        if (u.uFogCol) gl.uniform3fv(u.uFogCol, L.fogCol);
        if (u.uSun) gl.uniform3fv(u.uSun, L.sun);
        if (u.uSunCol) gl.uniform3fv(u.uSunCol, L.sunCol);
        if (u.uAmb) gl.uniform3fv(u.uAmb, L.amb);
        if (u.uGround) gl.uniform3fv(u.uGround, L.ground);
        if (u.uSkyCol) gl.uniform3fv(u.uSkyCol, L.horizon);
        if (u.uTop) gl.uniform3fv(u.uTop, L.top);
        if (u.uHorizon) gl.uniform3fv(u.uHorizon, L.horizon);
      }
      return u;
    }

    // ---- meshes and pictures

    attribs(h) {
      const gl = this.gl;
      gl.bindBuffer(gl.ARRAY_BUFFER, h.buf);
      if (h.xy) {
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 8, 0);
        gl.enableVertexAttribArray(0);
        gl.disableVertexAttribArray(1);
        gl.disableVertexAttribArray(2);
        return;
      }
      gl.vertexAttribPointer(0, 3, gl.FLOAT, false, STRIDE, 0);
      gl.vertexAttribPointer(1, 4, gl.BYTE, true, STRIDE, 12);
      gl.vertexAttribPointer(2, 4, gl.UNSIGNED_BYTE, true, STRIDE, 16);
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
      gl.enableVertexAttribArray(2);
    }

    // Gives a handle its buffer and vertex-array object when it has none.
    attach(h) {
      if (h.buf) return;
      h.buf = this.gl.createBuffer();
      h.cap = 0;
      h.vao = null;
      if (this.vao) {
        h.vao = this.vao.createVertexArrayOES();
        this.vao.bindVertexArrayOES(h.vao);
        this.attribs(h);
        this.vao.bindVertexArrayOES(null);
      }
      this.curBuf = null;
    }

    upload(mesh, dynamic) {
      const gl = this.gl;
      const b = mesh.bounds();
      const h = { buf: null, n: mesh.n, x: b[0], y: b[1], z: b[2], r: b[3], vao: null, cap: 0 };
      this.attach(h);
      gl.bindBuffer(gl.ARRAY_BUFFER, h.buf);
      if (dynamic) {
        gl.bufferData(gl.ARRAY_BUFFER, mesh.cap * STRIDE, gl.DYNAMIC_DRAW);
        if (mesh.n) gl.bufferSubData(gl.ARRAY_BUFFER, 0, mesh.sendView(mesh.n));
        h.cap = mesh.cap;
      } else {
        gl.bufferData(gl.ARRAY_BUFFER, new Uint8Array(mesh.buf, 0, mesh.n * STRIDE), gl.STATIC_DRAW);
        h.cap = mesh.n;
      }
      return h;
    }

    update(h, mesh) {
      const gl = this.gl;
      this.attach(h);
      gl.bindBuffer(gl.ARRAY_BUFFER, h.buf);
      if (h.cap < mesh.cap) {
        // The mesh grew past the room the buffer was made with: make room for its new capacity.
        gl.bufferData(gl.ARRAY_BUFFER, mesh.cap * STRIDE, gl.DYNAMIC_DRAW);
        h.cap = mesh.cap;
      }
      if (mesh.n) gl.bufferSubData(gl.ARRAY_BUFFER, 0, mesh.sendView(mesh.n));
      h.n = mesh.n;
    }

    free(h) {
      if (!h) return;
      const gl = this.gl;
      if (h.buf) gl.deleteBuffer(h.buf);
      if (h.vao && this.vao) this.vao.deleteVertexArrayOES(h.vao);
      if (this.curBuf === h) this.curBuf = null;
      h.buf = null;
      h.vao = null;
      h.n = 0;
    }

    bind(h) {
      if (this.curBuf === h) return;
      if (this.vao && h.vao) this.vao.bindVertexArrayOES(h.vao);
      else {
        if (this.vao) this.vao.bindVertexArrayOES(null);
        this.attribs(h);
      }
      this.curBuf = h;
    }

    texture(img, mip) {
      const gl = this.gl;
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, gl.RGB, gl.UNSIGNED_BYTE, img);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      if (mip) {
        gl.generateMipmap(gl.TEXTURE_2D);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_NEAREST);
      } else {
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
      }
      return t;
    }

    // A canvas whose alpha is the red channel of `alpha`, stretched to the first canvas's size.
    withAlpha(canvas, alpha) {
      const w = canvas.width, h = canvas.height;
      const out = document.createElement('canvas');
      out.width = w;
      out.height = h;
      const g = out.getContext('2d');
      g.drawImage(alpha, 0, 0, w, h);
      const a = g.getImageData(0, 0, w, h);
      g.clearRect(0, 0, w, h);
      g.drawImage(canvas, 0, 0);
      const c = g.getImageData(0, 0, w, h);
      for (let i = 3; i < c.data.length; i += 4) c.data[i] = a.data[i - 3];
      return c;
    }

    picture(canvas, o) {
      o = o || {};
      const gl = this.gl;
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, t);
      if (o.data) {
        const d = o.data[0];
        const bytes = d instanceof Uint8Array ? d
          : ArrayBuffer.isView(d) ? new Uint8Array(d.buffer, d.byteOffset, d.byteLength)
            : new Uint8Array(d);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, o.data[1], o.data[2], 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
      } else if (o.alpha) {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, this.withAlpha(canvas, o.alpha));
      } else {
        const f = o.rgba ? gl.RGBA : gl.RGB;
        gl.texImage2D(gl.TEXTURE_2D, 0, f, f, gl.UNSIGNED_BYTE, canvas);
      }
      const across = o.repeat || o.round ? gl.REPEAT : gl.CLAMP_TO_EDGE;
      const down = o.repeat ? gl.REPEAT : gl.CLAMP_TO_EDGE;
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, across);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, down);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, o.nearest ? gl.NEAREST : gl.LINEAR);
      if (o.mip) {
        gl.generateMipmap(gl.TEXTURE_2D);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_NEAREST);
      } else {
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, o.nearest ? gl.NEAREST : gl.LINEAR);
      }
      return t;
    }

    // A texture the renderer draws into (RGBA, or RGB for copies of the canvas), clamped.
    target(w, h, filter, rgb) {
      const gl = this.gl;
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, t);
      const f = rgb ? gl.RGB : gl.RGBA;
      gl.texImage2D(gl.TEXTURE_2D, 0, f, w, h, 0, f, gl.UNSIGNED_BYTE, null);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
      return t;
    }

    // ---- light and air

    light(o) {
      o = o || {};
      const L = this.L;
      if (o.sunCol !== undefined) vec3Of(o.sunCol, L.sunCol);
      if (o.amb !== undefined) vec3Of(o.amb, L.amb);
      if (o.ground !== undefined) vec3Of(o.ground, L.ground);
      if (o.top !== undefined) vec3Of(o.top, L.top);
      if (o.horizon !== undefined) vec3Of(o.horizon, L.horizon);
      if (o.fogSun !== undefined) {
        vec3Of(o.fogSun, L.fogSun);
        this.fogSunGiven = true;
      }
      if (o.fog !== undefined) {
        vec3Of(o.fog, L.fogCol);
        if (!this.fogSunGiven) vec3Of(o.fog, L.fogSun);
      }
      if (o.sun) {
        const k = norm3(o.sun[0], o.sun[1], o.sun[2]);
        L.sun[0] = o.sun[0] * k; L.sun[1] = o.sun[1] * k; L.sun[2] = o.sun[2] * k;
      }
      if (o.near !== undefined) L.fog[0] = o.near;
      if (o.far !== undefined) L.fog[1] = o.far;
      this.frame++;
    }

    hold(k) {
      this.held = k > 0 ? k : 8;
      this.frame++;
    }

    shine(r, g, b) {
      this.tint[0] = pick(r, 1);
      this.tint[1] = pick(g, 1);
      this.tint[2] = pick(b, 1);
      this.frame++;
    }

    wind(t, reach, gusts) {
      this.windT = t || 0;
      this.windy = reach || 0;
      this.windG = gusts || 1.6;
      this.frame++;
    }

    mirror(on) {
      this.flip = on ? 1 : 0;
      this.gl.frontFace(on ? this.gl.CW : this.gl.CCW);
      this.frame++;
    }

    through(on) {
      const gl = this.gl;
      if (on) gl.disable(gl.DEPTH_TEST);
      else gl.enable(gl.DEPTH_TEST);
    }

    sees(x, y, z, r) {
      return M4.sees(this.planes, x, y, z, r);
    }

    // ---- a frame

    begin(ex, ey, ez, tx, ty, tz, fov, near, far, roll, rect) {
      const gl = this.gl, W = this.canvas.width, H = this.canvas.height;
      let w = W, h = H;
      if (rect) {
        w = rect[2];
        h = rect[3];
        gl.viewport(rect[0], H - rect[1] - h, w, h);
        gl.enable(gl.SCISSOR_TEST);
        gl.scissor(rect[0], H - rect[1] - h, w, h);
      } else {
        gl.viewport(0, 0, W, H);
        gl.disable(gl.SCISSOR_TEST);
      }
      const f = this.L.fogCol;
      gl.clearColor(f[0], f[1], f[2], 1);
      gl.depthMask(true);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      roll = roll || 0;
      const th = Math.atan2(tx - ex, tz - ez);
      M4.look(this.view, ex, ey, ez, tx, ty, tz,
        -Math.sin(roll) * Math.cos(th), Math.cos(roll), Math.sin(roll) * Math.sin(th));
      this.aspect = w / Math.max(1, h);
      M4.persp(this.proj, fov, this.aspect, near, far);
      M4.mul(this.vp, this.proj, this.view);
      M4.planes(this.planes, this.vp);
      this.eye[0] = ex; this.eye[1] = ey; this.eye[2] = ez;
      this.fov = fov;
      this.vh = h;
      const t = this.turned;
      t.set(this.view);
      t[12] = 0; t[13] = 0; t[14] = 0;
      M4.mul(this.skyVP, this.proj, t);
      if (this.flip) {
        this.flip = 0;
        gl.frontFace(gl.CCW);
      }
      if (!rect || rect[1] === 0) {
        this.calls = 0;
        this.tris = 0;
      }
      this.frame++;
    }

    counted(n) {
      this.calls++;
      this.tris += n / 3;
    }

    lit(h, m, r, g, b, glow) {
      if (!h || !h.n) return;
      const P = this.prog('lit');
      if (!P) return;
      const gl = this.gl, u = this.use(P);
      gl.uniformMatrix4fv(u.uM, false, m || IDENTITY);
      gl.uniform4f(u.uTint, pick(r, 1), pick(g, 1), pick(b, 1), glow || 0);
      this.bind(h);
      gl.drawArrays(gl.TRIANGLES, 0, h.n);
      this.counted(h.n);
    }

    glow(h, m, r, g, b, a, blend, points) {
      if (!h || !h.n) return;
      const P = this.prog('glow');
      if (!P) return;
      const gl = this.gl, u = this.use(P);
      gl.uniformMatrix4fv(u.uM, false, m || IDENTITY);
      gl.uniform4f(u.uTint, pick(r, 1), pick(g, 1), pick(b, 1), pick(a, 1));
      if (u.uPoint) gl.uniform1f(u.uPoint, points ? this.dotSize(points) : 1);
      if (u.uDots) gl.uniform1f(u.uDots, points ? 1 : 0);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.SRC_ALPHA, blend === 'add' ? gl.ONE : gl.ONE_MINUS_SRC_ALPHA);
      gl.depthMask(false);
      this.bind(h);
      gl.drawArrays(points ? gl.POINTS : gl.TRIANGLES, 0, h.n);
      gl.depthMask(true);
      gl.disable(gl.BLEND);
      this.calls++;
    }

    dotSize(points) {
      return (points * this.vh) / 2 / Math.tan(this.fov / 2);
    }

    sea(h, tex, x0, z0, size, t, wave) {
      if (!h || !h.n) return;
      const P = (wave && this.can('waves') && this.prog('seaWave')) || this.prog('sea');
      if (!P) return;
      const gl = this.gl, u = this.use(P);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, tex || null);
      if (u.uTex) gl.uniform1i(u.uTex, 0);
      gl.uniform4f(u.uSea, x0 || 0, z0 || 0, size || 1, t || 0);
      if (u.uWave) gl.uniform1f(u.uWave, wave || 0);
      this.bind(h);
      gl.drawArrays(gl.TRIANGLES, 0, h.n);
      this.counted(h.n);
    }

    sky(sun) {
      const P = (sun && this.prog('skySun')) || this.prog('sky');
      if (!P) return;
      const gl = this.gl, u = this.use(P), v = this.view, d = this.skyDir;
      const ty = Math.tan(this.fov / 2), tx = ty * this.aspect;
      d[0] = -v[2]; d[1] = -v[6]; d[2] = -v[10];
      d[3] = v[0] * tx; d[4] = v[4] * tx; d[5] = v[8] * tx;
      d[6] = v[1] * ty; d[7] = v[5] * ty; d[8] = v[9] * ty;
      gl.uniform3f(u.uSkyF, d[0], d[1], d[2]);
      gl.uniform3f(u.uSkyR, d[3], d[4], d[5]);
      gl.uniform3f(u.uSkyU, d[6], d[7], d[8]);
      gl.depthMask(false);
      this.bind(this.quadH);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      gl.depthMask(true);
      this.calls++;
    }

    still(h) {
      if (!h || !h.n) return;
      const windy = this.windy > 0;
      let P = null;
      if (this.sh.on) P = windy ? this.prog('stillWindShade') : this.prog('stillShade');
      if (!P && windy) P = this.prog('stillWind');
      if (!P) P = this.prog('still');
      if (!P) return;
      this.use(P);
      this.bind(h);
      this.gl.drawArrays(this.gl.TRIANGLES, 0, h.n);
      this.counted(h.n);
    }

    moved(h, m, r, g, b, glow, rim) {
      if (!h || !h.n) return;
      const P = this.prog('move');
      if (!P) return;
      const gl = this.gl, u = this.use(P);
      gl.uniformMatrix4fv(u.uM, false, m || IDENTITY);
      gl.uniform4f(u.uTint, pick(r, 1), pick(g, 1), pick(b, 1), glow || 0);
      if (u.uRim) gl.uniform1f(u.uRim, rim || 0);
      this.bind(h);
      gl.drawArrays(gl.TRIANGLES, 0, h.n);
      this.counted(h.n);
    }

    dome(tex, turn) {
      const P = this.prog('dome');
      if (!P) return;
      if (!this.domeH) this.domeH = this.upload(domeMesh(), false);
      const gl = this.gl, u = this.use(P);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, tex || null);
      if (u.uTex) gl.uniform1i(u.uTex, 0);
      if (u.uTurn) gl.uniform1f(u.uTurn, turn || 0);
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      gl.depthMask(false);
      this.bind(this.domeH);
      gl.drawArrays(gl.TRIANGLES, 0, this.domeH.n);
      gl.depthMask(true);
      gl.enable(gl.CULL_FACE);
      gl.enable(gl.DEPTH_TEST);
      this.counted(this.domeH.n);
    }

    water(h, tex, det, x0, z0, size, t, o) {
      if (!h || !h.n) return;
      o = o || NO_OPTIONS;
      const P = (o.rich && this.prog('waterRich')) || this.prog('water');
      if (!P) return;
      const gl = this.gl, u = this.use(P);
      t = t || 0;
      const dr = pick(o.drift, 1), d = this.drift;
      d[0] = fract(0.06 * t * dr); d[1] = fract(0.021 * t * dr);
      d[2] = fract(-0.017 * t * dr); d[3] = fract(0.034 * t * dr);
      const grain = o.grain || GRAIN;
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, tex || null);
      gl.activeTexture(gl.TEXTURE1);
      gl.bindTexture(gl.TEXTURE_2D, det || null);
      gl.activeTexture(gl.TEXTURE0);
      if (u.uTex) gl.uniform1i(u.uTex, 0);
      if (u.uDet) gl.uniform1i(u.uDet, 1);
      gl.uniform4f(u.uSea, x0 || 0, z0 || 0, size || 1, t - 1000 * Math.floor(t / 1000));
      if (u.uDrift) gl.uniform4fv(u.uDrift, d);
      if (u.uGrain) gl.uniform2f(u.uGrain, grain[0], grain[1]);
      if (u.uGlint) gl.uniform3fv(u.uGlint, vec3Of(pick(o.glint, 0xffffff), this.col3));
      if (u.uFoam) gl.uniform3fv(u.uFoam, vec3Of(pick(o.foam, 0xffffff), this.col3b));
      const see = this.seeUnder ? pick(o.see, 0.1) : 0, more = this.seeUnder ? pick(o.seeMore, 0.62) : 0;
      if (u.uLook) gl.uniform4f(u.uLook, see, more, pick(o.lines, 0.14), pick(o.foamK, 0.8));
      if (this.seeUnder) {
        gl.enable(gl.BLEND);
        gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
      }
      this.bind(h);
      gl.drawArrays(gl.TRIANGLES, 0, h.n);
      if (this.seeUnder) gl.disable(gl.BLEND);
      this.counted(h.n);
    }

    fx(h, mesh, points, from, n) {
      if (!h) return;
      if (mesh) this.update(h, mesh);
      if (!h.n) return;
      const P = points ? this.prog('fxDots') : this.prog('fx');
      if (!P) return;
      from = from || 0;
      const count = n === undefined || n === null ? h.n - from : n;
      if (count <= 0) return;
      const gl = this.gl, u = this.use(P);
      if (u.uPoint) gl.uniform1f(u.uPoint, points ? this.dotSize(points) : 1);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
      gl.depthMask(false);
      this.bind(h);
      gl.drawArrays(points ? gl.POINTS : gl.TRIANGLES, from, count);
      gl.depthMask(true);
      gl.disable(gl.BLEND);
      this.calls++;
    }

    // ---- shadows of what moves

    shadows(o) {
      const sh = this.sh, gl = this.gl;
      sh.casting = false;
      if (!o) {
        sh.on = false;
        return false;
      }
      const P = this.prog('cast');
      if (!P) {
        sh.on = false;
        return false;
      }
      const size = o.size || 1024;
      if (sh.size !== size || !sh.tex) this.sunPicture(size);
      if (!sh.ok) {
        sh.on = false;
        return false;
      }
      const sun = o.sun || this.L.sun, cap = o.cap || 1.15;
      let sx = sun[0], sy = sun[1], sz = sun[2];
      const len = Math.hypot(sx, sy, sz) || 1;
      const hl = Math.hypot(sx, sz);
      if (hl > Math.abs(sy) * cap) sy = (sy < 0 ? -hl : hl) / cap;
      const k = norm3(sx, sy, sz);
      sx *= k; sy *= k; sz *= k;
      const reach = o.reach || 24, pix = (2 * reach) / size;
      const mx = Math.round((o.x || 0) / pix) * pix, my = o.y || 0, mz = Math.round((o.z || 0) / pix) * pix;
      // Straight overhead the up (0, 1, 0) lies along the view: look with +z as up there.
      const upright = Math.abs(sy) > 0.9999;
      M4.look(sh.v, mx + 80 * sx, my + 80 * sy, mz + 80 * sz, mx, my, mz,
        0, upright ? 0 : 1, upright ? 1 : 0);
      M4.ortho(sh.p, -reach, reach, -reach, reach, 40, 120);
      M4.mul(sh.lvp, sh.p, sh.v);
      sh.dark = pick(o.dark, 0.58);
      sh.bias = 0.06 / 80;
      sh.k = Math.min(1, Math.max(0, sun[1] / len / 0.1));
      sh.on = false;
      sh.n = 0;
      gl.activeTexture(gl.TEXTURE2);
      gl.bindTexture(gl.TEXTURE_2D, null);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindFramebuffer(gl.FRAMEBUFFER, sh.fbo);
      gl.viewport(0, 0, size, size);
      gl.disable(gl.SCISSOR_TEST);
      gl.clearColor(1, 1, 1, 1);
      gl.depthMask(true);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      gl.disable(gl.CULL_FACE);
      this.frame++;
      this.use(P);
      sh.casting = true;
      return true;
    }

    sunPicture(size) {
      const gl = this.gl, sh = this.sh;
      if (sh.tex) gl.deleteTexture(sh.tex);
      if (sh.fbo) gl.deleteFramebuffer(sh.fbo);
      if (sh.rb) gl.deleteRenderbuffer(sh.rb);
      sh.size = size;
      sh.tex = this.target(size, size, gl.NEAREST, false);
      sh.rb = gl.createRenderbuffer();
      gl.bindRenderbuffer(gl.RENDERBUFFER, sh.rb);
      gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH_COMPONENT16, size, size);
      sh.fbo = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, sh.fbo);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, sh.tex, 0);
      gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.RENDERBUFFER, sh.rb);
      sh.ok = gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    }

    caster(h, m) {
      const sh = this.sh;
      if (!sh.casting || !h || !h.n) return;
      const P = this.P.cast;
      const gl = this.gl, u = this.use(P);
      gl.uniformMatrix4fv(u.uM, false, m || IDENTITY);
      this.bind(h);
      gl.drawArrays(gl.TRIANGLES, 0, h.n);
      sh.n++;
      this.calls++;
    }

    shadowsDone() {
      const sh = this.sh, gl = this.gl;
      if (!sh.casting) return;
      sh.casting = false;
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.viewport(0, 0, this.canvas.width, this.canvas.height);
      gl.enable(gl.CULL_FACE);
      gl.activeTexture(gl.TEXTURE2);
      gl.bindTexture(gl.TEXTURE_2D, sh.tex);
      gl.activeTexture(gl.TEXTURE0);
      sh.on = sh.n > 0 && sh.k > 0;
    }

    // ---- what is drawn over the whole picture

    passes() {
      const gl = this.gl;
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      gl.disable(gl.BLEND);
      gl.disable(gl.SCISSOR_TEST);
    }

    passesDone() {
      const gl = this.gl;
      gl.disable(gl.BLEND);
      gl.enable(gl.DEPTH_TEST);
      gl.enable(gl.CULL_FACE);
      gl.depthMask(true);
    }

    // One full-screen strip through P from texture src into fbo (null: the canvas) at w x h.
    pass(P, src, fbo, w, h) {
      const gl = this.gl;
      gl.bindFramebuffer(gl.FRAMEBUFFER, fbo);
      gl.viewport(0, 0, w, h);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, src);
      this.bind(this.quadH);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      this.calls++;
    }

    copyCanvas(tex) {
      const gl = this.gl;
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, tex);
      gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 0, 0, this.canvas.width, this.canvas.height);
    }

    glowPictures(W, H, w, h) {
      const gl = this.gl, bl = this.bl;
      if (bl && bl.W === W && bl.H === H && bl.w === w && bl.h === h) return bl;
      if (bl) {
        for (const t of [bl.copy, bl.A, bl.B]) gl.deleteTexture(t);
        gl.deleteFramebuffer(bl.fa);
        gl.deleteFramebuffer(bl.fb);
      }
      const made = { W: W, H: H, w: w, h: h };
      made.copy = this.target(W, H, gl.LINEAR, true);
      made.A = this.target(w, h, gl.LINEAR, false);
      made.B = this.target(w, h, gl.LINEAR, false);
      made.fa = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, made.fa);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, made.A, 0);
      made.fb = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, made.fb);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, made.B, 0);
      made.ok = gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      this.bl = made;
      return made;
    }

    bloom(o) {
      o = o || NO_OPTIONS;
      const bright = this.prog('bright'), blur = this.prog('blur'), add = this.prog('glowAdd');
      if (!bright || !blur || !add) return false;
      const gl = this.gl, W = this.canvas.width, H = this.canvas.height;
      const size = o.size || 0.25;
      const w = Math.max(8, Math.round(W * size)), h = Math.max(8, Math.round(H * size));
      const bl = this.glowPictures(W, H, w, h);
      if (!bl.ok) return false;
      const power = pick(o.power, 0.8), wide = o.wide || 0, pure = o.pure;
      this.passes();
      this.copyCanvas(bl.copy);
      let u = this.use(bright);
      gl.uniform1i(u.uTex, 0);
      gl.uniform2f(u.uStep, 1 / W, 1 / H);
      gl.uniform2f(u.uCut, pick(o.from, 0.62), pick(o.to, 0.95));
      gl.uniform2f(u.uPure, pure ? pure[0] : -1, pure ? pure[1] : 0);
      this.pass(bright, bl.copy, bl.fa, w, h);
      u = this.use(blur);
      gl.uniform1i(u.uTex, 0);
      gl.uniform2f(u.uStep, 1 / w, 0);
      this.pass(blur, bl.A, bl.fb, w, h);
      gl.uniform2f(u.uStep, 0, 1 / h);
      this.pass(blur, bl.B, bl.fa, w, h);
      u = this.use(add);
      gl.uniform1i(u.uTex, 0);
      gl.uniform1f(u.uPower, power);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.ONE, gl.ONE);
      this.pass(add, bl.A, null, W, H);
      gl.disable(gl.BLEND);
      if (wide > 0) {
        u = this.use(blur);
        gl.uniform2f(u.uStep, 2.2 / w, 0);
        this.pass(blur, bl.A, bl.fb, w, h);
        gl.uniform2f(u.uStep, 0, 2.2 / h);
        this.pass(blur, bl.B, bl.fa, w, h);
        u = this.use(add);
        gl.uniform1f(u.uPower, power * wide);
        gl.enable(gl.BLEND);
        gl.blendFunc(gl.ONE, gl.ONE);
        this.pass(add, bl.A, null, W, H);
      }
      this.passesDone();
      return true;
    }

    grade(o) {
      o = o || NO_OPTIONS;
      const P = this.prog('grade');
      if (!P) return false;
      const gl = this.gl, W = this.canvas.width, H = this.canvas.height;
      if (!this.gr || this.gr.W !== W || this.gr.H !== H) {
        if (this.gr) gl.deleteTexture(this.gr.tex);
        this.gr = { W: W, H: H, tex: this.target(W, H, gl.NEAREST, true) };
      }
      const warm = o.warm || WHITE3, cool = o.cool || WHITE3;
      this.passes();
      this.copyCanvas(this.gr.tex);
      const u = this.use(P);
      gl.uniform1i(u.uTex, 0);
      gl.uniform4f(u.uGrade, pick(o.gain, 1), o.curve || 0, pick(o.colour, 1), o.edge || 0);
      gl.uniform3f(u.uWarm, warm[0], warm[1], warm[2]);
      gl.uniform3f(u.uCool, cool[0], cool[1], cool[2]);
      this.pass(P, this.gr.tex, null, W, H);
      this.passesDone();
      return true;
    }
  }

