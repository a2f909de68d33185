// The Web Audio surface (host/audio.js): what the page sees, and the sound commands it sends.
"use strict";
(function () {
  const { test, eq, ok, near, noThrow } = Check;
  const NODE = 1, CONNECT = 2, VALUE = 3, EVENT = 4, START = 5, STOP = 6, SET = 7, DROP = 8;

  function setup(rate) {
    const g = HostPage.page(rate ? { rate } : {}, ["audio.js"]);
    const host = g.__host;
    return { g, ctx: new g.AudioContext(), sent: host.calls.audio, buffers: host.calls.buffers, clock: host.clock };
  }

  // audio_reference.json: Debian Chromium's answers for the same members (make_audio_reference.sh).
  test("defaults and type names as a browser has them", () => {
    const ref = JSON.parse(readText(SOURCE_DIR + "/tests/fixtures/host/audio_reference.json"));
    const { ctx } = setup(48000);
    const values = (node, names) => Object.fromEntries(names.map((n) => [n, node[n].value]));
    eq(values(ctx.createGain(), ["gain"]), ref.gain);
    const osc = ctx.createOscillator(), biquad = ctx.createBiquadFilter(), src = ctx.createBufferSource();
    eq(Object.assign(values(osc, ["frequency", "detune"]), { type: osc.type }), ref.oscillator);
    eq(Object.assign(values(biquad, ["Q", "detune", "frequency", "gain"]), { type: biquad.type }), ref.biquad);
    eq(values(ctx.createDelay(), ["delayTime"]), ref.delay);
    eq(values(ctx.createStereoPanner(), ["pan"]), ref.panner);
    eq(Object.assign(values(src, ["playbackRate"]), { buffer: src.buffer, loop: src.loop }), ref.source);
    eq(osc.onended, ref.oscillatorOnended);
    osc.type = "sawtooth"; osc.type = "nonsense";
    eq(osc.type, ref.oscillatorTypeAfterBadName);
    biquad.type = "bandpass"; biquad.type = "nonsense";
    eq(biquad.type, ref.biquadTypeAfterBadName);
    const b = ctx.createBuffer(1, 100.7, 48000);
    eq({ duration: b.duration, length: b.length, sampleRate: b.sampleRate }, ref.buffer);
    const gain = ctx.createGain();
    eq(osc.connect(gain) === gain, ref.connectReturnsItsArgument);
    const p = gain.gain;
    eq(p.setValueAtTime(0.3, 1) === p && p.linearRampToValueAtTime(1, 2) === p && p.exponentialRampToValueAtTime(1, 3) === p &&
      p.setTargetAtTime(0, 4, 0.1) === p && p.cancelScheduledValues(0) === p, ref.paramMethodsReturnTheParam);
  });

  test("without sound members: rate 48000, the page clock from creation, nothing sent", () => {
    const { g, ctx, sent } = setup();
    g.__host.clock.now = 1000;
    const c = new g.AudioContext();
    eq([c.sampleRate, c.currentTime, c.state], [48000, 0, "running"]);
    g.__host.clock.now = 3500;
    eq(c.currentTime, 2.5);
    noThrow(() => {
      const o = c.createOscillator(), s = c.createBufferSource();
      s.buffer = c.createBuffer(1, 4, 48000);
      o.connect(c.destination); o.frequency.value = 220; o.start(); s.start(); o.stop(1); s.loop = true;
    });
    eq(sent, []);
    ok(ctx instanceof g.AudioContext);
  });

  test("with sound members: the output's rate and the sound clock", () => {
    const { ctx, clock } = setup(44100);
    clock.audio = 12.25;
    eq([ctx.sampleRate, ctx.currentTime], [44100, 12.25]);
  });

  test("nodes are numbered across contexts and announced; defaults are not sent", () => {
    const { g, ctx, sent } = setup(48000);
    ctx.createGain(); ctx.createOscillator(); ctx.createBiquadFilter(); ctx.createDelay(); ctx.createDelay(0);
    ctx.createDelay(2.5); ctx.createStereoPanner(); ctx.createBufferSource();
    new g.AudioContext().createGain();
    eq(sent, [[NODE, 1, 1, 0, 0, 0, 0], [NODE, 2, 2, 0, 0, 0, 0], [NODE, 3, 3, 0, 0, 0, 0], [NODE, 4, 4, 1, 0, 0, 0],
      [NODE, 5, 4, 0, 0, 0, 0], [NODE, 6, 4, 2.5, 0, 0, 0], [NODE, 7, 6, 0, 0, 0, 0], [NODE, 8, 5, 0, 0, 0, 0],
      [NODE, 9, 1, 0, 0, 0, 0]]);
  });

  test("connections: to nodes and the destination, chained; a parameter has no id", () => {
    const { ctx, sent } = setup(48000);
    const osc = ctx.createOscillator(), gain = ctx.createGain(), lfo = ctx.createOscillator();
    sent.length = 0;
    eq(osc.connect(ctx.destination) === ctx.destination, true);
    osc.connect(gain).connect(ctx.destination);
    lfo.connect(gain.gain);
    noThrow(() => { osc.connect(null); osc.connect(); osc.disconnect(); });
    eq(sent, [[CONNECT, 1, 0, 0, 0, 0, 0], [CONNECT, 1, 2, 0, 0, 0, 0], [CONNECT, 2, 0, 0, 0, 0, 0]]);
  });

  test("types and loop are sent as numbers; bad names are ignored", () => {
    const { ctx, sent } = setup(48000);
    const osc = ctx.createOscillator(), biquad = ctx.createBiquadFilter(), src = ctx.createBufferSource();
    sent.length = 0;
    osc.type = "sawtooth"; osc.type = "nonsense"; osc.type = "toString";
    biquad.type = "bandpass"; biquad.type = "highpass";
    src.loop = 1; src.loop = false;
    eq([osc.type, biquad.type, src.loop], ["sawtooth", "bandpass", false]);
    eq(sent, [[SET, 1, 0, 2, 0, 0, 0], [SET, 2, 0, 1, 0, 0, 0], [SET, 3, 1, 1, 0, 0, 0], [SET, 3, 1, 0, 0, 0, 0]]);
  });

  test("parameter values and schedules", () => {
    const { ctx, sent } = setup(48000);
    const biquad = ctx.createBiquadFilter(), gain = ctx.createGain();
    sent.length = 0;
    biquad.gain.value = "6";
    eq(biquad.gain.value, 6);
    gain.gain.value = "loud";
    gain.gain.value = NaN;
    eq(gain.gain.value, 1, "text that is no number leaves the value");
    gain.gain.setValueAtTime(0.3, 1);
    eq(gain.gain.value, 0.3, "set at a time changes value at once");
    gain.gain.linearRampToValueAtTime(0.8, 2);
    eq(gain.gain.value, 0.3, "a ramp leaves value alone");
    gain.gain.exponentialRampToValueAtTime(0.5, 3);
    biquad.Q.setTargetAtTime(4, 1.5, 0.2);
    gain.gain.cancelScheduledValues(0);
    eq(sent, [[VALUE, 1, 3, 6, 0, 0, 0], [EVENT, 2, 0, 0, 0.3, 1, 0], [EVENT, 2, 0, 1, 0.8, 2, 0],
      [EVENT, 2, 0, 2, 0.5, 3, 0], [EVENT, 1, 1, 3, 4, 1.5, 0.2]]);
  });

  test("start and stop", () => {
    const { ctx, sent } = setup(48000);
    const a = ctx.createBufferSource(), b = ctx.createOscillator();
    sent.length = 0;
    a.start(); a.start(2, 0.5); a.start(null, NaN); b.stop(); b.stop(3); b.start("1.5");
    eq(sent, [[START, 1, -1, 0, 0, 0, 0], [START, 1, 2, 0.5, 0, 0, 0], [START, 1, -1, 0, 0, 0, 0],
      [STOP, 2, -1, 0, 0, 0, 0], [STOP, 2, 3, 0, 0, 0, 0], [START, 2, 1.5, 0, 0, 0, 0]]);
  });

  test("a buffer is sent once, when the first source that plays it starts", () => {
    const { ctx, sent, buffers } = setup(48000);
    const buf = ctx.createBuffer(2, 3, 48000);
    eq([buf.numberOfChannels, buf.length], [1, 3]);
    ok(buf.getChannelData(0) === buf.getChannelData(1));
    buf.getChannelData(0).set([0.5, -0.25, 1]);
    const a = ctx.createBufferSource(), b = ctx.createBufferSource();
    a.buffer = buf; b.buffer = buf;
    ok(a.buffer === buf);
    sent.length = 0;
    a.start(); buf.getChannelData(0)[0] = 0.75; a.start(1); b.start();
    eq(buffers, [[1, [0.5, -0.25, 1]]]);
    eq(sent, [[SET, 1, 2, 1, 0, 0, 0], [START, 1, -1, 0, 0, 0, 0], [SET, 1, 2, 1, 0, 0, 0], [START, 1, 1, 0, 0, 0, 0],
      [SET, 2, 2, 1, 0, 0, 0], [START, 2, -1, 0, 0, 0, 0]]);
    eq(ctx.createBuffer(1, 10, 48000).__id, 2, "buffer ids count on");
  });

  test("buffer sizes are truncated and bad ones clamp instead of throwing", () => {
    const { ctx } = setup(48000);
    eq(ctx.createBuffer(2, 100.7, 48000).length, 100);
    noThrow(() => {
      eq(ctx.createBuffer(1, -5, 48000).length, 0);
      eq(ctx.createBuffer(1, NaN, 48000).length, 0);
      ok(ctx.createBuffer(1, 2e9, 48000).length <= 1 << 26);
    });
  });

  test("values that cannot be made numbers are sent as 0 or ignored, never thrown", () => {
    const { ctx, sent } = setup(48000);
    const hostile = { valueOf() { throw new Error("no"); } };
    noThrow(() => {
      const gain = ctx.createGain(), osc = ctx.createOscillator();
      sent.length = 0;
      gain.gain.value = Symbol("x"); gain.gain.value = 2n; gain.gain.setValueAtTime(hostile, 1n);
      osc.start(hostile, Symbol("y")); osc.stop(1n); ctx.createDelay(hostile); ctx.createBuffer(1, hostile, 48000);
    });
    eq(sent, [[EVENT, 1, 0, 0, 0, 0, 0], [START, 2, 0, 0, 0, 0, 0], [STOP, 2, 0, 0, 0, 0, 0], [NODE, 3, 4, 0, 0, 0, 0]]);
  });

  test("resume, suspend and close give resolved promises and keep the state as bookkeeping", () => {
    const { ctx } = setup(48000);
    ok(ctx.suspend() instanceof Promise);
    eq(ctx.state, "running");
    ctx.close();
    eq(ctx.state, "closed");
    noThrow(() => ctx.createGain(), "a closed context still makes nodes");
    ctx.resume();
    eq(ctx.state, "running");
  });

  // The page host runs each host script as a global script under its name; run them that way once.
  test("the three host scripts run as global scripts and define their names on the global object", () => {
    const before = new Set(Object.getOwnPropertyNames(globalThis));
    for (const name of ["audio.js", "canvas2d.js", "nullgl.js"]) (0, eval)(readText(SOURCE_DIR + "/host/" + name));
    const added = Object.getOwnPropertyNames(globalThis).filter((n) => !before.has(n)).sort();
    eq(added, ["AudioContext", "CanvasGradient", "CanvasPattern", "ImageData", "KRCanvas2D", "KRNullGL"]
      .filter((n) => !before.has(n)));
    ok(typeof globalThis.KRNullGL.declared === "function");
    ok(new globalThis.AudioContext().sampleRate === 48000);
  });

  test("only AudioContext is left on the global object, not enumerable", () => {
    const { g } = setup();
    const d = Object.getOwnPropertyDescriptor(g, "AudioContext");
    eq([d.writable, d.configurable, d.enumerable], [true, true, false]);
    eq(Object.keys(g).sort(), ["KR", "__host"]);
    eq(g.webkitAudioContext, undefined);
  });

  // A node the page lets go is reported with DROP once the engine collects it. When that happens is
  // the collector's business, so this waits for it where the engine lets a test ask for a collection.
  test("a node let go is dropped", () => {
    if (typeof FinalizationRegistry !== "function" || typeof std !== "object" || typeof std.gc !== "function") return;
    const { ctx, sent } = setup(48000);
    (function () { ctx.createGain(); })();
    const kept = ctx.createGain();
    std.gc();
    const drops = () => sent.filter((c) => c[0] === DROP);
    // finalizers run as jobs; the page host runs pending jobs between these turns
    return Promise.resolve().then(() => eq(drops(), [[DROP, 1, 0, 0, 0, 0, 0]], "kept node " + kept.__id + " not dropped"));
  });
})();
