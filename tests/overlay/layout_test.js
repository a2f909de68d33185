// The overlay's layout and drawing: letters at whole sizes, lines of words, tables, clipping,
// visibility, opacity, shadows and borders, the canvas's place with the count under it, when a
// tick sends, and the dump. Read back from the overlay command, as the native side reads it.
(function () {
  "use strict";
  const { test, ok, same } = Check;

  FAKE.screen = [1280, 720, 1];
  KRHost.page("<html><head><style>.on { height: 3px }</style></head><body></body></html>");

  const show = (html) => {
    document.body.innerHTML = html;
    KRTap.take();
    ok(KRMenus.layout() === true, "a forced layout sends");
    return overlayOf(KRTap.take());
  };
  const rect = (q) => [q.x, q.y, q.w, q.h];
  const WHITE = 0xffffff;

  test("what the overlay's scripts hand on to each other is not left for the page to see", () => {
    same(typeof KRMenuParts, "undefined", "no hand-over left");
    same(typeof KRMenus.frame, "function", "KRMenus made");
  });

  test("letters at whole sizes: 16px twice, 9px once, 25px three times", () => {
    for (const [size, h] of [[16, 14], [9, 7], [25, 21]]) {
      const { quads } = show('<p style="color: #fff; font-size: ' + size + 'px">A</p>');
      same([quads.length, quads[0].h, quads[0].w], [1, h, (5 * h) / 7], size + "px");
    }
  });

  test("lines of words", () => {
    let { quads } = show('<div style="width: 60px; font-size: 9px; color: #fff">AAAA AAAA AAAA</div>');
    same(quads.map((q) => [q.x, q.y]), [
      [0, 2], [6, 2], [12, 2], [18, 2], [28, 2], [34, 2], [40, 2], [46, 2], [0, 13], [6, 13], [12, 13], [18, 13],
    ], "a word that doesn't fit moves whole to the next line");
    ({ quads } = show('<div style="width: 60px; font-size: 9px; color: #fff">AA AAAAAAAAAAAA AA</div>'));
    same([quads[2].x, quads[2].y, quads[13].x, quads[13].y, quads[14].y], [0, 13, 66, 13, 25], "a longer word keeps a line of its own");
    ({ quads } = show('<div style="width: 100px; text-align: center; font-size: 9px; color: #fff">A<br>B</div>'));
    same(quads.map((q) => [q.x, q.y]), [[47, 2], [47, 13]], "centred, a line break");
    ({ quads } = show('<p style="font-size: 9px; letter-spacing: 2px; color: #fff">AB</p>'));
    same(quads.map((q) => q.x), [0, 8], "letter spacing draws each character on its own");
    ({ quads } = show('<div style="width: 20px; white-space: nowrap; font-size: 9px; color: #fff">AA AA</div>'));
    same(quads.map((q) => q.y), [2, 2, 2, 2], "no wrapping");
  });

  test("a run of words alone on one line lies as it does broken into lines", () => {
    // A trailing line break leaves the lines as they are but has the run broken into lines: each
    // case is arranged with it and without it, as wide as its words, two pixels narrower, at a
    // width far too narrow, and wide.
    const texts = [
      "AA BB", "  lead  and   double  blanks  ", "A <span style=\"font-size: 20px\">B C</span> D ",
      "A<span> </span> <b>B</b>", "W1:. \u00e9\u2665 X",
    ];
    const styles = ["", "text-align: center", "text-align: right", "white-space: nowrap", "letter-spacing: -4px",
      "white-space: pre", "line-height: 3px"];
    const quads = (html) => show(html).quads.map((q) => [q.x, q.y, q.w, q.h, q.rgb]).join(" ");
    for (const text of texts) {
      for (const style of styles) {
        show('<div style="display: inline-block; font-size: 9px; ' + style + '">' + text + "</div>");
        const wide = Number(KRMenus.dump().find((l) => l.trim().startsWith("div")).trim().split(" ")[2].split(",")[2]);
        for (const width of ["display: inline-block", "width: " + (wide - 2) + "px", "width: 40px", "width: 400px"]) {
          const div = (end) => '<div style="font-size: 9px; color: #fff; ' + width + "; " + style + '">' + text + end + "</div>";
          const broken = quads(div("<br>"));
          const brokenDump = KRMenus.dump();
          same([quads(div("")), KRMenus.dump()], [broken, brokenDump], JSON.stringify([text, style, width]));
        }
      }
    }
  });

  test("a blank between words takes its room on their line, and the line's height where it is taller", () => {
    // [the div's text, its height, where B's first letter is]: a blank no taller than its block's
    // line and a taller one, between words, before a box, at a line's end and where the line breaks.
    const blank = (lh) => '<span style="line-height: ' + lh + 'px"> </span>';
    const cases = [
      ["A" + blank(4) + "B", 11, 10],
      ["A" + blank(40) + "B", 40, 10],
      ["A" + blank(4) + '<b style="display: inline-block">B</b>', 11, 10],
      ["A" + blank(40) + '<b style="display: inline-block">B</b>', 40, 10],
      ["A" + blank(40) + blank(4) + "B", 40, 10],
      ["A" + blank(4) + blank(40) + "B", 11, 10],
      ["AAAA" + blank(40) + "B", 40, 28],
      ["AAAAAAAAA" + blank(40) + "B", 23, 0],
      ["B" + blank(40), 11, 0],
    ];
    for (const [text, h, x] of cases) {
      const { quads } = show('<div style="width: 60px; font-size: 9px; color: #fff">' + text + "</div>");
      const height = Number(KRMenus.dump().find((l) => l.trim().startsWith("div")).trim().split(" ")[2].split(",")[3]);
      same([height, quads[quads.length - 1].x], [h, x], text);
    }
  });

  test("a word is as wide as the engine's letters say, at each size and with codes of every kind", () => {
    const ui = new Mur3D.UI();
    for (const [text, size] of [["W1:.", 20], ["AW 1", 30], ["A\u00d7B\u00e9\u2665", 20], ["A\tB", 9]]) {
      show('<span style="display: inline-block; font-size: ' + size + 'px; white-space: pre">' + text + "</span>");
      const line = KRMenus.dump().find((l) => l.trim().startsWith("span"));
      const width = Number(line.trim().split(" ")[2].split(",")[2]);
      const k = Math.max(1, Math.round(size / 10));
      same(width, Math.round(ui.width(text.toUpperCase(), k) + k), JSON.stringify(text) + " at " + size + "px");
    }
  });

  test("an element's inline style written before its first layout, in each way, is arranged", () => {
    // Siblings alike share one style but where one has a style of its own.
    document.body.innerHTML = "";
    const made = [];
    for (let k = 0; k < 6; k++) {
      const el = document.createElement("div");
      el.className = "on";
      made.push(el);
    }
    made[1].style.height = "7px";
    made[2].style.setProperty("height", "9px");
    made[3].setAttribute("style", "height: 11px");
    made[4].style.height = "5px";
    made[4].style.height = "";
    for (const el of made) document.body.appendChild(el);
    ok(KRMenus.layout() === true, "a forced layout sends");
    const heights = KRMenus.dump().slice(1).map((line) => Number(line.trim().split(" ")[2].split(",")[3]));
    same(heights, [3, 7, 9, 11, 3, 3], "the sheet's height but where a style of its own says another");
  });

  test("a page whose styles are written as their text lies as the same written by their properties", () => {
    const page = (write) => {
      document.body.innerHTML = "<div><p>AB</p><p>C D</p></div>";
      const box = document.body.firstChild;
      write(box, box.children[0], box.children[1]);
      KRTap.take();
      ok(KRMenus.layout() === true, "a forced layout sends");
      return overlayOf(KRTap.take());
    };
    const byText = page((box, p, q) => {
      box.style.cssText = "position: relative; width: 200px; height: 80px; background: #123";
      p.style.cssText = "position:absolute;left:10px;top:5px;color:#fff;font-size:9px";
      p.style.cssText += "; padding: 2px 3px; background: #f00";
      q.style.cssText = "margin-top: 30px; color: #0f0";
      q.style.cssText = "color: #00f; font-size: 12px; padding-left: 7px"; // (its margin gone)
    });
    const byFields = page((box, p, q) => {
      Object.assign(box.style, { position: "relative", width: "200px", height: "80px", background: "#123" });
      Object.assign(p.style, { position: "absolute", left: "10px", top: "5px", color: "#fff", fontSize: "9px", padding: "2px 3px",
        background: "#f00" });
      Object.assign(q.style, { color: "#00f", fontSize: "12px", paddingLeft: "7px" });
    });
    same(byText, byFields, "the same overlay");
    same(byText.quads.slice(3).map((q) => [q.x, q.y, q.rgb]), [[10, 5, 0xff0000], [13, 9, WHITE], [19, 9, WHITE]],
      "the placed label where its left and top put it, its padding and background added");
  });

  test("text colours and shadows", () => {
    let { quads } = show('<p style="font-size: 9px; color: #fff; text-shadow: 1px 2px rgba(0, 0, 0, 0.5)">A</p>');
    same(quads.map((q) => [q.x, q.y, q.rgb, q.a]), [[1, 4, 0, 127], [0, 2, WHITE, 255]], "the shadow first, its alpha times the text's");
    ({ quads } = show('<p style="font-size: 9px; color: hsl(0, 0%, 50%)">A</p>'));
    same(quads[0].rgb, 0xefe6d2, "a colour it can't read: the overlay's own text colour");
  });

  test("siblings with colours of their own arrange as those without, each drawn in its own", () => {
    const { quads } = show('<div style="font-size: 9px; color: #fff"><p>A</p><p style="color: #f00">A</p>' +
      '<p style="color: #0f0; padding-left: 4px">A</p><p style="color: #f00">A</p><p style="color: rgb(0, 0, 255)">A</p></div>');
    same(quads.map((q) => [q.x, q.y, q.rgb]), [
      [0, 2, WHITE], [0, 13, 0xff0000], [4, 25, 0x00ff00], [0, 36, 0xff0000], [0, 47, 0xff],
    ], "a padding of its own moves its word; a colour alone moves nothing");
  });

  test("a sibling's own declarations of drawing alone draw as a rule saying the same", () => {
    // Each case drawn twice: the declarations in the last sibling's style attribute (drawn from
    // its siblings' record with what they change worked out again), and in a rule of a class
    // that sibling alone has (worked out whole).
    const looks = ".cur { border: 2px solid; background-color: currentcolor; box-shadow: 1px 2px currentColor; " +
      "text-shadow: 1px 1px currentcolor } " +
      ".set { border: 2px solid #00f; background: #0f0; box-shadow: 1px 1px #ff0 } " +
      ".vr { --c: currentcolor; background-color: var(--c); border: 1px solid var(--c) } " +
      ".imp { color: #00f !important }";
    const cases = [
      ["cur", "color: rgb(255, 0, 0)", "sides, background and shadows in the text's colour"],
      ["set", "color: #f00", "colours of their own kept"],
      ["set", "border-left-color: #f0f; background-color: RGBA( 255, 255, 0, 50% )", "a side and the background"],
      ["cur", "opacity: 0.5; color: #0f0", "opacity"],
      ["set", "visibility: hidden", "hidden"],
      ["cur", "box-shadow: 2px 3px #0ff; text-shadow: 1px 1px #f00", "shadows of its own"],
      ["imp", "color: #f00", "under an important rule"],
      ["vr", "color: rgb(10, 20, 30)", "a variable holding the current colour"],
      ["set", "color: rgba(1, 2, 3, 4, 5)", "a colour read piece by piece"],
    ];
    for (const [look, decls, what] of cases) {
      const kids = (last) => '<p class="' + look + '">A</p><p class="' + look + " " + last + '">A</p>';
      const inline = show('<style>' + looks + '</style><div style="font-size: 9px; color: #fff; width: 40px">' +
        kids('" style="' + decls) + "</div>").quads;
      const ruled = show('<style>' + looks + " ." + look + ".me { " + decls + ' }</style><div style="font-size: 9px; ' +
        'color: #fff; width: 40px">' + kids("me") + "</div>").quads;
      same(inline.map((q) => [...rect(q), q.rgb, q.a]), ruled.map((q) => [...rect(q), q.rgb, q.a]), what);
    }
  });

  test("backgrounds, box shadows, borders and opacity", () => {
    let { quads } = show('<div style="width: 20px; height: 10px; border: 2px solid #00f; background: #f00; box-shadow: 3px 4px 5px #0f0"></div>');
    same(quads.map((q) => [...rect(q), q.rgb]), [
      [3, 4, 24, 14, 0x00ff00], [0, 0, 24, 14, 0xff0000],
      [0, 0, 24, 2, 0xff], [0, 12, 24, 2, 0xff], [0, 2, 2, 10, 0xff], [22, 2, 2, 10, 0xff],
    ], "shadow, background, then top, bottom, left and right");
    ({ quads } = show('<div style="opacity: 0.5"><div style="height: 5px; background: rgba(255, 0, 0, 0.5)"></div></div>'));
    same(quads.map((q) => q.a), [63], "opacity multiplies");
    ({ quads } = show('<div style="opacity: 0; background: #f00; height: 5px"></div>'));
    same(quads.length, 0, "opacity 0 draws nothing");
  });

  test("a box's rectangles written natively are those the script writes", () => {
    const html = '<div style="padding: 1.5px 2.25px; margin-left: 3.3px; font-size: 9px; color: #fff">' +
      '<div style="width: 20.7px; height: 10.2px; border-style: solid; border-width: 1.5px 2px 3.25px 0.5px; ' +
      'border-color: #00f rgba(0, 0, 0, 0) #0f0 #f0f; background: rgba(255, 0, 0, 0.4); box-shadow: -3px 4.5px 5px #0f0"></div>' +
      '<div style="opacity: 0.6; width: 7.1px; height: 3.3px; border: 1px solid #123456; background: #0f0"></div>' +
      '<div style="visibility: hidden; width: 5px; height: 5px; background: #f00"></div>' +
      '<span style="display: inline-block; width: 9.9px; height: 4.4px; background: #abc; border-left: 2.5px solid #def">A</span></div>';
    // The native call counted where it wrote: a table it refuses (its ink of another length than
    // the script's) would leave every box to the script and pass unseen.
    const rects = KRQuads.rects;
    let written = 0;
    KRQuads.rects = (...args) => {
      const made = rects(...args);
      if (made !== null) written++;
      return made;
    };
    let native;
    let script;
    try {
      native = show(html).quads;
      KRQuads.rects = undefined;
      script = show(html).quads;
    } finally {
      KRQuads.rects = rects;
    }
    // (the body and the box around the others draw none: no background, shadow or border, so
    // the call is not made for them)
    same(written, 3, "every box shown that draws a rectangle (three of the page's) written natively");
    ok(native.length === 13, "shadows, backgrounds, borders and a letter: " + native.length);
    same(native, script, "every quad alike");
  });

  test("a script's style change wins over the style attribute", () => {
    show('<div id="m" style="display: block; height: 5px; background: #f00"></div><div id="n" style="display: none; height: 5px; background: #0f0"></div>');
    const m = document.getElementById("m");
    const n = document.getElementById("n");
    const drawn = () => {
      KRTap.take();
      KRMenus.layout();
      return overlayOf(KRTap.take()).quads.map((q) => q.rgb);
    };
    m.style.display = "none";
    n.style.display = "";
    same(drawn(), [0x00ff00], "hidden by script, shown by emptying the field");
    m.style.display = "";
    same(drawn(), [0xff0000, 0x00ff00], "both shown");
    m.style.setProperty("--c", "#00f");
    m.style.backgroundColor = "var(--c)";
    same(drawn(), [0x0000ff, 0x00ff00], "setProperty entries still apply");
  });

  test("tables scale their columns down to fit", () => {
    const { quads } = show('<table style="width: 300px"><tr><td style="width: 400px; height: 10px; background: #f00"></td>' +
      '<td style="width: 200px; height: 10px; background: #0f0"></td></tr></table>');
    same(quads.map(rect), [[0, 0, 200, 10], [200, 0, 100, 10]], "every column halved");
    // Measured against no width the table is 200 wide; against that, the first cell's padding
    // makes it 120, so the columns are 220 scaled to 200.
    const cell = (style) => '<td style="background: #f00"><div style="width: 100px; height: 10px' + style + '"></div></td>';
    const scaled = show("<table><tr>" + cell("; padding-left: 10%") + cell("") + "</tr></table>").quads;
    ok(Math.abs(scaled[1].x - (120 * 200) / 220) < 0.01, "a cell holding a percentage measured again against the table's width: " + scaled[1].x);
  });

  test("overflow hidden and visibility", () => {
    let { quads } = show('<div style="height: 40px; overflow: hidden"><div style="height: 10px; background: #f00"></div>' +
      '<div style="margin-top: 35px; height: 10px; background: #0f0"></div></div>');
    same(quads.map((q) => q.rgb), [0xff0000], "a child starting at 45 under a 40 high box is left out");
    ({ quads } = show('<div style="visibility: hidden; background: #f00; color: #fff; border: 1px solid #00f">AB' +
      '<div style="visibility: visible; height: 5px; background: #0f0"></div></div>'));
    same(quads.map((q) => q.rgb), [0x00ff00], "hidden draws nothing of its own; a visible child is drawn");
    ({ quads } = show('<div hidden style="height: 5px; background: #f00"></div><div style="display: none; height: 5px; background: #f00"></div>'));
    same(quads.length, 0, "hidden and display none make no box");
  });

  test("the canvas's place and the quads under it", () => {
    document.body.style.backgroundColor = "#123";
    let { words, quads } = show('<canvas id="c" style="width: 100vw; height: 100vh"></canvas><div style="height: 5px; background: #f00"></div>');
    same(words.slice(3), [1280, 720, -1, -1, -1, -1], "a canvas without WebGL is not the game's");
    const c = document.getElementById("c");
    c.getContext("webgl");
    ({ words, quads } = show('<canvas id="c" style="width: 100vw; height: 100vh"></canvas><div style="height: 5px; background: #f00"></div>'));
    document.getElementById("c").getContext("webgl");
    KRTap.take();
    KRMenus.layout();
    ({ words, quads } = overlayOf(KRTap.take()));
    same(words, [12, 1 << 30, 6, 1280, 720, 0, 0, 1280, 720], "the page's background under the canvas, the block after it over");
    same(quads.map((q) => q.rgb), [0x112233, 0xff0000], "canvas draws nothing itself");
    document.body.innerHTML = '<canvas id="d"></canvas>';
    document.getElementById("d").getContext("webgl");
    KRTap.take();
    KRMenus.layout();
    ({ words } = overlayOf(KRTap.take()));
    same(words[7], 0, "a canvas without CSS size has a place of width 0");
    document.body.style.backgroundColor = "";
  });

  test("a tick sends only when the document or the page's size changed", () => {
    document.body.innerHTML = '<canvas id="g"></canvas><p class="x">A</p>';
    const g = document.getElementById("g");
    g.getContext("webgl");
    KRTap.take();
    same(KRMenus.frame(), true, "first");
    same(KRMenus.frame(), false, "nothing changed");
    g.width = 640;
    same(KRMenus.frame(), false, "a change on the canvas only");
    same(KRTap.take().data.length, 1, "one overlay sent, no sheet again");
    document.querySelector(".x").className = "on";
    same(KRMenus.frame(), true, "a class changed");
    KRTap.take();
    FAKE.screen = [800, 600, 1];
    same(KRMenus.frame(), true, "the page's size changed");
    const { words } = overlayOf(KRTap.take());
    same(words.slice(3, 5), [800, 600], "sent at the new size");
    FAKE.screen = [1280, 720, 1];
  });

  test("ticks: the page host's tick arranges and sends; an error in layout is reported, nothing sent", () => {
    document.body.innerHTML = '<div style="height: 5px; background: #f00"></div>';
    KRTap.take();
    FAKE.now = 5000;
    KRHost.tick(5000);
    same(overlayOf(KRTap.take()).quads.length, 1, "sent from the tick");
    const rect = Mur3D.UI.prototype.rect;
    Mur3D.UI.prototype.rect = () => {
      throw new Error("no quads today");
    };
    try {
      document.body.innerHTML = '<div style="height: 6px; background: #0f0"></div>';
      FAKE.log.length = 0;
      KRHost.tick(5016);
    } finally {
      Mur3D.UI.prototype.rect = rect;
    }
    ok(FAKE.lines("error").some((l) => l.includes("no quads today")), "reported as an error line");
    same(overlayOf(KRTap.take()), null, "no overlay that tick");
  });

  test("the dump", () => {
    document.body.innerHTML = '<div id="x" class="a b" style="width: 100px; height: 20px; background: #f00">Hi   there</div>' +
      '<p>' + "word ".repeat(20) + '<span style="display: inline-block; width: 7px"></span></p>';
    same(KRMenus.dump(), [
      "body block 0,0,1280,720 bg=-",
      "  div#x.a.b block 0,0,100,20 bg=#f00",
      "    [text] HI THERE",
      "  p block 0,20,1280,20 bg=-",
      "    [text] WORD WORD WORD WORD WORD WORD WORD WORD WORD WORD WOR",
      "    span inline-block 1120,10,7,0 bg=-",
    ], "boxes in tree order, line runs cut to 60");
  });
})();
