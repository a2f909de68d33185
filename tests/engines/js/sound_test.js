// The synthesiser on a recording Web Audio context: effects, routes, volumes and the song writer.
const M3 = window.Mur3D;

function Param(v) { this.value = v; this.events = []; }
['setValueAtTime', 'linearRampToValueAtTime', 'exponentialRampToValueAtTime', 'setTargetAtTime'].forEach(function (n) {
  Param.prototype[n] = function () { this.events.push([n].concat(Array.from(arguments))); return this; };
});
function node(kind, params) {
  const n = {
    kind: kind, out: [],
    connect(d) { this.out.push(d); return d; },
    start() { this.started = Array.from(arguments); },
    stop() { this.stopped = Array.from(arguments); },
  };
  for (const p of params) n[p] = new Param(0);
  return n;
}
function FakeAudio() {
  this.currentTime = 0;
  this.sampleRate = 8000;
  this.state = 'running';
  this.destination = node('destination', []);
}
FakeAudio.prototype.createGain = function () { const g = node('gain', ['gain']); g.gain.value = 1; return g; };
FakeAudio.prototype.createOscillator = function () { return node('osc', ['frequency', 'detune']); };
FakeAudio.prototype.createBiquadFilter = function () { return node('filter', ['frequency', 'Q']); };
FakeAudio.prototype.createDelay = function () { return node('delay', ['delayTime']); };
FakeAudio.prototype.createStereoPanner = function () { return node('panner', ['pan']); };
FakeAudio.prototype.createBufferSource = function () { return node('source', ['playbackRate']); };
FakeAudio.prototype.createBuffer = function (ch, n) { const d = new Float32Array(n); return { length: n, getChannelData: () => d }; };

window.AudioContext = FakeAudio;

Check.test('without Web Audio every call is silent', function () {
  // A browser without it (the page host gives every page one).
  window.AudioContext = undefined;
  const s = new M3.Synth();
  s.start();
  Check.eq([s.ac, s.play('ok'), s.note(0, 440, 1, 'sine', 1), s.song({})], [null, false, null, null]);
  const d = s.drone('noise');
  d.set(100, 200, 0.5);
  d.stop();
  window.AudioContext = FakeAudio;
});

Check.test('effects go to the effects bus, or through a route by pan and loudness', function () {
  const s = new M3.Synth();
  s.start();
  Check.eq([s.master.gain.value, s.echo.delayTime.value, s.noiseBuf.length], [0.8, 0.33, 8000]);
  Check.near([s.musicBus.gain.value, s.sfxBus.gain.value], [Math.pow(0.6, 1.5) * 0.55, Math.pow(0.8, 1.5) * 0.9], 1e-9);
  s.volume(1, 0);
  Check.eq([s.musicBus.gain.value, s.sfxBus.gain.value], [0.55, 0]);
  const notes = [];
  const note = s.note.bind(s);
  s.note = function (t, f, dur, type, vol, dest, attack, cutoff) { const g = note(t, f, dur, type, vol, dest, attack, cutoff); notes.push([t, f, dur, type, vol, g.out[0]]); return g; };
  s.ac.currentTime = 2;
  Check.eq(s.play('ok'), true);
  Check.eq(notes.map((n) => n.slice(1, 5)), [[660, 0.1, 'sine', 0.1], [990, 0.14, 'sine', 0.1]]);
  Check.near(notes.map((n) => n[0]), [2.01, 2.06], 1e-9);
  Check.ok(notes[0][5] === s.sfxBus, 'into the effects bus');
  Check.eq(s.play('move', 0, 0.05), false, 'too far off to hear');
  Check.eq(notes.length, 2);
  Check.eq(s.play('move', 1, 1), true);
  const r = s.routes[8 * 6 + 5];
  Check.ok(r && notes[2][5] === r.gain, 'through the route of pan index 8, loudness 5');
  Check.eq([r.gain.gain.value, r.pan.pan.value, r.pan.out[0] === s.sfxBus], [1, 1, true]);
  s.play('move', -1, 0.5);
  Check.near([s.routes[0 * 6 + 3].gain.gain.value, s.routes[3].pan.pan.value], [Math.pow(0.6, 1.4), -1], 1e-9, 'pan -1, loudness 3');
  s.define('zap', function (synth, t) { synth.note(t, 123, 0.1, 'square', 0.2); });
  s.play('zap');
  Check.eq(notes[notes.length - 1].slice(1, 5), [123, 0.1, 'square', 0.2]);
  // A note's envelope: up in the attack, down to 0.0008 at its end, stopped 0.05 s after.
  const g = note(5, 440, 0.5, 'square', 0.3, null, 0.01, 1000);
  Check.eq(g.gain.events, [['setValueAtTime', 0, 5], ['linearRampToValueAtTime', 0.3, 5.01], ['exponentialRampToValueAtTime', 0.0008, 5.5]]);
});

