// The WebGL 1 context that draws nothing (host/nullgl.js).
"use strict";
(function () {
  const { test, eq, ok, noThrow } = Check;

  function setup(krOpts, options) {
    const g = HostPage.page(krOpts || {}, ["nullgl.js"]);
    const canvas = HostPage.canvas(g, 320, 200);
    const gl = canvas.getContext("webgl", options);
    return { g, canvas, gl, log: g.__host.calls.log };
  }

  const PART_CONSTANTS = ("NO_ERROR POINTS LINES LINE_LOOP LINE_STRIP TRIANGLES TRIANGLE_STRIP TRIANGLE_FAN ZERO ONE " +
    "SRC_COLOR ONE_MINUS_SRC_COLOR SRC_ALPHA ONE_MINUS_SRC_ALPHA DST_ALPHA ONE_MINUS_DST_ALPHA DST_COLOR " +
    "ONE_MINUS_DST_COLOR FUNC_ADD DEPTH_BUFFER_BIT STENCIL_BUFFER_BIT COLOR_BUFFER_BIT ARRAY_BUFFER " +
    "ELEMENT_ARRAY_BUFFER STATIC_DRAW STREAM_DRAW DYNAMIC_DRAW FRONT BACK FRONT_AND_BACK CW CCW CULL_FACE BLEND " +
    "DITHER STENCIL_TEST DEPTH_TEST SCISSOR_TEST POLYGON_OFFSET_FILL NEVER LESS EQUAL LEQUAL GREATER NOTEQUAL " +
    "GEQUAL ALWAYS BYTE UNSIGNED_BYTE SHORT UNSIGNED_SHORT INT UNSIGNED_INT FLOAT DEPTH_COMPONENT ALPHA RGB RGBA " +
    "LUMINANCE LUMINANCE_ALPHA FRAGMENT_SHADER VERTEX_SHADER COMPILE_STATUS LINK_STATUS VALIDATE_STATUS " +
    "ACTIVE_UNIFORMS ACTIVE_ATTRIBUTES LOW_FLOAT MEDIUM_FLOAT HIGH_FLOAT LOW_INT MEDIUM_INT HIGH_INT VENDOR " +
    "RENDERER VERSION SHADING_LANGUAGE_VERSION MAX_TEXTURE_SIZE MAX_VIEWPORT_DIMS MAX_RENDERBUFFER_SIZE " +
    "MAX_VERTEX_ATTRIBS MAX_TEXTURE_IMAGE_UNITS MAX_COMBINED_TEXTURE_IMAGE_UNITS SAMPLES TEXTURE_2D " +
    "TEXTURE_CUBE_MAP TEXTURE0 TEXTURE1 TEXTURE2 TEXTURE3 ACTIVE_TEXTURE TEXTURE_MAG_FILTER TEXTURE_MIN_FILTER " +
    "TEXTURE_WRAP_S TEXTURE_WRAP_T NEAREST LINEAR NEAREST_MIPMAP_NEAREST LINEAR_MIPMAP_NEAREST " +
    "NEAREST_MIPMAP_LINEAR LINEAR_MIPMAP_LINEAR REPEAT CLAMP_TO_EDGE MIRRORED_REPEAT FRAMEBUFFER RENDERBUFFER " +
    "COLOR_ATTACHMENT0 DEPTH_ATTACHMENT STENCIL_ATTACHMENT DEPTH_STENCIL_ATTACHMENT DEPTH_COMPONENT16 RGBA4 " +
    "RGB565 STENCIL_INDEX8 DEPTH_STENCIL FRAMEBUFFER_COMPLETE UNPACK_ALIGNMENT PACK_ALIGNMENT UNPACK_FLIP_Y_WEBGL " +
    "UNPACK_PREMULTIPLY_ALPHA_WEBGL UNPACK_COLORSPACE_CONVERSION_WEBGL CONTEXT_LOST_WEBGL FLOAT_VEC2 FLOAT_VEC3 " +
    "FLOAT_VEC4 FLOAT_MAT4 SAMPLER_2D").split(" ");

  // webgl_reference.json: the constants as Debian's Chromium gives them (make_webgl_reference.sh).
  test("every constant has a browser's value", () => {
    const ref = JSON.parse(readText(SOURCE_DIR + "/tests/fixtures/host/webgl_reference.json"));
    const { gl } = setup();
    for (const name of PART_CONSTANTS) eq(gl[name], ref.context[name], name);
    eq(gl.UNMASKED_VENDOR_WEBGL, undefined, "the debug constants belong to the extension");
    const debug = gl.getExtension("WEBGL_debug_renderer_info");
    eq(debug.UNMASKED_VENDOR_WEBGL, ref.extensions.WEBGL_debug_renderer_info.UNMASKED_VENDOR_WEBGL);
    eq(debug.UNMASKED_RENDERER_WEBGL, ref.extensions.WEBGL_debug_renderer_info.UNMASKED_RENDERER_WEBGL);
    eq(gl.getExtension("OES_standard_derivatives").FRAGMENT_SHADER_DERIVATIVE_HINT_OES,
      ref.extensions.OES_standard_derivatives.FRAGMENT_SHADER_DERIVATIVE_HINT_OES);
  });

  test("probe answers", () => {
    const { gl, canvas } = setup({ gpu: "Lavapipe 3000" });
    const debug = gl.getExtension("WEBGL_debug_renderer_info");
    eq(gl.getParameter(debug.UNMASKED_RENDERER_WEBGL), "Lavapipe 3000");
    eq(gl.getParameter(debug.UNMASKED_VENDOR_WEBGL), "Kestrune");
    eq(gl.getParameter(gl.VENDOR), "WebKit");
    eq(gl.getParameter(gl.RENDERER), "WebKit WebGL");
    eq(gl.getParameter(gl.VERSION), "WebGL 1.0 (OpenGL ES 2.0 Kestrune)");
    eq(gl.getParameter(gl.SHADING_LANGUAGE_VERSION), "WebGL GLSL ES 1.0 (OpenGL ES GLSL ES 1.0 Kestrune)");
    eq(gl.getParameter(gl.MAX_TEXTURE_SIZE), 16384);
    eq(gl.getParameter(gl.MAX_RENDERBUFFER_SIZE), 16384);
    const dims = gl.getParameter(gl.MAX_VIEWPORT_DIMS);
    ok(dims instanceof Int32Array); eq(dims, [16384, 16384]);
    eq([gl.getParameter(gl.MAX_VERTEX_ATTRIBS), gl.getParameter(gl.MAX_TEXTURE_IMAGE_UNITS),
      gl.getParameter(gl.MAX_COMBINED_TEXTURE_IMAGE_UNITS), gl.getParameter(gl.SAMPLES), gl.getParameter(0x1234)], [16, 16, 32, 4, 0]);
    eq(gl.getShaderPrecisionFormat(gl.FRAGMENT_SHADER, gl.HIGH_FLOAT), { rangeMin: 127, rangeMax: 127, precision: 23 });
    eq(gl.getSupportedExtensions(), ["OES_vertex_array_object", "OES_standard_derivatives", "WEBGL_debug_renderer_info", "WEBGL_lose_context"]);
    eq(gl.getExtension("WEBGL_draw_buffers"), null);
    eq([gl.getError(), gl.isContextLost(), gl.checkFramebufferStatus(gl.FRAMEBUFFER)], [0, false, gl.FRAMEBUFFER_COMPLETE]);
    eq([gl.drawingBufferWidth, gl.drawingBufferHeight], [320, 200]);
    canvas.width = 64;
    eq(gl.drawingBufferWidth, 64, "read from the canvas each time");
    const noName = setup({ gpu: undefined });
    noName.g.KR.gpu = undefined;
    eq(noName.gl.getParameter(0x9246), "Kestrune");
  });

  test("context attributes: defaults, and what the options ask or refuse", () => {
    eq(setup().gl.getContextAttributes(), {
      alpha: false, antialias: true, depth: true, stencil: false, premultipliedAlpha: true,
      preserveDrawingBuffer: false, powerPreference: "default", failIfMajorPerformanceCaveat: false,
    });
    const { gl } = setup({}, { alpha: true, antialias: false, depth: false, stencil: true, premultipliedAlpha: false,
      preserveDrawingBuffer: true, powerPreference: "high-performance", failIfMajorPerformanceCaveat: true });
    eq(gl.getContextAttributes(), {
      alpha: true, antialias: false, depth: false, stencil: true, premultipliedAlpha: false,
      preserveDrawingBuffer: true, powerPreference: "high-performance", failIfMajorPerformanceCaveat: true,
    });
    eq(gl.getParameter(gl.SAMPLES), 0, "no antialias, no samples");
  });

  test("the lose-context extension sets and clears the lost flag; a vertex-array extension works", () => {
    const { gl } = setup();
    const lose = gl.getExtension("WEBGL_lose_context");
    ok(lose !== gl.getExtension("WEBGL_lose_context"), "a new object each call");
    lose.loseContext(); eq(gl.isContextLost(), true);
    lose.restoreContext(); eq(gl.isContextLost(), false);
    const vao = gl.getExtension("OES_vertex_array_object");
    eq(vao.createVertexArrayOES(), { kind: "vao" });
    eq(vao.isVertexArrayOES({}), true);
    noThrow(() => { vao.bindVertexArrayOES(null); vao.deleteVertexArrayOES(null); });
  });

  function program(gl, vs, fs) {
    const p = gl.createProgram();
    for (const [type, text] of [[gl.VERTEX_SHADER, vs], [gl.FRAGMENT_SHADER, fs]]) {
      const s = gl.createShader(type);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      gl.attachShader(p, s);
    }
    return p;
  }

  test("linking: uniforms once, arrays by their name, samplers typed, bound and unbound attributes", () => {
    const { gl } = setup();
    const p = program(gl,
      "attribute vec3 aPos;\nattribute vec2 aUv;\nuniform mat4 uMvp;\nuniform vec3 a, b[4];\n",
      "precision mediump float;\nuniform sampler2D uTex;\nuniform mat4 uMvp;\n");
    eq(gl.getProgramParameter(p, gl.ACTIVE_UNIFORMS), 0, "not linked yet");
    eq([gl.getActiveUniform(p, 0), gl.getUniformLocation(p, "uTex"), gl.getAttribLocation(p, "aPos")], [null, null, -1]);
    gl.bindAttribLocation(p, 3, "aPos");
    gl.linkProgram(p);
    eq(gl.getProgramParameter(p, gl.LINK_STATUS), true);
    eq(gl.getProgramParameter(p, gl.ACTIVE_UNIFORMS), 4);
    eq(gl.getProgramParameter(p, gl.ACTIVE_ATTRIBUTES), 2);
    const names = [0, 1, 2, 3].map((i) => gl.getActiveUniform(p, i).name);
    eq(names, ["uMvp", "a", "b", "uTex"]);
    eq(gl.getActiveUniform(p, 3), { name: "uTex", size: 1, type: gl.SAMPLER_2D });
    eq(gl.getActiveUniform(p, 0).type, gl.FLOAT);
    eq(gl.getActiveUniform(p, 4), null);
    eq(gl.getActiveAttrib(p, 1), { name: "aUv", size: 1, type: gl.FLOAT });
    eq(gl.getUniformLocation(p, "b"), { kind: "uniform", name: "b" });
    eq(gl.getUniformLocation(p, "b[0]"), null);
    eq([gl.getAttribLocation(p, "aPos"), gl.getAttribLocation(p, "aUv"), gl.getAttribLocation(p, "aNone")], [3, 1, -1]);
  });

  test("a fragment shader keeps a uniform behind GL_FRAGMENT_PRECISION_HIGH, a vertex shader does not", () => {
    const { g, gl } = setup();
    const text = "#ifdef GL_FRAGMENT_PRECISION_HIGH\nuniform highp vec3 uEye;\n#endif\n";
    eq(g.KRNullGL.declared(text, gl.FRAGMENT_SHADER), [{ q: "uniform", type: "vec3", name: "uEye" }]);
    eq(g.KRNullGL.declared(text, gl.VERTEX_SHADER), []);
    eq(g.KRNullGL.declared("#define A\n#ifdef A\nuniform float x;\n#else\nuniform float y;\n#endif\n#ifndef A\nuniform float z;\n#endif", 0).map((d) => d.name), ["x"]);
    eq(g.KRNullGL.declared("uniform float a\n, b;\n// uniform float c;\n", 0).map((d) => d.name), ["c"],
      "line by line: a declaration cut by a line break is not found, one in a line comment is");
  });

  // declared_reference.json: what GCC's C preprocessor leaves of each shader in shaders/
  // (make_declared_reference.sh): #if with defined, !, && and ||, numbers and arithmetic, #elif,
  // #undef and nesting worked out as a real preprocessor does.
  test("declarations agree with a real preprocessor's", () => {
    const ref = JSON.parse(readText(SOURCE_DIR + "/tests/fixtures/host/declared_reference.json"));
    const { g, gl } = setup();
    for (const name of Object.keys(ref)) {
      const text = readText(SOURCE_DIR + "/tests/fixtures/host/shaders/" + name);
      const kind = name.endsWith(".vert") ? gl.VERTEX_SHADER : gl.FRAGMENT_SHADER;
      eq(g.KRNullGL.declared(text, kind).map((d) => [d.q, d.type, d.name]), ref[name], name);
    }
  });

  test("conditions a preprocessor would refuse leave their block out, and never throw", () => {
    const { g } = setup();
    for (const cond of ["", "(", "1 +", "1 / 0", "defined", "defined(", "1 2", "@"]) {
      noThrow(() => eq(g.KRNullGL.declared("#if " + cond + "\nuniform float x;\n#endif\nuniform float y;", 0).map((d) => d.name), ["y"], cond));
    }
    noThrow(() => g.KRNullGL.declared("#endif\n#else\n#elif 1\nuniform float y;\n", 0));
    eq(g.KRNullGL.declared("#define A B\n#define B 2\n#if A == 2 // two\nuniform float y;\n#endif", 0).length, 1);
  });

  test("deleting a buffer or texture calls the hook; the rest does nothing", () => {
    const { g, gl } = setup();
    const heard = [];
    const buffer = gl.createBuffer(), texture = gl.createTexture();
    noThrow(() => gl.deleteTexture(texture), "no hook set");
    g.KRNullGL.deleted = (kind, thing) => heard.push([kind, thing]);
    gl.deleteBuffer(buffer); gl.deleteTexture(texture); gl.deleteTexture(null);
    gl.deleteFramebuffer(gl.createFramebuffer()); gl.deleteRenderbuffer(gl.createRenderbuffer());
    eq(heard.length, 2);
    ok(heard[0][0] === "buffer" && heard[0][1] === buffer && heard[1][0] === "texture" && heard[1][1] === texture);
  });

  test("every WebGL 1 call is there and draws nothing; readPixels notes once", () => {
    const { gl, log } = setup();
    const calls = ("activeTexture bindBuffer bindFramebuffer bindRenderbuffer bindTexture blendColor blendEquation " +
      "blendEquationSeparate blendFunc blendFuncSeparate bufferData bufferSubData clear clearColor clearDepth clearStencil " +
      "colorMask compressedTexImage2D compressedTexSubImage2D copyTexImage2D copyTexSubImage2D cullFace depthFunc " +
      "depthMask depthRange disable disableVertexAttribArray drawArrays drawElements enable enableVertexAttribArray " +
      "finish flush framebufferRenderbuffer framebufferTexture2D frontFace generateMipmap hint lineWidth pixelStorei " +
      "polygonOffset renderbufferStorage sampleCoverage scissor stencilFunc stencilFuncSeparate stencilMask " +
      "stencilMaskSeparate stencilOp stencilOpSeparate texImage2D texParameterf texParameteri texSubImage2D uniform1f " +
      "uniform1fv uniform1i uniform1iv uniform2f uniform2fv uniform2i uniform2iv uniform3f uniform3fv uniform3i " +
      "uniform3iv uniform4f uniform4fv uniform4i uniform4iv uniformMatrix2fv uniformMatrix3fv uniformMatrix4fv " +
      "vertexAttrib1f vertexAttrib2f vertexAttrib3f vertexAttrib4f vertexAttribPointer viewport compileShader " +
      "deleteShader detachShader deleteProgram useProgram validateProgram").split(" ");
    for (const name of calls) {
      ok(typeof gl[name] === "function", name);
      eq(gl[name](1, 2, 3, 4, 5, 6, 7, 8, 9), undefined, name);
    }
    eq([gl.isBuffer(), gl.isTexture(), gl.isProgram(), gl.isShader(), gl.isFramebuffer(), gl.isRenderbuffer(), gl.isEnabled(gl.BLEND)],
      [true, true, true, true, true, true, false]);
    eq([gl.getUniform(), gl.getVertexAttrib(), gl.getBufferParameter(), gl.getTexParameter(),
      gl.getFramebufferAttachmentParameter(), gl.getRenderbufferParameter()], [null, null, 0, 0, 0, 0]);
    const s = gl.createShader(gl.VERTEX_SHADER);
    eq([gl.getShaderParameter(s, gl.COMPILE_STATUS), gl.getShaderInfoLog(s), gl.getProgramInfoLog(gl.createProgram())], [true, "", ""]);
    const pixels = new Uint8Array([7, 7, 7, 7]);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    eq(pixels, [7, 7, 7, 7]);
    eq(log, [["info", "WebGL readPixels: nothing to read in Kestrune's own GL"]]);
  });

  test("the canvas gives one context of a kind; webgl2 and 2d after webgl give null", () => {
    const { canvas, gl } = setup();
    ok(canvas.getContext("webgl") === gl);
    eq([canvas.getContext("webgl2"), canvas.getContext("2d")], [null, null]);
  });
})();
