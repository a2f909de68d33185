// TumblePad: the controllers of a game page, read from the browser's Gamepad interface on every
// animation frame, the same way on every controller (the standard layout, A or the cross at the
// bottom). The file is kept in ASCII: its few other characters are written as escapes.
// One player follows the controller used last; with several, each controller is a player,
// numbered in the order they come. On touch screens a controller drawn over the game's picture is
// read as one more standard gamepad. Home (button 16) and the stick presses are never read.
// Nothing is made while a game plays: button records are swapped, not made.
//
// Sections, in order; each opens with "// ---- " and its title:
//   Buttons, timings, kinds; Library state; A player; Reading, each animation frame;
//   The touch controller; Tilt; Placing; The page, once the controls first show; Fingers;
//   Drawing; The touch object; Window events; TumblePad
(function () {
  if (window.TumblePad) return;

  // ---- Buttons, timings, kinds ------------------------------------------------------------------

  // A lookup table without a prototype, so a game's odd name ("constructor") finds nothing.
  function plain(o) {
    var t = Object.create(null);
    for (var k in o) t[k] = o[k];
    return t;
  }

  var NAMES = ["a", "b", "x", "y", "lb", "rb", "lt", "rt", "select", "start", "up", "down", "left", "right"];
  var INDEX = plain({ a: 0, b: 1, x: 2, y: 3, lb: 4, rb: 5, lt: 6, rt: 7, select: 8, start: 9, up: 12, down: 13, left: 14, right: 15 });
  var DIRECTION = { up: true, down: true, left: true, right: true };
  var FIRST_REPEAT = 380;
  var NEXT_REPEAT = 120;
  var IN_USE = 2500;
  var MOST_PLAYERS = 16;
  var DEAD_LEFT = 0.15;
  var DEAD_RIGHT = 0.12;
  var POINTER_CANCEL = "pointercancel";
  var PRESS = "press";
  var RELEASE = "release";
  var REPEAT = "repeat";
  var JOINED = "joined";
  var LEFT = "left";
  var DUAL_RUMBLE = "dual-rumble";
  var COMPLETE = "complete";
  var TOUCH = "touch";
  var TOUCH_ID = "Tumble touch (STANDARD GAMEPAD)";
  var STANDARD = "standard";
  var ECHO_KEYS = plain({ ArrowUp: true, ArrowDown: true, ArrowLeft: true, ArrowRight: true, Enter: true, " ": true });

  var KINDS = [
    [/xbox|microsoft|x-box|xinput|045e/i, "xbox"],
    [/dualsense|dualshock|playstation|054c|wireless controller/i, "playstation"],
    [/nintendo|pro controller|057e/i, "nintendo"],
  ];
  var LABELS = {
    touch: { a: "A", b: "B", x: "X", y: "Y", lb: "LB", rb: "RB", lt: "LT", rt: "RT", start: "II", select: "SEL" },
    playstation: { a: "\u2715", b: "\u25cb", x: "\u25a1", y: "\u25b3", start: "Options" }, // cross, circle, square, triangle
    other: { a: "A", b: "B", x: "X", y: "Y", start: "Menu" },
  };

  function kindOf(id) {
    var text = String(id);
    if (text.indexOf("Tumble touch") === 0) return TOUCH;
    for (var i = 0; i < KINDS.length; i++) if (KINDS[i][0].test(text)) return KINDS[i][1];
    return "other";
  }

  function labelOf(kind, b) {
    var table = LABELS[kind] || LABELS.other;
    return Object.prototype.hasOwnProperty.call(table, b) ? table[b] : b;
  }

  function clock() {
    return typeof performance !== "undefined" && performance && typeof performance.now === "function"
      ? performance.now()
      : Date.now();
  }

  function deadZone(v, d) {
    v = +v || 0;
    if (Math.abs(v) < d) return 0;
    return (v - (v > 0 ? d : -d)) / (1 - d);
  }

  // A gamepad's lists, or an empty one for a gamepad that lacks it.
  var none = [];
  function buttonsOf(g) {
    return g.buttons || none;
  }
  function axesOf(g) {
    return g.axes || none;
  }

  function isPressed(button) {
    if (button === null || button === undefined) return false;
    return typeof button === "object" ? !!button.pressed : button > 0.5;
  }

  function blank() {
    var held = {};
    for (var i = 0; i < NAMES.length; i++) held[NAMES[i]] = false;
    return held;
  }

  // Calls every handler of a list, skipping one that throws.
  function callAll(list, a, b, c) {
    for (var i = 0; i < list.length; i++) {
      try {
        list[i](a, b, c);
      } catch (e) {
        // a game's handler failing must not stop the others
      }
    }
  }

  // ---- Library state ----------------------------------------------------------------------------

  var handlers = [];
  var named = { joined: [], left: [] };
  var players = [];
  var current = null;
  var usedAt = -Infinity;
  var fresh = [];
  var touchPad; // the touch controller's gamepad, made below

  // ---- A player ---------------------------------------------------------------------------------

  function Player(n) {
    this.n = n;
    this.pad = null;
    this.index = -1;
    this.id = "";
    this.seen = false;
    this.prev = blank();
    this.now = blank();
    this.next = { up: 0, down: 0, left: 0, right: 0 };
    this.handlers = [];
    this.usedAt = -Infinity;
    this.pickedAt = -Infinity;
    this.out = false;
    this.leftStick = { x: 0, y: 0 }; // kept and refilled: reading a stick makes nothing
    this.rightStick = { x: 0, y: 0 };
  }

  Player.prototype.on = function (h) {
    if (typeof h === "function") this.handlers.push(h);
  };
  Player.prototype.held = function (b) {
    return !!this.pad && this.now[b] === true;
  };
  Player.prototype.button = function (b) {
    if (!this.pad || INDEX[b] === undefined) return false;
    return isPressed(buttonsOf(this.pad)[INDEX[b]]);
  };
  Player.prototype.stick = function () {
    var axes = this.pad ? axesOf(this.pad) : none;
    this.leftStick.x = deadZone(axes[0], DEAD_LEFT);
    this.leftStick.y = deadZone(axes[1], DEAD_LEFT);
    return this.leftStick;
  };
  Player.prototype.stick2 = function () {
    var axes = this.pad ? axesOf(this.pad) : none;
    this.rightStick.x = deadZone(axes[2], DEAD_RIGHT);
    this.rightStick.y = deadZone(axes[3], DEAD_RIGHT);
    return this.rightStick;
  };
  // A trigger's pull; a trigger that reports only pressed reads 1.
  Player.prototype.trigger = function (b) {
    if (!this.pad || (b !== "lt" && b !== "rt")) return 0;
    var button = buttonsOf(this.pad)[INDEX[b]];
    if (button === null || button === undefined) return 0;
    var value = typeof button === "object" ? +button.value || 0 : +button || 0;
    if (value <= 0) return isPressed(button) ? 1 : 0;
    return Math.min(1, value);
  };
  Player.prototype.rumble = function (strong, weak, ms) {
    var shake = this.pad && this.pad.vibrationActuator;
    if (!shake || typeof shake.playEffect !== "function") return;
    try {
      var done = shake.playEffect(DUAL_RUMBLE, {
        duration: ms || 120,
        strongMagnitude: Math.min(1, strong),
        weakMagnitude: Math.min(1, weak),
      });
      if (done && typeof done.then === "function") done.then(null, function () {});
    } catch (e) {
      // a controller that can't shake is no fault of the game's
    }
  };
  Player.prototype.active = function () {
    return !!this.pad && clock() - this.usedAt < IN_USE;
  };
  Player.prototype.connected = function () {
    return !!this.pad;
  };
  Player.prototype.kind = function () {
    return this.pad ? kindOf(this.pad.id) : null;
  };
  Player.prototype.label = function (b) {
    return labelOf(this.pad ? kindOf(this.pad.id) : null, b);
  };

  // The player that reads nothing: never given a controller.
  var nobody = new Player(0);

  function playerAt(n) {
    while (players.length < n) players.push(new Player(players.length + 1));
    return players[n - 1];
  }

  // ---- Reading, each animation frame -------------------------------------------------------------

  function gamepads() {
    try {
      var list = navigator.getGamepads ? navigator.getGamepads() : null;
      return list || none;
    } catch (e) {
      return none;
    }
  }

  function emit(p, name, how) {
    callAll(handlers, name, how, p);
    callAll(p.handlers, name, how, p);
  }

  function markUsed(p, t) {
    p.usedAt = t;
    if (p.pad !== touchPad) usedAt = t;
  }

  function pick(p, t) {
    p.pickedAt = t;
    current = p;
    if (p.pad !== touchPad && touch.shown) touch.away();
  }

  // The gamepad a player's controller is at now, or null when it went away.
  function padNow(p, list) {
    var g = p.index === -2 ? (touchPad.connected ? touchPad : null) : list[p.index];
    if (!g || g.connected === false || String(g.id) !== p.id) return null;
    return g;
  }

  function leave(p) {
    p.pad = null;
    for (var i = 0; i < NAMES.length; i++) {
      var name = NAMES[i];
      p.prev[name] = false;
      if (p.now[name]) {
        p.now[name] = false;
        emit(p, name, RELEASE);
      }
    }
    p.out = false;
    callAll(named.left, p);
  }

  function taken(index) {
    for (var i = 0; i < players.length; i++) if (players[i].pad && players[i].index === index) return true;
    return false;
  }

  function wantsIn(g) {
    var buttons = buttonsOf(g);
    var axes = axesOf(g);
    for (var i = 0; i < NAMES.length; i++) if (isPressed(buttons[INDEX[NAMES[i]]])) return true;
    for (var k = 0; k < axes.length; k++) if (Math.abs(axes[k]) > 0.5) return true;
    return false;
  }

  function joinOrder(a, b) {
    var wa = wantsIn(a) ? 0 : 1;
    var wb = wantsIn(b) ? 0 : 1;
    if (wa !== wb) return wa - wb;
    var sa = a.mapping === STANDARD ? 0 : 1;
    var sb = b.mapping === STANDARD ? 0 : 1;
    if (sa !== sb) return sa - sb;
    return a.index - b.index;
  }

  function join(g, t) {
    var id = String(g.id);
    var p = null;
    var i;
    for (i = 0; i < players.length && !p; i++) if (!players[i].pad && players[i].seen && players[i].id === id) p = players[i];
    for (i = 0; i < players.length && !p; i++) if (!players[i].pad) p = players[i];
    if (!p) p = playerAt(players.length + 1);
    p.pad = g;
    p.index = g.index;
    p.id = id;
    p.seen = true;
    for (i = 0; i < NAMES.length; i++) p.prev[NAMES[i]] = p.now[NAMES[i]] = false;
    p.next.up = p.next.down = p.next.left = p.next.right = 0;
    p.out = false;
    markUsed(p, t);
    callAll(named.joined, p);
  }

  function chooseCurrent() {
    var best = null;
    for (var i = 0; i < players.length; i++) {
      var p = players[i];
      if (!p.pad) continue;
      if (!best || p.pickedAt > best.pickedAt) best = p;
      else if (p.pickedAt === best.pickedAt && p.pad.mapping === STANDARD && best.pad.mapping !== STANDARD) best = p;
    }
    current = best;
  }

  function readPlayer(p, t) {
    var g = p.pad;
    var swap = p.prev;
    p.prev = p.now;
    p.now = swap;
    var held = p.now;
    var i;
    var buttons = buttonsOf(g);
    for (i = 0; i < NAMES.length; i++) held[NAMES[i]] = isPressed(buttons[INDEX[NAMES[i]]]);
    var axes = axesOf(g);
    var sx = +axes[0] || 0;
    var sy = +axes[1] || 0;
    if (sx < -0.5) held.left = true;
    if (sx > 0.5) held.right = true;
    if (sy < -0.5) held.up = true;
    if (sy > 0.5) held.down = true;
    var far = 0;
    for (i = 0; i < 4 && i < axes.length; i++) far = Math.max(far, Math.abs(+axes[i] || 0));
    if (far > 0.25 || held.up || held.down || held.left || held.right) markUsed(p, t);
    if (far > 0.4) {
      if (!p.out) {
        p.out = true;
        pick(p, t);
      }
    } else if (far < 0.2) {
      p.out = false;
    }
    for (i = 0; i < NAMES.length; i++) {
      var name = NAMES[i];
      if (p.pad !== g) return; // a handler let the controller go
      if (held[name] && !p.prev[name]) {
        markUsed(p, t);
        pick(p, t);
        if (DIRECTION[name]) p.next[name] = t + FIRST_REPEAT;
        emit(p, name, PRESS);
      } else if (!held[name] && p.prev[name]) {
        emit(p, name, RELEASE);
      } else if (held[name] && DIRECTION[name] && t >= p.next[name]) {
        p.next[name] += NEXT_REPEAT;
        if (p.next[name] <= t) p.next[name] = t + NEXT_REPEAT;
        emit(p, name, REPEAT);
      }
    }
  }

  function frame() {
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(frame);
    var t = clock();
    var list = gamepads();
    var changed = false;
    var i;
    for (i = 0; i < players.length; i++) {
      var p = players[i];
      if (!p.pad) continue;
      var g = padNow(p, list);
      if (g) p.pad = g;
      else {
        leave(p);
        changed = true;
      }
    }
    fresh.length = 0;
    for (i = 0; i < list.length; i++) {
      var pad = list[i];
      if (pad && pad.connected !== false && !taken(pad.index)) fresh.push(pad);
    }
    if (touchPad.connected && !taken(-2)) fresh.push(touchPad);
    if (fresh.length) {
      fresh.sort(joinOrder);
      for (i = 0; i < fresh.length; i++) join(fresh[i], t);
      fresh.length = 0;
      changed = true;
    }
    if (changed) chooseCurrent();
    for (i = 0; i < players.length; i++) if (players[i].pad) readPlayer(players[i], t);
  }

  // ---- The touch controller -----------------------------------------------------------------------

  var BONE = 0xefe6d2;
  var INK = 0x0b0d10;
  var TOUCH_BUTTONS = plain({ a: true, b: true, x: true, y: true, lb: true, rb: true, lt: true, rt: true, select: true, start: true });
  var ANGLES = [[], [205], [185, 265], [180, 225, 270], [180, 210, 240, 270]];
  // Finger kinds; a layout's stick is STICK, DPAD or "none".
  var STICK = "stick";
  var DPAD = "dpad";
  var LOOK = "look";
  var ON_BUTTON = "button";
  var TAP = "tap";
  var SWIPE = "swipe";
  var XY = "xy";
  var WANTED = "1";
  var NOT_WANTED = "0";
  var ROUND = ["up", "right", "down", "left"]; // the D-pad's directions clockwise
  var ARROWS = { up: "\u2191", right: "\u25b6", down: "\u2193", left: "\u25c0" };
  var TURN_LINE = "\u21bb Turn your phone on its side for a bigger picture";
  var TILT_KEY = "tumble:tilt:";
  var STYLE =
    ".tumble-touch{touch-action:none;overscroll-behavior:none;user-select:none;-webkit-user-select:none;" +
    "-webkit-touch-callout:none;-webkit-tap-highlight-color:transparent}" +
    ".tumble-turn{position:fixed;left:0;right:0;text-align:center;font:600 14px system-ui,sans-serif;" +
    "color:#efe6d2;pointer-events:none;z-index:20}" +
    ".tumble-tbar{position:fixed;top:0;right:0;display:flex;gap:6px;padding:6px;z-index:20}" +
    ".tumble-tbtn{font:600 12px system-ui,sans-serif;color:#efe6d2;background:rgba(11,13,16,.6);" +
    "border:1px solid rgba(239,230,210,.4);border-radius:6px;padding:4px 8px}";

  function makeTouchPad() {
    var buttons = [];
    for (var i = 0; i < 17; i++) buttons.push({ pressed: false, touched: false, value: 0 });
    return {
      id: TOUCH_ID,
      index: -2,
      mapping: STANDARD,
      connected: false,
      buttons: buttons,
      axes: [0, 0, 0, 0],
      timestamp: 0,
      vibrationActuator: {
        type: DUAL_RUMBLE,
        playEffect: function (type, o) {
          var opts = o || {};
          touch.vibrate(opts.duration, Math.max(+opts.strongMagnitude || 0, +opts.weakMagnitude || 0));
          return Promise.resolve(COMPLETE);
        },
        reset: function () {
          return Promise.resolve(COMPLETE);
        },
      },
    };
  }
  touchPad = makeTouchPad();

  var fingersOn = []; // fingers per button
  for (var fi = 0; fi < 17; fi++) fingersOn.push(0);

  function setButton(i, down) {
    var b = touchPad.buttons[i];
    b.pressed = b.touched = down;
    b.value = down ? 1 : 0;
    touchPad.timestamp = clock();
  }
  function fingerDown(name) {
    var i = INDEX[name];
    if (i === undefined) return;
    fingersOn[i]++;
    setButton(i, true);
  }
  function fingerUp(name) {
    var i = INDEX[name];
    if (i === undefined || fingersOn[i] === 0) return;
    if (--fingersOn[i] === 0) setButton(i, false);
  }

  function demo() {
    try {
      return /(^|[#&-])demo/.test(String(location.hash || ""));
    } catch (e) {
      return false;
    }
  }

  function pagePath() {
    try {
      return String(location.pathname || "");
    } catch (e) {
      return "";
    }
  }

  function stored(key) {
    try {
      return localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }
  function store(key, value) {
    try {
      localStorage.setItem(key, value);
    } catch (e) {
      // a page without storage forgets
    }
  }

  function media(q) {
    try {
      return typeof matchMedia === "function" && !!matchMedia(q).matches;
    } catch (e) {
      return false;
    }
  }

  // A layout made plain: button lists as {b, t} records, defaults filled in.
  function buttonList(list) {
    var out = [];
    if (!list || typeof list.length !== "number") return out;
    for (var i = 0; i < list.length; i++) {
      var item = list[i];
      var b = Array.isArray(item) ? item[0] : item && item.b;
      var t = Array.isArray(item) ? item[1] : item && item.t;
      if (TOUCH_BUTTONS[b] !== true) continue;
      out.push({ b: b, t: t === undefined || t === null || t === "" ? "" : String(t).toUpperCase(), x: 0, y: 0, r: 0 });
    }
    return out;
  }

  function plainLayout(L) {
    L = L || {};
    return {
      stick: L.stick === undefined ? STICK : L.stick,
      look: L.look === true,
      buttons: buttonList(L.buttons),
      top: buttonList(L.top),
      pause: L.pause === undefined ? "start" : L.pause,
      tilt: L.tilt === undefined ? XY : L.tilt,
      none: !!L.none,
      app: L.app !== false,
      color: L.color === undefined || L.color === null ? BONE : L.color,
      sets: L.sets || {},
    };
  }

  // A layout with a set's own fields laid over it.
  function merged(base, over) {
    var out = {};
    var k;
    for (k in base) if (Object.prototype.hasOwnProperty.call(base, k)) out[k] = base[k];
    if (over !== null && typeof over === "object") for (k in over) if (Object.prototype.hasOwnProperty.call(over, k)) out[k] = over[k];
    return out;
  }

  // ---- Tilt ---------------------------------------------------------------------------------------

  var tiltState = { on: false, listening: false, x: 0, y: 0, neutral: null, asked: false };

  function orientationAngle() {
    try {
      if (screen.orientation && typeof screen.orientation.angle === "number") return screen.orientation.angle;
    } catch (e) {
      // falls back below
    }
    return typeof window.orientation === "number" ? window.orientation : 0;
  }

  function onOrientation(e) {
    if (!tiltState.on || e.beta === null || e.beta === undefined) return;
    var beta = (+e.beta * Math.PI) / 180;
    var gamma = (+e.gamma * Math.PI) / 180;
    var dx = Math.sin(gamma) * Math.cos(beta);
    var dy = -Math.sin(beta);
    var a = (orientationAngle() * Math.PI) / 180;
    var x = dx * Math.cos(a) + dy * Math.sin(a);
    var y = -dx * Math.sin(a) + dy * Math.cos(a);
    if (tiltState.neutral === null) tiltState.neutral = y;
    tiltState.x += 0.35 * (2.6 * x - tiltState.x);
    tiltState.y += 0.35 * (-2.6 * (y - tiltState.neutral) - tiltState.y);
    if (touch.fingers.stick) return;
    var L = touch.L;
    if (!L || L.tilt === false) return;
    touchPad.axes[0] = Math.max(-1, Math.min(1, tiltState.x));
    if (L.tilt === XY) touchPad.axes[1] = Math.max(-1, Math.min(1, tiltState.y));
  }

  function listenTilt() {
    if (tiltState.listening) return;
    tiltState.listening = true;
    addEventListener("deviceorientation", onOrientation);
  }

  function needsPermission() {
    return typeof DeviceOrientationEvent !== "undefined" && typeof DeviceOrientationEvent.requestPermission === "function";
  }

  function startTilt(on) {
    tiltState.on = false;
    if (!on || typeof DeviceOrientationEvent === "undefined") return Promise.resolve(false);
    var asked;
    try {
      asked = needsPermission() ? Promise.resolve(DeviceOrientationEvent.requestPermission()) : Promise.resolve("granted");
    } catch (e) {
      asked = Promise.resolve("denied");
    }
    return asked.then(
      function (answer) {
        if (answer !== "granted") return false;
        tiltState.on = true;
        tiltState.neutral = null;
        listenTilt();
        return true;
      },
      function () {
        return false;
      },
    );
  }

  // ---- Placing -------------------------------------------------------------------------------------

  function box() {
    var el = touch.el;
    var r = null;
    try {
      r = el && typeof el.getBoundingClientRect === "function" ? el.getBoundingClientRect() : null;
    } catch (e) {
      r = null;
    }
    var w = window.innerWidth || 0;
    var h = window.innerHeight || 0;
    if (!r || !(r.width > 0) || !(r.height > 0)) r = { left: 0, top: 0, right: w, bottom: h, width: w, height: h };
    return r;
  }

  // The screen's safe area, read through the style sheet's CSS variables where the browser has them.
  function inset(name) {
    try {
      var v = getComputedStyle(document.documentElement).getPropertyValue("--tumble-safe-" + name);
      return parseFloat(v) || 0;
    } catch (e) {
      return 0;
    }
  }

  function place() {
    var L = touch.L;
    var at = touch.at;
    var r = box();
    at.box = r;
    var left = Math.max(r.left, inset("l"));
    var top = Math.max(r.top, inset("t"));
    var right = Math.min(r.right, (window.innerWidth || r.right) - inset("r"));
    var bottom = Math.min(r.bottom, (window.innerHeight || r.bottom) - inset("b"));
    if (!(right > left)) right = r.right;
    if (!(bottom > top)) bottom = r.bottom;
    var s = Math.max(0.62, Math.min(1.45, Math.min(right - left, bottom - top) / 360));
    var m = 14 * s;
    at.s = s;
    at.left = left;
    at.top = top;
    at.right = right;
    at.bottom = bottom;
    at.middle = (left + right) / 2;
    at.stickR = 52 * s;
    at.padR = 58 * s;
    var stickR = L && L.stick === DPAD ? at.padR : at.stickR;
    at.restX = left + m + stickR;
    at.restY = bottom - m - stickR;
    if (!touch.fingers.stick) {
      at.stickX = at.restX;
      at.stickY = at.restY;
    }
    var list = L ? L.buttons : [];
    var big = 34 * s;
    var small = 26 * s;
    var gap = 2 * small + 10 * s;
    var n = list.length;
    var inner = big + small + 10 * s;
    if (n >= 3) inner = Math.max(inner, gap / (2 * Math.sin(Math.PI / 4 / Math.max(1, Math.min(4, n - 1) - 1))));
    var cx = right - m - big;
    var cy = bottom - m - big - 6 * s;
    var angles = ANGLES[Math.min(4, n - 1)] || [];
    for (var i = 0; i < n; i++) {
      var b = list[i];
      if (i === 0) {
        b.x = cx;
        b.y = cy;
        b.r = big;
        continue;
      }
      var j = i - 1;
      var deg = j < 4 ? angles[j] : 198 + (j - 4) * 27;
      var d = j < 4 ? inner : inner + gap;
      b.x = cx + Math.cos((deg * Math.PI) / 180) * d;
      b.y = cy + Math.sin((deg * Math.PI) / 180) * d;
      b.r = small;
    }
    var tops = L ? L.top : [];
    for (var k = 0; k < tops.length; k++) {
      tops[k].x = at.middle + (k + 1) * 46 * s;
      tops[k].y = top + m / 2 + 18 * s;
      tops[k].r = 18 * s;
    }
    at.pauseX = at.middle;
    at.pauseY = top + m / 2 + 16 * s;
    at.pauseR = 16 * s;
    touch.placedAt = clock();
    turnLine(r);
  }

  // "Turn your phone" under a wide picture on a phone held upright.
  function turnLine(r) {
    var el = touch.turn;
    if (!el) return;
    var upright = (window.innerHeight || 0) > 1.1 * (window.innerWidth || 0);
    var wide = r.width > 1.2 * r.height;
    el.style.display = touch.shown && upright && wide ? "block" : "none";
    el.style.top = Math.round(r.bottom + 14) + "px";
  }

  // ---- The page, once the controls first show ------------------------------------------------------------

  var pageReady = false;

  function addHead(tag, attrs) {
    var el = document.createElement(tag);
    for (var k in attrs) el.setAttribute(k, attrs[k]);
    document.head.appendChild(el);
    return el;
  }

  function hasHead(selector) {
    try {
      return !!document.querySelector(selector);
    } catch (e) {
      return false;
    }
  }

  function preparePage() {
    if (pageReady) return;
    pageReady = true;
    try {
      var style = document.createElement("style");
      style.textContent =
        ":root{--tumble-safe-l:env(safe-area-inset-left,0px);--tumble-safe-t:env(safe-area-inset-top,0px);" +
        "--tumble-safe-r:env(safe-area-inset-right,0px);--tumble-safe-b:env(safe-area-inset-bottom,0px)}" +
        STYLE;
      document.head.appendChild(style);
      document.documentElement.classList.add("tumble-touch");
      var turn = document.createElement("div");
      turn.className = "tumble-turn";
      turn.textContent = TURN_LINE;
      turn.style.display = "none";
      (document.body || document.documentElement).appendChild(turn);
      touch.turn = turn;
      if (touch.L && touch.L.app) {
        if (!hasHead('link[rel="manifest"]')) addHead("link", { rel: "manifest", href: "app.webmanifest" });
        if (!hasHead('link[rel="icon"]')) addHead("link", { rel: "icon", href: "icon-192.png" });
        addHead("meta", { name: "mobile-web-app-capable", content: "yes" });
        addHead("meta", { name: "apple-mobile-web-app-capable", content: "yes" });
        addHead("meta", { name: "apple-mobile-web-app-status-bar-style", content: "black-translucent" });
        addHead("meta", { name: "apple-mobile-web-app-title", content: document.title || "Tumble" });
      }
    } catch (e) {
      // a page without a full document still gets its controls
    }
    var stopShown = function (e) {
      if (touch.shown && e.cancelable !== false) e.preventDefault();
    };
    var stopPinch = function (e) {
      if (e.touches && e.touches.length > 1 && e.cancelable !== false) e.preventDefault();
    };
    try {
      document.addEventListener("touchmove", stopShown, { passive: false });
      document.addEventListener("touchmove", stopPinch, { passive: false });
      document.addEventListener("contextmenu", stopShown);
      document.addEventListener("gesturestart", function (e) {
        e.preventDefault();
      });
    } catch (e) {
      // nothing to stop
    }
  }

  // ---- Fingers --------------------------------------------------------------------------------------

  function nearestButton(x, y, withPause) {
    var best = null;
    var bestD = Infinity;
    var L = touch.L;
    var lists = [L.buttons, L.top];
    for (var l = 0; l < 2; l++) {
      for (var i = 0; i < lists[l].length; i++) {
        var b = lists[l][i];
        var d = Math.hypot(x - b.x, y - b.y);
        if (d <= 1.3 * b.r && d < bestD) {
          best = b.b;
          bestD = d;
        }
      }
    }
    if (withPause && L.pause) {
      var at = touch.at;
      var dp = Math.hypot(x - at.pauseX, y - at.pauseY);
      if (dp <= 1.3 * at.pauseR && dp < bestD) best = PAUSE;
    }
    return best;
  }
  var PAUSE = "pause";

  function padDirection(dx, dy, r) {
    if (Math.max(Math.abs(dx), Math.abs(dy)) <= 0.18 * r) return null;
    if (Math.abs(dx) > Math.abs(dy)) return dx > 0 ? ROUND[1] : ROUND[3];
    return dy > 0 ? ROUND[2] : ROUND[0];
  }

  function buttonOf(name) {
    return name === PAUSE ? touch.L.pause : name;
  }

  function moveStick(f, x, y) {
    var r = touch.at.stickR;
    var dx = x - f.cx;
    var dy = y - f.cy;
    var d = Math.hypot(dx, dy);
    if (d > r) {
      dx *= r / d;
      dy *= r / d;
    }
    var first = f.kind === LOOK ? 2 : 0;
    touchPad.axes[first] = dx / r;
    touchPad.axes[first + 1] = dy / r;
    f.kx = dx;
    f.ky = dy;
  }

  function live() {
    return touch.shown && !!touch.L && clock() - touch.drawnAt <= 300;
  }

  function onDown(e) {
    if (e.pointerType !== TOUCH) return;
    touch.touched = true;
    if (!touch.shown && touch.L && !demo()) touch.show();
    var x = +e.clientX || 0;
    var y = +e.clientY || 0;
    var f = { id: e.pointerId, kind: TAP, name: null, x0: x, y0: y, x: x, y: y, cx: x, cy: y, kx: 0, ky: 0, t0: clock(), far: 0, target: e.target };
    touch.fingers.list.push(f);
    if (!live()) return;
    var L = touch.L;
    var at = touch.at;
    var name = nearestButton(x, y, true);
    if (name) {
      f.kind = ON_BUTTON;
      f.name = name;
      fingerDown(buttonOf(name));
      return;
    }
    if (L.stick === DPAD && Math.hypot(x - at.restX, y - at.restY) <= 1.25 * at.padR) {
      f.kind = DPAD;
      f.name = padDirection(x - at.restX, y - at.restY, at.padR);
      if (f.name) fingerDown(f.name);
      return;
    }
    if (L.stick === STICK && x < at.middle && !touch.fingers.stick) {
      var r = at.stickR;
      f.kind = STICK;
      f.cx = Math.max(at.left + r, Math.min(at.middle - r, x));
      f.cy = Math.max(at.top + r, Math.min(at.bottom - r, y));
      at.stickX = f.cx;
      at.stickY = f.cy;
      touch.fingers.stick = f;
      moveStick(f, x, y);
      return;
    }
    if (L.look && x >= at.middle && !touch.fingers.look) {
      f.kind = LOOK;
      touch.fingers.look = f;
      moveStick(f, x, y);
    }
  }

  function fingerOf(e) {
    var list = touch.fingers.list;
    for (var i = 0; i < list.length; i++) if (list[i].id === e.pointerId) return list[i];
    return null;
  }

  function onMove(e) {
    if (e.pointerType !== TOUCH) return;
    var f = fingerOf(e);
    if (!f) return;
    f.x = +e.clientX || 0;
    f.y = +e.clientY || 0;
    f.far = Math.max(f.far, Math.hypot(f.x - f.x0, f.y - f.y0));
    if (f.kind === STICK || f.kind === LOOK) {
      moveStick(f, f.x, f.y);
    } else if (f.kind === DPAD) {
      var at = touch.at;
      var dir = padDirection(f.x - at.restX, f.y - at.restY, at.padR);
      if (dir !== f.name) {
        if (f.name) fingerUp(f.name);
        f.name = dir;
        if (dir) fingerDown(dir);
      }
    } else if (f.kind === ON_BUTTON && f.name !== PAUSE) {
      var now = nearestButton(f.x, f.y, false);
      if (now && now !== f.name) {
        fingerUp(f.name);
        f.name = now;
        fingerDown(now);
      }
    }
  }

  function offer(kind, f) {
    var tap = { kind: kind, x: f.x0, y: f.y0, dx: f.x - f.x0, dy: f.y - f.y0, target: f.target };
    var list = touch.onTap;
    for (var i = 0; i < list.length; i++) {
      try {
        if (list[i](tap) === true) return;
      } catch (e) {
        // the next one may take it
      }
    }
  }

  function letGo(f) {
    if (f.kind === ON_BUTTON || f.kind === DPAD) {
      if (f.name) fingerUp(buttonOf(f.name));
    } else if (f.kind === STICK || f.kind === LOOK) {
      var first = f.kind === LOOK ? 2 : 0;
      touchPad.axes[first] = touchPad.axes[first + 1] = 0;
      touch.fingers[f.kind] = null;
      if (f.kind === STICK) {
        touch.at.stickX = touch.at.restX;
        touch.at.stickY = touch.at.restY;
      }
    }
  }

  function onUp(e) {
    if (e.pointerType !== TOUCH) return;
    var f = fingerOf(e);
    if (!f) return;
    var list = touch.fingers.list;
    list.splice(list.indexOf(f), 1);
    if (e.clientX !== undefined) {
      f.x = +e.clientX || 0;
      f.y = +e.clientY || 0;
      f.far = Math.max(f.far, Math.hypot(f.x - f.x0, f.y - f.y0));
    }
    letGo(f);
    var took = clock() - f.t0;
    var end = Math.hypot(f.x - f.x0, f.y - f.y0);
    if (e.type !== POINTER_CANCEL) {
      if ((f.kind === STICK || f.kind === LOOK) && f.far < 12 && took < 350) offer(TAP, f);
      else if (f.kind === TAP && f.far < 16 && end < 16 && took < 600) offer(TAP, f);
      else if (f.kind === TAP && end > 28 && took < 700) offer(SWIPE, f);
    }
    afterLift();
  }

  function afterLift() {
    if (touch.shown && !touch.fullAsked) {
      touch.fullAsked = true;
      var installed = media("(display-mode: standalone)") || media("(display-mode: fullscreen)") || navigator.standalone === true;
      var inFrame = false;
      try {
        inFrame = window.self !== window.top;
      } catch (e) {
        inFrame = true;
      }
      var root = document.documentElement;
      if (!installed && !inFrame && !document.fullscreenElement && root && typeof root.requestFullscreen === "function") {
        try {
          var asked = root.requestFullscreen({ navigationUI: "hide" });
          if (asked && typeof asked.then === "function") asked.then(null, function () {});
        } catch (e) {
          // the page stays as it is
        }
      }
    }
    if (!tiltState.asked && touch.wanted() && needsPermission()) {
      tiltState.asked = true;
      startTilt(true).then(null, function () {});
    }
  }

  // ---- Drawing ---------------------------------------------------------------------------------------

  // Page pixels into the picture being drawn; set by draw, kept so a frame makes nothing.
  var view = { left: 0, top: 0, fx: 1, fy: 1 };
  function X(x) {
    return (x - view.left) * view.fx;
  }
  function Y(y) {
    return (y - view.top) * view.fy;
  }

  function drawButton(paint, b, k, color, size) {
    var pressed = touchPad.buttons[INDEX[b.b]].pressed;
    var x = X(b.x);
    var y = Y(b.y);
    var r = b.r * k;
    paint.disc(x, y, r, pressed ? BONE : INK, pressed ? 0.42 : 0.3);
    paint.ring(x, y, r, color, pressed ? 0.9 : 0.55);
    var lift = b.t ? 0.16 * r : 0;
    paint.text(labelOf(TOUCH, b.b), x, y - lift, size * k, pressed ? INK : BONE, 0.95);
    if (b.t) paint.text(b.t, x, y + 0.42 * r, 9 * touch.at.s * k, pressed ? INK : BONE, 0.85);
  }

  function draw(paint, w, h) {
    var L = touch.L;
    var at = touch.at;
    if (!L || !at.box) return;
    var r0 = at.box;
    var fx = w / (r0.width || 1);
    var fy = h / (r0.height || 1);
    var k = (fx + fy) / 2;
    view.left = r0.left;
    view.top = r0.top;
    view.fx = fx;
    view.fy = fy;
    var s = at.s;
    var f;
    if (L.stick === STICK) {
      f = touch.fingers.stick;
      var sx = X(at.stickX);
      var sy = Y(at.stickY);
      var sr = at.stickR * k;
      paint.disc(sx, sy, sr, INK, f ? 0.3 : 0.16);
      paint.ring(sx, sy, sr, BONE, f ? 0.55 : 0.28);
      paint.disc(sx + (f ? f.kx * fx : 0), sy + (f ? f.ky * fy : 0), 0.44 * sr, BONE, f ? 0.62 : 0.3);
    } else if (L.stick === DPAD) {
      var px = X(at.restX);
      var py = Y(at.restY);
      var pr = at.padR * k;
      for (var d = 0; d < 4; d++) {
        var on = touchPad.buttons[INDEX[ROUND[d]]].pressed;
        var ox = d === 1 ? 1 : d === 3 ? -1 : 0;
        var oy = d === 2 ? 1 : d === 0 ? -1 : 0;
        var cx = px + ox * 0.62 * pr;
        var cy = py + oy * 0.62 * pr;
        paint.disc(cx, cy, 0.36 * pr, on ? BONE : INK, on ? 0.45 : 0.3);
        paint.text(ARROWS[ROUND[d]], cx, cy, Math.max(7, 9 * s) * k, on ? INK : BONE, 0.9);
      }
      paint.ring(px, py, pr, BONE, 0.5);
    }
    f = touch.fingers.look;
    if (L.look && f) {
      var lr = at.stickR * k;
      paint.ring(X(f.cx), Y(f.cy), lr, BONE, 0.25);
      paint.disc(X(f.cx) + f.kx * fx, Y(f.cy) + f.ky * fy, 0.4 * lr, BONE, 0.35);
    }
    for (var i = 0; i < L.buttons.length; i++) drawButton(paint, L.buttons[i], k, i === 0 ? L.color : BONE, i === 0 ? 22 * s : 17 * s);
    for (var j = 0; j < L.top.length; j++) drawButton(paint, L.top[j], k, BONE, 10 * s);
    if (L.pause) {
      var qx = X(at.pauseX);
      var qy = Y(at.pauseY);
      var qr = at.pauseR * k;
      paint.bar(qx - 0.45 * qr, qy - 0.5 * qr, 0.3 * qr, qr, BONE, 0.8);
      paint.bar(qx + 0.15 * qr, qy - 0.5 * qr, 0.3 * qr, qr, BONE, 0.8);
    }
    if (typeof paint.end === "function") paint.end();
  }

  // A paint object over a 2D context, made once per context.
  function paint2d(ctx, text) {
    var colors = {};
    var css = function (c) {
      var got = colors[c];
      if (!got) got = colors[c] = "#" + (0x1000000 + (c & 0xffffff)).toString(16).slice(1);
      return got;
    };
    return {
      ctx: ctx,
      text2: text,
      disc: function (x, y, r, c, a) {
        ctx.globalAlpha = a;
        ctx.fillStyle = css(c);
        ctx.beginPath();
        ctx.arc(x, y, r, 0, Math.PI * 2);
        ctx.fill();
      },
      ring: function (x, y, r, c, a) {
        ctx.globalAlpha = a;
        ctx.strokeStyle = css(c);
        ctx.lineWidth = Math.max(1, 0.09 * r);
        ctx.beginPath();
        ctx.arc(x, y, r, 0, Math.PI * 2);
        ctx.stroke();
      },
      bar: function (x, y, w, h, c, a) {
        ctx.globalAlpha = a;
        ctx.fillStyle = css(c);
        ctx.fillRect(x, y, w, h);
      },
      text: function (s, x, y, px, c, a) {
        if (typeof this.text2 === "function") return this.text2(s, x, y, px, c, a);
        ctx.globalAlpha = a;
        ctx.fillStyle = css(c);
        ctx.font = "bold " + Math.round(1.25 * px) + "px system-ui, sans-serif";
        ctx.textAlign = "center";
        ctx.textBaseline = "middle";
        ctx.fillText(s, x, y);
      },
      end: function () {
        ctx.globalAlpha = 1;
      },
    };
  }

  // ---- The touch object ---------------------------------------------------------------------------------

  var touch = {
    pad: touchPad,
    L: null,
    raw: null,
    base: null,
    made: Object.create(null),
    set: null,
    el: null,
    shown: false,
    coarse: false,
    touched: false,
    placedAt: -Infinity,
    drawnAt: -Infinity,
    fullAsked: false,
    turn: null,
    at: {},
    fingers: { list: [], stick: null, look: null },
    onTap: [],
    paints: [],

    layout: function (L) {
      this.raw = L || {};
      this.base = plainLayout(this.raw);
      this.made = Object.create(null);
      this.set = null;
      this.L = this.base;
      this.coarse = media("(pointer: coarse)");
      place();
      if (this.wanted() && !needsPermission()) startTilt(true).then(null, function () {});
      if (this.coarse && !demo()) this.show();
      return this;
    },
    use: function (name) {
      if (!this.base || name === this.set) return this;
      this.release();
      this.set = name;
      var sets = this.base.sets;
      if (name === null || name === undefined || !Object.prototype.hasOwnProperty.call(sets, name)) {
        this.L = this.base;
      } else {
        if (!this.made[name]) this.made[name] = plainLayout(merged(this.raw, sets[name]));
        this.L = this.made[name];
      }
      place();
      return this;
    },
    show: function () {
      if (demo()) return;
      if (!this.shown) {
        this.shown = true;
        touchPad.connected = true;
        preparePage();
        place();
      }
    },
    away: function () {
      if (!this.shown) return;
      this.shown = false;
      touchPad.connected = false;
      this.release();
      if (this.turn) this.turn.style.display = "none";
    },
    release: function () {
      this.fingers.list.length = 0;
      this.fingers.stick = this.fingers.look = null;
      for (var i = 0; i < 17; i++) {
        fingersOn[i] = 0;
        var b = touchPad.buttons[i];
        b.pressed = b.touched = false;
        b.value = 0;
      }
      for (var k = 0; k < 4; k++) touchPad.axes[k] = 0;
      if (this.at.restX !== undefined) {
        this.at.stickX = this.at.restX;
        this.at.stickY = this.at.restY;
      }
    },
    attach: function (el) {
      this.el = el || null;
      place();
      return this;
    },
    frame: function (covered) {
      if (!this.shown || !this.L || covered || this.L.none) return false;
      var t = clock();
      if (t - this.placedAt > 1000) place();
      this.drawnAt = t;
      return true;
    },
    draw: function (paint, w, h) {
      draw(paint, w, h);
    },
    draw2d: function (ctx, w, h, text) {
      var p = null;
      for (var i = 0; i < this.paints.length; i++) if (this.paints[i].ctx === ctx) p = this.paints[i];
      if (!p) this.paints.push((p = paint2d(ctx, text)));
      p.text2 = text;
      draw(p, w, h);
    },
    press: function (name) {
      if (INDEX[name] === undefined) return;
      fingerDown(name);
      setTimeout(function () {
        fingerUp(name);
      }, 120);
    },
    vibrate: function (ms, strength) {
      var k = strength === undefined ? 1 : +strength || 0;
      if (k < 0.15 || typeof navigator === "undefined" || typeof navigator.vibrate !== "function") return false;
      var d = ms === undefined || ms === null ? 120 : +ms || 0;
      try {
        return navigator.vibrate(Math.max(15, Math.min(400, Math.round(d * (0.4 + 0.6 * Math.min(1, k))))));
      } catch (e) {
        return false;
      }
    },
    tilt: function (on) {
      store(TILT_KEY + pagePath(), on ? WANTED : NOT_WANTED);
      return startTilt(!!on);
    },
    level: function () {
      tiltState.neutral = null;
    },
    wanted: function () {
      return stored(TILT_KEY + pagePath()) === WANTED;
    },
    tilting: function () {
      return tiltState.on;
    },
    can: function () {
      return !!this.L && this.L.tilt !== false && typeof DeviceOrientationEvent !== "undefined" && (this.touched || this.coarse);
    },
  };

  // ---- Window events ------------------------------------------------------------------------------------

  addEventListener("pointerdown", onDown);
  addEventListener("pointermove", onMove);
  addEventListener("pointerup", onUp);
  addEventListener(POINTER_CANCEL, onUp);
  addEventListener("keydown", function (e) {
    if (!e.repeat) touch.away();
  });
  addEventListener("blur", function () {
    touch.release();
  });
  addEventListener("resize", function () {
    setTimeout(function () {
      if (touch.L) place();
      touch.level();
    }, 0);
  });
  addEventListener("orientationchange", function () {
    setTimeout(function () {
      if (touch.L) place();
      touch.level();
    }, 200);
  });
  addEventListener("gamepadconnected", function () {
    usedAt = clock();
    callAll(handlers, "connected", PRESS);
  });

  // ---- TumblePad ------------------------------------------------------------------------------------------

  function who() {
    return current || nobody;
  }

  window.TumblePad = {
    on: function (h, fn) {
      if (typeof h === "function") handlers.push(h);
      else if ((h === JOINED || h === LEFT) && typeof fn === "function") named[h].push(fn);
    },
    held: function (b) {
      return who().held(b);
    },
    button: function (b) {
      return who().button(b);
    },
    stick: function () {
      return who().stick();
    },
    stick2: function () {
      return who().stick2();
    },
    trigger: function (b) {
      return who().trigger(b);
    },
    rumble: function (strong, weak, ms) {
      who().rumble(strong, weak, ms);
    },
    active: function () {
      return clock() - usedAt < IN_USE;
    },
    connected: function () {
      for (var i = 0; i < players.length; i++) if (players[i].pad && players[i].pad !== touchPad) return true;
      return touch.shown;
    },
    real: function () {
      for (var i = 0; i < players.length; i++) if (players[i].pad && players[i].pad !== touchPad) return true;
      return false;
    },
    kind: function () {
      return who().kind();
    },
    label: function (b) {
      return who().label(b);
    },
    echo: function (e) {
      return !!e && clock() - usedAt < IN_USE && ECHO_KEYS[e.key] === true;
    },
    players: function () {
      var out = [];
      for (var i = 0; i < players.length; i++) if (players[i].seen) out.push(players[i]);
      return out;
    },
    player: function (n) {
      var k = Math.floor(n);
      return k >= 1 && k <= MOST_PLAYERS ? playerAt(k) : nobody;
    },
    touch: touch,
  };

  if (typeof requestAnimationFrame === "function") requestAnimationFrame(frame);
})();
