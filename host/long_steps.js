// Builtins whose one call can be a long native step that makes nothing (sorting, filling,
// copying or searching a big array) look first whether the page's script is being stopped.
// The engine looks for a stop only every ten thousand or so steps, and a step that asks for
// memory fails at once while a stop is due, but a loop that sorts or fills one big array again
// and again asks for none: without this it would run on for minutes past its limit or a close.
// Asked while a stop is due, each of these throws at once instead of running, so such a loop
// ends within one step.
(function (global) {
  "use strict";

  // Taken off KR, whose members are the page's to see: only these wrappers ask.
  const stopping = global.KR.stopping;
  delete global.KR.stopping;
  // Made now: while a stop is due no memory is had, not even for the error.
  const STOPPED = new Error("the page's script is being stopped");

  function watched(proto, name) {
    const original = proto[name];
    if (typeof original !== "function") return;
    // Three arguments at most, each undefined when not given, which these builtins read as not
    // given (lastIndexOf, which doesn't, is left out).
    const wrapped = {
      [name](a, b, c) {
        if (stopping()) throw STOPPED;
        return original.call(this, a, b, c);
      },
    }[name];
    Object.defineProperty(wrapped, "length", { value: original.length });
    Object.defineProperty(proto, name, { value: wrapped, writable: true, configurable: true, enumerable: false });
  }

  const typed = Object.getPrototypeOf(Int8Array.prototype);
  for (const name of ["fill", "sort", "copyWithin", "reverse", "set", "indexOf", "includes"]) watched(typed, name);
  for (const name of ["fill", "copyWithin", "reverse", "indexOf", "includes"]) watched(Array.prototype, name);
})(globalThis);
