// The overlay keeps styles, boxes, layouts and quads from one tick to the next and works again
// only on what a change touched. Each case here lays a page out, makes one change, lets a tick
// lay out what changed, and compares the overlay sent with the one a layout from nothing gives:
// any change the kept parts missed shows as a difference. A sheet with first- and last-child rules
// styles every child again when a parent's children change, so the cases run twice: with those
// rules, and without them (when WITHOUT_CHILD_RULES is set).
(function (g) {
  "use strict";
  const { test, ok, same } = Check;

  FAKE.screen = [640, 360, 1];
  // The page's sheet is read once, so every rule the cases need is here.
  KRHost.page(`<html><head><style>
    html { --u: 4px }
    #s { --d: none }
    .menu { display: flex; flex-direction: column; align-items: center; gap: calc(var(--u) * 2) }
    .item { font-size: calc(var(--u) * 4); padding: var(--u) calc(var(--u) * 3); border: 2px solid transparent; color: #ccc }
    .item.on { border-color: #3f8; color: #3f8 }
    ${g.WITHOUT_CHILD_RULES ? "" : ".item:first-child { background: #222 } .item:last-child { background: #444 }"}
    .dark .label { color: #f00 }
    .dark > .item { padding: 1px }
    #special { background: #0ff }
    .hidden { display: none }
    .row { display: flex; gap: 4px }
    .row > div { background: #123 }
    .grid { display: grid; grid-template-columns: repeat(3, 1fr); gap: 2px; width: 300px }
    .grid > div { background: #321; font-size: 9px }
    .grid > .big { font-size: 20px }
    .holder { position: relative; height: 50px }
    .pin { position: absolute; right: 0; bottom: 0; background: #f0f; font-size: 9px }
    .shown { display: var(--d, block) }
    #r [data-on] { background: #808 }
    td { background: #060; font-size: 9px }
    .lit { color: #f80 }
    .chip { display: inline-block; padding: 2px; background: #246 }
    .tall { padding: 6px 2px }
  </style></head><body></body></html>`);

  const PAGE =
    '<div id="m" class="menu"><div class="item">One</div><div class="item on">Two</div><div class="item">Three</div></div>' +
    '<div id="d"><span class="label">Label</span> and <b id="b">bold <i id="i">text</i></b></div>' +
    '<div id="r" class="row"><div id="r1" style="width: 20px; height: 10px"></div><div id="r2">Wide</div></div>' +
    '<div class="menu"><div id="n"><div id="na">ab</div><div id="nb">abcd</div></div></div>' +
    '<div id="g" class="grid"><div>a</div><div id="g2">b</div><div>c</div><div>d</div></div>' +
    '<div id="h" class="holder"><div id="p"><div id="pin" class="pin">Pin</div></div></div>' +
    '<div id="x" class="hidden"><div id="xi" class="shown"><span class="label">Hidden</span></div></div>' +
    '<div id="s"><div id="si" class="shown"><p id="sp">Now</p></div></div>' +
    '<table id="t"><tr><td id="t1">x</td><td>yy</td></tr><tr><td>zzz</td><td>w</td></tr></table>' +
    '<div id="w">Chips: <span class="chip">one</span> <span id="c2" class="chip">two</span> <span class="chip">six</span></div>' +
    // Boxes alone in lines: four to a line, ten in three lines.
    '<div id="cw" style="width: 130px; text-align: center">' +
    ["aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj"].map((t, k) => '<span id="cw' + k + '" class="chip">' + t + "</span>").join("") +
    "</div>";

  const $ = (id) => document.getElementById(id);
  const item = (text) => {
    const e = document.createElement("div");
    e.className = "item";
    e.textContent = text;
    return e;
  };

  // [what, the change, whether it changes what is shown]
  const CASES = [
    ["a text that grows", () => ($("m").children[1].textContent = "Two and a longer text"), true],
    ["a class on an item", () => $("m").children[0].classList.add("on"), true],
    ["a class above, for a descendant rule", () => $("d").classList.add("dark"), true],
    ["a class above, for a child rule", () => $("m").classList.add("dark"), true],
    ["an id", () => ($("r2").id = "special"), true],
    ["an attribute", () => $("r2").setAttribute("data-on", "1"), true],
    ["hidden by a class", () => $("m").children[1].classList.add("hidden"), true],
    ["hidden by the attribute", () => ($("r1").hidden = true), true],
    ["a custom property above", () => $("m").style.setProperty("--u", "6px"), true],
    ["an inline width in a row", () => ($("r1").style.width = "60px"), true],
    ["an item added after the last", () => $("m").appendChild(item("Four")), true],
    ["the first item removed", () => $("m").removeChild($("m").children[0]), true],
    ["an item put first", () => $("m").insertBefore(item("Zero"), $("m").children[0]), true],
    ["an item moved under a dark parent", () => {
      $("d").classList.add("dark");
      $("d").appendChild($("m").children[2]);
    }, true],
    ["removed, the parent changed, put back", () => {
      const three = $("m").children[2];
      $("m").removeChild(three);
      KRMenus.frame();
      $("m").classList.add("dark");
      KRMenus.frame();
      $("m").appendChild(three);
    }, true],
    ["a text inside inline elements", () => ($("i").textContent = "words that wrap around the page's width"), true],
    ["the HTML of an element", () => ($("b").innerHTML = "<i>new</i> <u>words</u>"), true],
    ["a grid item's class", () => $("g2").classList.add("big"), true],
    ["a grid item's text", () => ($("g2").textContent = "a longer grid item"), true],
    ["an absolutely placed box's text", () => ($("pin").textContent = "A wider pin"), true],
    ["the holder's height", () => ($("h").style.height = "80px"), true],
    ["a table cell's text", () => ($("t1").textContent = "a much wider cell"), true],
    // Children made again at their old size: the container keeps their places.
    ["a grid item's colour", () => $("g2").classList.add("lit"), true],
    ["a row item's colour", () => $("r2").classList.add("lit"), true],
    ["an inline block's colour", () => $("c2").classList.add("lit"), true],
    ["an inline block's text, as wide", () => ($("c2").textContent = "six"), true],
    ["an inline block's text, wider", () => ($("c2").textContent = "twenty"), true],
    ["a grid item's text, as wide", () => ($("g2").textContent = "d"), true],
    // Lines of boxes broken again from the line of the first box that came out another size.
    ["a box in lines, narrower: its line placed again", () => ($("cw1").textContent = "b1"), true],
    ["a box in lines, wider: each line after it starts a box later", () => ($("cw1").textContent = "bbb"), true],
    ["a box in lines, far wider: a line more", () => ($("cw1").textContent = "bbbbbbbbbb"), true],
    ["a box in the last line, wider", () => ($("cw9").textContent = "jjj"), true],
    ["a box in lines, taller: the lines below it move down", () => $("cw1").classList.add("tall"), true],
    ["two boxes in lines, one narrower and one wider", () => {
      $("cw1").textContent = "b1";
      $("cw6").textContent = "ggg";
    }, true],
    // A centred item is as wide as its widest child: a child laid out as wide as before, whose
    // text now reaches further, widens it.
    ["a text in a centred item, reaching further", () => ($("na").textContent = "abcdefgh"), true],
    ["a text in a centred item, within its widest child", () => ($("na").textContent = "abc"), true],
    ["the text of a centred item's widest child, narrower", () => ($("nb").textContent = "abc"), true],
    ["a hidden box's inside", () => $("xi").classList.add("on"), false],
    ["a hidden box's inside, then shown", () => {
      $("xi").classList.add("on");
      KRMenus.frame();
      $("x").classList.remove("hidden");
    }, true],
    ["changed while hidden, shown by a custom property", () => {
      $("s").classList.add("dark");
      KRMenus.frame();
      $("s").style.setProperty("--d", "block");
    }, true],
    ["a custom property set to what it was", () => $("m").style.setProperty("--u", "4px"), false],
  ];

  const quadsOf = (take) => {
    const o = overlayOf(take);
    return o === null ? null : o.quads.map((q) => [q.x, q.y, q.w, q.h, q.rgb, q.a]);
  };
  // The quads that can show on the page (360 high): boxes below it are painted in a layout from
  // nothing but left out once their drawing is known to start below it.
  const shownOf = (take) => {
    const quads = quadsOf(take);
    return quads === null ? null : quads.filter((q) => q[1] < 360);
  };

  test("a layout of what changed is the layout from nothing", () => {
    for (const [what, change, shows] of CASES) {
      document.body.innerHTML = PAGE;
      KRTap.take();
      ok(KRMenus.frame() === true, what + ": first laid out");
      const before = shownOf(KRTap.take());
      change();
      KRTap.take();
      const sent = KRMenus.frame();
      const after = sent ? shownOf(KRTap.take()) : before;
      const dumped = KRMenus.dump();
      same(sent, shows, what + ": sent");
      KRTap.take();
      KRMenus.layout();
      same(after, shownOf(KRTap.take()), what + ": quads");
      same(dumped, KRMenus.dump(), what + ": boxes");
    }
  });

  test("boxes drawn below the page are left out, and what shows is the layout from nothing", () => {
    const list = [];
    for (let k = 0; k < 40; k++) list.push('<div class="item">Item ' + k + "</div>");
    // The last item lies far below the page, but its shadow (as tall as it) reaches up over it.
    list.push('<div class="item" style="height: 2000px; box-shadow: 0 -2000px 0 #f00">Far</div>');
    document.body.innerHTML = '<div id="m" class="menu">' + list.join("") + "</div>";
    const shown = (quads) => quads.filter((q) => q[1] < 360); // [x, y, w, h, rgb, a]
    const fresh = () => {
      KRTap.take();
      KRMenus.layout();
      return quadsOf(KRTap.take());
    };
    KRTap.take();
    KRMenus.frame();
    KRTap.take();
    const steps = [
      ["a text changed", () => ($("m").children[0].textContent = "Changed")],
      ["a class changed and changed back", () => {
        $("m").children[1].classList.add("on");
        KRMenus.frame();
        $("m").children[1].classList.remove("on");
      }],
      ["items below the page moved into it", () => {
        for (let k = 0; k < 30; k++) $("m").removeChild($("m").children[0]);
      }],
    ];
    for (const [what, change] of steps) {
      change();
      KRTap.take();
      same(KRMenus.frame(), true, what + ": sent");
      const after = quadsOf(KRTap.take());
      const whole = fresh();
      same(shown(after), shown(whole), what + ": what shows");
      ok(after.length < whole.length, what + ": fewer quads sent than a layout from nothing paints");
      ok(after.some((q) => q[4] === 0xff0000 && q[1] < 360), what + ": the shadow reaching up is drawn");
    }
  });

  test("an element whose class comes back shares its siblings' style", () => {
    document.body.innerHTML = PAGE;
    $("m").appendChild(item("Four"));
    KRTap.take();
    KRMenus.frame();
    const items = $("m").children;
    items[1].classList.remove("on");
    KRTap.take();
    KRMenus.frame();
    ok(items[1].__style === items[2].__style, "one style for the items between the first and the last");
    ok(items[1].__style !== items[3].__style || g.WITHOUT_CHILD_RULES, "the last child's own rule keeps it apart");
  });

  test("a page's size change lays everything out again", () => {
    document.body.innerHTML = PAGE;
    KRTap.take();
    KRMenus.frame();
    FAKE.screen = [800, 600, 1];
    KRTap.take();
    same(KRMenus.frame(), true, "sent");
    const after = quadsOf(KRTap.take());
    KRMenus.layout();
    same(after, quadsOf(KRTap.take()), "quads");
    FAKE.screen = [640, 360, 1];
  });
})(this);
