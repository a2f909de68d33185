// Stand-ins for what the page host gives host/page.js before it runs: a KR whose state the tests
// set and read (FAKE), a page clock that keeps timers and animation frames, and canvas contexts
// that only remember how they were made. KR checks its arguments as the native one does, so a
// wrong kind of argument fails here too.
(function (g) {
  "use strict";

  const FAKE = {
    now: 1000,
    log: [],
    kept: new Map(),
    keeps: 0,
    files: {},
    reads: [],
    places: [], // null for a free place, else { which, standard, buttons, axes, name, shakes, triggers }
    rumble: [],
    screen: [1280, 720, 1],
    lines(kind) {
      return this.log.filter((l) => l[0] === kind).map((l) => l[1]);
    },
    place(which, name, extra) {
      const p = { which, name, standard: 1, buttons: new Array(17).fill(0), axes: [0, 0, 0, 0], shakes: false, triggers: false };
      return Object.assign(p, extra || {});
    },
  };

  function text(v) {
    if (typeof v !== "string") throw new TypeError("not a string");
    return v;
  }
  function number(v) {
    if (typeof v !== "number") throw new TypeError("not a number");
    return v;
  }
  function index(v) {
    const n = Math.trunc(number(v));
    if (n < 0) throw new RangeError("negative index");
    return Number.isNaN(n) ? 0 : n;
  }
  function need(args, n) {
    if (args.length < n) throw new TypeError("missing argument");
  }

  g.FAKE = FAKE;
  // An engine may hold a browser global behind a getter; host/page.js must replace it.
  Object.defineProperty(g, "performance", { get: () => ({ now: () => -1 }), configurable: true });
  g.KR = {
    now: () => FAKE.now,
    log(kind, line) {
      need(arguments, 2);
      FAKE.log.push([text(kind), text(line)]);
    },
    kept(key) {
      need(arguments, 1);
      const k = text(key);
      return FAKE.kept.has(k) ? FAKE.kept.get(k) : undefined;
    },
    keep(key, value) {
      need(arguments, 2);
      const k = text(key);
      if (value === null || value === undefined) FAKE.kept.delete(k);
      else FAKE.kept.set(k, text(value));
      FAKE.keeps++;
    },
    screen: () => FAKE.screen.slice(),
    pads() {
      const out = [];
      for (const p of FAKE.places) {
        if (!p) out.push(...new Array(23).fill(0));
        else out.push(p.which, p.standard, ...p.buttons, ...p.axes);
      }
      return out;
    },
    padId(i) {
      need(arguments, 1);
      const p = FAKE.places[index(i)];
      return p ? p.name : undefined;
    },
    padShakes(i) {
      need(arguments, 1);
      const p = FAKE.places[index(i)];
      return !!(p && p.shakes);
    },
    padTriggers(i) {
      need(arguments, 1);
      const p = FAKE.places[index(i)];
      return !!(p && p.shakes && p.triggers);
    },
    padRumble(i, strong, weak, ms, left, right) {
      need(arguments, 6);
      FAKE.rumble.push([index(i), number(strong), number(weak), number(ms), number(left), number(right)]);
    },
    read(url) {
      need(arguments, 1);
      if (url.includes("\0")) throw new TypeError("a NUL in a text");
      FAKE.reads.push(text(url));
      return Object.prototype.hasOwnProperty.call(FAKE.files, url) ? FAKE.files[url] : undefined;
    },
    gpu: "a test machine",
    gpuVendor: "Kestrune",
    cores: 0,
    platform: "linux x86_64",
    hash: "",
    page: "menu",
  };

  // The page clock: timers due by time, frame callbacks run once at the next tick.
  function KRClock(now) {
    this.now = now;
    this.next = 1;
    this.timers = [];
    this.frames = [];
    this.onError = null;
  }
  KRClock.prototype = {
    timer(fn, ms, args, every) {
      if (typeof fn !== "function") return 0;
      const d = Math.max(0, +ms || 0);
      const id = this.next++;
      this.timers.push({ id, at: this.now + d, fn, args: args || [], every: every ? Math.max(1, d) : 0, gone: false });
      return id;
    },
    cancel(id) {
      for (const t of this.timers) if (t.id === id) t.gone = true;
    },
    frame(fn) {
      const id = this.next++;
      this.frames.push({ id, fn });
      return id;
    },
    unframe(id) {
      for (const f of this.frames) if (f.id === id) f.fn = null;
    },
    call(fn, self, args) {
      try {
        fn.apply(self, args);
      } catch (e) {
        if (!this.onError) throw e;
        this.onError(e);
      }
    },
    tick(now, self) {
      this.now = now;
      for (let n = 0; n < 64; n++) {
        let due = null;
        for (const t of this.timers) {
          if (!t.gone && t.at <= now && (!due || t.at < due.at || (t.at === due.at && t.id < due.id))) due = t;
        }
        if (!due) break;
        if (due.every) due.at += due.every * Math.max(1, Math.ceil((now - due.at + 1) / due.every));
        else due.gone = true;
        this.call(due.fn, self, due.args);
      }
      this.timers = this.timers.filter((t) => !t.gone);
      const frames = this.frames;
      this.frames = [];
      for (const f of frames) if (f.fn) this.call(f.fn, self, [now]);
    },
    waiting() {
      return this.timers.length + this.frames.length;
    },
  };
  g.KRClock = KRClock;

  g.KRCanvas2D = function (canvas, options) {
    this.canvas = canvas;
    this.options = options;
    this.resized = 0;
  };
  g.KRCanvas2D.prototype.__resize = function () {
    this.resized++;
  };
  g.KRNullGL = function (canvas, options) {
    return { canvas, options, gl: true };
  };
})(this);
