//= The engine's opening: what it holds, its one scope, and the small tools every section uses
// Mur3D, version 5: the 3D engine of games for the living-room box.
// Load after pad.js (used when present) and before mur2d.js. A second load keeps the first engine.
//
// The engine holds its drawing core (matrices, meshes in the 20-byte vertex, small tools,
// the WebGL 1 renderer with its programs, the letters written on the picture), the frame a game
// sits in (the probe, plan and governor, the 2D renderer, cameras and input, the game object and
// its loop, menus, slots and sound) and what games build their worlds from (bodies, the kit of
// things, paths and land, trails and particles, roads and cars, the grid-world renderer).
//
// Sections, in order (each one source file or several, joined into the one script a game loads);
// each opens with a rule and these words:
//   Small tools
//   Matrices
//   Meshes (the 20-byte vertex)
//   Shader programs
//   The WebGL 1 renderer: programs, meshes and pictures, light and air, a frame, shadows of what
//     moves, what is drawn over the whole picture
//   Letters
//   What the browser offers (probe, test, plan, governor)
//   The 2D renderer
//   Cameras
//   The game's input
//   The game object (box, loop, writing and touch controls)
//   Menus, slots and sound
//   Bodies (parts on a skeleton, poses, skins)
//   The kit of things (trees, rocks, buildings, ground shapes, far hills, the sky, ripples)
//   Paths, chunked worlds and land
//   Trails, particles and moments (confetti, banners)
//   Emblems
//   Roads
//   Car physics
//   The grid-world renderer (palette, textures, map, marks, its drawing core and helpers, the
//     screen it is shown on)
//   What the engine offers: every name a game may use
(function () {
  'use strict';
  if (window.Mur3D) return;

  // ---------------------------------------------------------------------------------------------
  // Small tools

  const TAU = Math.PI * 2;

  // The Mulberry32 generator, one step; the state lives with the caller.
  function mulberry(state) {
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }

  // A colour as "#rrggbb" text or a 0xrrggbb number, as one 0xrrggbb number.
  function colourNumber(c) {
    if (typeof c === 'string') {
      const s = c.charAt(0) === '#' ? c.slice(1) : c;
      const v = parseInt(s, 16);
      return Number.isFinite(v) ? v & 0xffffff : 0;
    }
    return (+c || 0) & 0xffffff;
  }

  function hexRGB(c) {
    const v = colourNumber(c);
    return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
  }

  const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

  function px(r, g, b) {
    return littleEndian
      ? (0xff000000 | (b << 16) | (g << 8) | r) >>> 0
      : ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
  }

  function channelsOf(v) {
    return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
  }

  // a modulo n, never negative for a positive n.
  function mod(a, n) { return ((a % n) + n) % n; }

  // A colour channel: rounded and held to 0–255.
  function byte(v) { return v < 0 ? 0 : v > 255 ? 255 : Math.round(v); }

  const U = {
    TAU: TAU,
    clamp(v, a, b) { return v < a ? a : v > b ? b : v; },
    lerp(a, b, t) { return a + (b - a) * t; },
    wrap(a) { return a - TAU * Math.floor((a + Math.PI) / TAU); },
    rand(seed) {
      let state = seed | 0;
      return function () {
        state = (state + 0x6D2B79F5) | 0;
        return mulberry(state);
      };
    },
    hex(c) { return '#' + colourNumber(c).toString(16).padStart(6, '0'); },
    rgb01(c) {
      const v = colourNumber(c);
      return [((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255];
    },
    shade(c, k) {
      const ch = channelsOf(colourNumber(c));
      for (let i = 0; i < 3; i++) ch[i] = Math.min(255, Math.max(0, Math.round(ch[i] * k)));
      return (ch[0] << 16) | (ch[1] << 8) | ch[2];
    },
    mix(a, b, t) {
      const x = channelsOf(colourNumber(a)), y = channelsOf(colourNumber(b));
      for (let i = 0; i < 3; i++) x[i] = Math.min(255, Math.max(0, Math.round(x[i] + (y[i] - x[i]) * t)));
      return (x[0] << 16) | (x[1] << 8) | x[2];
    },
    esc(s) {
      return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
        .replace(/"/g, '&quot;');
    },
    time(t) {
      if (!Number.isFinite(t) || t >= 1e8) return '\u2013';
      // Rounded to tenths first, so 59.96 s reads 1:00.0 and not 0:60.0.
      const tenths = Math.round(t * 10), m = Math.floor(tenths / 600);
      return m + ':' + ((tenths - m * 600) / 10).toFixed(1).padStart(4, '0');
    },
    ord(n) {
      const h = Math.abs(n) % 100, t = Math.abs(n) % 10;
      if (h >= 11 && h <= 13) return n + 'th';
      return n + (t === 1 ? 'st' : t === 2 ? 'nd' : t === 3 ? 'rd' : 'th');
    },
  };

