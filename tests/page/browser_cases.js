// Cases where the page's document must agree with a real browser: selector matches, the tree that
// HTML parses into, the HTML written back out, and base64. make_browser_answers.sh runs answers()
// in headless Chromium and keeps the result in browser_answers.js; browser_test.js runs the same
// function over host/page.js and compares. Cases where the page's document knowingly differs from a
// browser (entity names in capitals, :nth-child, entities kept in title and textarea) are tested in
// document_test.js.
(function (g) {
  "use strict";

  const CASES = {
    // Every element of this markup is numbered in document order; a selector's answer is the list
    // of numbers it finds from the document.
    page:
      '<div id="menu" class="menu open"><ul><li class="item on" id="b1">One</li>' +
      '<li class="item" id="b2" data-k="v1">Two</li><li class="item" data-k="v 2">Three</li></ul>' +
      '<button disabled type="button">Go</button><input type="text" name="who"></div>' +
      '<section><p>Para <span class="x">a</span></p><div class="row"><span>b</span><span class="x">c</span></div></section>' +
      '<p class="note">Note</p>',
    selectors: [
      "div", "DIV", "li", ".item", ".item.on", "#menu", "#b2", "#menu .item", "#menu > .item", "ul > li",
      "div > ul > li", "li:first-child", "li:last-child", "li:not(.on)", ".item:not(#b2)",
      "[data-k]", "[data-k=v1]", "[data-k='v1']", '[data-k="v 2"]', "button[disabled]",
      "p, .item", "section p span", "section > p > span", "div.row > span:first-child",
      "[type=text]", 'input[type="text"]', "span::before", "#menu *", "section :not(span)",
      ".menu.open li.item", "p.note", "nothing", "section>div>span",
    ],
    parse: [
      '<p>a<br>b<img src="x.png">c</p>',
      "<style>a > b { content: \"&amp;\" }</style>",
      "<script>if (a < b && c) { d = '</p>'; }</script>",
      "a &amp; b &lt; c &gt; d &quot; &apos; &nbsp;&middot;&times;&hellip;&mdash;&ndash;",
      "&rarr;&larr;&uarr;&darr;&copy;&deg;&bull;&rsquo;&lsquo;&rdquo;&ldquo;",
      "&#x41;&#65;&#X42;&#x1F600;",
      "far &#x110000; away",
      "<!-- a comment -->x<!-- another -->y",
      "<input type=text value='a \"q\"' disabled data-x-y=\"1\">",
      '<div class="  a   b ">c</div>',
      '<a title="x &lt; y &amp; z">t</a>',
      "<ul><li>1</li><li>2</li></ul>",
      "<span>a</b>b</span>",
      "1 < 2 and 3 > 2",
      '<canvas width="10" height="5"></canvas>',
      "<br/>after",
      "<p>unknown &zz; stays</p>",
      "<div><p>one</p><p>two</div>three",
      "<script>x < y</SCRIPT >after",
      "<textarea></textarea>z<style></style>",
      '<img src="a.png" alt="x &amp; y &#x263A;"><p data-a-b="1" DATA-C="2" Title=T>q</p>',
      "<p>a<!--x-->b<!---->c</p>",
    ],
    serialise: [
      "<p>a<br>b<img src=\"x.png\">c</p>",
      "1 &lt; 2 &amp; 3 &gt; 2",
      '<a href="x?a=1&amp;b=2" title="say &quot;hi&quot;">t</a>',
      '<div class="a b" id="m" data-x-y="1">x</div>',
      "<ul><li>1</li><li>2</li></ul><hr><input type=\"text\">",
      "<span>a &amp; b</span>",
    ],
    // A canvas's size from its attributes, then after the width attribute is removed.
    canvas: [
      '<canvas width="320" height="180"></canvas>',
      '<canvas width=" 12px" height="+7"></canvas>',
      '<canvas width="abc" height="-5"></canvas>',
      "<CANVAS WIDTH=64></CANVAS>",
    ],
    atob: [
      "SGVsbG8=", " SGVs\nbG8= ", "SGVsbG8", "YQ==", "YQ", "YWI=", "////", "AAAA", "",
      "YQ=", "a=b=", "S GV\tsbG8=", "SGVsbG8==", "*abc", "YWJj\f",
    ],
    btoa: ["", "a", "ab", "abc", "Hello", "\u00ff\u00fe\u0000", "\u00e9", "\u20ac"],
  };

  // Runs every case with the document d (a browser's document, or the page's), with attrNames(e)
  // giving an element's attribute names. Trees leave out comments; attributes are sorted by name,
  // the class attribute given as the element's class list; neighbouring text nodes are joined (a
  // browser's parser makes one where the page's makes one for each run between two tags).
  function answers(d, attrNames) {
    const tree = (n) => {
      if (n.nodeType === 3) return "#" + n.data;
      if (n.nodeType !== 1) return null;
      const attrs = attrNames(n)
        .filter((a) => a !== "class")
        .sort()
        .map((a) => [a, n.getAttribute(a)]);
      const kids = [];
      for (const k of n.childNodes) {
        const t = tree(k);
        const last = kids.length - 1;
        if (typeof t === "string" && typeof kids[last] === "string") kids[last] += t.slice(1);
        else if (t !== null) kids.push(t);
      }
      const classes = Array.from({ length: n.classList.length }, (_, i) => n.classList.item(i));
      return [n.localName, classes.join(" "), attrs, kids];
    };
    const attempt = (fn) => {
      try {
        return fn();
      } catch (e) {
        return { threw: true };
      }
    };
    const holder = d.createElement("div");
    d.body.appendChild(holder);
    holder.innerHTML = CASES.page;
    const all = Array.from(holder.querySelectorAll("*"));
    const out = { selectors: {}, parse: {}, serialise: {}, canvas: {}, atob: {}, btoa: {} };
    for (const s of CASES.selectors) {
      out.selectors[s] = attempt(() => Array.from(d.querySelectorAll(s)).map((e) => all.indexOf(e)));
    }
    for (const h of CASES.parse) {
      const box = d.createElement("div");
      box.innerHTML = h;
      out.parse[h] = tree(box)[3];
    }
    for (const h of CASES.serialise) {
      const box = d.createElement("div");
      box.innerHTML = h;
      out.serialise[h] = box.innerHTML;
    }
    for (const h of CASES.canvas) {
      const box = d.createElement("div");
      box.innerHTML = h;
      const c = box.firstChild;
      const sizes = [c.width, c.height];
      c.removeAttribute("width");
      out.canvas[h] = sizes.concat([c.width, c.height]);
    }
    for (const s of CASES.atob) out.atob[s] = attempt(() => g.atob(s));
    for (const s of CASES.btoa) out.btoa[s] = attempt(() => g.btoa(s));
    holder.remove();
    return out;
  }

  g.BROWSER_CASES = CASES;
  g.browserAnswers = answers;
})(this);
