// The page's document against a real browser: the answers of browser_answers.js were recorded
// from headless Chromium by make_browser_answers.sh over the cases of browser_cases.js.
(function () {
  "use strict";
  const { test, ok, same } = Check;
  const ours = browserAnswers(document, (e) => Object.keys(e.attrs));
  for (const part of ["selectors", "parse", "serialise", "canvas", "atob", "btoa"]) {
    test("as a browser: " + part, () => {
      const wanted = BROWSER_ANSWERS[part];
      const cases = Object.keys(wanted);
      ok(cases.length > 0, "the recorded answers hold cases");
      for (const c of cases) {
        // Error texts differ from the browser's: only that both threw is compared.
        same(ours[part][c], wanted[c], JSON.stringify(c));
      }
    });
  }
})();
