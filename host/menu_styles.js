// The page overlay's styles. A game's page shows its menus, loading screen and hints in HTML over
// the canvas; with no browser to arrange that, the overlay does it itself in scripts run in this
// order: this one works out each element's style; host/menu_boxes.js, menu_measures.js,
// menu_keeping.js, menu_lines.js, menu_flex.js and menu_again.js arrange the body as boxes; and
// host/menu_paints.js, menu_drawing.js and menu_tick.js draw them, send them each tick and define
// KRMenus. Here: the
// page's own style sheets read, the cascade, inherited and computed values, var(), calc() and
// lengths, colours and shadows, what layout and drawing keep of a style with it (its look), and
// the styles that siblings alike share. What the next scripts take is handed on at the end.
//
// Sections, in order; each opens with a rule and its title:
//   State: the rules read, siblings alike, the last style shared, what is kept by its text alone
//   Properties and tokens: the properties' constants, values split into tokens, a cache of two
//     (lastTwo)
//   Reading style text: media queries, weights, parseCSS, the page's sheet and when it no longer
//     holds, the rules that may match an element
//   Values: var(), lengths, a style's look and what layout reads alike, colours, shadows
//   The cascade: declarations put, the rules matched (siblings alike), compute, the styles shared,
//     an element's own declarations over a shared style (ownOver, styleOver)
//   What the layout and the drawing take
(function (global) {
  "use strict";

  const Mur3D = global.Mur3D;
  if (!Mur3D || !Mur3D.UI || !global.KRTap) return;
  const KRHost = global.KRHost;
  const PLACING = KRHost.PLACING; // the properties that place an absolutely placed box alone (host/page.js)
  const PLACE_NAMES = Array.from(PLACING);

  // ---- State -------------------------------------------------------------------------------------------
  //
  // The page's rules (readSheet), read again when a style element changes (KRHost.sheetVersion) or
  // the width crosses a bound one of its media queries names: each query read is kept with whether
  // it applied, and asked again when the width changes. Forgotten by the tick where it no longer
  // holds (sheetDropped), and by a layout from nothing or a reading that failed (forgetSheet).
  let sheet = null; // the rules read, or null
  let sheetRead = -1; // KRHost.sheetVersion the sheet was read at
  let sheetWidth = 0; // the width its queries were last asked at
  let queriesRead = []; // [query, whether it applied, …]
  let queriesReading = null; // the list the sheet being read puts its queries in
  let sheetReads = 0; // how many times it was read (never reset: KRMenus.sheetReads)
  let ruleIndex = null; // the sheet's rules by what an element must carry to match them
  let structural = false; // whether a rule asks for a first or last child
  let askedAttributes = []; // the attributes rules ask for
  // Whether a style was worked out that inherits a place property (`left: inherit`), which reads
  // its parent's place: never reset. Until one is, the boxes inside a box moved are styled under
  // the style it had before it moved (unplaced).
  let placeInherited = false;

  // Siblings alike and the rules they match (rulesOf), forgotten as each layout begins
  // (forgetRulesAlike): classes above may change before the next.
  const alikeRules = new Map(); // by the siblings' key: { parent, matched }
  const lastRules = { el: null, matched: null }; // the last element whose rules were asked for, and its rules

  // The last style shared under a parent style (noteShared), never reset: a style shared stays
  // shared with its parent style.
  const lastShared = { from: null, matched: null, st: null };

  // What depends on nothing but a text, kept for the page's life, each emptied whole when it
  // reaches FIXED_LIMIT entries.
  const FIXED_LIMIT = 4096;
  const fixedLengths = new Map(); // lengths with no var(), em, %, vw or vh, by their text (lenOf)
  const substitutedLengths = new Map(); // texts with var() by what they read once substituted (readLength)
  const layoutKeys = new Map(); // a style's properties but those of drawing alone, by their text (layoutKeyOf)
  let lastLayoutKey = 0; // the last number given (never given twice)
  // Colours by their text where the text alone tells them (no variable, not the current colour):
  // styles that differ only in colour are many, and each reads its sides' and text's colours.
  const coloursByText = new Map();
  const expansions = new Map(); // what a declaration sets, by its name and value (expand)

  // ---- Properties and tokens ---------------------------------------------------------------------------

  const DEFAULT_SHEET =
    "b,strong{font-weight:700} h1{font-size:2em} h2{font-size:1.5em} small{font-size:.83em} kbd,code{font-family:monospace}";

  const INHERITED = [
    "color", "font-size", "font-weight", "letter-spacing", "text-transform", "line-height", "text-align",
    "white-space", "visibility", "word-break",
  ];
  const SIDES = ["top", "right", "bottom", "left"];
  const LINE_STYLES = new Set(["solid", "dashed", "dotted", "double", "groove", "ridge", "inset", "outset", "hidden"]);
  const COLOUR_WORDS = new Set(["transparent", "currentcolor", "white", "black", "red", "green", "blue", "none", "inherit"]);
  const NAMED = {
    transparent: [0, 0, 0, 0],
    white: [255, 255, 255, 1],
    black: [0, 0, 0, 1],
    red: [255, 0, 0, 1],
    green: [0, 128, 0, 1],
    blue: [0, 0, 255, 1],
  };
  const MAX_VAR_PASSES = 9;

  const isCustom = (name) => name.startsWith("--");
  const lower = (v) => (v === undefined || v === null ? "" : String(v).trim().toLowerCase());

  // Splits at blanks outside parentheses (walked by character code, each piece sliced whole; a
  // blank as /\s/ tells one, the pattern asked only beyond ASCII: a pattern test costs as much as
  // a few dozen steps here, and a call a few).
  function toks(v) {
    const s = String(v);
    const out = [];
    let depth = 0;
    let start = 0; // the piece's first character
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (c === 40) depth++;
      else if (c === 41 && depth > 0) depth--;
      else if (depth === 0 && (c === 32 || (c >= 9 && c <= 13) || (c > 127 && /\s/.test(s[i])))) {
        if (i > start) out.push(s.slice(start, i));
        start = i + 1;
      }
    }
    if (s.length > start) out.push(s.slice(start));
    return out;
  }

  // Splits at commas outside parentheses.
  function commas(v) {
    const s = String(v);
    if (!s.includes("(")) return s.split(",");
    const out = [];
    let depth = 0;
    let start = 0;
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (c === 40) depth++;
      else if (c === 41 && depth > 0) depth--;
      else if (c === 44 && depth === 0) {
        out.push(s.slice(start, i));
        start = i + 1;
      }
    }
    out.push(s.slice(start));
    return out;
  }

  // One value per side, top, right, bottom, left.
  function fourOf(v) {
    const t = toks(v);
    if (t.length === 0) return null;
    if (t.length === 1) return [t[0], t[0], t[0], t[0]];
    if (t.length === 2) return [t[0], t[1], t[0], t[1]];
    if (t.length === 3) return [t[0], t[1], t[2], t[1]];
    return t.slice(0, 4);
  }

  function isColourToken(t) {
    const low = t.toLowerCase();
    return /^(#|rgba?\(|hsla?\(|var\(--)/.test(low) || COLOUR_WORDS.has(low);
  }

  // A cache of two, for what goes back and forth (an element's own style, ownOver; a table row's
  // cells' widths, cellWidths): the last value worked out of a key of two parts and the one before
  // it, in one list of named places (a list costs about one small object to make, a record of
  // fields about one a field): the last key, its part and value, the older key, part and value,
  // and whether the last value holds for any key (it was found to read nothing of it).
  const [LAST_KEY, LAST_PART, LAST_VALUE, OLDER_KEY, OLDER_PART, OLDER_VALUE, LAST_ALWAYS] = [0, 1, 2, 3, 4, 5, 6];
  const lastTwo = () => [undefined, undefined, undefined, undefined, undefined, undefined, false];

  // The value kept for the key, the one before the last made the last again; undefined when none.
  function lastFound(kept, key, part) {
    if (kept[LAST_ALWAYS] || (kept[LAST_KEY] === key && kept[LAST_PART] === part)) return kept[LAST_VALUE];
    if (kept[OLDER_KEY] !== key || kept[OLDER_PART] !== part) return undefined;
    keepLast(kept, key, part, kept[OLDER_VALUE]);
    return kept[LAST_VALUE];
  }

  // A value worked out, kept as the last; the last kept as the one before.
  function keepLast(kept, key, part, value) {
    kept[OLDER_KEY] = kept[LAST_KEY];
    kept[OLDER_PART] = kept[LAST_PART];
    kept[OLDER_VALUE] = kept[LAST_VALUE];
    kept[LAST_KEY] = key;
    kept[LAST_PART] = part;
    kept[LAST_VALUE] = value;
  }

  // ---- Reading style text ----------------------------------------------------------------------------

  function media(query) {
    const q = String(query).toLowerCase();
    if (/hover\s*:\s*none/.test(q) || /pointer\s*:\s*coarse/.test(q) || q.includes("prefers-reduced-motion") || q.includes("print")) {
      return false;
    }
    const width = global.innerWidth;
    const max = /max-width\s*:\s*(-?[\d.]+)\s*px/.exec(q);
    if (max && width > Number(max[1])) return false;
    const min = /min-width\s*:\s*(-?[\d.]+)\s*px/.exec(q);
    if (min && width < Number(min[1])) return false;
    return true;
  }

  // Whether a media query list (a media attribute's, an @media rule's) holds: an empty one always,
  // else any of its queries.
  function mediaListHolds(list) {
    const text = String(list);
    if (!text.includes(",")) return text.trim() === "" || media(text);
    return text.split(",").some((query) => media(query));
  }

  // A selector's weight: ids by 10,000, classes, attributes and pseudo-classes by 100, names by 1.
  // One of names, ids, classes, `*`, ASCII blanks and combinators alone (almost every one) is
  // counted in one walk, as the patterns below count it; any other by the patterns.
  function specOf(selector) {
    const s = String(selector);
    let ids = 0;
    let classes = 0;
    let names = 0;
    // (each character is one of [\w-], a blank or a combinator, # . or *; the one before told
    // which of those it was: a letter after a blank or combinator, or first, starts a name)
    let after = 1; // 0: [\w-], 1: a blank or combinator (or the start), 2: # or ., 3: *
    let kind = 0; // the mark before a name: 35 for #, 46 for ., 0 for none
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      const low = c | 32; // (a letter's lower case)
      if ((low >= 97 && low <= 122) || (c >= 48 && c <= 57) || c === 95 || c === 45) {
        if (after === 2) {
          if (kind === 35) ids++;
          else classes++;
        } else if (after === 1 && low >= 97 && low <= 122) {
          names++;
        }
        after = 0;
      } else if (c === 35 || c === 46) {
        after = 2;
        kind = c;
      } else if (c === 32 || (c >= 9 && c <= 13) || c === 62 || c === 43 || c === 126) {
        after = 1;
      } else if (c === 42) {
        after = 3;
      } else {
        return specByPatterns(s);
      }
    }
    return ids * 10000 + classes * 100 + names;
  }

  function specByPatterns(selector) {
    let s = String(selector);
    s = s.replace(/:not\(([^)]*)\)/gi, "$1");
    s = s.replace(/::[\w-]+(\([^)]*\))?/g, "");
    s = s.replace(/:[\w-]+(\([^)]*\))?/g, ".x");
    const attrs = (s.match(/\[[^\]]*\]/g) || []).length;
    s = s.replace(/\[[^\]]*\]/g, "");
    const ids = (s.match(/#[\w-]+/g) || []).length;
    const classes = (s.match(/\.[\w-]+/g) || []).length;
    const names = (s.match(/(^|[\s>+~])[A-Za-z][\w-]*/g) || []).length;
    return ids * 10000 + (classes + attrs) * 100 + names;
  }

  function declarationsOf(body) {
    const decls = [];
    for (const part of body.split(";")) {
      const colon = part.indexOf(":");
      if (colon < 0) continue;
      const name = part.slice(0, colon).trim().toLowerCase();
      let value = part.slice(colon + 1).trim();
      const important = value.includes("!") ? /!\s*important\s*$/i.exec(value) : null;
      if (important) value = value.slice(0, important.index).trim();
      if (name !== "") decls.push([name, value, !!important]);
    }
    return decls;
  }

  // The rules of a style text, appended to `rules` (a new list when none is given).
  function parseCSS(text, rules) {
    const out = rules || [];
    const css = String(text).includes("/*") ? String(text).replace(/\/\*[\s\S]*?(\*\/|$)/g, "") : String(text);
    let at = 0;
    while (at < css.length) {
      const open = css.indexOf("{", at);
      if (open < 0) break;
      const selector = css.slice(at, open).trim();
      // (from brace to brace by indexOf, not a character at a time)
      let depth = 1;
      let close = css.length;
      let nextOpen = css.indexOf("{", open + 1);
      for (let k = css.indexOf("}", open + 1); k >= 0; k = css.indexOf("}", k + 1)) {
        while (nextOpen >= 0 && nextOpen < k) {
          depth++;
          nextOpen = css.indexOf("{", nextOpen + 1);
        }
        if (--depth === 0) {
          close = k;
          break;
        }
      }
      const body = css.slice(open + 1, close);
      at = close + 1;
      if (selector.startsWith("@")) {
        if (/^@media\b/i.test(selector)) {
          const query = selector.slice(6);
          const applies = mediaListHolds(query);
          if (queriesReading !== null) queriesReading.push(query, applies);
          if (applies) parseCSS(body, out);
        }
        continue;
      }
      const decls = declarationsOf(body);
      for (const piece of selector.split(",")) {
        const sel = piece.trim();
        if (sel === "") continue;
        out.push({ sel: KRHost.sel(sel), spec: specOf(sel), order: out.length, decls, text: sel });
      }
    }
    return out;
  }

  // The texts of the style elements below el whose media attribute, where they have one, holds
  // (kept with the queries read, as an @media block's).
  function styleTexts(el, into) {
    const children = el.childNodes;
    for (let c = 0; c < children.length; c++) {
      const child = children[c];
      if (child.nodeType !== 1) continue;
      if (child.tagName !== "STYLE") {
        styleTexts(child, into);
        continue;
      }
      const query = child.attrs.media;
      if (query !== undefined) {
        const applies = mediaListHolds(query);
        if (queriesReading !== null) queriesReading.push(query, applies);
        if (!applies) continue;
      }
      into.push(child.textContent);
    }
    return into;
  }

  function readSheet() {
    sheetReads++;
    sheetRead = KRHost.sheetVersion;
    sheetWidth = global.innerWidth;
    const rules = parseCSS(DEFAULT_SHEET);
    queriesReading = [];
    try {
      for (const text of styleTexts(KRHost.doc.documentElement, [])) parseCSS(text, rules);
    } finally {
      queriesRead = queriesReading;
      queriesReading = null;
    }
    ruleIndex = new Map();
    for (const rule of rules) {
      const key = KRHost.keyOf(rule.sel);
      const list = ruleIndex.get(key);
      if (list) list.push(rule);
      else ruleIndex.set(key, [rule]);
    }
    structural = rules.some((rule) => rule.text.includes(":") && /:(first|last)-child/i.test(rule.text));
    const asked = new Set();
    for (let r = 0; r < rules.length; r++) {
      const sel = rules[r].sel;
      for (let a = 0; a < sel.length; a++) {
        const steps = sel[a];
        for (let k = 0; k < steps.length; k++) {
          const c = steps[k].c;
          if (c.attrs.length === 0 && c.pseudos.length === 0) continue;
          for (const test of c.attrs) asked.add(test.name);
          for (const p of c.pseudos) if (p.not) for (const test of p.not.attrs) asked.add(test.name);
        }
      }
    }
    askedAttributes = [...asked];
    return rules;
  }

  // Whether the sheet read no longer holds: a style element changed, or the width now answers a
  // media query read otherwise.
  function sheetStale() {
    if (KRHost.sheetVersion !== sheetRead) return true;
    const width = global.innerWidth;
    if (width === sheetWidth) return false;
    for (let q = 0; q < queriesRead.length; q += 2) if (mediaListHolds(queriesRead[q]) !== queriesRead[q + 1]) return true;
    sheetWidth = width;
    return false;
  }

  // The sheet read where it isn't yet (the first layout, or the first after it was forgotten).
  function sheetOnce() {
    if (!sheet) sheet = readSheet();
  }

  // The sheet forgotten, read again when a style is next worked out (a layout from nothing, or a
  // reading that failed).
  function forgetSheet() {
    sheet = null;
  }

  // Whether the sheet read no longer holds (sheetStale), forgotten where so: every style is worked
  // out again under the rules read anew.
  function sheetDropped() {
    if (sheet === null || !sheetStale()) return false;
    sheet = null;
    return true;
  }

  const sheetReadCount = () => sheetReads;
  const placeInherits = () => placeInherited;

  // Whether a rule asks for a first or last child, so an element's rules may change with its place.
  const rulesAskPlace = () => structural;

  // The rules that may match an element: those filed under its id, its classes, its tag or none.
  function candidates(el) {
    const out = [];
    const add = (key) => {
      const list = ruleIndex.get(key);
      if (list) for (let k = 0; k < list.length; k++) out.push(list[k]);
    };
    add("*");
    add(el.tagName);
    const id = el.id;
    if (id !== "") add("#" + id);
    const classes = el.classList.a;
    for (let k = 0; k < classes.length; k++) {
      if (classes.indexOf(classes[k]) === k) add("." + classes[k]);
    }
    return out;
  }

  // ---- Values ------------------------------------------------------------------------------------------

  // Every var(--name[, fallback]) replaced by the custom property, else the fallback, else nothing.
  function subst(s, value) {
    let v = String(value);
    for (let pass = 0; pass < MAX_VAR_PASSES && v.includes("var("); pass++) {
      let out = "";
      let at = 0;
      for (let start = v.indexOf("var(", at); start >= 0; start = v.indexOf("var(", at)) {
        let depth = 0;
        let end = v.length;
        for (let k = start + 3; k < v.length; k++) {
          if (v[k] === "(") depth++;
          else if (v[k] === ")" && --depth === 0) {
            end = k;
            break;
          }
        }
        const inner = v.slice(start + 4, end);
        const comma = inner.indexOf(",");
        const name = (comma < 0 ? inner : inner.slice(0, comma)).trim();
        const fallback = comma < 0 ? "" : inner.slice(comma + 1).trim();
        // (a custom property may be held through the style's prototype, styleOver)
        let own = undefined;
        if (s) own = isCustom(name) || Object.prototype.hasOwnProperty.call(s, name) ? s[name] : undefined;
        out += v.slice(at, start) + (own !== undefined && own !== "" ? own : fallback);
        at = end + 1;
      }
      v = out + v.slice(at);
    }
    return v;
  }

  const PLAIN_PX = /^(-?(?:\d+\.?\d*|\.\d+))(?:px)?$/;

  // A place property of a computed style as a length, as len reads it, but kept with no style
  // (a style differing from another in its place alone reads the other's lengths, placedOver),
  // and where its text is a number of pixels alone, read at once and kept nowhere (a place
  // written every frame would only fill the tables).
  // (a number of pixels alone read natively where the host reads one, KRColours.pixels)
  function pixelsOr(s, name, basis) {
    const v = s[name];
    if (v === undefined) return null;
    if (typeof v === "string") {
      if (plainPixels !== null) {
        const n = plainPixels(v);
        if (n !== null) return n;
      } else {
        const plain = PLAIN_PX.exec(v);
        if (plain !== null) return Number(plain[1]);
      }
    }
    return lenOf(s, v, s.fs, basis);
  }

  const plainPixels = typeof global.KRColours === "object" && typeof global.KRColours.pixels === "function" ?
    global.KRColours.pixels : null;


  // A length in pixels, or null: sums of numbers with units, calc() read as a parenthesis
  // (lengths that depend on nothing but their text, no var(), em, %, vw or vh, kept by their text).
  function lenOf(s, value, em, basis) {
    if (value === undefined || value === null) return null;
    const known = fixedLengths.get(value);
    if (known !== undefined) return known;
    const v = readLength(s, value, em, basis);
    if (typeof value === "string" && !value.includes("var(") && !/[%ev]/i.test(value)) {
      if (fixedLengths.size >= FIXED_LIMIT) fixedLengths.clear();
      fixedLengths.set(value, v);
    }
    return v;
  }

  // (texts with var() kept by what they read once substituted, where that depends on nothing else)
  function readLength(s, value, em, basis) {
    const text = subst(s, value).trim();
    const low = text.toLowerCase();
    if (text === value) return readSubstituted(low, em, basis);
    const known = substitutedLengths.get(low);
    if (known !== undefined) return known;
    const v = readSubstituted(low, em, basis);
    if (low.indexOf("e") < 0 && low.indexOf("v") < 0 && low.indexOf("%") < 0) {
      if (substitutedLengths.size >= FIXED_LIMIT) substitutedLengths.clear();
      substitutedLengths.set(low, v);
    }
    return v;
  }

  function readSubstituted(low, em, basis) {
    if (low === "" || low === "auto" || low === "none" || low === "normal") return null;
    if (low === "medium") return 3;
    const plain = PLAIN_PX.exec(low);
    if (plain) return Number(plain[1]);
    let at = 0;
    const blanks = () => {
      while (at < low.length && /\s/.test(low[at])) at++;
    };
    function atom() {
      blanks();
      if (low.startsWith("calc(", at)) at += 4;
      if (low[at] === "(") {
        at++;
        const v = sum();
        blanks();
        if (low[at] === ")") at++;
        return v;
      }
      if (low[at] === "-" || low[at] === "+") {
        const sign = low[at] === "-" ? -1 : 1;
        at++;
        return sign * atom();
      }
      const num = /^(\d+\.?\d*|\.\d+)(e[+-]?\d+)?/.exec(low.slice(at));
      if (!num) return NaN;
      at += num[0].length;
      const unit = /^(%|[a-z]+)/.exec(low.slice(at));
      const n = Number(num[0]);
      if (!unit) return n;
      at += unit[0].length;
      switch (unit[0]) {
        case "px":
          return n;
        case "em":
          return n * em;
        case "rem":
          return n * 16;
        case "%":
          return (n * basis) / 100;
        case "vw":
          return (n * global.innerWidth) / 100;
        case "vh":
          return (n * global.innerHeight) / 100;
        case "pt":
          return (n * 4) / 3;
        default:
          return n;
      }
    }
    function term() {
      let v = atom();
      for (;;) {
        blanks();
        if (low[at] === "*") {
          at++;
          v *= atom();
        } else if (low[at] === "/") {
          at++;
          v /= atom();
        } else {
          return v;
        }
      }
    }
    function sum() {
      let v = term();
      for (;;) {
        blanks();
        if (low[at] === "+") {
          at++;
          v += term();
        } else if (low[at] === "-" && /\s/.test(low[at + 1] || "")) {
          at++;
          v -= term();
        } else {
          return v;
        }
      }
    }
    const v = sum();
    return Number.isFinite(v) ? v : null;
  }

  // What layout and drawing read of a style, worked out once and kept with it out of sight of its
  // properties (not enumerable): a style is never changed once worked out, and the page's size
  // stays for as long as a style is kept.
  function lookOf(s) {
    let look = s.__look;
    if (look === undefined) {
      const self = lower(s["align-self"]);
      const items = lower(s["align-items"]);
      look = {
        lengths: new Map(), // by property, then by basis
        self: self !== "" && self !== "auto" ? self : null, // align-self
        items: items === "" || items === "normal" ? "stretch" : items, // align-items
        sized: null, // [has a width, has a height]
        paint: null, // what drawing needs (paintOf)
        text: null, // what breaking lines needs (textOf)
        fixedEdges: null, // whether its margins, paddings and borders hold no percentage (fixedEdges)
        heightShares: null, // whether its heights hold a percentage (heightFor)
        layoutKey: 0, // the number of its properties but those read in drawing only (layoutKeyOf)
        edges: null, // margins, paddings and borders by containing width (edgesOf)
        anyEdges: null, // the same, where they are the same against any width (edges)
        words: null, // words measured in it, by their text (word)
        display: null, // its display, when it has one, as layout reads it (displayOf)
        position: null, // its position, as layout reads it (positionOf)
        like: null, // the style it is arranged as, differing in drawing alone (styleOver)
        unlike: null, // then the declarations it differs by, [name, value, …]
        unplaced: null, // the style it is arranged and drawn as, differing in its place alone (placedOver)
        translate: null, // its transform's translation, as absolutely placed boxes read it (host/menu_flex.js)
        translated: undefined, // the transform it was read from
        sizeFree: null, // whether it sets no width, height, or least or most of either (host/menu_lines.js)
      };
      Object.defineProperty(s, "__look", { value: look });
    }
    return look;
  }

  // One of the maps a style's look keeps (edges, words), made when first asked for.
  function keptWith(s, field) {
    const look = lookOf(s);
    let kept = look[field];
    if (kept === null) kept = look[field] = new Map();
    return kept;
  }

  // Properties read in drawing only: styles that differ in these alone arrange boxes alike.
  const DRAWING_ONLY = new Set([
    "color", "background-color", "border-top-color", "border-right-color", "border-bottom-color", "border-left-color",
    "opacity", "visibility", "box-shadow", "text-shadow", "cursor", "pointer-events", "user-select", "transition",
  ]);

  // A style's properties but those read in drawing only, as a number: one for each text of them
  // (numbers are never given twice, so a text forgotten and met again only takes a new one).
  function layoutKeyOf(s) {
    const look = lookOf(s);
    if (look.layoutKey === 0 && look.like !== null) look.layoutKey = layoutKeyOf(look.like);
    if (look.layoutKey === 0) {
      let text = "";
      for (const name of Object.keys(s)) if (!DRAWING_ONLY.has(name)) text += name + ":" + s[name] + ";";
      let key = layoutKeys.get(text);
      if (key === undefined) {
        key = ++lastLayoutKey;
        if (layoutKeys.size >= FIXED_LIMIT) layoutKeys.clear();
        layoutKeys.set(text, key);
      }
      look.layoutKey = key;
    }
    return look.layoutKey;
  }

  const layoutAlike = (a, b) => a === b || layoutKeyOf(a) === layoutKeyOf(b);

  // A property of a computed style as a length, em against the style's own font size.
  function len(s, name, basis) {
    if (s[name] === undefined) return null; // most properties are never set
    const kept = lookOf(s).lengths;
    let byBasis = kept.get(name);
    if (byBasis === undefined) {
      byBasis = new Map();
      kept.set(name, byBasis);
    }
    let v = byBasis.get(basis);
    if (v === undefined) {
      v = lenOf(s, s[name], s.fs, basis);
      byBasis.set(basis, v);
    }
    return v;
  }

  // The usual forms of colour text (rgb() and rgba() of numbers, hex) read natively, with the
  // number they are drawn with (rgb), or null for a text in another form (read below) or where
  // there is no native reading.
  const usualColour = typeof global.KRColours === "object" ? global.KRColours.usual : () => null;

  const copyColour = (c) =>
    c.rgb === undefined ? { r: c.r, g: c.g, b: c.b, a: c.a } : { r: c.r, g: c.g, b: c.b, a: c.a, rgb: c.rgb };

  // (r, g, b 0..255, a 0..1, and rgb, the number it is drawn with, where it is worked out), or
  // null for no colour.
  function colourOf(s, value, depth) {
    if (value === undefined || value === null) return null;
    const known = coloursByText.get(value);
    if (known !== undefined) return known === null ? null : copyColour(known);
    // (an element's own colour is most often in a usual form: read at once, with the number it
    // is drawn with, then kept)
    const usual = typeof value === "string" ? usualColour(value) : null;
    if (usual !== null) {
      if (coloursByText.size >= FIXED_LIMIT) coloursByText.clear();
      coloursByText.set(value, usual);
      return copyColour(usual);
    }
    const c = colourOfText(s, value, depth);
    if (typeof value === "string" && !value.includes("var(") && !/currentcolor/i.test(value)) {
      if (coloursByText.size >= FIXED_LIMIT) coloursByText.clear();
      coloursByText.set(value, c === null ? null : { r: c.r, g: c.g, b: c.b, a: c.a });
    }
    return c;
  }

  function colourOfText(s, value, depth) {
    const v = subst(s, value).trim().toLowerCase();
    if (v === "" || v === "none") return null;
    if (v === "currentcolor") return (depth || 0) < 2 && s ? colourOf(s, s.color, (depth || 0) + 1) : null;
    const hex = /^#([0-9a-f]+)$/.exec(v);
    if (hex) {
      const h = hex[1];
      const pair = (k) => parseInt(h.slice(k * 2, k * 2 + 2), 16);
      const one = (k) => parseInt(h[k] + h[k], 16);
      if (h.length === 3) return { r: one(0), g: one(1), b: one(2), a: 1 };
      if (h.length === 4) return { r: one(0), g: one(1), b: one(2), a: one(3) / 255 };
      if (h.length === 6) return { r: pair(0), g: pair(1), b: pair(2), a: 1 };
      if (h.length === 8) return { r: pair(0), g: pair(1), b: pair(2), a: pair(3) / 255 };
      return null;
    }
    const fn = /^rgba?\(([^)]*)\)$/.exec(v);
    if (fn) {
      const parts = fn[1].split(/[\s,/]+/).filter((p) => p !== "");
      if (parts.length < 3) return null;
      const [r, g, b] = parts.slice(0, 3).map(Number);
      let a = 1;
      if (parts.length > 3) a = parts[3].endsWith("%") ? parseFloat(parts[3]) / 100 : Number(parts[3]);
      if (![r, g, b, a].every(Number.isFinite)) return null;
      return { r, g, b, a: Math.max(0, Math.min(1, a)) };
    }
    if (Object.prototype.hasOwnProperty.call(NAMED, v)) {
      const [r, g, b, a] = NAMED[v];
      return { r, g, b, a };
    }
    return null;
  }

  const byte = (c) => Math.max(0, Math.min(255, Math.round(c)));
  const rgbOf = (c) => (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);

  // The first shadow of a list: (x, y, colour), or null.
  function shadowOf(s, value) {
    if (value === undefined || value === null) return null;
    const first = commas(subst(s, value))[0].trim();
    const low = first.toLowerCase();
    if (low === "" || low === "none" || toks(low).includes("inset")) return null;
    const lengths = [];
    let colour = null;
    for (const t of toks(first)) {
      if (/^-?[\d.]/.test(t)) lengths.push(lenOf(s, t, s ? s.fs : 16, 0) || 0);
      else colour = colourOf(s, t);
    }
    if (!colour) return null;
    return { x: lengths[0] || 0, y: lengths[1] || 0, colour };
  }

  // ---- The cascade -------------------------------------------------------------------------------

  function putBorder(s, sides, value) {
    const low = value.trim().toLowerCase();
    if (low === "0" || low === "none") {
      for (const side of sides) s["border-" + side + "-width"] = "0";
      return;
    }
    let width = "medium";
    let colour = "currentColor";
    for (const t of toks(value)) {
      const tl = t.toLowerCase();
      if (LINE_STYLES.has(tl)) continue;
      if (!tl.startsWith("var(--u") && isColourToken(t)) colour = t;
      else width = t;
    }
    for (const side of sides) {
      s["border-" + side + "-width"] = width;
      s["border-" + side + "-color"] = colour;
    }
  }

  function putFont(s, value) {
    const t = toks(value);
    for (let k = 0; k < t.length; k++) {
      const low = t[k].toLowerCase();
      if (low === "normal" || low === "italic" || low === "bolder" || low === "lighter") continue;
      if (low === "bold" || /^\d00$/.test(low)) {
        s["font-weight"] = t[k];
        continue;
      }
      let size = t[k];
      let line = null;
      const slash = size.indexOf("/");
      if (slash >= 0) {
        line = size.slice(slash + 1);
        size = size.slice(0, slash);
        if (line === "" && k + 1 < t.length) line = t[k + 1];
      } else if (k + 1 < t.length && t[k + 1].startsWith("/")) {
        line = t[k + 1].slice(1);
        if (line === "" && k + 2 < t.length) line = t[k + 2];
      }
      s["font-size"] = size;
      if (line !== null && line !== "") s["line-height"] = line;
      return;
    }
  }

  // What a declaration sets: the longhand properties and their values, worked out once for each
  // name and value (they depend on nothing else) and kept. (The pairs of a value that reads
  // "inherit" say so, `inherits`, so put tells it without reading the text again.)
  function expand(name, rawValue) {
    const key = name + ":" + rawValue;
    let pairs = expansions.get(key);
    if (pairs === undefined) {
      const value = String(rawValue);
      const into = {};
      putLonghands(into, name, value);
      pairs = [];
      for (const k of Object.keys(into)) pairs.push(k, into[k]);
      if (value.trim().toLowerCase() === "inherit") pairs.inherits = true;
      if (expansions.size >= FIXED_LIMIT) expansions.clear();
      expansions.set(key, pairs);
    }
    return pairs;
  }

  function put(s, name, rawValue, parent) {
    let pairs = expand(name, rawValue);
    if (pairs.inherits === true) {
      if (PLACING.has(name)) placeInherited = true;
      // (a property the parent holds, its own or through its prototype, styleOver: a text)
      const inherited = parent ? parent[name] : undefined;
      if (typeof inherited !== "string") return;
      pairs = expand(name, inherited);
    }
    for (let k = 0; k < pairs.length; k += 2) s[pairs[k]] = pairs[k + 1];
  }

  function putLonghands(s, name, value) {
    switch (name) {
      case "margin":
      case "padding": {
        const four = fourOf(value);
        if (four) SIDES.forEach((side, k) => (s[name + "-" + side] = four[k]));
        return;
      }
      case "inset": {
        const four = fourOf(value);
        if (four) SIDES.forEach((side, k) => (s[side] = four[k]));
        return;
      }
      case "border":
        putBorder(s, SIDES, value);
        return;
      case "border-top":
      case "border-right":
      case "border-bottom":
      case "border-left":
        putBorder(s, [name.slice(7)], value);
        return;
      case "border-width":
      case "border-color": {
        const four = fourOf(value);
        const what = name.slice(7);
        if (four) SIDES.forEach((side, k) => (s["border-" + side + "-" + what] = four[k]));
        return;
      }
      case "background": {
        let colour = "transparent";
        for (const t of toks(value)) if (isColourToken(t)) colour = t.toLowerCase() === "none" ? "transparent" : t;
        s["background-color"] = colour;
        return;
      }
      case "gap": {
        const t = toks(value);
        if (t.length) {
          s["row-gap"] = t[0];
          s["column-gap"] = t.length > 1 ? t[1] : t[0];
        }
        return;
      }
      case "font":
        putFont(s, value);
        return;
      case "flex-flow":
        for (const t of toks(value)) {
          const low = t.toLowerCase();
          if (low.includes("wrap")) s["flex-wrap"] = t;
          else s["flex-direction"] = t;
        }
        return;
      default:
        s[name] = value;
    }
  }

  // The rules that match an element, in the order they apply.
  function matchedRules(el) {
    if (!sheet) sheet = readSheet();
    const matched = candidates(el).filter((r) => KRHost.match(el, r.sel));
    matched.sort((a, b) => a.spec - b.spec || a.order - b.order);
    return matched;
  }

  // Siblings of one tag and class list, with no id, the same attributes of those rules ask for,
  // and, where a rule asks for a first or last child, both the first, the last or neither, match
  // the same rules: the rules matched for the first are kept, with its parent, by all of those,
  // for one layout (classes above may change before the next).

  // Each layout tells siblings alike anew.
  function forgetRulesAlike() {
    alikeRules.clear();
    lastRules.el = null;
    lastRules.matched = null;
  }

  // (ids read from the attributes, where an empty one is none: `id` is a getter)
  function rulesOf(el) {
    if (el.attrs.id) return matchedRules(el);
    // (siblings alike one after the other, told without making the key)
    if (lastRules.el !== null && parentsAlike(lastRules.el, el)) return lastRules.matched;
    const matched = rulesByKey(el);
    lastRules.el = el;
    lastRules.matched = matched;
    return matched;
  }

  function rulesByKey(el) {
    let key = el.tagName + "\n" + el.classList.a.join(" ") + "\n";
    if (structural) key += placeAmongSiblings(el);
    for (let k = 0; k < askedAttributes.length; k++) {
      const v = el.getAttribute(askedAttributes[k]);
      key += v === null ? "\n-" : "\n" + v.length + ":" + v; // a value's length first: no value reads as two
    }
    const parent = el.parentNode;
    const kept = alikeRules.get(key);
    if (kept !== undefined && (kept.parent === parent || parentsAlike(kept.parent, parent))) {
      kept.parent = parent;
      return kept.matched;
    }
    const matched = matchedRules(el);
    if (alikeRules.size >= SHARED_LIMIT) alikeRules.clear();
    alikeRules.set(key, { parent, matched });
    return matched;
  }

  // Whether two elements under one parent look the same to every rule (tag, classes, no id, the
  // attributes rules ask for and, where rules ask, both first, last or neither): what the rules
  // read above an element under either is the same, so the same rules match elements alike
  // under them (a table's cells row after row).
  function parentsAlike(a, b) {
    if (a === null || b === null || a.nodeType !== 1 || b.nodeType !== 1 || a.parentNode !== b.parentNode) return false;
    if (a.attrs.id || b.attrs.id || a.tagName !== b.tagName) return false;
    const ca = a.classList.a;
    const cb = b.classList.a;
    if (ca.length !== cb.length) return false;
    for (let k = 0; k < ca.length; k++) if (ca[k] !== cb[k]) return false;
    for (let k = 0; k < askedAttributes.length; k++) {
      if (a.getAttribute(askedAttributes[k]) !== b.getAttribute(askedAttributes[k])) return false;
    }
    return !structural || placeAmongSiblings(a) === placeAmongSiblings(b);
  }

  // Whether an element is its parent's first element, its last, both or neither, as a key's end.
  function placeAmongSiblings(el) {
    const parent = el.parentNode;
    if (!parent) return "firstlast";
    const nodes = parent.childNodes;
    let first = 0;
    while (nodes[first].nodeType !== 1) first++;
    let last = nodes.length - 1;
    while (nodes[last].nodeType !== 1) last--;
    return (nodes[first] === el ? "first" : "") + (nodes[last] === el ? "last" : "");
  }

  // An element's computed style: a map from property to value text, and fs, its font size.
  function compute(el, parent) {
    return computeFrom(el, parent, matchedRules(el));
  }

  // The same, from the rules that match it.
  // (`own`: the element's own declarations, ownDeclarations, when already read)
  function computeFrom(el, parent, matched, own) {
    const s = {};
    if (parent) {
      // (a computed style's values are never undefined; loops by index, as an iterator costs calls)
      for (let k = 0; k < INHERITED.length; k++) {
        const v = parent[INHERITED[k]];
        if (v !== undefined) s[INHERITED[k]] = v;
      }
      // (those held through the parent's prototype too, styleOver)
      for (const name in parent) if (name.startsWith("--")) s[name] = parent[name];
    }
    s["font-size"] = parent ? parent["font-size"] : "16px";
    const important = [];
    for (let r = 0; r < matched.length; r++) {
      const decls = matched[r].decls;
      for (let k = 0; k < decls.length; k++) {
        const d = decls[k];
        if (d[2]) important.push(d);
        else put(s, d[0], d[1], parent);
      }
    }
    const decls = own === undefined ? ownDeclarations(el.style) : own;
    for (let k = 0; k < decls.length; k += 2) put(s, decls[k], decls[k + 1], parent);
    for (const d of important) put(s, d[0], d[1], parent);
    return withFont(s, parent);
  }

  const ownDeclarations = KRHost.ownDeclarations; // an element's own declarations (host/page.js)

  // An element's own declaration of a place property (PLACING, whose names are their fields'), as
  // ownDeclarations reads it from its inline style `style`, or undefined: its field where that is
  // declared, else its entry by its CSS name. (Read at once, where the place alone was written:
  // reading them all again would cost the move.)
  function ownPlace(style, name) {
    const v = style[name];
    if (typeof v === "string" || typeof v === "number") {
      const text = String(v);
      return text === "" ? undefined : text;
    }
    return style.__p[name];
  }

  // The style with its font size, and letter spacing, read in pixels against the parent's.
  function withFont(s, parent) {
    const parentFs = parent ? parent.fs : 16;
    const size = lenOf(s, s["font-size"], parentFs, parentFs);
    s.fs = size === null ? parentFs : size;
    s["font-size"] = s.fs + "px";
    const spacing = s["letter-spacing"];
    if (spacing !== undefined && spacing.trim().toLowerCase() !== "normal") {
      s["letter-spacing"] = (lenOf(s, spacing, s.fs, 0) || 0) + "px";
    }
    return s;
  }

  // Elements under one parent style that the same rules match, with no style of their own, have
  // the same style: it is kept with the parent style (out of sight of its properties) by the
  // rules, so an element whose classes change back and forth takes the style its like siblings
  // share, with what layout and drawing worked out of it, instead of working it all out again.
  const SHARED_LIMIT = 256;

  // Kept with the list (siblings alike share one, see rulesOf).
  function sharedKey(matched) {
    let key = matched.sharedKey;
    if (key !== undefined) return key;
    key = "";
    for (let k = 0; k < matched.length; k++) key += matched[k].order + ",";
    matched.sharedKey = key;
    return key;
  }

  // The last style shared is told again without its key for siblings alike one after another.
  function noteShared(parentSt, matched, st) {
    lastShared.from = parentSt;
    lastShared.matched = matched;
    lastShared.st = st;
  }

  // The style shared under parentSt by the elements the rules `matched` match, or undefined.
  function sharedStyle(parentSt, matched) {
    if (parentSt === lastShared.from && matched === lastShared.matched) return lastShared.st;
    const shared = sharedUnder(parentSt);
    const st = shared === undefined ? undefined : shared.get(sharedKey(matched));
    if (st !== undefined) noteShared(parentSt, matched, st);
    return st;
  }

  // The styles shared under a style, by their rules' key: a map kept with it, knowing whose it is
  // (a style holding another's properties through it, styleOver, reads that one's map too).
  function sharedUnder(st) {
    const shared = st.__shared;
    return shared === undefined || shared.owner === st ? shared : undefined;
  }

  function shareStyle(parentSt, matched, st) {
    let shared = sharedUnder(parentSt);
    if (shared === undefined) {
      shared = new Map();
      shared.owner = parentSt;
      Object.defineProperty(parentSt, "__shared", { value: shared });
    }
    if (shared.size < SHARED_LIMIT) {
      shared.set(sharedKey(matched), st);
      noteShared(parentSt, matched, st);
    }
  }

  // The style of an element with declarations of its own under a parent style: the style the same
  // rules give its siblings without any (shared, see shareStyle) with its own and the rules'
  // important ones put over it, as the cascade puts them. Where its own set a custom property or
  // the font size, what the shared style read against them (its font size, its letter spacing)
  // may read otherwise: it is worked out whole. (`own`: its declarations, ownDeclarations)
  function ownOver(el, parentSt, matched, own) {
    let drawingOnly = true;
    for (let k = 0; k < own.length; k += 2) {
      const name = own[k];
      if (DRAWING_ONLY.has(name)) continue;
      if (name.startsWith("--") || name === "font-size" || name === "font") return computeFrom(el, parentSt, matched, own);
      drawingOnly = false;
    }
    let shared = sharedStyle(parentSt, matched);
    if (shared === undefined) {
      shared = computeFrom(el, parentSt, matched, NO_DECLARATIONS);
      shareStyle(parentSt, matched, shared);
    }
    // An element whose class goes back and forth takes the style it had before under the same
    // shared style and declarations (the shared style tells the parent's style and the rules),
    // as its siblings without declarations of their own take the shared one again: the last
    // two are kept with the element, by the shared style and the declarations.
    let styled = el.__ownStyles;
    if (styled === undefined) styled = el.__ownStyles = lastTwo();
    const found = lastFound(styled, shared, own);
    if (found !== undefined) return found;
    const s = drawingOnly ? styleOver(shared, own) : { ...shared };
    for (let k = 0; k < own.length; k += 2) {
      // (a property of drawing alone is a longhand: its value is put as it is, but for inherit,
      // which starts with an i or a blank)
      const value = own[k + 1];
      const first = value.charCodeAt(0);
      if (!drawingOnly || first === 105 || first === 73 || first <= 32) put(s, own[k], value, parentSt);
      else s[own[k]] = value;
    }
    // (the rules' important declarations are in the shared style already, last: own declarations
    // of drawing alone are put under them again only where they set the same property)
    const important = matched.importantNames !== undefined ? matched.importantNames : importantNames(matched);
    let over = !drawingOnly;
    for (let k = 0; !over && important !== null && k < own.length; k += 2) over = important.has(own[k]);
    if (over) {
      for (let r = 0; r < matched.length; r++) {
        const decls = matched[r].decls;
        for (let k = 0; k < decls.length; k++) if (decls[k][2]) put(s, decls[k][0], decls[k][1], parentSt);
      }
    }
    // (the font size and letter spacing read in pixels are the shared style's, unless put again:
    // a property of drawing alone is neither)
    if (over && (!drawingOnly || s["font-size"] !== shared["font-size"] || s["letter-spacing"] !== shared["letter-spacing"])) {
      withFont(s, parentSt);
    }
    keepLast(styled, shared, own, s);
    return s;
  }


  // A style holding `shared`'s properties through it (its prototype), for a style that differs
  // from it by declarations `own` of properties read in drawing only (an element's own colour
  // over its siblings' shared style, ownOver): what is put in it is its own, and copying every
  // property cost an element as much as the rest of its style. Its look is made with it: it
  // reads what layout keeps of `shared`'s through that one's (its lengths, edges and measured
  // words are the same, so they are worked out once for all such styles, not once for each;
  // settleLike settles them), and what drawing keeps is its own (paintLike). What else is kept
  // with a style out of sight of its properties is its own, not read through: the styles shared
  // under it are told apart by whose they are (sharedUnder).
  function styleOver(shared, own) {
    const s = Object.create(shared);
    // (all of its look but what drawing keeps, read through shared's: what is worked out of it
    // later is this style's too)
    const look = Object.create(lookOf(shared));
    look.paint = null;
    look.like = shared;
    look.unlike = own;
    Object.defineProperty(s, "__look", { value: look });
    return s;
  }

  // A style holding `base`'s properties through it (its prototype), for an element whose style
  // differs from it by its own declarations of the properties that place an absolutely placed box
  // alone (PLACING: a label's left and top written every frame over the style of all its other
  // declarations), which placeFrom puts in it. Its look is made with it: it reads through base's
  // all that layout and drawing keep (which the caller settles first, so that they are worked out
  // once for every place), its lengths too (its place's are read apart, pixelsOr). A box in it is
  // arranged and drawn as in base, and what it holds is styled under base (unplaced). It is the
  // element's alone, and unlike every other style it is written again as the element moves
  // (placeFrom): what is kept of it is kept by base, and its place is read where it is placed.
  function placedOver(base) {
    const s = Object.create(base);
    const look = Object.create(lookOf(base));
    look.layoutKey = layoutKeyOf(base);
    look.unplaced = base;
    look.placeNames = 0; // (see placeFrom)
    Object.defineProperty(s, "__look", { value: look });
    return s;
  }

  // The place properties of an element's style made by placedOver, put in it again from its own
  // declarations in its inline style `style` (ownPlace), under the parent's style `parent`.
  // The names it may hold as its own are kept with its look (placeNames, a bit for each of
  // PLACE_NAMES), so that one it never held isn't looked for in it.
  // (ownPlace written out: this runs for every label moved, each frame; each name read as a field
  // of its own, not looked up by a name held, where PLACE_NAMES are the five it is written for)
  function placeFrom(s, style, parent) {
    if (!PLACE_FIELDS) {
      placeByNames(s, style, parent);
      return;
    }
    const look = s.__look;
    const stored = style.__p;
    let held = look.placeNames;
    let v = style.left;
    held = typeof v === "string" && v !== "" && plainStart(v) ? ((s.left = v), held | 1) :
      placeOne(s, "left", placeValue(v, stored, "left"), held, 1, parent);
    v = style.top;
    held = typeof v === "string" && v !== "" && plainStart(v) ? ((s.top = v), held | 2) :
      placeOne(s, "top", placeValue(v, stored, "top"), held, 2, parent);
    v = style.right;
    if (v !== undefined || (held & 4) !== 0 || stored.right !== undefined) {
      held = placeOne(s, "right", placeValue(v, stored, "right"), held, 4, parent);
    }
    v = style.bottom;
    if (v !== undefined || (held & 8) !== 0 || stored.bottom !== undefined) {
      held = placeOne(s, "bottom", placeValue(v, stored, "bottom"), held, 8, parent);
    }
    v = style.transform;
    held = typeof v === "string" && v !== "" && plainStart(v) ? ((s.transform = v), held | 16) :
      v !== undefined || (held & 16) !== 0 || stored.transform !== undefined ?
        placeOne(s, "transform", placeValue(v, stored, "transform"), held, 16, parent) : held;
    look.placeNames = held;
  }

  // Whether PLACE_NAMES are the names placeFrom reads as fields, in their order.
  const PLACE_FIELDS = PLACE_NAMES.join() === "left,top,right,bottom,transform";

  // (a place property is a longhand: its value is put as it is, but for inherit, which starts
  // with an i or a blank; a value written every frame would only fill expand's table)
  const plainStart = (value) => {
    const first = value.charCodeAt(0);
    return !(first === 105 || first === 73 || first <= 32);
  };

  // A place property's value in the inline style, its field `v` or else its entry: undefined for none.
  function placeValue(v, stored, name) {
    if (typeof v === "string") return v === "" ? undefined : v;
    if (typeof v === "number") return String(v);
    return stored[name];
  }

  // A place property put in s, or taken out of it where it has no value; gives the names held.
  function placeOne(s, name, value, held, bit, parent) {
    if (value === undefined) {
      if ((held & bit) !== 0) {
        delete s[name];
        held &= ~bit;
      }
      return held;
    }
    if (plainStart(value)) s[name] = value;
    else put(s, name, value, parent);
    return held | bit;
  }

  // placeFrom as a loop over PLACE_NAMES.
  function placeByNames(s, style, parent) {
    const look = s.__look;
    let held = look.placeNames;
    const stored = style.__p;
    for (let k = 0; k < PLACE_NAMES.length; k++) {
      const name = PLACE_NAMES[k];
      held = placeOne(s, name, placeValue(style[name], stored, name), held, 1 << k, parent);
    }
    look.placeNames = held;
  }

  // The style a style differs from in its place alone (placedOver), or the style itself: what the
  // boxes and words inside a box are styled and arranged under.
  function unplaced(s) {
    const look = s.__look;
    return look === undefined || look.unplaced === null ? s : look.unplaced;
  }

  // The properties the important declarations of a list of rules set, or null for none; kept
  // with the list.
  function importantNames(matched) {
    let names = matched.importantNames;
    if (names !== undefined) return names;
    names = null;
    for (let r = 0; r < matched.length; r++) {
      const decls = matched[r].decls;
      for (let k = 0; k < decls.length; k++) {
        if (!decls[k][2]) continue;
        if (names === null) names = new Set();
        names.add(decls[k][0]);
        const pairs = expand(decls[k][0], decls[k][1]);
        for (let q = 0; q < pairs.length; q += 2) names.add(pairs[q]);
      }
    }
    matched.importantNames = names;
    return names;
  }

  const NO_DECLARATIONS = Object.freeze([]);

  // ---- What the layout and the drawing take ----------------------------------------------------------------
  //
  // Handed on under a global of its own, which the last of the scripts (host/menu_tick.js) deletes
  // as it takes it: pages see KRMenus alone.
  global.KRMenuParts = {
    styles: Object.freeze({
      colourOf, colourOfText, compute, computeFrom, FIXED_LIMIT, forgetRulesAlike, forgetSheet, INHERITED, isCustom,
      importantNames, keepLast, keptWith, LAST_ALWAYS, lastFound, lastTwo, layoutAlike, len, lenOf, lookOf, lower, media,
      NO_DECLARATIONS, ownDeclarations, ownOver, ownPlace, parseCSS, pixelsOr, placedOver, placeFrom, placeInherits, PLACING, rgbOf, rulesAskPlace, rulesOf, shadowOf,
      SHARED_LIMIT, sharedStyle, shareStyle, sheetDropped, sheetOnce, sheetReadCount, SIDES, specOf, subst, toks, unplaced,
    }),
  };
})(this);
