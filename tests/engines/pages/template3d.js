/* The new-game 3D page's script as the game maker writes it, without its setup blocks. */
(function () {
"use strict";
const M3 = window.Mur3D, cam = M3.camera(), synth = new M3.Synth(), $ = id => document.getElementById(id);
const me = { x: 0, z: 0 }, M = new Float32Array(16);
let playing = false, ground = null, block = null, sprite = null;
const input = new M3.Input({ keys: { Enter: "a", Escape: "back", ArrowUp: "up", ArrowDown: "down", ArrowLeft: "left", ArrowRight: "right" },
  on: (b, how) => { if (how === "press" || how === "repeat") menu.button(b, how); }, top: () => menu.top() });
const menu = new M3.Menu({ top: "title", screens: { title: {} }, sound: n => synth.play(n),
  choose: (el, act) => { if (act === "play") { menu.hide(); playing = true; } } });
const E = M3.game({ id: "newgame", view: $("view"), gl: $("gl"), flat: $("flat"), fps: $("fps"), input,
  loading: { el: $("loading"), bar: $("loadbar"), text: $("loadtext") },
  ready() { menu.show("title"); synth.start(); },
  prepare(E) {                       // what this way of drawing needs: meshes on the GPU, or a sprite for the 2D picture
    const g = new M3.Mesh(); g.at(0, 0, 0); g.disc(40, 36, 0, 0x1f3522);
    for (let i = -20; i <= 20; i += 2) { g.box(i, 0.005, 0, 0.06, 0.01, 40, 0x2a4a30); g.box(0, 0.005, i, 40, 0.01, 0.06, 0x2a4a30); }
    const b = new M3.Mesh(); b.at(0, 0, 0); b.box(0, 0, 0, 1, 1, 1, 0x39ff88);
    if (E.mode === "gl") { E.g3.light({ sun: [-0.4, 0.85, 0.35], fog: 0x0b1a12, top: 0x0b1a12, horizon: 0x1f3522, near: 20, far: 70 }); ground = E.g3.upload(g); block = E.g3.upload(b); }
    else { E.flat.air({ top: 0x0b1a12, horizon: 0x1f3522, fog: 0x1f3522, near: 20, far: 70 }); sprite = M3.bake(b, { yaw: 0.6, pitch: 0.35, ppu: 24 }); }
  },
  update(dt) {                       // the rules, 60 times a second
    if (!playing) return;
    const s = input.stick(), x = s.x + (input.held("right") ? 1 : 0) - (input.held("left") ? 1 : 0), z = s.y + (input.held("down") ? 1 : 0) - (input.held("up") ? 1 : 0);
    me.x += Math.max(-1, Math.min(1, x)) * 6 * dt; me.z += Math.max(-1, Math.min(1, z)) * 6 * dt;
  },
  draw() {                           // each frame: the camera behind the block, then what's in the world
    cam.x = me.x; cam.y = 6; cam.z = me.z + 10; cam.tx = me.x; cam.ty = 0.5; cam.tz = me.z;
    M3.begin(E, cam);
    if (E.mode === "gl") { E.g3.lit(ground, null, 1, 1, 1, 0); M3.M4.model(M, me.x, 0, me.z, 0, 0, 0, 1); E.g3.lit(block, M, 1, 1, 1, 0); }
    else { E.flat.sprite(sprite, me.x, 0, me.z, 1 / 24, 1); E.flat.flush(); }
  } });
E.start();
})();
