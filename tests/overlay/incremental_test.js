// The overlay keeps styles, boxes, layouts and quads from one tick to the next and works again
// only on what a change touched. Each case here arranges a page, makes one change, lets a tick
// arrange what changed, and compares the overlay sent with the one a layout from nothing gives:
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
    #r [data-on], .grid > [data-on] { background: #808 }
    td { background: #060; font-size: 9px }
    .odd > td { color: #f0f }
    .lit { color: #f80 }
    .chip { display: inline-block; padding: 2px; background: #246 }
    .tall { padding: 6px 2px }
    .wrap { display: flex; flex-wrap: wrap; width: 200px; gap: 3px 2px; background: #111 }
    .wrap > div, .line > div, .auto > div, .col > div { font-size: 9px; padding: 1px calc(var(--u) * 1); margin: 1px; border: 1px solid #0f0 }
    .wrap > .mid { align-self: center }
    .line { display: flex; justify-content: center; width: 300px; background: #222 }
    .auto { display: grid; grid-template-columns: auto auto 1fr; row-gap: 2px; width: 300px }
    .col { display: flex; flex-direction: column; width: 120px; background: #333 }
    .wrap > .big, .line > .big, .auto > .big, .col > .big, .chip.big, td.big { font-size: 20px }
    .pc { padding: 0 10% }
    .hp { height: 50% }
    .fx { display: flex; justify-content: center; width: 120px; background: #234 }
    .faint { opacity: .5 }
    .glow { text-shadow: 1px 1px 0 #f00 }
    .rc { background: #345; border: 2px solid #567; color: #9ab; box-shadow: 2px 2px currentcolor; text-shadow: 1px 1px #012 }
    div.hl, span.hl { border-color: #f67 #e67 #d67 #c67; color: #fe0 }
    div.glass, span.glass { border-color: rgba(255, 0, 0, 0.5); color: rgba(0, 0, 255, 0.3) }
    div.clear, span.clear { border-top-color: transparent }
    .rc.hl { background: #a45 }
    .rc.glass { background: rgba(255, 0, 0, 0.5) }
    .rc.clear { background: transparent }
    div.wide, span.wide, td.wide { padding: 2px 7px }
    .tag { position: absolute; font-size: 9px; background: #a50; color: #fe8 }
    .tag.lit { background: #5a0 }
    .plate { position: absolute; transform: translate(-50%, -100%); padding: 1px 3px; background: #035; font-size: 9px }
    .plate > .hp { height: 3px; background: #800 }
    .plate > .hp > div { height: 100%; background: #f40 }
    .plate.framed { border: 2px solid #fa0; background: #123 }
    .pinned { left: 5px !important }
    .veil { position: absolute; left: 0; top: 0; width: 60px; height: 60px; background: rgba(0, 0, 0, 0.5) }
    .herd { position: relative; height: 320px }
    .herd > .tag.pc { padding: 0 2% }
  </style></head><body></body></html>`);

  const PAGE =
    '<div id="m" class="menu"><div class="item">One</div><div class="item on">Two</div><div class="item">Three</div></div>' +
    // Items in colours, with shadows of their text's colour.
    '<div id="rc" style="display: flex; gap: 3px">' + ["one", "two", "three", "four"].map((t, k) => '<div id="rc' + k + '" class="rc">' + t + "</div>").join("") + "</div>" +
    '<div id="d"><span class="label">Label</span> and <b id="b">bold <i id="i">text</i></b></div>' +
    '<div id="r" class="row"><div id="r1" style="width: 20px; height: 10px"></div><div id="r2">Wide</div></div>' +
    '<div class="menu"><div id="n"><div id="na">ab</div><div id="nb">abcd</div></div></div>' +
    '<div id="g" class="grid"><div>a</div><div id="g2">b</div><div>c</div><div>d</div></div>' +
    '<div id="h" class="holder"><div id="p"><div id="pin" class="pin">Pin</div></div></div>' +
    '<div id="x" class="hidden"><div id="xi" class="shown"><span class="label">Hidden</span></div></div>' +
    '<div id="s"><div id="si" class="shown"><p id="sp">Now</p></div></div>' +
    '<table id="t"><tr><td id="t1">x</td><td>yy</td></tr><tr><td id="t3">zzz</td><td>w</td></tr><tr><td>v</td><td id="t6">u</td></tr></table>' +
    // A table as wide as its cells, in a column as wide as the table.
    '<div class="menu"><table id="ct"><tr><td id="ct1">a</td><td>bb</td></tr><tr><td>cc</td><td id="ct4">d</td></tr></table></div>' +
    '<div id="two">Two <span class="label">words</span> <span id="two2" class="label">alike</span></div>' +
    lines() +
    // Flex and grid containers holding text directly, and an item that is a flex container of
    // its text alone.
    '<div id="ft" class="row">Some words <div id="ft1">box</div> and more</div>' +
    '<div id="gt" class="grid">Text <div>b</div> in a grid</div>' +
    '<div id="fx" class="fx">flex text</div>' +
    // A flex row that wraps (three lines of four or five), one that doesn't, a grid with auto
    // columns and a column, each item an id of its own: fw0, ln0, ag0, fc0 and on.
    kinds();

  // Runs of boxes and words in lines.
  function lines() {
    return '<div id="w">Chips: <span class="chip">one</span> <span id="c2" class="chip">two</span> <span class="chip">six</span></div>' +
    // Boxes alone in lines: four to a line, ten in three lines.
    '<div id="cw" style="width: 130px; text-align: center">' +
    ["aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj"].map((t, k) => '<span id="cw' + k + '" class="chip">' + t + "</span>").join("") +
    "</div>" +
    // Boxes among words, centred: eleven in five lines.
    '<div id="ww" style="width: 150px; text-align: center">Pick ' +
    ["aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk"].map((t, k) => (k % 3 ? " or " : " ") + '<span id="ww' + k + '" class="chip">' + t + "</span>").join("") +
    " to go</div>" +
    // Boxes among words and line breaks, white space kept in one line.
    '<div id="wb" style="width: 150px">One <span id="wb0" class="chip">aa</span><br>two <span id="wb1" class="chip">bb</span> three<br><br>' +
    '<span style="white-space: pre">four  five </span><span id="wb2" class="chip">cc</span> six</div>';
  }

  function kinds() {
    const items = (id, texts) => texts.map((t, k) => '<div id="' + id + k + '"' + (id === "fw" && k === 6 ? ' class="mid"' : "") + ">" + t + "</div>").join("");
    return '<div id="fw" class="wrap">' + items("fw", ["aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk", "ll"]) + "</div>" +
      '<div id="ln" class="line">' + items("ln", ["one", "two", "three"]) + "</div>" +
      '<div id="ag" class="auto">' + items("ag", ["a", "bbbb", "c", "dd", "e", "ff", "g", "h", "i"]) + "</div>" +
      '<div id="fc" class="col">' + items("fc", ["x", "yyyy", "z"]) + "</div>";
  }

  const $ = (id) => document.getElementById(id);
  const item = (text) => {
    const e = document.createElement("div");
    e.className = "item";
    e.textContent = text;
    return e;
  };

  // [what, the change, whether it changes what is shown]
  // The element's text set to `wide` and `narrow` in turn, `times` times in all, a frame arranged
  // between each two.
  const inTurn = (id, wide, narrow, times) => () => {
    for (let n = 0; n < times; n++) {
      if (n > 0) KRMenus.frame();
      $(id).textContent = n % 2 === 0 ? wide : narrow;
    }
  };
  // The element's class `name` put on and taken off in turn, `times` times in all, a frame arranged
  // out between each two.
  const classInTurn = (id, name, times) => () => {
    for (let n = 0; n < times; n++) {
      if (n > 0) KRMenus.frame();
      $(id).classList.toggle(name);
    }
  };
  // The class `name` put on every child of the element.
  const onEvery = (id, name) => {
    for (const el of $(id).children) el.classList.add(name);
  };
  // Each change made in turn, a frame arranged between each two.
  const inFrames = (...changes) => () => {
    changes.forEach((change, n) => {
      if (n > 0) KRMenus.frame();
      change();
    });
  };
  const chipPad = (px) => () => ($("c2").style.paddingTop = px);
  // The class `name` put on and taken off the elements `els()` in turn, `times` times in all, a
  // frame arranged between each two, with the lines above moved by each of `pads` in turn (none
  // when absent) and the change more[n] made in the n-th (from 0) where there is one.
  const everyInTurn = (els, name, times, pads, more) => () => {
    for (let n = 0; n < times; n++) {
      if (n > 0) KRMenus.frame();
      for (const el of els()) el.classList.toggle(name);
      if (pads) chipPad(pads[n % pads.length])();
      if (more && more[n]) more[n]();
    }
  };
  // The elements of ids `id`0 to `id`(n - 1), every `step`th.
  const every = (id, n, step) => () => Array.from({ length: Math.ceil(n / step) }, (_, k) => $(id + k * step));
  const both = (a, b) => () => a().concat(b());
  const cellsOf = (id) => () => Array.from($(id).getElementsByTagName("td"));
  const CASES = [
    ["a text that grows", () => ($("m").children[1].textContent = "Two and a longer text"), true],
    ["a class on an item", () => $("m").children[0].classList.add("on"), true],
    ["a class above, for a descendant rule", () => $("d").classList.add("dark"), true],
    ["a class above, for a child rule", () => $("m").classList.add("dark"), true],
    ["an id", () => ($("r2").id = "special"), true],
    ["an attribute", () => $("r2").setAttribute("data-on", "1"), true],
    ["an attribute on one of siblings alike", () => $("g").children[2].setAttribute("data-on", "1"), true],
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
    // Boxes made again in other colours alone are arranged as the ones they replace.
    ["a wrapped item's colour", () => $("fw3").classList.add("lit"), true],
    ["a column's first item's colour", () => $("fc0").classList.add("lit"), true],
    ["a table cell's colour", () => $("t1").classList.add("lit"), true],
    // Cells alike in rows alike match the same rules; a row with a class of its own, others.
    ["every table cell's colour, one row's class with it", () => {
      for (const cell of $("t").getElementsByTagName("td")) cell.classList.add("lit");
      $("t").getElementsByTagName("tr")[1].classList.add("odd");
    }, true],
    ["a wrapped row's colour, taken by its items", () => $("fw").classList.add("lit"), true],
    ["a block of words in three styles, its colour", () => $("d").classList.add("lit"), true],
    ["one of two words of one style, its colour", () => $("two2").classList.add("lit"), true],
    ["a flex row holding text directly, its colour", () => $("ft").classList.add("lit"), true],
    ["a grid holding text directly, its colour", () => $("gt").classList.add("lit"), true],
    ["a flex container of its text alone, its colour", () => $("fx").classList.add("lit"), true],
    ["a flex container of its text alone, its colour and its width", () => {
      $("fx").classList.add("lit");
      $("fx").style.width = "200px";
    }, true],
    ["every wrapped item's colour", () => onEvery("fw", "lit"), true],
    ["every item of a grid of auto columns in other colours, its last item wider", () => {
      onEvery("ag", "on");
      $("ag8").textContent = "a wider one";
    }, true],
    ["every chip among words in other colours, one taller", () => {
      for (let k = 0; k < 11; k++) $("ww" + k).classList.add("lit");
      $("ww4").classList.add("tall");
    }, true],
    ["every item of a column taller", () => onEvery("fc", "big"), true],
    ["every wrapped item taller, one recoloured", () => {
      onEvery("fw", "big");
      $("fw3").classList.add("lit");
    }, true],
    // Recoloured boxes drawn from their last quads in other colours.
    ["an item's background, borders, shadows and words recoloured", () => $("rc1").classList.add("hl"), true],
    ["every item recoloured", () => onEvery("rc", "hl"), true],
    ["an item's background, borders and words made see-through", () => $("rc2").classList.add("glass"), true],
    ["an item's background and top border made fully transparent", () => $("rc1").classList.add("clear"), true],
    ["an item's background and top border made fully transparent and back", classInTurn("rc1", "clear", 2), true],
    ["an item recoloured back and forth", classInTurn("rc2", "hl", 4), true],
    ["an item's transparent border made visible, transparent again and visible again", () => {
      for (let n = 0; n < 3; n++) {
        if (n > 0) KRMenus.frame();
        $("m").children[0].classList.toggle("on");
      }
    }, true],
    ["an item recoloured, a frame left still, recoloured back", () => {
      $("rc2").classList.add("hl");
      KRMenus.frame();
      KRMenus.frame();
      $("rc2").classList.remove("hl");
    }, true],
    ["an item recoloured as the item before it grows", () => {
      $("rc1").classList.add("hl");
      $("rc0").textContent = "a longer one";
    }, true],
    ["a wrapped item's borders recoloured", () => $("fw3").classList.add("hl"), true],
    ["every wrapped item's borders and words made see-through", () => onEvery("fw", "glass"), true],
    ["a chip among words recoloured", () => $("ww2").classList.add("hl"), true],
    // An item whose class goes back and forth takes back the box it had.
    ["a wrapped item's class that makes it taller, back and forth", classInTurn("fw3", "big", 4), true],
    ["a chip's class that pads it, back and forth", classInTurn("ww2", "tall", 3), true],
    ["a flex container of its text alone, a class that pads it, back and forth", classInTurn("fx", "tall", 3), true],
    ["a class back and forth, the text changed with it", () => {
      $("fw3").classList.add("big");
      KRMenus.frame();
      $("fw3").classList.remove("big");
      $("fw3").textContent = "changed";
      KRMenus.frame();
      $("fw3").classList.add("big");
    }, true],
    ["a class back and forth, the item recoloured between", () => {
      $("ag3").classList.add("big");
      KRMenus.frame();
      $("ag3").classList.add("lit");
      KRMenus.frame();
      $("ag3").classList.remove("big");
    }, true],
    ["every item of a menu's class back and forth", () => {
      for (let n = 0; n < 3; n++) {
        if (n > 0) KRMenus.frame();
        for (const el of $("m").children) el.classList.toggle("tall");
      }
    }, true],
    ["every wrapped item padded wider, back and forth", everyInTurn(every("fw", 12, 1), "wide", 3), true],
    ["every item of a grid of auto columns padded wider, back and forth", everyInTurn(every("ag", 9, 1), "wide", 3), true],
    ["every item of a column padded wider, back and forth", everyInTurn(every("fc", 3, 1), "wide", 3), true],
    ["every table cell padded wider, back and forth", everyInTurn(cellsOf("t"), "wide", 3), true],
    ["every cell of a table in a centred column padded wider, back and forth", everyInTurn(cellsOf("ct"), "wide", 4), true],
    ["an item recoloured, then its text changed", () => {
      $("fw3").classList.add("lit");
      KRMenus.frame();
      $("fw3").textContent = "a longer text";
    }, true],
    ["a wrapped item's colour and its row's width", () => {
      $("fw3").classList.add("lit");
      $("fw").style.width = "150px";
    }, true],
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
    // A centred item is as wide as its widest child: a child arranged as wide as before, whose
    // text now reaches further, widens it.
    ["a text in a centred item, reaching further", () => ($("na").textContent = "abcdefgh"), true],
    ["a text in a centred item, within its widest child", () => ($("na").textContent = "abc"), true],
    ["the text of a centred item's widest child, narrower", () => ($("nb").textContent = "abc"), true],
    // A size change moves what it can move, in every kind of container.
    ["a wrapped item wider: every line after it starts an item later", () => ($("fw0").textContent = "aaaaaaa"), true],
    ["a wrapped item narrower: its line placed again", () => ($("fw5").textContent = "f"), true],
    ["a wrapped item that starts its line, narrower: it fits on the line before", () => ($("fw4").textContent = "e"), true],
    ["a wrapped item far wider: a line more", () => ($("fw1").textContent = "bbbbbbbbbbbbbbbbbbbbbbbbb"), true],
    ["the last wrapped item, wider", () => ($("fw11").textContent = "llllllll"), true],
    ["the last wrapped item, narrower", () => ($("fw11").textContent = "l"), true],
    ["a wrapped item taller: the lines below move down", () => $("fw2").classList.add("big"), true],
    ["a wrapped item given a width", () => ($("fw4").style.width = "90px"), true],
    ["two wrapped items, one narrower and one wider", () => {
      $("fw1").textContent = "b";
      $("fw9").textContent = "jjjjjjjj";
    }, true],
    ["a box that starts its line of boxes, narrower: it fits on the line before", () => ($("cw4").textContent = "e"), true],
    // Lines of boxes among words broken again from the line of a box that came out another size
    // until a line starts at the word or box it started at before.
    ["a box among words, wider: the lines after it start a word later", () => ($("ww1").textContent = "bbbb"), true],
    ["a box among words, narrower", () => ($("ww5").textContent = "f"), true],
    ["the first box among words, wider", () => ($("ww0").textContent = "aaaaaa"), true],
    ["the first box among words, narrower", () => ($("ww0").textContent = "a"), true],
    ["the last box among words, wider: a line more", () => ($("ww10").textContent = "kkkkkkkk"), true],
    ["the last box among words, narrower", () => ($("ww10").textContent = "k"), true],
    ["a box among words, taller: every line after it moves down", () => $("ww2").classList.add("tall"), true],
    ["a box among words, shorter: every line after it moves up", () => ($("ww3").style.padding = "0"), true],
    ["a box that starts its line among words, narrower: it fits on the line before", () => ($("ww4").textContent = "e"), true],
    ["a box that starts its line among words, wider: its line broken again", () => ($("ww4").textContent = "eeee"), true],
    ["a box among words wider than its line", () => ($("ww6").style.width = "200px"), true],
    ["a box before a line break, far wider", () => ($("wb0").textContent = "aaaaaaaaaaaaaaaaa"), true],
    ["a box after a line break, wider", () => ($("wb1").textContent = "bbbbbbbbbbb"), true],
    ["a box after kept white space, taller", () => $("wb2").classList.add("big"), true],
    ["two boxes among words, one narrower and one wider", () => {
      $("ww1").textContent = "b";
      $("ww7").textContent = "hhhhhhh";
    }, true],
    ["an unwrapped row's first item, wider", () => ($("ln0").textContent = "one and more"), true],
    ["an unwrapped row's last item, taller", () => $("ln2").classList.add("big"), true],
    ["an auto column's item, within its column", () => ($("ag3").textContent = "d"), true],
    ["an auto column's item, wider than its column", () => ($("ag0").textContent = "aaaaaaaaa"), true],
    ["a grid row taller: the rows below move down", () => $("ag4").classList.add("big"), true],
    ["the last grid item, taller", () => $("ag8").classList.add("big"), true],
    ["a column's first item, taller", () => $("fc0").classList.add("big"), true],
    ["a column's widest item, narrower", () => ($("fc1").textContent = "y"), true],
    ["a column's last item, shorter", () => ($("fc2").style.padding = "0"), true],
    ["a menu item taller: the blocks after the menu move down", () => $("m").children[1].classList.add("tall"), true],
    // A table whose columns stay as they were arranges only the rows of the cells that changed.
    ["a table cell's text within its column", () => ($("t1").textContent = "y"), true],
    ["a table cell taller: the rows after it move down", () => $("t1").classList.add("big"), true],
    ["the last row's cell, taller", () => $("t6").classList.add("big"), true],
    ["a column's widest cell, narrower", () => ($("t3").textContent = "z"), true],
    ["a cell of a table in a centred column, wider: the table and the column widen", () => ($("ct1").textContent = "a wider cell"), true],
    ["a cell of a table in a centred column, within its column", () => ($("ct4").textContent = "b"), true],
    // A column widened and narrowed again each frame: its cells arrange at the two widths in turn.
    ["a cell widening and narrowing its column back and forth", inTurn("t1", "a much wider cell", "x", 5), true],
    ["a cell of a table in a centred column, widening and narrowing it back and forth", inTurn("ct1", "a wider cell", "a", 4), true],
    ["an auto column's item, widening and narrowing its column back and forth", inTurn("ag0", "aaaaaaaaa", "a", 5), true],
    ["a cell padded by a share of its column, the column widened", () => {
      $("t1").classList.add("pc");
      KRMenus.frame();
      $("t3").textContent = "a much wider cell";
    }, true],
    ["a wrapped item shorter, the line after it stretched by a taller item", () => {
      $("fw1").style.width = "130px";
      $("fw4").classList.add("big");
      KRMenus.frame();
      $("fw2").style.height = "10px";
    }, true],
    ["an item as tall as a share of its row, the row taller", () => {
      $("ln1").classList.add("hp");
      KRMenus.frame();
      $("ln").style.height = "60px";
    }, true],
    ["a padded row item, its row's width changed", () => {
      $("fw3").classList.add("pc");
      KRMenus.frame();
      $("fw").style.width = "260px";
    }, true],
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
    // A walk that styles a hidden box again with all below it styles what is below it when it
    // shows, though its own style alone is written then.
    ["changed above while hidden, shown by its own style", inFrames(
      () => $("x").classList.remove("hidden"), () => $("x").classList.add("hidden"),
      () => document.body.classList.add("dark"), () => ($("x").style.display = "block")), true],
    ["a custom property set to what it was", () => $("m").style.setProperty("--u", "4px"), false],
    // A box is kept for the generation of its element's style: one made before a layout from
    // nothing isn't taken after it.
    ["an item shown inline across a layout from nothing, then a block again", inFrames(
      () => ($("m").children[1].style.display = "inline"), () => KRMenus.layout(), () => ($("m").children[1].style.display = "")), true],
    ["an item hidden across a layout from nothing, then shown again, recoloured", inFrames(
      () => $("rc1").classList.add("hidden"), () => KRMenus.layout(), () => $("rc1").classList.remove("hidden"),
      () => $("rc1").classList.add("hl")), true],
  ];

  // Changes to runs in lines at the top of the page, where their quads show.
  const LINES_PAGE = lines();
  const LINE_CASES = [
    // Lines of a run kept from the last layout are copied whole where they moved by whole pixels;
    // boxes of words in lines moved by part of a pixel are placed again in one pass.
    ["lines of boxes and words moved down by part of a pixel", chipPad("2.25px"), true],
    ["lines moved by part of a pixel, then by whole pixels, then back", inFrames(chipPad("2.25px"), chipPad("4.25px"), chipPad("")), true],
    ["see-through boxes and shadowed words in lines, moved by part of a pixel",
      inFrames(() => ["ww3", "cw2"].forEach((id) => $(id).classList.add("faint")), () => $("ww5").classList.add("glow"), chipPad("2.5px")), true],
    ["a box recoloured in a line kept as it was", () => $("cw5").classList.add("lit"), true],
    ["lines moved by part of a pixel, then a box in one recoloured", inFrames(chipPad("1.5px"), () => $("ww7").classList.add("lit")), true],
    ["a box wider in lines moved by part of a pixel", inFrames(chipPad("1.5px"), () => ($("ww2").textContent = "cccccc")), true],
    // Boxes recoloured and moved in the same frame, by whole pixels and by part of one.
    ["every box in lines recoloured and moved by whole pixels, twice",
      inFrames(chipPad("4px"), () => {
        for (let k = 0; k < 10; k++) $("cw" + k).classList.add("hl");
        chipPad("10px")();
      }, () => {
        for (let k = 0; k < 10; k++) $("cw" + k).classList.remove("hl");
        chipPad("7px")();
      }), true],
    // Boxes taken back copy their quads from the paint before the last.
    ["every box in lines padded and recoloured, and back, a box above recoloured", () => {
      for (let n = 0; n < 2; n++) {
        if (n > 0) KRMenus.frame();
        for (let k = 0; k < 10; k++) $("cw" + k).classList.toggle("tall");
        for (let k = 0; k < 10; k++) $("cw" + k).classList.toggle("hl");
      }
      $("c2").classList.add("lit");
    }, true],
    ["every box in lines recoloured and moved by part of a pixel",
      inFrames(chipPad("1.5px"), () => {
        for (let k = 0; k < 11; k++) $("ww" + k).classList.add("lit");
        chipPad("2.25px")();
      }), true],
    // Boxes padded back and forth take back the boxes they had: the lines they are in are broken
    // again around them, and they copy their quads from the paint before the last.
    ["every box among words padded wider, back and forth", everyInTurn(every("ww", 11, 1), "wide", 3), true],
    ["every other box among words padded wider, back and forth", everyInTurn(every("ww", 11, 2), "wide", 4), true],
    ["every box in lines padded wider, back and forth, the lines moved up by whole pixels",
      everyInTurn(both(every("ww", 11, 1), every("cw", 10, 1)), "wide", 3, ["6px", "", "3px"]), true],
    ["every box in lines padded wider, back and forth, the lines moved down by part of a pixel",
      everyInTurn(both(every("ww", 11, 1), every("cw", 10, 1)), "wide", 3, ["3px", "", "4.5px"]), true],
    // Boxes back at the sizes they had two layouts ago take that layout's lines back, broken again
    // from a box of another size, in the frame they go back or in one after.
    ["every box among words padded back and forth, one wider as they go back", everyInTurn(every("ww", 11, 1), "wide", 3,
      null, { 2: () => ($("ww5").textContent = "a wider one") }), true],
    ["every box among words padded back and forth, the first wider between", everyInTurn(every("ww", 11, 1), "wide", 3,
      null, { 1: () => ($("ww0").textContent = "a wider one") }), true],
    ["every box among words padded back and forth five times, one narrower, then another wider", everyInTurn(every("ww", 11, 1),
      "wide", 5, ["", "1px", "1px", "", "0.5px"], { 1: () => ($("ww3").textContent = "d"), 3: () => ($("ww9").textContent = "a wider one") }), true],
    ["the page made see-through: its lines painted again", () => document.body.classList.add("faint"), true],
    // Lines broken again after a box among words grows take the rest of each old line's entries
    // over, and copy their quads in runs, each entry moved.
    ["the first box among words wider, every line after it broken again", () => ($("ww0").textContent = "a wider one"), true],
    ["a box among words wider and narrower in turn", inTurn("ww1", "a wider one", "bb", 3), true],
    ["a box among words wider as a box in a line after it is recoloured", () => {
      $("ww1").textContent = "a wider one";
      $("ww6").classList.add("lit");
    }, true],
  ];

  // Labels placed absolutely over a box in their holder (two overlapping, a nameplate of a name and
  // a bar centred by a translate, one placed by right and bottom, one escaping a box with no place
  // of its own, one whose left an important rule sets, one placed by its own inset, a framed
  // nameplate in a placed box inside the holder), and a see-through box over them all.
  const LABELS_PAGE = '<div id="lh" class="holder" style="height: 300px"><div style="height: 200px; background: #234"></div>' +
    '<div id="l0" class="tag" style="left: 10px; top: 20px">12</div>' +
    '<div id="l1" class="tag" style="left: 30px; top: 24px">345</div>' +
    '<div id="l2" class="plate" style="left: 100px; top: 80px"><span id="l2n">Orc</span><div class="hp"><div style="width: 60%"></div></div></div>' +
    '<div id="l3" class="tag" style="right: 20px; bottom: 30px">7</div>' +
    '<div><div id="l4" class="tag" style="left: 200px; top: 10px">far</div></div>' +
    '<div id="l5" class="tag pinned" style="left: 50px; top: 150px">pin</div>' +
    '<div id="l6" class="tag" style="left: 40px; top: 40px; inset: 60px auto auto 60px">inset</div>' +
    '<div id="lc" class="holder" style="position: absolute; left: 300px; top: 100px; width: 100px; height: 60px">' +
    '<div id="l7" class="plate framed" style="left: 20px; top: 30px"><span id="l7n">Elf</span><div class="hp"><div style="width: 40%"></div></div></div></div></div>' +
    '<div class="veil"></div>';
  const moveTo = (id, x, y) => () => {
    $(id).style.left = x;
    $(id).style.top = y;
  };
  const labelIds = ["l0", "l1", "l2", "l4", "l5"];
  // Every label but the one placed by right and bottom moved by (dx, dy) and the texts `texts` (by
  // id) written.
  const everyMoved = (dx, dy, texts) => () => {
    for (const id of labelIds) {
      const style = $(id).style;
      style.left = parseFloat(style.left) + dx + "px";
      style.top = parseFloat(style.top) + dy + "px";
    }
    for (const id in texts || {}) $(id).textContent = texts[id];
  };
  const LABEL_CASES = [
    ["a label moved by whole pixels", moveTo("l0", "14px", "26px"), true],
    ["a label moved by part of a pixel", moveTo("l0", "14.3px", "26.7px"), true],
    ["a label moved over the one after it, and back", inFrames(moveTo("l0", "30px", "24px"), moveTo("l0", "10px", "20px")), true],
    ["a label moved under the one before it", moveTo("l1", "11.5px", "21px"), true],
    ["a nameplate moved", moveTo("l2", "120.5px", "90.25px"), true],
    ["a nameplate moved by part of a pixel two frames running", inFrames(moveTo("l2", "120.5px", "90.25px"),
      moveTo("l2", "121.75px", "88.5px")), true],
    ["a nameplate moved so its bar lies below the page, and back", inFrames(moveTo("l2", "100.5px", "366.5px"),
      moveTo("l2", "100.25px", "80.5px")), true],
    ["a nameplate moved, then moved again as its bar is made see-through", inFrames(moveTo("l2", "100.5px", "80.5px"), () => {
      moveTo("l2", "101.25px", "81.75px")();
      $("l2").lastChild.style.opacity = "0.5";
    }), true],
    ["a framed nameplate in a placed box moved twice, then its name changed", inFrames(moveTo("l7", "20.5px", "30.25px"),
      moveTo("l7", "22.75px", "29.5px"), () => ($("l7n").textContent = "Dwarf")), true],
    // Pressed against its holder's right side, a label is as wide as its widest word (or the room,
    // where that holds more): moved along the side, it keeps that width, or comes to another.
    ["a label moved along its holder's right side three frames running", inFrames(moveTo("l1", "630.5px", "30px"),
      moveTo("l1", "632.25px", "31px"), moveTo("l1", "650px", "31px"), moveTo("l1", "600px", "31px")), true],
    ["a label of two words moved along its holder's right side", inFrames(() => {
      moveTo("l1", "600px", "30px")();
      $("l1").textContent = "big one";
    }, moveTo("l1", "605.5px", "30px"), moveTo("l1", "625px", "31px"), moveTo("l1", "630px", "31px"), moveTo("l1", "660px", "31px"),
      moveTo("l1", "603px", "31px")), true],
    ["a nameplate moved, its name changed", () => {
      moveTo("l2", "121px", "91px")();
      $("l2n").textContent = "Goblin";
    }, true],
    ["a nameplate's bar shorter, the nameplate moved", () => {
      moveTo("l2", "99.75px", "79px")();
      $("l2").lastChild.firstChild.style.width = "20%";
    }, true],
    ["a label moved by right and bottom", () => {
      $("l3").style.right = "25.5px";
      $("l3").style.bottom = "10px";
    }, true],
    ["a label moved by right and bottom, its text wider", () => {
      $("l3").style.right = "2px";
      $("l3").textContent = "a wider one";
    }, true],
    ["a label moved, its text changed", () => {
      moveTo("l0", "12.5px", "30px")();
      $("l0").textContent = "1234";
    }, true],
    ["a label's text changed alone", () => ($("l1").textContent = "9"), true],
    ["a label's text written again as it was", () => ($("l1").textContent = "345"), false],
    ["a nameplate's name written again as it was", () => ($("l2n").textContent = "Orc"), false],
    ["every label moved four frames running, texts changed in two", inFrames(everyMoved(3, 1), everyMoved(0.5, -2, { l0: "88" }),
      everyMoved(-7.25, 4), everyMoved(1, 1, { l1: "a longer text", l2n: "Troll" })), true],
    // A label moved again where its place alone was written is moved without its style worked out
    // again: not where its holder's style changed under it, nor where its place was taken away.
    ["a label moved two frames running, the second as its holder spaces its letters", inFrames(moveTo("l0", "14px", "26px"), () => {
      moveTo("l0", "15.5px", "27.25px")();
      $("lh").style.setProperty("letter-spacing", "3px");
    }), true],
    ["a label moved, then its place taken away", inFrames(moveTo("l1", "14px", "26px"), () => ($("l1").style.left = "")), true],
    // A label moved again by its left and top alone is placed again at the size it had where its
    // content still fits what its left leaves: not where it no longer fits, nor where a right or a
    // bottom is written.
    ["a label of two words moved three frames running, in the second so near its holder's right that it wraps",
      inFrames(() => {
        moveTo("l1", "41px", "30px")();
        $("l1").textContent = "two words";
        $("lh").style.width = "200px";
      }, moveTo("l1", "180.5px", "31px"), moveTo("l1", "42.5px", "31.5px")), true],
    ["a label moved two frames running, its right written in the second", inFrames(moveTo("l1", "41px", "30px"), () => {
      moveTo("l1", "42.5px", "31px")();
      $("l1").style.right = "300px";
    }), true],
    ["a label moved two frames running, its bottom written in the second", inFrames(moveTo("l1", "41px", "30px"), () => {
      moveTo("l1", "42.5px", "31px")();
      $("l1").style.bottom = "200px";
    }), true],
    // Likewise a label whose text was put out for another, its new text put on its line again.
    ["a label moved two frames running, its text changed and its right written in the second",
      inFrames(moveTo("l1", "41px", "30px"), () => {
        moveTo("l1", "42.5px", "31px")();
        $("l1").textContent = "88";
        $("l1").style.right = "300px";
      }), true],
    ["a label moved two frames running, its text changed and its bottom written in the second",
      inFrames(moveTo("l1", "41px", "30px"), () => {
        moveTo("l1", "42.5px", "31px")();
        $("l1").textContent = "88";
        $("l1").style.bottom = "200px";
      }), true],
    ["a label moved three frames running, its text longer in the second so near its holder's right that it wraps",
      inFrames(() => {
        moveTo("l1", "41px", "30px")();
        $("lh").style.width = "200px";
      }, () => {
        moveTo("l1", "180.5px", "31px")();
        $("l1").textContent = "two words";
      }, () => {
        moveTo("l1", "42.5px", "31.5px")();
        $("l1").textContent = "88";
      }), true],
    ["a label escaping a box with no place of its own moved", moveTo("l4", "210.5px", "12px"), true],
    ["a label whose left an important rule sets, moved", moveTo("l5", "60px", "160.5px"), true],
    ["a label moved by its transform", () => ($("l0").style.transform = "translate(-50%, 50%)"), true],
    ["a label moved by a translate in pixels, twice", inFrames(() => ($("l0").style.transform = "translate(12.5px, 3.25px)"),
      () => ($("l0").style.transform = "translate(14px, 2.5px) translateX(-50%)")), true],
    ["a label's place taken away", () => ($("l0").style.left = ""), true],
    // (each place property put in the style it is placed by, and taken out of it, as written)
    ["a label moved by right and bottom two frames running, its right taken away in the second",
      inFrames(() => ($("l3").style.right = "24px"), () => {
        $("l3").style.right = "";
        $("l3").style.bottom = "12.5px";
      }), true],
    ["a label moved by a translate two frames running, its translate taken away and its left written in the second",
      inFrames(() => ($("l0").style.transform = "translate(12.5px, 3.25px)"), () => {
        $("l0").style.transform = "";
        $("l0").style.left = "14.5px";
      }), true],
    ["a label moved below the page and back", inFrames(moveTo("l0", "10px", "900px"), moveTo("l0", "10px", "20px")), true],
    ["a label moved right of the page and back by part of a pixel", inFrames(moveTo("l1", "700px", "24px"), moveTo("l1", "30.5px", "24px")), true],
    ["a label moved as its holder grows", () => {
      moveTo("l3", "15px", "40px")();
      $("lh").style.height = "320px";
    }, true],
    ["a label moved and recoloured", () => {
      moveTo("l0", "16px", "22px")();
      $("l0").classList.add("lit");
    }, true],
    ["a label recoloured, then moved", inFrames(() => $("l0").classList.add("lit"), moveTo("l0", "16.5px", "22px")), true],
    // (its own inset, declared after its left and top, places it: written again, they change nothing)
    ["a label placed by its own inset, its left and top written", moveTo("l6", "70px", "75px"), false],
    ["a label moved, one added after it", () => {
      moveTo("l1", "40px", "30px")();
      const added = document.createElement("div");
      added.className = "tag";
      added.style.left = "35px";
      added.style.top = "28px";
      added.textContent = "new";
      $("lh").appendChild(added);
    }, true],
    // (the marks of a write reach the holders the label has when the frame is laid out)
    ["a label moved, then put into the placed box", () => {
      moveTo("l1", "40px", "30px")();
      $("lc").appendChild($("l1"));
    }, true],
    ["a label in the placed box moved, then the box put before the holder", () => {
      moveTo("l7", "22.5px", "31px")();
      $("lh").parentNode.insertBefore($("lc"), $("lh"));
    }, true],
    ["a label moved, then taken out, then put back", () => {
      moveTo("l1", "41px", "29.5px")();
      const label = $("l1");
      label.remove();
      $("lh").appendChild(label);
    }, true],
    ["a label moved, the one before it removed", () => {
      moveTo("l1", "40px", "30px")();
      $("l0").remove();
    }, true],
    ["a label moved, then its holder's box moved down", inFrames(moveTo("l1", "40.5px", "30px"), () => ($("lh").style.marginTop = "6.5px")), true],
    // A label whose text alone was put out for another (its place written with it) is made again
    // over the new text in the style it had, without its style looked at: its text the same width,
    // shorter, longer so it wraps, blank or none, and changed with its font or its holder's width.
    ...[["the same width", "678"], ["shorter", "9"], ["longer, so it wraps", "a much longer text than the place leaves"],
      ["blank", " "], ["none", ""]].map(([how, text]) => [`a label moved two frames running, its text ${how} in each`,
      inFrames(() => {
        moveTo("l1", "560.5px", "30px")();
        $("l1").textContent = text + "1";
      }, () => {
        moveTo("l1", "561.25px", "31px")();
        $("l1").textContent = text;
      }), true]),
    // Its new text put on the one line of the text before where it fits, measured alone: in a
    // label set out other ways the frame before, and two labels of other fonts in one frame.
    ...[["centred", () => ($("l1").style.textAlign = "center"), "9"],
      ["right-aligned", () => ($("l1").style.textAlign = "right"), "67890"],
      ["centred in a line higher than its text", () => ($("l1").style.cssText += "; text-align: center; line-height: 21px"), "45"],
      ["with padding and a border", () => ($("l1").style.cssText += "; padding: 3px 5px 1px 2px; border: 2px solid #fa0"), "67"],
      ["with padding and a border, longer so it wraps", () => {
        $("l1").style.cssText += "; padding: 3px 5px; border: 2px solid #fa0";
        $("lh").style.width = "600px";
      }, "a longer text than the place leaves"],
      ["longer so it overflows", () => ($("lh").style.width = "580px"), "67890123456"],
      ["centred, longer so it overflows", () => {
        $("l1").style.textAlign = "center";
        $("lh").style.width = "580px";
      }, "67890123456"],
      ["right-aligned with padding, longer so it overflows", () => {
        $("l1").style.textAlign = "right";
        $("l1").style.padding = "0 3px";
        $("lh").style.width = "580px";
      }, "67890123456"],
      ["of two words", () => {}, "67 and 8"],
      ["of two words, pressed so it breaks at its widest word", () => ($("lh").style.width = "580px"), "6789012 and 3"],
      ["centred with padding and a border, longer so it overflows", () => {
        $("l1").style.cssText += "; text-align: center; padding: 3px 5px; border: 2px solid #fa0";
        $("lh").style.width = "580px";
      }, "67890123456"],
      ["in letters the font lacks", () => {}, "\u2603\u20ac9\u{1F600}"],
      ["beside another label of another font", () => ($("l0").style.fontSize = "15px"), "6789"]].map(([how, prep, text]) =>
      [`a label set out and moved, then its text changed ${how}`, inFrames(() => {
        moveTo("l1", "560.5px", "30px")();
        moveTo("l0", "20px", "22px")();
        prep();
      }, () => {
        $("l1").textContent = text;
        $("l0").textContent = text + "0";
      }), true]),
    ["a label's text changed two frames running, not moved", inFrames(() => ($("l1").textContent = "90"), () => ($("l1").textContent = "9")), true],
    ["a label moved two frames running, its text and its font changed in the second", inFrames(moveTo("l1", "41px", "30px"), () => {
      moveTo("l1", "42.5px", "31px")();
      $("l1").textContent = "88";
      $("l1").style.fontSize = "14px";
    }), true],
    ["a label's text changed as its holder spaces its letters, not moved", () => {
      $("l1").textContent = "88";
      $("lh").style.setProperty("letter-spacing", "3px");
    }, true],
    ["a label moved two frames running, its text changed as its holder spaces its letters in the second", inFrames(moveTo("l1", "41px", "30px"), () => {
      moveTo("l1", "42.5px", "31px")();
      $("l1").textContent = "88";
      $("lh").style.setProperty("letter-spacing", "3px");
    }), true],
    ["a label moved two frames running, its text longer as its holder narrows so it wraps", inFrames(moveTo("l1", "41px", "30px"), () => {
      moveTo("l1", "42.5px", "31px")();
      $("l1").textContent = "a longer text to wrap";
      $("lh").style.width = "90px";
    }), true],
    ["a label moved two frames running, its text changed as it is recoloured", inFrames(moveTo("l1", "41px", "30px"), () => {
      moveTo("l1", "42.5px", "31px")();
      $("l1").textContent = "88";
      $("l1").classList.add("lit");
    }), true],
    ["a label moved two frames running, a box put in it for its text", inFrames(moveTo("l1", "41px", "30px"), () => {
      moveTo("l1", "42.5px", "31px")();
      $("l1").textContent = "";
      $("l1").appendChild(document.createElement("b")).textContent = "88";
    }), true],
    // A box of words and blocks moved as before in the last paint is moved again without its
    // blocks looked at, while their ink lies well inside the page: frames running, by part of a
    // pixel, to each step of its bar's way past the page's bottom; changed in other ways as it goes.
    ...[3, 5, 7, 9, 11, 13, 15, 17].map((steps) => [`a nameplate moved ${steps} frames running towards the page's bottom`,
      inFrames(...Array.from({ length: steps }, (_, n) => moveTo("l2", 100.5 + n * 0.75 + "px", 350.25 + n * 1.25 + "px"))), true]),
    ["a nameplate moved three frames running, its name changed in the second", inFrames(moveTo("l2", "100.5px", "80.5px"), () => {
      moveTo("l2", "101.25px", "81.75px")();
      $("l2n").textContent = "Goblin";
    }, moveTo("l2", "102.5px", "82.25px")), true],
    ["a nameplate moved three frames running, its bar shorter in the third", inFrames(moveTo("l2", "100.5px", "80.5px"),
      moveTo("l2", "101.25px", "81.75px"), () => {
        moveTo("l2", "102.5px", "82.25px")();
        $("l2").lastChild.firstChild.style.width = "20%";
      }), true],
    // Its bar's and fill's records, left to be carried by its own, taken up again by other ways
    // (the fill given a height in pixels, so it shows).
    ["a nameplate moved three frames running, then by whole pixels, then by part of one again", inFrames(() => {
      moveTo("l2", "100.5px", "80.5px")();
      $("l2").lastChild.firstChild.style.height = "2px";
    }, moveTo("l2", "101.25px", "81.75px"), moveTo("l2", "102.5px", "82.25px"), moveTo("l2", "104.5px", "85.25px"),
      moveTo("l2", "105.75px", "84.5px")), true],
    ["a nameplate moved three frames running, its bar's fill recoloured in the fourth", inFrames(() => {
      moveTo("l2", "100.5px", "80.5px")();
      $("l2").lastChild.firstChild.style.height = "2px";
    }, moveTo("l2", "101.25px", "81.75px"), moveTo("l2", "102.5px", "82.25px"), () => {
        moveTo("l2", "103.75px", "83.5px")();
        $("l2").lastChild.firstChild.style.background = "#20a040";
      }), true],
    ["a nameplate moved three frames running, then recoloured", inFrames(moveTo("l2", "100.5px", "80.5px"),
      moveTo("l2", "101.25px", "81.75px"), moveTo("l2", "102.5px", "82.25px"), () => $("l2").classList.add("lit")), true],
    ["a nameplate moved three frames running, then removed", inFrames(moveTo("l2", "100.5px", "80.5px"),
      moveTo("l2", "101.25px", "81.75px"), moveTo("l2", "102.5px", "82.25px"), () => $("l2").remove()), true],
    ["a framed nameplate in a placed box moved three frames running, its holder moved in the third",
      inFrames(moveTo("l7", "20.5px", "30.25px"), moveTo("l7", "21.75px", "29.5px"), () => {
        moveTo("l7", "22.5px", "31px")();
        $("lc").style.left = "302.5px";
      }), true],
  ];

  // Elements whose style was worked out with another's (siblings alike, a style shared) whose
  // style isn't the one worked out for them alone: the first one's id and classes, or "".
  // (a style's properties, those it holds through another's too; what is inside an element whose
  // style differs from another's in its place alone is styled under that one)
  const notAsAlone = () => {
    const props = (s) => {
      const all = [];
      for (const k in s) all.push(k);
      return JSON.stringify(all.sort().map((k) => [k, s[k]]));
    };
    const check = (el, parentSt) => {
      for (const child of el.children) {
        const st = child.__style;
        if (!st || child.__styleFrom !== parentSt) continue;
        if (props(st) !== props(KRMenus.compute(child, parentSt))) return child.tagName + "#" + child.id + "." + child.className;
        const below = check(child, st.__look !== undefined && st.__look.unplaced !== null ? st.__look.unplaced : st);
        if (below !== "") return below;
      }
      return "";
    };
    return check(document.body, document.body.__style);
  };

  const quadsOf = (take) => {
    const o = overlayOf(take);
    return o === null ? null : o.quads.map((q) => [q.x, q.y, q.w, q.h, q.rgb, q.a]);
  };
  // The quads that can show on the page (640 x 360 unless given): boxes below it or right of it
  // are painted in a layout from nothing but left out once their drawing is known to start there.
  const shownOf = (take, W = 640, H = 360) => {
    const quads = quadsOf(take);
    return quads === null ? null : quads.filter((q) => q[1] < H && q[0] < W);
  };

  // Arranges `page`, makes each case's change and arranges what changed: the overlay sent and
  // the boxes are those of a layout from nothing.
  function arrangedAsFromNothing(page, cases) {
    for (const [what, change, shows] of cases) {
      document.body.innerHTML = page;
      KRTap.take();
      ok(KRMenus.frame() === true, what + ": first arranged");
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
      same(notAsAlone(), "", what + ": styles as worked out alone");
    }
  }

  test("a layout of what changed is the layout from nothing", () => arrangedAsFromNothing(PAGE, CASES));

  test("lines of runs arranged again are the layout from nothing", () => arrangedAsFromNothing(LINES_PAGE, LINE_CASES));

  test("labels moved, changed and written again are the layout from nothing", () =>
    arrangedAsFromNothing(LABELS_PAGE, LABEL_CASES));

  // Many labels moved frame after frame, as a page of nameplates and damage numbers moves them:
  // from the third frame of moves on, a label moved by its left and top, its right and bottom, or
  // by a translate in pixels, is moved and placed again natively up to the first label that can't
  // be (its place written otherwise, both sides of an axis written, its text changed, hidden,
  // added), which the script takes, and the rest again natively. A block and a text before the labels, a label of a padding in
  // percentages (its width read against its holder's), and a framed nameplate in a placed box.
  const HERD = '<div id="hd" class="herd"><div style="height: 40px; background: #234"></div> ' +
    Array.from({ length: 8 }, (_, k) => (k % 2 ?
      `<div id="h${k}" class="tag${k === 5 ? " pc" : ""}" style="left: ${20 + k * 70}px; top: ${30 + k * 25}px">${k * 11}</div>` :
      `<div id="h${k}" class="plate" style="left: ${20 + k * 70}px; top: ${60 + k * 25}px"><span>Orc ${k}</span>` +
      '<div class="hp"><div style="width: 60%"></div></div></div>')).join("") +
    '<div id="hc" class="holder" style="position: absolute; left: 300px; top: 200px; width: 150px; height: 80px">' +
    '<div id="h8" class="plate framed" style="left: 20px; top: 30px"><span>Elf</span><div class="hp"><div style="width: 40%"></div></div></div>' +
    '<div id="h9" class="tag" style="left: 60px; top: 10px">9</div></div></div>';
  // Every label of the herd still on the page moved by (dx, dy) times n + 1 in frame n (by a
  // translate in pixels where `by` is "tf", by its right and bottom, its left and top emptied,
  // where it is "rb"), `more(n)` done after in each.
  const herdMoved = (frames, dx, dy, more, by) =>
    herdAt(Array.from({ length: frames }, (_, n) => [dx * (n + 1), dy * (n + 1)]), more, by);
  // The same, moved to each of `steps` ([dx, dy] from where they start) in turn.
  const herdAt = (steps, more, by) => inFrames(...steps.map(([dx, dy], n) => () => {
    for (let k = 0; k < 10; k++) {
      const label = $("h" + k);
      if (label === null) continue;
      const x = 20 + k * 37 + dx + (k % 3) * 0.25;
      const y = 30 + k * 21 + dy;
      if (by === "tf") label.style.transform = `translate(${x}px, ${y}px)` + (k % 2 ? "" : " translate(-50%, -100%)");
      else if (by === "t3d") label.style.transform = `translate3d(${x}px, ${y}px, 0)` + (k % 2 ? "" : " translate(-50%, -100%)");
      else if (by === "prop") {
        label.style.setProperty("left", x + "px");
        label.style.setProperty("top", y + "px");
      } else if (by === "pc") {
        label.style.left = x / 6.4 + "%";
        label.style.top = y / 3.6 + "%";
      } else if (by === "rb") {
        label.style.left = "";
        label.style.top = "";
        fromRightBottom(label, x, y);
      } else {
        label.style.left = x + "px";
        label.style.top = y + "px";
      }
    }
    if (more) more(n);
  }));
  // A label of the herd placed by its right and bottom where its left and top would put its
  // corner at (x, y) in the herd (the herd 640 x 320; the holder hc 150 x 80 at 300, 200 in it).
  const fromRightBottom = (label, x, y) => {
    const [w, h, left, top] = label.parentNode.id === "hc" ? [150, 80, 300, 200] : [640, 320, 0, 0];
    label.style.right = w - (x - left) + "px";
    label.style.bottom = h - (y - top) + "px";
  };
  const HERD_CASES = [
    ["every label moved five frames running", herdMoved(5, 1.5, -0.75), true],
    ["every label moved five frames running by whole pixels", herdMoved(5, 2, 1), true],
    // (moved by whole pixels, a label is copied whole, its words' records left to be carried by its
    // own: moved by part of a pixel again, they are found through it)
    ["every label moved four frames running by part of a pixel, then by whole pixels, then by part of one again",
      herdAt([[0.5, 0.25], [1.25, 0.75], [2, 1.5], [2.75, 2], [4.75, 5], [5.5, 5.75], [6.25, 6.5]]), true],
    ["every label moved by a translate in pixels five frames running", herdMoved(5, 1.25, 0.5, null, "tf"), true],
    ["every label moved by setProperty five frames running, one's left written as a field in the third",
      herdMoved(5, 1, 0.5, (n) => {
        if (n === 2) $("h4").style.left = "33px";
      }, "prop"), true],
    ["every label moved by percentages of its holder five frames running, every damage number's text changed in each",
      herdMoved(5, 1.5, 0.25, (n) => {
        for (const k of [1, 3, 5, 7, 9]) $("h" + k).textContent = String((n * 37 + k * 13) % 1000);
      }, "pc"), true],
    ["every label moved by a translate3d in pixels five frames running, every damage number's text written by innerHTML",
      herdMoved(5, 1.25, 0.5, (n) => {
        for (const k of [1, 3, 5, 7, 9]) $("h" + k).innerHTML = String((n * 37 + k * 13) % 1000);
      }, "t3d"), true],
    ["every label moved five frames running, every damage number's text changed in each", herdMoved(5, 1.5, 0.25, (n) => {
      for (const k of [1, 3, 5, 7, 9]) $("h" + k).textContent = String((n * 37 + k * 13) % 1000);
    }), true],
    // (a damage number whose new text is one word on the one line of its box before, as high, is
    // put on it natively with the moves; each text below that isn't is left to the script, and is
    // what the last frame shows, or is kept to it)
    ["every label moved five frames running, every damage number's text changed in each, one's grown to two words " +
      "from the third", herdMoved(5, 1.5, 0.25, (n) => {
      for (const k of [1, 3, 5, 7, 9]) $("h" + k).textContent = String((n * 37 + k * 13) % 1000);
      if (n >= 2) $("h3").textContent = "12 crit";
    }), true],
    ["every label moved five frames running along their holder's right side, two damage numbers' texts a long word " +
      "and words that wrap there", herdMoved(5, 0.5, 0.5, (n) => {
      $("h3").style.left = 600 + n + "px";
      $("h5").style.left = 610 + n + "px";
      $("h3").textContent = n % 2 ? "1234567890" : "987654321";
      $("h5").textContent = n % 2 ? "9 87 654" : "12 34 567";
    }), true],
    ["every label moved five frames running, three damage numbers' texts emptied, blanks and written again after " +
      "being empty", herdMoved(5, 1, 1, (n) => {
      $("h7").textContent = ["5", "", "66", " ", ""][n];
      $("h1").textContent = ["5", "", "", "", "66"][n];
      $("h9").textContent = ["4", "44", " ", "9", " "][n];
    }), true],
    ["every label moved five frames running, a damage number's text given letters beyond the engine's list from " +
      "the third", herdMoved(5, 1, 1, (n) => {
      $("h1").textContent = n >= 2 ? "9\u00e9\u2713" : String(n * 11);
    }), true],
    ["every label moved five frames running, one damage number's text changed and recoloured and another's changed " +
      "and its size written in the fifth", herdMoved(5, 1, 1, (n) => {
      $("h1").textContent = String(n + 40);
      $("h9").textContent = String(n + 50);
      if (n === 4) {
        $("h1").classList.add("lit");
        $("h9").style.fontSize = "13px";
      }
    }), true],
    ["every label moved five frames running, a damage number's text changed and its padding written in the fifth",
      herdMoved(5, 1, 1, (n) => {
        $("h3").textContent = String(n + 20);
        if (n === 4) $("h3").style.paddingLeft = "6px";
      }), true],
    ["every label moved five frames running, a damage number's text node kept and its text written through it",
      herdMoved(5, 1, 1, (n) => {
        $("h3").firstChild.textContent = String(n * 7 + 1);
        $("h5").textContent = String(n * 3 + 2);
      }), true],
    ["every label moved five frames running, a damage number's text changed to a word of a letter alone and to one " +
      "as wide as before", herdMoved(5, 1, 1, (n) => {
      $("h5").textContent = ["8", "88", "80", "8", "3"][n];
    }), true],
    ["every label moved five frames running, a nameplate's name written again as it was in each", herdMoved(5, 0.5, 0.5, () => {
      $("h2").firstChild.textContent = "Orc 2";
    }), true],
    // (along the holder's right side a label's room runs short: its width held by its content's)
    ["every label moved five frames running, three along their holder's right side", herdMoved(5, 0.75, 0.5, (n) => {
      for (const k of [3, 5, 6]) $("h" + k).style.left = 560 + n * 1.5 + k + "px";
    }), true],
    ["every label moved five frames running, one by a translate of calc() in the fourth", herdMoved(5, 1, 1, (n) => {
      if (n === 3) $("h3").style.transform = "translate(calc(2px + 1em), 3px)";
    }), true],
    ["every label moved five frames running, one placed in ems from the third", herdMoved(5, 1, 1, (n) => {
      if (n >= 2) $("h4").style.left = 2 + n + "em";
    }), true],
    // (a place inherited is met once for the page's life: not here, a blank before a place instead)
    ["every label moved five frames running, one's left written after a blank in the fourth", herdMoved(5, 1, 1, (n) => {
      if (n === 3) $("h6").style.left = " 12.5px";
    }), true],
    ["every label moved five frames running, one's right written in the third and taken away in the fifth",
      herdMoved(5, 1, 1, (n) => {
        if (n === 2) $("h3").style.right = "40px";
        if (n === 4) $("h3").style.right = "";
      }), true],
    ["every label moved by a translate five frames running, one's left and top taken away in the fourth",
      herdMoved(5, 1, 1, (n) => {
        if (n === 3) $("h3").style.cssText = "transform: translate(50.5px, 60px)";
      }, "tf"), true],
    ["every label moved five frames running, one's bottom written in the fourth", herdMoved(5, 1, 1, (n) => {
      if (n === 3) $("h7").style.bottom = "10px";
    }), true],
    // (a box placed by its right is where its width puts it: a damage number's new text moves it)
    ["every label moved by its right and bottom five frames running", herdMoved(5, 1.5, -0.75, null, "rb"), true],
    ["every label moved by its right and bottom five frames running, every damage number's text changed in each",
      herdMoved(5, 1.5, 0.25, (n) => {
        for (const k of [1, 3, 5, 7, 9]) $("h" + k).textContent = String((n * 37 + k * 13) % 1000);
      }, "rb"), true],
    ["every label moved five frames running, two by their right and bottom in the second and third, a damage " +
      "number's text changed in each", herdMoved(5, 1, 1, (n) => {
      $("h5").textContent = String(n * 41 + 7);
      for (const k of [4, 5]) {
        const label = $("h" + k);
        if (n === 1 || n === 2) {
          fromRightBottom(label, parseFloat(label.style.left), parseFloat(label.style.top));
          label.style.left = "";
          label.style.top = "";
        } else if (n === 3) {
          label.style.right = "";
          label.style.bottom = "";
        }
      }
    }), true],
    ["every label moved by its right and bottom five frames running, one's left written in the third and " +
      "another's top in the fourth", herdMoved(5, 1, 1, (n) => {
      if (n === 2) $("h3").style.left = "30px";
      if (n === 3) $("h4").style.top = "50px";
    }, "rb"), true],
    // (near the holder's left side a label placed by its right has its room run short: its width
    // held by its content's)
    ["every label moved by its right and bottom five frames running, three near their holder's left side",
      herdMoved(5, 0.75, 0.5, (n) => {
        for (const k of [2, 3, 5]) $("h" + k).style.right = 640 - 4 - n * 1.5 - k + "px";
      }, "rb"), true],
    ["every label moved five frames running, one hidden in the third and shown in the fifth", herdMoved(5, 1, 1, (n) => {
      if (n === 2) $("h4").style.display = "none";
      if (n === 4) $("h4").style.display = "";
    }), true],
    ["every label moved five frames running, one recoloured in the fourth", herdMoved(5, 1, 1, (n) => {
      if (n === 3) $("h1").classList.add("lit");
    }), true],
    ["every label moved five frames running as their holder is padded in the fourth", herdMoved(5, 1, 1, (n) => {
      if (n === 3) $("hd").style.paddingLeft = "3.5px";
    }), true],
    ["every label moved five frames running, a label added among them in the third", herdMoved(5, 1, 1, (n) => {
      if (n !== 2) return;
      const added = document.createElement("div");
      added.className = "tag";
      added.style.left = "33px";
      added.style.top = "44px";
      added.textContent = "new";
      $("hd").insertBefore(added, $("h5"));
    }), true],
    ["every label moved five frames running, one taken out in the fourth", herdMoved(5, 1, 1, (n) => {
      if (n === 3) $("h2").remove();
    }), true],
  ];

  test("many labels moved frame after frame, natively where they can be, are the layout from nothing", () =>
    arrangedAsFromNothing(HERD, HERD_CASES));

  // A label moved is moved, not arranged again: it keeps its box and that box's layout, and so do
  // the labels beside it; one whose text changed alone is arranged again, and no other.
  test("a label moved keeps its box and its layout, and only a label changed is arranged again", () => {
    document.body.innerHTML = LABELS_PAGE;
    KRMenus.frame();
    const boxes = () => ["l0", "l1", "l2", "l3"].map((id) => [$(id).__box, $(id).__box.arrangedWith]);
    const before = boxes();
    moveTo("l0", "13.5px", "21px")();
    moveTo("l2", "101px", "82px")();
    KRMenus.frame();
    moveTo("l0", "15.25px", "22px")();
    moveTo("l2", "103px", "81px")();
    KRMenus.frame();
    // (the first move works out the style each moves in once: from the second on they are moved)
    const moved = boxes();
    moveTo("l0", "17px", "23.5px")();
    moveTo("l2", "104.5px", "80px")();
    $("l1").textContent = "6789";
    ok(KRMenus.frame(), "sent");
    const after = boxes();
    ok(after[0][0] === moved[0][0] && after[0][1] === moved[0][1], "the label moved keeps its box and layout");
    ok(after[2][0] === moved[2][0] && after[2][1] === moved[2][1], "the nameplate moved keeps its box and layout");
    ok(after[1][0] !== moved[1][0], "the label whose text changed is made again");
    ok(after[3][0] === before[3][0] && after[3][1] === before[3][1], "the label left as it was keeps its box and layout");
  });

  // A translate moves a label by its pixels and by its share of the label's size, each translate
  // of the transform in turn.
  test("a label's translates move it by their pixels and their shares of its size", () => {
    document.body.innerHTML = LABELS_PAGE;
    KRMenus.frame();
    const { x, y, w, h } = $("l0").__box;
    for (const [transform, dx, dy] of [["translate(12.5px, -3px)", 12.5, -3], ["translateY(-50%) translateX(4px)", 4, -h / 2],
      ["translate(-100%, 2px) translate(1px)", 1 - w, 2], ["translate(0, 0)", 0, 0], ["  TRANSLATE(2.5PX, 1px) ", 2.5, 1],
      ["translate(3px, 2PX) translateX(-100%)", 3 - w, 2]]) {
      $("l0").style.transform = transform;
      KRMenus.frame();
      const box = $("l0").__box;
      ok(Math.abs(box.x - x - dx) < 1e-9 && Math.abs(box.y - y - dy) < 1e-9, transform + ": moved by " + [box.x - x, box.y - y]);
    }
  });

  // Arranges `html` and makes each step's change: what shows is what a layout from nothing shows,
  // from fewer quads, with the shadow of the far box (red) reaching back into the page drawn. So
  // does the first paint, which has no paint to learn where boxes' drawings start from.
  function leftOutRun(html, steps) {
    const shown = (quads) => quads.filter((q) => q[0] < 640 && q[1] < 360); // [x, y, w, h, rgb, a]
    document.body.innerHTML = html;
    KRTap.take();
    KRMenus.layout();
    const whole = quadsOf(KRTap.take());
    document.body.innerHTML = html;
    KRMenus.frame();
    const first = quadsOf(KRTap.take());
    same(shown(first), shown(whole), "a first paint: what shows");
    ok(first.length < whole.length, "a first paint: fewer quads sent than a layout from nothing paints");
    ok(first.some((q) => q[4] === 0xff0000 && q[0] < 640 && q[1] < 360), "a first paint: the shadow reaching back is drawn");
    for (const [what, change] of steps) {
      change();
      KRTap.take();
      same(KRMenus.frame(), true, what + ": sent");
      const after = quadsOf(KRTap.take());
      KRTap.take();
      KRMenus.layout();
      const whole = quadsOf(KRTap.take());
      same(shown(after), shown(whole), what + ": what shows");
      ok(after.length < whole.length, what + ": fewer quads sent than a layout from nothing paints");
      ok(after.some((q) => q[4] === 0xff0000 && q[0] < 640 && q[1] < 360), what + ": the shadow reaching back is drawn");
    }
  }

  // `move` after a text changed and a paint, so the box it moves was painted with boxes left out.
  const afterAPaint = (move) => () => {
    $("m").children[0].textContent = "Changed again";
    KRMenus.frame();
    move();
  };

  test("boxes drawn below the page are left out, and what shows is the layout from nothing", () => {
    const list = [];
    for (let k = 0; k < 40; k++) list.push('<div class="item">Item ' + k + "</div>");
    // One item below the page holds a tall box pulled up over the page by its margin.
    list.push('<div class="item"><div style="margin-top: -3000px; height: 3000px; background: #00f">Up</div></div>');
    // The last item lies far below the page, but its shadow (as tall as it) reaches up over it.
    list.push('<div class="item" style="height: 2000px; box-shadow: 0 -2000px 0 #f00">Far</div>');
    leftOutRun('<div id="top" style="height: 100px"></div><div id="m" class="menu">' + list.join("") + "</div>", [
      ["a text changed", () => ($("m").children[0].textContent = "Changed")],
      ["a class changed and changed back", () => {
        $("m").children[1].classList.add("on");
        KRMenus.frame();
        $("m").children[1].classList.remove("on");
      }],
      // The menu, painted with its last items left out, moves up as it was: they must show.
      ["the box above made shorter, the menu moved up into the page", afterAPaint(() => ($("top").style.height = "0px"))],
      ["items below the page moved into it", () => {
        for (let k = 0; k < 30; k++) $("m").removeChild($("m").children[0]);
      }],
    ]);
  });

  test("boxes drawn right of the page are left out, and what shows is the layout from nothing", () => {
    const list = [];
    for (let k = 0; k < 60; k++) list.push('<div class="item">Item ' + k + "</div>");
    // The last item lies far right of the page, but its shadow reaches back over it.
    list.push('<div class="item" style="width: 2000px; box-shadow: -4000px 0 0 #f00">Far</div>');
    leftOutRun('<div id="left" style="display: flex"><div id="gap" style="width: 100px; flex-shrink: 0"></div>' +
      '<div id="m" class="line" style="width: auto">' + list.join("") + "</div></div>", [
      ["a text changed", () => ($("m").children[0].textContent = "Changed")],
      ["every item's class changed and changed back", () => {
        for (const el of $("m").children) el.classList.add("on");
        KRMenus.frame();
        for (const el of $("m").children) el.classList.remove("on");
      }],
      // The row, painted with its last items left out, moves left as it was: they must show.
      ["the box before made narrower, the row moved left into the page", afterAPaint(() => ($("gap").style.width = "0px"))],
      ["items right of the page moved into it", () => {
        for (let k = 0; k < 30; k++) $("m").removeChild($("m").children[0]);
      }],
    ]);
  });

  test("items recoloured below the page are left out, and one whose top shows draws its border", () => {
    const list = [];
    for (let k = 0; k < 40; k++) list.push('<div class="item">Item ' + k + "</div>");
    document.body.innerHTML = '<div id="top" style="height: 100px"></div><div id="m" class="menu">' + list.join("") + "</div>";
    KRTap.take();
    KRMenus.frame();
    // The first item's top 3 pixels above the page's bottom, its words below it.
    const first = KRMenus.dump().find((line) => line.trim().startsWith("div.item"));
    const y = Number(first.trim().split(" ")[2].split(",")[1]);
    $("top").style.height = 357 - y + "px"; // the menu starts below it
    KRMenus.frame();
    KRTap.take();
    for (const el of $("m").children) el.classList.add("on");
    same(KRMenus.frame(), true, "sent");
    const after = quadsOf(KRTap.take());
    KRTap.take();
    KRMenus.layout();
    const whole = quadsOf(KRTap.take());
    const shown = (quads) => quads.filter((q) => q[1] < 360);
    same(shown(after), shown(whole), "what shows");
    ok(shown(after).some((q) => q[4] === 0x33ff88), "the first item's border is drawn");
    ok(after.length < whole.length, "fewer quads sent than a layout from nothing paints");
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

  // Random edits of text, class and inline size on the items `ids`, a few frames of them at a
  // time, each compared with a layout from nothing. The seed is fixed, so a failure comes back
  // the same; its step names the edits.
  function randomEdits(firstSeed, ids, more) {
    const page = more ? more.page : PAGE;
    let seed = firstSeed;
    const random = () => {
      seed = (seed + 0x6d2b79f5) | 0;
      let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const pick = (list) => list[Math.floor(random() * list.length)];
    document.body.innerHTML = page;
    const texts = ["", "a", "bb", "a longer text", "w w w w w w w w w", "Level 400"];
    const classes = ["on", "tall", "lit", "big", "pc", "hl", "glass", "clear"].concat(more ? more.classes : []);
    const sizes = ["", "", "10px", "45px", "130px", "calc(var(--u) * 9)"].concat(more ? more.sizes : []);
    const edits = [
      (el) => ((el.textContent = pick(texts)), "text"),
      (el) => (el.classList.toggle(pick(classes)), "class"),
      (el) => ((el.style.width = pick(sizes)), "width"),
      (el) => ((el.style.height = pick(sizes)), "height"),
      (el) => ((el.style.padding = pick(sizes)), "padding"),
      // Every item beside it padded wider or back (most often back and forth, taking back boxes).
      (el) => {
        for (const sibling of el.parentNode.children) sibling.classList.toggle("wide");
        return "wide with its siblings";
      },
    ];
    KRTap.take();
    KRMenus.frame();
    let shown = shownOf(KRTap.take());
    let done = 0;
    for (let step = 0; done < 300; step++) {
      const made = [];
      for (let f = 1 + Math.floor(random() * 3); f > 0; f--, done++) {
        const id = pick(ids);
        made.push(id + " " + pick(edits)($(id)));
        if (KRMenus.frame()) shown = shownOf(KRTap.take());
      }
      const dumped = KRMenus.dump();
      const what = "step " + step + " (" + made.join(", ") + ")";
      KRTap.take();
      KRMenus.layout();
      const whole = shownOf(KRTap.take());
      const boxes = KRMenus.dump();
      same(notAsAlone(), "", what + ": styles as worked out alone");
      // Only the first difference is shown in full: the ones after it follow from it.
      if (JSON.stringify(shown) !== JSON.stringify(whole) || JSON.stringify(dumped) !== JSON.stringify(boxes)) {
        same(dumped, boxes, what + ": boxes");
        same(shown, whole, what + ": quads");
        break;
      }
      shown = whole;
    }
  }

  const numbered = (list) => list.flatMap(([id, n]) => Array.from({ length: n }, (_, k) => id + k));

  test("random edits are arranged as from nothing", () => {
    randomEdits(41, numbered([["fw", 12], ["ln", 3], ["ag", 9], ["fc", 3], ["cw", 10], ["rc", 4]]).concat(["c2", "t1", "t3", "t6", "ct1", "ct4", "g2", "na", "nb", "ft", "ft1", "gt", "fx"]));
  });

  test("random edits of boxes among words are arranged as from nothing", () => {
    randomEdits(7, numbered([["ww", 11], ["cw", 10], ["wb", 3]]).concat(["c2"]));
  });

  // Sizes of a quarter and a half pixel, which sums hold exactly: a layout moves what it keeps by
  // the difference, where one from nothing adds it up again.
  test("random edits moving lines by parts of a pixel are arranged as from nothing", () => {
    randomEdits(19, numbered([["ww", 11], ["cw", 10]]).concat(["c2", "c2", "c2"]), {
      page: LINES_PAGE, classes: ["faint", "glow"], sizes: ["2.25px", "0.5px", "7.75px"],
    });
  });

  test("a page's size change arranges everything again", () => {
    document.body.innerHTML = PAGE;
    KRTap.take();
    KRMenus.frame();
    FAKE.screen = [800, 600, 1];
    KRTap.take();
    same(KRMenus.frame(), true, "sent");
    const after = shownOf(KRTap.take(), 800, 600);
    KRMenus.layout();
    same(after, shownOf(KRTap.take(), 800, 600), "quads");
    FAKE.screen = [640, 360, 1];
  });

  // A style element changed or the width crossing a media query's bound reads the sheet again,
  // and nothing else does; every style is then worked out again under the rules read anew.
  test("the sheet is read again when a style element or a media query's answer changes", () => {
    const head = document.head;
    const kept = head.childNodes.length; // the page's own sheet
    const styleOf = (text) => {
      const e = document.createElement("style");
      e.textContent = text;
      return e;
    };
    const put = (text, query) => () => {
      const e = head.appendChild(styleOf(text));
      if (query !== undefined) e.setAttribute("media", query);
    };
    const added = () => head.childNodes[kept];
    const wide = (W) => () => (FAKE.screen = [W, 360, 1]);
    const NARROW = "@media (max-width: 600px) { .item { padding: 11px; color: #00f } .menu { gap: 1px } }";
    const page = '<div id="m" class="menu"><div class="item">One</div><div class="item on">Two</div></div>' +
      '<div id="sx" class="sx">Sheet</div>';
    // [what, before the first layout, the change, whether the sheet is read again]
    const cases = [
      ["a style element's text", put(".sx { color: #f00 }"), () => (added().textContent = ".sx { color: #0f0; padding: 9px }"), true],
      ["a style element's text node", put(".sx { color: #f00 }"), () => (added().firstChild.textContent = ".item { padding: 0 }"), true],
      ["a style element added", () => {}, put(".sx { padding: 7px } .menu { gap: 20px }"), true],
      ["a style element removed", put(".sx { padding: 7px } .item { color: #f0f }"), () => added().remove(), true],
      ["a block holding a style element put in the body", () => {}, () => {
        const holder = document.createElement("div");
        holder.appendChild(styleOf(".sx { padding: 5px; background: #080 }"));
        document.body.appendChild(holder);
      }, true],
      ["the width across a max-width bound", put(NARROW), wide(560), true],
      ["the width back across it", () => {
        put(NARROW)();
        wide(560)();
      }, wide(640), true],
      ["a width crossing no bound", put(NARROW), wide(620), false],
      ["the width across a style element's media bound", put(".item { padding: 11px } .menu { gap: 1px }", "(max-width: 600px)"), wide(560), true],
      ["a style element's media attribute changed", put(".sx { padding: 6px }", "print"), () => added().setAttribute("media", "screen, print"), true],
      ["the page changed, no style element", put(NARROW), () => $("sx").classList.add("item"), false],
    ];
    for (const [what, before, change, readAgain] of cases) {
      while (head.childNodes.length > kept) head.removeChild(added());
      FAKE.screen = [640, 360, 1];
      document.body.innerHTML = page;
      before();
      KRTap.take();
      ok(KRMenus.frame() === true, what + ": first arranged");
      const first = KRMenus.dump();
      const reads = KRMenus.sheetReads;
      change();
      KRTap.take();
      same(KRMenus.frame(), true, what + ": sent");
      const [W, H] = [g.innerWidth, g.innerHeight];
      const after = shownOf(KRTap.take(), W, H);
      const dumped = KRMenus.dump();
      same(KRMenus.sheetReads - reads, readAgain ? 1 : 0, what + ": sheets read");
      if (readAgain) ok(JSON.stringify(dumped) !== JSON.stringify(first), what + ": arranged anew");
      KRTap.take();
      KRMenus.layout();
      same(after, shownOf(KRTap.take(), W, H), what + ": quads");
      same(dumped, KRMenus.dump(), what + ": boxes");
    }
    while (head.childNodes.length > kept) head.removeChild(added());
    FAKE.screen = [640, 360, 1];
    KRMenus.layout();
  });

  // A box inside a label that inherits the label's left reads its place: the first style met that
  // inherits a place property arranges the page again from nothing, and from then on a label moved
  // is styled whole. (The last of the tests: what it meets is never forgotten.)
  test("a box inheriting a moved label's left is placed as from nothing", () => {
    const inherits = '<div id="ih" style="position: absolute; left: inherit; top: 12px; background: #0f0">in</div>';
    arrangedAsFromNothing(LABELS_PAGE, [
      ["a label moved twice, then a box inheriting its left put in it", inFrames(moveTo("l0", "12px", "20px"),
        moveTo("l0", "14px", "21px"), () => {
          moveTo("l0", "16.5px", "22px")();
          $("l0").innerHTML = "12" + inherits;
        }), true],
      ["a label holding a box inheriting its left, moved", inFrames(() => ($("l0").innerHTML = "12" + inherits),
        moveTo("l0", "18px", "20px"), moveTo("l0", "19.5px", "20px")), true],
    ]);
  });
})(this);
