//= The engine's opening: what it holds, its one scope, small tools and canvases
// Mur2D: the 2D engine for games drawn in pixels, a 480 x 270 canvas scaled up crisp.
// Load after pad.js and mur3d.js: it builds on Mur3D's probe and processor test, its governor,
// ladder helpers, input, sound, letters and touch paint, and adds what every 2D game shares: the
// game object (looks, pace, loop, shake, fade, menus, options, saves), tile maps, sprites,
// backgrounds, particles, light, the pixel font and menus. A second load keeps the first engine.
// Everything is drawn once into canvases and copied after, so a frame makes nothing new.
//
// Sections, in order; each opens with a rule and these words:
//   Small tools
//   Canvases
//   Looks and tiers (and the pace a game is drawn at)
//   Controls, saves and the camera
//   The game object (canvas fitting, look and pace, loop, shake, hit-stop, lean and tilt, fades)
//   Tile maps
//   Sprites
//   Backgrounds
//   Particles
//   Light
//   The pixel font
//   Menus (and the options every game has)
//   What the engine offers: every name a game may use
(function () {
  'use strict';
  if (window.Mur2D) return;
  const M3 = window.Mur3D;
  if (!M3) throw new Error('mur2d.js needs ../mur3d.js loaded first');

  // ---------------------------------------------------------------------------------------------
  // Small tools (a few repeat Mur3D's: the engine reaches only what Mur3D exports)

  const U = M3.U, TAU = Math.PI * 2, DOT = ' \u00b7 ';

  function perfNow() {
    const p = window.performance;
    return p && p.now ? p.now() : Date.now();
  }

  function pick(v, d) { return v === undefined || v === null ? d : v; }

  function storage() {
    try { return window.localStorage || null; } catch (e) { return null; }
  }

  function readKept(key) {
    const s = storage();
    if (!s) return null;
    try {
      const v = JSON.parse(s.getItem(key));
      return v && typeof v === 'object' ? v : null;
    } catch (e) {
      return null;
    }
  }

  function writeKept(key, value) {
    const s = storage();
    if (!s) return false;
    try {
      s.setItem(key, JSON.stringify(value));
      return true;
    } catch (e) {
      return false;
    }
  }

  // A colour as CSS text: "#rrggbb" for a 0xrrggbb number, anything else as it is.
  function css(c) { return typeof c === 'number' ? U.hex(c) : String(c); }

  // A colour as [r, g, b] from "#rgb", "#rrggbb", "rgb(…)" text or a 0xrrggbb number.
  function rgbOf(c) {
    if (typeof c === 'number') return M3.hexRGB(c);
    if (Array.isArray(c)) return [c[0] | 0, c[1] | 0, c[2] | 0];
    const s = String(c).trim();
    let m = /^#([0-9a-f]{3})$/i.exec(s);
    if (m) return [0, 1, 2].map((i) => parseInt(m[1][i] + m[1][i], 16));
    m = /^#([0-9a-f]{6})/i.exec(s);
    if (m) return M3.hexRGB(parseInt(m[1], 16));
    m = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)/i.exec(s);
    if (m) return [Math.round(+m[1]), Math.round(+m[2]), Math.round(+m[3])];
    return [0, 0, 0];
  }

  // ---------------------------------------------------------------------------------------------
  // Canvases

  function mk(w, h) {
    const c = window.document.createElement('canvas');
    c.width = Math.max(1, w | 0);
    c.height = Math.max(1, h | 0);
    return c;
  }

  function ctx(c) {
    const g = c && c.getContext ? c.getContext('2d') : null;
    if (!g) return null;
    g.imageSmoothingEnabled = false;
    return g;
  }

  // Straight RGBA bytes laid into a canvas as they are (exact in every browser).
  function putPixels(c, bytes) {
    const g = ctx(c), img = g.createImageData(c.width, c.height);
    img.data.set(bytes);
    g.putImageData(img, 0, 0);
    return c;
  }

  // The canvas's straight RGBA bytes.
  function pixelsOf(c) {
    const g = c.getContext('2d');
    return g.getImageData(0, 0, c.width, c.height).data;
  }

