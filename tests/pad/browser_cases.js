// Cases answered both by a real browser (make_browser_answers.html in headless Chromium, over a
// scripted navigator.getGamepads) and by the page host (browser_test.js): the same script of
// controllers and fingers, read through TumblePad, gives one record of answers. env gives:
//   env.frameAt(ms)   one animation frame at that time (performance.now() reads it too)
//   env.pads(list)    the controller places now: null, or {id, standard, buttons: 17 values, axes: 4}
//   env.finger(type, id, x, y)   a touch pointer event sent to the window
//   env.orient(beta, gamma)   a "deviceorientation" event sent to the window
(function (g) {
  "use strict";

  const NAMED = { a: 0, b: 1, x: 2, y: 3, lb: 4, rb: 5, lt: 6, rt: 7, select: 8, start: 9, up: 12, down: 13, left: 14, right: 15 };
  const pad = (id, held, axes, standard) => {
    const buttons = new Array(17).fill(0);
    for (const k in held || {}) buttons[NAMED[k]] = held[k];
    return { id, standard: standard === undefined ? true : standard, buttons, axes: axes || [0, 0, 0, 0] };
  };
  const r4 = (v) => Math.round(v * 1e4) / 1e4;

  g.padBrowserCases = async function (env) {
    const T = g.TumblePad;
    const out = { loaded: typeof T === "object" && T !== null, members: T ? Object.keys(T) : [] };
    const heard = [];
    const joined = [];
    T.on((b, how, p) => heard.push((p ? p.n : 0) + ":" + b + ":" + how + "@" + env.now()));
    T.on("joined", (p) => joined.push(p.n + ":" + p.id));
    T.on("left", (p) => joined.push("left " + p.n + ":" + p.id));
    const take = () => heard.splice(0, heard.length);

    env.frameAt(1000);
    out.nothing = [T.held("a"), T.stick(), T.kind(), T.label("a"), T.connected(), T.real(), T.active(), T.players().length];

    // Two controllers in one frame: the one with a held button first.
    env.pads([pad("Idle Pad", {}, [0, 0, 0, 0], false), pad("DualSense Wireless Controller", { a: 1 })]);
    env.frameAt(1016);
    out.joined = joined.splice(0);
    out.joinEvents = take();
    out.current = [T.kind(), T.label("a"), T.label("start"), T.label("lb"), T.player(2).kind(), T.player(2).label("start")];

    // A held direction's repeats on 10 ms frames.
    env.pads([pad("Idle Pad", {}, [0, 0, 0, 0], false), pad("DualSense Wireless Controller", { left: 1 })]);
    for (let t = 2000; t <= 2700; t += 10) {
      if (t === 2700) env.pads([pad("Idle Pad", {}, [0, 0, 0, 0], false), pad("DualSense Wireless Controller", {})]);
      env.frameAt(t);
    }
    out.repeats = take();

    // Sticks and triggers.
    out.sticks = [];
    for (const axes of [[0.1, -0.149, 0.119, -0.05], [0.575, -0.575, 0.56, -0.56], [-0.7, 0.3, 1, -1]]) {
      env.pads([pad("Idle Pad", {}, [0, 0, 0, 0], false), pad("DualSense Wireless Controller", { lt: 0.1, rt: 0.5 }, axes)]);
      env.frameAt(env.now() + 16);
      const l = T.stick();
      const r = T.stick2();
      out.sticks.push([r4(l.x), r4(l.y), r4(r.x), r4(r.y), T.held("left"), T.button("left"), T.trigger("lt"), T.trigger("rt")]);
    }
    out.stickEvents = take();

    // Away and back with the same name: the same number.
    env.pads([pad("Idle Pad", {}, [0, 0, 0, 0], false), null]);
    env.frameAt(3000);
    env.pads([null, null]);
    env.frameAt(3016);
    env.pads([pad("DualSense Wireless Controller"), null, pad("New Pad")]);
    env.frameAt(3032);
    out.comeBack = joined.splice(0);
    out.comeBackEvents = take();
    out.players = T.players().map((p) => p.n + ":" + p.index + ":" + p.connected());

    // Echo and use.
    env.pads([pad("DualSense Wireless Controller", { b: 1 }), null, pad("New Pad")]);
    env.frameAt(4000);
    env.frameAt(6499);
    out.echo = [T.echo({ key: "ArrowLeft" }), T.echo({ key: "Enter" }), T.echo({ key: " " }), T.echo({ key: "a" }), T.active()];
    env.pads([pad("DualSense Wireless Controller", { b: 1 }), null, pad("New Pad")]);
    env.frameAt(6500);
    out.echoLater = [T.echo({ key: "ArrowLeft" }), T.active(), T.player(1).active()];
    env.pads([null, null, null]);
    env.frameAt(6516);
    take();
    joined.splice(0);

    // The touch controller in a fixed box of 640 × 360 page pixels (inside headless Chromium's window).
    const touch = T.touch;
    const box = { left: 0, top: 0, right: 640, bottom: 360, width: 640, height: 360 };
    touch.attach({ getBoundingClientRect: () => box });
    touch.layout({ buttons: [["a", "jump"], ["b"], ["x"], ["y"], ["lb"], ["rb"]], top: [["select", "map"]], look: true });
    touch.show();
    env.frameAt(7000);
    touch.frame(false);
    const calls = [];
    const note = (kind) => (...args) => calls.push([kind, ...args.map((v) => (typeof v === "number" ? Math.round(v * 100) / 100 : v))]);
    touch.draw({ disc: note("disc"), ring: note("ring"), bar: note("bar"), text: note("text") }, 400, 225);
    out.touchDraw = calls;
    out.touchPlayer = [T.kind(), T.players().map((p) => p.n + ":" + p.connected()), T.label("start"), T.connected(), T.real()];
    // A thumb on the big button, rolled onto the next; the stick; the look stick; a tap.
    const bigX = 640 - 14 - 34;
    const bigY = 360 - 14 - 40;
    env.finger("pointerdown", 1, bigX, bigY);
    env.frameAt(7016);
    env.finger("pointerdown", 2, 200, 300);
    env.finger("pointermove", 2, 230, 260);
    env.finger("pointerdown", 3, 500, 100);
    env.finger("pointermove", 3, 500, 300);
    env.frameAt(7032);
    out.touchAxes = touch.pad.axes.map(r4);
    out.touchHeld = [T.held("a"), T.held("up"), T.held("right"), r4(T.stick().x), r4(T.stick2().y)];
    env.finger("pointerup", 1, bigX, bigY);
    env.finger("pointerup", 2, 230, 260);
    env.finger("pointerup", 3, 500, 300);
    const taps = [];
    touch.onTap.push((t) => taps.push([t.kind, t.x, t.y, t.dx, t.dy]));
    env.finger("pointerdown", 4, 600, 60);
    env.finger("pointerup", 4, 604, 62);
    env.finger("pointerdown", 5, 100, 60);
    env.finger("pointermove", 5, 60, 64);
    env.finger("pointerup", 5, 60, 64);
    env.frameAt(7048);
    out.touchEvents = take();
    out.taps = taps;
    out.echoTouch = T.echo({ key: "ArrowLeft" });

    // Tilt: on where the browser asks no permission, read from orientation events.
    out.tiltOn = [await touch.tilt(true), touch.tilting(), touch.wanted(), touch.can()];
    out.tilt = [];
    for (const [beta, gamma] of [[10, 30], [20, 30], [-15, -40], [80, 90]]) {
      env.orient(beta, gamma);
      out.tilt.push(touch.pad.axes.slice(0, 2).map(r4));
    }
    touch.level();
    env.orient(0, 0);
    out.tilt.push(touch.pad.axes.slice(0, 2).map(r4));
    out.tiltOff = [await touch.tilt(false), touch.tilting(), touch.wanted()];
    return out;
  };
})(this);
