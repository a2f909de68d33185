// The overlay's style half: reading style text, media queries, specificity and the cascade,
// shorthands, var(), lengths with calc, colours and shadows. The page's sheet is read once, so
// every rule these checks need is in the one page put in first.
(function () {
  "use strict";
  const { test, ok, same } = Check;

  const PAGE = `<html><head><style>
    /* a comment { with braces } */
    .b { color: #111 }
    .a .b { color: #222 }
    #x { color: #333 }
    .c { color: #444 }
    .c { color: #555 }
    .w { color: #666 ! important }
    .d.e.f.g.h.i.j.k.l.m.n { color: #999 }
    @media (min-width: 1000px) { .q { color: #0a0 } }
    @media (hover: none) { .q { color: #00a } }
    @keyframes spin { from { color: red } to { color: blue } }
    .t, .u { margin: 1px 2px 3px; PADDING: 4px }
    .font { font: bold 20px/1.5 sans-serif }
    .big { font-size: 2em }
    .sp { letter-spacing: 0.1em; font-size: 20px }
    .bd { border: 2px solid #fff }
    .none { border: none }
    .bg { background: url(x.png) no-repeat #123 }
    .gp { gap: 4px 8px; inset: 1px 2px }
    .inh { background-color: inherit }
    .own { color: #101; margin: 1px; letter-spacing: 0.5em; font-size: calc(var(--k, 4px) * 3) }
    .own.hard { margin-top: 7px !important }
  </style></head><body></body></html>`;
  KRHost.page(PAGE);

  const el = (html) => {
    document.body.innerHTML = html;
    return document.body.firstChild;
  };
  const styleOf = (e) => {
    const chain = [];
    for (let n = e; n && n.nodeType === 1; n = n.parentNode) chain.unshift(n);
    let s = null;
    for (const n of chain) s = KRMenus.compute(n, s);
    return s;
  };

  test("specificity", () => {
    const table = [
      [".a .b", 200], [".b", 100], ["#x", 10000], ["div > p.a:first-child", 202], ["a::before", 1], ["*", 0],
      [":not(.a)", 100], ["input[type=text]", 101], ["ul li + li ~ li", 4],
    ];
    for (const [sel, want] of table) same(KRMenus.specOf(sel), want, sel);
  });

  test("reading style text", () => {
    FAKE.screen = [600, 400, 1];
    const rules = KRMenus.parseCSS("/* x */ a, b { Color : red ; margin:0!important } @media (max-width: 600px) { .m { top: 1px } } .z{}");
    same(rules.map((r) => [r.spec, r.order]), [[1, 0], [1, 1], [100, 2], [100, 3]], "groups split, media read in place");
    same(rules[0].decls, [["color", "red", false], ["margin", "0", true]], "declarations");
    ok(rules[0].decls === rules[1].decls, "a group shares its declarations");
    FAKE.screen = [601, 400, 1];
    same(KRMenus.parseCSS("@media (max-width: 600px) { .m { top: 1px } }").length, 0, "601 wide: not applied");
    same(KRMenus.parseCSS("@font-face { font-family: x } @import url(y);").length, 0, "other at-rules skipped");
    const media = [
      ["(max-width: 600px)", 600, true], ["(max-width: 600px)", 601, false], ["(min-width: 700px)", 699, false],
      ["(hover: none)", 1280, false], ["(pointer : coarse)", 1280, false], ["(prefers-reduced-motion: reduce)", 1280, false],
      ["print", 1280, false], ["screen and (min-width: 700px)", 700, true],
    ];
    for (const [q, width, want] of media) {
      FAKE.screen = [width, 400, 1];
      same(KRMenus.media(q), want, q + " at " + width);
    }
    FAKE.screen = [1280, 720, 1];
  });

  test("the cascade", () => {
    const p = el('<div class="a"><p class="b" id="e"></p></div>').firstChild;
    same(styleOf(p).color, "#222", ".a .b beats .b");
    same(styleOf(el('<p class="c"></p>')).color, "#555", "a later rule of equal weight wins");
    same(styleOf(el('<p id="x" class="d e f g h i j k l m n"></p>')).color, "#333", "an id beats eleven classes");
    same(styleOf(el('<p class="w" style="color: #777"></p>')).color, "#666", "important beats inline");
    same(styleOf(el('<p class="c" style="color: #777"></p>')).color, "#777", "inline beats rules");
    same(styleOf(el('<p class="q"></p>')).color, "#0a0", "a passing media rule applies, hover: none never");
    const s = el('<p class="c"></p>');
    s.style.marginTop = "5px";
    s.style.setProperty("--k", "3px");
    const st = styleOf(s);
    same([st["margin-top"], st["--k"]], ["5px", "3px"], "script properties dashed, setProperty entries");
    const inner = el('<div style="--gap: 9px; color: #abc"><p class="inh"></p></div>').firstChild;
    inner.parentNode.style.backgroundColor = "#010203";
    const si = styleOf(inner);
    same([si["--gap"], si.color, si["background-color"]], ["9px", "#abc", "#010203"], "inherited, custom and inherit");
  });

  test("shorthands", () => {
    const t = styleOf(el('<p class="t"></p>'));
    same(["top", "right", "bottom", "left"].map((k) => t["margin-" + k]), ["1px", "2px", "3px", "2px"], "three values");
    same(t["padding-left"], "4px", "names lower-cased");
    const f = styleOf(el('<p class="font"></p>'));
    same([f["font-weight"], f.fs, f["line-height"]], ["bold", 20, "1.5"], "font");
    const b = styleOf(el('<p class="bd"></p>'));
    same([b["border-left-width"], b["border-top-color"]], ["2px", "#fff"], "border");
    const n = styleOf(el('<p class="bd none"></p>'));
    same([n["border-top-width"], n["border-right-width"]], ["0", "0"], "border none");
    same(styleOf(el('<p class="bg"></p>'))["background-color"], "#123", "background's colour");
    const g = styleOf(el('<p class="gp"></p>'));
    same([g["row-gap"], g["column-gap"], g.top, g.right, g.bottom, g.left], ["4px", "8px", "1px", "2px", "1px", "2px"], "gap, inset");
    const plain = styleOf(el('<p style="border: 3px dashed"></p>'));
    same([plain["border-top-width"], plain["border-top-color"]], ["3px", "currentColor"], "border without a colour");
  });

  test("an element's own declarations over the style its siblings share", () => {
    const props = (st) => {
      const names = [];
      for (const name in st) names.push(name); // (held through a prototype too)
      return JSON.stringify(names.sort().map((k) => [k, st[k]]));
    };
    const cases = [
      ["", "none of its own"],
      ["color: #202; margin: 3px", "a colour and a shorthand"],
      ["margin: 3px; letter-spacing: 2px", "under an important rule", "hard"],
      ["margin: 3px", "an important rule's siblings", "hard"],
      ["--k: 6px", "a custom property the font size reads"],
      ["font-size: 2em", "the font size the letter spacing reads"],
      ["background-color: inherit", "inherit"],
      ["color: #303", "a colour alone"],
      ["color: #404; opacity: 0.5", "a colour under an important one", "w"],
    ];
    const kids = cases
      .map(([style, , more]) => `<p class="own ${more || ""}" style="${style}"><b style="margin-top: inherit"></b></p>`)
      .join("");
    const div = el(`<div style="--k: 5px">${kids}</div>`);
    div.children[1].style.paddingLeft = "9px"; // a script field beside the attribute's
    KRMenus.layout();
    cases.forEach(([, what], k) => {
      const p = div.children[k];
      same(props(p.__style), props(styleOf(p)), what);
      same(props(p.firstChild.__style), props(styleOf(p.firstChild)), what + ": its child");
    });
    same([div.children[2].__style["margin-top"], div.children[4].__style.fs], ["7px", 18], "important kept, custom read");
  });

  test("the declarations noted as a style attribute is read are those read from the style", () => {
    const texts = [
      "color: red", "color: red; width: 1px; color: blue", "COLOR: red", "--u: 4px; background-color: var(--u)",
      "-webkit-x: 1; margin: 0 1px", "color:; top: 1px", "1: x; top: 2px", "color: red;; ;top:1px", " color : red ",
    ];
    for (const text of texts) {
      const noted = document.createElement("p");
      noted.setAttribute("style", text);
      const read = document.createElement("p");
      read.setAttribute("style", text);
      read.style.__p[KRHost.DECLARED] = null; // (read from its fields, as after a script's write)
      KRMenus.compute(noted, null);
      KRMenus.compute(read, null);
      same(noted.style.__p[KRHost.DECLARED], read.style.__p[KRHost.DECLARED], text);
    }
    const p = el('<p style="color: #303; top: 1px"></p>');
    KRMenus.layout();
    p.style.top = "2px";
    KRMenus.frame();
    p.style.setProperty("left", "3px");
    KRMenus.frame();
    same([p.__style.color, p.__style.top, p.__style.left], ["#303", "2px", "3px"], "written again after a layout");
  });

  test("font sizes and letter spacing", () => {
    const inner = el('<div style="font-size: 12px"><p class="big"><span></span></p></div>').firstChild;
    same(styleOf(inner).fs, 24, "2em in a 12px parent");
    same(styleOf(inner.firstChild)["font-size"], "24px", "its child inherits");
    same(styleOf(el('<p class="sp"></p>'))["letter-spacing"], "2px", "letter spacing in pixels");
    same(styleOf(el("<p></p>")).fs, 16, "16 at the root");
  });

  test("lengths", () => {
    const s = { fs: 10, "--gap": "6px", "--a": "var(--b)", "--b": "4px" };
    const table = [
      ["calc(100% - 20px)", 300, 280], ["calc(100%-20px)", 300, 300], ["2em", 0, 20], ["1.5rem", 0, 24], ["12pt", 0, 16],
      ["10vw", 0, 128], ["50vh", 0, 360], ["-5px", 0, -5], ["auto", 0, null], ["medium", 0, 3], ["calc(10px*2 + 4px)", 0, 24],
      ["calc(2 * (5px + 5px) / 4)", 0, 5], ["abc", 0, null], ["var(--gap, 8px)", 0, 6], ["var(--nope, 8px)", 0, 8],
      ["var(--a)", 0, 4], ["", 0, null], ["calc(1px / 0)", 0, null], ["7", 0, 7],
    ];
    for (const [v, basis, want] of table) same(KRMenus.lenOf(s, v, 10, basis), want, v);
    // One text with var() under other custom values, and em and % behind a var(), asked again.
    const under = (vars, em, basis) => KRMenus.lenOf(vars, "var(--w)", em, basis);
    same([under({ "--w": "6px" }, 10, 0), under({ "--w": "calc(2px * 4)" }, 10, 0), under({ "--w": "6px" }, 10, 0)],
      [6, 8, 6], "by the custom value");
    same([under({ "--w": "2em" }, 10, 0), under({ "--w": "2em" }, 20, 0)], [20, 40], "em behind var()");
    same([under({ "--w": "50%" }, 10, 100), under({ "--w": "50%" }, 10, 300)], [50, 150], "% behind var()");
    const chain = {};
    for (let k = 1; k <= 11; k++) chain["--v" + k] = k < 11 ? "var(--v" + (k + 1) + ")" : "5px";
    same(KRMenus.subst(chain, "var(--v1)"), "var(--v10)", "nine passes at most");
  });

  test("colours and shadows", () => {
    const s = { color: "red" };
    const table = [
      ["#abc", [170, 187, 204, 1]], ["#11223380", [17, 34, 51, 128 / 255]], ["#fff8", [255, 255, 255, 136 / 255]],
      ["rgba(1, 2, 3, 50%)", [1, 2, 3, 0.5]], ["rgb(1 2 3 / 0.25)", [1, 2, 3, 0.25]], ["currentColor", [255, 0, 0, 1]],
      ["transparent", [0, 0, 0, 0]], ["green", [0, 128, 0, 1]], ["hsl(0, 0%, 50%)", null], ["none", null], ["teal", null],
      ["RGB( 1 , +2.5, .5 )", [1, 2.5, 0.5, 1]], [" rgba(1, 2, 3, 2)", [1, 2, 3, 1]], ["rgb(1, 2)", null],
      ["rgb(1, 2, 3, 0.5, 9)", [1, 2, 3, 0.5]], ["rgb(1, 2, x)", null], ["rgb(1e2, 2, 3)", [100, 2, 3, 1]],
    ];
    for (const [v, want] of table) {
      const c = KRMenus.colourOf(s, v);
      same(c && [c.r, c.g, c.b, c.a], want, v);
    }
    // The usual forms are read natively (KRColours): each text read so as the script reads it.
    const numbers = [
      "0", "255", "+7", "-3", "2.5", ".5", "1.", "007", "1e2", "x", "", "50%", "1 2", "254.5", "300",
      "0.49999999999999994",
    ];
    const blanks = ["", " ", "\t", "  "];
    const forms = ["rgb(", "rgba(", "RGB(", "Rgba(", "rgb (", " rgb("];
    let seed = 7;
    const pick = (list) => list[(seed = (seed * 1103515245 + 12345) % 2147483648) % list.length];
    const texts = [
      "rgb(0.49999999999999994, 254.5, 300)", "rgba(-0.5, 2.5, 1.5, 0)", "#abc", "#ABCD", "#a1B2c3", "#a1b2c3d4",
      "#abcde", "#ggg", " #fff\t", "#", "#1234567890",
    ];
    for (let k = 0; k < 400; k++) {
      const parts = [];
      for (let n = 0; n < 3 + (k % 3); n++) parts.push(pick(blanks) + pick(numbers) + pick(blanks));
      const end = pick([")", ")", ",)", "", ")x", "))"]);
      texts.push(pick(forms) + parts.join(pick([",", ",", ",", " ", "/"])) + end + pick(blanks));
    }
    for (const t of texts) {
      const native = KRMenus.colourOf(null, t);
      const script = KRMenus.colourOfText(null, t);
      // (the number drawn with, where the native reading gives one, as the script works it out)
      const byte = (c) => Math.max(0, Math.min(255, Math.round(c)));
      const rgb = (c) =>
        native && native.rgb !== undefined ? (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b) : undefined;
      same(native && [native.r, native.g, native.b, native.a, native.rgb],
        script && [script.r, script.g, script.b, script.a, rgb(script)], t);
    }
    // A place's number of pixels alone is read natively (KRColours.pixels) as the script's Number
    // reads its digits; any other text gives null, and the script reads it its own way.
    const places = [
      ["0", 0], ["-0", -0], ["12px", 12], ["-12.5px", -12.5], [".5px", 0.5], ["-.5", -0.5], ["5.", 5], ["5.px", 5],
      ["007px", 7], ["123.45678901234567px", 123.45678901234567], ["99999999999999999999999px", 1e23],
      ["0.1000000000000000055511151231257827021181583404541015625px", 0.1], ["1e3px", null], ["+5px", null],
      ["5 px", null], [" 5px", null], ["5px ", null], ["5pxx", null], ["5PX", null], ["px", null], ["-", null],
      [".", null], ["-.px", null], ["", null], ["5em", null], ["0x10px", null], ["1.2.3px", null], ["5%", null],
      ["٣px", null], ["5px\n", null],
    ];
    for (const [v, want] of places) same(KRColours.pixels(v), want, v);
    same(KRColours.pixels(12), null, "a number, not a text");
    // A transform of translates alone is summed natively (KRColours.translates) as the script sums
    // it: [share of the width, of the height, pixels across, down]; any other is left to the script.
    const transforms = [
      ["translate(12.5px, -3px)", [0, 0, 12.5, -3]], ["translatey(-50%) translatex(4px)", [0, -0.5, 4, 0]],
      ["translate(-100%, 2px) translate(1px)", [-1, 0, 1, 2]], ["translate(0, 0)", [0, 0, 0, 0]],
      ["translate(5)", [0, 0, 0, 0]], ["translatex(1px, 2px)", [0, 0, 1, 0]], ["translatey(3px,4%)", [0, 0, 0, 3]],
      ["  translate( 1.5px ,2px )translate(-.5%)", [-0.005, 0, 1.5, 2]], ["translate(-0)", [0, 0, 0, 0]],
      ["none", null], ["rotate(3deg) translate(1px)", null], ["translate (1px)", null], ["translate(1e2px)", null],
      ["translate(1px, 2px, 3px)", null], ["translate(1em)", null], ["translate(1px", null], ["translatez(1px)", null],
      ["translate(1px)x", null], ["translate()", null], ["translate(.)", null], ["Translate(1px)", null],
      ["translate3d(12.5px, -3px, 0)", [0, 0, 12.5, -3]], ["translate3d(-50%,-100%,0px) translate(2px)", [-0.5, -1, 2, 0]],
      [" translate3d( 1px , 2px , -4.5px )", [0, 0, 1, 2]], ["translate3d(1px, 2px)", null], ["translate3d(1px)", null],
      ["translate3d(1px, 2px, 3%)", null], ["translate3d(1px, 2px, 1em)", null], ["translate3d(1px, 2px, 3px, 4px)", null],
    ];
    for (const [v, want] of transforms) same(KRColours.translates(v), want, v);
    const shadows = [
      ["2px 3px 4px rgba(0,0,0,.5)", [2, 3, 0.5]], ["inset 1px 1px red", null], ["1px 1px", null],
      ["red -2px 4px, blue 1px 1px", [-2, 4, 1]], ["none", null],
    ];
    for (const [v, want] of shadows) {
      const sh = KRMenus.shadowOf({ fs: 16 }, v);
      same(sh && [sh.x, sh.y, sh.colour.a], want, v);
    }
  });
})();
