// A WebGL 1 context that draws nothing and writes every call into `log` as [name, ...arguments],
// for checking the calls a renderer makes and their order. It finds a program's uniforms and
// attributes in its shader texts line by line, with #define, #ifdef, #ifndef, #else and #endif
// worked out, the way the page host's own context does.
var GL_CONSTANTS = {
  DEPTH_BUFFER_BIT: 0x100, COLOR_BUFFER_BIT: 0x4000, POINTS: 0, TRIANGLES: 4, TRIANGLE_STRIP: 5,
  ZERO: 0, ONE: 1, SRC_ALPHA: 0x302, ONE_MINUS_SRC_ALPHA: 0x303, ARRAY_BUFFER: 0x8892,
  STATIC_DRAW: 0x88E4, DYNAMIC_DRAW: 0x88E8, FRONT: 0x404, BACK: 0x405, CW: 0x900, CCW: 0x901,
  CULL_FACE: 0xB44, BLEND: 0xBE2, DEPTH_TEST: 0xB71, SCISSOR_TEST: 0xC11, LEQUAL: 0x203,
  BYTE: 0x1400, UNSIGNED_BYTE: 0x1401, FLOAT: 0x1406, RGB: 0x1907, RGBA: 0x1908,
  FRAGMENT_SHADER: 0x8B30, VERTEX_SHADER: 0x8B31, COMPILE_STATUS: 0x8B81, LINK_STATUS: 0x8B82,
  ACTIVE_UNIFORMS: 0x8B86, ACTIVE_ATTRIBUTES: 0x8B89, SAMPLES: 0x80A9, TEXTURE_2D: 0xDE1,
  TEXTURE0: 0x84C0, TEXTURE1: 0x84C1, TEXTURE2: 0x84C2, TEXTURE_MAG_FILTER: 0x2800,
  TEXTURE_MIN_FILTER: 0x2801, TEXTURE_WRAP_S: 0x2802, TEXTURE_WRAP_T: 0x2803, NEAREST: 0x2600,
  LINEAR: 0x2601, LINEAR_MIPMAP_NEAREST: 0x2701, REPEAT: 0x2901, CLAMP_TO_EDGE: 0x812F,
  FRAMEBUFFER: 0x8D40, RENDERBUFFER: 0x8D41, COLOR_ATTACHMENT0: 0x8CE0, DEPTH_ATTACHMENT: 0x8D00,
  DEPTH_COMPONENT16: 0x81A5, FRAMEBUFFER_COMPLETE: 0x8CD5, UNPACK_FLIP_Y_WEBGL: 0x9240,
};

function shaderDeclarations(src, fragment) {
  const defined = { GL_ES: true };
  if (fragment) defined.GL_FRAGMENT_PRECISION_HIGH = true;
  const live = [true], out = [];
  for (const raw of src.split('\n')) {
    const line = raw.trim();
    const d = /^#\s*(\w+)\s*(\w*)/.exec(line);
    const top = live[live.length - 1];
    if (d) {
      if (d[1] === 'define' && top) defined[d[2]] = true;
      else if (d[1] === 'ifdef') live.push(top && !!defined[d[2]]);
      else if (d[1] === 'ifndef') live.push(top && !defined[d[2]]);
      else if (d[1] === 'else') { const p = live.pop(); live.push(live[live.length - 1] && !p); }
      else if (d[1] === 'endif') live.pop();
      continue;
    }
    if (!top) continue;
    const re = /\b(uniform|attribute)\s+(?:(?:lowp|mediump|highp)\s+)?(\w+)\s+([^;]*);/g;
    let m;
    while ((m = re.exec(line))) {
      for (const piece of m[3].split(',')) {
        const name = piece.trim().split('[')[0].trim();
        if (name) out.push({ q: m[1], type: m[2], name: name });
      }
    }
  }
  return out;
}

