// A small assertion helper: groups of checks, run in order, each failure said as one line.
// The runner gives SAY (one line out) and reads the number of failures that runGroups resolves to.
(function (g) {
  "use strict";

  const groups = [];
  let failed = 0;
  let current = "";

  function shown(v) {
    try {
      return typeof v === "string" ? JSON.stringify(v) : JSON.stringify(v) || String(v);
    } catch (e) {
      return String(v);
    }
  }

  function equal(a, b) {
    if (Object.is(a, b)) return true;
    if (Array.isArray(a) && Array.isArray(b)) {
      return a.length === b.length && a.every((v, i) => equal(v, b[i]));
    }
    if (a && b && typeof a === "object" && typeof b === "object" && !Array.isArray(a) && !Array.isArray(b)) {
      const ka = Object.keys(a);
      const kb = Object.keys(b);
      return ka.length === kb.length && ka.every((k) => equal(a[k], b[k]));
    }
    return false;
  }

  function fail(what) {
    failed++;
    g.SAY("FAIL " + current + ": " + what);
  }

  g.group = (name, fn) => groups.push([name, fn]);
  g.check = (ok, what) => {
    if (!ok) fail(what);
  };
  g.same = (actual, expected, what) => {
    if (!equal(actual, expected)) fail(what + ": got " + shown(actual) + ", wanted " + shown(expected));
  };
  // fn must throw an error whose message is exactly message.
  g.throws = (fn, message, what) => {
    try {
      fn();
    } catch (e) {
      if (!e || e.message !== message) fail(what + ": threw " + shown(e && e.message) + ", wanted " + shown(message));
      return;
    }
    fail(what + ": did not throw");
  };
  // Lets every pending promise reaction run.
  g.settle = async () => {
    for (let i = 0; i < 20; i++) await null;
  };
  g.runGroups = async () => {
    for (const [name, fn] of groups) {
      current = name;
      try {
        await fn();
      } catch (e) {
        fail("threw " + String(e) + "\n" + (e && e.stack));
      }
    }
    g.SAY(failed ? failed + " failed in " + groups.length + " groups" : "ok: " + groups.length + " groups");
    return failed;
  };
})(this);
