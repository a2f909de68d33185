// The touch controller: shown on a touch, placed and drawn by the table of sizes, fingers on its
// buttons, stick and D-pad read as one more standard gamepad, taps and swipes, tilt, hiding,
// vibration.
(function (g) {
  "use strict";
  const { test, same, settle } = Check;
  const T = TumblePad;
  const touch = T.touch;
  const pad = touch.pad;
  const taps = [];
  touch.onTap.push((t) => {
    taps.push(t.kind + " " + Math.round(t.dx) + "," + Math.round(t.dy));
    return true;
  });
  const neverAsked = [];
  touch.onTap.push((t) => neverAsked.push(t));

  // A finger as the browser reports it: a pointer event of the touch kind.
  function finger(type, id, x, y) {
    const fields = { pointerType: "touch", pointerId: id, clientX: x, clientY: y, bubbles: true, cancelable: true };
    dispatchEvent(typeof PointerEvent === "function" ? new PointerEvent(type, fields) : new Event(type, fields));
  }
  const tapAt = (id, x, y) => {
    finger("pointerdown", id, x, y);
    finger("pointerup", id, x, y);
  };
  // A paint object that writes down what is drawn, numbers to two places.
  function recorder() {
    const calls = [];
    const r2 = (v) => (typeof v === "number" ? Math.round(v * 100) / 100 : v);
    const note = (kind) => (...args) => calls.push([kind, ...args.map(r2)]);
    return { calls, disc: note("disc"), ring: note("ring"), bar: note("bar"), text: note("text"), end: note("end") };
  }
  const r2 = (v) => Math.round(v * 100) / 100;
  // One frame: the page's tick (the library reads its gamepads) and the controls told to draw.
  function frame(ms) {
    frameAt(ms);
    return touch.frame(false);
  }

  const BONE = 0xefe6d2;
  const INK = 0x0b0d10;
  const RED = 0xd04030;
  // At 1280 × 720 page pixels: s = clamp(720 / 360, 0.62, 1.45) = 1.45, margin 14 s.
  const s = 1.45;
  const m = 14 * s;
  const big = { x: 1280 - m - 34 * s, y: 720 - m - 34 * s - 6 * s, r: 34 * s };
  const inner = 34 * s + 26 * s + 10 * s;
  const around = (deg, d) => [big.x + Math.cos((deg * Math.PI) / 180) * d, big.y + Math.sin((deg * Math.PI) / 180) * d];
  const [bx, by] = around(185, inner);
  const [xx, xy] = around(265, inner);
  const rest = [m + 52 * s, 720 - m - 52 * s];
  const topY = m / 2 + 18 * s;

  test("before a layout and without a touch the controls stay away", () => {
    same(touch.frame(false), false, "no layout");
    touch.layout({ buttons: [["a", "jump"], { b: "b" }, ["x"], ["home", "no"], ["constructor"]], top: [["select", "map"]], color: RED });
    same([touch.frame(false), touch.shown, T.connected(), pad.connected], [false, false, false, false], "a fine pointer shows nothing at layout");
    KRHost.pointer("down", 100, 600, 0, 1, 0, 0);
    KRHost.pointer("up", 100, 600, 0, 0, 0, 0);
    same(touch.shown, false, "a mouse shows nothing");
    same(document.documentElement.classList.contains("tumble-touch"), false, "the page is untouched");
  });

  test("a touch shows the controls and readies the page once", () => {
    tapAt(1, 640, 300);
    same([touch.shown, T.connected(), T.real(), pad.connected], [true, true, false, true], "shown");
    same(taps.splice(0), ["tap 0,0"], "the first touch, before anything is drawn, is a tap");
    same(document.documentElement.classList.contains("tumble-touch"), true, "the root's class");
    const link = (rel) => document.querySelector('link[rel="' + rel + '"]');
    same([link("manifest").getAttribute("href"), link("icon").getAttribute("href")], ["app.webmanifest", "icon-192.png"], "app links");
    same(document.querySelector('meta[name="apple-mobile-web-app-title"]').getAttribute("content"), "Tumble", "the title entry");
    const turn = document.querySelector(".tumble-turn");
    same([turn.textContent, turn.style.display], ["↻ Turn your phone on its side for a bigger picture", "none"], "no turn line on a wide screen");
    const styles = document.head.querySelectorAll("style").length;
    touch.away();
    touch.show();
    same(document.head.querySelectorAll("style").length, styles, "the page is readied once");
  });

  test("placing and drawing by the table of sizes", () => {
    same(frame(2000), true, "drawn");
    const p = recorder();
    touch.draw(p, 1280, 720);
    const want = [
      ["disc", r2(rest[0]), r2(rest[1]), r2(52 * s), INK, 0.16],
      ["ring", r2(rest[0]), r2(rest[1]), r2(52 * s), BONE, 0.28],
      ["disc", r2(rest[0]), r2(rest[1]), r2(0.44 * 52 * s), BONE, 0.3],
      ["disc", r2(big.x), r2(big.y), r2(big.r), INK, 0.3],
      ["ring", r2(big.x), r2(big.y), r2(big.r), RED, 0.55],
      ["text", "A", r2(big.x), r2(big.y - 0.16 * big.r), r2(22 * s), BONE, 0.95],
      ["text", "JUMP", r2(big.x), r2(big.y + 0.42 * big.r), r2(9 * s), BONE, 0.85],
      ["disc", r2(bx), r2(by), r2(26 * s), INK, 0.3],
      ["ring", r2(bx), r2(by), r2(26 * s), BONE, 0.55],
      ["text", "B", r2(bx), r2(by), r2(17 * s), BONE, 0.95],
      ["disc", r2(xx), r2(xy), r2(26 * s), INK, 0.3],
      ["ring", r2(xx), r2(xy), r2(26 * s), BONE, 0.55],
      ["text", "X", r2(xx), r2(xy), r2(17 * s), BONE, 0.95],
      ["disc", r2(640 + 46 * s), r2(topY), r2(18 * s), INK, 0.3],
      ["ring", r2(640 + 46 * s), r2(topY), r2(18 * s), BONE, 0.55],
      ["text", "SEL", r2(640 + 46 * s), r2(topY - 0.16 * 18 * s), r2(10 * s), BONE, 0.95],
      ["text", "MAP", r2(640 + 46 * s), r2(topY + 0.42 * 18 * s), r2(9 * s), BONE, 0.85],
    ];
    same(p.calls.slice(0, want.length), want, "stick, buttons round the big one (home dropped), top button");
    same(p.calls.slice(want.length).map((c) => c[0]), ["bar", "bar", "end"], "the pause button's two bars, then end");
    // The picture may have another size than the page: positions and sizes scale with it.
    const half = recorder();
    touch.draw(half, 640, 360);
    same(half.calls[3], ["disc", r2(big.x / 2), r2(big.y / 2), r2(big.r / 2), INK, 0.3], "drawn into a picture of half the size");
  });

  test("the touch gamepad joins as a player of kind touch", () => {
    frame(2016);
    const p = T.players()[0];
    same([p.n, p.kind(), T.kind(), p.id, T.real(), T.connected()], [1, "touch", "touch", "Tumble touch (STANDARD GAMEPAD)", false, true], "the touch player");
    const names = ["a", "b", "x", "y", "lb", "rb", "lt", "rt", "start", "select", "up"];
    same(names.map((b) => T.label(b)), ["A", "B", "X", "Y", "LB", "RB", "LT", "RT", "II", "SEL", "up"], "touch labels");
    same(hear(), [], "no presses yet");
  });

  test("fingers on the buttons press them; a rolled thumb moves the press", () => {
    frame(2100);
    finger("pointerdown", 2, big.x + 10, big.y - 10);
    frame(2116);
    same(hear(), ["1:a:press"], "a pressed");
    same([T.held("a"), pad.buttons[0].value, pad.buttons[0].touched], [true, 1, true], "the gamepad's button");
    finger("pointermove", 2, bx, by);
    frame(2132);
    same(hear(), ["1:a:release", "1:b:press"], "rolled onto b");
    // A second finger on the same button: it stays down until both lift.
    finger("pointerdown", 3, bx + 5, by);
    finger("pointerup", 2, bx, by);
    frame(2148);
    same([T.held("b"), hear()], [true, []], "still held by the other finger");
    finger("pointerup", 3, bx + 5, by);
    frame(2164);
    same(hear(), ["1:b:release"], "let go");
    same(taps, [], "presses are no taps");
    // The pause button presses start.
    finger("pointerdown", 4, 640, m / 2 + 16 * s);
    frame(2180);
    finger("pointerup", 4, 640, m / 2 + 16 * s);
    frame(2196);
    same(hear(), ["1:start:press", "1:start:release"], "pause");
  });

  test("press (name): a button pressed for 120 ms", () => {
    frame(3000);
    touch.press("constructor");
    touch.press("home");
    touch.press("y");
    frame(3016);
    frame(3110);
    same(hear(), ["1:y:press"], "pressed");
    frame(3120);
    frame(3136);
    same(hear(), ["1:y:release"], "released after 120 ms");
  });

  test("the floating stick: where the thumb lands, clamped to its radius", () => {
    const r = 52 * s;
    frame(4000);
    finger("pointerdown", 5, 300, 400);
    finger("pointermove", 5, 300 + r / 2, 400);
    frame(4016);
    same([r2(pad.axes[0]), pad.axes[1]], [0.5, 0], "half way right");
    same(r2(T.stick().x), r2((0.5 - 0.15) / 0.85), "read through the dead zone");
    finger("pointermove", 5, 300, 400 - 3 * r);
    frame(4032);
    same([r2(pad.axes[0]), r2(pad.axes[1]), T.held("up")], [0, -1, true], "clamped to the radius; the stick holds up");
    const p = recorder();
    touch.draw(p, 1280, 720);
    same(p.calls.slice(0, 3), [["disc", 300, 400, r2(r), INK, 0.3], ["ring", 300, 400, r2(r), BONE, 0.55], ["disc", 300, r2(400 - r), r2(0.44 * r), BONE, 0.62]], "drawn where it landed, knob at the finger");
    finger("pointerup", 5, 300, 400 - 3 * r);
    frame(4048);
    same([pad.axes[0], pad.axes[1], T.held("up")], [0, 0, false], "let go");
    same(taps, [], "a long push is no tap");
    hear();
    // A thumb landing in the corner puts the stick where the whole of it fits.
    finger("pointerdown", 6, 2, 718);
    const q = recorder();
    touch.draw(q, 1280, 720);
    same(q.calls[0].slice(1, 3), [r2(r), r2(720 - r)], "kept inside the area");
    finger("pointerup", 6, 2, 718);
    same(taps.splice(0), ["tap 0,0"], "a quick still touch on the stick is also a tap");
  });

  test("taps and swipes outside the controls", () => {
    frame(5000);
    tapAt(7, 900, 200);
    finger("pointerdown", 8, 900, 200);
    finger("pointermove", 8, 960, 210);
    finger("pointerup", 8, 940, 205);
    finger("pointerdown", 9, 900, 200);
    finger("pointerup", 9, 920, 200);
    same(taps.splice(0), ["tap 0,0", "swipe 40,5"], "a tap, a swipe, and a touch that is neither");
    FAKE.now = 5500;
    finger("pointerdown", 10, 900, 200);
    FAKE.now = 6100;
    finger("pointerup", 10, 900, 200);
    same(taps.splice(0), [], "held too long for a tap");
    same(neverAsked, [], "a function that took the tap ends the offer");
    // Controls not drawn for over 300 ms are not live: a touch on a button is a tap.
    frameAt(7000);
    tapAt(11, big.x, big.y);
    frameAt(7016);
    same([taps.splice(0), hear()], [["tap 0,0"], []], "not live");
  });

  test("draw2d paints through a 2D context", () => {
    const ops = [];
    const ctx = {
      beginPath() {},
      arc(x, y, r) {
        ops.push(["arc", r2(r)]);
      },
      fill() {
        ops.push(["fill", this.fillStyle, this.globalAlpha]);
      },
      stroke() {
        ops.push(["stroke", this.strokeStyle, this.globalAlpha, r2(this.lineWidth)]);
      },
      fillRect() {
        ops.push(["rect", this.fillStyle]);
      },
      fillText(t) {
        ops.push(["text", t, this.font, this.textAlign, this.textBaseline]);
      },
    };
    touch.draw2d(ctx, 1280, 720);
    same(ops.slice(0, 4), [["arc", r2(52 * s)], ["fill", "#0b0d10", 0.16], ["arc", r2(52 * s)], ["stroke", "#efe6d2", 0.28, r2(0.09 * 52 * s)]], "discs filled, rings stroked");
    same(ops.find((o) => o[0] === "text"), ["text", "A", "bold " + Math.round(1.25 * 22 * s) + "px system-ui, sans-serif", "center", "middle"], "text in a bold system font");
    same(ctx.globalAlpha, 1, "alpha put back at the end");
    const written = [];
    touch.draw2d(ctx, 1280, 720, (t, x, y, px) => written.push(t + "@" + r2(px)));
    same(written.slice(0, 2), ["A@" + r2(22 * s), "JUMP@" + r2(9 * s)], "or through the game's text function");
  });

  test("covered by a menu, or arranged with none, nothing is drawn", () => {
    frameAt(8000);
    same(touch.frame(true), false, "covered");
    touch.layout({ none: true, buttons: [["a"]] });
    same(touch.frame(false), false, "none");
  });

  test("a set laid over the layout: the D-pad", () => {
    touch.layout({ buttons: [["a", "go"]], sets: { drive: { stick: "dpad", buttons: [["rt", "gas"], ["lt"]] } } });
    touch.use("drive");
    same(frame(9000), true, "drawn");
    const R = 58 * s;
    const c = [m + R, 720 - m - R];
    const p = recorder();
    touch.draw(p, 1280, 720);
    same(p.calls.slice(0, 2), [["disc", r2(c[0]), r2(c[1] - 0.62 * R), r2(0.36 * R), INK, 0.3], ["text", "↑", r2(c[0]), r2(c[1] - 0.62 * R), r2(9 * s), BONE, 0.9]], "the D-pad's up");
    same(p.calls.filter((k) => k[0] === "text").map((k) => k[1]), ["↑", "▶", "↓", "◀", "RT", "GAS", "LT"], "arrows and the set's buttons");
    finger("pointerdown", 12, c[0] + 0.5 * R, c[1] + 0.1 * R);
    frame(9016);
    finger("pointermove", 12, c[0], c[1] - 0.5 * R);
    frame(9032);
    finger("pointermove", 12, c[0] + 0.1 * R, c[1]);
    frame(9048);
    same(hear(), ["1:right:press", "1:up:press", "1:right:release", "1:up:release"], "pressed right, rolled up, then to the middle");
    same(T.button("up"), false, "nothing held in the middle");
    finger("pointerup", 12, c[0], c[1]);
    touch.use(null);
    frame(9064);
    const back = recorder();
    touch.draw(back, 1280, 720);
    same(back.calls.filter((k) => k[0] === "text").map((k) => k[1]), ["A", "GO"], "the layout itself again");
  });

  test("vibration on the touch controller", () => {
    const asked = [];
    navigator.vibrate = (ms) => {
      asked.push(ms);
      return true;
    };
    touch.vibrate(100, 0.1);
    touch.vibrate(100, 0.5);
    touch.vibrate(1000);
    touch.vibrate(10);
    touch.vibrate();
    same(asked.splice(0), [70, 400, 15, 120], "vibrate (ms, strength)");
    T.rumble(1, 0.2, 200);
    T.rumble(0.1, 0.1, 200);
    T.rumble(0.3, 0);
    same(asked, [200, 70], "the touch gamepad's rumble: the stronger motor, 0.1 too weak");
  });

  test("tilt where the browser has no orientation interface", async () => {
    same(touch.can(), false, "can't");
    const on = await touch.tilt(true);
    same([on, touch.tilting(), touch.wanted()], [false, false, true], "asked for and remembered, but off");
    same(localStorage.getItem("tumble:tilt:" + location.pathname), "1", "kept for this page");
    await touch.tilt(false);
    same(touch.wanted(), false, "turned off");
  });

  test("tilt from the device's orientation", async () => {
    const asked = [];
    let answer = "denied";
    g.DeviceOrientationEvent = function () {};
    const orient = (beta, gamma) => dispatchEvent(new Event("deviceorientation", { alpha: 0, beta, gamma }));
    same(await touch.tilt(true), true, "on where no permission is needed");
    same([touch.tilting(), touch.can()], [true, true], "tilting; a touch screen was seen");
    const deg = Math.PI / 180;
    orient(10, 30);
    // Down is (sin 30° cos 10°, -sin 10°); the first y is the neutral one.
    const x1 = 0.35 * 2.6 * Math.sin(30 * deg) * Math.cos(10 * deg);
    same([r2(pad.axes[0]), pad.axes[1]], [r2(x1), 0], "35% of the way, y from the neutral");
    orient(20, 30);
    const x2 = x1 + 0.35 * (2.6 * Math.sin(30 * deg) * Math.cos(20 * deg) - x1);
    const y2 = 0.35 * -2.6 * (-Math.sin(20 * deg) + Math.sin(10 * deg));
    same([r2(pad.axes[0]), r2(pad.axes[1])], [r2(x2), r2(y2)], "the second reading");
    for (let i = 0; i < 30; i++) orient(60, 80);
    same([pad.axes[0], r2(pad.axes[1])], [1, 1], "clamped to one");
    touch.level();
    for (let i = 0; i < 3; i++) orient(60, 0);
    same(pad.axes[1] < 1 && pad.axes[1] > 0, true, "a new neutral eases y back");
    touch.release();
    // Where the browser asks permission: refused is off, and a remembered choice is asked for
    // after a touch lifts, once.
    g.DeviceOrientationEvent.requestPermission = () => {
      asked.push(answer);
      return Promise.resolve(answer);
    };
    same([await touch.tilt(true), touch.tilting(), touch.wanted()], [false, false, true], "refused");
    answer = "granted";
    frame(9500);
    tapAt(30, 900, 100);
    tapAt(31, 900, 100);
    await settle();
    same([asked, touch.tilting()], [["denied", "granted"], true], "asked again once after a touch");
    await touch.tilt(false);
    delete g.DeviceOrientationEvent;
    orient(0, 90);
    same([touch.tilting(), pad.axes[0]], [false, 0], "off: readings change nothing");
    taps.splice(0);
  });

  test("hiding: a key, a real controller picked", () => {
    touch.show();
    frame(10000);
    same(touch.shown, true, "shown");
    KRHost.key("keydown", "a", "KeyA", true);
    same(touch.shown, true, "a repeating key leaves it");
    KRHost.key("keydown", "a", "KeyA", false);
    frame(10016);
    same([touch.shown, T.connected(), pad.connected, T.players()[0].connected()], [false, false, false, false], "a key hides it and its player leaves");
    touch.show();
    frame(10032);
    same(T.echo({ key: "ArrowLeft" }), false, "the touch controller's use makes no echo");
    hear();
    plug(0, "Real Pad");
    frame(10048);
    same([touch.shown, T.real()], [true, true], "a real controller that only joined doesn't hide it");
    hold(0, "a");
    frameAt(10064);
    same([touch.shown, T.kind(), T.echo({ key: "ArrowLeft" })], [false, "other", true], "picked by a press: hidden");
    hear();
  });

  test("a phone held upright with a wide picture: the turn line under it", () => {
    touch.show();
    FAKE.screen = [390, 844, 3];
    const view = document.createElement("div");
    view.getBoundingClientRect = () => ({ left: 0, top: 300, right: 390, bottom: 519, width: 390, height: 219 });
    touch.attach(view);
    const turn = document.querySelector(".tumble-turn");
    same([turn.style.display, turn.style.top], ["block", "533px"], "shown 14 pixels under the picture");
    // s = clamp(219 / 360, 0.62, 1.45) = 0.62: the big button inside the picture's box.
    const p = recorder();
    touch.draw(p, 780, 438);
    const q = 0.62;
    const disc = p.calls.find((c) => c[0] === "disc" && c[3] === r2(34 * q * 2));
    same(disc && disc.slice(1, 3), [r2((390 - 14 * q - 34 * q) * 2), r2((519 - 14 * q - 40 * q - 300) * 2)], "placed in the attached element, drawn at twice the size");
    FAKE.screen = [1280, 720, 1];
    touch.attach(null);
    same(turn.style.display, "none", "gone on a wide screen");
  });

  test("drawn controls are placed again when last placed over a second ago", () => {
    const bigAt = (w) => {
      const p = recorder();
      touch.draw(p, w, 720);
      return p.calls.find((c) => c[0] === "disc" && c[3] === r2(34 * s))[1];
    };
    FAKE.now = 20000;
    touch.layout({ buttons: [["a"]] });
    touch.show();
    frameAt(20500);
    touch.frame(false);
    same(bigAt(1280), r2(big.x), "placed at layout time");
    FAKE.screen = [1000, 720, 1];
    frameAt(21000);
    same([touch.frame(false), bigAt(1280)], [true, r2(big.x)], "a second after: not yet");
    frameAt(21001);
    same([touch.frame(false), bigAt(1000)], [true, r2(big.x - 280)], "over a second after: placed in the new window");
    FAKE.screen = [1280, 720, 1];
    touch.layout({ buttons: [["a"]] });
  });

  test("in a game's demo the controls never show", () => {
    touch.away();
    KR.hash = "level-demo";
    touch.layout({ buttons: [["a"]] });
    tapAt(20, 640, 300);
    same(touch.shown, false, "a touch in the demo");
    KR.hash = "nodemo";
    tapAt(21, 640, 300);
    same(touch.shown, true, "not a demo");
    KR.hash = "";
  });
})(this);