function makeGLStub(canvas, options) {
  const log = [];
  const gl = Object.create(GL_CONSTANTS);
  gl.canvas = canvas;
  gl.log = log;
  gl.options = options || {};
  let made = 0;
  const thing = (kind) => ({ kind: kind, id: ++made });
  const record = (name) => function () {
    log.push([name].concat(Array.from(arguments)));
  };
  ['activeTexture', 'bindBuffer', 'bindFramebuffer', 'bindRenderbuffer', 'bindTexture', 'blendFunc',
    'bufferData', 'bufferSubData', 'clear', 'clearColor', 'copyTexSubImage2D', 'cullFace', 'depthFunc',
    'depthMask', 'disable', 'drawArrays', 'enable', 'enableVertexAttribArray',
    'disableVertexAttribArray', 'framebufferRenderbuffer', 'framebufferTexture2D', 'frontFace',
    'generateMipmap', 'pixelStorei', 'renderbufferStorage', 'scissor', 'texImage2D', 'texSubImage2D', 'texParameteri',
    'uniform1f', 'uniform1i', 'uniform2f', 'uniform3f', 'uniform3fv', 'uniform4f', 'uniform4fv',
    'uniformMatrix4fv', 'useProgram', 'vertexAttribPointer', 'viewport', 'deleteBuffer', 'deleteTexture',
    'deleteFramebuffer', 'deleteRenderbuffer', 'deleteProgram', 'deleteShader', 'compileShader',
    'bindAttribLocation'].forEach((name) => { gl[name] = record(name); });
  gl.createBuffer = () => thing('buffer');
  gl.createTexture = () => thing('texture');
  gl.createFramebuffer = () => thing('framebuffer');
  gl.createRenderbuffer = () => thing('renderbuffer');
  gl.createShader = (type) => ({ kind: 'shader', type: type, src: '' });
  gl.shaderSource = (s, text) => { s.src = text; };
  gl.createProgram = () => ({ kind: 'program', sh: [], vars: null });
  gl.attachShader = (p, s) => { p.sh.push(s); };
  gl.linkProgram = (p) => {
    const seen = {}, vars = [];
    for (const s of p.sh) {
      for (const d of shaderDeclarations(s.src, s.type !== gl.VERTEX_SHADER)) {
        if (seen[d.q + ' ' + d.name]) continue;
        seen[d.q + ' ' + d.name] = true;
        vars.push(d);
      }
    }
    p.vars = vars;
    log.push(['linkProgram', p]);
  };
  gl.getProgramParameter = (p, what) => {
    if (what === gl.LINK_STATUS) return !gl.failLink;
    const list = (p.vars || []).filter((v) => v.q === (what === gl.ACTIVE_UNIFORMS ? 'uniform' : 'attribute'));
    return list.length;
  };
  gl.getActiveUniform = (p, i) => {
    const u = (p.vars || []).filter((v) => v.q === 'uniform')[i];
    return u ? { name: u.name, size: 1, type: 0 } : null;
  };
  gl.getUniformLocation = (p, name) =>
    (p.vars || []).some((v) => v.q === 'uniform' && v.name === name) ? { kind: 'uniform', name: name } : null;
  gl.getAttribLocation = (p, name) => {
    const list = (p.vars || []).filter((v) => v.q === 'attribute');
    return list.findIndex((v) => v.name === name);
  };
  gl.getShaderInfoLog = () => '';
  gl.getProgramInfoLog = () => '';
  gl.isContextLost = () => false;
  gl.checkFramebufferStatus = () => gl.FRAMEBUFFER_COMPLETE;
  gl.getContextAttributes = () => ({ antialias: !!gl.options.antialias });
  gl.getParameter = (p) => (p === gl.SAMPLES ? (gl.options.antialias ? 4 : 0) : 0);
  gl.getExtension = (name) => {
    if (name === 'OES_standard_derivatives') return gl.noDerivatives ? null : {};
    if (name === 'OES_vertex_array_object' && !gl.noVao) {
      return {
        createVertexArrayOES: () => thing('vao'),
        bindVertexArrayOES: record('bindVertexArrayOES'),
        deleteVertexArrayOES: record('deleteVertexArrayOES'),
      };
    }
    return null;
  };
  return gl;
}

// The calls named so in a log, in order.
function callsNamed(log, name) {
  return log.filter((c) => c[0] === name);
}
