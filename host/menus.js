// The page overlay. A game's page shows its menus, loading screen and hints in HTML over the
// canvas; with no browser to lay that out, this script does it: it reads the page's own style
// sheets, works out each element's style, lays the body out as boxes in the page's CSS pixels and
// draws them in Mur3D's letters and shapes, then hands the quads to the capture as one overlay
// with the canvas's place and the number of quads that lie under it. It lays out again only when
// the document or the page's size changed.
//
// Sections, in order; each opens with a rule and its title (sub-sections with a shorter one):
//   Styles: reading style text, values, the cascade
//   Layout: keeping styles and boxes from one layout to the next; measures; laying out again only
//     what changed (lay); a box made again, laid out as the one it replaces; laying boxes out
//     (measure … layAbs)
//   Drawing: painting boxes, copying what a box, a word or a line painted before (moved, in
//     batches of entries, or recoloured); leaving out what lies beyond the page; the page's paint
//     (paintPage)
//   Each tick
(function (global) {
  "use strict";

  const Mur3D = global.Mur3D;
  if (!Mur3D || !Mur3D.UI || !global.KRTap) return;
  const KRTap = global.KRTap;
  const KRHost = global.KRHost;

  // ===================================================================================================
  // Styles
  // ===================================================================================================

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

  // The page's rules, read again when a style element changes (KRHost.sheetVersion) or the width
  // crosses a bound one of its media queries names: each query read is kept with whether it
  // applied, and asked again when the width changes.
  let sheet = null;
  let sheetRead = -1; // KRHost.sheetVersion the sheet was read at
  let sheetWidth = 0; // the width its queries were last asked at
  let queriesRead = []; // [query, whether it applied, …]
  let queriesReading = null; // the list the sheet being read puts its queries in
  let sheetReads = 0; // how many times it was read
  let ruleIndex = null; // the sheet's rules by what an element must carry to match them
  let structural = false; // whether a rule asks for a first or last child
  let askedAttributes = []; // the attributes rules ask for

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

  // A length in pixels, or null: sums of numbers with units, calc() read as a parenthesis.
  // Lengths that depend on nothing but their text (no var(), em, %, vw or vh), by their text.
  const fixedLengths = new Map();
  const FIXED_LIMIT = 4096;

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

  // Texts with var() by what they read once substituted, where that depends on nothing else.
  const substitutedLengths = new Map();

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
        like: null, // the style it is laid out as, differing in drawing alone (layOutAs)
        unlike: null, // then the declarations it differs by, [name, value, …]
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

  // Properties read in drawing only: styles that differ in these alone lay boxes out alike.
  const DRAWING_ONLY = new Set([
    "color", "background-color", "border-top-color", "border-right-color", "border-bottom-color", "border-left-color",
    "opacity", "visibility", "box-shadow", "text-shadow", "cursor", "pointer-events", "user-select", "transition",
  ]);

  // A style's properties but those read in drawing only, as a number: one for each text of them
  // (numbers are never given twice, so a text forgotten and met again only takes a new one).
  const layoutKeys = new Map();
  let lastLayoutKey = 0;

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

  // Colours by their text where the text alone tells them (no variable, not the current colour):
  // styles that differ only in colour are many, and each reads its sides' and text's colours.
  const coloursByText = new Map();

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
  // name and value (they depend on nothing else) and kept.
  const expansions = new Map();

  // (the pairs of a value that reads "inherit" say so, `inherits`, so put tells it without reading
  // the text again)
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

  // (a name in lower case already is kept as it is without the pattern's replace and its closure)
  const dashed = (name) =>
    isCustom(name) || name.toLowerCase() === name ? name : name.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase());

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
  const alikeRules = new Map();
  const lastRules = { el: null, matched: null }; // the last element whose rules were asked for, and its rules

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

  const DECLARED = KRHost.DECLARED; // where a style's declarations read are kept (host/page.js)

  // An element's own declarations, [name, value, …] in the order they apply.
  // (kept with the style's entries until it is written again, host/page.js: read, never changed)
  function ownDeclarations(style) {
    if (!style) return [];
    const stored = style.__p;
    const declared = stored ? stored[DECLARED] : undefined;
    if (declared !== undefined && declared !== null) return declared;
    const out = [];
    // The style attribute stores a property both as a script field and as a __p entry; a script
    // that later sets or empties the field (style.display = "none", or "") must win over what
    // the attribute said, so a __p entry gives way to a field of the same property.
    // (an element's style holds a field or two: a list to look in, not a set)
    const fields = [];
    for (const key of Object.keys(style)) {
      if (key === "__p") continue;
      const v = style[key];
      if (typeof v !== "string" && typeof v !== "number") continue;
      const name = dashed(key);
      fields.push(name);
      if (String(v) !== "") out.push(name, String(v));
    }
    if (stored) {
      for (const key of Object.keys(stored)) if (!fields.includes(key)) out.push(key.toLowerCase(), stored[key]);
      stored[DECLARED] = out;
    }
    return out;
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

  // The last style shared, told again without its key for siblings alike one after another (a
  // style shared stays shared with its parent style).
  const lastShared = { from: null, matched: null, st: null };

  function noteShared(parentSt, matched, st) {
    lastShared.from = parentSt;
    lastShared.matched = matched;
    lastShared.st = st;
  }

  function sharedStyle(parentSt, matched) {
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
    // (the last style shared told again as styleFor tells it)
    const last = parentSt === lastShared.from && matched === lastShared.matched;
    let shared = last ? lastShared.st : sharedStyle(parentSt, matched);
    if (shared === undefined) {
      shared = computeFrom(el, parentSt, matched, NO_DECLARATIONS);
      shareStyle(parentSt, matched, shared);
    }
    // An element whose class goes back and forth takes the style it had before under the same
    // shared style and declarations (the shared style tells the parent's style and the rules),
    // as its siblings without declarations of their own take the shared one again: the last
    // two are kept with the element, [shared, own, style, …].
    const styled = el.__ownStyles;
    if (styled !== undefined) {
      if (styled[0] === shared && styled[1] === own) return styled[2];
      if (styled[3] === shared && styled[4] === own) {
        el.__ownStyles = [shared, own, styled[5], styled[0], styled[1], styled[2]];
        return styled[5];
      }
    }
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
    el.__ownStyles =
      styled === undefined ? [shared, own, s, null, null, null] : [shared, own, s, styled[0], styled[1], styled[2]];
    return s;
  }

  // A style holding `shared`'s properties through it (its prototype), for a style that differs
  // from it by declarations `own` of properties read in drawing only (an element's own colour
  // over its siblings' shared style, ownOver): what is put in it is its own, and copying every
  // property cost an element as much as the rest of its style. Its look is made with it: it
  // reads what layout keeps of `shared`'s through that one's (its lengths, edges and measured
  // words are the same, so they are worked out once for all such styles, not once for each;
  // layOutAs settles them), and what drawing keeps is its own (paintLike). What else is kept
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

  // ===================================================================================================
  // Layout
  // ===================================================================================================

  const NO_BOX = new Set(["SCRIPT", "STYLE", "HEAD", "TITLE", "META", "LINK", "TEMPLATE", "NOSCRIPT"]);
  const BLOCKS = new Set([
    "DIV", "SECTION", "P", "H1", "H2", "H3", "H4", "H5", "H6", "UL", "OL", "LI", "HEADER", "FOOTER", "NAV", "MAIN",
    "ARTICLE", "ASIDE", "FORM", "PRE", "BLOCKQUOTE", "BODY", "HTML", "FIGURE", "DL", "DT", "DD",
  ]);
  const BY_TAG = {
    TABLE: "table", TR: "table-row", TD: "table-cell", TH: "table-cell", TBODY: "table-row-group",
    THEAD: "table-row-group", BR: "br",
  };
  const DEFAULT_TEXT = { r: 239, g: 230, b: 210, a: 1 };

  function displayOf(el, s) {
    const d = s.display;
    if (d !== undefined && d !== "") {
      const look = lookOf(s);
      if (look.display !== null) return look.display;
      const low = displayWord(d.trim().toLowerCase());
      look.display = low;
      return low;
    }
    if (Object.prototype.hasOwnProperty.call(BY_TAG, el.tagName)) return BY_TAG[el.tagName];
    return BLOCKS.has(el.tagName) ? "block" : "inline";
  }

  function displayWord(low) {
    if (low === "list-item") return "block";
    if (low === "inline-flex") return "flex";
    if (low === "inline-grid") return "grid";
    return low;
  }

  const isAtomTag = (el) => el.tagName === "CANVAS" || el.tagName === "SVG";
  function positionOf(s) {
    const look = lookOf(s);
    if (look.position === null) look.position = (s.position || "").trim().toLowerCase();
    return look.position;
  }

  const NO_BOXES = Object.freeze([]); // the boxes escaping from a box where none do
  const NO_EDGES = [0, 0, 0, 0]; // the sides of a box not yet laid out, of a table's rows and groups

  // A box holds as its own fields only what every box is given when made; the rest start as the
  // defaults on its prototype below and become its own when first set (most boxes never set most
  // of them, and each field a box is made with costs about as much as a small object).
  function Box(el, st, display) {
    this.el = el;
    this.st = st;
    this.display = display;
    this.kids = [];
    const look = st.__look;
    const pos = look !== undefined && look.position !== null ? look.position : positionOf(st);
    if (pos === "absolute" || pos === "fixed") this.absolute = this.positioned = true;
    else if (pos === "relative") this.positioned = true;
    if (el && (el.tagName === "CANVAS" || el.tagName === "SVG")) { // (isAtomTag)
      this.atom = true;
      this.canvas = el.tagName === "CANVAS";
    }
  }

  Box.prototype = {
    constructor: Box,
    // Its place and size, and its margins, paddings and borders: a style's own (edgesOf), shared
    // and never written in (all set in laying it out; set here, they would be set twice).
    x: 0,
    y: 0,
    w: 0,
    h: 0,
    m: NO_EDGES,
    p: NO_EDGES,
    b: NO_EDGES,
    absolute: false,
    positioned: false,
    canvas: false,
    atom: false,
    hFix: null,
    wFix: null, // a table cell's column width
    edgesFor: undefined, // the containing width the edges were read against
    maxFor: undefined, // the containing width the max-content width was worked out for
    maxW: 0,
    maxContent: null, // a block's or column's widest child (with its margins), for maxW
    // The one before, for another containing width: a table asks for its cells' widths against
    // none when it is measured and against its width when it is laid out, every layout.
    maxForBefore: undefined,
    maxWBefore: 0,
    maxContentBefore: null,
    abs: NO_BOXES, // the absolutely placed boxes it holds (a list of its own from the first, holdAbs)
    escaping: NO_BOXES, // absolutely placed boxes below it that a box above it holds
    items: null, // a flex or grid container's items, once made
    flexLines: null, // a flex row's FlexLine records, once laid out
    gridCols: null, // a grid's column widths, once laid out
    gridBottoms: null, // the bottom of each of a grid's rows, once laid out
    tableCols: null, // a table's column widths, once laid out
    cellWidths: null, // a table row's cells' widths (cellWidths), once asked
    laidWith: null, // a Laid: what it was last laid out with, and the size it came to
    sizes: null, // Laid records of the sizes measured, by what they were measured with
    drawn: null, // a Drawn: where its quads went in the last paint, and what they were painted with
    prev: null, // the box it replaces, until it is first laid out (see laidAsBefore)
    restyled: false, // it differs from prev in what is read in drawing only (see restyledAs)
    takenBack: -1, // the paints made when it was last taken back (boxBefore)
    inLine: null, // its item in a line, once it is in one
  };

  // A run of a box's lines: its items, and once laid out its placed entries and a LineStart for
  // each of its lines (none until then: laying out gives it lists of its own).
  function Run(first) {
    this.items = [first];
  }

  // An item of a run: a text in its style, a box, or a line break (kind, text, st, box). Text and
  // box items take the fields they all share from their prototypes (a field made costs about as
  // much as a small object).
  function TextItem(text, st) {
    this.text = text;
    this.st = st;
  }
  TextItem.prototype = { constructor: TextItem, kind: "text", box: null };

  function BoxItem(box) {
    this.box = box;
  }
  BoxItem.prototype = { constructor: BoxItem, kind: "box", text: "", st: null };

  const NO_ENTRIES = Object.freeze([]);
  Run.prototype = {
    constructor: Run, run: true, placed: NO_ENTRIES, lines: NO_ENTRIES, y: 0, h: 0,
    shape: null, // a RunShape of its lines, once laid out as the run it replaces (runLaidAs)
    before: null, // that run, until the run that replaces it is laid out
  };

  // Where a line of a run starts: the item and the piece of it (a word or a blank of its text; 0
  // for a box) it is broken from, its first placed entry, its top in the run and its height. A
  // line holds what follows from there, so a line that starts at the same piece breaks as before.
  // A line kept from one layout to the next holds the same entries, where they were in it, so it
  // keeps where its quads went in the last paint (a Drawn, see paintLine) until a box in it is
  // replaced.
  function LineStart(item, piece, at, top, height) {
    this.item = item;
    this.piece = piece;
    this.at = at;
    this.top = top;
    this.height = height;
  }

  // (a line alone in its run is painted with its box: its record is set only where it has one)
  LineStart.prototype.drawn = null;

  // The one line of a run broken nowhere: it starts at the run's first piece and entry, at its
  // top, as LineStart's prototype says (a field made costs about as much as a small object).
  function FirstLine(height) {
    this.height = height;
  }
  FirstLine.prototype = Object.create(LineStart.prototype, {
    constructor: { value: FirstLine, writable: true, configurable: true },
  });
  Object.assign(FirstLine.prototype, { item: 0, piece: 0, at: 0, top: 0 });

  // The lines of a run broken nowhere, one list shared by every such run of a height: its line is
  // never changed (it holds no box, and a line alone in its run is painted with its box).
  const oneLines = new Map();

  function oneLineOf(height) {
    let lines = oneLines.get(height);
    if (lines === undefined) {
      lines = Object.freeze([Object.freeze(new FirstLine(height))]);
      if (oneLines.size >= FIXED_LIMIT) oneLines.clear();
      oneLines.set(height, lines);
    }
    return lines;
  }

  // A line's entry for a word or a blank of a text item in the style `st` (its word measured, h
  // the text's line height), or for a box: its item and piece, its place in its line (x, set as
  // it is put on the line, and y, set as the line is placed) and its size. What most entries
  // share is on the prototypes (a blank's entry is marked as one once made). A blank no taller
  // than its block's own line height gets no entry: the entry after it holds its width as `lead`,
  // the room it takes before it where both are on one line.
  function TextEntry(wd, st, item, piece, h) {
    this.word = wd;
    this.st = st;
    this.item = item;
    this.piece = piece;
    this.w = wd.width;
    this.h = h;
  }
  TextEntry.prototype = { constructor: TextEntry, kind: "text", blank: false, drawn: null, lead: 0 };

  function BoxEntry(box, item, w, h) {
    this.box = box;
    this.item = item;
    this.w = w;
    this.h = h;
  }
  BoxEntry.prototype = { constructor: BoxEntry, kind: "box", piece: 0, blank: false, drawn: null, lead: 0 };

  // The line of `lines` that holds item k (a box: its piece is 0).
  function lineOf(lines, k) {
    let lo = 0;
    let hi = lines.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (lines[mid].item <= k) lo = mid;
      else hi = mid - 1;
    }
    return lines[lo];
  }

  // What a box was laid out (or measured) with, and the size it came to: its width available,
  // its containing block's width and height (null for none), whether it shrinks to its content,
  // the height and width its parent fixed (null for none), and its width and height.
  function Laid(avail, cbW, cbH, shrink, hFix, wFix, w, h) {
    this.avail = avail;
    this.cbW = cbW;
    this.shrink = shrink;
    this.w = w;
    this.h = h;
    // (mostly none: the prototype's, as a field made costs about as much as a small object)
    if (cbH !== null) this.cbH = cbH;
    if (hFix !== null) this.hFix = hFix;
    if (wFix !== null) this.wFix = wFix;
  }
  Laid.prototype.cbH = null;
  Laid.prototype.hFix = null;
  Laid.prototype.wFix = null;

  const laidWithInputs = (laid, avail, cbW, cbH, shrink, hFix, wFix) =>
    laid.avail === avail && laid.cbW === cbW && laid.cbH === cbH && laid.shrink === shrink && laid.hFix === hFix &&
    laid.wFix === wFix;

  // A table's rows and row groups are laid out by their table, not by lay: each layout gives
  // them a new record of its width (and a row's height), so their quads are drawn again.
  function RowLaid(w, h) {
    this.w = w;
    this.h = h;
  }

  function GroupLaid(w) {
    this.w = w;
  }

  // What a box keeps of its last paint: painting fills it, and laying a box out again in other
  // colours carries it over (recolouredDrawn), so the paint can copy what it can of the last one.
  let painting = 0; // paints so far (paintBegins)

  // Counts a paint begun; gives its number.
  const paintBegins = () => ++painting;

  // Where a box's quads went in a paint (box.drawn), and what they were painted with: the paint
  // (-1 when nothing of it is in the last one to copy from), its place, its opacity, the layout it
  // had (its laidWith), its first quad and the quad after its last, the top of its quads less
  // its y and their left less its x (Infinity when it made none), whether a box inside it was
  // left out below the page or right of it, and its own rectangles.
  function Drawn(paint, x, y, opacity, laid, first, end, inkTop, inkLeft, leftOut, rects) {
    this.paint = paint;
    this.x = x;
    this.y = y;
    this.laid = laid;
    this.first = first;
    this.end = end;
    // (the ones most often at their defaults on the prototype, set only where they differ: fields
    // made for every box painted from nothing cost it; a box's ink mostly starts at its place)
    if (opacity !== 1) this.opacity = opacity;
    if (inkTop !== 0) this.inkTop = inkTop;
    if (inkLeft !== 0) this.inkLeft = inkLeft;
    if (leftOut) this.leftOut = true;
    if (rects !== null) this.rects = rects;
  }

  Drawn.prototype.opacity = 1;
  Drawn.prototype.inkTop = 0;
  Drawn.prototype.inkLeft = 0;
  Drawn.prototype.leftOut = false;
  Drawn.prototype.rects = null; // how its own rectangles, its first quads, lie from its place (paintAgain)
  // Where it lies from what holds it, as a word's record (WordDrawn).
  Drawn.prototype.up = null; // see holdAll
  Drawn.prototype.rel = 0;
  Drawn.prototype.relX = 0;
  Drawn.prototype.relY = 0;

  // Of the few records recoloured, set on the record where it is (a field fewer to make for every
  // box painted from nothing).
  Drawn.prototype.recolouredFrom = -1; // the paint it was in when recoloured after it (recolouredDrawn)
  Drawn.prototype.recolouredIn = -1; // the paint after which it was recoloured

  // ---- Keeping styles and boxes from one layout to the next --------------------------------------------
  //
  // host/page.js marks what each change touched (KRHost.CHANGED) on the node, and BELOW on all its
  // ancestors. Each element keeps the style worked out for it (__style, with the parent style it
  // was worked out under, __styleFrom, and the parent it was under, __under) and the box it made
  // (__box), for the generation they were made in. Only what the marks lead to is looked at again:
  // a style is worked out again when the element's own style, classes or place changed, when a
  // class or attribute above it changed, or when its parent's style did; one that comes out as the
  // kept one is the kept one. A box is kept whole, with its layout, when its style and everything
  // below it is as it was; a box made again that comes out the same as the kept one (same style,
  // the same kept boxes, the same words) is the kept one, so a page where nothing shown changed
  // keeps the very same root.

  const CHANGED = KRHost.CHANGED;
  const REBUILD = CHANGED.CHILDREN | CHANGED.TEXT | CHANGED.BELOW;
  let generation = 1; // a new generation forgets every kept style and box (forgetKept)

  // Every style and box kept is forgotten: the next layout works them out from nothing.
  function forgetKept() {
    generation++;
  }

  function sameStyle(a, b) {
    if (a === b) return true;
    // (styles holding other styles' properties through them, styleOver, are taken as other: only
    // a kept style is saved by the answer)
    if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
    const keys = Object.keys(a);
    if (keys.length !== Object.keys(b).length) return false;
    for (const k of keys) if (a[k] !== b[k]) return false;
    return true;
  }

  // The element's style under the parent's style `parentSt`; `force` when the rules that match it
  // may have changed (a class or attribute of its own or above it, or its place).
  function styleFor(el, parentSt, force) {
    const kept = el.__gen === generation ? el.__style : null;
    if (kept !== null && !force && el.__styleFrom === parentSt && !(el.__ch & CHANGED.STYLE)) return kept;
    // (rulesOf's way for siblings alike one after the other written out: a call an element saved)
    const matched =
      !el.attrs.id && lastRules.el !== null && parentsAlike(lastRules.el, el) ? lastRules.matched : rulesOf(el);
    // Every write to an element's style marks it (host/page.js), and only this file clears the
    // marks, of elements it has styled: one never styled here and never marked has no
    // declarations of its own.
    const unmarked = el.__gen === undefined && !(el.__ch & CHANGED.STYLE);
    const own = parentSt === null || unmarked ? NO_DECLARATIONS : ownDeclarations(el.style);
    const shareable = parentSt !== null && own.length === 0;
    let st = undefined;
    if (shareable) st = parentSt === lastShared.from && matched === lastShared.matched ? lastShared.st : sharedStyle(parentSt, matched);
    if (st === undefined) {
      let s;
      if (parentSt === null) s = computeFrom(el, null, matched);
      else if (shareable) s = computeFrom(el, parentSt, matched, own);
      else layOutAs((s = ownOver(el, parentSt, matched, own)));
      st = kept !== null && sameStyle(kept, s) ? kept : s;
      if (shareable) shareStyle(parentSt, matched, st);
    }
    el.__style = st;
    el.__styleFrom = parentSt;
    if (el.__gen !== generation) {
      el.__gen = generation;
      el.__box = null; // a box is kept for the generation of its element's style
    }
    return st;
  }

  // A style made over its siblings' shared one, differing in drawing alone (styleOver), reads what
  // layout keeps of that one's through it: that is worked out at once, the first time, so each
  // style laid out as it reads it instead of working it out again (its own or one kept before).
  function layOutAs(s) {
    const look = s.__look;
    if (look === undefined || look.like === null) return;
    const from = look.like.__look;
    if (from.position === null) settleLayout(look.like, from);
  }

  // What layout works out of a style when first asked for (its edges where they are the same
  // against any width, whether its heights read the containing block's, whether it has a width
  // or a height, whether its max-content width reads the containing one, its text's measures,
  // its position last) worked out at once, so the styles laid out as it read it, not each
  // working it out again, and the maps they share made.
  function settleLayout(like, look) {
    if (look.words === null) look.words = new Map();
    if (look.edges === null) look.edges = new Map();
    if (look.runWords === undefined) look.runWords = new Map();
    if (fixedEdges(like) && look.anyEdges === null) look.anyEdges = edgesOf(like, 0);
    sharesHeight(like);
    sizedStyle(like);
    readsWidth(like);
    textOf(like);
    positionOf(like);
  }

  const sameList = (a, b) => a.length === b.length && a.every((x, k) => x === b[k]);

  function sameItems(a, b) {
    if (a.length !== b.length) return false;
    for (let k = 0; k < a.length; k++) {
      const x = a[k];
      const y = b[k];
      if (x.kind !== y.kind || x.text !== y.text || x.st !== y.st || x.box !== y.box) return false;
    }
    return true;
  }

  function sameBox(a, b) {
    if (a.st !== b.st || a.display !== b.display || a.kids.length !== b.kids.length) return false;
    if (!sameList(a.abs, b.abs) || !sameList(a.escaping, b.escaping)) return false;
    for (let k = 0; k < a.kids.length; k++) {
      const x = a.kids[k];
      const y = b.kids[k];
      if (x !== y && !(x.run && y.run && sameItems(x.items, y.items))) return false;
    }
    return true;
  }

  // A box made again whose style differs from the kept one's in what drawing reads alone (a
  // highlight's colours), over the kept one's boxes and the same words: it lays out as the kept
  // one did, so it takes the kept one's measures now and its layout when it is laid out with the
  // same inputs (restyledAs). A flex or grid container's runs take the blocks they were laid out
  // in again, made in the new style (recolouredWrap).
  function restyledOf(kept, box) {
    if (kept.display !== box.display || kept.kids.length !== box.kids.length || !layoutAlike(kept.st, box.st)) return false;
    if (!sameList(kept.abs, box.abs) || !sameList(kept.escaping, box.escaping)) return false;
    for (let k = 0; k < box.kids.length; k++) {
      const x = kept.kids[k];
      const y = box.kids[k];
      if (x !== y && (!x.run || !y.run || !itemsAlike(x.items, y.items))) return false;
    }
    return true;
  }

  function itemsAlike(a, b) {
    if (a.length !== b.length) return false;
    for (let k = 0; k < a.length; k++) {
      const x = a[k];
      const y = b[k];
      if (x.kind !== y.kind || x.text !== y.text || x.box !== y.box || !layoutAlike(x.st, y.st)) return false;
    }
    return true;
  }

  function takeMeasures(box, kept) {
    box.restyled = true;
    box.edgesFor = kept.edgesFor;
    box.m = kept.m;
    box.p = kept.p;
    box.b = kept.b;
    box.maxFor = kept.maxFor;
    box.maxW = kept.maxW;
    box.maxContent = kept.maxContent;
    box.maxForBefore = kept.maxForBefore;
    box.maxWBefore = kept.maxWBefore;
    box.maxContentBefore = kept.maxContentBefore;
    box.sizes = kept.sizes === null ? null : kept.sizes.slice();
  }

  // Lays a restyled box out as the one it replaces was, when it is laid out with the same inputs:
  // its size and lines are the old one's, its boxes are the old one's and where they were,
  // and its runs' entries are the old ones with the new styles of their words. Where the old one's
  // drawing is known to start below a page, so does its own when its shadows, visibility and
  // opacity are the old one's: its colours may show borders the old one had see-through, which
  // start no higher than its top.
  function restyledAs(box, prev, avail, cbW, cbH, shrink) {
    const w = prev.laidWith;
    if (!box.restyled || !(w instanceof Laid) || !laidWithInputs(w, avail, cbW, cbH, shrink, box.hFix, box.wFix)) return false;
    const items = prev.items;
    if (items !== null && !wrapsLaid(prev)) return false;
    const styles = restyledWords(box, prev);
    if (styles === null) return false;
    box.w = w.w;
    box.h = w.h;
    box.laidWith = new Laid(avail, cbW, cbH, shrink, box.hFix, box.wFix, w.w, w.h);
    let inkAsBefore = inkAlike(prev.st, box.st);
    for (let k = 0; inkAsBefore && k < styles.length; k += 2) inkAsBefore = inkAlike(styles[k], styles[k + 1]);
    recolouredDrawn(box, prev, inkAsBefore);
    box.items = items;
    box.flexLines = prev.flexLines;
    box.gridCols = prev.gridCols;
    box.gridBottoms = prev.gridBottoms;
    for (let k = 0; k < box.kids.length; k++) {
      const run = box.kids[k];
      const old = prev.kids[k];
      if (run === old) continue;
      run.y = old.y;
      run.h = old.h;
      run.placed = old.placed.map((p) => {
        const n = p.kind === "text" ? oldStyleAt(styles, p.st) : -1;
        return n < 0 || styles[n + 1] === p.st ? p : entryIn(p, styles[n + 1]);
      });
      if (items !== null) {
        if (box.items === items) box.items = items.slice();
        box.items[k] = recolouredWrap(items[k], run, box.st, inkAsBefore);
      }
    }
    return true;
  }

  // Whether each of a flex or grid container's runs was laid out in its block.
  function wrapsLaid(box) {
    for (let k = 0; k < box.kids.length; k++) if (box.kids[k].run && !(box.items[k].laidWith instanceof Laid)) return false;
    return true;
  }

  // A word's entry in a line, in the style `st`.
  const entryIn = (p, st) => ({
    kind: "text", word: p.word, st, item: p.item, piece: p.piece, x: p.x, y: p.y, w: p.w, h: p.h, blank: p.blank,
    drawn: p.drawn, lead: p.lead,
  });

  // A box made again in other colours, laid out as `prev`: a box kept and recoloured in place keeps
  // its record for its last quads to be copied in its new colours (recolouredWords,
  // paintRecoloured); a new box has nothing of it in the last paint to copy. Where its drawing
  // starts is the old one's when its shadows, visibility and opacity are (inkAsBefore): its
  // colours may show borders the old one had see-through, which start no higher than its top and
  // no further left than its left.
  function recolouredDrawn(box, prev, inkAsBefore) {
    const drawn = prev.drawn;
    if (box === prev && inkAsBefore && drawn !== null && drawn.laid === box.laidWith) {
      // Its own record, kept: nothing of it is in the last paint (its holders' records are new),
      // but its quads are, to be copied in its new colours (paintRecoloured).
      if (drawn.paint >= 0) {
        drawn.recolouredFrom = drawn.paint;
        drawn.recolouredIn = painting;
      }
      drawn.paint = -1;
      drawn.inkTop = Math.min(0, drawn.inkTop);
      drawn.inkLeft = Math.min(0, drawn.inkLeft);
      return;
    }
    box.drawn = !inkAsBefore || drawn === null || drawn.laid !== prev.laidWith ? null :
      new Drawn(-1, drawn.x, drawn.y, drawn.opacity, box.laidWith, 0, 0, Math.min(0, drawn.inkTop),
        Math.min(0, drawn.inkLeft), drawn.leftOut);
  }

  // `box`, made again in other colours, takes `prev`'s measures and layout: its size and place
  // and what it was laid out with.
  function takeLayout(box, prev) {
    takeMeasures(box, prev);
    const w = prev.laidWith;
    box.laidWith = new Laid(w.avail, w.cbW, w.cbH, w.shrink, w.hFix, w.wFix, w.w, w.h);
    box.x = prev.x;
    box.y = prev.y;
    box.w = prev.w;
    box.h = prev.h;
    box.flexLines = prev.flexLines;
    box.gridCols = prev.gridCols;
    box.gridBottoms = prev.gridBottoms;
  }

  // Whether `box`, laid out, is the box of `el` holding text alone, in its own style.
  function laidTextAlone(el, box) {
    if (!(box.laidWith instanceof Laid) || box.prev !== null || box.atom) return false;
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      const run = kids[k];
      if (!run.run) return false;
      const items = run.items;
      for (let n = 0; n < items.length; n++) if (items[n].st !== box.st && items[n].kind !== "br") return false;
    }
    if (box.items !== null && !wrapsLaid(box)) return false;
    const nodes = el.childNodes;
    for (let c = 0; c < nodes.length; c++) if (nodes[c].nodeType === 1) return false;
    return true;
  }

  // An element holding text alone whose class goes back and forth between two that lay it out
  // apart (a highlight that widens a menu item) takes back the box it had before the kept one,
  // when that box is in the style it now has and holds the kept one's words: it holds its layout
  // (laid out with other inputs, it is laid out again), and is painted afresh. Null when none.
  function boxBefore(el, kept, st, d) {
    const before = el.__before;
    if (before === null || before === undefined || before.st !== st || before.display !== d) return null;
    if (!laidTextAlone(el, before) || before.kids.length !== kept.kids.length) return null;
    for (let k = 0; k < kept.kids.length; k++) {
      const a = before.kids[k].items;
      const b = kept.kids[k].items;
      if (a.length !== b.length) return null;
      for (let n = 0; n < a.length; n++) if (a[n].kind !== b[n].kind || a[n].text !== b[n].text) return null;
    }
    recolouredDrawn(before, before, true);
    if (before.items !== null) for (const wrap of before.items) recolouredDrawn(wrap, wrap, true);
    before.takenBack = painting;
    return before;
  }

  // The block a flex or grid container's run `run` is laid out in, made again for the container's
  // new style `st` over the run made again, laid out as `wrap` (the old one) was.
  function recolouredWrap(wrap, run, st, inkAsBefore) {
    const made = new Box(null, wrapStyle(st), "block");
    made.kids.push(run);
    run.wrap = made;
    takeLayout(made, wrap);
    recolouredDrawn(made, wrap, inkAsBefore && inkAlike(wrap.st, made.st));
    return made;
  }

  // An element holding text alone (a menu item) whose style differs from its kept box's in what
  // drawing reads alone (a highlight) keeps its box, recoloured: its style and its words' are the
  // new one, its lines, size and place stay, and it is painted afresh. The boxes above it are made
  // again (see build), as they hold it painted in other colours. False when it can't be so.
  let recolours = 0; // boxes recoloured so far

  function recolour(el, box, st) {
    const was = box.st;
    if (!layoutAlike(was, st) || !laidTextAlone(el, box)) return false;
    const kids = box.kids;
    box.st = st;
    const inkAsBefore = inkAlike(was, st);
    recolouredDrawn(box, box, inkAsBefore);
    for (let k = 0; k < kids.length; k++) {
      const run = kids[k];
      const items = run.items;
      for (let n = 0; n < items.length; n++) if (items[n].st === was) items[n].st = st;
      const placed = run.placed;
      for (let n = 0; n < placed.length; n++) if (placed[n].kind === "text") placed[n].st = st;
      if (box.items !== null) {
        const wrap = box.items[k];
        const wst = wrapStyle(st);
        recolouredDrawn(wrap, wrap, inkAsBefore && inkAlike(wrap.st, wst));
        wrap.st = wst;
      }
    }
    recolours++;
    return true;
  }

  // The styles of the words of a restyled box's runs, old and new one after the other, or null
  // when words of one old style now have two (their entries don't say which word they are).
  function restyledWords(box, prev) {
    const styles = [];
    for (let k = 0; k < box.kids.length; k++) {
      const run = box.kids[k];
      const old = prev.kids[k];
      if (run === old) continue;
      for (let n = 0; n < run.items.length; n++) {
        const was = old.items[n].st;
        const now = run.items[n].st;
        if (was === null) continue;
        const at = oldStyleAt(styles, was);
        if (at < 0) styles.push(was, now);
        else if (styles[at + 1] !== now) return null;
      }
    }
    return styles;
  }

  const inkAlike = (a, b) => a === b || (a["box-shadow"] === b["box-shadow"] && a["text-shadow"] === b["text-shadow"] &&
    a.visibility === b.visibility && a.opacity === b.opacity);

  function oldStyleAt(styles, st) {
    for (let k = 0; k < styles.length; k += 2) if (styles[k] === st) return k;
    return -1;
  }

  // The box of an element whose style is worked out, shown as `d`, or null when it makes none.
  // Absolutely placed boxes go to `holder`, the positioned box that holds them (none for the root);
  // `force` says the elements below must be styled again.
  function build(el, st, d, holder, force) {
    // (the hidden attribute read from the element's attributes: `hidden` is a getter)
    if (d === "none" || "hidden" in el.attrs) {
      el.__box = null;
      return null;
    }
    const kept = el.__box; // (styled in this generation: null, or made in it)
    if (kept !== null && !force && kept.st === st && kept.display === d && !(el.__ch & REBUILD)) {
      if (kept.escaping.length) holdAbs(holder, kept.escaping);
      return kept;
    }
    if (kept !== null && kept.st !== st && kept.display === d && !(el.__ch & REBUILD)) {
      if (recolour(el, kept, st)) return kept;
      const before = boxBefore(el, kept, st, d);
      if (before !== null) {
        // The boxes above it are made again, as for a box recoloured.
        recolours++;
        el.__before = kept;
        el.__box = before;
        return before;
      }
    }
    const box = new Box(el, st, d);
    const recoloursBefore = recolours;
    const nodes = el.childNodes;
    const text = nodes.length === 1 && nodes[0].nodeType === 3 ? nodes[0] : null;
    if (text !== null && !box.atom) {
      // A text alone (most items): its run made as walk and endRun make it, without their calls.
      text.__ch = 0;
      if (text.data.trim() !== "") box.kids.push(new Run(new TextItem(text.data, st)));
    } else if (!box.atom) {
      const holds = box.positioned || !holder ? box : holder;
      const from = holds === box ? 0 : holder.abs.length;
      endRun(box, walk(el, st, box, holds, null, d === "flex" || d === "grid", force));
      if (holds !== box && holder.abs.length > from) box.escaping = holder.abs.slice(from);
    }
    const made = kept !== null && recolours === recoloursBefore && sameBox(kept, box) ? kept : box;
    if (made === box && (kept !== null || el.__before !== undefined)) el.__before = kept;
    if (made === box && kept !== null) {
      box.prev = kept;
      kept.prev = null;
      if (restyledOf(kept, box)) takeMeasures(box, kept);
    }
    el.__box = made;
    return made;
  }

  // The run of lines being made ends (a block comes, or the box): it goes into the box unless it
  // holds only blanks.
  function endRun(box, run) {
    if (run === null) return;
    const items = run.items;
    for (let k = 0; k < items.length; k++) {
      const it = items[k];
      if (it.kind !== "text" || it.text.trim() !== "") { // (trim drops what \s matches)
        box.kids.push(run);
        return;
      }
    }
  }

  // Gives the run the item went into, made for it when there was none.
  function addItem(run, item) {
    if (run === null) return new Run(item);
    run.items.push(item);
    return run;
  }

  // items: the children of a flex or grid container, each element of which is an item of its own
  // (as a browser makes them), not a piece of a line. The marks of what is walked are cleared; an
  // element that makes no box keeps its own, and one that was to be styled again with all below it
  // keeps that too, for when it is shown. `run` is the run of lines being made (null for none);
  // gives the one being made at the end.
  function walk(el, st, box, holder, run, items, force) {
    const moved = rulesAskPlace() && (el.__ch & CHANGED.CHILDREN) !== 0;
    const children = el.childNodes;
    for (let c = 0; c < children.length; c++) {
      const child = children[c];
      if (child.nodeType === 3) {
        child.__ch = 0;
        const item = new TextItem(child.data, st);
        if (run === null) run = new Run(item);
        else run.items.push(item);
        continue;
      }
      if (child.nodeType !== 1 || NO_BOX.has(child.tagName)) continue;
      const kept = child.__gen === generation ? child.__box : null;
      if (kept !== null && !force && !moved && child.__ch === 0 && child.__under === el &&
          child.__styleFrom === st && child.__style === kept.st && (child.__boxItems === true) === items) {
        // Nothing of it or below it changed: its box as it was, shown as it was.
        if (kept.escaping.length) holdAbs(holder, kept.escaping);
        run = place(kept, kept.display, box, holder, run, items);
        continue;
      }
      const below = force || moved || child.__under !== el || (child.__ch & CHANGED.MATCH) !== 0;
      const cs = styleFor(child, st, below);
      child.__under = el;
      // (what displayOf and positionOf read, asked of the look once)
      const look = cs.__look !== undefined ? cs.__look : lookOf(cs);
      let d = look.display !== null ? look.display : displayOf(child, cs);
      if (d === "none" || "hidden" in child.attrs) {
        child.__box = null;
        if (below) child.__ch |= CHANGED.MATCH;
        continue;
      }
      const pos = look.position !== null ? look.position : positionOf(cs);
      const absolute = pos === "absolute" || pos === "fixed";
      if (absolute && (d === "inline" || d === "inline-block")) d = "block";
      if (d === "br") {
        child.__ch = 0;
        run = addItem(run, { kind: "br", text: "", st: null, box: null });
        continue;
      }
      if (items && (d === "inline" || d === "inline-block")) d = "block";
      if (d === "inline" && !isAtomTag(child)) {
        run = walk(child, cs, box, holder, run, false, below);
        child.__ch = 0;
        continue;
      }
      const kid = build(child, cs, d, holder, below);
      child.__ch = 0;
      if (items || child.__boxItems !== undefined) child.__boxItems = items; // (none: not an item)
      if (kid) run = place(kid, d, box, holder, run, items);
    }
    return run;
  }

  // A child's box, shown as `d`, into its parent's box: held for absolute placing, in a line, or
  // a block of its own. Gives the run of lines being made after it.
  function place(kid, d, box, holder, run, items) {
    if (kid.absolute) {
      holdAbs(holder, [kid]);
      return run;
    }
    if (!items && (d === "inline-block" || kid.atom)) {
      // A box in a line is the same item every time its box is kept (items are never changed).
      if (kid.inLine === null) kid.inLine = new BoxItem(kid);
      if (run === null) return new Run(kid.inLine);
      run.items.push(kid.inLine);
      return run;
    }
    endRun(box, run);
    box.kids.push(kid);
    return null;
  }

  // Absolutely placed boxes into the box that holds them, given a list of its own.
  function holdAbs(holder, boxes) {
    if (holder.abs === NO_BOXES) holder.abs = [];
    holder.abs.push(...boxes);
  }

  // A flex or grid container's items: its boxes, each line run in a block of its own that takes
  // only what its container passes down.
  function itemsOf(box) {
    if (box.items !== null) return box.items;
    box.items = box.kids.map((k) => {
      if (!k.run) return k;
      if (!k.wrap) {
        k.wrap = new Box(null, wrapStyle(box.st), "block");
        k.wrap.kids.push(k);
      }
      return k.wrap;
    });
    return box.items;
  }

  // The style of the block a run of a flex or grid container with the style `st` is laid out in.
  function wrapStyle(st) {
    const wst = { fs: st.fs, "font-size": st["font-size"] };
    for (const name in st) if (INHERITED.includes(name) || isCustom(name)) wst[name] = st[name];
    return wst;
  }

  // ---- Measures -------------------------------------------------------------------------------------------

  let ui = null; // the interface list the overlay is drawn into (letterList)
  const letters = () => ui.L;

  // The interface list, made the first time it is asked for.
  function letterList() {
    if (ui === null) ui = new Mur3D.UI();
    return ui;
  }

  const kOf = (s) => Math.max(1, Math.round(s.fs / 10));
  const spacingOf = (s) => parseFloat(s["letter-spacing"]) || 0;

  // The letters are capitals only, so whatever text-transform asks, a word is drawn in capitals.
  const wordText = (text) => text.toUpperCase();

  // The engine's letters are as wide as the sum of their advances less one size's gap: a
  // character's advance at a size (its width alone and the gap) is asked of the engine the first
  // time it is met at that size and kept in a table for the size by character code (NaN where not
  // yet asked). A size where a few letters together don't measure as their advances say is
  // measured by the engine word by word, as is a word with a code beyond the table.
  const TABLE_CODES = 128;
  const TRIED_ON = "AW 1.:";
  const advancesBySize = new Map();

  function advancesOf(k) {
    let table = advancesBySize.get(k);
    if (table === undefined) {
      table = new Float64Array(TABLE_CODES).fill(NaN);
      if (summedWidth(TRIED_ON, k, table) !== letters().width(TRIED_ON, k)) table = null;
      advancesBySize.set(k, table);
    }
    return table;
  }

  // The width of t from the table (filled in where a code is met first), or -1 where a code lies
  // beyond it.
  function summedWidth(t, k, table) {
    let sum = 0;
    for (let i = 0; i < t.length; i++) {
      const code = t.charCodeAt(i);
      if (code >= TABLE_CODES) return -1;
      let advance = table[code];
      if (advance !== advance) advance = table[code] = letters().width(t[i], k) + k; // (NaN: not asked yet)
      sum += advance;
    }
    return Math.max(0, sum - k);
  }

  function lettersWidth(t, k) {
    const table = advancesOf(k);
    const w = table === null ? -1 : summedWidth(t, k, table);
    return w >= 0 ? w : letters().width(t, k);
  }

  // A word as drawn in a style, measured once for each style and text and kept with the style
  // (words are never changed once made).
  function word(text, s) {
    const look = lookOf(s);
    const words = look.words === null ? (look.words = new Map()) : look.words;
    let wd = words.get(text);
    if (wd === undefined) {
      const t = wordText(text);
      const { k, ls } = look.text === null ? textOf(s) : look.text;
      const width = t === "" ? 0 : lettersWidth(t, k) + ls * t.length + k;
      wd = { text: t, k, ls, width, inked: t.trim() !== "" };
      if (words.size >= FIXED_LIMIT) words.clear();
      words.set(text, wd);
    }
    return wd;
  }

  function lineH(s) {
    const v = lower(s["line-height"]);
    if (v === "" || v === "normal") return s.fs * 1.25;
    if (/^[+]?(\d+\.?\d*|\.\d+)$/.test(v)) return Number(v) * s.fs;
    const l = lenOf(s, v, s.fs, s.fs);
    return l === null ? s.fs * 1.25 : l;
  }

  // Whether a style's margins, padding and borders hold no percentage, so are the same against any
  // containing width, kept with the style.
  const ANY_WIDTH = {}; // edgesFor of a box whose edges are the same against any width

  function fixedEdges(s) {
    const look = lookOf(s);
    let fixed = look.fixedEdges;
    if (fixed === null) {
      fixed = SIDES.every((side) =>
        ["margin-", "padding-", "border-"].every((part) => {
          const v = s[part === "border-" ? "border-" + side + "-width" : part + side];
          return v === undefined || v === null || !subst(s, v).includes("%");
        }));
      look.fixedEdges = fixed;
    }
    return fixed;
  }

  function edges(box, cbW) {
    if (box.edgesFor === cbW || box.edgesFor === ANY_WIDTH) return;
    const s = box.st;
    let look = s.__look;
    if (look === undefined) look = lookOf(s);
    let e = look.anyEdges;
    if (e === null) {
      const fixed = fixedEdges(s);
      e = edgesOf(s, cbW);
      if (fixed) look.anyEdges = e;
    }
    box.edgesFor = look.anyEdges !== null ? ANY_WIDTH : cbW;
    box.m = e.m;
    box.p = e.p;
    box.b = e.b;
  }

  const MARGINS = SIDES.map((side) => "margin-" + side);
  const PADDINGS = SIDES.map((side) => "padding-" + side);
  const BORDER_STYLES = SIDES.map((side) => "border-" + side + "-style");
  const BORDER_WIDTHS = SIDES.map((side) => "border-" + side + "-width");
  const BORDER_COLOURS = SIDES.map((side) => "border-" + side + "-color");

  // A style's margins, paddings and borders (each top, right, bottom, left) against a containing
  // width, worked out once for each and kept with the style; the boxes of the style share them.
  function edgesOf(s, cbW) {
    const kept = keptWith(s, "edges");
    let e = kept.get(cbW);
    if (e === undefined) {
      e = { m: [0, 0, 0, 0], p: [0, 0, 0, 0], b: [0, 0, 0, 0] };
      for (let k = 0; k < 4; k++) {
        e.m[k] = len(s, MARGINS[k], cbW) || 0;
        e.p[k] = Math.max(0, len(s, PADDINGS[k], cbW) || 0);
        const style = lower(s[BORDER_STYLES[k]]);
        e.b[k] = style === "none" || style === "hidden" ? 0 : Math.max(0, len(s, BORDER_WIDTHS[k], cbW) || 0);
      }
      if (kept.size >= SHARED_LIMIT) kept.clear();
      kept.set(cbW, e);
    }
    return e;
  }

  const padH = (b) => b.p[1] + b.p[3] + b.b[1] + b.b[3];
  const padV = (b) => b.p[0] + b.p[2] + b.b[0] + b.b[2];
  const marH = (b) => b.m[1] + b.m[3];
  const marV = (b) => b.m[0] + b.m[2];
  const borderBox = (s) => lower(s["box-sizing"]) === "border-box";

  // A size property as a border-box size, or null.
  function sizeOf(box, name, basis, extra) {
    const v = len(box.st, name, basis);
    if (v === null) return null;
    return borderBox(box.st) ? v : v + extra;
  }

  function clampW(box, w, cbW) {
    if (box.st["max-width"] === undefined && box.st["min-width"] === undefined) return w; // mostly neither is set
    const extra = padH(box);
    const max = sizeOf(box, "max-width", cbW, extra);
    const min = sizeOf(box, "min-width", cbW, extra);
    let out = w;
    if (max !== null) out = Math.min(out, max);
    if (min !== null) out = Math.max(out, min);
    return out;
  }

  const isRow = (box) => !lower(box.st["flex-direction"]).startsWith("column");
  const gapOf = (box, name, basis) => Math.max(0, len(box.st, name, basis) || 0);

  // Blanks other than one space, which are made one space: most texts have none, and splitting at
  // a pattern costs several times splitting at a space.
  const OTHER_BLANKS = /[\t\n\r\f]| {2}/;

  // The words of a text item's pieces (its words with a blank between each two) in the style s
  // (null for an empty piece; a blank's word is " "), kept with the style by text, and the last
  // asked kept at hand: a run's texts are measured for its widest line and then laid out, and a
  // menu's texts between its boxes are mostly the same few.
  let lastWordsText = "";
  let lastWordsSt = null;
  let lastWords = null;

  function wordsOf(text, s) {
    if (text === lastWordsText && s === lastWordsSt) return lastWords;
    const look = lookOf(s);
    let byText = look.runWords;
    if (byText === undefined) byText = look.runWords = new Map();
    let words = byText.get(text);
    if (words === undefined) {
      const one = OTHER_BLANKS.test(text) ? text.replace(/[ \t\n\r\f]+/g, " ") : text;
      const split = one.split(" ");
      words = [split[0] === "" ? null : word(split[0], s)];
      const blank = split.length > 1 ? word(" ", s) : null;
      for (let k = 1; k < split.length; k++) words.push(blank, split[k] === "" ? null : word(split[k], s));
      if (byText.size >= FIXED_LIMIT) byText.clear();
      byText.set(text, words);
    }
    lastWordsText = text;
    lastWordsSt = s;
    lastWords = words;
    return words;
  }

  // Max-content width of a line run: its widest line.
  function runMaxW(run, cbW) {
    let widest = 0;
    let line = 0;
    const items = run.items;
    for (let n = 0; n < items.length; n++) {
      const it = items[n];
      if (it.kind === "br") {
        widest = Math.max(widest, line);
        line = 0;
      } else if (it.kind === "box") {
        line += maxW(it.box, cbW) + marH(it.box);
      } else {
        const words = wordsOf(it.text, it.st);
        for (let p = 0; p < words.length; p++) if (words[p] !== null) line += words[p].width;
      }
    }
    return Math.max(widest, line);
  }

  // Whether the max-content widths worked out since it was last cleared read the containing width
  // they were asked against (a percentage in a box's edges, widths or gap, or in a box below it).
  let maxReadWidth = false;

  // Max-content width, border box; kept for the last two containing widths it was worked out for,
  // and for any width where working it out read none (box.maxAny: a table asks for its cells'
  // widths against none when it is measured and against its width when it is laid out).
  function maxW(box, cbW) {
    if (box.maxFor === cbW) {
      if (box.maxAny !== true) maxReadWidth = true;
      return box.maxW;
    }
    const { maxFor, maxW: w, maxContent } = box;
    if (box.maxAny === true && maxFor !== undefined) {
      // (the same against this width: kept for it as for the last)
    } else if (box.maxForBefore === cbW) {
      box.maxW = box.maxWBefore;
      box.maxContent = box.maxContentBefore;
      maxReadWidth = true;
    } else {
      if (maxContent !== null) box.maxContent = null;
      const outer = maxReadWidth;
      maxReadWidth = false;
      box.maxW = maxWidth(box, cbW);
      box.maxAny = !maxReadWidth;
      maxReadWidth = outer || maxReadWidth;
    }
    box.maxFor = cbW;
    // (each written only where it changes: a box measured first holds the prototype's, and a
    // field first set on a box costs about as much as a small object)
    if (box.maxForBefore !== maxFor) box.maxForBefore = maxFor;
    if (box.maxWBefore !== w) box.maxWBefore = w;
    if (box.maxContentBefore !== maxContent) box.maxContentBefore = maxContent;
    return box.maxW;
  }

  function maxWidth(box, cbW) {
    const s = box.st;
    const look = s.__look;
    if (look !== undefined && look.readsWidth !== undefined ? look.readsWidth : readsWidth(s)) maxReadWidth = true;
    if (box.edgesFor !== cbW && box.edgesFor !== ANY_WIDTH) edges(box, cbW);
    const pad = box.p;
    const border = box.b;
    const extra = pad[1] + pad[3] + border[1] + border[3];
    const own = s.width === undefined ? null : sizeOf(box, "width", cbW, extra);
    if (own !== null) return clampW(box, own, cbW);
    let content = 0;
    if (box.atom) {
      content = box.canvas ? 0 : box.st.fs * 1.3;
    } else if (box.display === "flex" && isRow(box)) {
      const items = itemsOf(box);
      for (let k = 0; k < items.length; k++) content += maxW(items[k], cbW) + marH(items[k]);
      content += gapOf(box, "column-gap", cbW) * Math.max(0, items.length - 1);
    } else if (box.display === "grid") {
      const cols = gridCols(box, 0);
      content = cols.reduce((a, b) => a + b, 0) + gapOf(box, "column-gap", cbW) * Math.max(0, cols.length - 1);
    } else if (box.display === "table") {
      content = tableCols(box, 0).reduce((a, b) => a + b, 0);
    } else {
      const kids = box.kids;
      for (let k = 0; k < kids.length; k++) {
        const kid = kids[k];
        content = Math.max(content, kid.run ? runMaxW(kid, cbW) : maxW(kid, cbW) + marH(kid));
      }
      box.maxContent = content;
    }
    return s["max-width"] === undefined && s["min-width"] === undefined ? content + extra : clampW(box, content + extra, cbW);
  }

  // Whether a style's max-content width reads its containing width: its margins, paddings or
  // borders, widths or column gap hold a percentage. Kept with the style.
  function readsWidth(s) {
    const look = lookOf(s);
    let reads = look.readsWidth;
    if (reads === undefined) {
      reads = !fixedEdges(s) || ["width", "min-width", "max-width", "column-gap"].some((name) => {
        const v = s[name];
        return v !== undefined && v !== null && subst(s, v).includes("%");
      });
      look.readsWidth = reads;
    }
    return reads;
  }

  // The containing block's height a box is laid out against: none where its heights hold no
  // percentage, so a flex row's items measured with no height and then laid out in its height
  // keep their layout.
  function heightFor(box, cbH) {
    if (cbH === undefined || cbH === null) return null;
    return sharesHeight(box.st) ? cbH : null;
  }

  // Whether a style's heights hold a percentage, kept with it.
  function sharesHeight(s) {
    const look = lookOf(s);
    if (look.heightShares === null) {
      look.heightShares = ["height", "min-height", "max-height"].some((name) => {
        const v = s[name];
        return v !== undefined && v !== null && subst(s, v).includes("%");
      });
    }
    return look.heightShares;
  }

  // ---- Laying out again only what changed -------------------------------------------------------------------

  // A box laid out again with what it was last laid out with (its width available, its containing
  // block, whether it shrinks, a fixed height or width its parent set) takes back the size it came
  // to: its own boxes still hold that layout, since a box's layout is never changed once made
  // (only its colours, see recolour).
  function lay(box, avail, cbW, cbH, shrink) {
    const h = cbH === null || cbH === undefined ? null : heightFor(box, cbH);
    const was = box.laidWith;
    if (was !== null && laidWithInputs(was, avail, cbW, h, shrink, box.hFix, box.wFix)) {
      box.w = was.w;
      box.h = was.h;
      return;
    }
    // (its record stays the one laid out with no height: given the height it came to, the box is
    // as it was laid out then, and the record is what its paint and the boxes replacing it read)
    if (was !== null && atOwnHeight(box, was, box.hFix) && laidWithInputs(was, avail, cbW, h, shrink, null, box.wFix)) {
      box.w = was.w;
      box.h = was.h;
      return;
    }
    const prev = box.prev;
    if (prev !== null) box.prev = null; // (a box replacing none keeps the prototype's: a field first set costs)
    if (prev !== null && restyledAs(box, prev, avail, cbW, h, shrink)) return;
    if (prev === null || !laidAsBefore(box, prev, avail, cbW, h, shrink)) layNow(box, avail, cbW, h, shrink);
    box.laidWith = new Laid(avail, cbW, h, shrink, box.hFix, box.wFix, box.w, box.h);
  }

  // A block's children are laid out the same whatever height it is given (only a flex
  // container's share out what is left of it): given the height it came to laid out with no height
  // set (a stretched item or a table cell as tall as its line or row), it holds that layout. The
  // height given may differ from it in the last bit (a line's height less the item's margins).
  const atOwnHeight = (box, was, hFix) =>
    hFix !== null && was.hFix === null && Math.abs(was.h - hFix) <= 1e-9 * Math.max(1, was.h) && !box.atom &&
    (box.display === "block" || box.display === "inline-block" || box.display === "table-cell");

  // Lays a box out again at the height its parent sets (a stretched item, a table cell), as lay
  // does with box.hFix set to hFix; one given the height it came to laid out with none takes its
  // size back without its height set (most are: a row of items alike).
  function layAtHeight(box, hFix, avail, cbW, cbH, shrink) {
    const was = box.laidWith;
    if (was !== null && atOwnHeight(box, was, hFix) &&
      laidWithInputs(was, avail, cbW, cbH === null || cbH === undefined ? null : heightFor(box, cbH), shrink, null, box.wFix)) {
      box.w = was.w;
      box.h = was.h;
      return;
    }
    box.hFix = hFix;
    lay(box, avail, cbW, cbH, shrink);
    box.hFix = null;
  }

  // ---- A box made again, laid out as the one it replaces -------------------------------------------------
  //
  // A container whose children changed is made again (a menu whose item's text or class changed),
  // and laying all its children out again would grow with the menu rather than with what changed.
  // When the new box has the old one's style and inputs, and child for child holds the old box's
  // children or new ones that come out the same size where the old ones were (and, where its
  // width follows its content, as wide at most), every child stays where it was: the new children
  // take the old ones' places, and the box the old one's size.

  // Whether a box was taken back, laid out, in this layout (boxBefore).
  const takenBack = (box) => box.takenBack === painting;

  // How a new child came out laid out as the old one was.
  const NOT_LAID = 0; // it couldn't be laid out so, or its widest isn't the old one's
  const RESIZED = 1; // laid out so, another size
  const AS_BEFORE = 2; // laid out so, the old one's size: it took the old one's place

  // Lays `kid` (never laid out) as `old` was last laid out. Where `wideFor` (the containing width
  // its widest is worked out against) is given, its widest must be the old one's, or, where
  // `widest` (its container's widest child, with margins) is given, both narrower than that: the
  // old one not its container's widest, the new one no wider, so the container is as wide.
  function laidAs(kid, old, wideFor, widest) {
    const w = old.laidWith;
    if (kid.laidWith !== null || !(w instanceof Laid) || w.wFix !== null || kid.wFix !== null) return NOT_LAID;
    // Read before it is laid out, which a container made wider would only undo.
    if (!wideAsBefore(kid, old, wideFor, widest)) return NOT_LAID;
    if (w.hFix !== null) {
      // Its container set its height: its own height, measured first, must be the old one's, or
      // it is measured only, for its container to set its height again.
      const natural = old.sizes === null ? undefined :
        old.sizes.find((m) => laidWithInputs(m, w.avail, w.cbW, w.cbH, w.shrink, null, null));
      if (natural === undefined) return NOT_LAID;
      measure(kid, w.avail, w.cbW, w.cbH, w.shrink);
      if (kid.w !== natural.w || kid.h !== natural.h) return RESIZED;
      kid.hFix = w.hFix;
      lay(kid, w.avail, w.cbW, w.cbH, w.shrink);
      kid.hFix = null;
    } else {
      lay(kid, w.avail, w.cbW, w.cbH, w.shrink);
    }
    if (kid.w !== old.w || kid.h !== old.h || !sameList(kid.m, old.m)) return RESIZED;
    kid.x = old.x;
    kid.y = old.y;
    return AS_BEFORE;
  }

  function wideAsBefore(kid, old, wideFor, widest) {
    if (wideFor === null) return true;
    const now = maxW(kid, wideFor);
    const was = maxW(old, wideFor);
    return now === was || (widest !== null && was + marH(old) < widest && now + marH(kid) <= widest);
  }

  // A run made again, in the block `box` of inner width innerW: the same words in the same
  // styles, and boxes laid out as the old run's. Where new boxes came out another size its lines
  // are broken again from the line of the first such box (or the line before, which it may now
  // fit at the end of), until a line starts after the last at a piece an old line started at:
  // the old run's lines from there are its own, moved down or up by what the lines above grew.
  // The old run's entries are taken over, with the new boxes in them.
  function runLaidAs(run, old, wideFor, box, innerW) {
    const items = run.items;
    const was = old.items;
    if (items.length !== was.length) return false;
    const replaced = []; // the items whose box is new
    const recoloured = []; // the items whose box is kept, recoloured since the last paint
    let resized = -1; // the first box that came out another size
    let lastResized = -1;
    for (let k = 0; k < items.length; k++) {
      const a = items[k];
      const b = was[k];
      if (a.kind !== b.kind || a.text !== b.text || a.st !== b.st) return false;
      if (a.box === b.box) {
        if (a.box !== null && a.box.drawn !== null && a.box.drawn.recolouredIn === painting) recoloured.push(k);
        continue;
      }
      if (a.box === null || b.box === null) return false;
      const laid = takenBack(a.box) ? laidInRun(a.box, b.box, wideFor, innerW) : laidAs(a.box, b.box, wideFor, null);
      if (laid === NOT_LAID) return false;
      if (laid === RESIZED) {
        if (resized < 0) resized = k;
        lastResized = k;
      }
      replaced.push(k);
    }
    if (resized >= 0 && wideFor !== null) return false;
    // Where boxes over many items changed size, their class may go back (see laidAsTwoBefore).
    let shaped = resized >= 0 && lastResized - resized >= SHAPED_SPREAD;
    run.y = old.y;
    const lines = old.lines;
    // (lines taken back from two layouts ago hold every box in its entry and are painted again)
    const twoBefore = resized >= 0 && laidAsTwoBefore(run, old, box, innerW, lastResized - resized);
    // A line that holds a new box holds other quads than it did; so does one holding a box
    // recoloured in place where a box before it changed size (a line kept as it was copies a
    // recoloured box in its new colours, but lines broken again take over old lines' records).
    if (!twoBefore && lines.length) for (const k of replaced) lineOf(lines, k).drawn = null;
    if (!twoBefore && resized >= 0 && lines.length) for (const k of recoloured) lineOf(lines, k).drawn = null;
    if (resized < 0) {
      run.placed = old.placed;
      run.lines = lines;
      run.h = old.h;
      if (old.shape !== null && old.shape.placed === old.placed && old.shape.lines === lines) run.shape = old.shape;
    } else if (twoBefore) {
      shaped = true;
    } else {
      if (lines.length === 0) return false;
      let from = 0;
      while (from + 1 < lines.length && lines[from + 1].item < resized) from++;
      const start = lines[from];
      run.placed = old.placed.slice(0, start.at);
      run.lines = lines.slice(0, from);
      breakLines(run, box, innerW, start.item, start.piece, old, lastResized);
    }
    // The new boxes into their entries, found by their items (entries follow their items' order).
    const placed = run.placed;
    if (!twoBefore) for (const k of replaced) {
      let lo = 0;
      let hi = placed.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (placed[mid].item < k) lo = mid + 1;
        else hi = mid;
      }
      if (lo < placed.length && placed[lo].kind === "box") placed[lo].box = items[k].box;
    }
    if (shaped && run.shape === null) run.shape = new RunShape(run, box.st, innerW);
    run.before = old;
    old.before = null; // (only the run before the last is taken back)
    return true;
  }

  const SHAPED_SPREAD = 8;

  // A run's entries and lines as runLaidAs left them: their places and sizes, kept apart from the
  // entries and lines themselves, which the runs after it take over and move. Laid out in the
  // container style `st` and inner width innerW.
  function RunShape(run, st, innerW) {
    const placed = run.placed;
    const lines = run.lines;
    // (a word's or blank's size is its text's in its style, the same in every run that takes it over)
    const entries = new Float64Array(placed.length * 4);
    for (let n = 0, i = 0; n < placed.length; n++, i += 4) {
      const e = placed[n];
      entries[i] = e.x;
      entries[i + 1] = e.y;
      if (e.kind !== "box") continue;
      entries[i + 2] = e.w;
      entries[i + 3] = e.h;
    }
    const starts = new Float64Array(lines.length * 3);
    for (let n = 0, i = 0; n < lines.length; n++, i += 3) {
      const l = lines[n];
      starts[i] = l.at;
      starts[i + 1] = l.top;
      starts[i + 2] = l.height;
    }
    this.placed = placed;
    this.lines = lines;
    this.entries = entries;
    this.starts = starts;
    this.st = st;
    this.innerW = innerW;
    this.h = run.h;
  }

  // A run whose boxes came out other sizes than the old run's (`spread` items from the first to
  // the last) but mostly the sizes of the run's two layouts ago (each item of a class going back
  // and forth takes back the box it had then, see boxBefore): that run's lines are taken back as
  // they were, and broken again only from the line of the first box whose size differs from
  // its, as runLaidAs breaks them from the old run's. False when there is no such run, or its
  // boxes differ over as many items.
  function laidAsTwoBefore(run, old, box, innerW, spread) {
    const older = old.before;
    const shape = older === null ? null : older.shape;
    if (shape === null || shape.st !== box.st || shape.innerW !== innerW || shape.lines.length === 0) return false;
    if (older.placed !== shape.placed || older.lines !== shape.lines || older.items.length !== run.items.length) return false;
    const items = run.items;
    const placed = shape.placed;
    const entries = shape.entries;
    let first = -1; // the first item whose box's size differs from its size then
    let last = -1;
    for (let n = 0, i = 0; n < placed.length; n++, i += 4) {
      const e = placed[n];
      if (e.kind !== "box") continue;
      const b = items[e.item].box;
      const m = b.m;
      if (b.w + m[1] + m[3] === entries[i + 2] && b.h + m[0] + m[2] === entries[i + 3]) continue;
      if (first < 0) first = e.item;
      last = e.item;
    }
    if (first >= 0 && last - first >= spread) return false;
    // Its entries and lines as they were, holding the run's boxes where they were.
    for (let n = 0, i = 0; n < placed.length; n++, i += 4) {
      const e = placed[n];
      e.x = entries[i];
      e.y = entries[i + 1];
      if (e.kind === "box") {
        e.w = entries[i + 2];
        e.h = entries[i + 3];
        const b = items[e.item].box;
        e.box = b;
        b.x = e.x + b.m[3];
        b.y = run.y + e.y + b.m[0];
      }
    }
    const lines = shape.lines;
    const starts = shape.starts;
    // (its lines' records of their quads are two paints old: painted again)
    for (let n = 0, i = 0; n < lines.length; n++, i += 3) {
      const l = lines[n];
      l.at = starts[i];
      l.top = starts[i + 1];
      l.height = starts[i + 2];
      l.drawn = null;
    }
    if (first < 0) {
      run.placed = placed;
      run.lines = lines;
      run.h = shape.h;
      run.shape = shape;
      return true;
    }
    let from = 0;
    while (from + 1 < lines.length && lines[from + 1].item < first) from++;
    const start = lines[from];
    run.placed = placed.slice(0, start.at);
    run.lines = lines.slice(0, from);
    breakLines(run, box, innerW, start.item, start.piece, older, last);
    return true;
  }

  // A box taken back (laid out before) in place of `old` in a run, laid out as breakLines lays it
  // out, in a block whose width doesn't follow its content.
  function laidInRun(kid, old, wideFor, innerW) {
    if (wideFor !== null) return NOT_LAID;
    lay(kid, innerW, innerW, null, true);
    if (kid.w !== old.w || kid.h !== old.h || !sameList(kid.m, old.m)) return RESIZED;
    kid.x = old.x;
    kid.y = old.y;
    return AS_BEFORE;
  }

  // The old run's lines from its line `from` on, as the run's next lines, moved down by dy: its
  // entries, with the new boxes in them where they moved (runLaidAs puts them in where not), and
  // their boxes with them.
  function keepLines(run, old, from, dy) {
    const lines = old.lines;
    const first = lines[from].at;
    const shift = run.placed.length - first;
    for (let n = from; n < lines.length; n++) {
      const l = lines[n];
      l.at += shift;
      l.top += dy;
      run.lines.push(l);
    }
    const placed = old.placed;
    if (dy === 0) {
      run.placed = run.placed.concat(placed.slice(first));
      return;
    }
    for (let n = first; n < placed.length; n++) {
      const it = placed[n];
      if (it.kind === "box") {
        it.box = run.items[it.item].box;
        it.box.y += dy;
      }
      it.y += dy;
      run.placed.push(it);
    }
  }

  function laidAsBefore(box, prev, avail, cbW, h, shrink) {
    const w = prev.laidWith;
    if (!(w instanceof Laid) || !laidWithInputs(w, avail, cbW, h, shrink, box.hFix, null) || box.wFix !== null) return false;
    if (prev.st !== box.st || prev.display !== box.display || box.atom) return false;
    const display = box.display;
    if (display !== "block" && display !== "flex" && display !== "grid" && display !== "table") return false;
    if (!sameList(box.abs, prev.abs)) return false;
    const kids = box.kids;
    const was = prev.kids;
    if (kids.length !== was.length) return false;
    edges(box, cbW);
    if (display === "table") {
      const content = tableRowsAgain(box, prev, cbW, Math.max(0, w.w - padH(box)));
      if (content === null) return false;
      box.w = w.w;
      finishH(box, content, fixedH(box, h), h);
      return true;
    }
    // Where its width follows its content its children's widest must be as they were; a grid's
    // columns are worked out again and must be as they were.
    const innerW = Math.max(0, w.w - padH(box));
    const contentWide = shrink && sizeOf(box, "width", cbW, padH(box)) === null;
    const wideFor = !contentWide ? null : box.display === "grid" ? 0 : cbW; // as maxWidth reads them
    // A block's or column's width follows its widest child only: the others may change within it.
    const column = box.display === "block" || (box.display === "flex" && !isRow(box));
    const widest = contentWide && column && prev.maxFor === cbW && prev.maxContent !== null ? prev.maxContent : null;
    let first = -1; // the first child that came out another size
    let last = -1; // and the last
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      const old = was[k];
      if (kid === old) continue;
      if (kid.run !== old.run) return false;
      // A flex or grid container's runs are laid out in boxes of their own: made again, not here.
      if (kid.run) {
        if (box.display !== "block" || !runLaidAs(kid, old, wideFor, box, innerW)) return false;
        if (kid.h === old.h) continue;
      } else {
        const laid = laidAs(kid, old, wideFor, widest);
        if (laid === NOT_LAID) return false;
        if (laid === AS_BEFORE) continue;
      }
      if (first < 0) first = k;
      last = k;
    }
    if (box.display === "grid") {
      const cols = gridCols(box, innerW);
      if (sameList(cols, prev.gridCols)) {
        box.gridCols = prev.gridCols;
      } else {
        // A column as wide as its widest item came out another width: every row placed again, in
        // the new columns (a grid whose width follows its items has come out another width, above).
        if (contentWide) return false;
        box.gridCols = cols;
        first = 0;
        last = kids.length - 1;
      }
    }
    if (widest !== null && box.maxFor !== cbW) {
      box.maxFor = cbW;
      box.maxW = prev.maxW;
      box.maxContent = widest;
    }
    box.w = w.w;
    if (first < 0) {
      box.h = w.h;
      box.flexLines = prev.flexLines;
      box.gridBottoms = prev.gridBottoms;
      return true;
    }
    placedAgain(box, prev, innerW, h, first, last);
    return true;
  }

  // A box made again whose children from `first` to `last` came out another size than the ones
  // they replace: what they can move is placed again, what lies after is moved as it was, and the
  // box takes its height from its content's.
  function placedAgain(box, prev, innerW, cbH, first, last) {
    const fixed = fixedH(box, cbH);
    const innerH = fixed === null ? null : Math.max(0, fixed - padV(box));
    let content;
    if (box.display === "block") {
      content = placeBlockKids(box, innerW, first, last, false);
    } else if (box.display === "grid") {
      const n = box.gridCols.length;
      const from = Math.floor(first / n);
      box.gridBottoms = prev.gridBottoms.slice(0, from);
      content = placeGridRows(box, innerW, from, Math.floor(last / n), prev.gridBottoms);
    } else if (!isRow(box)) {
      // A column with a height may share what is left of it along it: placed again whole.
      content = innerH === null ? placeColumn(box, innerW, null, first, last) : placeColumn(box, innerW, innerH, 0, box.kids.length - 1);
    } else if (innerH !== null && wrapsItems(box)) {
      // Lines share what they leave of the container's height: all placed again.
      box.flexLines = [];
      content = placeLines(box, innerW, innerH, 0, null, -1);
    } else {
      const lines = prev.flexLines;
      let from = 0;
      while (from < lines.length - 1 && lines[from].end <= first) from++;
      if (from > 0 && lines[from].first === first) from--; // it may now fit at the end of the line before
      box.flexLines = lines.slice(0, from);
      content = placeLines(box, innerW, innerH, from, lines, last);
    }
    finishH(box, content, fixed, cbH);
  }

  // ---- Laying boxes out: measure, layNow, blocks, lines, flex, grids, tables, absolute (… layAbs) ----------

  // The size lay would give a box that its parent lays out again at once with a fixed height or
  // width (a stretched item, a table cell): measured once for each set of inputs and kept, so the
  // layout its boxes hold is not undone to measure it.
  function measure(box, avail, cbW, cbH, shrink) {
    const h = heightFor(box, cbH);
    const sizes = box.sizes === null ? (box.sizes = []) : box.sizes;
    for (let k = 0; k < sizes.length; k++) {
      const m = sizes[k];
      if (laidWithInputs(m, avail, cbW, h, shrink, box.hFix, box.wFix)) {
        box.w = m.w;
        box.h = m.h;
        return;
      }
    }
    lay(box, avail, cbW, h, shrink);
    if (sizes.length >= 8) sizes.length = 0;
    // (the record lay left is mostly one for these inputs and size: records are never changed
    // once made, so both keep it)
    const laid = box.laidWith;
    const same = laidWithInputs(laid, avail, cbW, h, shrink, box.hFix, box.wFix) && laid.w === box.w && laid.h === box.h;
    sizes.push(same ? laid : new Laid(avail, cbW, h, shrink, box.hFix, box.wFix, box.w, box.h));
  }

  // A table is as wide as its columns (when they fit), as in a browser. (What is mostly unset is
  // looked for before its call: a call costs about as much as a small object here, and a first
  // layout lays out every item.)
  function layNow(box, avail, cbW, cbH, shrink) {
    const s = box.st;
    if (box.edgesFor !== cbW && box.edgesFor !== ANY_WIDTH) edges(box, cbW);
    const pad = box.p;
    const border = box.b;
    const m = box.m;
    const ph = pad[1] + pad[3] + border[1] + border[3];
    let w = box.wFix;
    if (w === null) {
      const own = s.width === undefined ? null : sizeOf(box, "width", cbW, ph);
      if (own !== null) w = own;
      else if (shrink || box.atom || box.display === "table") w = Math.min(maxW(box, cbW), avail - (m[1] + m[3]));
      else w = Math.max(0, avail - (m[1] + m[3]));
      if (s["max-width"] !== undefined || s["min-width"] !== undefined) w = clampW(box, w, cbW);
    }
    box.w = Math.max(0, w);
    const fixed = box.hFix !== null || s.height !== undefined ? fixedH(box, cbH) : null;
    const innerW = Math.max(0, box.w - ph);
    const innerH = fixed === null ? null : Math.max(0, fixed - padV(box));
    let content;
    if (box.atom) {
      content = box.canvas ? 0 : len(s, "height", 0) === null ? s.fs * 1.3 : len(s, "height", 0);
    } else if (box.display === "flex") {
      content = layFlex(box, innerW, innerH);
    } else if (box.display === "grid") {
      content = layGrid(box, innerW);
    } else if (box.display === "table") {
      content = layTable(box, innerW);
    } else {
      content = placeBlockKids(box, innerW, 0, box.kids.length - 1, true);
    }
    finishH(box, content, fixed, cbH);
  }

  // The height a box's parent set for it or its own height property gives, as a border-box
  // height, or null.
  function fixedH(box, cbH) {
    if (box.hFix !== null) return box.hFix;
    const hv = len(box.st, "height", cbH === null || cbH === undefined ? 0 : cbH);
    if (hv === null) return null;
    return borderBox(box.st) ? hv : hv + padV(box);
  }

  // The box's height from its content's height (or the fixed one) within its min and max
  // heights, and its absolutely placed boxes laid out in it.
  function finishH(box, content, fixed, cbH) {
    const s = box.st;
    let h = fixed === null ? content + padV(box) : fixed;
    // (mostly neither is set: looked for here, a call saved for each)
    if (s["min-height"] !== undefined || s["max-height"] !== undefined) {
      const basisH = cbH === null || cbH === undefined ? 0 : cbH;
      const minH = len(s, "min-height", basisH);
      const maxHv = len(s, "max-height", basisH);
      if (maxHv !== null) h = Math.min(h, borderBox(s) ? maxHv : maxHv + padV(box));
      if (minH !== null) h = Math.max(h, borderBox(s) ? minH : minH + padV(box));
    }
    box.h = Math.max(0, h);
    if (box.abs.length !== 0) layAbs(box);
  }

  // Where a block's child starts and ends down the block, with its margins.
  const topOf = (kid) => (kid.run ? kid.y : kid.y - kid.m[0]);
  const bottomOf = (kid) => (kid.run ? kid.y + kid.h : kid.y + kid.h + kid.m[2]);

  // Moves a child of a block (a run with the boxes in its lines) down by dy.
  function moveDown(kid, dy) {
    kid.y += dy;
    if (!kid.run) return;
    const placed = kid.placed;
    for (let n = 0; n < placed.length; n++) if (placed[n].kind === "box") placed[n].box.y += dy;
  }

  // A block's children from `first` on placed one below the other after the ones before it: up to
  // `last` laid out (a run's lines broken, when `fresh`, else only moved, as they are broken
  // already), those after it moved as they were; gives the content's height.
  function placeBlockKids(box, innerW, first, last, fresh) {
    const kids = box.kids;
    let y = first === 0 ? 0 : bottomOf(kids[first - 1]);
    for (let k = first; k < kids.length; k++) {
      const kid = kids[k];
      if (k > last) {
        const dy = y - topOf(kid);
        if (dy !== 0) for (let n = k; n < kids.length; n++) moveDown(kids[n], dy);
        return bottomOf(kids[kids.length - 1]);
      }
      if (kid.run) {
        if (fresh) {
          if (kid.y !== y) kid.y = y; // (a block's first run keeps the prototype's 0: a field first set costs)
          layLines(kid, box, innerW);
        } else {
          moveDown(kid, y - kid.y);
        }
        y += kid.h;
        continue;
      }
      lay(kid, innerW, innerW, null, false);
      const left = kid.st["margin-left"];
      const centred = left !== undefined && lower(left) === "auto" && lower(kid.st["margin-right"]) === "auto";
      kid.x = centred ? (innerW - kid.w) / 2 : kid.m[3];
      kid.y = y + kid.m[0];
      y = kid.y + kid.h + kid.m[2];
    }
    return y;
  }

  const wraps = (s) => {
    const v = lower(s["white-space"]);
    return v === "" || v === "normal";
  };

  // Places one line's entries (made for this layout) at `top` in the run, aligned in innerW, as
  // the run's next placed entries; gives the line's height.
  function placeLine(run, l, top, own, align, innerW) {
    const height = alignLine(run, l, top, own, align, innerW);
    const placed = run.placed;
    for (let n = 0; n < l.length; n++) placed.push(l[n]);
    return height;
  }

  // Places one line's entries at `top` in the run, aligned in innerW; gives its height.
  function alignLine(run, l, top, own, align, innerW) {
    let height = own;
    let width = 0;
    // (compared, not Math.max: a call costs as much as the rest of the loop here)
    for (let n = 0; n < l.length; n++) {
      const it = l[n];
      if (it.h > height) height = it.h;
      const right = it.x + it.w;
      if (right > width) width = right;
    }
    const start = l.length ? l[0].x : 0;
    const used = width - start;
    let shift = -start;
    if (align === "center") shift += (innerW - used) / 2;
    else if (align === "right" || align === "end") shift += innerW - used;
    for (let n = 0; n < l.length; n++) {
      const it = l[n];
      it.x += shift;
      it.y = top + (height - it.h) / 2;
      if (it.kind === "box") {
        const b = it.box;
        b.x = it.x + b.m[3];
        b.y = run.y + it.y + b.m[0];
      }
    }
    return height;
  }

  // What breaking lines and measuring words read of a text's style, read from it once.
  function textOf(s) {
    const look = lookOf(s);
    if (look.text === null) {
      look.text = {
        lineH: lineH(s), pre: lower(s["white-space"]).startsWith("pre"), wraps: wraps(s), align: lower(s["text-align"]),
        k: kOf(s), ls: spacingOf(s),
      };
    }
    return look.text;
  }

  function layLines(run, box, innerW) {
    if (layOneLine(run, box, innerW)) return;
    // (a run holds the shared empty lists until first laid out; lists of its own left empty are kept)
    if (run.placed === NO_ENTRIES || run.placed.length !== 0) run.placed = [];
    if (run.lines === NO_ENTRIES || run.lines.length !== 0) run.lines = [];
    breakLines(run, box, innerW, 0, 0, null, -1);
  }

  // A run of words alone that needs no break (as a menu item's text mostly is) placed as its one
  // line, as breakLines places it but with nothing made for breaking it (the line's entries are
  // the run's); false, with nothing placed, where the run holds a box or a line break, keeps its
  // blanks, or would break.
  function layOneLine(run, box, innerW) {
    const boxText = textOf(box.st);
    const items = run.items;
    const own = boxText.lineH;
    const l = [];
    let x = 0;
    let lead = -1; // the width of the blank met since the last entry, or -1
    for (let n = 0; n < items.length; n++) {
      const it = items[n];
      if (it.kind !== "text") return false;
      const s = it.st;
      const text = s === box.st ? boxText : textOf(s);
      if (text.pre) return false;
      const wraps = boxText.wraps && text.wraps;
      const words = wordsOf(it.text, s);
      for (let p = 0; p < words.length; p++) {
        const wd = words[p];
        if (wd === null) continue;
        const blank = wd.text === " ";
        if (blank && (l.length === 0 || lead >= 0 || l[l.length - 1].blank)) continue;
        if (blank && text.lineH <= own) {
          lead = wd.width;
          continue;
        }
        const e = new TextEntry(wd, s, n, p, text.lineH);
        const at = lead >= 0 ? x + lead : x;
        if (lead > 0) e.lead = lead;
        lead = -1;
        if (blank) e.blank = true;
        else if (wraps && l.length && at + e.w > innerW + 0.5) return false;
        e.x = at;
        l.push(e);
        x = at + e.w;
      }
    }
    while (l.length && l[l.length - 1].blank) l.pop();
    const height = alignLine(run, l, 0, boxText.lineH, boxText.align, innerW);
    run.placed = l;
    run.lines = oneLineOf(height);
    run.h = height;
    return true;
  }

  // Breaks a run's lines from item n's piece p on and places them after the lines it has. With
  // `old` (the run it replaces, each item after `last` as it was there), a line that would start
  // after `last` at a piece one of old's lines started at is that line, and the lines after it are
  // old's (keepLines). Sets the run's height.
  function breakLines(run, box, innerW, n, p, old, last) {
    const boxText = textOf(box.st);
    const boxWraps = boxText.wraps;
    const align = boxText.align;
    const own = boxText.lineH;
    const lines = run.lines;
    const items = run.items;
    const oldLines = old === null ? null : old.lines;
    let top = lines.length === 0 ? 0 : lines[lines.length - 1].top + lines[lines.length - 1].height;
    let l = [];
    let x = 0;
    // The width of a blank met since the line's last entry that has no entry, or -1. An entry's
    // lead is set as it is made: where breaking starts again at a line's first piece, the blank
    // before it is not met, and an entry taken over keeps the lead it was made with.
    let lead = -1;
    let startItem = n;
    let startPiece = p;
    let next = 0; // the first of old's lines that may start where the next line does
    // Old's entries from the first line broken again on are taken over by the entries for the same
    // pieces, moved: a word keeps its measure and the quads it was drawn with.
    const was = old === null ? null : old.placed;
    let o = run.placed.length;
    // (the closures that take old's entries over are made only where there is an old run)
    const entry = was === null ? null : (item, piece) => {
      while (o < was.length && (was[o].item < item || (was[o].item === item && was[o].piece < piece))) o++;
      return o < was.length && was[o].item === item && was[o].piece === piece ? was[o] : null;
    };
    // After old's entry e, just put on the line and after `last`, old's entries to the end of
    // e's old line follow it as they did there: each is taken over as it is, with no look at its
    // piece, until one would break the line (checked as below), which is then met as usual. The
    // loops go on from there (the item before it, as the loop over items steps on, and
    // resumePiece); false when nothing was taken.
    let oldLine = 0; // the first of old's lines that starts after the entry taken last
    let resumePiece = -1;
    let breaksSt = null; // the style whose words' breaking `breaks` says
    let breaks = false;
    const takeRest = was === null ? null : (e) => {
      if (n <= last || was[o] !== e) return false;
      while (oldLine < oldLines.length && oldLines[oldLine].at <= o) oldLine++;
      const end = oldLine < oldLines.length ? oldLines[oldLine].at : was.length;
      let i = o + 1;
      for (; i < end; i++) {
        const f = was[i];
        const at = x + f.lead;
        if (f.kind === "box") {
          if (at + f.w > innerW + 0.5) break;
          f.box = items[f.item].box;
        } else if (!f.blank) {
          if (f.st !== breaksSt) {
            breaksSt = f.st;
            const text = textOf(f.st);
            breaks = boxWraps && text.wraps && !text.pre;
          }
          if (breaks && at + f.w > innerW + 0.5) break;
        }
        f.x = at;
        l.push(f);
        x = at + f.w;
      }
      if (i === o + 1) return false;
      o = i;
      if (i < end) {
        n = was[i].item - 1;
        resumePiece = was[i].piece;
        lead = was[i].lead > 0 ? was[i].lead : -1; // (its blank, met before it on the old line)
      } else {
        const f = was[i - 1];
        const next = f.kind === "box" || textOf(f.st).pre;
        n = next ? f.item : f.item - 1;
        resumePiece = next ? 0 : f.piece + 1;
      }
      return true;
    };
    // Ends the line, which is followed by item `item`'s piece `piece`; true when old's lines from
    // there were taken.
    const endLine = (item, piece) => {
      while (l.length && l[l.length - 1].blank) l.pop();
      const at = run.placed.length;
      const height = placeLine(run, l, top, own, align, innerW);
      lines.push(new LineStart(startItem, startPiece, at, top, height));
      top += height;
      l.length = 0; // (placeLine took its entries)
      x = 0;
      lead = -1;
      startItem = item;
      startPiece = piece;
      if (oldLines === null || item <= last) return false;
      while (next < oldLines.length && (oldLines[next].item < item || (oldLines[next].item === item && oldLines[next].piece < piece))) next++;
      if (next === oldLines.length || oldLines[next].item !== item || oldLines[next].piece !== piece) return false;
      keepLines(run, old, next, top - oldLines[next].top);
      const end = lines[lines.length - 1];
      run.h = end.top + end.height;
      return true;
    };
    items: for (; n < items.length; n++, p = 0) {
      if (resumePiece >= 0) {
        p = resumePiece;
        resumePiece = -1;
      }
      const it = items[n];
      if (it.kind === "br") {
        if (endLine(n + 1, 0)) return;
        continue;
      }
      if (it.kind === "box") {
        const b = it.box;
        lay(b, innerW, innerW, null, true);
        const m = b.m;
        const width = b.w + m[1] + m[3];
        const blankW = lead > 0 ? lead : 0;
        if (l.length && x + blankW + width > innerW + 0.5 && endLine(n, 0)) return;
        const at = lead >= 0 ? x + lead : x;
        lead = -1;
        const e = entry === null ? null : entry(n, 0);
        if (e === null) {
          const made = new BoxEntry(b, n, width, b.h + m[0] + m[2]);
          made.x = at;
          if (blankW !== 0) made.lead = blankW;
          l.push(made);
        } else {
          e.box = b;
          e.x = at;
          e.w = width;
          e.h = b.h + m[0] + m[2];
          l.push(e);
        }
        x = at + width;
        if (e !== null) takeRest(e);
        continue;
      }
      const s = it.st;
      const text = s === box.st ? boxText : textOf(s);
      const h = text.lineH;
      if (text.pre) {
        let e = entry === null ? null : entry(n, 0);
        if (e === null) {
          e = new TextEntry(word(it.text, s), s, n, 0, h);
          if (lead > 0) e.lead = lead;
        }
        e.x = lead >= 0 ? x + lead : x;
        lead = -1;
        l.push(e);
        x = e.x + e.w;
        if (takeRest !== null) takeRest(e);
        continue;
      }
      const textWraps = boxWraps && text.wraps;
      const words = wordsOf(it.text, s);
      for (; p < words.length; p++) {
        const wd = words[p];
        if (wd === null) continue;
        if (wd.text === " ") {
          if (l.length === 0 || lead >= 0 || l[l.length - 1].blank) continue;
          if (h <= own) {
            lead = wd.width;
            continue;
          }
          const e = (entry !== null && entry(n, p)) || blankEntry(wd, n, p, s, h);
          e.x = x;
          l.push(e);
          x += e.w;
          if (takeRest !== null && takeRest(e)) continue items;
          continue;
        }
        let e = entry === null ? null : entry(n, p);
        if (e === null) {
          e = new TextEntry(wd, s, n, p, h);
          if (lead > 0) e.lead = lead;
        }
        if (textWraps && l.length && x + (lead > 0 ? lead : 0) + e.w > innerW + 0.5 && endLine(n, p)) return;
        e.x = lead >= 0 ? x + lead : x;
        lead = -1;
        l.push(e);
        x = e.x + e.w;
        if (takeRest !== null && takeRest(e)) continue items;
      }
    }
    // The last line, unless an empty one after others.
    while (l.length && l[l.length - 1].blank) l.pop();
    if (l.length || lines.length === 0) endLine(items.length, 0);
    const end = lines[lines.length - 1];
    run.h = end.top + end.height;
  }

  // A line's entry for a blank (its word wd), piece `piece` of text item `item` in the style s.
  function blankEntry(wd, item, piece, s, h) {
    const e = new TextEntry(wd, s, item, piece, h);
    e.blank = true;
    return e;
  }

  function alignOf(item, container) {
    const self = lookOf(item.st).self;
    return self !== null ? self : lookOf(container.st).items;
  }

  const sizedOf = (box) => sizedStyle(box.st);

  function sizedStyle(s) {
    const look = lookOf(s);
    if (look.sized === null) look.sized = [len(s, "width", 0) !== null, len(s, "height", 0) !== null];
    return look.sized;
  }

  const hasWidth = (box) => sizedOf(box)[0];
  const hasHeight = (box) => sizedOf(box)[1];

  // Flex: no growing or shrinking. A row breaks into lines when it wraps (flex-wrap: wrap); a
  // container with a height gives a single line that height, as a browser does, and shares what
  // its lines leave of it among them (align-content's normal, stretch).
  function layFlex(box, innerW, innerH) {
    if (!isRow(box)) return placeColumn(box, innerW, innerH, 0, itemsOf(box).length - 1);
    box.flexLines = [];
    return placeLines(box, innerW, innerH, 0, null, -1);
  }

  // A column's items from `first` on, below the ones before it: up to `last` laid out, those
  // after it moved as they were (only where the column has no height, so nothing is shared out
  // along it); gives the content's height.
  function placeColumn(box, innerW, innerH, first, last) {
    const items = itemsOf(box);
    const gap = gapOf(box, "row-gap", innerW);
    let y = first === 0 ? 0 : bottomOf(items[first - 1]);
    let alignSt = null; // the style of the item laid out last, its alignment and whether it shrinks
    let al = "";
    let shrinks = false;
    for (let k = first; k < items.length; k++) {
      const it = items[k];
      if (k > last) {
        const dy = y + gap - topOf(it);
        if (dy !== 0) for (let n = k; n < items.length; n++) items[n].y += dy;
        return bottomOf(items[items.length - 1]);
      }
      if (it.st !== alignSt) {
        alignSt = it.st;
        al = alignOf(it, box);
        shrinks = !(al === "stretch" && !hasWidth(it));
      }
      lay(it, innerW, innerW, innerH, shrinks);
      const m = it.m;
      if (al === "center") it.x = m[3] + (innerW - it.w - m[1] - m[3]) / 2;
      else if (al === "flex-end" || al === "end") it.x = innerW - it.w - m[1];
      else it.x = m[3];
      if (k > 0) y += gap;
      it.y = y + m[0];
      y = it.y + it.h + m[2];
    }
    if (innerH !== null && y < innerH) {
      const justify = lower(box.st["justify-content"]);
      const free = innerH - y;
      items.forEach((it, k) => {
        if (justify === "center") it.y += free / 2;
        else if (justify === "flex-end" || justify === "end") it.y += free;
        else if (justify === "space-between" && items.length > 1) it.y += (free / (items.length - 1)) * k;
      });
    }
    return innerH !== null ? innerH : y;
  }

  // A line of a flex row: its items [first, end), its top in the content box and its height.
  function FlexLine(first, end, top, height) {
    this.first = first;
    this.end = end;
    this.top = top;
    this.height = height;
  }

  const wrapsItems = (box) => lower(box.st["flex-wrap"]) === "wrap";
  const stretches = (it, box) => alignOf(it, box) === "stretch" && !hasHeight(it);

  // A flex row's lines from line `from` on (box.flexLines holds those before it), broken again
  // and placed. With `was` (the lines of the box it replaces, every item after `last` as it was
  // there), a line that starts where one of `was` started, after `last`, starts the lines as
  // they were: they are moved, not broken or placed again. Gives the content's height.
  function placeLines(box, innerW, innerH, from, was, last) {
    const items = itemsOf(box);
    const wrap = wrapsItems(box);
    const gap = gapOf(box, "column-gap", innerW);
    const rowGap = wrap ? gapOf(box, "row-gap", innerW) : 0;
    const lines = box.flexLines;
    const before = from === 0 ? null : lines[from - 1];
    let k = before === null ? 0 : before.end;
    let top = before === null ? 0 : before.top + before.height + rowGap;
    let old = from; // the first of `was` that may start where the next line does
    let kept = -1; // the first of `was` kept as it was
    let sizedSt = null; // the style of the item sized last, and whether it stretches
    let stretched = false;
    do {
      if (was !== null && k > last) {
        while (old < was.length && was[old].first < k) old++;
        if (old < was.length && was[old].first === k) {
          kept = old;
          break;
        }
      }
      let end = k;
      let x = 0;
      let tallest = 0;
      for (; end < items.length; end++) {
        const it = items[end];
        // (siblings mostly share a style: whether it stretches is asked once for each)
        if (it.st !== sizedSt) {
          sizedSt = it.st;
          stretched = stretches(it, box);
        }
        if (stretched) measure(it, innerW, innerW, innerH, true);
        else lay(it, innerW, innerW, innerH, true);
        const m = it.m;
        const outer = it.w + (m[1] + m[3]);
        if (wrap && end > k && x + outer > innerW + 0.01) break;
        x += outer + gap;
        tallest = Math.max(tallest, it.h + (m[0] + m[2]));
      }
      lines.push(new FlexLine(k, end, top, tallest));
      top += tallest + rowGap;
      k = end;
    } while (k < items.length);
    const placedTo = lines.length;
    if (kept >= 0) {
      // The first item of the lines kept was measured to find where the line before it ends:
      // it takes back the size its line gave it.
      const start = items[was[kept].first];
      start.w = start.laidWith.w;
      start.h = start.laidWith.h;
      const dy = top - was[kept].top;
      for (let n = kept; n < was.length; n++) {
        const l = was[n];
        lines.push(dy === 0 ? l : new FlexLine(l.first, l.end, l.top + dy, l.height));
      }
      if (dy !== 0) for (let n = was[kept].first; n < items.length; n++) items[n].y += dy;
    }
    if (innerH !== null) {
      if (lines.length === 1) {
        lines[0].height = innerH;
      } else {
        // Lines share what they leave of the container's height.
        const bottom = lines[lines.length - 1];
        const free = innerH - (bottom.top + bottom.height);
        if (free > 0) {
          const each = free / lines.length;
          for (let n = 0; n < lines.length; n++) {
            lines[n].top += each * n;
            lines[n].height += each;
          }
        }
      }
    }
    for (let n = from; n < placedTo; n++) placeFlexLine(box, lines[n], innerW, innerH, gap);
    const bottom = lines[lines.length - 1];
    return innerH !== null ? innerH : bottom.top + bottom.height;
  }

  // One line's items along it (justify-content) and across it (align-items and align-self),
  // stretched items laid out again at the line's height.
  function placeFlexLine(box, line, innerW, innerH, gap) {
    const items = itemsOf(box);
    const justify = lower(box.st["justify-content"]);
    const n = line.end - line.first;
    let total = 0;
    for (let k = line.first; k < line.end; k++) total += items[k].w + (items[k].m[1] + items[k].m[3]);
    total += gap * Math.max(0, n - 1);
    const free = Math.max(0, innerW - total);
    let x = 0;
    let alignSt = null; // the style of the item placed last, its alignment and whether it stretches
    let al = "";
    let stretched = false;
    for (let k = line.first; k < line.end; k++) {
      const it = items[k];
      const i = k - line.first;
      let shift = 0;
      if (justify === "center") shift = free / 2;
      else if (justify === "flex-end" || justify === "end") shift = free;
      else if (justify === "space-between" && n > 1) shift = (free / (n - 1)) * i;
      else if (justify === "space-around") shift = (free / n) * (i + 0.5);
      const m = it.m;
      it.x = x + shift + m[3];
      x += it.w + (m[1] + m[3]) + gap;
      if (it.st !== alignSt) {
        alignSt = it.st;
        al = alignOf(it, box);
        stretched = al === "stretch" && !hasHeight(it);
      }
      if (stretched) {
        layAtHeight(it, Math.max(0, line.height - (m[0] + m[2])), innerW, innerW, innerH, true);
      }
      let y;
      if (al === "center") y = it.m[0] + (line.height - it.h - marV(it)) / 2;
      else if (al === "flex-end" || al === "end") y = line.height - it.h - it.m[2];
      else y = it.m[0];
      it.y = line.top + y;
    }
  }

  function columnTokens(box) {
    const text = subst(box.st, box.st["grid-template-columns"] || "").trim();
    if (text === "" || lower(text) === "none") return ["auto"];
    const out = [];
    for (const t of toks(text)) {
      const rep = /^repeat\(\s*(\d+)\s*,(.*)\)$/i.exec(t);
      if (rep) {
        const inner = toks(rep[2]);
        for (let k = 0; k < Number(rep[1]); k++) out.push(...inner);
      } else {
        out.push(t);
      }
    }
    return out.length ? out : ["auto"];
  }

  function gridCols(box, innerW) {
    const tokens = columnTokens(box);
    const items = itemsOf(box);
    const gap = gapOf(box, "column-gap", innerW);
    const widths = [];
    let shares = 0;
    let used = 0;
    // Each content-sized column's widest item, the items read once.
    const widest = tokens.map(() => 0);
    const sized = tokens.map((t) => /^(auto|min-content|max-content)$/i.test(t));
    for (let k = 0, c = 0; k < items.length; k++, c = c + 1 === tokens.length ? 0 : c + 1) {
      if (!sized[c]) continue;
      const it = items[k];
      const w = maxW(it, innerW) + marH(it);
      if (w > widest[c]) widest[c] = w;
    }
    tokens.forEach((t, c) => {
      const low = t.toLowerCase();
      if (low.endsWith("fr") || low.startsWith("minmax(")) {
        widths.push(null);
        shares++;
        return;
      }
      let w;
      if (sized[c]) {
        w = widest[c];
      } else {
        w = Math.max(0, lenOf(box.st, t, box.st.fs, innerW) || 0);
      }
      widths.push(w);
      used += w;
    });
    const left = Math.max(0, innerW - used - gap * Math.max(0, tokens.length - 1));
    return widths.map((w) => (w === null ? left / shares : w));
  }

  function layGrid(box, innerW) {
    box.gridCols = gridCols(box, innerW);
    box.gridBottoms = [];
    return placeGridRows(box, innerW, 0, Infinity, null);
  }

  // A grid's rows from `from` on below the ones before it: up to the row `last` laid out, those
  // after it moved as they were in `was` (the bottoms of the rows of the box it replaces). The
  // columns are box.gridCols; box.gridBottoms holds each row's bottom. Gives the content's height.
  function placeGridRows(box, innerW, from, last, was) {
    const cols = box.gridCols;
    const items = itemsOf(box);
    const colGap = gapOf(box, "column-gap", innerW);
    const rowGap = gapOf(box, "row-gap", innerW);
    const bottoms = box.gridBottoms;
    const xs = [];
    let x = 0;
    for (const w of cols) {
      xs.push(x);
      x += w + colGap;
    }
    let y = from === 0 ? 0 : bottoms[from - 1];
    const stretched = [];
    let alignSt = null; // the style of the item laid out last, and whether it stretches
    let stretching = false;
    for (let row = from, first = from * cols.length; first < items.length; row++, first += cols.length) {
      if (row > last) {
        const dy = y - was[row - 1];
        for (let r = row; r < was.length; r++) bottoms.push(was[r] + dy);
        if (dy !== 0) for (let k = first; k < items.length; k++) items[k].y += dy;
        return bottoms[bottoms.length - 1];
      }
      const end = Math.min(items.length, first + cols.length);
      if (first > 0) y += rowGap;
      let height = 0;
      for (let k = first; k < end; k++) {
        const it = items[k];
        const c = k - first;
        if (it.st !== alignSt) {
          alignSt = it.st;
          stretching = alignOf(it, box) === "stretch" && !hasHeight(it);
        }
        stretched[c] = stretching;
        if (stretching) measure(it, cols[c], cols[c], null, false);
        else lay(it, cols[c], cols[c], null, false);
        height = Math.max(height, it.h + it.m[0] + it.m[2]);
      }
      for (let k = first; k < end; k++) {
        const it = items[k];
        const c = k - first;
        if (stretched[c]) {
          layAtHeight(it, Math.max(0, height - it.m[0] - it.m[2]), cols[c], cols[c], null, false);
        }
        it.x = xs[c] + it.m[3];
        it.y = y + it.m[0];
      }
      y += height;
      bottoms.push(y);
    }
    return y;
  }

  // The table's rows: its row children and the rows of its row groups; with `groups`, the group
  // each is in (null for none) put in it. (Walked by index, with no record a row and no callback:
  // a table of one column has a row an item.)
  function rowsOf(table, groups) {
    const rows = [];
    const kids = table.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (kid.run) continue;
      if (kid.display === "table-row") {
        rows.push(kid);
        if (groups !== null) groups.push(null);
      } else if (kid.display.startsWith("table-") && kid.display.endsWith("-group")) {
        const inner = kid.kids;
        for (let n = 0; n < inner.length; n++) {
          const r = inner[n];
          if (r.run || r.display !== "table-row") continue;
          rows.push(r);
          if (groups !== null) groups.push(kid);
        }
      }
    }
    return rows;
  }

  // A row's cells (read, never changed: a row of cells alone gives its own list).
  function cellsOf(row) {
    const kids = row.kids;
    let k = 0;
    while (k < kids.length && !kids[k].run) k++;
    if (k === kids.length) return kids;
    const cells = kids.slice(0, k);
    for (; k < kids.length; k++) if (!kids[k].run) cells.push(kids[k]);
    return cells;
  }

  function tableCols(table, innerW) {
    const cols = [];
    const rows = rowsOf(table, null);
    for (let r = 0; r < rows.length; r++) {
      const widths = cellWidths(rows[r], innerW);
      for (let c = 0; c < widths.length; c++) cols[c] = Math.max(cols[c] || 0, widths[c]);
    }
    return cols;
  }

  // A row's cells' max-content widths, kept with the row (its cells are its own while it is kept)
  // for the last two containing widths, as a table asks at two, or for any width where working
  // them out read none.
  function cellWidths(row, innerW) {
    let kept = row.cellWidths;
    if (kept === null) kept = row.cellWidths = [undefined, null, undefined, null, false];
    if (kept[0] === innerW || kept[4]) return kept[1];
    let widths;
    if (kept[2] === innerW) {
      widths = kept[3];
    } else {
      const outer = maxReadWidth;
      maxReadWidth = false;
      const cells = cellsOf(row);
      widths = [];
      for (let c = 0; c < cells.length; c++) widths.push(maxW(cells[c], innerW));
      kept[4] = !maxReadWidth;
      maxReadWidth = outer || maxReadWidth;
    }
    kept[2] = kept[0];
    kept[3] = kept[1];
    kept[0] = innerW;
    kept[1] = widths;
    return widths;
  }

  // The table's column widths in innerW: each as wide as its widest cell, all narrowed alike
  // when they don't fit.
  function tableWidths(table, innerW) {
    const cols = tableCols(table, innerW);
    const sum = cols.reduce((a, b) => a + b, 0);
    return sum > innerW && sum > 0 ? cols.map((w) => (w * innerW) / sum) : cols;
  }

  function layTable(table, innerW) {
    const cols = tableWidths(table, innerW);
    table.tableCols = cols;
    const width = cols.reduce((a, b) => a + b, 0);
    let y = 0;
    let group = null;
    let groupTop = 0;
    const groups = [];
    const rows = rowsOf(table, groups);
    for (let r = 0; r < rows.length; r++) {
      const row = rows[r];
      const g = groups[r];
      if (g !== group) {
        if (group) group.h = y - groupTop;
        group = g;
        if (g) {
          groupTop = y;
          g.x = 0;
          g.y = y;
          g.w = width;
          g.laidWith = new GroupLaid(width);
          g.m = NO_EDGES;
          g.p = NO_EDGES;
          g.b = NO_EDGES;
        }
      }
      y += layRow(row, cols, width, g ? y - groupTop : y);
    }
    if (group) group.h = y - groupTop;
    return y;
  }

  // A row's cells laid out in the table's columns, all as tall as the tallest, and the row at `y`
  // in its table or group, as wide as the columns; gives its height.
  function layRow(row, cols, width, y) {
    const cells = cellsOf(row);
    let height = 0;
    for (let c = 0; c < cells.length; c++) {
      const cell = cells[c];
      cell.wFix = cols[c] || 0;
      measure(cell, cols[c] || 0, cols[c] || 0, null, false);
      height = Math.max(height, cell.h);
    }
    let x = 0;
    for (let c = 0; c < cells.length; c++) {
      const cell = cells[c];
      layAtHeight(cell, height, cols[c] || 0, cols[c] || 0, null, false);
      cell.wFix = null;
      cell.x = x;
      cell.y = 0;
      x += cols[c] || 0;
    }
    row.m = NO_EDGES;
    row.p = NO_EDGES;
    row.b = NO_EDGES;
    row.x = 0;
    row.y = y;
    row.w = width;
    row.h = height;
    row.laidWith = new RowLaid(width, height);
    return height;
  }

  // A table made again whose rows are its own (no row groups), as wide as the one it replaces,
  // with the same columns: only its new rows are laid out, the rows after them moved. Gives its
  // content's height, or null when it can't be laid out so.
  function tableRowsAgain(table, prev, cbW, innerW) {
    if (prev.tableCols === null) return null;
    // Its width follows its widest cells: they must come to what they did, against either of the
    // widths the one it replaces kept them for.
    const wasMax = prev.maxFor === cbW ? prev.maxW : prev.maxForBefore === cbW ? prev.maxWBefore : undefined;
    if (wasMax === undefined || maxW(table, cbW) !== wasMax) return null;
    const kids = table.kids;
    const was = prev.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (kid !== was[k] && (kid.run || was[k].run || kid.display !== "table-row" || was[k].display !== "table-row")) return null;
      if (!kid.run && kid.display !== "table-row") return null;
    }
    const cols = tableWidths(table, innerW);
    if (!sameList(cols, prev.tableCols)) return null;
    table.tableCols = prev.tableCols;
    const width = cols.reduce((a, b) => a + b, 0);
    let y = 0;
    for (let k = 0; k < kids.length; k++) {
      const row = kids[k];
      if (row.run) continue;
      if (row === was[k]) row.y = y;
      else layRow(row, cols, width, y);
      y += row.h;
    }
    return y;
  }

  // A transform's translate percentages: [share of the width, share of the height].
  function translateOf(s) {
    const t = lower(s.transform);
    const out = [0, 0];
    if (t === "") return out;
    const x = /translatex\(\s*(-?[\d.]+)%\s*\)/.exec(t);
    const y = /translatey\(\s*(-?[\d.]+)%\s*\)/.exec(t);
    const both = /translate\(\s*(-?[\d.]+)%\s*(?:,\s*(-?[\d.]+)%\s*)?\)/.exec(t);
    if (x) out[0] = Number(x[1]) / 100;
    else if (both) out[0] = Number(both[1]) / 100;
    if (y) out[1] = Number(y[1]) / 100;
    else if (both && both[2] !== undefined) out[1] = Number(both[2]) / 100;
    return out;
  }

  function layAbs(holder) {
    if (holder.abs.length === 0) return;
    const pw = Math.max(0, holder.w - holder.b[1] - holder.b[3]);
    const ph = Math.max(0, holder.h - holder.b[0] - holder.b[2]);
    for (const a of holder.abs) {
      edges(a, pw);
      const s = a.st;
      const left = len(s, "left", pw);
      const right = len(s, "right", pw);
      const top = len(s, "top", ph);
      const bottom = len(s, "bottom", ph);
      const shrink = !(hasWidth(a) || (left !== null && right !== null));
      if (top !== null && bottom !== null && !hasHeight(a)) a.hFix = Math.max(0, ph - top - bottom - marV(a));
      lay(a, pw - (left || 0) - (right || 0), pw, ph, shrink);
      a.hFix = null;
      if (left !== null) a.x = holder.b[3] + left + a.m[3];
      else if (right !== null) a.x = holder.b[3] + pw - right - a.w - a.m[1];
      else a.x = holder.b[3] + a.m[3];
      if (top !== null) a.y = holder.b[0] + top + a.m[0];
      else if (bottom !== null) a.y = holder.b[0] + ph - bottom - a.h - a.m[2];
      else a.y = holder.b[0] + a.m[0];
      const [tx, ty] = translateOf(s);
      a.x += tx * a.w;
      a.y += ty * a.h;
    }
  }

  // ===================================================================================================
  // Drawing
  // ===================================================================================================

  // The game's canvas: the first shown WebGL canvas, else the first shown 2D one.
  let shownGL = null;
  let shown2D = null;

  // A box keeps where its quads went in the last paint (box.drawn): painted again at the same
  // place, with the same opacity and laid out with the same inputs, its quads are those quads, and
  // are copied over whole (moved, where it moved by whole pixels; where it moved by part of one,
  // its own rectangles are placed again, see paintAgain). A word keeps its quads too (item.drawn),
  // and so does a line of a run (line.drawn); a recoloured box copies its quads in its new colours.
  // A box with a canvas below it is always painted, as the canvas's place is found in painting.
  let lastQuads = null; // the quads of the last paint
  let quadStore = null; // what lastQuads is a view of, kept from paint to paint and grown as needed
  // The quads of the paint before the last, for a box whose class went back and forth (boxBefore)
  // to copy from, and the store they are a view of (the two stores take turns).
  let olderQuads = null;
  let olderStore = null;
  let canvases = 0; // canvas boxes met in painting
  // Copies are gathered into runs (runs of neighbouring boxes are usually one) and made a run at a
  // time: before new quads are drawn, and at the end.
  let copied = []; // runs of quads copied in this paint: [first quad, first quad last time, count]
  let pending = null; // the run not copied yet
  // The Drawn and WordDrawn records painted so far of what the boxes being painted hold (holdAll):
  // the first heldCount of `held` (a count, not the list's length: a push and a length set are
  // calls in this engine, made for every box and word).
  const held = [];
  let heldCount = 0;
  // A page shows nothing below its height or right of its width, so a box whose drawing starts
  // below the page or right of it is not painted (a long menu's items below the screen, a row's
  // past its right). Where a box's drawing starts is known from its last paint: the top and the
  // left of its quads (its shadow, its words and what is painted inside it) taken as it paints;
  // with the same layout and opacity its drawing is the same, moved with it.
  // Left to the renderer (player/overlay_quads.h): quads above or left of the page, or under a
  // page-wide opaque one.
  let pageBottom = Infinity;
  let pageRight = Infinity;
  let inkTop = Infinity; // the top of the quads made since the box being painted began
  let inkLeft = Infinity; // and their left

  const quadsSoFar = () => ui.n + (pending === null ? 0 : pending[2]);

  // The last paint's quads from `from` to `to` added, moved by whole pixels (dx, dy) or not at
  // all: the words' places, rounded to pixels, move with them as they are. Copies that follow on
  // in the last paint with the same move join the run not copied yet.
  function copyQuads(from, to, dx, dy) {
    const count = to - from;
    if (count <= 0) return;
    if (pending !== null && pending[1] + pending[2] === from && pending[3] === dx && pending[4] === dy) {
      pending[2] += count;
      return;
    }
    flushCopies();
    pending = [ui.n, from, count, dx, dy];
  }

  // The run not copied yet copied, and kept in `copied` when the take gains by copying it: a
  // run not moved, of more quads than writing them costs the take less than copying.
  const COPIED_RUN = 16;

  function flushCopies() {
    if (pending === null) return;
    const [to, from, count, dx, dy] = pending;
    pending = null;
    if (count >= COPIED_RUN && dx === 0 && dy === 0) copied.push([to, from, count]);
    roomFor(to + count);
    const q = ui.q;
    q.set(lastQuads.subarray(from * 16, (from + count) * 16), to * 16);
    moveQuads(q, to, to + count, dx, dy);
    ui.n = to + count;
    ui.dirty = true;
  }

  // The quads first … end of a paint's store (lastQuads, or olderQuads for the paint before)
  // added after the copies waiting, as they were there; gives where they start.
  function quadsFrom(quads, first, end) {
    flushCopies();
    const start = ui.n;
    roomFor(start + end - first);
    ui.q.set(quads.subarray(first * 16, end * 16), start * 16);
    ui.n = start + end - first;
    ui.dirty = true;
    return start;
  }

  // Moves the quads first..end of `q` by dx, dy.
  function moveQuads(q, first, end, dx, dy) {
    const stop = end * 16;
    if (dx !== 0) for (let at = first * 16; at < stop; at += 16) {
      q[at] += dx;
      q[at + 2] += dx;
      q[at + 4] += dx;
      q[at + 6] += dx;
    }
    if (dy !== 0) for (let at = first * 16; at < stop; at += 16) {
      q[at + 1] += dy;
      q[at + 3] += dy;
      q[at + 5] += dy;
      q[at + 7] += dy;
    }
  }

  function roomFor(quads) {
    if (quads * 16 <= ui.q.length) return;
    const grown = new Float32Array(Math.max(quads * 16, ui.q.length * 2));
    grown.set(ui.q.subarray(0, ui.n * 16));
    ui.q = grown;
    if (ui.cap !== undefined) ui.cap = grown.length / 16;
  }

  // The list's quads kept as the last paint's, in a store that outlives the paint, so a frame
  // makes no new one; the last paint's kept as the one before it.
  function keepQuads() {
    const floats = ui.n * 16;
    const spare = olderStore;
    olderStore = quadStore;
    olderQuads = lastQuads;
    quadStore = spare;
    if (quadStore === null || quadStore.length < floats) {
      quadStore = new Float32Array(Math.max(floats, quadStore === null ? 0 : quadStore.length * 2));
    }
    quadStore.set(ui.q.subarray(0, floats));
    lastQuads = quadStore.subarray(0, floats);
  }

  function rect(x, y, w, h, c, opacity) {
    if (w <= 0 || h <= 0) return;
    if (y < inkTop) inkTop = y;
    if (x < inkLeft) inkLeft = x;
    const col = c.rgb === undefined ? rgbOf(c) : c.rgb;
    if (blockPlace === null) blockPlace = blockPlaceOf();
    if (blockPlace === false) {
      ui.rect(x, y, w, h, col, c.a * opacity);
      return;
    }
    putRect(x, y, w, h, col, c.a * opacity);
  }

  // A rectangle's quad written as ui.rect writes it (its corners, the sheet's block, the colour
  // and alpha), without the engine's three calls a rectangle.
  function putRect(x, y, w, h, col, a) {
    roomFor(ui.n + 1);
    const q = ui.q;
    const at = ui.n * 16;
    const x1 = x + w;
    const y1 = y + h;
    q[at] = x;
    q[at + 1] = y;
    q[at + 2] = x1;
    q[at + 3] = y;
    q[at + 4] = x1;
    q[at + 5] = y1;
    q[at + 6] = x;
    q[at + 7] = y1;
    q[at + 8] = blockPlace[0];
    q[at + 9] = blockPlace[1];
    q[at + 10] = blockPlace[2];
    q[at + 11] = blockPlace[3];
    q[at + 12] = col;
    q[at + 13] = a;
    q[at + 14] = 0;
    q[at + 15] = 0;
    ui.n++;
    ui.dirty = true;
  }

  // The sheet's block as ui.rect draws it (its four numbers), learned from one rectangle the engine
  // draws at each paint's first rectangle; false where putRect doesn't write that rectangle as the
  // engine does.
  let blockPlace = null;

  function blockPlaceOf() {
    const start = ui.n;
    ui.rect(5.25, 7.5, 11.125, 13.75, 0x123456, 0.375);
    if (ui.n !== start + 1) {
      ui.n = start;
      return false;
    }
    const made = ui.q.slice(start * 16, (start + 1) * 16);
    ui.n = start;
    blockPlace = [made[8], made[9], made[10], made[11]];
    putRect(5.25, 7.5, 11.125, 13.75, 0x123456, 0.375);
    const q = ui.q;
    let same = true;
    for (let i = 0; i < 16; i++) if (!Object.is(made[i], q[start * 16 + i])) same = false;
    ui.n = start;
    if (!same) return false;
    const native = typeof KRQuads === "object" && typeof KRQuads.rects === "function";
    rectState = native ? rectState || new Float64Array(RECT_STATE_FIELDS) : null;
    if (rectState !== null) {
      rectState.set(blockPlace);
      rectState[6] = -1; // no notes given yet
    }
    return blockPlace;
  }

  // The sheet's block (blockPlace) and the ink's top and left as KRQuads.rects reads them and
  // gives the ink back, then the notes it gave last (lastNotes: their count, then the numbers,
  // six a rectangle for six at most); null where there is no native call.
  let rectState = null;
  const RECT_STATE_FIELDS = 7 + 6 * 6;
  let lastNotes = null;

  // What KRQuads.rects draws a look's own rectangles with: for its shadow, background and top,
  // bottom, left and right borders, whether it is drawn (shown, in a colour not see-through), its
  // colour number and alpha; then the shadow's move.
  const BOX_INK_FIELDS = 20;

  const inkOf = (look) => (look.ink === null ? (look.ink = boxInkOf(look)) : look.ink);

  function boxInkOf(look) {
    const ink = new Float64Array(BOX_INK_FIELDS);
    const shadow = look.shadow;
    const sides = look.sides;
    const drawn = [shadow ? shadow.colour : null, look.background, sides[0], sides[2], sides[3], sides[1]];
    for (let r = 0; r < drawn.length; r++) {
      const c = drawn[r];
      if (!look.visible || !c || !(c.a > 0)) continue;
      ink[r * 3] = 1;
      ink[r * 3 + 1] = c.rgb === undefined ? rgbOf(c) : c.rgb;
      ink[r * 3 + 2] = c.a;
    }
    if (shadow) {
      ink[18] = shadow.x;
      ink[19] = shadow.y;
    }
    return ink;
  }

  // A colour read for drawing, with its colour number worked out once.
  function drawnColour(c) {
    if (c !== null && c.rgb === undefined) c.rgb = rgbOf(c);
    return c;
  }

  // What drawing needs of a style, read from it once.
  function paintOf(s) {
    // (the look read straight where it is made: this runs for every box and word painted)
    const made = s.__look;
    const look = made === undefined ? lookOf(s) : made;
    let p = look.paint;
    if (p !== null) return p;
    if (look.like !== null) return (look.paint = paintLike(s, look.like, look.unlike));
    const opacity = lower(s.opacity);
    const own = Number(opacity);
    p = {
      opacity: opacity !== "" && Number.isFinite(own) ? own : 1,
      visible: lower(s.visibility) !== "hidden",
      clips: lower(s.overflow) === "hidden",
      shadow: shadowOf(s, s["box-shadow"]),
      background: drawnColour(colourOf(s, s["background-color"])),
      sides: SIDES.map((side) => sideColourOf(s, side)),
      colour: drawnColour(colourOf(s, s.color) || DEFAULT_TEXT),
      textShadow: shadowOf(s, s["text-shadow"]),
      ink: null, // what KRQuads.rects draws its own rectangles with (boxInkOf), made when first drawn
      textReads: null, // the fields that read the text's colour (textReadsOf), when first asked for
    };
    look.paint = p;
    return p;
  }

  // A border side's colour: its own, else the text's.
  const sideColourOf = (s, side) => drawnColour(colourOf(s, s["border-" + side + "-color"] || "currentcolor"));

  // The fields of a paint record that may read the text's colour (the current colour, or a
  // variable that may hold it), as bits: the background 1, the sides 2, 4, 8, 16 (a side with no
  // colour of its own is in the text's), the shadows 32 and 64.
  function textReadsOf(s) {
    const reads = (v) => v.includes("var(") || /currentcolor/i.test(v);
    let bits = 0;
    const background = s["background-color"];
    if (background !== undefined && reads(background)) bits |= 1;
    for (let k = 0; k < 4; k++) {
      const v = s[BORDER_COLOURS[k]];
      if (v === undefined || v === "" || reads(v)) bits |= 2 << k;
    }
    if (s["box-shadow"] !== undefined) bits |= 32;
    if (s["text-shadow"] !== undefined) bits |= 64;
    return bits;
  }

  // What drawing needs of a style that differs from `like` in declarations of drawing alone,
  // `unlike` (an element's own colour over its siblings' style, layOutAs): like's record with the
  // fields those declarations set worked out again, and where the text's colour changed those
  // that read it, not every field for every such style.
  function paintLike(s, like, unlike) {
    const base = paintOf(like);
    // (like's fields read through its record, those set here its own; what reads the text's
    // colour is asked of like's alone)
    const p = Object.create(base);
    let again = 0; // fields to work out again, as textReadsOf's bits
    for (let k = 0; k < unlike.length; k += 2) {
      switch (unlike[k]) {
        case "color":
          if (s.color === like.color) break;
          p.colour = drawnColour(colourOf(s, s.color) || DEFAULT_TEXT);
          if (base.textReads === null) base.textReads = textReadsOf(like);
          again |= base.textReads;
          break;
        case "opacity": {
          const opacity = lower(s.opacity);
          const value = Number(opacity);
          p.opacity = opacity !== "" && Number.isFinite(value) ? value : 1;
          break;
        }
        case "visibility":
          p.visible = lower(s.visibility) !== "hidden";
          break;
        case "background-color":
          again |= 1;
          break;
        case "border-top-color":
          again |= 2;
          break;
        case "border-right-color":
          again |= 4;
          break;
        case "border-bottom-color":
          again |= 8;
          break;
        case "border-left-color":
          again |= 16;
          break;
        case "box-shadow":
          again |= 32;
          break;
        case "text-shadow":
          again |= 64;
          break;
      }
    }
    if (again & 1) p.background = drawnColour(colourOf(s, s["background-color"]));
    if (again & 30) {
      p.sides = base.sides.slice();
      for (let k = 0; k < 4; k++) if (again & (2 << k)) p.sides[k] = sideColourOf(s, SIDES[k]);
    }
    if (again & 32) p.shadow = shadowOf(s, s["box-shadow"]);
    if (again & 64) p.textShadow = shadowOf(s, s["text-shadow"]);
    // (the box's own rectangles are drawn as like's where their colours and its visibility are
    // like's)
    p.ink = (again & 63) === 0 && p.visible === base.visible ? inkOf(base) : null;
    return p;
  }

  // Where a word's quads went in a paint (item.drawn): the paint, its place in pixels, its
  // opacity, what it was drawn with (paintOf its style: a box made again in other colours keeps
  // its words), its first quad and the quad after its last. The top and the left of its quads
  // follow from its place and its look's text shadow (wordInk).
  function WordDrawn(paint, x, y, opacity, look, first, end) {
    this.paint = paint;
    this.look = look;
    this.x = x;
    this.y = y;
    if (opacity !== 1) this.opacity = opacity; // (most words are drawn opaque: a field fewer to make)
    this.first = first;
    this.end = end;
  }

  WordDrawn.prototype.opacity = 1;

  // The top and the left of a word's quads painted at (x, y) in `look` joined to the ink: as
  // putWord inks its letters, a row above and a column left of them, and its text shadow's.
  function wordInk(look, x, y) {
    const shadow = look.textShadow;
    if (shadow) {
      const sx = x + Math.round(shadow.x);
      const sy = y + Math.round(shadow.y);
      if (sy - 1 < inkTop) inkTop = sy - 1;
      if (sx - 1 < inkLeft) inkLeft = sx - 1;
    }
    if (y - 1 < inkTop) inkTop = y - 1;
    if (x - 1 < inkLeft) inkLeft = x - 1;
  }

  // Where it lies from what holds it, set by holdAll on every record held (on the prototype until
  // then: a field fewer to make for every word painted).
  WordDrawn.prototype.up = null; // see holdAll
  WordDrawn.prototype.rel = 0;
  WordDrawn.prototype.relX = 0;
  WordDrawn.prototype.relY = 0;

  // A word carried by its holder (carried) lies on whole pixels, as its ink does.
  function wordCarried(was) {
    if (!carried(was)) return false;
    was.x = Math.round(was.x);
    was.y = Math.round(was.y);
    return true;
  }

  // A word's letters lie on whole pixels, so a word painted in the last paint with the same
  // opacity and look has its quads moved by whole pixels, copied.
  function drawText(item, ox, oy, opacity) {
    const wd = item.word;
    if (item.blank) return;
    const k = wd.k;
    const x = Math.round(ox + item.x);
    const y = Math.round(oy + item.y + (item.h - 7 * k) / 2);
    const was = item.drawn;
    // (paintOf without its call where the style's paint record is made: this runs for every word)
    const styled = item.st.__look;
    const look = styled !== undefined && styled.paint !== null ? styled.paint : paintOf(item.st);
    if (was !== null && was.opacity === opacity && was.look === look && lastQuads !== null && wordCarried(was)) {
      const start = quadsSoFar();
      copyQuads(was.first, was.end, x - was.x, y - was.y);
      wordMoved(was, start, x, y);
      return;
    }
    if (!wd.inked) return;
    if (pending !== null) flushCopies();
    const start = ui.n;
    const c = look.colour;
    const shadow = look.textShadow;
    if (shadow) putWord(wd, x + Math.round(shadow.x), y + Math.round(shadow.y), rgbOf(shadow.colour), shadow.colour.a * c.a * opacity);
    putWord(wd, x, y, c.rgb, c.a * opacity);
    const drawn = new WordDrawn(painting, x, y, opacity, look, start, ui.n);
    item.drawn = drawn;
    held[heldCount++] = drawn;
  }

  // A word's record, its quads put at `first` in this paint moved to (x, y), held by what holds it.
  function wordMoved(was, first, x, y) {
    wordInk(was.look, x, y);
    was.paint = painting;
    was.end = first + was.end - was.first;
    was.first = first;
    was.x = x;
    was.y = y;
    held[heldCount++] = was;
  }

  // A word's letters at whole pixels (px, py): as the list's text puts them, without measuring
  // the word again to align it.
  function putWord(wd, px, py, col, a) {
    const k = wd.k;
    if (py - 1 < inkTop) inkTop = py - 1; // the letters' row is rounded
    if (px - 1 < inkLeft) inkLeft = px - 1;
    if (!wd.ls && glyphTable !== null && glyphTable !== false) {
      // (nativeGlyphs written out: this runs for every word painted from nothing)
      const text = wd.text;
      if ((ui.n + text.length) * 16 > ui.q.length) roomFor(ui.n + text.length);
      const end = KRQuads.glyphs(ui.q, ui.n, text, px, py, k, col, a, glyphTable);
      if (end >= 0) {
        ui.n = end;
        ui.dirty = true;
      } else {
        ui.glyphs(text, px, py, k, col, a);
      }
      return;
    }
    const glyphs = typeof ui.glyphs === "function";
    if (!wd.ls) {
      if (glyphs && !nativeGlyphs(wd.text, px, py, k, col, a)) ui.glyphs(wd.text, px, py, k, col, a);
      else if (!glyphs) ui.text(wd.text, px, py, k, col, a);
      return;
    }
    let at = px;
    for (const ch of wd.text) {
      if (glyphs) ui.glyphs(ch, Math.round(at), py, k, col, a);
      else ui.text(ch, at, py, k, col, a);
      at += letters().width(ch, k) + k + wd.ls;
    }
  }

  // A word's letters written natively (KRQuads.glyphs) as ui.glyphs writes them, from a table of
  // the engine's own letters; false (having written nothing) where the script is to write them.
  function nativeGlyphs(text, x, y, k, col, a) {
    if (glyphTable === null) glyphTable = glyphTableOf();
    if (glyphTable === false) return false;
    roomFor(ui.n + text.length);
    const end = KRQuads.glyphs(ui.q, ui.n, text, x, y, k, col, a, glyphTable);
    if (end < 0) return false;
    ui.n = end;
    ui.dirty = true;
    return true;
  }

  // The table KRQuads.glyphs reads (7 numbers for each character code below 128): each code's
  // letter drawn alone by ui.glyphs at size 1 gives its width and height, its sheet rectangle and
  // the pen's move (a width of -1 where it draws none). False where the engine's letters don't
  // scale with the size as the table has them, tried on every code at size 3. Control codes are
  // not asked (a move of NaN: a word holding one is written by the script), as a page's words
  // hardly ever hold one and each code asked is a part of every first paint.
  let glyphTable = null;
  const GLYPH_FIELDS = 7;
  const FIRST_GLYPH_CODE = 32;

  function glyphTableOf() {
    if (typeof KRQuads !== "object" || typeof KRQuads.glyphs !== "function" || typeof KRQuads.same !== "function") return false;
    const table = new Float64Array(128 * GLYPH_FIELDS);
    for (let code = 0; code < FIRST_GLYPH_CODE; code++) table[code * GLYPH_FIELDS + 6] = NaN;
    const start = ui.n;
    let all = "";
    for (let code = FIRST_GLYPH_CODE; code < 128; code++) {
      const ch = String.fromCharCode(code);
      all += ch;
      ui.n = start;
      const move = ui.glyphs(ch, 0, 0, 1, 0, 1);
      const q = ui.q;
      const at = start * 16;
      const row = code * GLYPH_FIELDS;
      const drew = ui.n === start + 1;
      table[row] = drew ? q[at + 2] - q[at] : -1;
      table[row + 1] = drew ? q[at + 5] - q[at + 1] : 0;
      for (let f = 0; f < 4; f++) table[row + 2 + f] = drew ? q[at + 8 + f] : 0;
      table[row + 6] = move;
    }
    ui.n = start;
    ui.glyphs(all, 5, 7, 3, 0x123456, 0.5);
    const made = ui.q.slice(start * 16, ui.n * 16);
    ui.n = start;
    roomFor(start + all.length);
    const end = KRQuads.glyphs(ui.q, start, all, 5, 7, 3, 0x123456, 0.5, table);
    // (compared bit for bit natively: a loop over them here costs more than the table)
    const same = end === start + made.length / 16 && KRQuads.same(made, ui.q.subarray(start * 16, end * 16));
    ui.n = start;
    ui.dirty = true;
    return same ? table : false;
  }

  // A box or word painted inside a box notes the box's Drawn (up) and where its quads and place
  // lay from the box's when the box was painted. A box copied whole moves what it holds with it
  // without a look at it, so a record not in the last paint whose holder (or the holder's holder
  // ...) is has its quads there, where they lie from that holder's now (carried). Those held by
  // the box just painted are `held`'s from `from` on.
  function holdAll(holder, from) {
    for (let n = from; n < heldCount; n++) {
      const r = held[n];
      r.up = holder;
      r.rel = r.first - holder.first;
      r.relX = r.x - holder.x;
      r.relY = r.y - holder.y;
    }
  }

  // Brings a Drawn or WordDrawn not in the last paint to where its quads lie in it, when a holder
  // copied whole carried them there; false when nothing of it is in the last paint.
  function carried(was) {
    if (was.paint === painting - 1) return true;
    if (was.paint < 0 || was.up === null) return false;
    let first = was.rel;
    let x = was.relX;
    let y = was.relY;
    let p = was.up;
    while (p.paint !== painting - 1) {
      if (p.paint < 0 || p.up === null) return false;
      first += p.rel;
      x += p.relX;
      y += p.relY;
      p = p.up;
    }
    was.end = p.first + first + was.end - was.first;
    was.first = p.first + first;
    was.x = p.x + x;
    was.y = p.y + y;
    was.paint = painting - 1;
    return true;
  }

  let leftOut = 0; // boxes left out below the page or right of it so far

  // A box now at (x, y) moved by whole pixels (dx, dy), or by nothing, has the quads it had,
  // moved; one moved up or left can't where a box inside it was left out below the page or right
  // of it, as that box may now show.
  const movedWhole = (was, x, y, dx, dy) =>
    Number.isInteger(dx) && Number.isInteger(dy) && ((dy >= 0 && dx >= 0) || !was.leftOut) &&
    Math.abs(x - was.x - dx) < 1e-9 && Math.abs(y - was.y - dy) < 1e-9;

  function paint(box, ox, oy, opacity) {
    const x = ox + box.x;
    const y = oy + box.y;
    const was = box.drawn;
    if (was === null) {
      // (nothing painted before to copy or leave out as before: most boxes of a first paint)
      if (!paintsAll && (y >= pageBottom + 1 || x >= pageRight + 1) && leftOutAnew(box, x, y, opacity, was)) return;
      beginHolder();
      const rects = paintNow(box, x, y, opacity);
      box.drawn = endHolder(x, y, opacity, box.laidWith, rects);
      return;
    }
    if (was.opacity === opacity && was.laid === box.laidWith &&
        (y + was.inkTop >= pageBottom + 1 || x + was.inkLeft >= pageRight + 1)) {
      was.paint = -1;
      leftOut++;
      inkFrom(y + was.inkTop, x + was.inkLeft);
      return;
    }
    const again = was.opacity === opacity && was.laid === box.laidWith && lastQuads !== null && carried(was);
    const dx = again ? Math.round(x - was.x) : 0;
    const dy = again ? Math.round(y - was.y) : 0;
    if (again && movedWhole(was, x, y, dx, dy)) {
      copyAgain(was, x, y, dx, dy);
      return;
    }
    if (again && wordsAsBefore(box, was, opacity)) {
      moveWords(box, x, y, opacity, was);
      return;
    }
    if (!again && !paintsAll && (y >= pageBottom + 1 || x >= pageRight + 1) && leftOutAnew(box, x, y, opacity, was)) return;
    if (!again && olderCopied(box, x, y, opacity, was)) return;
    if (!again && recolouredWords(box, x, y, opacity, was)) return;
    beginHolder();
    const rects = again ? paintAgain(box, x, y, opacity, was) :
      paintRecoloured(box, x, y, opacity, was) || paintNow(box, x, y, opacity);
    box.drawn = endHolder(x, y, opacity, box.laidWith, rects);
  }

  // A box with nothing to copy whose drawing would start below the page or right of it is left
  // out without painting it: its record notes where its drawing starts, so later paints leave it
  // out as one painted before (paint). False (having noted nothing) where some of it may show.
  // A paint of every box (layout) leaves out none.
  let paintsAll = false;

  function leftOutAnew(box, x, y, opacity, was) {
    reachTop = Infinity;
    reachLeft = Infinity;
    reach(box, x, y);
    if (!(reachTop >= pageBottom + 1 || reachLeft >= pageRight + 1)) return false;
    if (was !== null) was.paint = -1;
    box.drawn = new Drawn(-1, x, y, opacity, box.laidWith, 0, 0, reachTop - y, reachLeft - x, false, null);
    leftOut++;
    inkFrom(reachTop, reachLeft);
    return true;
  }

  // What is left out still counts where its drawing would start in the ink of what holds it, so
  // a holder's record starts its drawing no lower and no further right than all it holds: a
  // holder moved so that what it painted lies beyond the page leaves out what it holds only
  // where none of it shows.
  function inkFrom(top, left) {
    if (top < inkTop) inkTop = top;
    if (left < inkLeft) inkLeft = left;
  }

  // How far up and left the drawing of a box painted at (x, y) could reach, no further down or
  // right than painting it would take its quads' top and left (inkTop, inkLeft): its own
  // rectangles and its shadow's, shown or not, its words' letters and their shadows', and what it
  // holds as paintInside places it. A canvas inside, which painting must meet, reaches everywhere.
  // Stops once the drawing reaches into the page both ways.
  let reachTop = Infinity;
  let reachLeft = Infinity;

  function reach(box, x, y) {
    if (box.canvas) {
      reachTop = -Infinity;
      reachLeft = -Infinity;
      return;
    }
    const look = paintOf(box.st);
    const shadow = look.shadow;
    const top = shadow && shadow.y < 0 ? y + shadow.y : y;
    const left = shadow && shadow.x < 0 ? x + shadow.x : x;
    if (top < reachTop) reachTop = top;
    if (left < reachLeft) reachLeft = left;
    const cx = x + box.b[3] + box.p[3];
    const cy = y + box.b[0] + box.p[0];
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      if (reachTop < pageBottom + 1 && reachLeft < pageRight + 1) return;
      const kid = kids[k];
      if (!kid.run) {
        reach(kid, cx + kid.x, cy + kid.y);
        continue;
      }
      const oy = cy + kid.y;
      const placed = kid.placed;
      for (let n = 0; n < placed.length; n++) {
        const it = placed[n];
        if (it.kind === "box") reach(it.box, cx + it.box.x, cy + it.box.y);
        else if (!it.blank) reachWord(it, cx, oy);
      }
    }
    for (const a of box.abs) reach(a, x + a.x, y + a.y);
  }

  // As drawText and putWord place a word's letters and its text shadow's.
  function reachWord(item, ox, oy) {
    const x = Math.round(ox + item.x);
    const y = Math.round(oy + item.y + (item.h - 7 * item.word.k) / 2);
    const shadow = paintOf(item.st).textShadow;
    const sx = shadow ? Math.min(0, Math.round(shadow.x)) : 0;
    const sy = shadow ? Math.min(0, Math.round(shadow.y)) : 0;
    if (y + sy - 1 < reachTop) reachTop = y + sy - 1;
    if (x + sx - 1 < reachLeft) reachLeft = x + sx - 1;
  }

  // What painting a box or a line from beginHolder to endHolder notes: where its quads start,
  // the canvases, held records and boxes left out so far, and the ink around it; a stack, as
  // boxes are painted inside boxes.
  const holders = [];
  let holdersTop = 0; // the length of the stack (holders' own length is kept, see held)

  function beginHolder() {
    const at = holdersTop;
    holders[at] = ui.n + (pending === null ? 0 : pending[2]); // (quadsSoFar, written out)
    holders[at + 1] = canvases;
    holders[at + 2] = heldCount;
    holders[at + 3] = inkTop;
    holders[at + 4] = inkLeft;
    holders[at + 5] = leftOut;
    holdersTop = at + 6;
    inkTop = Infinity;
    inkLeft = Infinity;
  }

  // The Drawn of what was painted since beginHolder at (x, y) (null where a canvas was met), which
  // holds the records painted inside it.
  function endHolder(x, y, opacity, laid, rects) {
    const at = holdersTop - 6;
    const start = holders[at];
    const seen = holders[at + 1];
    const from = holders[at + 2];
    const outer = holders[at + 3];
    const outerLeft = holders[at + 4];
    const leftBefore = holders[at + 5];
    holdersTop = at;
    const drawn = canvases === seen ?
      new Drawn(painting, x, y, opacity, laid, start, ui.n + (pending === null ? 0 : pending[2]), inkTop - y, inkLeft - x,
        leftOut !== leftBefore, rects) : null;
    if (drawn !== null) holdAll(drawn, from);
    heldCount = from;
    if (drawn !== null) held[heldCount++] = drawn;
    if (outer < inkTop) inkTop = outer;
    if (outerLeft < inkLeft) inkLeft = outerLeft;
    return drawn;
  }

  // What `was` (a box's or a line's Drawn, in the last paint) painted, copied whole to (x, y),
  // moved by whole pixels (dx, dy).
  function copyAgain(was, x, y, dx, dy) {
    const start = quadsSoFar();
    copyQuads(was.first, was.end, dx, dy);
    copiedAt(was, start, x, y);
  }

  // A record whose last quads were copied whole to `start` in this paint, for what now lies at
  // (x, y).
  function copiedAt(was, start, x, y) {
    was.paint = painting;
    was.end = start + was.end - was.first;
    was.first = start;
    was.x = x;
    was.y = y;
    if (y + was.inkTop < inkTop) inkTop = y + was.inkTop;
    if (x + was.inkLeft < inkLeft) inkLeft = x + was.inkLeft;
    held[heldCount++] = was;
  }

  // A box's own rectangle at ((x + ax) + bx, (y + ay) + by), w x h, as rect draws it, noted in
  // `rects` (ax, bx, ay, by, w, h) for paintAgain: the place is worked out by the same sums.
  function ownRect(rects, x, ax, bx, y, ay, by, w, h, c, opacity) {
    if (w <= 0 || h <= 0) return;
    rect(x + ax + bx, y + ay + by, w, h, c, opacity);
    rects.push(ax, bx, ay, by, w, h);
  }

  // A box painted in the last paint, laid out and painted as then but moved by part of a pixel:
  // its own rectangles are the last paint's quads (their colours and letters' places) placed by
  // the sums that placed them (ownRect), and what lies inside it is painted (or copied) again.
  // Gives its rectangles' notes.
  function paintAgain(box, x, y, opacity, was) {
    const rects = was.rects;
    const first = quadsFrom(lastQuads, was.first, was.first + rects.length / 6);
    placeRects(rects, x, y, first);
    const look = paintOf(box.st);
    paintInside(box, x, y, opacity * look.opacity, look);
    return rects;
  }

  // Whether a box painted in the last paint (was, carried there) holds words alone, shown and
  // unclipped, whose quads followed its own rectangles' there as their records say: moved by part
  // of a pixel, it is then placed again in one pass (moveWords).
  function wordsAsBefore(box, was, opacity) {
    if (was.rects === null || box.abs.length || box.atom) return false;
    const look = paintOf(box.st);
    const op = opacity * look.opacity;
    if (!look.visible || !(op > 0) || look.clips) return false;
    return wordsFollow(box, op, was.first + was.rects.length / 6, was.end, false, false);
  }

  // A box that holds words alone (wordsAsBefore) moved by part of a pixel, as paintAgain paints
  // it, in one pass: the last paint's quads, its own rectangles placed by the sums that placed
  // them, each word moved to the whole pixels it now lies at; its records and its words' are
  // brought up to this paint.
  function moveWords(box, x, y, opacity, was) {
    wordsMoved(box, x, y, was, quadsFrom(lastQuads, was.first, was.end));
  }

  // What moveWords does once a box's last quads are copied to `first`: its own rectangles and
  // words moved where they now lie, its records and its words' brought up to this paint.
  function wordsMoved(box, x, y, was, first) {
    const count = was.end - was.first;
    const outer = inkTop;
    const outerLeft = inkLeft;
    inkTop = Infinity;
    inkLeft = Infinity;
    placeRects(was.rects, x, y, first);
    const from = heldCount;
    wordsPlacedAgain(box, x, y, first - was.first, 0, false);
    paintedAgain(was, x, y, first, count, from, outer, outerLeft);
  }

  // A box's record brought up to this paint: its quads, first..first + count, at (x, y), holding
  // the records painted since `from`; its ink joined to what is around it (outer, outerLeft).
  function paintedAgain(was, x, y, first, count, from, outer, outerLeft) {
    was.paint = painting;
    was.first = first;
    was.end = first + count;
    was.x = x;
    was.y = y;
    was.inkTop = inkTop - y;
    was.inkLeft = inkLeft - x;
    holdAll(was, from);
    heldCount = from;
    held[heldCount++] = was;
    if (outer < inkTop) inkTop = outer;
    if (outerLeft < inkLeft) inkLeft = outerLeft;
  }

  // The quads from `first` on, copied from the last paint, made a box's own rectangles at (x, y)
  // by the sums that placed them (ownRect).
  function placeRects(rects, x, y, first) {
    const q = ui.q;
    for (let r = 0, at = first * 16; r < rects.length; r += 6, at += 16) {
      const rx = x + rects[r] + rects[r + 1];
      const ry = y + rects[r + 2] + rects[r + 3];
      if (ry < inkTop) inkTop = ry;
      if (rx < inkLeft) inkLeft = rx;
      q[at] = rx;
      q[at + 1] = ry;
      q[at + 2] = rx + rects[r + 4];
      q[at + 3] = ry;
      q[at + 4] = rx + rects[r + 4];
      q[at + 5] = ry + rects[r + 5];
      q[at + 6] = rx;
      q[at + 7] = ry + rects[r + 5];
    }
  }

  // The top and the left of a box's own rectangles at (x, y) noted as ink, as placeRects notes them.
  function inkOfRects(rects, x, y) {
    for (let r = 0; r < rects.length; r += 6) {
      const rx = x + rects[r] + rects[r + 1];
      const ry = y + rects[r + 2] + rects[r + 3];
      if (ry < inkTop) inkTop = ry;
      if (rx < inkLeft) inkLeft = rx;
    }
  }

  // A box recoloured since the last paint (recolour), holding words alone, laid out as then and
  // at the same place and opacity: its quads are the last paint's in its new colours. Its own
  // rectangles are copied where its new look draws them as the last paint did (else, as when a
  // border comes out of or goes into full transparency, painted again), and its words where
  // their text shadows lie as before (recolouredWord). Gives its rectangles' notes, or null
  // (having drawn nothing) when it is to be painted from nothing.
  function paintRecoloured(box, x, y, opacity, was) {
    if (was.recolouredIn !== painting - 1 || lastQuads === null || was.opacity !== opacity ||
        was.laid !== box.laidWith || was.rects === null || box.abs.length > 0) return null;
    was.recolouredIn = -1;
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) if (!kids[k].run) return null;
    const look = paintOf(box.st);
    const op = opacity * look.opacity;
    was.paint = was.recolouredFrom;
    if (!carried(was) || was.x !== x || was.y !== y) {
      was.paint = -1;
      return null;
    }
    flushCopies();
    const colours = sameNumbers(rectNotes(box, look, op), was.rects) ? noted.colours : null;
    const rects = colours === null ? ownRects(box, x, y, look, op) : was.rects;
    const count = colours === null ? 0 : rects.length / 6;
    const first = ui.n;
    roomFor(first + count);
    const q = ui.q;
    q.set(lastQuads.subarray(was.first * 16, (was.first + count) * 16), first * 16);
    for (let r = 0, at = first * 16; r < count; r++, at += 16) {
      const rx = x + rects[r * 6] + rects[r * 6 + 1];
      const ry = y + rects[r * 6 + 2] + rects[r * 6 + 3];
      if (ry < inkTop) inkTop = ry;
      if (rx < inkLeft) inkLeft = rx;
      q[at + 12] = colours[r * 2];
      q[at + 13] = colours[r * 2 + 1];
    }
    ui.n = first + count;
    ui.dirty = true;
    const shows = look.visible && op > 0;
    const cx = x + box.b[3] + box.p[3];
    const cy = y + box.b[0] + box.p[0];
    const bottom = y + box.h;
    for (let k = 0; k < kids.length; k++) {
      const run = kids[k];
      const placed = run.placed;
      for (let n = 0; n < placed.length; n++) {
        const it = placed[n];
        if (look.clips && cy + run.y + it.y >= bottom) continue;
        if (it.kind === "box") paint(it.box, cx, cy, op);
        else if (shows && !recolouredWord(it, cx, cy + run.y, op, look)) drawText(it, cx, cy + run.y, op);
      }
    }
    return rects;
  }

  // A box taken back from before the last paint (boxBefore) is as it was in the paint before the
  // last, where it and all it holds were painted: laid out as then and with the same opacity, at a
  // place moved by whole pixels, its quads there are its quads, copied whole and moved; its
  // records inside it move with its own, as when a box is copied whole from the last paint.
  // False (having drawn nothing) when it can't be so.
  function olderCopied(box, x, y, opacity, was) {
    if (box.takenBack !== painting - 1 || was.recolouredIn !== painting - 1 || was.recolouredFrom !== painting - 2 ||
        olderQuads === null || was.opacity !== opacity || was.laid !== box.laidWith) return false;
    const dx = Math.round(x - was.x);
    const dy = Math.round(y - was.y);
    if (!movedWhole(was, x, y, dx, dy)) return false;
    was.recolouredIn = -1;
    const start = quadsFrom(olderQuads, was.first, was.end);
    moveQuads(ui.q, start, ui.n, dx, dy);
    copiedAt(was, start, x, y);
    return true;
  }

  // A box recoloured since the last paint (recolour) that holds words alone, laid out as then,
  // with the same opacity, whose quads there were its own rectangles and then its words' in
  // order: those quads copied in one run in its new colours and placed as moveWords places them,
  // at its place now. The rectangles its new look draws are put in place of the old ones where
  // they differ (a border coming out of full transparency or going into it), as ownRect draws
  // them. Its record and its words' are kept, brought up to this paint. False (having drawn
  // nothing) when it can't be so.
  function recolouredWords(box, x, y, opacity, was) {
    if (was.recolouredIn !== painting - 1 || lastQuads === null || was.opacity !== opacity ||
        was.laid !== box.laidWith || was.rects === null || box.abs.length > 0 || box.atom) return false;
    const look = paintOf(box.st);
    const op = opacity * look.opacity;
    if (!look.visible || !(op > 0) || look.clips) return false;
    // A box taken back from before the last paint (boxBefore) copies from the paint before it,
    // where it and its words were painted themselves.
    const older = was.recolouredFrom === painting - 2 && olderQuads !== null;
    const source = older ? olderQuads : lastQuads;
    if (!older) {
      was.paint = was.recolouredFrom;
      if (!carried(was)) {
        was.paint = -1;
        return false;
      }
    }
    const old = was.rects.length / 6;
    if (!wordsFollow(box, op, was.first + old, was.end, true, older)) return false;
    const rects = rectNotes(box, look, op);
    const colours = noted.colours;
    const made = rects.length / 6;
    const same = sameNumbers(rects, was.rects);
    // Unmoved, its rectangles are the quads copied, as they are.
    const moved = !same || x !== was.x || y !== was.y;
    // A rectangle's quad as the letter list makes one holds the sheet's block, as the old ones do.
    if (!same && made > 0 && old === 0) return false;
    was.recolouredIn = -1;
    flushCopies();
    const first = ui.n;
    const count = made + was.end - was.first - old;
    roomFor(first + count);
    const q = ui.q;
    if (same) {
      q.set(source.subarray(was.first * 16, was.end * 16), first * 16);
    } else {
      q.set(source.subarray((was.first + old) * 16, was.end * 16), (first + made) * 16);
      for (let r = 0, at = first * 16, block = was.first * 16; r < made; r++, at += 16) {
        for (let k = 8; k < 12; k++) q[at + k] = source[block + k];
        q[at + 14] = 0;
        q[at + 15] = 0;
      }
    }
    const outer = inkTop;
    const outerLeft = inkLeft;
    inkTop = Infinity;
    inkLeft = Infinity;
    if (moved) placeRects(rects, x, y, first);
    else inkOfRects(rects, x, y);
    for (let r = 0, at = first * 16; r < made; r++, at += 16) {
      q[at + 12] = colours[r * 2];
      q[at + 13] = colours[r * 2 + 1];
    }
    const from = heldCount;
    wordsPlacedAgain(box, x, y, first + made - was.first - old, op, true);
    if (!same) was.rects = rects.slice();
    ui.n = first + count;
    ui.dirty = true;
    paintedAgain(was, x, y, first, count, from, outer, outerLeft);
    return true;
  }

  // The words of a box at (x, y) that holds words alone (wordsFollow), their quads copied `shift`
  // quads on from where their records say, moved to the whole pixels they now lie at, as
  // paintInside and drawText place them, and, `recolour`, put in their looks' colours at opacity
  // op, as drawText colours them; their records brought up to this paint.
  function wordsPlacedAgain(box, x, y, shift, op, recolour) {
    const q = ui.q;
    const cx = x + box.b[3] + box.p[3];
    const cy = y + box.b[0] + box.p[0];
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      const oy = cy + kid.y;
      const placed = kid.placed;
      for (let n = 0; n < placed.length; n++) {
        const it = placed[n];
        const w = it.drawn;
        if (it.blank || w === null) continue;
        const wx = Math.round(cx + it.x);
        const wy = Math.round(oy + it.y + (it.h - 7 * it.word.k) / 2);
        const wFirst = w.first + shift;
        const wEnd = w.end + shift;
        moveQuads(q, wFirst, wEnd, wx - w.x, wy - w.y);
        if (recolour) recolourWord(q, w, paintOf(it.st), wFirst, wEnd, op);
        wordMoved(w, wFirst, wx, wy);
      }
    }
  }

  // A word's quads first..end in the colours of `look` at opacity op, its text shadow's letters
  // (the first half, where it has one) in the shadow's.
  function recolourWord(q, w, look, first, end, op) {
    const c = look.colour;
    const shadow = look.textShadow;
    const shade = shadow ? first + (end - first) / 2 : first;
    const rgb = c.rgb === undefined ? rgbOf(c) : c.rgb;
    const a = c.a * op;
    const shadeRgb = shadow ? rgbOf(shadow.colour) : 0;
    const shadeA = shadow ? shadow.colour.a * c.a * op : 0;
    for (let m = first, at = first * 16; m < end; m++, at += 16) {
      q[at + 12] = m < shade ? shadeRgb : rgb;
      q[at + 13] = m < shade ? shadeA : a;
    }
    w.look = look;
  }

  // Whether a box's runs hold words alone, shown at opacity op, whose quads in the last paint (or,
  // `older`, painted themselves in the one before it) ran from `at` to `end` in order, each in its
  // look now, or, `recoloured`, with its text shadow where it lies now.
  function wordsFollow(box, op, at, end, recoloured, older) {
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (!kid.run) return false;
      const placed = kid.placed;
      for (let n = 0; n < placed.length; n++) {
        const it = placed[n];
        if (it.kind !== "text") return false;
        if (it.blank) continue;
        const w = it.drawn;
        if (w === null) {
          if (it.word.inked) return false;
          continue;
        }
        const look = paintOf(it.st);
        if (w.opacity !== op || (!recoloured && w.look !== look)) return false;
        if (!(older ? w.paint === painting - 2 : wordCarried(w)) || w.first !== at) return false;
        if (recoloured) {
          const shadow = look.textShadow;
          const was = w.look.textShadow;
          if (!shadow !== !was || (shadow && (Math.round(shadow.x) !== Math.round(was.x) ||
              Math.round(shadow.y) !== Math.round(was.y)))) return false;
        }
        at = w.end;
      }
    }
    return at === end;
  }

  // Whether two lists of numbers are the same (a loop: this runs for every box recoloured).
  function sameNumbers(a, b) {
    if (a.length !== b.length) return false;
    for (let k = 0; k < a.length; k++) if (a[k] !== b[k]) return false;
    return true;
  }

  // The rectangles ownRects would draw for a box in `look` at opacity op, without drawing them:
  // their notes (as ownRect notes them) and their colours (colour number, alpha). Kept in one
  // record from box to box.
  const noted = { rects: [], colours: [] };

  function rectNotes(box, look, op) {
    const rects = noted.rects;
    rects.length = 0;
    noted.colours.length = 0;
    if (look.visible && op > 0) {
      const shadow = look.shadow;
      const w = box.w;
      const h = box.h;
      const b = box.b;
      const bt = b[0], br = b[1], bb = b[2], bl = b[3];
      const sides = look.sides;
      if (shadow) noteRect(shadow.colour, op, shadow.x, 0, shadow.y, 0, w, h);
      noteRect(look.background, op, 0, 0, 0, 0, w, h);
      if (bt > 0) noteRect(sides[0], op, 0, 0, 0, 0, w, bt);
      if (bb > 0) noteRect(sides[2], op, 0, 0, h, -bb, w, bb);
      if (bl > 0) noteRect(sides[3], op, 0, 0, bt, 0, bl, h - bt - bb);
      if (br > 0) noteRect(sides[1], op, w, -br, bt, 0, br, h - bt - bb);
    }
    return rects;
  }

  // Notes a rectangle ownRect would draw in colour c.
  function noteRect(c, op, ax, bx, ay, by, w, h) {
    if (!(c && c.a > 0) || w <= 0 || h <= 0) return;
    noted.rects.push(ax, bx, ay, by, w, h);
    noted.colours.push(c.rgb === undefined ? rgbOf(c) : c.rgb, c.a * op);
  }

  // A recoloured box's word (see drawText) painted in the last paint with the same opacity, at
  // the same place and with its text shadow (if any) where it was: its quads copied in the
  // colours of `look`, the shadow's letters first. False (having drawn nothing) when it can't be.
  function recolouredWord(item, ox, oy, opacity, look) {
    const wd = item.word;
    const was = item.drawn;
    if (item.blank || !wd.inked || was === null || was.opacity !== opacity || lastQuads === null) return false;
    const shadow = look.textShadow;
    const old = was.look.textShadow;
    if (!shadow !== !old || (shadow && (Math.round(shadow.x) !== Math.round(old.x) ||
        Math.round(shadow.y) !== Math.round(old.y)))) return false;
    const k = wd.k;
    const x = Math.round(ox + item.x);
    const y = Math.round(oy + item.y + (item.h - 7 * k) / 2);
    if (!wordCarried(was) || was.x !== x || was.y !== y) return false;
    const start = quadsFrom(lastQuads, was.first, was.end);
    recolourWord(ui.q, was, look, start, ui.n, opacity);
    wordMoved(was, start, x, y);
    return true;
  }

  // Paints a box from nothing; gives its rectangles' notes (ownRect).
  function paintNow(box, x, y, opacity) {
    if (pending !== null) flushCopies();
    // (paintOf without its call where the style's paint record is made: this runs for every box)
    const styled = box.st.__look;
    const look = styled !== undefined && styled.paint !== null ? styled.paint : paintOf(box.st);
    const op = opacity * look.opacity;
    if (box.canvas) {
      canvases++;
      const kind = box.el.__kind;
      const found = { el: box.el, at: { x, y, width: box.w, height: box.h }, under: ui.n };
      if (kind === "webgl" && !shownGL) shownGL = found;
      else if (kind === "2d" && !shown2D) shown2D = found;
      return null;
    }
    const rects = ownRects(box, x, y, look, op);
    paintInside(box, x, y, op, look);
    return rects;
  }

  // A box's own rectangles (its shadow, background and borders) painted from nothing; gives their
  // notes (ownRect). Written in one native call (KRQuads.rects) where the sheet's block is known,
  // by the same sums and in the same order as ownRect writes them.
  function ownRects(box, x, y, look, op) {
    if (look.visible && op > 0) {
      if (blockPlace === null) blockPlace = blockPlaceOf();
      if (rectState !== null && blockPlace !== false) {
        if ((ui.n + 6) * 16 > ui.q.length) roomFor(ui.n + 6);
        rectState[4] = inkTop;
        rectState[5] = inkLeft;
        const b = box.b;
        const ink = inkOf(look);
        const made = KRQuads.rects(ui.q, ui.n, x, y, box.w, box.h, b[0], b[1], b[2], b[3], ink, op, rectState, lastNotes);
        if (made !== null) {
          lastNotes = made;
          inkTop = rectState[4];
          inkLeft = rectState[5];
          if (made.length > 0) {
            ui.n += made.length / 6;
            ui.dirty = true;
          }
          return made;
        }
      }
      const rects = [];
      const shadow = look.shadow;
      if (shadow && shadow.colour.a > 0) ownRect(rects, x, shadow.x, 0, y, shadow.y, 0, box.w, box.h, shadow.colour, op);
      const bg = look.background;
      if (bg && bg.a > 0) ownRect(rects, x, 0, 0, y, 0, 0, box.w, box.h, bg, op);
      // (by index, with no function made for the sides: this runs for every box painted anew)
      const b = box.b;
      const bt = b[0], br = b[1], bb = b[2], bl = b[3];
      const sides = look.sides;
      const top = sides[0], right = sides[1], bottom = sides[2], left = sides[3];
      if (bt > 0 && top && top.a > 0) ownRect(rects, x, 0, 0, y, 0, 0, box.w, bt, top, op);
      if (bb > 0 && bottom && bottom.a > 0) ownRect(rects, x, 0, 0, y, box.h, -bb, box.w, bb, bottom, op);
      if (bl > 0 && left && left.a > 0) ownRect(rects, x, 0, 0, y, bt, 0, bl, box.h - bt - bb, left, op);
      if (br > 0 && right && right.a > 0) ownRect(rects, x, box.w, -br, y, bt, 0, br, box.h - bt - bb, right, op);
      return rects;
    }
    return [];
  }

  // What lies inside a box painted at (x, y) with opacity op: its children, its lines' words and
  // boxes, and its absolutely placed boxes.
  function paintInside(box, x, y, op, look) {
    const visible = look.visible;
    const cx = x + box.b[3] + box.p[3];
    const cy = y + box.b[0] + box.p[0];
    const clips = look.clips;
    const bottom = y + box.h;
    const kids = box.kids;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (!kid.run) {
        if (clips && cy + kid.y >= bottom) continue;
        paint(kid, cx, cy, op);
        continue;
      }
      const placed = kid.placed;
      const lines = kid.lines;
      if (!clips && lines.length > 1) {
        for (let l = 0; l < lines.length; l++) {
          paintLine(kid, lines[l], l + 1 < lines.length ? lines[l + 1].at : placed.length, cx, cy, op, look);
        }
        continue;
      }
      for (let n = 0; n < placed.length; n++) {
        const it = placed[n];
        if (clips && cy + kid.y + it.y >= bottom) continue;
        if (it.kind === "box") paint(it.box, cx, cy, op);
        else if (visible && op > 0) drawText(it, cx, cy + kid.y, op);
      }
    }
    const abs = box.abs;
    for (let k = 0; k < abs.length; k++) paint(abs[k], x, y, op);
  }

  // A line of a run, its entries from line.at to `end`, in a box whose content starts at (cx, cy)
  // painted with opacity op and the look `look`. The line keeps where its quads went (line.drawn,
  // a Drawn whose `laid` is the look): painted again with the same opacity and look, moved by
  // whole pixels or not at all, its quads are copied whole, as a box's are; its entries, moved
  // with it, keep where theirs lie from it (holdAll).
  function paintLine(run, line, end, cx, cy, op, look) {
    const x = cx;
    const y = cy + run.y + line.top;
    const was = line.drawn;
    if (was !== null && was.opacity === op && was.laid === look) {
      if (y + was.inkTop >= pageBottom + 1 || x + was.inkLeft >= pageRight + 1) {
        was.paint = -1;
        leftOut++;
        inkFrom(y + was.inkTop, x + was.inkLeft);
        return;
      }
      if (lastQuads !== null && carried(was)) {
        const dx = Math.round(x - was.x);
        const dy = Math.round(y - was.y);
        if (movedWhole(was, x, y, dx, dy)) {
          copyAgain(was, x, y, dx, dy);
          return;
        }
      }
    }
    if (!paintsAll && y >= pageBottom + 1 && lineLeftOut(run, line, end, cx, cy, op, look)) return;
    beginHolder();
    const placed = run.placed;
    const words = look.visible && op > 0;
    const oy = cy + run.y;
    for (let n = line.at; n < end; n++) {
      const it = placed[n];
      if (it.kind === "box") {
        if (it.box.drawn === null || !boxInBatch(it.box, cx, cy, op)) {
          if (batch.length !== 0) flushBatch();
          paint(it.box, cx, cy, op);
        }
      } else if (words && !it.blank && (it.drawn === null ? it.word.inked : !wordInBatch(it, cx, oy, op))) {
        // (a word with no record has nothing to put into the batch: drawn from nothing, or nothing to draw)
        if (batch.length !== 0) flushBatch();
        drawText(it, cx, oy, op);
      }
    }
    flushBatch();
    line.drawn = endHolder(x, y, op, look, null);
  }

  // A line broken again, or moved by part of a pixel, holds entries whose quads mostly follow one
  // another in the last paint (the entries of one or two of its old lines), each moved by its
  // own whole pixels or placed again by its sums: such entries are gathered into a batch, copied
  // in one go and moved in place, as paint and drawText would have copied and moved them one by
  // one. The batch: [what, the record, the box, x, y, dx, dy] for each entry; what is BATCH_WORD
  // (a word moved to x, y), BATCH_WHOLE (a box at x, y moved by whole pixels dx, dy) or
  // BATCH_WORDS (a box holding words alone moved by part of a pixel to x, y, see moveWords).
  const BATCH_WORD = 0;
  const BATCH_WHOLE = 1;
  const BATCH_WORDS = 2;
  const batch = [];
  let batchFrom = 0; // the batch's first quad in the last paint
  let batchEnd = 0; // the quad after its last

  // Puts a record's quads into the batch; false when they don't follow the batch's.
  function intoBatch(what, was, box, x, y, dx, dy) {
    if (batch.length === 0) batchFrom = batchEnd = was.first;
    else if (was.first !== batchEnd) return false;
    batchEnd = was.end;
    batch.push(what, was, box, x, y, dx, dy);
    return true;
  }

  // A word that drawText would copy from the last paint, put into the batch instead.
  function wordInBatch(item, ox, oy, opacity) {
    const was = item.drawn;
    if (was === null) return !item.word.inked; // nothing to draw
    if (lastQuads === null || was.opacity !== opacity || was.look !== paintOf(item.st) || !wordCarried(was)) return false;
    const x = Math.round(ox + item.x);
    const y = Math.round(oy + item.y + (item.h - 7 * item.word.k) / 2);
    if (intoBatch(BATCH_WORD, was, null, x, y, 0, 0)) return true;
    flushBatch();
    return intoBatch(BATCH_WORD, was, null, x, y, 0, 0);
  }

  // A box that paint would copy whole or move as a box of words (moveWords), put into the batch
  // instead.
  function boxInBatch(box, ox, oy, opacity) {
    const was = box.drawn;
    if (was === null || lastQuads === null || was.opacity !== opacity || was.laid !== box.laidWith) return false;
    const x = ox + box.x;
    const y = oy + box.y;
    if (y + was.inkTop >= pageBottom + 1 || x + was.inkLeft >= pageRight + 1 || !carried(was)) return false;
    const dx = Math.round(x - was.x);
    const dy = Math.round(y - was.y);
    let what;
    if (movedWhole(was, x, y, dx, dy)) what = BATCH_WHOLE;
    else if (wordsAsBefore(box, was, opacity)) what = BATCH_WORDS;
    else return false;
    if (intoBatch(what, was, box, x, y, dx, dy)) return true;
    flushBatch();
    return intoBatch(what, was, box, x, y, dx, dy);
  }

  // The batch copied from the last paint and each of its entries moved where it now lies.
  function flushBatch() {
    if (batch.length === 0) return;
    const first = quadsFrom(lastQuads, batchFrom, batchEnd);
    const q = ui.q;
    for (let n = 0; n < batch.length; n += 7) {
      const was = batch[n + 1];
      const x = batch[n + 3];
      const y = batch[n + 4];
      const at = first + was.first - batchFrom;
      if (batch[n] === BATCH_WORD) {
        moveQuads(q, at, at + was.end - was.first, x - was.x, y - was.y);
        wordMoved(was, at, x, y);
      } else if (batch[n] === BATCH_WHOLE) {
        moveQuads(q, at, at + was.end - was.first, batch[n + 5], batch[n + 6]);
        copiedAt(was, at, x, y);
      } else {
        wordsMoved(batch[n + 2], x, y, was, at);
      }
    }
    batch.length = 0;
  }

  // A line (see paintLine) with nothing to copy whose drawing would start below the page is left
  // out without painting it, as a box is (leftOutAnew). False (having noted nothing) where some of
  // it may show.
  function lineLeftOut(run, line, end, cx, cy, op, look) {
    reachTop = Infinity;
    reachLeft = Infinity;
    const placed = run.placed;
    for (let n = line.at; n < end; n++) {
      if (reachTop < pageBottom + 1) return false;
      const it = placed[n];
      if (it.kind === "box") reach(it.box, cx + it.box.x, cy + it.box.y);
      else if (!it.blank) reachWord(it, cx, cy + run.y);
    }
    if (!(reachTop >= pageBottom + 1)) return false;
    const y = cy + run.y + line.top;
    if (line.drawn !== null) line.drawn.paint = -1;
    line.drawn = new Drawn(-1, cx, y, op, look, 0, 0, reachTop - y, reachLeft - cx, false, null);
    leftOut++;
    inkFrom(reachTop, reachLeft);
    return true;
  }

  // Paints the page's boxes (none when root is null) into the list at the page's size, the quads
  // of boxes painted as before copied from the last paint, and keeps the quads for the next one.
  // Gives the game's canvas met in painting, { el, at, under }, or null; `copied` holds the runs
  // of quads copied.
  function paintPage(root, W, H) {
    shownGL = null;
    shown2D = null;
    ui.begin(W, H);
    pageBottom = H > 0 ? H : Infinity; // a page of no size is drawn at the window's size
    pageRight = W > 0 ? W : Infinity;
    inkTop = Infinity;
    inkLeft = Infinity;
    paintBegins();
    copied = [];
    pending = null;
    held.length = 0;
    heldCount = 0;
    holdersTop = 0;
    batch.length = 0;
    blockPlace = null;
    if (root) paint(root, 0, 0, 1);
    flushCopies();
    keepQuads();
    return shownGL || shown2D;
  }

  // The next paint copies nothing: what the last one left may be half made.
  function forgetPaint() {
    lastQuads = null;
    olderQuads = null;
  }

  // ===================================================================================================
  // Each tick
  // ===================================================================================================

  let shownVersion = -1;
  let shownSize = "";
  let shownRoot; // the root of the overlay last sent (null: one with no boxes)
  let sheetPicture = null;

  // The body as laid-out boxes at the page's size, or null when it makes none. What the marks
  // don't lead to is kept from the last layout.
  function layoutPage(W, H) {
    sheetOnce();
    ui = letterList();
    const doc = KRHost.doc;
    const html = doc.documentElement;
    forgetRulesAlike();
    const force = (html.__ch & CHANGED.MATCH) !== 0;
    const top = styleFor(html, null, force);
    const body = doc.body;
    let root = null;
    if (body) {
      const below = force || body.__under !== html || (body.__ch & CHANGED.MATCH) !== 0;
      const st = styleFor(body, top, below);
      body.__under = html;
      root = build(body, st, displayOf(body, st), null, below);
      if (root) body.__ch = 0;
    }
    html.__ch = 0;
    if (!root) return null;
    root.positioned = true;
    lay(root, W, W, H, false);
    root.x = root.m[3];
    root.y = root.m[0];
    root.h = H;
    layAbs(root);
    return root;
  }

  // The letter sheet as the capture takes it: its pixels alone where the engine gives them (no
  // canvas to put them in and read back), else its canvas.
  const sheetPictureOf = (list) => (typeof list.sheetPixels === "function" ? list.sheetPixels() : list.sheet());

  // Whether a text that isn't blank lies below el (style elements' own left out).
  function holdsText(el) {
    const kids = el.childNodes;
    for (let k = 0; k < kids.length; k++) {
      const kid = kids[k];
      if (kid.nodeType === 3 ? kid.data.trim() !== "" : kid.nodeType === 1 && kid.tagName !== "STYLE" && holdsText(kid)) {
        return true;
      }
    }
    return false;
  }

  // What the first frame would do once for the page, done as it loads (the page host calls this
  // when the page's scripts have run): the style sheet read, the letter list made with its sheet
  // of pixels, and the table the letters' quads are written from. Only for a page whose body
  // holds text, which the overlay will draw: a page of a canvas alone pays nothing more as it
  // loads. The first frame reads the sheet again only where it no longer holds; what fails here
  // is left to the first frame to do again and report.
  function ready() {
    const body = KRHost.doc.body;
    if (!body || !holdsText(body)) return;
    try {
      sheetOnce();
      ui = letterList();
      if (!sheetPicture) sheetPicture = sheetPictureOf(ui);
      if (glyphTable === null) glyphTable = glyphTableOf();
    } catch {
      forgetSheet();
      glyphTable = null;
    }
  }

  // Lays out what changed and sends the overlay; false when nothing was sent: the document and
  // the page's size are as they were, or nothing that is shown changed.
  function frame() {
    const W = global.innerWidth;
    const H = global.innerHeight;
    const size = W + "x" + H;
    if (KRHost.version === shownVersion && size === shownSize) return false;
    shownVersion = KRHost.version;
    if (size !== shownSize) forgetKept(); // lengths against the page's size: everything again
    shownSize = size;
    if (sheetDropped()) forgetKept();
    try {
      const root = layoutPage(W, H);
      if (root === shownRoot) return false;
      const game = paintPage(root, W, H);
      if (KRTap.shows) KRTap.shows(game ? game.el : null);
      if (!sheetPicture) sheetPicture = sheetPictureOf(ui);
      KRTap.overlay(ui, sheetPicture, W, H, game ? game.at : null, game ? game.under : 0, copied);
      shownRoot = root;
      return true;
    } catch (e) {
      // What was kept may be half made again: the next layout starts from nothing.
      forgetKept();
      forgetPaint();
      shownRoot = undefined;
      throw e;
    }
  }

  // Lays out everything again from nothing and sends the overlay, every box painted, those that
  // can't show too (a layout to compare with, and to find boxes in by their quads).
  function layout() {
    shownVersion = -1;
    shownRoot = undefined;
    forgetKept();
    forgetSheet();
    paintsAll = true;
    try {
      return frame();
    } finally {
      paintsAll = false;
    }
  }

  const r = Math.round;

  function dumpBox(box, depth, out) {
    const pad = "  ".repeat(depth);
    let name = "-";
    if (box.el) {
      name = box.el.tagName.toLowerCase();
      if (box.el.id) name += "#" + box.el.id;
      for (const c of box.el.classList.a) name += "." + c;
    }
    const bg = box.st["background-color"];
    out.push(pad + name + " " + box.display + " " + [r(box.x), r(box.y), r(box.w), r(box.h)].join(",") + " bg=" + (bg || "-"));
    for (const kid of box.kids) {
      if (kid.run) {
        const words = kid.placed.filter((p) => p.kind === "text" && !/^\s*$/.test(p.word.text)).map((p) => p.word.text);
        out.push("  ".repeat(depth + 1) + ("[text] " + words.join(" ")).slice(0, 60));
        for (const p of kid.placed) if (p.kind === "box") dumpBox(p.box, depth + 1, out);
      } else {
        dumpBox(kid, depth + 1, out);
      }
    }
    for (const a of box.abs) dumpBox(a, depth + 1, out);
  }

  function dump() {
    const root = layoutPage(global.innerWidth, global.innerHeight);
    const out = [];
    if (root) dumpBox(root, 0, out);
    return out;
  }

  global.KRMenus = {
    frame,
    layout,
    dump,
    ready,
    parseCSS: (text) => parseCSS(text),
    get sheetReads() {
      return sheetReadCount();
    },
    media,
    specOf,
    compute: (el, parent) => compute(el, parent || null),
    lenOf,
    colourOf,
    colourOfText: (s, value) => colourOfText(s, value),
    shadowOf,
    subst,
  };
})(this);
