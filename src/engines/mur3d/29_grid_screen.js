//= The grid-world renderer: the screen its picture is shown on
  // Takes from the files before: CORNERS (04_shaders.js); GL (05_webgl.js).
  // The grid renderer's picture scaled up on the game's canvas: through its own WebGL context when
  // asked and the plain program compiles (crisp blocks, a glow round bright things, a vignette),
  // else straight onto the 2D canvas. The canvas not used gets the class "hidden".
  class Screen {
    constructor(c2d, cgl, useGL) {
      this.c2d = c2d;
      this.cgl = cgl;
      this.gl = null;
      this.ctx = null;
      this.tmp = null;
      this.w = 0;
      this.h = 0;
      this.cw = 0;
      this.ch = 0;
      this.crisp = true;
      this.quad = null;
      this.tex = null;
      this.img = null;
      this.u8 = null;
      this.u32 = null;
      this.g3 = null;
      this.ver = 0;
      if (useGL && cgl) this.openGL(cgl);
      if (!this.gl) this.ctx = c2d.getContext('2d', { alpha: false });
      const shown = this.gl ? cgl : c2d, unused = this.gl ? c2d : cgl;
      if (unused && unused.classList) unused.classList.add('hidden');
      if (shown && shown.classList) shown.classList.remove('hidden');
    }

    // The context, the quad, the texture and `g3`, which lends the renderer's program making to the
    // on-screen list; nothing is kept when the context or the plain program can't be made.
    openGL(canvas) {
      let gl = null;
      try {
        gl = canvas.getContext('webgl', { antialias: false, alpha: false, depth: false, preserveDrawingBuffer: false });
      } catch (e) {
        gl = null;
      }
      if (!gl) return;
      const screen = this;
      const g3 = {
        gl: gl, canvas: canvas, vao: null, cur: null, curBuf: null, calls: 0, P: {}, failed: {},
        program: GL.prototype.program, uniformsOf: GL.prototype.uniformsOf, prog: GL.prototype.prog,
        use(P) {
          if (this.cur !== P) {
            gl.useProgram(P.p);
            this.cur = P;
          }
          return P.u;
        },
        picture(c, o) { return screen.picture(c, o); },
      };
      if (!g3.prog('screen')) return;
      this.gl = gl;
      this.g3 = g3;
      this.quad = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, this.quad);
      gl.bufferData(gl.ARRAY_BUFFER, CORNERS, gl.STATIC_DRAW);
      this.tex = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, this.tex);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    }

    // A picture for the on-screen list on this context: RGBA, clamped, nearest.
    picture(canvas) {
      const gl = this.gl, t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, canvas);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      return t;
    }

    size(w, h, cw, ch) {
      cw = cw || w;
      ch = ch || h;
      const changed = w !== this.w || h !== this.h;
      if (changed) {
        this.w = w;
        this.h = h;
        if (this.gl) {
          this.img = null;
          this.u8 = new Uint8Array(w * h * 4);
        } else {
          this.img = this.ctx.createImageData(w, h);
          this.u8 = this.img.data;
        }
        this.u32 = new Uint32Array(this.u8.buffer, this.u8.byteOffset, w * h);
        if (this.gl) {
          const gl = this.gl;
          gl.activeTexture(gl.TEXTURE0);
          gl.bindTexture(gl.TEXTURE_2D, this.tex);
          gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        }
        this.ver++;
      }
      if (changed || cw !== this.cw || ch !== this.ch) {
        this.cw = cw;
        this.ch = ch;
        const c = this.gl ? this.cgl : this.c2d;
        if (c.width !== cw) c.width = cw;
        if (c.height !== ch) c.height = ch;
        if (!this.gl && (cw !== w || ch !== h)) {
          if (!this.tmp) this.tmp = document.createElement('canvas');
          this.tmp.width = w;
          this.tmp.height = h;
        }
      }
      return changed;
    }

    // Shows the picture; glow and vig (0.35 when not given) count on WebGL only.
    present(glow, vig) {
      if (!this.u8) return;
      this.ver++;
      if (this.gl) {
        this.presentGL(glow || 0, vig === undefined || vig === null ? 0.35 : vig);
        return;
      }
      if (this.cw === this.w && this.ch === this.h) {
        this.ctx.putImageData(this.img, 0, 0);
        return;
      }
      this.tmp.getContext('2d').putImageData(this.img, 0, 0);
      this.ctx.imageSmoothingEnabled = !this.crisp;
      this.ctx.drawImage(this.tmp, 0, 0, this.cw, this.ch);
    }

    // Every piece of state is set here, as the on-screen list drawn after the last present left
    // its own.
    presentGL(glow, vig) {
      const gl = this.gl, g3 = this.g3;
      const P = (glow > 0 && g3.prog('screenGlow')) || g3.prog('screen');
      const u = g3.use(P);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.viewport(0, 0, this.cw, this.ch);
      gl.disable(gl.BLEND);
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      gl.disable(gl.SCISSOR_TEST);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.quad);
      g3.curBuf = null;
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      gl.enableVertexAttribArray(0);
      gl.disableVertexAttribArray(1);
      gl.disableVertexAttribArray(2);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, this.tex);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, this.w, this.h, gl.RGBA, gl.UNSIGNED_BYTE, this.u8);
      const sx = this.crisp ? Math.max(1, this.cw / this.w) : 1, sy = this.crisp ? Math.max(1, this.ch / this.h) : 1;
      gl.uniform1i(u.uTex, 0);
      gl.uniform4f(u.uSize, this.w, this.h, 1 / this.w, 1 / this.h);
      gl.uniform4f(u.uSharp, sx, sy, 0.5 - 0.5 / sx, 0.5 - 0.5 / sy);
      if (u.uGlow) gl.uniform1f(u.uGlow, glow);
      gl.uniform1f(u.uVig, vig);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      g3.calls++;
    }

    show(ui) {
      if (!ui) return;
      if (this.gl) ui.show(this.g3, null);
      else ui.show(null, this.ctx);
    }
  }

