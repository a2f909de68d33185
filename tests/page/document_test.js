// The page's document: events, nodes, classes, styles, attributes, canvases, selectors, HTML in
// and out, and the change counter, through the globals and KRHost that host/page.js defines.
(function () {
  "use strict";
  const { test, ok, same } = Check;
  const el = (tag) => document.createElement(tag);
  const changed = (fn) => {
    const before = KRHost.version;
    fn();
    return KRHost.version - before;
  };
  const fresh = (markup) => {
    const box = el("div");
    box.innerHTML = markup;
    return box;
  };

  test("events go to one object, in order, and survive a throwing listener", () => {
    const target = el("div");
    const heard = [];
    const first = function (e) {
      heard.push(["first", this === target, e.target === target, e.currentTarget === target]);
    };
    target.addEventListener("ping", first);
    target.addEventListener("ping", () => {
      throw new TypeError("listener broke");
    });
    target.addEventListener("ping", { handleEvent: (e) => heard.push(["object", e.type]) });
    target.addEventListener("ping", first); // the same listener may stand twice
    target.addEventListener("ping", "not a listener");
    target.addEventListener("ping", {});
    const e = new Event("ping", { detail: 7 });
    same(target.dispatchEvent(e), true, "nobody prevented it");
    same(heard, [["first", true, true, true], ["object", "ping"], ["first", true, true, true]], "calls");
    same(e.detail, 7, "fields copied");
    const errors = FAKE.lines("error");
    ok(errors.length === 1 && errors[0].startsWith("TypeError: listener broke\n"), "the error line: " + errors);
    ok(errors[0].split("\n").length > 1, "the error line carries the stack");
    FAKE.log.length = 0;

    target.removeEventListener("ping", first);
    heard.length = 0;
    target.dispatchEvent(new CustomEvent("ping"));
    same(heard.map((h) => h[0]), ["object", "first"], "the first copy removed");

    const parent = el("div");
    parent.appendChild(target);
    let bubbled = false;
    parent.addEventListener("ping", () => (bubbled = true));
    target.dispatchEvent(new Event("ping"));
    same(bubbled, false, "no bubbling");

    const quiet = new KeyboardEvent("nobody");
    same(el("p").dispatchEvent(quiet), true, "no listener: true");
    same(quiet.target, null, "no listener: target untouched");

    const stopper = el("p");
    const order = [];
    stopper.addEventListener("go", (ev) => {
      ev.stopImmediatePropagation();
      ev.preventDefault();
      order.push(1);
    });
    stopper.addEventListener("go", () => order.push(2));
    const go = new Event("go");
    same(stopper.dispatchEvent(go), false, "prevented gives false");
    same([order, go.stopped, go.defaultPrevented], [[1, 2], true, true], "stopping stops no listener of the same object");
  });

  test("class list", () => {
    const e = el("div");
    same(changed(() => e.classList.add("a", "", "b", "a")), 2, "two names added, two bumps");
    same([e.className, e.classList.length, e.classList.item(1), e.classList.item(5)], ["a b", 2, "b", null], "reads");
    same(e.classList.toggle("a"), false, "toggle off");
    same(e.classList.toggle("c", 1), true, "forced on");
    same(changed(() => e.classList.toggle("c", true)), 0, "forced to what it is: no bump");
    e.classList.remove("b", "zz");
    same(String(e.classList), "c", "toString");
    e.setAttribute("class", "  x \t  y  ");
    same(e.classList.a, ["x", "y"], "class attribute split at runs of white space");
    same([e.getAttribute("class"), e.hasAttribute("class")], ["x y", true], "class read back from the list");
    e.className = "";
    same([e.getAttribute("class"), e.hasAttribute("class")], ["", true], "class always present");
    e.setAttribute("class", "k");
    e.removeAttribute("class");
    same(e.classList.length, 0, "removing the attribute empties the list");
  });

  test("inline style", () => {
    const e = el("div");
    same(changed(() => (e.style.color = "red")), 1, "a new value bumps");
    same(changed(() => (e.style.color = "red")), 0, "the same value does not");
    e.style.setProperty("--gap", 4);
    same([e.style.getPropertyValue("--gap"), e.style.getPropertyValue("color"), e.style.getPropertyValue("top")], ["4", "red", ""], "reads");
    same([e.style.removeProperty("--gap"), e.style.removeProperty("--gap")], ["4", ""], "remove gives the old value");
    // The last write of a property shows, whether by its field or by setProperty.
    e.style.left = "5px";
    e.style.fontSize = "12px";
    e.style.setProperty("left", "6px");
    e.style.setProperty("font-size", "13px");
    same([e.style.getPropertyValue("left"), e.style.getPropertyValue("font-size"), e.style.cssText.includes("left: 6px;"),
      e.style.cssText.includes("font-size: 13px;")], ["6px", "13px", true, true], "setProperty after a field");
    e.style.left = "7px";
    same([e.style.getPropertyValue("left"), e.style.removeProperty("left"), e.style.getPropertyValue("left"),
      e.style.cssText.includes("left")], ["7px", "7px", "", false], "a field after setProperty, then removed");
    e.setAttribute("style", "background-color : blue; :bad; margin-top:2px;;  --tint: #fff ");
    same([e.style.backgroundColor, e.style.marginTop, e.style.__p["background-color"], e.style.__p["--tint"]], ["blue", "2px", "blue", "#fff"], "style attribute stored both ways");
    same(getComputedStyle(e), e.style, "computed style is the inline style");
  });

  test("a style's text is written whole and read back as Chromium writes it", () => {
    const e = el("div");
    const rows = [
      ["set", () => (e.style.cssText = "position:absolute;left:10px;top:5px"), "position: absolute; left: 10px; top: 5px;"],
      ["added to", () => (e.style.cssText += "; color : red ;; :bad; width:3px"), "position: absolute; left: 10px; top: 5px; color: red; width: 3px;"],
      ["replaced: the old ones go", () => (e.style.cssText = "top: 1px"), "top: 1px;"],
      ["written again, the same names", () => (e.style.cssText = "top: 3px"), "top: 3px;"],
      ["a field written after", () => (e.style.left = "4px"), "top: 3px; left: 4px;"],
      ["by the attribute", () => e.setAttribute("style", "color:red;top:2px"), "color: red; top: 2px;"],
      ["written again, the same names, one value changed", () => (e.style.cssText = " color: red ; top:3px;"),
        "color: red; top: 3px;"],
      ["written again with tabs and line ends", () => (e.style.cssText = "\tcolor:red;\n top:\r5px ;"), "color: red; top: 5px;"],
      ["a value beyond ASCII", () => (e.style.cssText = "color: r\u00e9d; top: 5px"), "color: r\u00e9d; top: 5px;"],
      ["blanks beyond ASCII", () => (e.style.cssText = "color:\u00a0red; top: 5px\u3000"), "color: red; top: 5px;"],
      ["the same names in another order", () => (e.style.cssText = "top: 4px; color: blue"), "top: 4px; color: blue;"],
      ["a name more", () => (e.style.cssText = "top: 4px; color: blue; margin-left: 2px"),
        "top: 4px; color: blue; margin-left: 2px;"],
      ["a dashed name's value changed", () => (e.style.cssText = "top: 4px; color: blue; margin-left: 3px"),
        "top: 4px; color: blue; margin-left: 3px;"],
      ["a name fewer", () => (e.style.cssText = "top: 4px; color: blue"), "top: 4px; color: blue;"],
      ["a value emptied", () => (e.style.cssText = "top: ; color: blue"), "color: blue;"],
      ["a name twice", () => (e.style.cssText = "color: red; color: blue"), "color: blue;"],
      ["written again after", () => (e.style.cssText = "color: red; color: green"), "color: green;"],
      ["emptied", () => (e.style.cssText = ""), ""],
    ];
    // (a style's fields and entries, which its text is read back from)
    const own = (style) => Object.keys(style).filter((k) => k !== "__p").map((k) => k + "=" + style[k])
      .concat(Object.keys(style.__p).map((k) => "-" + k + "=" + style.__p[k])).join(", ");
    for (const [what, write, text] of rows) {
      write();
      same([e.style.cssText, e.getAttribute("style")], [text, text], what);
      // (a field written keeps no entry; a value emptied keeps its field and entry, empty)
      if (what === "a field written after" || what === "a value emptied") continue;
      const fromNothing = el("div");
      fromNothing.style.cssText = e.getAttribute("style");
      same(own(e.style), own(fromNothing.style), what + ": its fields and entries");
    }
    e.style.cssText = "left: 1px; color: red";
    same([e.style.left, e.style.getPropertyValue("top"), e.style.getPropertyValue("color"), e.hasAttribute("style")], ["1px", "", "red", true], "its fields and entries");
    same(changed(() => (e.style.cssText = "color: red; left: 1px")), 0, "the same declarations: no change");
    e.__ch = 0; // (as the overlay leaves it once read)
    e.style.cssText = "color: red; left: 2px";
    same(e.__ch & (KRHost.CHANGED.STYLE | KRHost.CHANGED.PLACE), KRHost.CHANGED.PLACE, "its place alone changed: marked as a move");
    e.style.cssText = "color: blue; left: 2px";
    ok(e.__ch & KRHost.CHANGED.STYLE, "another property: marked as a style change");
    e.removeAttribute("style");
    same([e.style.cssText, e.style.getPropertyValue("left"), e.getAttribute("style")], ["", "", null], "the attribute removed");
    const box = fresh('<p style="top: 1px"></p>');
    box.firstChild.style.cssText += "left: 2px";
    same(box.innerHTML, '<p style="top: 1px; left: 2px;"></p>', "written out as it reads");
  });

  test("tree members", () => {
    const a = el("ul");
    const b = el("ul");
    const x = el("li");
    const y = el("li");
    same(a.appendChild(x), x, "appendChild returns the node");
    a.appendChild(y);
    b.appendChild(x); // moves x
    same([a.childNodes.length, b.firstChild, x.parentNode], [1, x, b], "moved out of its old parent");
    a.insertBefore(x, y);
    same(a.children, [x, y], "insertBefore");
    a.insertBefore(el("hr"), el("br"));
    same(a.lastChild.localName, "hr", "ref not a child: at the end");
    a.insertBefore(el("p"));
    same([a.lastChild.localName, a.childElementCount, a.firstElementChild], ["p", 4, x], "no ref appends");
    same(changed(() => a.replaceChildren()), 1, "replaceChildren() empties and bumps once");
    same([a.childNodes.length, x.parentNode], [0, null], "emptied");
    a.append("one", x, 2);
    same([a.childNodes.length, a.textContent, a.childNodes[0].nodeName], [3, "one2", "#text"], "append");
    x.remove();
    same([a.contains(x), x.parentNode], [false, null], "remove");
    a.removeChild(a.firstChild);
    same(a.textContent, "2", "removeChild");
    a.textContent = "";
    same(a.childNodes.length, 0, "empty text makes no node");
    a.innerText = 5;
    same([a.childNodes.length, a.textContent], [1, "5"], "text set");
    const t = a.firstChild;
    same(changed(() => (t.textContent = 6)), 1, "a text node's text bumps");
    same([t.data, t.nodeType, t.parentNode], ["6", 3, a], "text node");
    // The same text written again shows nothing new: it bumps nothing, but the node is a new one.
    same([changed(() => (t.textContent = "6")), changed(() => (a.textContent = 6))], [0, 0], "the same text bumps nothing");
    same([a.childNodes.length, a.firstChild === t, t.parentNode, a.firstChild.parentNode, a.textContent], [1, false, null, a, "6"],
      "the same text written again is a new node");
    same(changed(() => (a.textContent = "7")), 1, "another text bumps");
    a.appendChild(b);
    b.appendChild(x);
    same([a.contains(x), a.contains(a), x.contains(a), x.closest("ul"), x.closest("ol")], [true, true, false, b, null], "contains and closest");
    same(el("div").getBoundingClientRect(), { x: 0, y: 0, left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 }, "no layout");
    same([el("div").offsetWidth, el("div").clientHeight], [0, 0], "sizes are 0");
    let clicked = 0;
    x.addEventListener("click", (e) => (clicked += e.type === "click" && e.target === x ? 1 : 0));
    x.click();
    same(clicked, 1, "click dispatches on the element");
  });

  test("attributes, id, hidden and dataset", () => {
    const e = el("DIV");
    same([e.tagName, e.nodeName, e.localName, e.nodeType], ["DIV", "DIV", "div", 1], "names");
    e.setAttribute("ID", 12);
    same([e.id, e.getAttribute("id"), e.attrs.id], ["12", "12", "12"], "id");
    e.setAttribute("data-user-name", "Ann");
    same([e.dataset.userName, e.getAttribute("data-user-name"), e.getAttribute("data-nope"), e.getAttribute("title")], ["Ann", "Ann", null, null], "dataset");
    e.dataset.score = 3;
    same([e.getAttribute("data-score"), e.hasAttribute("data-score")], ["3", true], "a dataset entry read as an attribute");
    same(e.outerHTML, '<div id="12" data-user-name="Ann" data-score="3"></div>', "each data attribute written once");
    e.removeAttribute("data-user-name");
    same([e.dataset.userName, e.hasAttribute("data-user-name")], [undefined, false], "removed");
    same(changed(() => (e.hidden = true)), 1, "hidden bumps");
    same([e.hidden, e.attrs.hidden, e.getAttribute("hidden")], [true, "", ""], "hidden set");
    e.hidden = false;
    same(e.hasAttribute("hidden"), false, "hidden cleared");
    same(e.getAttribute("constructor"), null, "no inherited attributes");
  });

  test("canvas sizes and contexts", () => {
    const c = document.createElement("CANVAS");
    same([c instanceof HTMLCanvasElement, c instanceof HTMLElement, c.width, c.height, c.clientWidth], [true, true, 300, 150, 300], "a canvas");
    c.width = 640.9;
    c.height = -5;
    same([c.width, c.height], [640, 0], "sizes truncated, at least 0");
    c.width = 2 ** 32 + 7;
    same(c.width, 7, "truncated to 32 bits");
    same([c.getContext("webgl2"), c.getContext("bitmaprenderer")], [null, null], "no other kinds");
    const gl = c.getContext("experimental-webgl");
    same([gl.canvas, gl.getContextAttributes().antialias, c.__kind], [c, true, "webgl"], "a WebGL context from KRNullGL");
    same([c.getContext("webgl"), c.getContext("2d")], [gl, null], "the same context again, none of the other kind");
    c.width = 7;
    same(c.__ctx, gl, "same width keeps the WebGL context");
    const d = el("canvas");
    const ctx = d.getContext("2d", { alpha: false });
    same([ctx instanceof KRCanvas2D, ctx.canvas], [true, d], "a 2D context from KRCanvas2D");
    const paint = () => {
      ctx.fillStyle = "#fff";
      ctx.fillRect(0, 0, 1, 1);
    };
    // An opaque canvas clears to black: its red tells painted from cleared.
    const alpha = () => ctx.getImageData(0, 0, 1, 1).data[0];
    paint();
    same(alpha(), 255, "painted");
    d.width = 300;
    same(alpha(), 0, "the same width clears a 2D canvas");
    paint();
    d.height = 20;
    same([alpha(), d.height, d.clientHeight], [0, 20, 20], "resized");
    same(d.toDataURL(), "data:,", "toDataURL");
    same([d.getContext("webgl"), d.getContext("2d")], [null, ctx], "a 2D canvas gives no WebGL context");
    paint();
    d.setAttribute("width", "64");
    same([d.width, alpha()], [64, 0], "the width attribute sizes the canvas");
  });

  test("selectors as the document reads them", () => {
    const box = fresh(
      '<div id="m"><p class="a b" title="t">x</p><p lang="en">y<span>z</span></p></div><i>w</i>',
    );
    document.body.appendChild(box);
    const q = (s) => box.querySelectorAll(s).map((e) => e.localName + (e.id ? "#" + e.id : ""));
    same(q(":scope > div"), [], "scope matches nothing");
    same(q("p:nth-child(1)"), [], "nth-child matches nothing");
    same(q("p:hover, i"), ["i"], "hover matches nothing; the other alternative does");
    same(q("p[title^=x]"), ["p", "p"], "another operator tests nothing");
    same(q("p[title=t].a"), ["p"], "attribute and class");
    same(q("p:not(.a .zz)"), ["p"], ":not takes its first compound");
    same(q("p::first-line, i::after"), [], "pseudo-elements never match");
    same(q("div p"), ["p", "p"], "the box's own descendants");
    same(q("div > span"), [], "child step");
    same(box.querySelectorAll("div")[0].querySelectorAll("div p, #m"), [], "search root above: never itself, not through it");
    same(box.querySelector("span").matches("div span"), true, "matches has no root");
    same(box.querySelector("span").matches("i span"), false, "no ancestor matches");
    same(box.querySelector(".nothing"), null, "querySelector with nothing found");
    same(document.querySelector("html"), null, "the html element is never found");
    same(document.querySelector("body > div"), box, "body from the document");
    same(box.getElementsByClassName(" b  a ").length, 1, "getElementsByClassName");
    same(box.getElementsByClassName("  ").length, 0, "no class names finds nothing");
    same(box.getElementsByTagName("P").length, 2, "getElementsByTagName");
    same(KRHost.matches(box.querySelector("i"), "div > i"), true, "KRHost.matches");
    same(KRHost.match(box.querySelector("i"), KRHost.sel("I , b")), true, "KRHost.sel and match");
    same(KRHost.matches(document.createTextNode("t"), "*"), false, "a text node never matches");
    const lone = el("b");
    same([lone.matches("b:first-child"), lone.matches("b:last-child:first-child")], [true, true], "no parent: its own only child");
    same([lone.matches(""), lone.matches(",,"), lone.matches("[")], [false, false, true], "unreadable selectors never throw");
    box.remove();
  });

  test("HTML in: what the document repairs and what it does not", () => {
    const kids = (box) => box.childNodes.map((n) => (n.nodeType === 3 ? "#" + n.data : n.localName));
    const a = fresh("<div>open <b>bold");
    same([kids(a), kids(a.firstChild), a.textContent], [["div"], ["#open ", "b"], "open bold"], "unclosed stays open to the end");
    same(kids(fresh("a</p>b")), ["#a", "#b"], "stray end tag ignored");
    const s = fresh("<STYLE>a &amp; b</style>after");
    same([kids(s), s.firstChild.textContent], [["style", "#after"], "a &amp; b"], "style text kept undecoded");
    const t = fresh("<title>a &amp; b</title><textarea>&lt;x&gt;</textarea>");
    same([t.childNodes[0].textContent, t.childNodes[1].textContent], ["a &amp; b", "&lt;x&gt;"], "title and textarea undecoded");
    const open = fresh("<p>x</p><style>p { color: red }<b>not a tag</b>");
    same([kids(open), open.childNodes[1].textContent], [["p", "style"], "p { color: red }<b>not a tag</b>"], "a style with no close takes the rest");
    const noGt = fresh("<script>x</script");
    same([kids(noGt), noGt.firstChild.textContent], [["script"], "x</script"], "a close tag with no > after it takes the rest");
    const far = fresh("<script>x</script <p>y");
    same([kids(far), far.firstChild.textContent], [["script", "#y"], "x"], "scanning goes on after the next >");
    same(kids(fresh("<script></script>x")), ["script", "#x"], "an empty raw text makes no node");
    same(fresh("&AMP; &Amp; &#x41;&#65;&#0065; &amp").textContent, "&AMP; &Amp; AAA &amp", "entity names are case-sensitive");
    same(fresh("&#x110000;&#99999999999999999999;&#x10FFFF;").textContent, "\uFFFD\uFFFD\u{10FFFF}", "beyond the last code point: U+FFFD");
    same(fresh("&lt;&gt;&amp;lt;").textContent, "<>&lt;", "decoded once");
    const attr = fresh('<a href=x/y b = "c" d=\'e\' f title="&lt;&#33;">k</a>').firstChild;
    same([attr.getAttribute("href"), attr.getAttribute("b"), attr.getAttribute("d"), attr.getAttribute("f"), attr.title, attr.getAttribute("title")], ["x/y", "c", "e", "", undefined, "<!"], "attribute forms");
    same(kids(fresh("<br/>a<img>b<div/>c<IMG SRC=x>")), ["br", "#a", "img", "#b", "div", "#c", "img"], "void and self-closed tags stay empty");
    same(kids(fresh("<!DOCTYPE html><!doctype x>a<!Doctype y>b<!-- c -- d -->e")), ["#a<!Doctype y>b", "#e"], "doctype in one case only; comments skipped");
    same(kids(fresh("1 <2 <- <!-x")), ["#1 <2 <- <!-x"], "a < that begins nothing stays text");
    same(kids(fresh("<!-- open")), ["#<!-- open"], "an unclosed comment stays text");
    const c = fresh("<canvas id=c></canvas>").firstChild;
    same([c instanceof HTMLCanvasElement, c.id], [true, "c"], "a canvas tag makes a canvas");
    const deep = fresh("<p><i>1</i></P>2");
    same(kids(deep), ["p", "#2"], "end tags in any case");
    // (a text of no markup and no character reference is put as textContent puts it)
    const plain = fresh("<b>x</b>y");
    const texts = [["12 crit", ["#12 crit"]], ["12 crit", ["#12 crit"]], ["a\r\n b", ["#a\r\n b"]], [7, ["#7"]],
      ["", []], [" ", ["# "]], [null, []], ["a &amp; b", ["#a & b"]], ["a <i>b</i>", ["#a ", "i"]]];
    for (const [v, want] of texts) {
      const before = plain.firstChild;
      plain.innerHTML = v;
      same(kids(plain), want, "innerHTML = " + JSON.stringify(v));
      if (before !== null && plain.firstChild !== null) same(before.parentNode === null && plain.firstChild !== before, true, "a new node");
    }
  });

  test("HTML out", () => {
    const e = el("div");
    e.setAttribute("title", 'a "b" <c> & d');
    e.setAttribute("class", "  one   two ");
    e.setAttribute("data-x-y", "1");
    e.dataset.z = "2";
    e.appendChild(document.createTextNode("1 < 2 & 3 > 2"));
    e.appendChild(el("br"));
    e.appendChild(el("img"));
    same(
      e.outerHTML,
      '<div class="one two" title="a &quot;b&quot; &lt;c&gt; &amp; d" data-x-y="1" data-z="2">1 &lt; 2 &amp; 3 &gt; 2<br><img></div>',
      "class first, then attributes in order, then data entries not set as attributes",
    );
    const q = el("p");
    q.classList.add('say"hi');
    q.dataset.quote = 'x"y';
    same(q.outerHTML, '<p class="say&quot;hi" data-quote="x&quot;y"></p>', "a double quote never ends a class or data attribute early");
    const round = fresh('<ul id="l"><li class="a">x &amp; y</li><li>2<br></li></ul>');
    same(fresh(round.innerHTML).innerHTML, round.innerHTML, "parsing what was written gives the same again");
  });

  test("the document", () => {
    const html = document.documentElement;
    same([document.nodeType, html.localName, html.parentNode, html.children, document.head.parentNode], [9, "html", null, [document.head, document.body], html], "the tree");
    same([document.hidden, document.visibilityState, document.readyState, document.cookie, document.hasFocus()], [false, "visible", "complete", "", true], "fields");
    same(document.activeElement, document.body, "body is active");
    const f = el("input");
    f.focus();
    same(document.activeElement, f, "focus");
    el("input").blur();
    same(document.activeElement, f, "blur of another element changes nothing");
    f.blur();
    same(document.activeElement, document.body, "blur goes back to body");
    const frag = document.createDocumentFragment();
    same([frag.tagName, frag.localName], ["#FRAGMENT", "#fragment"], "a fragment is an element");
    html.setAttribute("id", "top");
    const inner = el("p");
    inner.id = "top";
    document.body.appendChild(inner);
    same(document.getElementById("top"), html, "getElementById finds html first");
    html.removeAttribute("id");
    same([document.getElementById("top"), document.getElementById("none")], [inner, null], "then the body's");
    inner.remove();
    same(document.getElementsByTagName("body"), [document.body], "getElementsByTagName");
    let heard = 0;
    document.addEventListener("x", () => heard++);
    document.dispatchEvent(new Event("x"));
    same(heard, 1, "the document has listeners");
  });

  test("the change counter follows what is shown", () => {
    const e = el("div");
    const table = [
      ["appendChild", () => e.appendChild(el("p")), 1],
      ["setAttribute", () => e.setAttribute("a", "b"), 1],
      ["removeAttribute", () => e.removeAttribute("a"), 1],
      ["id", () => (e.id = "q"), 1],
      ["className", () => (e.className = "a b"), 1],
      ["textContent", () => (e.textContent = "t"), 1],
      ["innerHTML", () => (e.innerHTML = "<b>x</b>"), 3],
      ["innerHTML of a text alone", () => (e.innerHTML = "12 crit"), 1],
      ["innerHTML of the same text again", () => (e.innerHTML = "12 crit"), 0],
      ["style field", () => (e.style.left = "1px"), 1],
      ["removeChild of a stranger", () => e.removeChild(el("p")), 0],
      ["reading", () => [e.innerHTML, e.outerHTML, e.textContent, e.children, e.querySelector("b")], 0],
    ];
    for (const [what, fn, bumps] of table) same(changed(fn), bumps, what);
  });
})();
