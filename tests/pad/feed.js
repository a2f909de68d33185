// Drives the controller library as the native page host does: controller places change in the
// page host's state, "gamepadconnected" and "gamepaddisconnected" go through KRHost.pad, and every frame
// is one KRHost.tick at a time the test chooses (milliseconds of the page clock).
(function (g) {
  "use strict";

  const NAMED = { a: 0, b: 1, x: 2, y: 3, lb: 4, rb: 5, lt: 6, rt: 7, select: 8, start: 9, up: 12, down: 13, left: 14, right: 15 };
  let which = 0;

  // One frame of the page at time ms.
  g.frameAt = (ms) => {
    FAKE.now = ms;
    KRHost.tick(ms);
  };
  // A controller arriving in place i; extra sets standard, shakes, triggers, buttons, axes.
  g.plug = (i, name, extra) => {
    which++;
    FAKE.places[i] = FAKE.place(which, name, extra);
    KRHost.pad("gamepadconnected", i);
    return FAKE.places[i];
  };
  g.unplug = (i) => {
    FAKE.places[i] = null;
    KRHost.pad("gamepaddisconnected", i);
  };
  // A named button's value in place i (1 pressed, 0 let go).
  g.hold = (i, name, value) => {
    FAKE.places[i].buttons[NAMED[name]] = value === undefined ? 1 : value;
  };
  g.tilt = (i, axes) => {
    FAKE.places[i].axes = axes.slice();
  };
  // Every event the library reports, as "player:button:how".
  g.heard = [];
  TumblePad.on((b, how, p) => heard.push((p ? p.n : 0) + ":" + b + ":" + how));
  g.hear = () => heard.splice(0, heard.length);
})(this);
