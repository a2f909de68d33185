// The assertion harness of every script suite run in QuickJS-ng (qjs, and the real page host).
//
//   Check.test(name, fn)               registers a test; fn may return a promise
//   Check.ok(cond, what)               cond must be truthy
//   Check.eq(actual, expected, what)   equal as shown: JSON with object keys sorted, typed arrays
//                                      as arrays, NaN and the infinities as their names
//   Check.same(actual, expected, what) deeply identical: Object.is at the leaves (so -0 is not 0),
//                                      arrays by element, plain objects by their own keys
//   Check.near(actual, expected, tolerance, what)   a number, or arrays element by element
//   Check.throws(fn, message, what)    fn must throw; with a message, one whose message is exactly it
//   Check.noThrow(fn, what)            fn must not throw
//   Check.fail(what)                   a failure said as it is
//   Check.settle()                     a promise that lets every pending promise reaction run
//   Check.run(label)                   runs the tests in order; gives the number that failed (a
//                                      promise of it when a test is asynchronous)
//   Check.done(label)                  runs them and throws when one failed (for qjs -e)
//
// A failed check is said as one line, "FAIL {test}: {what}", and the test goes on; the run ends
// with "{label}: {n} passed, {m} failed". Lines go to print (given by qjs and by the runners).
var Check = (function () {
  "use strict";
  const tests = [];
  let current = "";
  let failures = 0;  // checks failed in the current test

  const say = (line) => (typeof print === "function" ? print : console.log)(line);

  function show(v) {
    if (Object.is(v, -0)) return "-0";
    try {
      return typeof v === "string" ? JSON.stringify(v) : JSON.stringify(v, (k, x) => {
        if (ArrayBuffer.isView(x)) return Array.from(x);
        if (typeof x === "number" && !Number.isFinite(x)) return String(x);
        if (x !== null && typeof x === "object" && !Array.isArray(x)) {
          return Object.fromEntries(Object.keys(x).sort().map((key) => [key, x[key]]));
        }
        return x;
      }) || String(v);
    } catch (e) {
      return String(v);
    }
  }

  function identical(a, b) {
    if (Object.is(a, b)) return true;
    if (Array.isArray(a) && Array.isArray(b)) return a.length === b.length && a.every((v, i) => identical(v, b[i]));
    if (a && b && typeof a === "object" && typeof b === "object" && !Array.isArray(a) && !Array.isArray(b)) {
      const ka = Object.keys(a), kb = Object.keys(b);
      return ka.length === kb.length && ka.every((k) => identical(a[k], b[k]));
    }
    return false;
  }

  const said = (what, text) => (what ? what + ": " : "") + text;

  function fail(what) {
    failures++;
    say("FAIL " + current + ": " + what);
  }
  function ok(cond, what) {
    if (!cond) fail(what || "expected true");
  }
  function eq(actual, expected, what) {
    const a = show(actual), e = show(expected);
    if (a !== e) fail(said(what, "got " + a + ", expected " + e));
  }
  function same(actual, expected, what) {
    if (!identical(actual, expected)) fail(said(what, "got " + show(actual) + ", wanted " + show(expected)));
  }
  function near(actual, expected, tolerance, what) {
    const list = (v) => (Array.isArray(v) || ArrayBuffer.isView(v) ? Array.from(v) : [v]);
    const xs = list(actual), ys = list(expected);
    if (xs.length !== ys.length) return fail(said(what, "lengths differ: " + xs.length + " != " + ys.length));
    for (let i = 0; i < xs.length; i++) {
      if (!(Math.abs(xs[i] - ys[i]) <= tolerance)) {
        const at = xs.length > 1 ? " at " + i : "";
        return fail(said(what, "got " + xs[i] + ", expected " + ys[i] + " ± " + tolerance + at));
      }
    }
  }
  function throws(fn, message, what) {
    try {
      fn();
    } catch (e) {
      if (message !== undefined && (!e || e.message !== message)) {
        fail(said(what, "threw " + show(e && e.message) + ", wanted " + show(message)));
      }
      return;
    }
    fail(said(what, "did not throw"));
  }
  function noThrow(fn, what) {
    try {
      fn();
    } catch (e) {
      fail(said(what, "threw " + e));
    }
  }
  async function settle() {
    for (let i = 0; i < 20; i++) await null;
  }

  function test(name, fn) {
    tests.push({ name, fn });
  }

  // Runs the tests one after another: synchronously while they are, awaiting one that gives a
  // promise, so a suite of plain tests finishes within the call.
  function run(label) {
    let passed = 0, failed = 0, next = 0;
    const threw = (e) => fail("threw " + (e && e.stack ? e + "\n" + e.stack : e));
    const ended = () => {
      if (failures) failed++;
      else passed++;
    };
    const begin = (t) => {
      current = t.name;
      failures = 0;
    };
    const rest = () => {
      while (next < tests.length) {
        const t = tests[next++];
        begin(t);
        let result;
        try {
          result = t.fn();
        } catch (e) {
          threw(e);
        }
        if (result && typeof result.then === "function") {
          return result.then(() => (ended(), rest()), (e) => (threw(e), ended(), rest()));
        }
        ended();
      }
      say((label ? label + ": " : "") + passed + " passed, " + failed + " failed");
      return failed;
    };
    return rest();
  }

  function done(label) {
    const judge = (failed) => {
      if (failed) throw new Error(failed + " failed");
    };
    const failed = run(label);
    return typeof failed === "number" ? judge(failed) : failed.then(judge);
  }

  return { test, ok, eq, same, near, throws, noThrow, fail, settle, show, run, done };
})();
