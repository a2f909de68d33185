// A WebGL 1 context on which a page's GL code runs unchanged and draws nothing: it makes its objects,
// answers every question with a fixed answer as a browser on this machine would, and works out a
// program's uniforms and attributes from the shader texts with their conditional blocks resolved.
// What is drawn is taken a level higher by the capture script.
(function (global) {
  "use strict";

  const GL = {
    NO_ERROR: 0, POINTS: 0x0000, LINES: 0x0001, LINE_LOOP: 0x0002, LINE_STRIP: 0x0003, TRIANGLES: 0x0004,
    TRIANGLE_STRIP: 0x0005, TRIANGLE_FAN: 0x0006, ZERO: 0, ONE: 1, SRC_COLOR: 0x0300,
    ONE_MINUS_SRC_COLOR: 0x0301, SRC_ALPHA: 0x0302, ONE_MINUS_SRC_ALPHA: 0x0303, DST_ALPHA: 0x0304,
    ONE_MINUS_DST_ALPHA: 0x0305, DST_COLOR: 0x0306, ONE_MINUS_DST_COLOR: 0x0307, FUNC_ADD: 0x8006,
    DEPTH_BUFFER_BIT: 0x00000100, STENCIL_BUFFER_BIT: 0x00000400, COLOR_BUFFER_BIT: 0x00004000,
    ARRAY_BUFFER: 0x8892, ELEMENT_ARRAY_BUFFER: 0x8893, STATIC_DRAW: 0x88E4, STREAM_DRAW: 0x88E0,
    DYNAMIC_DRAW: 0x88E8, FRONT: 0x0404, BACK: 0x0405, FRONT_AND_BACK: 0x0408, CW: 0x0900, CCW: 0x0901,
    CULL_FACE: 0x0B44, BLEND: 0x0BE2, DITHER: 0x0BD0, STENCIL_TEST: 0x0B90, DEPTH_TEST: 0x0B71,
    SCISSOR_TEST: 0x0C11, POLYGON_OFFSET_FILL: 0x8037, NEVER: 0x0200, LESS: 0x0201, EQUAL: 0x0202,
    LEQUAL: 0x0203, GREATER: 0x0204, NOTEQUAL: 0x0205, GEQUAL: 0x0206, ALWAYS: 0x0207, BYTE: 0x1400,
    UNSIGNED_BYTE: 0x1401, SHORT: 0x1402, UNSIGNED_SHORT: 0x1403, INT: 0x1404, UNSIGNED_INT: 0x1405,
    FLOAT: 0x1406, DEPTH_COMPONENT: 0x1902, ALPHA: 0x1906, RGB: 0x1907, RGBA: 0x1908, LUMINANCE: 0x1909,
    LUMINANCE_ALPHA: 0x190A, FRAGMENT_SHADER: 0x8B30, VERTEX_SHADER: 0x8B31, COMPILE_STATUS: 0x8B81,
    LINK_STATUS: 0x8B82, VALIDATE_STATUS: 0x8B83, ACTIVE_UNIFORMS: 0x8B86, ACTIVE_ATTRIBUTES: 0x8B89,
    LOW_FLOAT: 0x8DF0, MEDIUM_FLOAT: 0x8DF1, HIGH_FLOAT: 0x8DF2, LOW_INT: 0x8DF3, MEDIUM_INT: 0x8DF4,
    HIGH_INT: 0x8DF5, VENDOR: 0x1F00, RENDERER: 0x1F01, VERSION: 0x1F02, SHADING_LANGUAGE_VERSION: 0x8B8C,
    MAX_TEXTURE_SIZE: 0x0D33, MAX_VIEWPORT_DIMS: 0x0D3A, MAX_RENDERBUFFER_SIZE: 0x84E8,
    MAX_VERTEX_ATTRIBS: 0x8869, MAX_TEXTURE_IMAGE_UNITS: 0x8872, MAX_COMBINED_TEXTURE_IMAGE_UNITS: 0x8B4D,
    SAMPLES: 0x80A9, TEXTURE_2D: 0x0DE1, TEXTURE_CUBE_MAP: 0x8513, TEXTURE0: 0x84C0, TEXTURE1: 0x84C1,
    TEXTURE2: 0x84C2, TEXTURE3: 0x84C3, ACTIVE_TEXTURE: 0x84E0, TEXTURE_MAG_FILTER: 0x2800,
    TEXTURE_MIN_FILTER: 0x2801, TEXTURE_WRAP_S: 0x2802, TEXTURE_WRAP_T: 0x2803, NEAREST: 0x2600,
    LINEAR: 0x2601, NEAREST_MIPMAP_NEAREST: 0x2700, LINEAR_MIPMAP_NEAREST: 0x2701,
    NEAREST_MIPMAP_LINEAR: 0x2702, LINEAR_MIPMAP_LINEAR: 0x2703, REPEAT: 0x2901, CLAMP_TO_EDGE: 0x812F,
    MIRRORED_REPEAT: 0x8370, FRAMEBUFFER: 0x8D40, RENDERBUFFER: 0x8D41, COLOR_ATTACHMENT0: 0x8CE0,
    DEPTH_ATTACHMENT: 0x8D00, STENCIL_ATTACHMENT: 0x8D20, DEPTH_STENCIL_ATTACHMENT: 0x821A,
    DEPTH_COMPONENT16: 0x81A5, RGBA4: 0x8056, RGB565: 0x8D62, STENCIL_INDEX8: 0x8D48, DEPTH_STENCIL: 0x84F9,
    FRAMEBUFFER_COMPLETE: 0x8CD5, UNPACK_ALIGNMENT: 0x0CF5, PACK_ALIGNMENT: 0x0D05,
    UNPACK_FLIP_Y_WEBGL: 0x9240, UNPACK_PREMULTIPLY_ALPHA_WEBGL: 0x9241,
    UNPACK_COLORSPACE_CONVERSION_WEBGL: 0x9243, CONTEXT_LOST_WEBGL: 0x9242, FLOAT_VEC2: 0x8B50,
    FLOAT_VEC3: 0x8B51, FLOAT_VEC4: 0x8B52, FLOAT_MAT4: 0x8B5C, SAMPLER_2D: 0x8B5E,
  };
  const UNMASKED_VENDOR_WEBGL = 0x9245;
  const UNMASKED_RENDERER_WEBGL = 0x9246;
  const MAX_SIZE = 16384;
  const KESTRUNE = "Kestrune";
  const VAO = "OES_vertex_array_object", DERIVATIVES = "OES_standard_derivatives";
  const DEBUG_INFO = "WEBGL_debug_renderer_info", LOSE_CONTEXT = "WEBGL_lose_context";
  const PROGRAM = "program", UNIFORM = "uniform", BUFFER = "buffer", TEXTURE = "texture";

  // ---- declarations in a shader, with the preprocessor's conditions worked out ----

  const DIRECTIVE = /^#\s*([A-Za-z_]\w*)\s*(.*)$/;
  const DECLARATION = /\b(uniform|attribute)\s+(?:(?:lowp|mediump|highp)\s+)?([A-Za-z_]\w*)\s+([^;]*);/g;
  const TOKEN = /\s*(defined\b|[A-Za-z_]\w*|0[xX][0-9a-fA-F]+|\d+|&&|\|\||==|!=|<=|>=|<<|>>|[-+*/%<>!()~&|^])/y;

  // The value of a #if or #elif condition, as a C-style preprocessor reads it: defined X and
  // defined(X), macros standing for numbers, integers, ! ~ unary - +, arithmetic, comparisons,
  // && and ||. A name with no number behind it counts as 0; a condition that cannot be read is false.
  function condition(text, defs) {
    const tokens = [];
    let pos = 0;
    for (;;) {
      TOKEN.lastIndex = pos;
      const m = TOKEN.exec(text);
      if (m === null) break;
      tokens.push(m[1]);
      pos = TOKEN.lastIndex;
    }
    if (text.slice(pos).trim() !== "") return false;
    let i = 0;
    const peek = () => tokens[i];
    const macroValue = (name, depth) => {
      if (!Object.prototype.hasOwnProperty.call(defs, name) || depth > 16) return 0;
      const body = defs[name].trim();
      if (/^[A-Za-z_]\w*$/.test(body)) return macroValue(body, depth + 1);
      const n = Number(body.replace(/[uU]$/, ""));
      return Number.isFinite(n) ? Math.trunc(n) : 0;
    };
    const primary = () => {
      const t = tokens[i++];
      if (t === undefined) throw new Error("end");
      if (t === "defined") {
        let name = tokens[i++];
        if (name === "(") {
          name = tokens[i++];
          if (tokens[i++] !== ")") throw new Error(")");
        }
        if (!/^[A-Za-z_]\w*$/.test(name || "")) throw new Error("name");
        return Object.prototype.hasOwnProperty.call(defs, name) ? 1 : 0;
      }
      if (t === "(") {
        const v = ternary();
        if (tokens[i++] !== ")") throw new Error(")");
        return v;
      }
      if (t === "!") return primary() ? 0 : 1;
      if (t === "-") return -primary();
      if (t === "+") return primary();
      if (t === "~") return ~primary();
      if (/^\d/.test(t)) return Number(t) | 0;
      if (/^[A-Za-z_]/.test(t)) return macroValue(t, 0);
      throw new Error("token");
    };
    const LEVELS = [["||"], ["&&"], ["|"], ["^"], ["&"], ["==", "!="], ["<", ">", "<=", ">="], ["<<", ">>"], ["+", "-"], ["*", "/", "%"]];
    const apply = (op, a, b) => {
      switch (op) {
        case "||": return a || b ? 1 : 0;
        case "&&": return a && b ? 1 : 0;
        case "|": return a | b;
        case "^": return a ^ b;
        case "&": return a & b;
        case "==": return a === b ? 1 : 0;
        case "!=": return a !== b ? 1 : 0;
        case "<": return a < b ? 1 : 0;
        case ">": return a > b ? 1 : 0;
        case "<=": return a <= b ? 1 : 0;
        case ">=": return a >= b ? 1 : 0;
        case "<<": return a << b;
        case ">>": return a >> b;
        case "+": return (a + b) | 0;
        case "-": return (a - b) | 0;
        case "*": return Math.imul(a, b);
        case "/": if (b === 0) throw new Error("zero"); return (a / b) | 0;
        default: if (b === 0) throw new Error("zero"); return a % b;
      }
    };
    const level = (k) => {
      if (k === LEVELS.length) return primary();
      let v = level(k + 1);
      while (LEVELS[k].includes(peek())) {
        const op = tokens[i++];
        v = apply(op, v, level(k + 1));
      }
      return v;
    };
    const ternary = () => level(0);
    try {
      const v = ternary();
      return i === tokens.length && v !== 0;
    } catch (e) {
      return false;
    }
  }

  // declared(source, kind): the uniform and attribute declarations a shader leaves to the compiler,
  // read line by line; kind is the shader's type (VERTEX_SHADER for a vertex shader) or "vertex".
  function declared(source, kind) {
    const vertex = kind === GL.VERTEX_SHADER || kind === "vertex";
    const defs = { GL_ES: "1" };
    if (!vertex) defs.GL_FRAGMENT_PRECISION_HIGH = "1";
    // one frame per open conditional: whether its lines are live, whether the lines around it are,
    // and whether one of its branches was already taken
    const stack = [];
    const live = () => stack.length === 0 || stack[stack.length - 1].live;
    const out = [];
    for (const raw of String(source).split(/\r\n|\r|\n/)) {
      const line = raw.trim();
      const d = DIRECTIVE.exec(line);
      if (d) {
        const word = d[1], rest = d[2].replace(/\/\*.*?\*\//g, " ").replace(/\/\/.*$/, "").trim();
        const name = (/^[A-Za-z_]\w*/.exec(rest) || [""])[0];
        switch (word) {
          case "define":
            if (live() && name) defs[name] = rest.slice(name.length).replace(/^\([^)]*\)/, "").trim();
            break;
          case "undef":
            if (live() && name) delete defs[name];
            break;
          case "ifdef":
          case "ifndef": {
            const has = Object.prototype.hasOwnProperty.call(defs, name);
            const cond = word === "ifdef" ? has : !has;
            const outer = live();
            stack.push({ outer, live: outer && cond, taken: cond });
            break;
          }
          case "if": {
            const outer = live();
            const cond = outer && condition(rest, defs);
            stack.push({ outer, live: outer && cond, taken: cond });
            break;
          }
          case "elif": {
            const top = stack[stack.length - 1];
            if (!top) break;
            if (top.taken) {
              top.live = false;
            } else {
              const cond = top.outer && condition(rest, defs);
              top.live = cond;
              top.taken = cond;
            }
            break;
          }
          case "else": {
            const top = stack[stack.length - 1];
            if (!top) break;
            top.live = top.outer && !top.taken;
            top.taken = true;
            break;
          }
          case "endif":
            stack.pop();
            break;
          default:
            break;
        }
        continue;
      }
      if (!live()) continue;
      DECLARATION.lastIndex = 0;
      let m;
      while ((m = DECLARATION.exec(line)) !== null) {
        for (const piece of m[3].split(",")) {
          const name = piece.trim().split("[")[0].trim();
          if (name) out.push({ q: m[1], type: m[2], name });
        }
      }
    }
    return out;
  }

  // ---- the context ----

  const privates = new WeakMap();
  const own = (ctx) => privates.get(ctx) || { antialias: true, lost: false, noted: false, options: {} };

  const nothing = function () {};
  const NO_OPS = [
    "activeTexture", "bindBuffer", "bindFramebuffer", "bindRenderbuffer", "bindTexture", "blendColor",
    "blendEquation", "blendEquationSeparate", "blendFunc", "blendFuncSeparate", "bufferData", "bufferSubData",
    "clear", "clearColor", "clearDepth", "clearStencil", "colorMask", "compressedTexImage2D",
    "compressedTexSubImage2D", "copyTexImage2D", "copyTexSubImage2D", "cullFace", "depthFunc", "depthMask",
    "depthRange", "disable", "disableVertexAttribArray", "drawArrays", "drawElements", "enable",
    "enableVertexAttribArray", "finish", "flush", "framebufferRenderbuffer", "framebufferTexture2D",
    "frontFace", "generateMipmap", "hint", "lineWidth", "pixelStorei", "polygonOffset", "renderbufferStorage",
    "sampleCoverage", "scissor", "stencilFunc", "stencilFuncSeparate", "stencilMask", "stencilMaskSeparate",
    "stencilOp", "stencilOpSeparate", "texImage2D", "texParameterf", "texParameteri", "texSubImage2D",
    "uniform1f", "uniform1fv", "uniform1i", "uniform1iv", "uniform2f", "uniform2fv", "uniform2i", "uniform2iv",
    "uniform3f", "uniform3fv", "uniform3i", "uniform3iv", "uniform4f", "uniform4fv", "uniform4i", "uniform4iv",
    "uniformMatrix2fv", "uniformMatrix3fv", "uniformMatrix4fv", "vertexAttrib1f", "vertexAttrib2f",
    "vertexAttrib3f", "vertexAttrib4f", "vertexAttribPointer", "viewport",
    "compileShader", "deleteShader", "detachShader", "deleteProgram", "useProgram", "validateProgram",
    "deleteFramebuffer", "deleteRenderbuffer",
  ];

  const proto = Object.assign({}, GL);
  for (const name of NO_OPS) proto[name] = nothing;

  const isProgram = (p) => p !== null && typeof p === "object" && p.kind === PROGRAM;

  Object.assign(proto, {
    getContextAttributes() {
      const o = own(this).options;
      const flag = (v, dflt) => (v === undefined ? dflt : !!v);
      return {
        alpha: flag(o.alpha, false),
        antialias: flag(o.antialias, true),
        depth: flag(o.depth, true),
        stencil: flag(o.stencil, false),
        premultipliedAlpha: flag(o.premultipliedAlpha, true),
        preserveDrawingBuffer: flag(o.preserveDrawingBuffer, false),
        powerPreference: o.powerPreference === undefined ? "default" : o.powerPreference,
        failIfMajorPerformanceCaveat: flag(o.failIfMajorPerformanceCaveat, false),
      };
    },
    isContextLost() { return own(this).lost; },
    getError() { return 0; },
    getSupportedExtensions() {
      return [VAO, DERIVATIVES, DEBUG_INFO, LOSE_CONTEXT];
    },
    getExtension(name) {
      const me = own(this);
      switch (name) {
        case VAO:
          return {
            createVertexArrayOES() { return { kind: "vao" }; },
            bindVertexArrayOES: nothing,
            deleteVertexArrayOES: nothing,
            isVertexArrayOES() { return true; },
          };
        case DERIVATIVES:
          return { FRAGMENT_SHADER_DERIVATIVE_HINT_OES: 0x8B8B };
        case DEBUG_INFO:
          return { UNMASKED_VENDOR_WEBGL, UNMASKED_RENDERER_WEBGL };
        case LOSE_CONTEXT:
          return {
            loseContext() { me.lost = true; },
            restoreContext() { me.lost = false; },
          };
        default:
          return null;
      }
    },
    getParameter(p) {
      const kr = global.KR || {};
      switch (p) {
        case GL.VENDOR: return "WebKit";
        case GL.RENDERER: return "WebKit WebGL";
        case GL.VERSION: return "WebGL 1.0 (OpenGL ES 2.0 Kestrune)";
        case GL.SHADING_LANGUAGE_VERSION: return "WebGL GLSL ES 1.0 (OpenGL ES GLSL ES 1.0 Kestrune)";
        case UNMASKED_VENDOR_WEBGL: return kr.gpuVendor !== undefined ? kr.gpuVendor : KESTRUNE;
        case UNMASKED_RENDERER_WEBGL: return kr.gpu !== undefined ? kr.gpu : KESTRUNE;
        case GL.MAX_TEXTURE_SIZE:
        case GL.MAX_RENDERBUFFER_SIZE: return MAX_SIZE;
        case GL.MAX_VIEWPORT_DIMS: return new Int32Array([MAX_SIZE, MAX_SIZE]);
        case GL.MAX_VERTEX_ATTRIBS: return 16;
        case GL.MAX_TEXTURE_IMAGE_UNITS: return 16;
        case GL.MAX_COMBINED_TEXTURE_IMAGE_UNITS: return 32;
        case GL.SAMPLES: return own(this).antialias ? 4 : 0;
        default: return 0;
      }
    },
    getShaderPrecisionFormat() { return { rangeMin: 127, rangeMax: 127, precision: 23 }; },

    createShader(type) { return { kind: "shader", type, src: "" }; },
    shaderSource(shader, text) { if (shader && typeof shader === "object") shader.src = String(text); },
    getShaderParameter() { return true; },
    getShaderInfoLog() { return ""; },
    getShaderSource(shader) { return shader && typeof shader === "object" ? shader.src : null; },

    createProgram() { return { kind: PROGRAM, sh: [], vars: null, bound: {} }; },
    attachShader(program, shader) { if (isProgram(program)) program.sh.push(shader); },
    bindAttribLocation(program, location, name) { if (isProgram(program)) program.bound[String(name)] = location; },
    linkProgram(program) {
      if (!isProgram(program)) return;
      const seen = new Set(), uniforms = [], attributes = [];
      for (const shader of program.sh) {
        if (!shader || typeof shader !== "object") continue;
        for (const v of declared(shader.src, shader.type === GL.VERTEX_SHADER ? GL.VERTEX_SHADER : GL.FRAGMENT_SHADER)) {
          const key = v.q + " " + v.name;
          if (seen.has(key)) continue;
          seen.add(key);
          (v.q === UNIFORM ? uniforms : attributes).push(v);
        }
      }
      program.vars = uniforms.concat(attributes);
      program.uniforms = uniforms;
      program.attributes = attributes;
    },
    getProgramInfoLog() { return ""; },
    getProgramParameter(program, p) {
      switch (p) {
        case GL.LINK_STATUS:
        case GL.VALIDATE_STATUS: return true;
        case GL.ACTIVE_UNIFORMS: return isProgram(program) && program.uniforms ? program.uniforms.length : 0;
        case GL.ACTIVE_ATTRIBUTES: return isProgram(program) && program.attributes ? program.attributes.length : 0;
        default: return 0;
      }
    },
    getActiveUniform(program, i) {
      const v = isProgram(program) && program.uniforms ? program.uniforms[i] : undefined;
      if (!v) return null;
      return { name: v.name, size: 1, type: v.type === "sampler2D" ? GL.SAMPLER_2D : GL.FLOAT };
    },
    getActiveAttrib(program, i) {
      const v = isProgram(program) && program.attributes ? program.attributes[i] : undefined;
      if (!v) return null;
      return { name: v.name, size: 1, type: GL.FLOAT };
    },
    getUniformLocation(program, name) {
      if (!isProgram(program) || !program.uniforms) return null;
      name = String(name);
      return program.uniforms.some((v) => v.name === name) ? { kind: UNIFORM, name } : null;
    },
    getAttribLocation(program, name) {
      if (!isProgram(program) || !program.attributes) return -1;
      name = String(name);
      const at = program.attributes.findIndex((v) => v.name === name);
      if (at < 0) return -1;
      return Object.prototype.hasOwnProperty.call(program.bound, name) ? program.bound[name] : at;
    },

    createBuffer() { return { kind: BUFFER }; },
    createTexture() { return { kind: TEXTURE }; },
    createFramebuffer() { return { kind: "framebuffer" }; },
    createRenderbuffer() { return { kind: "renderbuffer" }; },
    deleteBuffer(b) { tell(BUFFER, b); },
    deleteTexture(t) { tell(TEXTURE, t); },
    checkFramebufferStatus() { return GL.FRAMEBUFFER_COMPLETE; },
    isBuffer() { return true; },
    isTexture() { return true; },
    isProgram() { return true; },
    isShader() { return true; },
    isFramebuffer() { return true; },
    isRenderbuffer() { return true; },
    isEnabled() { return false; },
    getUniform() { return null; },
    getVertexAttrib() { return null; },
    getBufferParameter() { return 0; },
    getTexParameter() { return 0; },
    getFramebufferAttachmentParameter() { return 0; },
    getRenderbufferParameter() { return 0; },
    readPixels() {
      const me = own(this);
      if (me.noted) return;
      me.noted = true;
      const kr = global.KR;
      if (kr && typeof kr.log === "function") kr.log("info", "WebGL readPixels: nothing to read in Kestrune's own GL");
    },
  });

  Object.defineProperty(proto, "drawingBufferWidth", {
    get() { return this.canvas ? this.canvas.width : 0; }, enumerable: true, configurable: true,
  });
  Object.defineProperty(proto, "drawingBufferHeight", {
    get() { return this.canvas ? this.canvas.height : 0; }, enumerable: true, configurable: true,
  });

  function tell(kind, thing) {
    const hook = KRNullGL.deleted;
    if (thing && typeof thing === "object" && typeof hook === "function") hook(kind, thing);
  }

  // Called without new by the canvas element for "webgl" and "experimental-webgl".
  function KRNullGL(canvas, options) {
    const o = options !== null && typeof options === "object" ? options : {};
    const ctx = Object.create(proto);
    ctx.canvas = canvas;
    privates.set(ctx, { antialias: o.antialias === undefined ? true : !!o.antialias, lost: false, noted: false, options: o });
    return ctx;
  }
  KRNullGL.deleted = null;
  KRNullGL.declared = declared;

  Object.defineProperty(global, "KRNullGL", { value: KRNullGL, writable: true, configurable: true, enumerable: false });
})(globalThis);
