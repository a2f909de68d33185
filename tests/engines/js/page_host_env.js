// What page_env.js gives the suites, over the real page host instead of stand-ins: the page's own
// KR, clock and document. The host runs on a fixed clock; setting Env.now moves it (through the
// runner's setNow), and Env.advance ticks the page's own KRHost as the native tick would.
// Load after harness.js.
var Env = { lines: [] };
Object.defineProperty(Env, 'now', { get: () => KR.now(), set: (ms) => setNow(ms) });

// Moves the clock on by ms in steps of `frame` ms (a 60 Hz screen by default), ticking the page.
Env.advance = function (ms, frame) {
  frame = frame || 1000 / 60;
  const end = Env.now + ms;
  while (Env.now + frame <= end + 1e-9) {
    Env.now += frame;
    KRHost.tick(Env.now);
  }
};
