// FAKE, the suites' window on the page host: KR, the page clock and the canvas contexts are the
// page's own. What the page leaves in its native state (console lines, kept values, rumble requests)
// is read through the runner's HOST; what the window loop would feed (the clock, the screen,
// controller places, the game's files) is written into that state before KR reads it.
(function (g) {
  "use strict";

  const said = [];
  const rumbled = [];
  const reads = [];
  const real = {};

  const FAKE = {
    places: [], // null for a free place, else { which, standard, buttons, axes, name, shakes, triggers }
    get now() {
      return KR.now();
    },
    set now(ms) {
      HOST.setNow(ms);
    },
    get screen() {
      return KR.screen();
    },
    set screen(s) {
      HOST.setScreen(s[0], s[1], s[2]);
    },
    // The page's console lines, drained from the native state into one list the test may empty.
    get log() {
      said.push(...JSON.parse(HOST.takeLog()));
      return said;
    },
    get rumble() {
      rumbled.push(...JSON.parse(HOST.takeRumble()));
      return rumbled;
    },
    reads,
    // The kept values as a map, read and written in the native state.
    kept: {
      get: (k) => JSON.parse(HOST.kept())[k],
      has: (k) => Object.prototype.hasOwnProperty.call(JSON.parse(HOST.kept()), k),
      set: (k, v) => HOST.setKept(k, v),
      delete: (k) => HOST.setKept(k, null),
    },
    // The game's files: a file set here is written into the page's folder.
    files: new Proxy(
      {},
      {
        set(target, name, text) {
          HOST.putFile(String(name), String(text));
          target[name] = text;
          return true;
        },
      },
    ),
    lines(kind) {
      return this.log.filter((l) => l[0] === kind).map((l) => l[1]);
    },
    place(which, name, extra) {
      const p = { which, name, standard: 1, buttons: new Array(17).fill(0), axes: [0, 0, 0, 0], shakes: false, triggers: false };
      return Object.assign(p, extra || {});
    },
  };

  // The places as the window loop's controller sync leaves them, written just before KR reads them.
  function syncPlaces() {
    HOST.clearPads();
    for (const p of FAKE.places) {
      if (!p) HOST.addPad(0, null, false, false, false, []);
      else HOST.addPad(p.which, p.name, !!p.standard, !!p.shakes, !!p.triggers, [...p.buttons, ...p.axes]);
    }
  }
  for (const name of ["pads", "padId", "padShakes", "padTriggers", "padRumble"]) {
    real[name] = KR[name];
    KR[name] = function () {
      syncPlaces();
      return real[name].apply(KR, arguments);
    };
  }
  real.read = KR.read;
  KR.read = function (url) {
    const text = real.read.apply(KR, arguments);
    reads.push(url);
    return text;
  };

  g.FAKE = FAKE;
})(this);
