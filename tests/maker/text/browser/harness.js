// Once every page has loaded in its frame, writes what each one shows as JSON into #out,
// with "<", ">" and "&" escaped so the serialised document gives the text back unchanged.
window.addEventListener("load", () => {
  const results = [...document.querySelectorAll("iframe")].map((frame) => {
    const w = frame.contentWindow, d = frame.contentDocument;
    const title = d.querySelector("title"), heading = d.querySelector("h1");
    return {
      page: frame.getAttribute("src"),
      title: title ? title.textContent : null,
      heading: heading ? heading.textContent : null,
      scripts: d.querySelectorAll("script").length,
      errors: w.__errors || ["the page never ran its first script"],
      shown: w.__shown || [],
      id: w.__gameId === undefined ? null : w.__gameId,
      started: !!w.__started,
      scene: !!w.__sceneBuilt,
    };
  });
  document.getElementById("out").textContent = JSON.stringify(results).replace(
      /[<>&]/g, (c) => "\\u" + c.charCodeAt(0).toString(16).padStart(4, "0"));
});
