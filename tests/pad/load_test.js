// Loading: the library sets window.TumblePad once; a second copy leaves the first in place.
(function (g) {
  "use strict";
  const { test, same } = Check;

  test("a second load leaves the first TumblePad in place", () => {
    const first = TumblePad;
    runScript(readText("src/engines/pad.js"));
    same(TumblePad === first, true, "the same object");
    same(Object.keys(TumblePad), ["on", "held", "button", "stick", "stick2", "trigger", "rumble", "active", "connected", "real", "kind", "label", "echo", "players", "player", "touch"], "its members, in order");
    // One reader only: a second copy would ask for frames of its own.
    const waiting = KRHost.waiting();
    frameAt(2000);
    same(KRHost.waiting(), waiting, "one frame asked for at a time");
  });

  test("a player's members", () => {
    const p = TumblePad.player(1);
    for (const m of ["on", "held", "button", "stick", "stick2", "trigger", "rumble", "active", "connected", "kind", "label"]) {
      same(typeof p[m], "function", m);
    }
    same(p.n, 1, "n");
  });
})(this);
