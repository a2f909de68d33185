// The Web Audio surface a page sees. Nothing sounds here: every node, connection, value, schedule,
// start and stop becomes a numbered sound command for the native mixer (KR.audio), and a buffer's
// samples go once through KR.audioBuffer. Without those members everything still answers and
// nothing is sent. Nothing here throws for the page's sake.
(function (global) {
  "use strict";

  const NODE = 1, CONNECT = 2, VALUE = 3, EVENT = 4, START = 5, STOP = 6, SET = 7, DROP = 8;
  const GAIN = 1, OSC = 2, BIQUAD = 3, DELAY = 4, SOURCE = 5, PAN = 6;
  const SET_AT = 0, LINEAR = 1, EXPONENTIAL = 2, TARGET = 3;
  const WAVES = { sine: 0, square: 1, sawtooth: 2, triangle: 3 };
  const FILTERS = { lowpass: 0, bandpass: 1 };
  const P_TYPE = 0, P_LOOP = 1, P_BUFFER = 2;
  const RUNNING = "running";
  const has = (table, name) => typeof name === "string" && Object.prototype.hasOwnProperty.call(table, name);

  // A number from what the page gave, as unary plus reads it, but NaN where that would throw
  // (a symbol, a BigInt, an object whose valueOf throws): nothing here throws for the page's sake.
  function num(v) {
    if (typeof v === "number") return v;
    try {
      return +v;
    } catch (e) {
      return NaN;
    }
  }

  // Node and buffer ids grow for the life of the runtime, across every AudioContext.
  let ids = 1;
  let bufs = 1;

  function send(op, a, b, c, d, e, f) {
    const kr = global.KR;
    if (!kr || typeof kr.audio !== "function") return;
    kr.audio(op, a || 0, b || 0, c || 0, d || 0, e || 0, f || 0);
  }

  // Tells the mixer when the page no longer holds a node. No node object holds another node, so a
  // node the page lets go becomes collectable at once.
  const gone = typeof FinalizationRegistry === "function"
    ? new FinalizationRegistry((id) => send(DROP, id))
    : null;

  function hidden(obj, name, value) {
    Object.defineProperty(obj, name, { value, writable: true, configurable: true, enumerable: false });
  }

  // ---- parameters ----

  function Param(node, index, value) {
    hidden(this, "__n", node);
    hidden(this, "__p", index);
    hidden(this, "__v", value);
  }
  Object.defineProperty(Param.prototype, "value", {
    get() { return this.__v; },
    set(v) {
      v = num(v);
      if (Number.isNaN(v)) return;
      this.__v = v;
      send(VALUE, this.__n, this.__p, v);
    },
    enumerable: true,
    configurable: true,
  });
  Object.assign(Param.prototype, {
    setValueAtTime(v, t) {
      v = num(v);
      if (!Number.isNaN(v)) this.__v = v;
      send(EVENT, this.__n, this.__p, SET_AT, v, num(t));
      return this;
    },
    linearRampToValueAtTime(v, t) {
      send(EVENT, this.__n, this.__p, LINEAR, num(v), num(t));
      return this;
    },
    exponentialRampToValueAtTime(v, t) {
      send(EVENT, this.__n, this.__p, EXPONENTIAL, num(v), num(t));
      return this;
    },
    setTargetAtTime(v, t, c) {
      send(EVENT, this.__n, this.__p, TARGET, num(v), num(t), num(c));
      return this;
    },
    cancelScheduledValues() { return this; },
  });

  // ---- nodes ----

  const nodeProto = {
    connect(to) {
      if (to !== null && typeof to === "object" && typeof to.__id === "number") send(CONNECT, this.__id, to.__id);
      return to;
    },
    disconnect() {},
    addEventListener() {},
    removeEventListener() {},
  };

  function typed(table) {
    const p = Object.create(nodeProto);
    Object.defineProperty(p, "type", {
      get() { return this.__type; },
      set(name) {
        if (!has(table, name)) return;
        this.__type = name;
        send(SET, this.__id, P_TYPE, table[name]);
      },
      enumerable: true,
      configurable: true,
    });
    return p;
  }

  function start(when, offset) {
    const buffer = this.__buffer;
    if (buffer) {
      if (!buffer.__sent) {
        buffer.__sent = true;
        const kr = global.KR;
        if (kr && typeof kr.audioBuffer === "function") kr.audioBuffer(buffer.__id, buffer.__data);
      }
      send(SET, this.__id, P_BUFFER, buffer.__id);
    }
    send(START, this.__id, when === undefined || when === null ? -1 : num(when), num(offset) || 0);
  }
  function stop(when) {
    send(STOP, this.__id, when === undefined || when === null ? -1 : num(when));
  }
  const playing = { start, stop, onended: null };

  const oscProto = Object.assign(typed(WAVES), playing);
  const biquadProto = typed(FILTERS);
  const sourceProto = Object.assign(Object.create(nodeProto), playing);
  Object.defineProperty(sourceProto, "loop", {
    get() { return this.__loop; },
    set(v) {
      this.__loop = !!v;
      send(SET, this.__id, P_LOOP, this.__loop ? 1 : 0);
    },
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(sourceProto, "buffer", {
    get() { return this.__buffer; },
    set(v) { this.__buffer = v === undefined ? null : v; },
    enumerable: true,
    configurable: true,
  });

  // Makes a node of a kind with its parameters (name and default, in index order); nothing is sent
  // for the defaults, which the mixer knows.
  function makeNode(context, proto, kind, params, a) {
    const node = Object.create(proto);
    node.context = context;
    const id = ids++;
    hidden(node, "__id", id);
    send(NODE, id, kind, a);
    if (gone) gone.register(node, id);
    params.forEach(([name, value], index) => { node[name] = new Param(id, index, value); });
    return node;
  }

  // ---- buffers ----

  function AudioBuffer(length, rate) {
    this.numberOfChannels = 1;
    this.length = length;
    this.sampleRate = rate;
    this.duration = length / rate;
    hidden(this, "__id", bufs++);
    hidden(this, "__data", new Float32Array(length));
    hidden(this, "__sent", false);
  }
  AudioBuffer.prototype.getChannelData = function () { return this.__data; };

  // A buffer's length: whole, never negative, and small enough to allocate (at most 2^26 samples,
  // over twenty minutes at 48 kHz) so that a bad size never throws.
  function bufferLength(v) {
    const n = (num(v)) | 0;
    return n > 0 ? Math.min(n, 1 << 26) : 0;
  }

  // ---- the context ----

  function pageSeconds(kr) {
    return typeof kr.now === "function" ? kr.now() / 1000 : 0;
  }

  function AudioContext() {
    const kr = global.KR || {};
    this.sampleRate = typeof kr.audioRate === "number" ? kr.audioRate : 48000;
    this.state = RUNNING;
    hidden(this, "__t0", typeof kr.audioTime === "function" ? 0 : pageSeconds(kr));
    const destination = Object.create(nodeProto);
    destination.context = this;
    hidden(destination, "__id", 0);
    this.destination = destination;
  }
  Object.defineProperty(AudioContext.prototype, "currentTime", {
    get() {
      const kr = global.KR || {};
      if (typeof kr.audioTime === "function") return kr.audioTime();
      return pageSeconds(kr) - this.__t0;
    },
    enumerable: true,
    configurable: true,
  });
  Object.assign(AudioContext.prototype, {
    resume() { this.state = RUNNING; return Promise.resolve(); },
    suspend() { return Promise.resolve(); },
    close() { this.state = "closed"; return Promise.resolve(); },
    createGain() { return makeNode(this, nodeProto, GAIN, [["gain", 1]], 0); },
    createOscillator() {
      const node = makeNode(this, oscProto, OSC, [["frequency", 440], ["detune", 0]], 0);
      hidden(node, "__type", "sine");
      return node;
    },
    createBiquadFilter() {
      const node = makeNode(this, biquadProto, BIQUAD, [["frequency", 350], ["Q", 1], ["detune", 0], ["gain", 0]], 0);
      hidden(node, "__type", "lowpass");
      return node;
    },
    createDelay(max) {
      return makeNode(this, nodeProto, DELAY, [["delayTime", 0]], max === undefined || max === null ? 1 : num(max));
    },
    createStereoPanner() { return makeNode(this, nodeProto, PAN, [["pan", 0]], 0); },
    createBuffer(channels, length, rate) { return new AudioBuffer(bufferLength(length), rate); },
    createBufferSource() {
      const node = makeNode(this, sourceProto, SOURCE, [["playbackRate", 1]], 0);
      hidden(node, "__loop", false);
      hidden(node, "__buffer", null);
      return node;
    },
  });

  Object.defineProperty(global, "AudioContext", { value: AudioContext, writable: true, configurable: true, enumerable: false });
})(globalThis);
