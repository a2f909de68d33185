// The page's document and window. A game's scripts find here the browser they expect: a small
// document tree (elements, text, classes, styles, events, selectors, HTML in and out, canvases),
// the window's globals (timers, storage, fetch, controllers, console) and KRHost, through which
// the native side puts the page's HTML in and drives the page once a frame. Everything the page
// asks of the machine goes through the host object KR.
//
// It loads second, after host/clock.js, and reaches forward, at call time only, to what scripts
// loaded after it define: KRCanvas2D (host/canvas2d.js) and KRNullGL (host/nullgl.js) for a
// canvas's getContext, and KRMenus (host/menu_tick.js, loaded after the game's Mur3D) for the
// overlay's tick (the order is js/page_load.cpp's).
//
// Sections, in order; each opens with "// ---- " and its title:
//   Errors the script catches; The change counter and marks; Events; Nodes; Selectors;
//   HTML in and out; The document; The window; Controllers; Location; The game's own files;
//   Base64; The globals; KRHost
(function (global) {
  "use strict";

  const KR = global.KR;

  // Texts said to the page's console.
  const ERROR = "error";
  const INFO = "info";

  // ---- Errors the script catches --------------------------------------------------------------

  function plainText(v) {
    try {
      return String(v);
    } catch (e) {
      return Object.prototype.toString.call(v);
    }
  }

  // The engine's stack holds only the frames, so the error's own text goes before it.
  function errorText(e) {
    if (e !== null && typeof e === "object" && typeof e.stack === "string" && e.stack !== "") {
      const head = plainText(e);
      return e.stack.startsWith(head) ? e.stack : head + "\n" + e.stack;
    }
    return plainText(e);
  }

  function report(e) {
    KR.log(ERROR, errorText(e));
  }

  // ---- The change counter and marks ---------------------------------------------------------------

  // version counts every change to what is shown. Each change also marks the node it touched with
  // what changed, and every ancestor with BELOW, so the overlay (its styles and boxes kept from one
  // layout to the next, host/menu_keeping.js) works again only on what the marks lead to; it clears
  // the marks of what it has seen. The ancestors are marked when the marks are settled
  // (settleMarks, before the overlay reads them), against the tree as it stands then, once for all
  // the changes since: a label whose left and top are written every frame walks up to its holder
  // once, not to the root at each write.
  const CHANGED = Object.freeze({
    STYLE: 1, // the element's own inline style
    MATCH: 2, // its class, id, attributes or place: the rules that match it and all below it
    CHILDREN: 4, // its list of children
    TEXT: 8, // a text node's text
    BELOW: 16, // something below it
    PLACE: 32, // its own inline style in the properties that place an absolutely placed box alone (PLACING)
  });
  // The properties an absolutely placed box's place is read from, and nothing else (a write of
  // one of them alone marks PLACE, not STYLE: a label moved every frame is moved, not arranged).
  const PLACING = new Set(["left", "top", "right", "bottom", "transform"]);
  const styleMark = (name) => (PLACING.has(name) ? CHANGED.PLACE : CHANGED.STYLE);

  let version = 0;
  // sheetVersion counts changes to the page's style elements: one put in or taken out (or what
  // holds one), its children, its text or its media attribute. The overlay reads the style sheet
  // again only then.
  let sheetVersion = 0;
  const STYLE_TAG = "STYLE";
  const MEDIA = "media";
  const STYLE_TEXT = CHANGED.CHILDREN | CHANGED.TEXT;
  // The nodes marked since the marks were last settled, each once (its __round is markRound).
  let marked = [];
  let markRound = 1;
  function mark(node, what) {
    node.__ch |= what;
    if ((what & STYLE_TEXT) !== 0) {
      const el = node.nodeType === 3 ? node.parentNode : node;
      if (el !== null && el.tagName === STYLE_TAG) sheetVersion++;
    }
    if (node.__round !== markRound) {
      node.__round = markRound;
      marked.push(node);
    }
  }
  // Every ancestor of a node marked since the last settling marked BELOW. A walk up stops at a
  // node met in this settling (its __round is this round's): one marked, whose own walk marks
  // what is above it, or one an earlier walk went through.
  function settleMarks() {
    if (marked.length === 0) return;
    const nodes = marked;
    const round = markRound;
    marked = [];
    markRound++;
    for (let k = 0; k < nodes.length; k++) {
      for (let up = nodes[k].parentNode; up; up = up.parentNode) {
        up.__ch |= CHANGED.BELOW;
        if (up.__round === round) break;
        up.__round = round;
      }
    }
  }
  function bump(node, what) {
    version++;
    mark(node, what);
  }
  // Whether the node is a style element or holds one: put in or taken out, it changes the sheet.
  function holdsStyle(node) {
    if (node.nodeType !== 1) return false;
    if (node.tagName === STYLE_TAG) return true;
    const kids = node.childNodes;
    for (let k = 0; k < kids.length; k++) if (holdsStyle(kids[k])) return true;
    return false;
  }
  function moved(node) {
    if (holdsStyle(node)) sheetVersion++;
  }

  // ---- Events -------------------------------------------------------------------------------------

  // The listener mixin of elements, the document and the window's listener set. Events go to one
  // object only: there is no capture and no bubbling.
  const Events = {
    addEventListener(type, fn) {
      const isHandler = fn !== null && typeof fn === "object" && "handleEvent" in fn;
      if (typeof fn !== "function" && !isHandler) return;
      if (!this.__on) this.__on = new Map();
      const key = String(type);
      const list = this.__on.get(key);
      if (list) list.push(fn);
      else this.__on.set(key, [fn]);
    },
    removeEventListener(type, fn) {
      const list = this.__on && this.__on.get(String(type));
      if (!list) return;
      const at = list.indexOf(fn);
      if (at >= 0) list.splice(at, 1);
    },
    dispatchEvent(e) {
      const list = this.__on && this.__on.get(String(e.type));
      if (!list || list.length === 0) return true;
      if (e.target === null || e.target === undefined) e.target = this;
      e.currentTarget = this;
      for (const fn of list.slice()) {
        try {
          if (typeof fn === "function") fn.call(this, e);
          else fn.handleEvent(e);
        } catch (err) {
          report(err);
        }
      }
      return !e.defaultPrevented;
    },
  };

  // The one event constructor, given out as Event, KeyboardEvent and CustomEvent.
  function Event(type, fields) {
    if (!(this instanceof Event)) return new Event(type, fields);
    this.type = String(type);
    this.defaultPrevented = false;
    this.target = null;
    if (fields !== null && typeof fields === "object") Object.assign(this, fields);
  }
  Event.prototype.preventDefault = function () {
    this.defaultPrevented = true;
  };
  Event.prototype.stopPropagation = function () {
    this.stopped = true;
  };
  Event.prototype.stopImmediatePropagation = function () {
    this.stopped = true;
  };

  // ---- Nodes ----------------------------------------------------------------------------------------

  const hasOwn = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
  // (a name of no dash, most of them, is its own field: no pattern run)
  const camel = (name) => (name.indexOf("-") < 0 ? name : name.replace(/-([a-z])/g, (m, c) => c.toUpperCase()));
  // (a custom property's name is kept as written; a name in lower case already is kept as it is
  // without the pattern's replace and its closure)
  const dashed = (name) =>
    name.startsWith("--") || name.toLowerCase() === name ? name : name.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase());
  const DATA = "data-";
  const CLASS = "class";
  const CLICK = "click";
  const CSS_TEXT = "cssText";
  const STYLE_ATTR = "style";

  // (what every text node starts with, on the prototype: a field first set costs, and a label's
  // text written every frame makes a node)
  function Text(data) {
    this.data = typeof data === "string" ? data : String(data);
    this.parentNode = null;
  }
  Text.prototype.nodeType = 3;
  Text.prototype.nodeName = "#text";
  Text.prototype.__ch = 0;
  Text.prototype.__round = 0;
  Object.defineProperty(Text.prototype, "textContent", {
    get() {
      return this.data;
    },
    set(v) {
      const text = String(v);
      if (text === this.data) return; // (nothing shown changes)
      this.data = text;
      bump(this, CHANGED.TEXT);
    },
  });

  function ClassList(el) {
    this.a = [];
    Object.defineProperty(this, "el", { value: el }); // out of sight, as the list is all a page sees
  }
  ClassList.prototype = {
    constructor: ClassList,
    add(...names) {
      for (const n of names) {
        const name = String(n);
        if (name !== "" && !this.a.includes(name)) {
          this.a.push(name);
          bump(this.el, CHANGED.MATCH);
        }
      }
    },
    remove(...names) {
      for (const n of names) {
        const at = this.a.indexOf(String(n));
        if (at >= 0) {
          this.a.splice(at, 1);
          bump(this.el, CHANGED.MATCH);
        }
      }
    },
    contains(name) {
      return this.a.includes(String(name));
    },
    toggle(name, force) {
      const has = this.contains(name);
      const want = force === undefined ? !has : !!force;
      if (want && !has) this.add(name);
      else if (!want && has) this.remove(name);
      return want;
    },
    get length() {
      return this.a.length;
    },
    item(i) {
      const name = this.a[i];
      return name === undefined ? null : name;
    },
    toString() {
      return this.a.join(" ");
    },
  };

  // The inline style: fields set as script properties (camel-cased) and __p entries set by their
  // CSS names. Assigning a field bumps only when the value changes. Its element is kept out of
  // sight of the fields (not enumerable).
  const StyleP = {
    get cssText() {
      return styleText(this);
    },
    set cssText(text) {
      writeCssText(this.__el.__inline, text);
    },
    setProperty(name, value) {
      const stored = this.__p;
      const key = String(name);
      stored[key] = String(value);
      stored[DECLARED] = null;
      // (the property's field, written before, gives way: the last write is what shows)
      const field = fieldOf(key);
      if (field !== null && hasOwn(this, field)) delete this[field];
      bump(this.__el, styleMark(key));
    },
    getPropertyValue(name) {
      const key = String(name);
      // (a field of the property is what shows where there is one: ownDeclarations)
      const field = fieldOf(key);
      if (field !== null && hasOwn(this, field)) {
        const v = this[field];
        if (typeof v === "string" || typeof v === "number") return String(v);
      }
      if (key in this.__p) return this.__p[key];
      return "";
    },
    removeProperty(name) {
      const key = String(name);
      const stored = this.__p;
      const old = this.getPropertyValue(key);
      delete stored[key];
      const field = fieldOf(key);
      if (field !== null && hasOwn(this, field)) delete this[field];
      stored[DECLARED] = null;
      bump(this.__el, styleMark(key));
      return old;
    },
  };
  // The script field of a property's CSS name (left, font-size: fontSize); null for a name no
  // field is kept under (a custom property's, or the style's own __ fields).
  const fieldOf = (key) => (key.startsWith("__") || key.startsWith("--") ? null : camel(key));
  // The declarations the overlay read from a style ([name, value, …], host/menu_styles.js's
  // ownDeclarations), kept with its CSS names' entries (a symbol: not one of them) until it is
  // written again.
  const DECLARED = Symbol("declared");
  // (the declarations writeStyle wrote last, while nothing else has been written: rewriteStyle)
  const WRITTEN = Symbol("written");
  function Style(el) {
    this.__p = Object.create(null);
    Object.defineProperty(this, "__el", { value: el });
  }
  Style.prototype = StyleP;
  const styleTrap = {
    set(target, key, value) {
      if (target[key] !== value) {
        if (key === CSS_TEXT) {
          writeCssText(target, value);
          return true;
        }
        target[key] = value;
        target.__p[DECLARED] = null;
        // (bump and mark without their calls: a style mark holds no child list's or text's change)
        const el = target.__el;
        version++;
        // (left and top, written most, named first: the set hashes the name it looks up)
        el.__ch |= key === "left" || key === "top" || PLACING.has(key) ? CHANGED.PLACE : CHANGED.STYLE;
        if (el.__round !== markRound) {
          el.__round = markRound;
          marked.push(el);
        }
      }
      return true;
    },
  };
  // An element's own declarations, [name, value, …] in the order they apply.
  // (kept with the style's entries until it is written again: read, never changed)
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

  // Writes a style's text (its cssText, or its element's style attribute): its declarations are
  // replaced by the text's, and its element is marked in the properties whose values changed.
  function writeStyle(style, text) {
    if (rewriteStyle(style, text)) return;
    const el = style.__el;
    const stored = style.__p;
    const old = ownDeclarations(style);
    for (const key of Object.keys(style)) if (key !== "__p") delete style[key];
    for (const key of Object.keys(stored)) delete stored[key];
    // The declarations the overlay reads are the text's, noted here as they are read, where its
    // names read back as written (lower case, each once) and its values are not empty.
    let declared = [];
    for (const piece of text.split(";")) {
      const colon = piece.indexOf(":");
      const prop = colon < 0 ? "" : piece.slice(0, colon).trim();
      if (prop === "") continue;
      const v = piece.slice(colon + 1).trim();
      style[camel(prop)] = v;
      stored[prop] = v;
      if (declared === null) continue;
      const first = prop.charCodeAt(0);
      const digit = first >= 48 && first <= 57; // (a name like an index would be listed first)
      if (v === "" || prop.toLowerCase() !== prop || digit || declared.includes(prop)) declared = null;
      else declared.push(prop, v);
    }
    stored[DECLARED] = stored[WRITTEN] = declared;
    const now = ownDeclarations(style);
    let what = 0;
    for (let k = 0; k < old.length; k += 2) if (valueIn(now, old[k]) !== old[k + 1]) what |= styleMark(old[k]);
    for (let k = 0; k < now.length; k += 2) if (valueIn(old, now[k]) !== now[k + 1]) what |= styleMark(now[k]);
    if (what !== 0) bump(el, what);
  }
  // writeStyle where the style holds what the last writeStyle wrote and nothing since (each other
  // write lets its declarations go), and the text, in ASCII, names the same properties in the same
  // order, each once with a value: only the values that changed are written, the style's fields and
  // entries kept (a label moved by its cssText every frame); false, with nothing written, where it
  // isn't so.
  function rewriteStyle(style, text) {
    const stored = style.__p;
    const old = stored[DECLARED];
    if (old === null || old === undefined || old !== stored[WRITTEN]) return false;
    const now = nativeDeclared !== null ? nativeDeclared(text, old) : null;
    if (now === null) return false;
    let what = 0;
    for (let k = 0; k < now.length; k += 2) {
      const v = now[k + 1];
      if (v === old[k + 1]) continue;
      const prop = now[k];
      style[camel(prop)] = v;
      stored[prop] = v;
      what |= styleMark(prop);
    }
    stored[DECLARED] = stored[WRITTEN] = now;
    if (what !== 0) bump(style.__el, what);
    return true;
  }
  // (a style's text read against the names it held natively, KRColours.declared: rewriteStyle)
  const nativeDeclared = typeof global.KRColours === "object" && typeof global.KRColours.declared === "function" ?
    global.KRColours.declared : null;
  // Writes a style's cssText: its element then has a style attribute, empty or not.
  function writeCssText(style, text) {
    writeStyle(style, String(text));
    style.__el.attrs[STYLE_ATTR] = "";
  }
  // The value a name has in a list of declarations, or undefined.
  function valueIn(decls, name) {
    for (let k = 0; k < decls.length; k += 2) if (decls[k] === name) return decls[k + 1];
    return undefined;
  }
  // A style's declarations as text, as its cssText reads.
  function styleText(style) {
    const decls = ownDeclarations(style);
    let out = "";
    for (let k = 0; k < decls.length; k += 2) out += (k ? " " : "") + decls[k] + ": " + decls[k + 1] + ";";
    return out;
  }
  // (the Style under the proxy kept with the element, __inline, for the overlay to read the
  // place of a label moved every frame without the proxy's lookups)
  function makeStyle(el) {
    const inline = new Style(el);
    el.__inline = inline;
    return new Proxy(inline, styleTrap);
  }

  function El(tag) {
    const name = String(tag);
    this.tagName = this.nodeName = name.toUpperCase();
    this.localName = name.toLowerCase();
    this.nodeType = 1;
    this.childNodes = [];
    this.parentNode = null;
    this.attrs = Object.create(null);
    this.classList = new ClassList(this);
    this.dataset = Object.create(null);
    this.style = makeStyle(this);
    this.__on = null;
    this.__ch = 0;
    this.__round = 0;
  }

  function detach(node) {
    const parent = node.parentNode;
    if (!parent) return;
    const at = parent.childNodes.indexOf(node);
    if (at >= 0) parent.childNodes.splice(at, 1);
    node.parentNode = null;
    mark(parent, CHANGED.CHILDREN);
  }

  function asNode(v) {
    return v !== null && typeof v === "object" && (v.nodeType === 1 || v.nodeType === 3) ? v : new Text(v);
  }

  function emptyOut(el) {
    for (const child of el.childNodes) {
      child.parentNode = null;
      moved(child);
    }
    el.childNodes = [];
    bump(el, CHANGED.CHILDREN);
  }

  function textBelow(node) {
    if (node.nodeType === 3) return node.data;
    let out = "";
    for (const child of node.childNodes) out += textBelow(child);
    return out;
  }

  const elementChildren = (el) => el.childNodes.filter((n) => n.nodeType === 1);

  const splitWords = (v) => String(v).split(/\s+/).filter((w) => w !== "");

  // Every element below root (not root itself), in document order, that passes keep.
  function below(root, keep, first) {
    const found = [];
    const todo = root.childNodes.slice().reverse();
    while (todo.length) {
      const node = todo.pop();
      if (node.nodeType !== 1) continue;
      if (keep(node)) {
        found.push(node);
        if (first) break;
      }
      for (let i = node.childNodes.length - 1; i >= 0; i--) todo.push(node.childNodes[i]);
    }
    return found;
  }

  const ElP = El.prototype;
  Object.assign(ElP, Events, {
    appendChild(node) {
      detach(node);
      moved(node);
      node.__ch |= CHANGED.MATCH;
      this.childNodes.push(node);
      node.parentNode = this;
      bump(this, CHANGED.CHILDREN);
      return node;
    },
    removeChild(node) {
      const at = this.childNodes.indexOf(node);
      if (at >= 0) {
        this.childNodes.splice(at, 1);
        node.parentNode = null;
        moved(node);
        bump(this, CHANGED.CHILDREN);
      }
      return node;
    },
    insertBefore(node, ref) {
      if (ref === null || ref === undefined) return this.appendChild(node);
      detach(node);
      moved(node);
      node.__ch |= CHANGED.MATCH;
      const at = this.childNodes.indexOf(ref);
      if (at >= 0) this.childNodes.splice(at, 0, node);
      else this.childNodes.push(node);
      node.parentNode = this;
      bump(this, CHANGED.CHILDREN);
      return node;
    },
    replaceChildren(...nodes) {
      emptyOut(this);
      for (const n of nodes) this.appendChild(asNode(n));
    },
    append(...nodes) {
      for (const n of nodes) this.appendChild(asNode(n));
    },
    remove() {
      if (this.parentNode) this.parentNode.removeChild(this);
    },
    setAttribute(name, value) {
      const key = String(name).toLowerCase();
      const text = String(value);
      this.attrs[key] = text;
      bump(this, CHANGED.MATCH);
      if (key === MEDIA && this.tagName === STYLE_TAG) sheetVersion++;
      if (key === CLASS) {
        this.classList.a = splitWords(text);
      } else if (key.startsWith(DATA)) {
        this.dataset[camel(key.slice(DATA.length))] = text;
      } else if (key === STYLE_ATTR) {
        writeStyle(this.__inline, text);
      }
    },
    getAttribute(name) {
      const key = String(name).toLowerCase();
      if (key === CLASS) return this.className;
      if (key.startsWith(DATA)) {
        const field = camel(key.slice(DATA.length));
        return hasOwn(this.dataset, field) ? String(this.dataset[field]) : null;
      }
      if (key === STYLE_ATTR) {
        // (what the style holds as its cssText reads, as a script may have written it since)
        const text = styleText(this.__inline);
        if (text !== "") return text;
      }
      return key in this.attrs ? this.attrs[key] : null;
    },
    hasAttribute(name) {
      return this.getAttribute(name) !== null;
    },
    removeAttribute(name) {
      const key = String(name).toLowerCase();
      delete this.attrs[key];
      bump(this, CHANGED.MATCH);
      if (key === MEDIA && this.tagName === STYLE_TAG) sheetVersion++;
      if (key === CLASS) this.classList.a = [];
      else if (key === STYLE_ATTR) writeStyle(this.__inline, "");
      else if (key.startsWith(DATA)) delete this.dataset[camel(key.slice(DATA.length))];
    },
    focus() {
      doc.activeElement = this;
    },
    blur() {
      if (doc.activeElement === this) doc.activeElement = doc.body;
    },
    scrollIntoView() {},
    click() {
      this.dispatchEvent(new Event(CLICK));
    },
    getBoundingClientRect() {
      return { x: 0, y: 0, left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 };
    },
    querySelectorAll(sel) {
      const parsed = parseSel(sel);
      return below(this, (e) => matchSel(e, parsed, this), false);
    },
    querySelector(sel) {
      const parsed = parseSel(sel);
      const found = below(this, (e) => matchSel(e, parsed, this), true);
      return found.length ? found[0] : null;
    },
    getElementsByClassName(names) {
      const words = splitWords(names);
      return words.length ? this.querySelectorAll("." + words.join(".")) : [];
    },
    getElementsByTagName(tag) {
      return this.querySelectorAll(tag);
    },
    matches(sel) {
      return matchSel(this, parseSel(sel), null);
    },
    closest(sel) {
      const parsed = parseSel(sel);
      for (let e = this; e && e.nodeType === 1; e = e.parentNode) {
        if (matchSel(e, parsed, null)) return e;
      }
      return null;
    },
    contains(node) {
      for (let n = node; n; n = n.parentNode) if (n === this) return true;
      return false;
    },
  });

  const zero = () => 0;
  function getters(proto, table) {
    for (const name of Object.keys(table)) {
      const [get, set] = table[name];
      Object.defineProperty(proto, name, { get, set, configurable: true });
    }
  }
  function setText(v) {
    const kids = this.childNodes;
    const old = kids.length === 1 ? kids[0] : null;
    if (old !== null && old.nodeType === 3 && v !== "" && v !== null && v !== undefined) {
      const node = new Text(typeof v === "string" ? v : String(v));
      old.parentNode = null;
      node.parentNode = this;
      if (old.data === node.data) {
        // The text it holds written again (a label written every frame as it was): its node is a
        // new one, as in a browser, but nothing shown changes, so nothing is marked.
        kids[0] = node;
        return;
      }
      // Its one text put out for another (a damage number rewritten every frame): marked as
      // emptyOut marks it, without its walk (a text holds no style element).
      this.childNodes = [node];
      bump(this, CHANGED.CHILDREN);
      return;
    }
    emptyOut(this);
    if (v !== "" && v !== null && v !== undefined) {
      const node = new Text(v);
      node.parentNode = this;
      this.childNodes.push(node);
    }
  }
  getters(ElP, {
    id: [
      function () {
        return "id" in this.attrs ? this.attrs.id : "";
      },
      function (v) {
        this.attrs.id = String(v);
        bump(this, CHANGED.MATCH);
      },
    ],
    className: [
      function () {
        return this.classList.a.join(" ");
      },
      function (v) {
        this.classList.a = splitWords(v);
        bump(this, CHANGED.MATCH);
      },
    ],
    children: [
      function () {
        return elementChildren(this);
      },
    ],
    firstChild: [
      function () {
        return this.childNodes.length ? this.childNodes[0] : null;
      },
    ],
    lastChild: [
      function () {
        return this.childNodes.length ? this.childNodes[this.childNodes.length - 1] : null;
      },
    ],
    firstElementChild: [
      function () {
        return this.childNodes.find((n) => n.nodeType === 1) || null;
      },
    ],
    childElementCount: [
      function () {
        return elementChildren(this).length;
      },
    ],
    textContent: [
      function () {
        return textBelow(this);
      },
      setText,
    ],
    innerText: [
      function () {
        return textBelow(this);
      },
      setText,
    ],
    innerHTML: [
      function () {
        return this.childNodes.map(html).join("");
      },
      function (v) {
        const text = v === null || v === undefined ? "" : String(v);
        // (a text of no markup and no character reference is the one text node textContent puts:
        // a damage number written by innerHTML every frame is put out for another as that puts it)
        if (text.indexOf("<") < 0 && text.indexOf("&") < 0) {
          setText.call(this, text);
          return;
        }
        emptyOut(this);
        parseHTML(text, this);
      },
    ],
    outerHTML: [
      function () {
        return html(this);
      },
    ],
    hidden: [
      function () {
        return "hidden" in this.attrs;
      },
      function (v) {
        if (v) this.attrs.hidden = "";
        else delete this.attrs.hidden;
        bump(this, CHANGED.MATCH);
      },
    ],
    offsetWidth: [zero],
    offsetHeight: [zero],
    clientWidth: [zero],
    clientHeight: [zero],
  });

  // A canvas element: its size in pixels and the one context it may have.
  const CANVAS = "canvas";
  const TWO_D = "2d";
  const WEBGL = "webgl";

  function Canvas() {
    El.call(this, CANVAS);
    this.__w = 300;
    this.__h = 150;
    this.__ctx = null;
    this.__kind = null;
  }
  const CanvasP = (Canvas.prototype = Object.create(ElP));
  CanvasP.constructor = Canvas;

  function sizeSetter(field) {
    return function (v) {
      const n = Math.max(0, v | 0);
      if (n === this[field] && this.__kind !== TWO_D) return;
      this[field] = n;
      if (this.__ctx && typeof this.__ctx.__resize === "function") this.__ctx.__resize();
    };
  }
  getters(CanvasP, {
    width: [
      function () {
        return this.__w;
      },
      sizeSetter("__w"),
    ],
    height: [
      function () {
        return this.__h;
      },
      sizeSetter("__h"),
    ],
    clientWidth: [
      function () {
        return this.__w;
      },
    ],
    clientHeight: [
      function () {
        return this.__h;
      },
    ],
  });
  // The width and height attributes size the canvas as a browser does: a leading run of digits, or
  // the default size when there is none or the attribute goes.
  const CANVAS_SIZES = { width: 300, height: 150 };
  CanvasP.setAttribute = function (name, value) {
    ElP.setAttribute.call(this, name, value);
    const key = String(name).toLowerCase();
    if (hasOwn(CANVAS_SIZES, key)) {
      const digits = /^[\t\n\f\r ]*\+?(\d+)/.exec(String(value));
      this[key] = digits ? Number(digits[1]) : CANVAS_SIZES[key];
    }
  };
  CanvasP.removeAttribute = function (name) {
    ElP.removeAttribute.call(this, name);
    const key = String(name).toLowerCase();
    if (hasOwn(CANVAS_SIZES, key)) this[key] = CANVAS_SIZES[key];
  };
  CanvasP.getContext = function (kind, options) {
    const k = String(kind);
    const want = k === TWO_D ? TWO_D : k === WEBGL || k === "experimental-webgl" ? WEBGL : null;
    if (want === null) return null;
    if (this.__ctx) return this.__kind === want ? this.__ctx : null;
    this.__ctx =
      want === TWO_D ? new global.KRCanvas2D(this, options) : global.KRNullGL(this, options || {});
    this.__kind = want;
    return this.__ctx;
  };
  CanvasP.toDataURL = function () {
    return "data:,";
  };

  // ---- Selectors ------------------------------------------------------------------------------------

  // A parsed selector is a list of alternatives; an alternative is a list of steps
  // { child, c } where child says the step hangs off its left neighbour as a child (else as a
  // descendant) and c is a compound: { tag, id, classes, attrs, pseudos, never }.

  // Splits at runs of white space outside brackets, parentheses and quotes, walked by character
  // code and each token sliced whole (white space beyond ASCII told by the pattern).
  function tokens(text) {
    const out = [];
    let depth = 0;
    let quote = 0;
    let start = 0; // the token's first character
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (quote !== 0) {
        if (c === quote) quote = 0;
      } else if (c === 34 || c === 39) {
        if (depth > 0) quote = c;
      } else if (c === 91 || c === 40) {
        depth++;
      } else if ((c === 93 || c === 41) && depth > 0) {
        depth--;
      } else if (depth === 0 && (c === 62 || c === 32 || (c >= 9 && c <= 13) || (c > 127 && /\s/.test(text[i])))) {
        if (i > start) out.push(text.slice(start, i));
        if (c === 62) out.push(">");
        start = i + 1;
      }
    }
    if (text.length > start) out.push(text.slice(start));
    return out;
  }

  const NAME = /^[\w-]+/;
  const isLetterCode = (code) => (code | 32) >= 97 && (code | 32) <= 122; // [A-Za-z]
  // The end of the run of [\w-] in text from `from` on.
  function nameEnd(text, from) {
    let i = from;
    for (; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (!((c >= 97 && c <= 122) || (c >= 65 && c <= 90) || (c >= 48 && c <= 57) || c === 95 || c === 45)) break;
    }
    return i;
  }
  const FIRST_CHILD = "first-child";
  const LAST_CHILD = "last-child";
  const NOT = "not";
  const BRACKET = /^\s*([\w-]+)\s*(?:=\s*(?:"([^"]*)"|'([^']*)'|([^\s"']+))\s*)?$/;

  // The end of the bracket or parenthesis opened at `from`, or the text's length.
  function closing(text, from, open, close) {
    let depth = 0;
    let quote = "";
    for (let i = from; i < text.length; i++) {
      const ch = text[i];
      if (quote) {
        if (ch === quote) quote = "";
      } else if (ch === '"' || ch === "'") quote = ch;
      else if (ch === open) depth++;
      else if (ch === close && --depth === 0) return i;
    }
    return text.length;
  }

  function parseCompound(text) {
    const c = { tag: null, id: null, classes: [], attrs: [], pseudos: [], never: false };
    let i = 0;
    // (a tag: a letter, then letters, digits and dashes)
    if (isLetterCode(text.charCodeAt(0))) {
      i = 1;
      for (let code = text.charCodeAt(1); isLetterCode(code) || (code >= 48 && code <= 57) || code === 45; code = text.charCodeAt(++i));
      c.tag = text.slice(0, i).toUpperCase();
    }
    while (i < text.length) {
      const ch = text[i];
      if (ch === "#" || ch === ".") {
        const end = nameEnd(text, i + 1);
        if (end === i + 1) {
          i++;
          continue;
        }
        if (ch === "#") c.id = text.slice(i + 1, end);
        else c.classes.push(text.slice(i + 1, end));
        i = end;
      } else if (ch === "[") {
        const end = closing(text, i, "[", "]");
        const test = BRACKET.exec(text.slice(i + 1, end));
        if (test) {
          const value = test[2] !== undefined ? test[2] : test[3] !== undefined ? test[3] : test[4];
          c.attrs.push({ name: test[1], value: value === undefined ? null : value });
        }
        i = end + 1;
      } else if (ch === ":") {
        if (text[i + 1] === ":") {
          c.never = true;
          const name = NAME.exec(text.slice(i + 2));
          i += 2 + (name ? name[0].length : 0);
          continue;
        }
        const name = NAME.exec(text.slice(i + 1));
        if (!name) {
          i++;
          continue;
        }
        i += 1 + name[0].length;
        let arg = null;
        if (text[i] === "(") {
          const end = closing(text, i, "(", ")");
          arg = text.slice(i + 1, end);
          i = end + 1;
        }
        const kind = name[0].toLowerCase();
        if (kind === NOT) {
          const inner = parseSel(arg === null ? "" : arg);
          const first = inner.length && inner[0].length ? inner[0][0].c : null;
          c.pseudos.push({ kind, not: first });
        } else {
          c.pseudos.push({ kind });
        }
      } else {
        i++;
      }
    }
    return c;
  }

  function parseAlternative(text) {
    const steps = [];
    let child = false;
    for (const token of tokens(text.trim())) {
      if (token === ">") {
        child = true;
        continue;
      }
      steps.push({ child, c: parseCompound(token) });
      child = false;
    }
    return steps;
  }

  const parsedSelectors = new Map();
  function parseSel(text) {
    const key = String(text);
    let parsed = parsedSelectors.get(key);
    if (parsed) return parsed;
    parsed = key.split(",").map(parseAlternative);
    if (parsedSelectors.size >= 512) parsedSelectors.clear();
    parsedSelectors.set(key, parsed);
    return parsed;
  }

  function matchCompound(e, c) {
    if (c.never) return false;
    if (c.tag !== null && e.tagName !== c.tag) return false;
    if (c.id !== null && e.id !== c.id) return false;
    for (const name of c.classes) if (!e.classList.a.includes(name)) return false;
    for (const test of c.attrs) {
      const v = e.getAttribute(test.name);
      if (v === null || (test.value !== null && v !== test.value)) return false;
    }
    for (const p of c.pseudos) {
      if (p.kind === FIRST_CHILD || p.kind === LAST_CHILD) {
        const parent = e.parentNode;
        if (!parent) continue;
        const kids = elementChildren(parent);
        if (kids[p.kind === FIRST_CHILD ? 0 : kids.length - 1] !== e) return false;
      } else if (p.kind === NOT) {
        if (p.not !== null && matchCompound(e, p.not)) return false;
        if (p.not === null) return false;
      } else {
        return false;
      }
    }
    return true;
  }

  function matchAlternative(e, steps, root) {
    let k = steps.length - 1;
    if (k < 0 || !matchCompound(e, steps[k].c)) return false;
    let at = e;
    for (; k > 0; k--) {
      const want = steps[k - 1].c;
      if (steps[k].child) {
        const parent = at.parentNode;
        if (!parent || parent.nodeType !== 1 || parent === root || !matchCompound(parent, want)) {
          return false;
        }
        at = parent;
      } else {
        let up = at.parentNode;
        while (up && up.nodeType === 1 && up !== root && !matchCompound(up, want)) up = up.parentNode;
        if (!up || up.nodeType !== 1 || up === root) return false;
        at = up;
      }
    }
    return true;
  }

  function matchSel(e, parsed, root) {
    if (!e || e.nodeType !== 1) return false;
    for (const steps of parsed) if (matchAlternative(e, steps, root)) return true;
    return false;
  }

  // ---- HTML in and out ----------------------------------------------------------------------------------

  const ENTITIES = {
    amp: "&",
    lt: "<",
    gt: ">",
    quot: '"',
    apos: "'",
    rsquo: "\u2019",
    lsquo: "\u2018",
    rdquo: "\u201D",
    ldquo: "\u201C",
    nbsp: "\u00A0",
    middot: "\u00B7",
    times: "\u00D7",
    hellip: "\u2026",
    mdash: "\u2014",
    ndash: "\u2013",
    rarr: "\u2192",
    larr: "\u2190",
    uarr: "\u2191",
    darr: "\u2193",
    copy: "\u00A9",
    deg: "\u00B0",
    bull: "\u2022",
  };

  // A reference beyond the last code point gives the replacement character rather than failing.
  function codePoint(n) {
    return n <= 0x10ffff ? String.fromCodePoint(n) : "\uFFFD";
  }

  function unent(text) {
    if (text.indexOf("&") < 0) return text;
    return text.replace(/&(?:#[xX]([0-9a-fA-F]+)|#([0-9]+)|([A-Za-z]+));/g, (all, hex, dec, name) => {
      if (hex !== undefined) return codePoint(parseInt(hex, 16));
      if (dec !== undefined) return codePoint(parseInt(dec, 10));
      return hasOwn(ENTITIES, name) ? ENTITIES[name] : all;
    });
  }

  const VOID = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"]);
  const RAW = new Set(["script", "style", "textarea", "title"]);

  const START_TAG =
    /<([A-Za-z][\w-]*)((?:\s+[^\s"'>\/=]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s"'=<>`]+))?)*)\s*(\/?)>/y;
  const ATTRIBUTE = /\s+([^\s"'>\/=]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))?/g;
  const END_TAG = /<\/([A-Za-z][\w-]*)\s*>/y;
  const DOCTYPE = /<!(?:doctype|DOCTYPE)/y;

  // Where the close tag of a raw-text element begins, or -1.
  function rawEnd(s, from, name) {
    for (let at = s.indexOf("</", from); at >= 0; at = s.indexOf("</", at + 1)) {
      if (s.slice(at + 2, at + 2 + name.length).toLowerCase() === name) return at;
    }
    return -1;
  }

  function parseHTML(text, root) {
    const s = String(text);
    const stack = [root];
    const top = () => stack[stack.length - 1];
    let textFrom = 0;
    const flush = (end) => {
      if (end > textFrom) top().appendChild(new Text(unent(s.slice(textFrom, end))));
    };
    let p = s.indexOf("<");
    while (p >= 0) {
      let next = -1; // where the text resumes after an item found at p
      if (s.startsWith("<!--", p)) {
        const end = s.indexOf("-->", p + 4);
        if (end >= 0) next = end + 3;
      } else if (((DOCTYPE.lastIndex = p), DOCTYPE.test(s))) {
        const end = s.indexOf(">", p);
        if (end >= 0) next = end + 1;
      } else if (s[p + 1] === "/") {
        END_TAG.lastIndex = p;
        const m = END_TAG.exec(s);
        if (m) {
          flush(p);
          const tag = m[1].toUpperCase();
          for (let k = stack.length - 1; k > 0; k--) {
            if (stack[k].tagName === tag) {
              stack.length = k;
              break;
            }
          }
          textFrom = next = END_TAG.lastIndex;
        }
      } else {
        START_TAG.lastIndex = p;
        const m = START_TAG.exec(s);
        if (m) {
          flush(p);
          const el = doc.createElement(m[1]);
          ATTRIBUTE.lastIndex = 0;
          for (let a = ATTRIBUTE.exec(m[2]); a; a = ATTRIBUTE.exec(m[2])) {
            const raw = a[2] !== undefined ? a[2] : a[3] !== undefined ? a[3] : a[4];
            el.setAttribute(a[1], raw === undefined ? "" : unent(raw));
          }
          top().appendChild(el);
          next = START_TAG.lastIndex;
          if (RAW.has(el.localName)) {
            const close = rawEnd(s, next, el.localName);
            const gt = close >= 0 ? s.indexOf(">", close + 2 + el.localName.length) : -1;
            const inner = gt >= 0 ? s.slice(next, close) : s.slice(next);
            if (inner !== "") el.appendChild(new Text(inner));
            if (gt < 0) return;
            next = gt + 1;
          } else if (m[3] !== "/" && !VOID.has(el.localName)) {
            stack.push(el);
          }
          textFrom = next;
        }
      }
      if (next >= 0 && textFrom < next) {
        // a comment or doctype: the text before it is flushed and the item skipped
        flush(p);
        textFrom = next;
      }
      p = s.indexOf("<", next >= 0 ? next : p + 1);
    }
    flush(s.length);
  }

  const esc = (t) => String(t).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  const escAttr = (t) => esc(t).replace(/"/g, "&quot;");

  function html(node) {
    if (node.nodeType === 3) return esc(node.data);
    const name = node.localName;
    let out = "<" + name;
    if (node.classList.a.length) out += ' class="' + escAttr(node.classList.a.join(" ")) + '"';
    for (const key of Object.keys(node.attrs)) {
      if (key !== CLASS) out += " " + key + '="' + escAttr(node.getAttribute(key)) + '"';
    }
    for (const key of Object.keys(node.dataset)) {
      const attr = DATA + dashed(key);
      if (!(attr in node.attrs)) out += " " + attr + '="' + escAttr(node.dataset[key]) + '"';
    }
    out += ">";
    if (VOID.has(name)) return out;
    for (const child of node.childNodes) out += html(child);
    return out + "</" + name + ">";
  }

  // ---- The document -----------------------------------------------------------------------------------------

  const documentElement = new El("html");
  const head = new El("head");
  const body = new El("body");
  for (const part of [head, body]) {
    part.parentNode = documentElement;
    documentElement.childNodes.push(part);
  }

  const doc = Object.assign({}, Events, {
    nodeType: 9,
    hidden: false,
    visibilityState: "visible",
    readyState: "complete",
    title: "",
    activeElement: body,
    cookie: "",
    documentElement,
    head,
    body,
    fonts: { ready: Promise.resolve(), load: () => Promise.resolve([]) },
    __on: null,
    createElement(tag) {
      return String(tag).toLowerCase() === CANVAS ? new Canvas() : new El(tag);
    },
    createTextNode(text) {
      return new Text(text);
    },
    createDocumentFragment() {
      return new El("#fragment");
    },
    getElementById(id) {
      const want = String(id);
      if (documentElement.attrs.id === want) return documentElement;
      const found = below(documentElement, (e) => e.attrs.id === want, true);
      return found.length ? found[0] : null;
    },
    querySelector: (sel) => documentElement.querySelector(sel),
    querySelectorAll: (sel) => documentElement.querySelectorAll(sel),
    getElementsByClassName: (names) => documentElement.getElementsByClassName(names),
    getElementsByTagName: (tag) => documentElement.getElementsByTagName(tag),
    hasFocus: () => true,
  });

  // ---- The window ---------------------------------------------------------------------------------------------

  const clock = new global.KRClock(KR.now());
  clock.onError = report;

  // The window's own listeners, held apart from the document's.
  const listeners = Object.assign({ __on: null }, Events);

  function define(name, value) {
    Object.defineProperty(global, name, { value, writable: true, configurable: true, enumerable: false });
  }
  function getter(name, get) {
    Object.defineProperty(global, name, { get, configurable: true, enumerable: false });
  }

  // A console argument as text.
  function shown(v) {
    if (typeof v === "string") return v;
    if (v instanceof Error) return errorText(v);
    if (v !== null && typeof v === "object") {
      try {
        const json = JSON.stringify(v);
        if (json !== undefined) return json;
      } catch (e) {
        // falls back to the plain text below
      }
    }
    return plainText(v);
  }
  // Saying something never throws into the page, not even for a value whose every reading throws
  // (a revoked proxy, a stack or tag getter that throws).
  function show(v) {
    try {
      return shown(v);
    } catch (e) {
      return "(a value that can't be shown)";
    }
  }
  const say = (kind) => (...args) => KR.log(kind, args.map(show).join(" "));
  const nothing = () => {};
  const console = { trace: nothing, table: nothing, group: nothing, groupEnd: nothing };
  for (const kind of ["log", INFO, "debug", "warn", ERROR]) console[kind] = say(kind);

  const localStorage = {
    getItem(k) {
      const v = KR.kept(String(k));
      return v === null || v === undefined ? null : String(v);
    },
    // Past the kept values' quota the store stays as it was, and the page hears it as a browser's does.
    setItem(k, v) {
      const key = String(k);
      if (!KR.keep(key, String(v))) {
        throw new DOMException(
          `Failed to execute 'setItem' on 'Storage': Setting the value of '${key}' exceeded the quota.`,
          "QuotaExceededError",
        );
      }
    },
    removeItem(k) {
      KR.keep(String(k), null);
    },
    clear() {},
  };

  // ---- Controllers ----------------------------------------------------------------------------------------

  const PAD = 23;
  const PRESSED = 30 / 255;
  const DUAL_RUMBLE = "dual-rumble";
  const TRIGGER_RUMBLE = "trigger-rumble";
  const DUAL = [DUAL_RUMBLE];
  const BOTH = [DUAL_RUMBLE, TRIGGER_RUMBLE];
  const COMPLETE = "complete";
  const BUTTONS = 17;
  const AXES = 4;

  const padAt = [];
  const padWhich = [];

  // A value made a number within 0..most; anything not above 0 (NaN included) gives 0.
  function limit(v, most) {
    const n = Number(v);
    return n > 0 ? Math.min(n, most) : 0;
  }

  function Actuator(i) {
    this.__i = i;
    this.effects = DUAL;
  }
  Actuator.prototype.type = DUAL_RUMBLE;
  Actuator.prototype.playEffect = function (type, o) {
    if (!this.effects.includes(type)) {
      return Promise.reject(new TypeError("this controller has no " + type + " effect"));
    }
    const opts = o !== null && typeof o === "object" ? o : {};
    const triggers = type === TRIGGER_RUMBLE;
    KR.padRumble(
      this.__i,
      limit(opts.strongMagnitude, 1),
      limit(opts.weakMagnitude, 1),
      limit(opts.duration, 5000),
      triggers ? limit(opts.leftTrigger, 1) : 0,
      triggers ? limit(opts.rightTrigger, 1) : 0,
    );
    return Promise.resolve(COMPLETE);
  };
  Actuator.prototype.reset = function () {
    KR.padRumble(this.__i, 0, 0, 0, 0, 0);
    return Promise.resolve(COMPLETE);
  };

  function newPad(i) {
    const id = typeof KR.padId === "function" ? KR.padId(i) : undefined;
    const buttons = [];
    for (let b = 0; b < BUTTONS; b++) buttons.push({ pressed: false, touched: false, value: 0 });
    return {
      index: i,
      id: id === null || id === undefined ? "" : String(id),
      connected: true,
      mapping: "",
      timestamp: 0,
      axes: [0, 0, 0, 0],
      buttons,
      vibrationActuator: null,
      hapticActuators: [],
      __shake: null,
    };
  }

  function gamepads() {
    if (typeof KR.pads !== "function") return [];
    const n = KR.pads();
    const list = [];
    for (let i = 0; (i + 1) * PAD <= n.length; i++) {
      const at = i * PAD;
      const which = n[at];
      if (!which) {
        padAt[i] = null;
        padWhich[i] = 0;
        list.push(null);
        continue;
      }
      let pad = padAt[i];
      if (!pad || padWhich[i] !== which) {
        pad = padAt[i] = newPad(i);
        padWhich[i] = which;
      }
      pad.mapping = n[at + 1] !== 0 ? "standard" : "";
      pad.timestamp = KR.now();
      const shakes = typeof KR.padRumble === "function" && typeof KR.padShakes === "function" && KR.padShakes(i);
      if (shakes) {
        if (!pad.__shake) pad.__shake = new Actuator(i);
        const triggers = typeof KR.padTriggers === "function" && KR.padTriggers(i);
        pad.__shake.effects = triggers ? BOTH : DUAL;
        pad.vibrationActuator = pad.__shake;
      } else {
        pad.vibrationActuator = null;
      }
      for (let b = 0; b < BUTTONS; b++) {
        const value = n[at + 2 + b];
        const button = pad.buttons[b];
        button.value = value;
        button.pressed = value > PRESSED;
        button.touched = value > 0;
      }
      for (let a = 0; a < AXES; a++) pad.axes[a] = n[at + 2 + BUTTONS + a];
      list.push(pad);
    }
    return list;
  }

  const ENGLISH = "en";
  const navigator = {
    userAgent: "Mozilla/5.0 (Kestrune) " + (KR.platform || ""),
    platform: KR.platform || "",
    hardwareConcurrency: KR.cores || 4,
    deviceMemory: 8,
    language: ENGLISH,
    languages: [ENGLISH],
    maxTouchPoints: 0,
    onLine: true,
    getGamepads: gamepads,
    vibrate: () => false,
  };

  // ---- Location ---------------------------------------------------------------------------------------------

  const pageName = () => KR.page || "game";
  const hashText = () => (KR.hash ? "#" + KR.hash : "");
  const indexPath = () => "/kestrune/" + pageName() + "/index.html";
  function goTo(v) {
    KR.log(INFO, "the page asked to go to " + plainText(v));
  }
  const location = {
    protocol: "kestrune:",
    host: "",
    hostname: "",
    search: "",
    get pathname() {
      return indexPath();
    },
    get hash() {
      return hashText();
    },
    get href() {
      return "kestrune://" + indexPath() + hashText();
    },
    set href(v) {
      goTo(v);
    },
    reload() {
      KR.log(INFO, "the page asked to be loaded again");
    },
    assign: goTo,
    replace: goTo,
  };

  // ---- The game's own files -------------------------------------------------------------------------------

  function fetch(request) {
    const wanted = request !== null && request !== undefined && request.url !== undefined ? request.url : request;
    const u = String(wanted);
    let text;
    try {
      text = typeof KR.read === "function" ? KR.read(u) : undefined;
    } catch (e) {
      return Promise.reject(e); // fetch answers with a promise, whatever happens
    }
    if (/^[A-Za-z]+:/.test(u)) {
      return Promise.reject(new TypeError("Kestrune reads only the game's own files: " + u));
    }
    const found = typeof text === "string";
    return Promise.resolve({
      ok: found,
      status: found ? 200 : 404,
      url: u,
      text: () => Promise.resolve(found ? text : ""),
      json() {
        try {
          return Promise.resolve(JSON.parse(found ? text : "null"));
        } catch (e) {
          return Promise.reject(e);
        }
      },
    });
  }

  // ---- Base64 ------------------------------------------------------------------------------------------------

  const B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const B64_VALUE = new Map([...B64].map((c, i) => [c, i]));

  function atob(input) {
    let s = String(input).replace(/[\t\n\f\r ]/g, "");
    if (s.length % 4 === 0) s = s.replace(/==?$/, "");
    const bytes = [];
    let bits = 0;
    let held = 0;
    for (const c of s) {
      const v = B64_VALUE.get(c);
      if (v === undefined) throw new Error("atob: not base64");
      held = (held << 6) | v;
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        bytes.push((held >> bits) & 0xff);
        held &= (1 << bits) - 1;
      }
    }
    let out = "";
    for (let at = 0; at < bytes.length; at += 8192) {
      out += String.fromCharCode.apply(null, bytes.slice(at, at + 8192));
    }
    return out;
  }

  function btoa(input) {
    const s = String(input);
    for (let i = 0; i < s.length; i++) {
      if (s.charCodeAt(i) > 255) throw new Error("btoa: not one byte a character");
    }
    let out = "";
    for (let i = 0; i < s.length; i += 3) {
      const n = s.length - i;
      const a = s.charCodeAt(i);
      const b = n > 1 ? s.charCodeAt(i + 1) : 0;
      const c = n > 2 ? s.charCodeAt(i + 2) : 0;
      const word = (a << 16) | (b << 8) | c;
      out += B64[word >> 18] + B64[(word >> 12) & 63];
      out += n > 1 ? B64[(word >> 6) & 63] : "=";
      out += n > 2 ? B64[word & 63] : "=";
    }
    return out;
  }

  // ---- The globals ------------------------------------------------------------------------------------------

  define("window", global);
  define("self", global);
  define("globalThis", global);
  define("document", doc);
  define("Event", Event);
  define("KeyboardEvent", Event);
  define("CustomEvent", Event);
  define("addEventListener", (type, fn) => listeners.addEventListener(type, fn));
  define("removeEventListener", (type, fn) => listeners.removeEventListener(type, fn));
  define("dispatchEvent", (e) => listeners.dispatchEvent(e));
  define("setTimeout", (fn, ms, ...args) => clock.timer(fn, ms, args, false));
  define("setInterval", (fn, ms, ...args) => clock.timer(fn, ms, args, true));
  define("clearTimeout", (id) => clock.cancel(id));
  define("clearInterval", (id) => clock.cancel(id));
  define("requestAnimationFrame", (fn) => clock.frame(fn));
  define("cancelAnimationFrame", (id) => clock.unframe(id));
  // A callback that throws is reported like any other caught error, not lost in its promise.
  define("queueMicrotask", (fn) => {
    Promise.resolve().then(() => {
      try {
        fn();
      } catch (e) {
        report(e);
      }
    });
  });
  define("performance", { now: () => KR.now(), mark: nothing, measure: nothing });
  define("console", console);
  define("localStorage", localStorage);
  define("navigator", navigator);
  define("location", location);
  define("history", { replaceState: nothing, pushState: nothing, back: nothing });
  define("matchMedia", (q) => ({
    matches: false,
    media: q,
    addEventListener: nothing,
    removeEventListener: nothing,
    addListener: nothing,
    removeListener: nothing,
  }));
  define("getComputedStyle", (e) => e.style);
  define("fetch", fetch);
  define("HTMLCanvasElement", Canvas);
  define("HTMLElement", El);
  define("Element", El);
  define("Node", El);
  define("atob", atob);
  define("btoa", btoa);
  global.parent = global;
  global.top = global;
  getter("innerWidth", () => KR.screen()[0]);
  getter("innerHeight", () => KR.screen()[1]);
  getter("devicePixelRatio", () => KR.screen()[2]);
  getter("screen", () => {
    const [w, h, ratio] = KR.screen();
    const width = Math.round(w * ratio);
    const height = Math.round(h * ratio);
    return { width, height, availWidth: width, availHeight: height };
  });

  // ---- KRHost -----------------------------------------------------------------------------------------------

  // The page's HTML, its script elements already cut out.
  function putPage(markup) {
    const m = String(markup);
    const bodyTag = /<body(?=[\s\/>])/i.exec(m);
    const bodyOpen = bodyTag ? m.indexOf(">", bodyTag.index) : -1;
    let bodyText = null;
    if (bodyOpen >= 0) {
      let end = -1;
      for (const close of m.matchAll(/<\/body>/gi)) end = close.index;
      bodyText = m.slice(bodyOpen + 1, end > bodyOpen ? end : m.length);
    }
    const headTag = /<head(?=[\s\/>])/i.exec(m);
    const headOpen = headTag ? m.indexOf(">", headTag.index) : -1;
    const headClose = headOpen >= 0 ? m.slice(headOpen).search(/<\/head>/i) : -1;
    if (headClose >= 0) {
      parseHTML(m.slice(headOpen + 1, headOpen + headClose), head);
    } else if (bodyText !== null) {
      const before = m.slice(0, bodyTag.index);
      const styles = before.match(/<style[\s\S]*?<\/style>/gi);
      if (styles) parseHTML(styles.join(""), head);
    }
    parseHTML(bodyText !== null ? bodyText : m, body);
    const title = /<title>([^<]*)<\/title>/i.exec(m);
    if (title) doc.title = unent(title[1]);
  }

  const mouseAt = { x: 0, y: 0 };
  const WHEEL = "wheel";
  const CONTEXT_MENU = "contextmenu";
  const POINTER_KINDS = {
    down: ["pointerdown", "mousedown"],
    move: ["pointermove", "mousemove"],
    up: ["pointerup", "mouseup"],
    wheel: [WHEEL],
  };

  function pointer(kind, x, y, button, buttons, dx, dy) {
    const target = below(documentElement, (e) => e instanceof Canvas, true)[0] || doc.body || doc;
    const movementX = x - mouseAt.x;
    const movementY = y - mouseAt.y;
    mouseAt.x = x;
    mouseAt.y = y;
    if (!hasOwn(POINTER_KINDS, kind)) return false;
    const types = POINTER_KINDS[kind].slice();
    if (kind === "up") types.push(button === 2 ? CONTEXT_MENU : CLICK);
    let taken = false;
    for (const type of types) {
      const fields = {
        clientX: x, pageX: x, screenX: x, offsetX: x, x,
        clientY: y, pageY: y, screenY: y, offsetY: y, y,
        movementX, movementY, button, buttons,
      };
      if (type.startsWith("pointer") || type === CLICK || type === CONTEXT_MENU) fields.pointerType = "mouse";
      Object.assign(fields, {
        pointerId: 1, isPrimary: true, width: 1, height: 1,
        pressure: buttons ? 0.5 : 0,
        altKey: false, ctrlKey: false, metaKey: false, shiftKey: false,
        detail: 1, target,
      });
      if (kind === WHEEL) Object.assign(fields, { deltaX: dx || 0, deltaY: dy || 0, deltaZ: 0, deltaMode: 0, buttons });
      const e = new Event(type, fields);
      for (const to of [target, doc, listeners]) {
        to.dispatchEvent(e);
        if (e.stopped) break;
      }
      if (e.defaultPrevented) taken = true;
    }
    return taken;
  }

  const KRHost = {
    page: putPage,
    tick(now) {
      clock.tick(now, global);
      settleMarks();
      const menus = global.KRMenus;
      if (menus) {
        try {
          menus.frame();
        } catch (e) {
          report(e);
        }
      }
    },
    key(type, key, code, repeat) {
      const e = new Event(type, {
        key, code, repeat: !!repeat, altKey: false, ctrlKey: false, metaKey: false, shiftKey: false,
      });
      listeners.dispatchEvent(e);
      return e.defaultPrevented === true;
    },
    pad(type, i) {
      let pad;
      if (type === "gamepadconnected") {
        pad = gamepads()[i] || null;
      } else {
        pad = padAt[i] || null;
        if (pad) pad.connected = false;
      }
      return listeners.dispatchEvent(new Event(type, { gamepad: pad }));
    },
    event(type) {
      return listeners.dispatchEvent(new Event(type));
    },
    pointer,
    waiting: () => clock.waiting(),
    clock,
    get version() {
      return version;
    },
    get sheetVersion() {
      return sheetVersion;
    },
    settleMarks,
    CHANGED,
    PLACING,
    DECLARED,
    ownDeclarations,
    doc,
    El,
    Canvas,
    sel: parseSel,
    match: (e, parsed) => matchSel(e, parsed, null),
    // What an element must carry for a parsed selector to match it: "#" and an id, "." and a
    // class, a tag name, or "*" when any element may match.
    keyOf(parsed) {
      if (parsed.length !== 1 || parsed[0].length === 0) return "*";
      const c = parsed[0][parsed[0].length - 1].c;
      if (c.id !== null) return "#" + c.id;
      if (c.classes.length) return "." + c.classes[0];
      return c.tag !== null ? c.tag : "*";
    },
    matches: (e, text) => matchSel(e, parseSel(text), null),
  };
  define("KRHost", KRHost);
})(this);
