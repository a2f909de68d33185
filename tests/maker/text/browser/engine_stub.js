// Stand-ins for the engines, for the page check: every call answers, and what the page shows
// (the game's id, the 2D title text) is kept on the window for the harness to read.
(function () {
  "use strict";
  const any = new Proxy(function () {}, {
    get: (target, key) => (key === Symbol.toPrimitive ? () => 0 : key === "then" ? undefined : any),
    apply: () => any,
    construct: () => any,
  });
  window.__shown = [];
  window.krScene = { build() { window.__sceneBuilt = true; return 0; } };
  const game = (options) => {
    window.__gameId = options.id;
    const E = {
      mode: "gl", g3: any, flat: any, control: () => any,
      start() {
        if (options.ready) options.ready();
        if (options.prepare) options.prepare(E);
        options.update(1 / 60);
        options.draw(any);
        if (options.hud) options.hud(any);
        window.__started = true;
      },
    };
    return E;
  };
  const engine = (own) => new Proxy(own, { get: (target, key) => (key in target ? target[key] : any) });
  window.Mur3D = engine({ game, camera: () => ({}) });
  window.Mur2D = engine({ game, font: { center(g, text) { window.__shown.push(text); } } });
})();
