// The page clock's keeper of timers and animation frames. Time does not pass by itself here:
// the page host ticks the page with the clock, and the due timers and waiting frames run then.
(function (global) {
  'use strict';

  // At most this many timer callbacks run in one tick, so a timer that keeps making another
  // timer due at once can't hold the tick forever.
  var MOST_TIMERS_A_TICK = 64;

  function KRClock(now) {
    this.now = now;
    this.next = 1;
    this.timers = [];
    this.frames = [];
    this.onError = null;
  }

  KRClock.prototype.timer = function (fn, ms, args, every) {
    if (typeof fn !== 'function') return 0;
    var d = +ms;
    if (!(d > 0)) d = 0;
    var id = this.next++;
    this.timers.push({
      id: id,
      at: this.now + d,
      fn: fn,
      args: args === undefined ? [] : args,
      every: every ? Math.max(1, d) : 0,
      gone: false,
    });
    return id;
  };

  KRClock.prototype.cancel = function (id) {
    for (var i = 0; i < this.timers.length; i++) {
      if (this.timers[i].id === id) this.timers[i].gone = true;
    }
  };

  KRClock.prototype.frame = function (fn) {
    var id = this.next++;
    this.frames.push({ id: id, fn: fn });
    return id;
  };

  KRClock.prototype.unframe = function (id) {
    for (var i = 0; i < this.frames.length; i++) {
      if (this.frames[i].id === id) this.frames[i].fn = null;
    }
  };

  KRClock.prototype.call = function (fn, self, args) {
    try {
      Function.prototype.apply.call(fn, self, args);
    } catch (e) {
      if (this.onError) this.onError(e);
      else throw e;
    }
  };

  // A tick runs the due timers earliest first, a tie going to the smaller id. Timers made
  // during the tick are due at the tick's time at the earliest and have larger ids than every
  // timer before them, so they come after all the timers that were due when it began, in the
  // order they were made; a repeating timer lands after the tick's time once it has run.
  KRClock.prototype.tick = function (now, self) {
    this.now = now;
    var made = this.timers.length;
    var due = this.timers.filter(function (t) { return !t.gone && t.at <= now; });
    due.sort(function (a, b) { return a.at - b.at || a.id - b.id; });
    var d = 0;
    for (var n = 0; n < MOST_TIMERS_A_TICK; n++) {
      var t = null;
      while (t === null && d < due.length) {
        if (!due[d].gone) t = due[d];
        d++;
      }
      while (t === null && made < this.timers.length) {
        var fresh = this.timers[made++];
        if (!fresh.gone && fresh.at <= now) t = fresh;
      }
      if (t === null) break;
      // A repeating timer moves on before it runs, past now and keeping its phase.
      if (t.every > 0) t.at += t.every * Math.max(1, Math.ceil((now - t.at + 1) / t.every));
      else t.gone = true;
      this.call(t.fn, self, t.args);
    }
    this.timers = this.timers.filter(function (t) { return !t.gone; });
    // Frames asked for while these run wait for the next tick.
    var frames = this.frames;
    this.frames = [];
    for (var i = 0; i < frames.length; i++) {
      if (frames[i].fn !== null) this.call(frames[i].fn, self, [now]);
    }
  };

  // When the earliest timer falls due on the page clock; Infinity with none.
  KRClock.prototype.nextDue = function () {
    var due = Infinity;
    for (var i = 0; i < this.timers.length; i++) {
      if (!this.timers[i].gone && this.timers[i].at < due) due = this.timers[i].at;
    }
    return due;
  };

  KRClock.prototype.waiting = function () {
    return this.timers.length + this.frames.length;
  };

  global.KRClock = KRClock;
})(globalThis);
