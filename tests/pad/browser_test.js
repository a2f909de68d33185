// The cases of browser_cases.js in the page host, compared with the answers headless Chromium gave
// for the same script of controllers and fingers (browser_answers.js, made by
// make_browser_answers.sh from make_browser_answers.html, where navigator.getGamepads and the
// animation frames are scripted over the real browser).
(function () {
  "use strict";
  const { test, same } = Check;

  // The window loop's side: controller places fed to KR, their comings and goings through
  // KRHost.pad as the native side sends them, frames through KRHost.tick.
  let which = 100;
  const env = {
    now: () => FAKE.now,
    frameAt,
    pads(places) {
      const events = [];
      const count = Math.max(places.length, FAKE.places.length);
      for (let i = 0; i < count; i++) {
        const entry = places[i] || null;
        const old = FAKE.places[i] || null;
        const values = entry && { standard: entry.standard ? 1 : 0, buttons: entry.buttons.slice(), axes: entry.axes.slice() };
        if (entry && old && old.name === entry.id) {
          Object.assign(old, values);
          continue;
        }
        if (old) events.push(["gamepaddisconnected", i]);
        FAKE.places[i] = entry ? FAKE.place(++which, entry.id, values) : null;
        if (entry) events.push(["gamepadconnected", i]);
      }
      for (const [type, i] of events) KRHost.pad(type, i);
    },
    orient(beta, gamma) {
      dispatchEvent(new Event("deviceorientation", { alpha: 0, beta, gamma }));
    },
    finger(type, id, x, y) {
      dispatchEvent(new Event(type, { pointerType: "touch", pointerId: id, clientX: x, clientY: y, bubbles: true, cancelable: true }));
    },
  };

  test("the page host answers as Chromium did", async () => {
    // The page host has no orientation interface; the browser's stands in for the tilt cases.
    globalThis.DeviceOrientationEvent = function () {};
    const got = await padBrowserCases(env);
    got.errors = FAKE.lines("error");
    const want = PAD_BROWSER_ANSWERS;
    same(Object.keys(got), Object.keys(want), "the same cases");
    for (const k of Object.keys(want)) same(got[k], want[k], k);
  });
})();
