// The seed of the page's document and window: the globals a page and the native page host
// reach for first (KRHost, timers, console, storage, listeners, controllers), over a document
// that only holds the page's markup and listeners so far.
(function (global) {
  'use strict';

  var PAD = 23;
  var PRESSED = 30 / 255;

  function text(v) {
    try { return String(v); } catch (e) { return Object.prototype.toString.call(v); }
  }

  function report(e) {
    var line = e instanceof Error && typeof e.stack === 'string' ? e.name + ': ' + e.message + '\n' + e.stack : text(e);
    KR.log('error', line);
  }

  function show(v) {
    if (typeof v === 'string') return v;
    if (v instanceof Error) return typeof v.stack === 'string' ? text(v) + '\n' + v.stack : text(v);
    if (v !== null && typeof v === 'object') {
      try { return JSON.stringify(v); } catch (e) { return text(v); }
    }
    return text(v);
  }

  // Events and listener sets.
  function Event(type, init) {
    this.type = String(type);
    this.defaultPrevented = false;
    this.target = null;
    this.currentTarget = null;
    this.__stopped = false;
    if (init) for (var k in init) this[k] = init[k];
  }
  Event.prototype.preventDefault = function () { this.defaultPrevented = true; };
  Event.prototype.stopPropagation = function () { this.__stopped = true; };
  Event.prototype.stopImmediatePropagation = function () { this.__stopped = true; };

  function Listeners() { this.__listeners = {}; }
  Listeners.prototype.addEventListener = function (type, fn) {
    if (fn === null || fn === undefined) return;
    var list = this.__listeners[type] || (this.__listeners[type] = []);
    if (list.indexOf(fn) < 0) list.push(fn);
  };
  Listeners.prototype.removeEventListener = function (type, fn) {
    var list = this.__listeners[type];
    if (list) { var at = list.indexOf(fn); if (at >= 0) list.splice(at, 1); }
  };
  // Hands the event to this set's listeners; false when one called preventDefault.
  Listeners.prototype.dispatchEvent = function (e) {
    if (e.target === null || e.target === undefined) e.target = this;
    e.currentTarget = this;
    var list = (this.__listeners[e.type] || []).slice();
    for (var i = 0; i < list.length; i++) {
      try {
        if (typeof list[i] === 'function') list[i].call(this, e);
        else if (list[i] && typeof list[i].handleEvent === 'function') list[i].handleEvent(e);
      } catch (err) {
        report(err);
      }
    }
    return !e.defaultPrevented;
  };

  var win = new Listeners();
  var doc = new Listeners();
  doc.title = '';
  doc.body = null;
  doc.head = null;
  doc.markup = '';

  var clock = new KRClock(KR.now());
  clock.onError = report;

  // Controllers as the web's gamepad list.
  var padAt = [];
  var padWhich = [];

  function gamepads() {
    var list = [];
    if (typeof KR.pads !== 'function') return list;
    var n = KR.pads();
    for (var i = 0; i * PAD < n.length; i++) {
      var at = i * PAD;
      var which = n[at];
      if (which === 0) { padAt[i] = null; padWhich[i] = 0; list.push(null); continue; }
      var pad = padAt[i];
      if (!pad || padWhich[i] !== which) {
        var buttons = [];
        for (var b = 0; b < 17; b++) buttons.push({ pressed: false, touched: false, value: 0 });
        var id = KR.padId(i);
        pad = { index: i, id: id === undefined ? '' : String(id), connected: true, mapping: '', timestamp: 0,
                axes: [0, 0, 0, 0], buttons: buttons, vibrationActuator: null, hapticActuators: [] };
        padAt[i] = pad;
        padWhich[i] = which;
      }
      pad.mapping = n[at + 1] !== 0 ? 'standard' : '';
      pad.timestamp = KR.now();
      for (var k = 0; k < 17; k++) {
        var value = n[at + 2 + k];
        pad.buttons[k].value = value;
        pad.buttons[k].pressed = value > PRESSED;
        pad.buttons[k].touched = value > 0;
      }
      for (var a = 0; a < 4; a++) pad.axes[a] = n[at + 19 + a];
      list.push(pad);
    }
    return list;
  }

  var storage = {
    getItem: function (k) {
      var v = KR.kept(String(k));
      return v === null || v === undefined ? null : String(v);
    },
    setItem: function (k, v) { KR.keep(String(k), String(v)); },
    removeItem: function (k) { KR.keep(String(k), null); },
    clear: function () {},
  };

  var mouseAt = { x: 0, y: 0 };

  function sendPointer(target, type, fields) {
    var e = new Event(type, fields);
    e.target = target;
    var path = [target, doc, win];
    for (var i = 0; i < path.length; i++) {
      if (i > 0 && path[i] === path[i - 1]) continue;
      path[i].dispatchEvent(e);
      if (e.__stopped) break;
    }
    return e.defaultPrevented;
  }

  var KRHost = {
    page: function (markup) {
      doc.markup = String(markup);
      var title = /<title>([^<]*)<\/title>/i.exec(doc.markup);
      if (title) doc.title = title[1];
    },
    tick: function (now) {
      clock.tick(now, global);
      if (global.KRMenus && typeof global.KRMenus.frame === 'function') {
        try { global.KRMenus.frame(); } catch (e) { report(e); }
      }
    },
    key: function (type, key, code, repeat) {
      var e = new Event(type, { key: key, code: code, repeat: !!repeat,
                                altKey: false, ctrlKey: false, metaKey: false, shiftKey: false });
      win.dispatchEvent(e);
      return e.defaultPrevented;
    },
    pad: function (type, i) {
      var pad;
      if (type === 'gamepadconnected') {
        pad = gamepads()[i] || null;
      } else {
        pad = padAt[i] || null;
        if (pad) pad.connected = false;
      }
      return win.dispatchEvent(new Event(type, { gamepad: pad }));
    },
    event: function (type) { return win.dispatchEvent(new Event(type)); },
    pointer: function (kind, x, y, button, buttons, dx, dy) {
      var target = doc.body || doc;
      var fields = {
        clientX: x, pageX: x, screenX: x, offsetX: x, x: x,
        clientY: y, pageY: y, screenY: y, offsetY: y, y: y,
        movementX: x - mouseAt.x, movementY: y - mouseAt.y,
        button: button, buttons: buttons, pointerId: 1, isPrimary: true, width: 1, height: 1,
        pressure: buttons ? 0.5 : 0, altKey: false, ctrlKey: false, metaKey: false, shiftKey: false, detail: 1,
      };
      mouseAt = { x: x, y: y };
      function send(type, extra) {
        var f = {};
        for (var k in fields) f[k] = fields[k];
        if (type.indexOf('pointer') === 0 || type === 'click' || type === 'contextmenu') f.pointerType = 'mouse';
        if (extra) for (var m in extra) f[m] = extra[m];
        return sendPointer(target, type, f);
      }
      var taken = false;
      if (kind === 'down') { taken = send('pointerdown') | taken; taken = send('mousedown') | taken; }
      else if (kind === 'move') { taken = send('pointermove') | taken; taken = send('mousemove') | taken; }
      else if (kind === 'up') {
        taken = send('pointerup') | taken;
        taken = send('mouseup') | taken;
        taken = send(button === 2 ? 'contextmenu' : 'click') | taken;
      } else if (kind === 'wheel') {
        taken = send('wheel', { deltaX: dx || 0, deltaY: dy || 0, deltaZ: 0, deltaMode: 0 }) | taken;
      }
      return !!taken;
    },
    waiting: function () { return clock.waiting(); },
    clock: clock,
    doc: doc,
  };

  var globals = {
    window: global,
    self: global,
    globalThis: global,
    document: doc,
    Event: Event,
    KeyboardEvent: Event,
    CustomEvent: Event,
    addEventListener: function (type, fn) { win.addEventListener(type, fn); },
    removeEventListener: function (type, fn) { win.removeEventListener(type, fn); },
    dispatchEvent: function (e) { return win.dispatchEvent(e); },
    setTimeout: function (fn, ms) { return clock.timer(fn, ms, Array.prototype.slice.call(arguments, 2), false); },
    setInterval: function (fn, ms) { return clock.timer(fn, ms, Array.prototype.slice.call(arguments, 2), true); },
    clearTimeout: function (id) { clock.cancel(id); },
    clearInterval: function (id) { clock.cancel(id); },
    requestAnimationFrame: function (fn) { return clock.frame(fn); },
    cancelAnimationFrame: function (id) { clock.unframe(id); },
    queueMicrotask: function (fn) { Promise.resolve().then(function () { fn(); }); },
    performance: { now: function () { return KR.now(); }, mark: function () {}, measure: function () {} },
    console: {
      log: function () { KR.log('log', Array.prototype.map.call(arguments, show).join(' ')); },
      info: function () { KR.log('info', Array.prototype.map.call(arguments, show).join(' ')); },
      debug: function () { KR.log('debug', Array.prototype.map.call(arguments, show).join(' ')); },
      warn: function () { KR.log('warn', Array.prototype.map.call(arguments, show).join(' ')); },
      error: function () { KR.log('error', Array.prototype.map.call(arguments, show).join(' ')); },
      trace: function () {}, table: function () {}, group: function () {}, groupEnd: function () {},
    },
    localStorage: storage,
    navigator: {
      userAgent: 'Mozilla/5.0 (Kestrune) ' + (KR.platform || ''),
      platform: KR.platform || '',
      hardwareConcurrency: KR.cores || 4,
      getGamepads: gamepads,
      vibrate: function () { return false; },
    },
    KRHost: KRHost,
  };
  for (var name in globals) {
    Object.defineProperty(global, name, { value: globals[name], writable: true, configurable: true, enumerable: false });
  }
  global.parent = global;
  global.top = global;
})(globalThis);