// The notes a song schedules in its first `secs` seconds, as [step, kind, midi note or 0, volume].
function songNotes(o, secs) {
  const s = new M3.Synth();
  s.start();
  const got = [];
  const midi = (f) => Math.round(69 + 12 * Math.log2(f / 440));
  s.note = function (t, f, dur, type, vol) { got.push([t, type, midi(f), vol]); return null; };
  s.noise = function (t) { got.push([t, 'hat', 0, 0.08]); return null; };
  s.kick = function (t) { got.push([t, 'kick', 0, 0.5]); };
  const tune = s.song(o);
  for (let i = 0; i < secs * 1000 / 60; i++) {
    s.ac.currentTime += 0.06;
    Env.advance(60, 60);
  }
  s.stopSong();
  for (const n of got) n[0] = Math.round((n[0] - tune.t0) / (tune.beat / 2));
  return { tune: tune, notes: got };
}

Check.test('a song written from a seed', function () {
  const { tune, notes } = songNotes({ seed: 3 }, 30);
  Check.eq([tune.beat, tune.prog, tune.root], [0.6, [0, 7, 9, 5], 50]);
  const at = (k) => notes.filter((n) => n[0] === k);
  // Step 0: bass at root - 12, the arpeggio's first tone, the pad's three notes, a kick.
  Check.eq(at(0), [[0, 'triangle', 38, 0.32], [0, 'square', 62, 0.05], [0, 'sawtooth', 50, 0.022], [0, 'sawtooth', 54, 0.022],
    [0, 'sawtooth', 57, 0.022], [0, 'kick', 0, 0.5]]);
  Check.eq(at(1), [[1, 'square', 66, 0.05], [1, 'hat', 0, 0.08]]);
  Check.eq(at(6).map((n) => n[1]), ['triangle', 'square'], 'bass on step 6 too');
  // Bar 2 is the chord 9 with its minor third.
  Check.eq(at(16).filter((n) => n[1] === 'sawtooth').map((n) => n[2]), [59, 62, 66]);
  const leads = notes.filter((n) => n[3] === 0.09);
  Check.ok(leads.length > 0 && leads.every((n) => n[0] >= 32 && n[0] % 2 === 0), 'the lead from step 32, on even steps');
  Check.ok(leads.every((n) => [0, 2, 4, 7, 9].indexOf((n[2] - 74 + 120) % 12) >= 0), 'the lead keeps to the scale');
  Check.eq(songNotes({ seed: 3 }, 30).notes, notes, 'the same seed writes the same song');
  Check.ok(JSON.stringify(songNotes({ seed: 8 }, 30).notes) !== JSON.stringify(notes), 'another seed another song');
});

Check.test('a calm song', function () {
  const { tune, notes } = songNotes({ seed: 1, calm: true, tempo: 120, prog: [2, 4] }, 30);
  Check.near(tune.beat, 60 / 84, 1e-12, 'at most 84 beats a minute');
  Check.eq(notes.filter((n) => n[1] === 'kick' || n[1] === 'hat' || n[3] === 0.09), [], 'no drums, no lead');
  Check.ok(notes.filter((n) => n[1] === 'square').every((n) => n[0] % 2 === 0), 'the arpeggio on every other step');
  Check.ok(notes.filter((n) => n[1] === 'triangle').every((n) => n[0] % 8 === 0 || n[0] % 8 === 4), 'no bass on step 6');
  Check.eq(notes.filter((n) => n[0] === 0 && n[1] === 'sawtooth').map((n) => n[2]), [52, 55, 59], 'chord 2, minor');
  Check.eq(notes.filter((n) => n[0] === 8 && n[1] === 'sawtooth').map((n) => n[2]), [54, 57, 61], 'chord 4, minor');
});

Check.test('drones set values and stop', function () {
  const s = new M3.Synth();
  s.start();
  const d = s.drone('engine');
  d.set(80, 600, 0.4);
  d.stop();
  Env.advance(400, 100);
  Check.ok(s.ac !== null, 'made');
});
