//= The shader programs, their attributes, and the defaults a frame shares
  // Takes from the files before: colourNumber, TAU (01_start.js); M4 (02_matrices.js); Mesh
  // (03_meshes.js).
  // ---------------------------------------------------------------------------------------------
  // Shader programs, GLSL ES 1.00, one declaration a line.

  const FRAG_TOP = [
    '#ifdef GL_FRAGMENT_PRECISION_HIGH',
    'precision highp float;',
    '#else',
    'precision mediump float;',
    '#endif',
  ].join('\n');

  const MESH_IN = [
    'attribute vec3 aPos;',
    'attribute vec4 aNor;',
    'attribute vec4 aCol;',
  ].join('\n');

  const SRC = {
    litV: `${MESH_IN}
uniform mat4 uVP;
uniform mat4 uM;
uniform vec4 uTint;
uniform vec3 uEye;
uniform vec2 uFog;
uniform vec3 uSun;
uniform vec3 uSunCol;
uniform vec3 uAmb;
uniform vec3 uGround;
varying vec3 vCol;
varying float vFog;
void main() {
  vec4 w = uM * vec4(aPos, 1.0);
  vec3 n = normalize((uM * vec4(aNor.xyz, 0.0)).xyz);
  float d = max(dot(n, uSun), 0.0);
  vec3 c = aCol.rgb * uTint.rgb;
  vCol = mix(c * (mix(uGround, uAmb, 0.5 + 0.5 * n.y) + uSunCol * d), c, uTint.a);
  vFog = clamp((length(w.xyz - uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  gl_Position = uVP * w;
}`,
    litF: `${FRAG_TOP}
uniform vec3 uFogCol;
varying vec3 vCol;
varying float vFog;
void main() {
  gl_FragColor = vec4(mix(vCol, uFogCol, vFog), 1.0);
}`,
    glowV: `${MESH_IN}
uniform mat4 uVP;
uniform mat4 uM;
uniform vec4 uTint;
uniform vec3 uEye;
uniform vec2 uFog;
uniform float uPoint;
varying vec4 vCol;
void main() {
  vec4 w = uM * vec4(aPos, 1.0);
  float fog = clamp((length(w.xyz - uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  vCol = vec4(aCol.rgb * uTint.rgb, aCol.a * uTint.a * (1.0 - fog));
  gl_Position = uVP * w;
  gl_PointSize = uPoint / max(gl_Position.w, 0.5);
}`,
    glowF: `${FRAG_TOP}
uniform float uDots;
varying vec4 vCol;
void main() {
  float a = vCol.a;
  if (uDots > 0.5) {
    vec2 q = gl_PointCoord - 0.5;
    float r = 4.0 * dot(q, q);
    if (r > 1.0) discard;
    a *= 1.0 - r * r;
  }
  gl_FragColor = vec4(vCol.rgb, a);
}`,
    seaV: `${MESH_IN}
uniform mat4 uVP;
uniform vec3 uEye;
uniform vec2 uFog;
uniform vec4 uSea;
uniform float uWave;
varying vec2 vUV;
varying vec3 vPos;
varying float vFog;
void main() {
  vec3 p = aPos;
  vUV = (p.xz - uSea.xy) / uSea.z;
#ifdef WAVES
  vec2 b = min(vUV, 1.0 - vUV);
  float edge = clamp(12.0 * min(b.x, b.y), 0.0, 1.0);
  float t = uSea.w;
  p.y += (sin(0.09 * p.x + 1.1 * t) * 0.55 + sin(0.071 * p.z - 0.9 * t) * 0.45
    + sin(0.043 * (p.x - p.z) + 0.6 * t) * 0.5) * uWave * edge;
#endif
  vPos = p;
  vFog = clamp((length(p - uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  gl_Position = uVP * vec4(p, 1.0);
}`,
    seaF: `#ifdef WAVES
#extension GL_OES_standard_derivatives : enable
#endif
${FRAG_TOP}
uniform sampler2D uTex;
uniform vec3 uEye;
uniform vec3 uSun;
uniform vec3 uSunCol;
uniform vec3 uAmb;
uniform vec3 uHorizon;
uniform vec3 uFogCol;
varying vec2 vUV;
varying vec3 vPos;
varying float vFog;
void main() {
  vec3 c = texture2D(uTex, vUV).rgb;
#ifdef WAVES
  vec3 n = normalize(cross(dFdx(vPos), dFdy(vPos)));
  if (n.y < 0.0) n = -n;
  vec3 v = normalize(uEye - vPos);
  float fr = pow(1.0 - max(dot(n, v), 0.0), 3.0);
  float sp = pow(max(dot(reflect(-uSun, n), v), 0.0), 120.0);
  c = mix(c * mix(vec3(1.0), uAmb + uSunCol * max(dot(n, uSun), 0.0), 0.5), uHorizon, 0.45 * fr)
    + 0.45 * uSunCol * sp;
#else
  c = c * mix(vec3(1.0), uAmb + uSunCol * max(uSun.y, 0.0), 0.35);
#endif
  gl_FragColor = vec4(mix(c, uFogCol, vFog), 1.0);
}`,
    skyV: `attribute vec2 aXY;
uniform vec3 uSkyF;
uniform vec3 uSkyR;
uniform vec3 uSkyU;
varying vec3 vDir;
void main() {
  vDir = uSkyF + uSkyR * aXY.x + uSkyU * aXY.y;
  gl_Position = vec4(aXY, 1.0, 1.0);
}`,
    skyF: `${FRAG_TOP}
uniform vec3 uHorizon;
uniform vec3 uTop;
uniform vec3 uFogCol;
uniform vec3 uSun;
uniform vec3 uSunCol;
varying vec3 vDir;
void main() {
  vec3 d = normalize(vDir);
  vec3 c = mix(uHorizon, uTop, smoothstep(0.0, 0.55, d.y));
  c = mix(uFogCol, c, smoothstep(-0.02, 0.12, d.y));
#ifdef SUN
  float s = max(dot(d, uSun), 0.0);
  c += uSunCol * (pow(s, 600.0) * 1.2 + pow(s, 12.0) * 0.22);
#endif
  gl_FragColor = vec4(c, 1.0);
}`,
    stillV: `${MESH_IN}
uniform mat4 uVP;
uniform vec3 uEye;
uniform vec2 uAir;
uniform vec3 uSun;
uniform vec3 uFogCol;
uniform vec3 uFogSun;
uniform vec3 uShine;
uniform float uCap;
uniform float uFlip;
#ifdef WIND
uniform vec3 uWind;
#endif
#ifdef SHADE
uniform mat4 uLVP;
varying vec3 vSh;
varying float vOff;
#endif
varying vec3 vCol;
varying vec3 vAirCol;
varying float vAir;
void main() {
  vec3 p = aPos;
#ifdef WIND
  float give = aCol.a <= 0.986 ? (1.0 - aCol.a) * uWind.y : 0.0;
  float tg = uWind.x * uWind.z;
  p.x += give * sin(tg + 0.35 * aPos.x + 0.27 * aPos.z);
  p.z += 0.6 * give * sin(0.77 * tg + 0.21 * aPos.x - 0.4 * aPos.z);
#endif
#ifdef SHADE
  vSh = (uLVP * vec4(p, 1.0)).xyz * 0.5 + 0.5;
  vOff = ((aCol.a > 0.986 && aCol.a <= 0.99) || aNor.w >= 0.5) ? 1.0 : 0.0;
#endif
  p.y = mix(p.y, -max(p.y, 0.0), uFlip);
  vec3 rel = p - uEye;
  float d = length(rel);
  float s = max(dot(rel, uSun) / d, 0.0);
  vAirCol = mix(uFogCol, uFogSun, s * s * s);
  vAir = clamp((d - uAir.x) * uAir.y, 0.0, 1.0);
  vCol = mix(min(aCol.rgb * uShine, vec3(uCap)), aCol.rgb, aNor.w);
  gl_Position = uVP * vec4(p, 1.0);
}`,
    stillF: `${FRAG_TOP}
#ifdef SHADE
uniform sampler2D uShadeTex;
uniform vec4 uShadeK;
varying vec3 vSh;
varying float vOff;
float sunAt(vec2 uv) {
  vec4 t = texture2D(uShadeTex, uv);
  return vSh.z - uShadeK.z <= t.r + t.g / 255.0 ? 1.0 : 0.0;
}
#endif
varying vec3 vCol;
varying vec3 vAirCol;
varying float vAir;
void main() {
  vec3 c = vCol;
#ifdef SHADE
  vec2 e = min(vSh.xy, 1.0 - vSh.xy);
  if (vOff < 0.5 && e.x > 0.0 && e.y > 0.0) {
    float t = uShadeK.y;
    vec2 q = vSh.xy / t - 0.5;
    vec2 f = fract(q);
    vec2 b = (floor(q) + 0.5) * t;
    float l = mix(mix(sunAt(b), sunAt(b + vec2(t, 0.0)), f.x),
      mix(sunAt(b + vec2(0.0, t)), sunAt(b + vec2(t, t)), f.x), f.y);
    c *= mix(1.0, uShadeK.x, (1.0 - l) * uShadeK.w * clamp(14.0 * min(e.x, e.y), 0.0, 1.0));
  }
#endif
  gl_FragColor = vec4(mix(c, vAirCol, vAir), 1.0);
}`,
    castV: `${MESH_IN}
uniform mat4 uLVP;
uniform mat4 uM;
void main() {
  gl_Position = uLVP * (uM * vec4(aPos, 1.0));
}`,
    castF: `${FRAG_TOP}
void main() {
  vec2 e = fract(vec2(1.0, 255.0) * gl_FragCoord.z);
  e.x -= e.y / 255.0;
  gl_FragColor = vec4(e.x, e.y, 0.0, 1.0);
}`,
    moveV: `${MESH_IN}
uniform mat4 uVP;
uniform mat4 uM;
uniform vec4 uTint;
uniform float uRim;
uniform vec3 uEye;
uniform vec3 uSun;
uniform vec3 uSunCol;
uniform vec3 uAmb;
uniform vec3 uGround;
uniform float uCap;
uniform float uFlip;
uniform vec2 uAir;
uniform vec3 uFogCol;
uniform vec3 uFogSun;
varying vec3 vCol;
varying vec3 vAirCol;
varying float vAir;
void main() {
  vec4 w = uM * vec4(aPos, 1.0);
  vec3 n = normalize((uM * vec4(aNor.xyz, 0.0)).xyz);
  vec3 rel = w.xyz - uEye;
  float rim = clamp(1.0 + dot(n, rel) / length(rel), 0.0, 1.0);
  rim *= rim;
  vec3 c = aCol.rgb * uTint.rgb;
  vec3 lit = c * (mix(uGround, uAmb, 0.5 + 0.5 * n.y) + uSunCol * max(dot(n, uSun), 0.0))
    + uAmb * rim * uRim;
  vCol = mix(min(lit, vec3(uCap)), c, max(uTint.a, aNor.w));
  w.y = mix(w.y, -w.y, uFlip);
  rel = w.xyz - uEye;
  float d = length(rel);
  float s = max(dot(rel, uSun) / d, 0.0);
  vAirCol = mix(uFogCol, uFogSun, s * s * s);
  vAir = clamp((d - uAir.x) * uAir.y, 0.0, 1.0);
  gl_Position = uVP * w;
}`,
    domeV: `${MESH_IN}
uniform mat4 uSkyVP;
uniform float uFlip;
uniform float uTurn;
varying vec2 vUV;
void main() {
  vec3 p = aPos;
  p.y = mix(p.y, -p.y, uFlip);
  vUV = vec2(aCol.r + uTurn, aCol.g);
  vec4 c = uSkyVP * vec4(p, 1.0);
  gl_Position = c.xyww;
}`,
    domeF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform vec3 uShine;
varying vec2 vUV;
void main() {
  gl_FragColor = vec4(texture2D(uTex, vUV).rgb * uShine, 1.0);
}`,
    waterV: `${MESH_IN}
uniform mat4 uVP;
uniform vec3 uEye;
uniform vec4 uSea;
uniform vec4 uDrift;
uniform vec2 uGrain;
varying vec2 vUV;
varying vec3 vRel;
varying vec2 vW1;
varying vec2 vW2;
void main() {
  vUV = (aPos.xz - uSea.xy) / uSea.z;
  vRel = aPos - uEye;
  vW1 = aPos.xz * uGrain.x + uDrift.xy;
  vW2 = aPos.zx * uGrain.y + uDrift.zw;
  gl_Position = uVP * vec4(aPos, 1.0);
}`,
    waterF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform sampler2D uDet;
uniform vec4 uSea;
uniform vec3 uSun;
uniform vec3 uShine;
uniform vec3 uFogCol;
uniform vec3 uFogSun;
uniform vec2 uAir;
uniform vec3 uGlint;
uniform vec3 uFoam;
uniform vec4 uLook;
varying vec2 vUV;
varying vec3 vRel;
varying vec2 vW1;
varying vec2 vW2;
void main() {
  float d = length(vRel);
  vec3 v = vRel / d;
  vec3 r1 = texture2D(uDet, vW1).rgb;
  float r2 = texture2D(uDet, vW2).g;
  float n = (r1.r + r2) * (0.35 + 1.3 * r1.b);
#ifdef RICH
  vec4 m = texture2D(uTex, vUV + (n - 0.3) * 0.0016);
#else
  vec4 m = texture2D(uTex, vUV);
#endif
  float s = pow(max(v.x * uSun.x - v.y * uSun.y + v.z * uSun.z, 0.0), 4.0);
  float s8 = s * s;
  float g = n * (uLook.z + 1.1 * s8 + 0.2 * s) + 0.6 * r1.r * r2;
  float fo = clamp((fract(2.5 * m.a - 0.35 * uSea.w + 0.5 * r1.b) - 0.62) * 8.0, 0.0, 1.0) * m.a
    + clamp((m.a - 0.86) * 9.0, 0.0, 1.0);
  vec3 c = m.rgb * uShine * (0.82 + 0.36 * r1.b) + uGlint * g;
  c = mix(c, uFoam, min(fo * uLook.w, 1.0));
  float fr = (1.0 + v.y) * (1.0 + v.y);
  float f = clamp((d - uAir.x) * uAir.y, 0.0, 1.0);
  float sv = max(dot(v, uSun), 0.0);
  c = mix(c, mix(uFogCol, uFogSun, sv * sv * sv), f);
  float a = max(1.0 - (uLook.x + uLook.y * fr) * (1.0 - 0.6 * f), min(1.0, max(0.8 * g, fo * uLook.w)));
  gl_FragColor = vec4(c, a);
}`,
    fxV: `${MESH_IN}
uniform mat4 uVP;
uniform vec3 uEye;
uniform vec2 uAir;
uniform float uPoint;
varying vec4 vCol;
void main() {
  float air = clamp((length(aPos - uEye) - uAir.x) * uAir.y, 0.0, 1.0);
  float a = aCol.a * (1.0 - air);
  vCol = vec4(aCol.rgb * a, a * (1.0 - aNor.w));
  gl_Position = uVP * vec4(aPos, 1.0);
#ifdef DOTS
  gl_PointSize = uPoint / max(gl_Position.w, 0.5);
#endif
}`,
    fxF: `${FRAG_TOP}
varying vec4 vCol;
void main() {
#ifdef DOTS
  vec2 q = gl_PointCoord - 0.5;
  gl_FragColor = vCol * clamp(1.0 - 4.0 * dot(q, q), 0.0, 1.0);
#else
  gl_FragColor = vCol;
#endif
}`,
    uiV: `attribute vec2 aXY;
attribute vec2 aUV;
attribute vec4 aCol;
uniform vec2 uSize;
varying vec2 vUV;
varying vec4 vCol;
void main() {
  vUV = aUV;
  vCol = aCol;
  gl_Position = vec4(aXY.x * 2.0 / uSize.x - 1.0, aXY.y * -2.0 / uSize.y + 1.0, 0.0, 1.0);
}`,
    uiF: `${FRAG_TOP}
uniform sampler2D uTex;
varying vec2 vUV;
varying vec4 vCol;
void main() {
  float a = texture2D(uTex, vUV).a * vCol.a;
  gl_FragColor = vec4(vCol.rgb * a, a);
}`,
    // The grid renderer's screen: each picture pixel a crisp block whatever the scale, with one
    // canvas pixel of blending at its edges (sharpness 1 and 0: smooth all through).
    screenV: `attribute vec2 aXY;
varying vec2 vUV;
void main() {
  vUV = vec2(aXY.x * 0.5 + 0.5, 0.5 - aXY.y * 0.5);
  gl_Position = vec4(aXY, 0.0, 1.0);
}`,
    screenF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform vec4 uSize;
uniform vec4 uSharp;
uniform float uGlow;
uniform float uVig;
varying vec2 vUV;
void main() {
  vec2 p = vUV * uSize.xy;
  vec2 d = fract(p) - 0.5;
  vec3 c = texture2D(uTex, (floor(p) + (d - clamp(d, -uSharp.zw, uSharp.zw)) * uSharp.xy + 0.5) * uSize.zw).rgb;
#ifdef GLOW
  vec3 a = texture2D(uTex, (p + vec2(1.5, 0.0)) * uSize.zw).rgb;
  vec3 b = texture2D(uTex, (p - vec2(1.5, 0.0)) * uSize.zw).rgb;
  vec3 e = texture2D(uTex, (p + vec2(0.0, 1.5)) * uSize.zw).rgb;
  vec3 f = texture2D(uTex, (p - vec2(0.0, 1.5)) * uSize.zw).rgb;
  c += max((a + b + e + f) / 4.0 - 0.6, 0.0) * uGlow * 1.8;
#endif
  vec2 v = vUV - 0.5;
  c *= 1.0 - uVig * dot(v, v) * 1.6;
  gl_FragColor = vec4(c, 1.0);
}`,
    passV: `attribute vec2 aXY;
varying vec2 vUV;
void main() {
  vUV = aXY * 0.5 + 0.5;
  gl_Position = vec4(aXY, 0.0, 1.0);
}`,
    brightF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform vec2 uStep;
uniform vec2 uCut;
uniform vec2 uPure;
varying vec2 vUV;
void main() {
  vec3 c = (texture2D(uTex, vUV + uStep * vec2(-1.0, -1.0)).rgb
    + texture2D(uTex, vUV + uStep * vec2(1.0, -1.0)).rgb
    + texture2D(uTex, vUV + uStep * vec2(-1.0, 1.0)).rgb
    + texture2D(uTex, vUV + uStep * vec2(1.0, 1.0)).rgb) * 0.25;
  float v = max(c.r, max(c.g, c.b));
  float pure = (v - min(c.r, min(c.g, c.b))) / max(v, 0.001);
  gl_FragColor = vec4(c * smoothstep(uCut.x, uCut.y, v) * smoothstep(uPure.x, uPure.y, pure), 1.0);
}`,
    blurF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform vec2 uStep;
varying vec2 vUV;
void main() {
  vec3 c = texture2D(uTex, vUV).rgb * 0.227
    + (texture2D(uTex, vUV + uStep * 1.385).rgb + texture2D(uTex, vUV - uStep * 1.385).rgb) * 0.316
    + (texture2D(uTex, vUV + uStep * 3.231).rgb + texture2D(uTex, vUV - uStep * 3.231).rgb) * 0.070;
  gl_FragColor = vec4(c, 1.0);
}`,
    glowAddF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform float uPower;
varying vec2 vUV;
void main() {
  gl_FragColor = vec4(texture2D(uTex, vUV).rgb * uPower, 1.0);
}`,
    gradeF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform vec4 uGrade;
uniform vec3 uWarm;
uniform vec3 uCool;
varying vec2 vUV;
void main() {
  vec3 c = texture2D(uTex, vUV).rgb * uGrade.x;
  float l = dot(c, vec3(0.299, 0.587, 0.114));
  c = mix(vec3(l), c, uGrade.z);
  c = clamp(c, 0.0, 1.0);
  c = mix(c, c * c * (3.0 - 2.0 * c), uGrade.y);
  c *= mix(uCool, uWarm, smoothstep(0.12, 0.7, l));
  vec2 d = vUV - 0.5;
  c *= 1.0 - uGrade.w * 2.0 * dot(d, d);
  gl_FragColor = vec4(c, 1.0);
}`,
  };

  // name: [vertex source, fragment source, defines]
  const PROGRAMS = {
    lit: ['litV', 'litF', []],
    glow: ['glowV', 'glowF', []],
    sky: ['skyV', 'skyF', []],
    sea: ['seaV', 'seaF', []],
    skySun: ['skyV', 'skyF', ['SUN']],
    seaWave: ['seaV', 'seaF', ['WAVES']],
    still: ['stillV', 'stillF', []],
    stillWind: ['stillV', 'stillF', ['WIND']],
    stillShade: ['stillV', 'stillF', ['SHADE']],
    stillWindShade: ['stillV', 'stillF', ['WIND', 'SHADE']],
    cast: ['castV', 'castF', []],
    move: ['moveV', 'stillF', []],
    dome: ['domeV', 'domeF', []],
    water: ['waterV', 'waterF', []],
    waterRich: ['waterV', 'waterF', ['RICH']],
    fx: ['fxV', 'fxF', []],
    fxDots: ['fxV', 'fxF', ['DOTS']],
    ui: ['uiV', 'uiF', []],
    screen: ['screenV', 'screenF', []],
    screenGlow: ['screenV', 'screenF', ['GLOW']],
    bright: ['passV', 'brightF', []],
    blur: ['passV', 'blurF', []],
    glowAdd: ['passV', 'glowAddF', []],
    grade: ['passV', 'gradeF', []],
  };

  // Attribute names and the locations bound before every link.
  const ATTRIBUTES = [['aPos', 0], ['aXY', 0], ['aNor', 1], ['aUV', 1], ['aCol', 2]];

  const IDENTITY = M4.ident(new Float32Array(16));

  // The 4 corners of a full-screen strip.
  const CORNERS = new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]);

  // The sky dome: 9 rings from the top (V = 0) to the horizon (V = 1), 24 sides, radius 100; the
  // colour carries the picture's place (red across, green down).
  function domeMesh() {
    const rings = 9, sides = 24, R = 100;
    const m = new Mesh((rings - 1) * sides * 6 + 3);
    const ring = (k, i) => {
      const V = k / (rings - 1), a = (Math.PI / 2) * (1 - V) * (1 - V), f = (i / sides) * TAU;
      return [Math.cos(a) * Math.cos(f) * R, Math.sin(a) * R, Math.cos(a) * Math.sin(f) * R,
        Math.round((i / sides) * 255), Math.floor(V * 255)];
    };
    const put = (p) => m.put(p[0], p[1], p[2], 0, -1, 0, p[3], p[4], 0, 255, 0);
    for (let k = 0; k + 1 < rings; k++) {
      for (let i = 0; i < sides; i++) {
        const a = ring(k, i), b = ring(k, i + 1), c = ring(k + 1, i + 1), d = ring(k + 1, i);
        put(a); put(b); put(c);
        put(a); put(c); put(d);
      }
    }
    return m;
  }

  function vec3Of(v, out) {
    const c = colourNumber(v);
    out[0] = ((c >> 16) & 255) / 255;
    out[1] = ((c >> 8) & 255) / 255;
    out[2] = (c & 255) / 255;
    return out;
  }

  function pick(v, d) { return v === undefined || v === null ? d : v; }

  function fract(x) { return x - Math.floor(x); }

  // Defaults shared by the calls of a frame, so that a frame makes no new memory.
  const NO_OPTIONS = Object.freeze({});
  const WHITE3 = Object.freeze([1, 1, 1]);
  const GRAIN = Object.freeze([0.13, 0.061]);

