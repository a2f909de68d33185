// A whole small game page (menu/index.html): its HTML goes in through KRHost.page, its script runs,
// and the native side's calls (ticks, keys, controllers) drive it; what it shows and keeps is read
// back as JSON, as the page host's questions to a page read it. readText and runScript (a text run
// as a global script of its own) are the runner's.
(function () {
  "use strict";
  const { test, ok, same, settle } = Check;
  const ask = (expression) => JSON.parse(runScript("JSON.stringify(" + expression + ")"));
  const tick = (now) => {
    FAKE.now = now;
    KRHost.tick(now);
  };

  test("a menu page built with the DOM, driven by keys and pads", async () => {
    const page = readText("tests/page/menu/index.html");
    FAKE.files["levels.json"] = readText("tests/page/menu/levels.json");
    FAKE.kept.set("plays", "4");
    const scripts = [];
    const markup = page.replace(/<script>([\s\S]*?)<\/script>/g, (all, text) => {
      scripts.push(text);
      return "";
    });
    KRHost.page(markup);
    for (const text of scripts) runScript(text);
    await settle();
    same(ask("document.title"), "Menu & More", "title");
    same(ask("document.head.querySelector('style').textContent.includes('#menu .item.on')"), true, "the style sheet is in the head");
    same(ask("[...document.querySelectorAll('#menu button')].map((b) => [b.textContent, b.dataset.index, b.style.padding])"),
      [["Play", "0", "4px 8px"], ["Options", "1", "4px 8px"], ["Quit", "2", "4px 8px"]], "the menu built");
    same(ask("document.querySelector('.item.on').textContent"), "Play", "the first is on");
    same(ask("[document.getElementById('view').width, document.getElementById('view').height]"), [320, 180], "canvas sized by its attributes");
    same(ask("[game.levels, document.getElementById('status').textContent, game.plays]"), [["Meadow", "Cave"], "ready", 4], "levels fetched, kept plays read");

    const version = KRHost.version;
    same([KRHost.key("keydown", "ArrowDown", "ArrowDown", false), KRHost.key("keydown", "x", "KeyX", false)], [true, false], "arrows taken, other keys not");
    same(ask("document.querySelector('.item.on').textContent"), "Options", "moved down");
    ok(KRHost.version > version, "the overlay sees a change");
    KRHost.key("keydown", "ArrowUp", "ArrowUp", false);
    KRHost.key("keydown", "Enter", "Enter", false);
    same([ask("game.chosen"), FAKE.kept.get("last"), FAKE.kept.get("plays")], ["Play", "Play", "5"], "chosen and kept");
    same(ask("document.getElementById('status').innerHTML"), "chose Play", "status shown");

    tick(1016);
    const buttons = new Array(17).fill(0);
    FAKE.places = [FAKE.place(1, "Test Pad", { buttons })];
    KRHost.pad("gamepadconnected", 0);
    same(ask("game.pad"), "Test Pad", "the pad arrived");
    buttons[13] = 1;
    tick(1032);
    buttons[13] = 0;
    tick(1048);
    buttons[0] = 1;
    tick(1064);
    tick(1080);
    same([ask("game.chosen"), ask("game.frames"), FAKE.kept.get("last")], ["Options", 5, "Options"], "moved and chosen with the pad, once per press");
    FAKE.places = [null];
    KRHost.pad("gamepaddisconnected", 0);
    same(ask("game.pad"), null, "the pad left");
    FAKE.places = [];
  });
})();
