// The page's window and KRHost: globals, console, storage, location, fetch, base64, timers, keys,
// pointer, controllers and the page's HTML, in the page host, fed and read through FAKE.
(function () {
  "use strict";
  const { test, ok, same, throws, settle } = Check;
  const g = globalThis;
  const tick = (now) => {
    FAKE.now = now;
    KRHost.tick(now);
  };

  test("globals are defined, not enumerable, over what the engine had", () => {
    const names = ["window", "self", "globalThis", "document", "Event", "KeyboardEvent", "CustomEvent",
      "addEventListener", "removeEventListener", "dispatchEvent", "setTimeout", "setInterval", "clearTimeout",
      "clearInterval", "requestAnimationFrame", "cancelAnimationFrame", "queueMicrotask", "performance",
      "console", "localStorage", "navigator", "location", "history", "matchMedia", "getComputedStyle", "fetch",
      "HTMLCanvasElement", "HTMLElement", "Element", "Node", "atob", "btoa", "KRHost"];
    for (const name of names) {
      const d = Object.getOwnPropertyDescriptor(g, name);
      ok(d && d.writable && d.configurable && !d.enumerable && "value" in d, name + " is a hidden data property");
    }
    same([window, self, parent, top, g.window.window], [g, g, g, g, g], "the window is the global object");
    same([KeyboardEvent, CustomEvent, HTMLElement, Element, Node], [Event, Event, KRHost.El, KRHost.El, KRHost.El], "constructors");
    same([HTMLCanvasElement, KRHost.doc, document], [KRHost.Canvas, document, KRHost.doc], "canvas and document");
    FAKE.screen = [800, 450.5, 1.5];
    same([innerWidth, innerHeight, devicePixelRatio], [800, 450.5, 1.5], "sizes read from KR.screen each time");
    same(screen, { width: 1200, height: 676, availWidth: 1200, availHeight: 676 }, "screen in device pixels, rounded");
    FAKE.screen = [1280, 720, 1];
    same(performance.now(), FAKE.now, "performance.now is the page clock");
    same([performance.mark("a"), performance.measure("b")], [undefined, undefined], "marks do nothing");
    same(history.pushState({}, "", "/x"), undefined, "history does nothing");
    const mq = matchMedia("(min-width: 3px)");
    same([mq.matches, mq.media, mq.addListener(() => {})], [false, "(min-width: 3px)", undefined], "matchMedia never matches");
  });

  test("console lines", () => {
    FAKE.log.length = 0;
    const cyclic = {};
    cyclic.self = cyclic;
    console.log("a", 1, null, undefined, { b: [2] }, cyclic, Symbol("s"), () => 1);
    console.warn("careful");
    console.info("i");
    console.debug("d");
    console.error(new RangeError("far"));
    console.trace("nothing");
    console.table([1]);
    console.group("g");
    console.groupEnd();
    same(FAKE.log.slice(0, 4), [
      ["log", 'a 1 null undefined {"b":[2]} [object Object] Symbol(s) () => 1'],
      ["warn", "careful"], ["info", "i"], ["debug", "d"],
    ], "arguments shown and joined by one blank");
    const err = FAKE.log[4];
    ok(err[0] === "error" && err[1].startsWith("RangeError: far\n    at "), "an error shown with its text and stack: " + err[1]);
    same(FAKE.log.length, 5, "trace, table and groups say nothing");
    FAKE.log.length = 0;
  });

  test("local storage over the kept values", () => {
    same(localStorage.getItem("never"), null, "a key never set");
    localStorage.setItem("best", 42);
    localStorage.setItem(7, { toString: () => "seven" });
    same([FAKE.kept.get("best"), FAKE.kept.get("7"), localStorage.getItem("best")], ["42", "seven", "42"], "kept as strings");
    localStorage.clear();
    same(localStorage.getItem("best"), "42", "clear leaves every key");
    localStorage.removeItem("best");
    same([localStorage.getItem("best"), FAKE.kept.has("best")], [null, false], "removed");
    same(["length" in localStorage, "key" in localStorage], [false, false], "no length and no key");
  });

  test("navigator and location", () => {
    same([navigator.userAgent, navigator.platform, navigator.hardwareConcurrency], ["Mozilla/5.0 (Kestrune) linux x86_64", "linux x86_64", KR.cores || 4], "machine");
    same([navigator.deviceMemory, navigator.language, navigator.languages, navigator.maxTouchPoints, navigator.onLine, navigator.vibrate(200)], [8, "en", ["en"], 0, true, false], "fixed answers");
    same([location.protocol, location.host, location.hostname, location.search, location.hash], ["kestrune:", "", "", "", ""], "fields");
    same([location.href, location.pathname], ["kestrune:///kestrune/menu/index.html", "/kestrune/menu/index.html"], "empty hash");
    KR.hash = "gl";
    KR.page = "";
    same([location.href, location.hash], ["kestrune:///kestrune/game/index.html#gl", "#gl"], "with a hash and no page name");
    KR.hash = "";
    KR.page = "menu";
    FAKE.log.length = 0;
    location.href = "https://elsewhere.example/";
    location.assign("a.html");
    location.replace("b.html");
    location.reload();
    same(FAKE.log, [
      ["info", "the page asked to go to https://elsewhere.example/"],
      ["info", "the page asked to go to a.html"],
      ["info", "the page asked to go to b.html"],
      ["info", "the page asked to be loaded again"],
    ], "navigation is only said");
    same(location.href, "kestrune:///kestrune/menu/index.html", "and nothing changes");
    FAKE.log.length = 0;
  });

  test("fetch of the game's own files", async () => {
    FAKE.files["data/level.json"] = '{"rows": [1, 2]}';
    FAKE.files["broken.json"] = "{ nope";
    const found = await fetch("data/level.json");
    same([found.ok, found.status, found.url, await found.json()], [true, 200, "data/level.json", { rows: [1, 2] }], "a present file");
    same(await (await fetch({ url: "data/level.json" })).text(), '{"rows": [1, 2]}', "a request object's url");
    const gone = await fetch("missing.txt");
    same([gone.ok, gone.status, await gone.text(), await gone.json()], [false, 404, "", null], "a missing file");
    let bad = null;
    await (await fetch("broken.json")).json().catch((e) => (bad = e));
    ok(bad instanceof SyntaxError, "unreadable JSON rejects with the reader's error");
    let refused = null;
    FAKE.reads.length = 0;
    await fetch("https://example.com/x.json").catch((e) => (refused = e));
    ok(refused instanceof TypeError, "another scheme is refused with a type error");
    same(refused && refused.message, "Kestrune reads only the game's own files: https://example.com/x.json", "its text");
    same(FAKE.reads, ["https://example.com/x.json"], "KR.read was still asked first");
    const nul = await fetch("a\0b");
    same([nul.ok, nul.status], [false, 404], "a NUL in the URL is refused, as a missing file");
  });

  test("base64 errors and large texts", () => {
    throws(() => atob("YQ=a"), "atob: not base64", "= in the middle");
    throws(() => atob("YQ-_"), "atob: not base64", "the URL alphabet is not base64");
    throws(() => btoa("\u0100"), "btoa: not one byte a character", "a character above 255");
    same(atob("Y"), "", "left-over bits are dropped");
    let bytes = "";
    for (let i = 0; i < 20000; i++) bytes += String.fromCharCode((i * 7) & 255);
    const coded = btoa(bytes);
    same([coded.length, atob(coded) === bytes], [26668, true], "20,000 bytes there and back");
  });

  test("timers and frames run on the page's ticks", () => {
    FAKE.log.length = 0;
    const ran = [];
    tick(2000);
    const once = setTimeout((a, b) => ran.push(["once", a, b]), 50, "x", "y");
    const every = setInterval(() => ran.push(["every", performance.now()]), 100);
    const dropped = setTimeout(() => ran.push(["dropped"]), 10);
    clearTimeout(dropped);
    setTimeout(() => {
      throw new Error("timer broke");
    }, "20");
    const frame = requestAnimationFrame(function (now) {
      ran.push(["frame", now, this === g]);
    });
    cancelAnimationFrame(requestAnimationFrame(() => ran.push(["cancelled frame"])));
    same([typeof once, once > 0, setTimeout("not a function", 5)], ["number", true, 0], "ids");
    same(KRHost.waiting(), 6, "five timers and two frames held before the tick, less the cancelled frame");
    tick(2060);
    same(ran, [["once", "x", "y"], ["frame", 2060, true]], "due timers, then frames");
    same(FAKE.lines("error").length, 1, "a throwing timer is reported");
    ok(FAKE.lines("error")[0].startsWith("Error: timer broke\n"), "with its text");
    ran.length = 0;
    tick(2350);
    same(ran, [["every", 2350]], "an interval once a tick");
    clearInterval(every);
    tick(2500);
    same([ran.length, KRHost.waiting(), frame > 0], [1, 0, true], "cleared");
    FAKE.log.length = 0;
  });

  test("queueMicrotask", async () => {
    FAKE.log.length = 0;
    const order = [];
    queueMicrotask(() => order.push("first"));
    queueMicrotask(() => {
      throw new TypeError("micro broke");
    });
    queueMicrotask(() => order.push("after"));
    order.push("sync");
    await settle();
    same(order, ["sync", "first", "after"], "run as promise reactions, in order");
    const errors = FAKE.lines("error");
    ok(errors.length === 1 && errors[0].startsWith("TypeError: micro broke"), "a throwing callback is an error line: " + errors);
    FAKE.log.length = 0;
  });

  test("KRHost.tick runs the overlay's frame and reports its error", () => {
    FAKE.log.length = 0;
    let frames = 0;
    g.KRMenus = { frame: () => frames++ };
    tick(3000);
    g.KRMenus = {
      frame() {
        throw new Error("layout broke");
      },
    };
    tick(3016);
    delete g.KRMenus;
    same([frames, FAKE.lines("error").length], [1, 1], "frame called, error reported");
    ok(FAKE.lines("error")[0].startsWith("Error: layout broke"), "its text");
    FAKE.log.length = 0;
  });

  test("keys go to the window's listeners only", () => {
    same(KRHost.key("keydown", "a", "KeyA", false), false, "no listener: false");
    const heard = [];
    const onDoc = () => heard.push("document");
    document.addEventListener("keydown", onDoc);
    document.body.addEventListener("keydown", onDoc);
    const onWin = (e) => {
      heard.push([e.type, e.key, e.code, e.repeat, e.altKey, e.ctrlKey, e.metaKey, e.shiftKey, e.target === e.currentTarget, e.target === g]);
      if (e.key === "Escape") e.preventDefault();
    };
    addEventListener("keydown", onWin);
    same(KRHost.key("keydown", " ", "Space", 1), false, "heard, not prevented");
    same(KRHost.key("keydown", "Escape", "Escape", false), true, "prevented: true");
    same(heard, [
      ["keydown", " ", "Space", true, false, false, false, false, true, false],
      ["keydown", "Escape", "Escape", false, false, false, false, false, true, false],
    ], "fields; the target is the window's listener set, not the global object");
    removeEventListener("keydown", onWin);
    same(KRHost.key("keydown", "Escape", "Escape", false), false, "removed");
    document.removeEventListener("keydown", onDoc);
  });

  test("window events", () => {
    const got = [];
    addEventListener("resize", (e) => got.push(e.type));
    addEventListener("pagehide", (e) => e.preventDefault());
    same([KRHost.event("resize"), KRHost.event("pagehide"), KRHost.event("blur")], [true, false, true], "dispatch results");
    same(got, ["resize"], "heard");
    let own = 0;
    addEventListener("custom", () => own++);
    same([dispatchEvent(new CustomEvent("custom", { detail: 1 })), own], [true, 1], "the page's own dispatch");
  });

  test("controllers as gamepads", () => {
    same(navigator.getGamepads(), [], "no places");
    const events = [];
    addEventListener("gamepadconnected", (e) => events.push(["connected", e.gamepad]));
    addEventListener("gamepaddisconnected", (e) => events.push(["disconnected", e.gamepad, e.gamepad.connected]));
    const buttons = new Array(17).fill(0);
    buttons[0] = 0.1;
    buttons[1] = 0.12;
    buttons[2] = 1;
    FAKE.places = [null, FAKE.place(1, "Pad One", { buttons, axes: [0.5, -1, 0, 0.25], standard: 0 })];
    same(KRHost.pad("gamepadconnected", 1), true, "connect dispatched");
    const pad = events[0][1];
    same([pad.index, pad.id, pad.connected, pad.mapping, pad.timestamp, pad.axes, pad.hapticActuators, pad.vibrationActuator], [1, "Pad One", true, "", FAKE.now, [0.5, -1, 0, 0.25], [], null], "the gamepad");
    same(pad.buttons.slice(0, 4), [
      { pressed: false, touched: true, value: 0.1 },
      { pressed: true, touched: true, value: 0.12 },
      { pressed: true, touched: true, value: 1 },
      { pressed: false, touched: false, value: 0 },
    ], "0.1 touched, 0.12 pressed");
    const list = navigator.getGamepads();
    same([list.length, list[0], list[1] === pad, navigator.getGamepads()[1] === pad], [2, null, true, true], "the same object on every call");
    FAKE.places[1].standard = 1;
    FAKE.places[1].axes = [0, 0, 1, 0];
    FAKE.places[1].buttons = new Array(17).fill(0);
    FAKE.now = 5000;
    navigator.getGamepads();
    same([pad.mapping, pad.axes, pad.buttons[2].pressed, pad.timestamp], ["standard", [0, 0, 1, 0], false, 5000], "refreshed in place");

    FAKE.places[1] = FAKE.place(2, "Pad Two", { shakes: true });
    same(KRHost.pad("gamepaddisconnected", 1), true, "disconnect dispatched");
    same([events[1][0], events[1][1] === pad, events[1][2]], ["disconnected", true, false], "the old object, no longer connected");
    KRHost.pad("gamepadconnected", 1);
    const second = events[2][1];
    ok(second !== pad && second.id === "Pad Two", "another controller in the place: a new object");
    const shake = second.vibrationActuator;
    same([shake && shake.type, shake && shake.effects], ["dual-rumble", ["dual-rumble"]], "an actuator with one effect");

    FAKE.places[1].triggers = true;
    navigator.getGamepads();
    same([second.vibrationActuator === shake, shake.effects], [true, ["dual-rumble", "trigger-rumble"]], "asked again: the same actuator, now with triggers");
    FAKE.places[1].shakes = false;
    navigator.getGamepads();
    same(second.vibrationActuator, null, "motors gone: no actuator");
    FAKE.places[1].shakes = true;
    navigator.getGamepads();
    same(second.vibrationActuator, shake, "and back, the same one");

    FAKE.places[1] = null;
    same(navigator.getGamepads(), [null, null], "a free place reads null");
    FAKE.places[1] = FAKE.place(2, "Pad Two", { shakes: true });
    ok(navigator.getGamepads()[1] !== second, "a place that read 0 forgot its object");
  });

  test("rumble through the actuator", async () => {
    FAKE.places = [FAKE.place(4, "Shaker", { shakes: true })];
    const shake = navigator.getGamepads()[0].vibrationActuator;
    FAKE.rumble.length = 0;
    const done = await shake.playEffect("dual-rumble", { strongMagnitude: 2, weakMagnitude: -1, duration: 9000, leftTrigger: 1 });
    same([done, FAKE.rumble[0]], ["complete", [0, 1, 0, 5000, 0, 0]], "limited, and no trigger motors for dual-rumble");
    await shake.playEffect("dual-rumble", { strongMagnitude: NaN, weakMagnitude: "0.5", duration: "x" });
    same(FAKE.rumble[1], [0, 0, 0.5, 0, 0, 0], "NaN and texts taken as numbers");
    let refused = null;
    await shake.playEffect("trigger-rumble", {}).catch((e) => (refused = e));
    ok(refused instanceof TypeError, "trigger-rumble without trigger motors is rejected");
    same(refused && refused.message, "this controller has no trigger-rumble effect", "its text");
    FAKE.places[0].triggers = true;
    navigator.getGamepads();
    await shake.playEffect("trigger-rumble", { strongMagnitude: 0.5, duration: 100, leftTrigger: 0.25, rightTrigger: 3 });
    same(FAKE.rumble[2], [0, 0.5, 0, 100, 0.25, 1], "trigger-rumble with its motors");
    same(await shake.reset(), "complete", "reset");
    same([FAKE.rumble.length, FAKE.rumble[3]], [4, [0, 0, 0, 0, 0, 0]], "reset stops every motor");
    FAKE.places = [];
  });

  test("the pointer", () => {
    const seen = [];
    const note = (where) => (e) => seen.push([where, e.type, e.target.localName || "window"]);
    const canvas = document.createElement("canvas");
    document.body.appendChild(document.createElement("div")).appendChild(canvas);
    const other = document.createElement("canvas");
    document.body.appendChild(other);
    for (const type of ["pointerdown", "mousedown", "pointerup", "mouseup", "click", "contextmenu"]) {
      canvas.addEventListener(type, note("canvas"));
      other.addEventListener(type, note("other"));
      document.addEventListener(type, note("document"));
      addEventListener(type, note("window"));
    }
    same(KRHost.pointer("down", 10, 20, 0, 1, 0, 0), false, "nobody took it");
    same(seen.map((s) => s.join(" ")), [
      "canvas pointerdown canvas", "document pointerdown canvas", "window pointerdown canvas",
      "canvas mousedown canvas", "document mousedown canvas", "window mousedown canvas",
    ], "the first canvas, then the document, then the window");
    seen.length = 0;
    const stop = (e) => {
      if (e.type === "pointerup") e.stopPropagation();
    };
    canvas.addEventListener("pointerup", stop);
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    same(KRHost.pointer("up", 10, 20, 2, 0, 0, 0), true, "the context menu was taken");
    same(seen.map((s) => s.slice(0, 2).join(" ")), [
      "canvas pointerup", "canvas mouseup", "document mouseup", "window mouseup",
      "canvas contextmenu", "document contextmenu", "window contextmenu",
    ], "a stopped event goes no further, the next one still goes; button 2 gives contextmenu, no click");

    let last = null;
    addEventListener("pointermove", (e) => (last = e));
    addEventListener("mousemove", (e) => (last = last && last.type === "pointermove" ? [last, e] : e));
    KRHost.pointer("move", 15, 18, 0, 4, 0, 0);
    const [pm, mm] = last;
    same([pm.clientX, pm.pageY, pm.offsetX, pm.x, pm.y, pm.screenY, pm.movementX, pm.movementY], [15, 18, 15, 15, 18, 18, 5, -2], "positions and movement");
    same([pm.pointerType, pm.pointerId, pm.isPrimary, pm.width, pm.pressure, pm.buttons, pm.detail, pm.shiftKey], ["mouse", 1, true, 1, 0.5, 4, 1, false], "pointer fields");
    same(["pointerType" in mm, mm.pressure, mm.target], [false, 0.5, canvas], "a mouse event has no pointer type");
    let wheel = null;
    addEventListener("wheel", (e) => (wheel = e));
    KRHost.pointer("wheel", 15, 18, 0, 0, -3);
    same([wheel.deltaX, wheel.deltaY, wheel.deltaZ, wheel.deltaMode, wheel.pressure, "pointerType" in wheel], [-3, 0, 0, 0, 0, false], "wheel");
    same(KRHost.pointer("hover", 1, 1, 0, 0, 0, 0), false, "another kind sends nothing");
    canvas.parentNode.remove();
    other.remove();
  });

  test("the page's HTML goes into head and body", () => {
    const before = KRHost.version;
    KRHost.page(
      "<!DOCTYPE html><html><HEAD><meta charset=utf-8><title>Dots &amp; Boxes</title><style>b{}</style></head>" +
      '<body class="x"><header>h</header><div id="menu"><button>Play</button></div></body></html>',
    );
    ok(KRHost.version > before, "the change counter moved");
    same(document.title, "Dots & Boxes", "title decoded");
    same(document.head.children.map((e) => e.localName), ["meta", "title", "style"], "head");
    same(document.body.children.map((e) => e.localName), ["header", "div"], "body");
    same(document.querySelector("#menu button").textContent, "Play", "found");
    document.head.replaceChildren();
    document.body.replaceChildren();
    KRHost.page("<style>p{}</style><STYLE>i{}</STYLE><body><p>x</p>");
    same([document.head.innerHTML, document.body.innerHTML], ["<style>p{}</style><style>i{}</style>", "<p>x</p>"], "no head: the styles before the body");
    document.head.replaceChildren();
    document.body.replaceChildren();
    KRHost.page("<p>a</p>&#x110000;");
    same(document.body.innerHTML, "<p>a</p>\uFFFD", "no body: the whole markup; a reference too far gives U+FFFD");
    document.body.replaceChildren();
  });
})();
