// Reading one controller: buttons, sticks, triggers, repeats, kinds and labels, echo and rumble.
(function () {
  "use strict";
  const { test, same, settle } = Check;
  const T = TumblePad;

  test("with no controller every call reads nothing", () => {
    frameAt(1000);
    same([T.held("a"), T.held("left"), T.button("up"), T.stick(), T.stick2(), T.trigger("lt")], [false, false, false, { x: 0, y: 0 }, { x: 0, y: 0 }, 0], "readings");
    same([T.kind(), T.label("a"), T.label("start"), T.connected(), T.real(), T.active(), T.players()], [null, "A", "Menu", false, false, false, []], "state");
    T.rumble(1, 1, 100);
    same(FAKE.rumble, [], "no rumble without a controller");
    same(hear(), [], "no events");
  });

  test("a controller joins as player 1 and is read", () => {
    plug(0, "Xbox Wireless Controller (STANDARD GAMEPAD Vendor: 045e)", { shakes: true });
    same(hear(), ["0:connected:press"], "the window's gamepadconnected event");
    frameAt(1016);
    same([T.players().length, T.players()[0].n, T.kind(), T.connected(), T.real(), T.active()], [1, 1, "xbox", true, true, true], "joined");
    hold(0, "a");
    frameAt(1032);
    same([T.held("a"), T.button("a"), T.held("b")], [true, true, false], "a held");
    same(hear(), ["1:a:press"], "a pressed");
    for (let t = 1048; t < 2000; t += 16) frameAt(t);
    hold(0, "a", 0);
    frameAt(2000);
    same(hear(), ["1:a:release"], "a button never repeats");
  });

  test("a held direction repeats at 380 ms, then every 120 ms", () => {
    const at = [];
    const mine = (b, how) => at.push(how + "@" + FAKE.now);
    T.player(1).on(mine);
    hold(0, "left");
    frameAt(3000);
    for (let t = 3010; t <= 3700; t += 10) {
      if (t === 3700) hold(0, "left", 0);
      frameAt(t);
    }
    same(at, ["press@3000", "repeat@3380", "repeat@3500", "repeat@3620", "release@3700"], "the player's own handler");
    same(hear(), ["1:left:press", "1:left:repeat", "1:left:repeat", "1:left:repeat", "1:left:release"], "the global handlers");
    // Frames of 16 ms: each repeat comes on the first frame at or after its time, and the beat
    // does not drift by the frames' lateness.
    at.length = 0;
    hold(0, "down");
    for (let t = 4000; t <= 4800; t += 16) frameAt(t);
    hold(0, "down", 0);
    frameAt(4816);
    same(at, ["press@4000", "repeat@4384", "repeat@4512", "repeat@4624", "repeat@4752", "release@4816"], "16 ms frames");
    hear();
  });

  test("the left stick holds directions but is not the button", () => {
    tilt(0, [-0.7, 0.3, 0, 0]);
    frameAt(5000);
    same([T.held("left"), T.button("left"), T.held("down"), T.held("right")], [true, false, false, false], "pushed left");
    same(hear(), ["1:left:press"], "a press from the stick");
    tilt(0, [0, 0.9, 0, 0]);
    frameAt(5016);
    same(hear(), ["1:down:press", "1:left:release"], "moved round to down, in the buttons' order");
    tilt(0, [0, 0, 0, 0]);
    frameAt(5032);
    hear();
  });

  test("dead zones of the sticks", () => {
    const cases = [
      // axes, left stick, right stick
      [[0.1, -0.149, 0.119, -0.05], { x: 0, y: 0 }, { x: 0, y: 0 }],
      [[0.575, -0.575, 0.56, -0.56], { x: 0.5, y: -0.5 }, { x: 0.5, y: -0.5 }],
      [[1, -1, 1, -1], { x: 1, y: -1 }, { x: 1, y: -1 }],
      [[0.15, 0, 0.12, 0], { x: 0, y: 0 }, { x: 0, y: 0 }],
    ];
    for (const [axes, left, right] of cases) {
      tilt(0, axes);
      frameAt(FAKE.now + 16);
      const l = T.stick();
      const r = T.stick2();
      const round = (v) => Math.round(v * 1e9) / 1e9;
      same([round(l.x), round(l.y)], [left.x, left.y], "left stick of " + axes);
      same([round(r.x), round(r.y)], [right.x, right.y], "right stick of " + axes);
    }
    tilt(0, [0, 0, 0, 0]);
    frameAt(FAKE.now + 16);
    hear();
  });

  test("triggers read how far they are pulled", () => {
    const cases = [
      [0, 0],
      [0.1, 0.1], // touched, not pressed
      [0.5, 0.5],
      [1, 1],
    ];
    for (const [value, want] of cases) {
      hold(0, "lt", value);
      hold(0, "rt", value);
      frameAt(FAKE.now + 16);
      same([T.trigger("lt"), T.trigger("rt")], [want, want], "pulled " + value);
    }
    same(T.trigger("a"), 0, "a is no trigger");
    hold(0, "lt", 0);
    hold(0, "rt", 0);
    frameAt(FAKE.now + 16);
    hear();
  });

  test("kinds and labels by the controller's name", () => {
    const cases = [
      ["Xbox 360 Controller (XInput STANDARD GAMEPAD)", "xbox", ["A", "B", "X", "Y", "Menu", "select", "lb"]],
      ["Microsoft X-Box One pad", "xbox", ["A", "B", "X", "Y", "Menu", "select", "lb"]],
      ["DualSense Wireless Controller", "playstation", ["✕", "○", "□", "△", "Options", "select", "lb"]],
      ["054c-09cc-Sony Gamepad", "playstation", ["✕", "○", "□", "△", "Options", "select", "lb"]],
      ["Wireless Controller (STANDARD GAMEPAD)", "playstation", ["✕", "○", "□", "△", "Options", "select", "lb"]],
      ["Nintendo Switch Pro Controller", "nintendo", ["A", "B", "X", "Y", "Menu", "select", "lb"]],
      ["057e-2009-Joy", "nintendo", ["A", "B", "X", "Y", "Menu", "select", "lb"]],
      ["Generic USB Joystick", "other", ["A", "B", "X", "Y", "Menu", "select", "lb"]],
    ];
    for (const [name, kind, labels] of cases) {
      plug(1, name);
      frameAt(FAKE.now + 16);
      const p = T.player(2);
      same(p.kind(), kind, "kind of " + name);
      same(["a", "b", "x", "y", "start", "select", "lb"].map((b) => p.label(b)), labels, "labels of " + name);
      unplug(1);
      frameAt(FAKE.now + 16);
    }
    same(T.player(2).kind(), null, "a player without a controller has no kind");
    hear();
  });

  test("echo: the box's keys for a controller's press", () => {
    hold(0, "a");
    frameAt(10000);
    hold(0, "a", 0);
    frameAt(10016);
    hear();
    const key = (k) => ({ type: "keydown", key: k });
    same(["ArrowLeft", "ArrowUp", "Enter", " ", "a", "Escape"].map((k) => T.echo(key(k))), [true, true, true, true, false, false], "within 2500 ms");
    FAKE.now = 12499;
    same([T.echo(key("ArrowLeft")), T.active(), T.player(1).active()], [true, true, true], "just inside");
    FAKE.now = 12500;
    same([T.echo(key("ArrowLeft")), T.active(), T.player(1).active()], [false, false, false], "2500 ms after the last use (the press of a)");
    same(T.echo(null), false, "no event");
  });

  test("rumble reaches the controller's motors through its actuator", async () => {
    FAKE.rumble.length = 0;
    frameAt(13000);
    T.rumble(0.8, 2, 0);
    T.player(1).rumble(-1, 0.25, 9000);
    T.rumble(0.5, 0.5);
    await settle();
    same(FAKE.rumble, [[0, 0.8, 1, 120, 0, 0], [0, 0, 0.25, 5000, 0, 0], [0, 0.5, 0.5, 120, 0, 0]], "padRumble calls");
    plug(1, "Quiet Pad");
    frameAt(13016);
    FAKE.rumble.length = 0;
    T.player(2).rumble(1, 1, 100);
    await settle();
    same(FAKE.rumble, [], "a controller that can't shake is left alone");
    unplug(1);
    frameAt(13032);
  });

  test("a handler that throws is skipped", () => {
    const after = [];
    T.on(() => {
      throw new Error("a game's fault");
    });
    T.on((b, how) => after.push(b + ":" + how));
    hold(0, "b");
    frameAt(14000);
    same(after, ["b:press"], "the handler after it still hears");
    hold(0, "b", 0);
    frameAt(14016);
    hear();
  });
})();
