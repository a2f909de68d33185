// The 2D canvas's calls (canvas_calls.js) in the page host, printed as one line of JSON; the take
// is the picture made straight and opaque into an array kept for it, as the capture carries a
// canvas that has alpha.
/* global HostPage, CanvasCalls, print: given by the runner and canvas_calls.js */
{
  const g = HostPage.page({}, ["canvas2d.js"]);
  let kept = null;
  const results = CanvasCalls.run((w, h) => HostPage.canvas(g, w, h), () => performance.now(), 1.5,
    (c) => { kept = c.getContext("2d").__rgba(true, kept); });
  print(JSON.stringify(results));
}
