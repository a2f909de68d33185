// Players: joining in order, leaving, coming back to the same number, the current player, and the
// player that reads nothing.
(function () {
  "use strict";
  const { test, same } = Check;
  const T = TumblePad;
  const joined = [];
  const left = [];
  T.on("joined", (p) => joined.push(p.n + ":" + p.id));
  T.on("left", (p) => left.push(p.n + ":" + p.id));
  const numbers = () => T.players().map((p) => p.n + ":" + (p.connected() ? p.id : "-"));

  test("two controllers in one frame: the one with a button held is player 1", () => {
    plug(0, "Idle Pad");
    plug(1, "Busy Pad", { buttons: [1].concat(new Array(16).fill(0)) });
    frameAt(1016);
    same(joined, ["1:Busy Pad", "2:Idle Pad"], "joined in order");
    same([T.player(1).index, T.player(2).index], [1, 0], "their places");
    same(hear(), ["0:connected:press", "0:connected:press", "1:a:press"], "the held button is pressed once joined");
    same(T.held("a"), true, "the current player is the one that pressed");
  });

  test("with one player the calls follow the controller used last", () => {
    hold(1, "a", 0);
    hold(0, "x");
    frameAt(1032);
    same([T.held("x"), T.held("a"), T.player(1).held("x"), T.player(2).held("x")], [true, false, false, true], "player 2 pressed x");
    same(hear(), ["1:a:release", "2:x:press"], "events name their player");
    hold(0, "x", 0);
    frameAt(1048);
    // A stick pushed out picks its player once per push.
    tilt(1, [0, 0.45, 0, 0]);
    frameAt(1064);
    same(T.player(1).stick().y > 0 && !T.held("down"), true, "player 1 picked by its stick");
    tilt(1, [0, 0.3, 0, 0]);
    hold(0, "y");
    frameAt(1080);
    same(T.held("y"), true, "player 2 picked by a press");
    hold(0, "y", 0);
    tilt(1, [0, 0.45, 0, 0]);
    frameAt(1096);
    same(T.held("y"), false, "a push not let back under 0.2 picks nobody again");
    same(T.player(2).held("y"), false, "player 2 let go");
    tilt(1, [0, 0.1, 0, 0]);
    frameAt(1112);
    tilt(1, [0, 0.5, 0, 0]);
    frameAt(1128);
    same(T.held("down"), false, "0.5 is not beyond 0.5");
    same(T.stick().y > 0, true, "player 1 picked again after its stick came back");
    tilt(1, [0, 0, 0, 0]);
    frameAt(1144);
    hear();
  });

  test("a controller that goes away lets go of its buttons and leaves", () => {
    hold(1, "rb");
    frameAt(1160);
    hear();
    unplug(1);
    frameAt(1176);
    same(left, ["1:Busy Pad"], "left");
    same(hear(), ["1:rb:release"], "its held button released");
    same([T.player(1).connected(), T.player(1).held("rb"), T.player(1).n], [false, false, 1], "player 1 reads nothing now");
    same(T.held("rb"), false, "the current player moved on");
    same(numbers(), ["1:-", "2:Idle Pad"], "players keep their numbers");
  });

  test("back with the same name: the old number, even past a lower free one", () => {
    plug(2, "Third Pad");
    frameAt(1192);
    same(joined.slice(2), ["1:Third Pad"], "a new controller takes the first free player");
    unplug(0);
    unplug(2);
    frameAt(1208);
    same(left.slice(1), ["1:Third Pad", "2:Idle Pad"], "both left");
    plug(0, "Idle Pad");
    frameAt(1224);
    same(joined.slice(3), ["2:Idle Pad"], "Idle Pad is player 2 again, though player 1 is free");
    plug(1, "Busy Pad");
    frameAt(1240);
    same(joined.slice(4), ["1:Busy Pad"], "the first player's own name comes first");
    same(numbers(), ["1:Busy Pad", "2:Idle Pad"], "players");
  });

  test("a controller replaced in its place by another: the old one leaves before the new one joins", () => {
    FAKE.places[0] = FAKE.place(99, "Other Pad");
    KRHost.pad("gamepaddisconnected", 0);
    KRHost.pad("gamepadconnected", 0);
    frameAt(1256);
    same(left.slice(-1), ["2:Idle Pad"], "the old one left");
    same(joined.slice(-1), ["2:Other Pad"], "the new one takes the player just freed");
    same(numbers(), ["1:Busy Pad", "2:Other Pad"], "players");
  });

  test("player (n): 1 to 16 made on asking, anything else reads nothing", () => {
    same([T.player(1) === T.player(1.9), T.player(2).n, T.player(3).connected()], [true, 2, false], "whole numbers");
    const made = T.player(7);
    same([made.n, made.connected(), made === T.player(7), T.player(16).n], [7, false, true, 16], "made when asked for");
    same(numbers(), ["1:Busy Pad", "2:Other Pad"], "asked-for players are not among the players until they have a controller");
    for (const n of [0, 17, -1, NaN, undefined, "x"]) {
      const p = T.player(n);
      same([p.n, p.held("a"), p.stick(), p.kind(), p.label("a"), p.connected(), p.active(), p.trigger("lt")], [0, false, { x: 0, y: 0 }, null, "A", false, false, 0], "player " + String(n));
    }
    plug(2, "Fourth Pad");
    plug(3, "Fifth Pad");
    frameAt(1272);
    same(joined.slice(-2), ["3:Fourth Pad", "4:Fifth Pad"], "new controllers fill free players in order, the asked-for ones too");
    same(T.player(0).connected(), false, "the player that reads nothing never joins");
  });

  test("nothing at all: every reading is empty again", () => {
    for (let i = 0; i < 4; i++) if (FAKE.places[i]) unplug(i);
    frameAt(1288);
    same([T.held("a"), T.stick(), T.kind(), T.connected(), T.real()], [false, { x: 0, y: 0 }, null, false, false], "readings");
    same(T.players().map((p) => p.n), [1, 2, 3, 4], "the players that have had a controller stay");
  });

  test("getGamepads missing or throwing reads an empty list", () => {
    const real = navigator.getGamepads;
    plug(0, "Flaky Pad");
    frameAt(1304);
    same(T.connected(), true, "joined");
    navigator.getGamepads = () => {
      throw new Error("gone");
    };
    frameAt(1320);
    same(T.connected(), false, "a throwing list is empty");
    navigator.getGamepads = () => [{ index: 0, id: "Bare Pad", connected: true }];
    frameAt(1336);
    same([T.kind(), T.held("a"), T.stick(), T.trigger("rt"), FAKE.lines("error")], ["other", false, { x: 0, y: 0 }, 0, []], "a gamepad without buttons or axes reads nothing and breaks nothing");
    navigator.getGamepads = real;
    frameAt(1352);
    same(T.players()[0].id, "Flaky Pad", "back");
  });
})();
