//= Menus, and the options every game has
  // Takes from the files before: ctx, M3, mk, perfNow, pick, U (01_start.js); pad (03_controls.js);
  // badge, cutRect, font (08_font.js).
  // ---------------------------------------------------------------------------------------------
  // Menus: screens of items worked with the controller, the keys and taps, drawn in one look.

  const WHITE = 0, GREY = 1, GOLD = 2;
  const PANEL = 'rgba(12,8,18,0.93)', BORDER = '#3a2c44', BAND = 'rgba(255,154,60,0.16)';
  const EMBERS = ['#ff9a3c', '#ffd27a'];
  const PIP_FULL = String.fromCharCode(27), PIP_EMPTY = String.fromCharCode(28);

  function tiltItem() { return { t: 'TILT', k: 'tilt', vals: [0, 1], names: { 0: 'OFF', 1: 'ON' } }; }
  function canTilt() { return !!M3.tiltOption(); }
  function isOption(it) { return !!it && it.k !== undefined && Array.isArray(it.vals) && it.vals.length > 0; }
  function textOf(v, sc) { return typeof v === 'function' ? v(sc) : v; }

  class Menu {
    constructor(G, o) {
      this.G = G;
      this.o = o || {};
      this.o.screens = this.o.screens || {};
      this.at = null;
      this.i = 0;
      this.topAt = 0;
      this.list = [];
      this.dirty = true;
      this.panel = mk(G.w, G.h);
      this.pg = ctx(this.panel);
      this.box = { x: 0, y: 0, w: 0, h: 0 };
      this.lh = 12;
      this.itemsY = 0;
      this.backAt = null;
      this.values = this.o.values || G.opts;
      this.accent = this.o.accent || '#ff9a3c';
      this.touch = false;
      this.pad = false;
      this.spans = [];
    }

    screen() { return this.at === null ? null : this.o.screens[this.at] || null; }

    sound(name) {
      if (this.o.sound) this.o.sound(name);
      else if (this.G.synth) this.G.synth.play(name);
    }

    build(sc) {
      const items = sc.items;
      if (typeof items === 'function') return items(sc) || [];
      const list = Array.isArray(items) ? items.slice() : [];
      if (canTilt() && !list.some((it) => it.k === 'tilt')) {
        const at = list.findIndex((it) => it.k === 'pace');
        if (at >= 0) list.splice(at + 1, 0, tiltItem());
      }
      return list;
    }

    // The first item from i on (by d, wrapping) that isn't a gap.
    focusable(i, d) {
      const n = this.list.length;
      for (let k = 0; k < n; k++) {
        const j = (((i + d * k) % n) + n) % n;
        if (!this.list[j].gap) return j;
      }
      return 0;
    }

    show(name, i) {
      const sc = this.o.screens[name];
      if (!sc) return;
      if (name === this.o.top && this.at !== name) this.topAt = Math.max(1e-3, perfNow());
      this.at = name;
      this.list = this.build(sc);
      const n = this.list.length;
      this.i = n ? this.focusable(U.clamp(pick(i, pick(sc.start, 0)) | 0, 0, n - 1), 1) : 0;
      this.dirty = true;
    }

    refresh() {
      const sc = this.screen();
      if (!sc) return;
      this.list = this.build(sc);
      const n = this.list.length;
      this.i = n ? this.focusable(U.clamp(this.i, 0, n - 1), 1) : 0;
      this.dirty = true;
    }

    hide() {
      this.at = null;
      this.dirty = true;
    }

    top() { return this.at !== null && this.at === this.o.top ? this.topAt : 0; }

    move(d) {
      if (!this.list.length) return;
      const j = this.focusable(this.i + d, d < 0 ? -1 : 1);
      if (j === this.i) return;
      this.i = j;
      this.dirty = true;
      this.sound('move');
    }

    value(it) {
      const v = this.values[it.k];
      return v === undefined ? it.vals[0] : v;
    }

    valueText(it) {
      const v = this.value(it), vals = it.vals;
      if (it.names) return String(it.names[v] === undefined ? v : it.names[v]);
      if (typeof v === 'number' && vals.length > 5) {
        const last = Math.round(vals[vals.length - 1]), on = U.clamp(Math.round(v), 0, last);
        return PIP_FULL.repeat(on) + PIP_EMPTY.repeat(last - on);
      }
      return String(v);
    }

    // Steps an option by d: clamped, or wrapping.
    change(it, d, wrap) {
      const vals = it.vals, n = vals.length;
      let at = vals.indexOf(this.value(it));
      if (at < 0) at = 0;
      const to = wrap ? (((at + d) % n) + n) % n : U.clamp(at + d, 0, n - 1);
      if (to === at) return;
      const v = vals[to];
      if (this.values === this.G.opts) this.G.options({ [it.k]: v });
      else this.values[it.k] = v;
      if (it.k === 'tilt') this.tiltTo(v);
      this.dirty = true;
      this.sound('move');
      if (this.o.changed) this.o.changed(it.k, v, it);
    }

    // Tilt asked of the controller library; refused, the option falls back to off.
    tiltTo(v) {
      const P = pad(), t = P && P.touch;
      if (!t || !t.tilt) return;
      Promise.resolve(t.tilt(!!v)).then((on) => {
        if (v && !on) {
          this.values.tilt = 0;
          this.dirty = true;
        }
      }, () => {});
    }

    choose() {
      const it = this.list[this.i];
      if (!it || it.gap) return;
      if (isOption(it) && !it.act) {
        this.change(it, 1, true);
        return;
      }
      if (it.off) {
        this.sound('no');
        return;
      }
      this.sound('ok');
      if (this.o.choose) this.o.choose(it, this.at);
    }

    back() {
      const sc = this.screen();
      if (!sc || !sc.back) return false;
      this.sound('move');
      if (typeof sc.back === 'function') sc.back();
      else this.show(sc.back);
      return true;
    }

    // A controller or key button while a screen shows (then always taken; releases silently).
    button(b, how) {
      const sc = this.screen();
      if (!sc) return false;
      if (how === 'release') return true;
      const it = this.list[this.i];
      if (b === 'up' || b === 'down') {
        this.move(b === 'up' ? -1 : 1);
        return true;
      }
      if (b === 'left' || b === 'right') {
        const d = b === 'left' ? -1 : 1;
        if (isOption(it)) this.change(it, d, false);
        else if (sc.row) this.move(d);
        return true;
      }
      if (how !== 'press') return true;
      if (b === 'a' || b === 'start') this.choose();
      else if (b === 'b' || b === 'back') this.back();
      else if (sc.on) sc.on(b, it);
      return true;
    }

    // The panel into its own canvas, when something on it changed.
    render() {
      const G = this.G, sc = this.screen(), g = this.pg, W = G.w, H = G.h;
      g.clearRect(0, 0, W, H);
      this.dirty = false;
      this.backAt = null;
      if (!sc) return;
      const w = pick(sc.w, 236), title = textOf(sc.title, sc), subText = textOf(sc.sub, sc);
      const sub = subText ? font.wrap(subText, w - 24, 1) : [], lines = textOf(sc.lines, sc) || [], n = this.list.length;
      const head = 14 + (title ? 20 : 0) + (sub.length ? 10 * sub.length + 4 : 0) + (lines.length ? 10 * lines.length + 6 : 0) + 22;
      const lh = this.touch && head + 17 * n <= H - 8 ? 17 : 12, h = head + lh * n;
      const x = Math.round((W - w) / 2), y = Math.max(6, Math.round(sc.y !== undefined ? sc.y : (H - h) / 2));
      this.box.x = x;
      this.box.y = y;
      this.box.w = w;
      this.box.h = h;
      this.lh = lh;
      // The panel with cut corners, its border and accent ticks at two corners.
      g.fillStyle = PANEL;
      g.fillRect(x + 2, y, w - 4, 1);
      g.fillRect(x + 1, y + 1, w - 2, 1);
      g.fillRect(x, y + 2, w, h - 4);
      g.fillRect(x + 1, y + h - 2, w - 2, 1);
      g.fillRect(x + 2, y + h - 1, w - 4, 1);
      g.fillStyle = BORDER;
      g.fillRect(x + 2, y, w - 4, 1);
      g.fillRect(x + 2, y + h - 1, w - 4, 1);
      g.fillRect(x, y + 2, 1, h - 4);
      g.fillRect(x + w - 1, y + 2, 1, h - 4);
      for (const [cx, cy] of [[x + 1, y + 1], [x + w - 2, y + 1], [x + 1, y + h - 2], [x + w - 2, y + h - 2]]) g.fillRect(cx, cy, 1, 1);
      g.fillStyle = this.accent;
      g.fillRect(x + 3, y + 3, 6, 1);
      g.fillRect(x + 3, y + 4, 1, 5);
      g.fillRect(x + w - 9, y + h - 4, 6, 1);
      g.fillRect(x + w - 4, y + h - 9, 1, 5);
      let cur = y + 8;
      if (title) {
        font.center(g, title, x + w / 2, cur, font.colour(this.accent), 2);
        cur += 20;
      }
      if (sub.length) {
        for (const s of sub) {
          font.center(g, s, x + w / 2, cur, GREY, 1, false);
          cur += 10;
        }
        cur += 4;
      }
      if (lines.length) {
        for (const [label, val, col] of lines) {
          font.shadow(g, label, x + 14, cur, GREY, 1);
          const v = String(pick(val, ''));
          font.shadow(g, v, x + w - 14 - font.width(v), cur, pick(col, WHITE), 1);
          cur += 10;
        }
        cur += 6;
      }
      this.itemsY = cur;
      this.spans.length = 0;
      for (let k = 0; k < n; k++) {
        const it = this.list[k], ry = cur + k * lh, ty = ry + ((lh - 7) >> 1), on = k === this.i;
        this.spans.push(null);
        if (it.gap) {
          if (it.t) font.shadow(g, it.t, x + 14, ty, GREY, 1);
          continue;
        }
        if (on) {
          g.fillStyle = BAND;
          g.fillRect(x + 4, ry, w - 8, lh);
          g.fillStyle = this.accent;
          g.fillRect(x + 4, ry, 2, lh);
        }
        font.shadow(g, it.t, x + 14, ty, on ? GOLD : it.off ? GREY : WHITE, 1);
        if (isOption(it)) {
          const v = '\u25c0 ' + this.valueText(it) + ' \u25b6', vw = font.width(v), vx = x + w - 14 - vw;
          font.shadow(g, v, vx, ty, on ? GOLD : WHITE, 1);
          this.spans[k] = [vx, vx + vw];
        } else if (it.sub !== undefined && it.sub !== null) {
          const s = String(it.sub);
          font.shadow(g, s, x + w - 14 - font.width(s), ty, pick(it.subCol, GREY), 1);
        }
      }
      this.foot(g, sc, x, y + h - 14, w);
    }

    foot(g, sc, x, fy, w) {
      const it = this.list[this.i], option = isOption(it) && !it.act, back = !!sc.back;
      if (this.touch) {
        font.shadow(g, option ? 'TAP \u25c0 \u25b6 TO CHANGE' : 'TAP TO CHOOSE', x + 14, fy, GREY, 1);
        if (back) {
          const t = '\u25c0 BACK', tw = font.width(t), bx = x + w - 14 - tw;
          g.fillStyle = '#2a2236';
          cutRect(g, bx - 3, fy - 2, tw + 6, 11);
          font.text(g, t, bx, fy, WHITE, 1);
          this.backAt = { x: bx - 7, y: fy - 10, w: tw + 14, h: 27 };
        }
        return;
      }
      let cx = x + 14;
      if (option) {
        cx = font.shadow(g, '\u25c0 \u25b6', cx, fy, WHITE, 1) + 3;
        cx = font.shadow(g, 'CHANGE', cx, fy, GREY, 1) + 8;
      } else {
        cx = badge(g, this.G, 'a', cx, fy - 1);
        cx = font.shadow(g, 'CHOOSE', cx, fy, GREY, 1) + 8;
      }
      if (back) {
        cx = badge(g, this.G, 'b', cx, fy - 1);
        cx = font.shadow(g, 'BACK', cx, fy, GREY, 1) + 8;
      }
      const hint = textOf(sc.hint, sc);
      if (hint) font.shadow(g, hint, cx, fy, GREY, 1);
    }

    draw(g) {
      if (this.at === null) return;
      const P = pad(), touch = !!(P && P.touch && P.touch.shown), connected = !!(this.G.input && this.G.input.pad());
      if (touch !== this.touch || connected !== this.pad) {
        this.touch = touch;
        this.pad = connected;
        this.dirty = true;
      }
      if (this.dirty) this.render();
      g.drawImage(this.panel, 0, 0);
      if (!this.list.length) return;
      g.fillStyle = EMBERS[(Math.floor(this.G.frame / 8) & 1)];
      g.fillRect(this.box.x + 8, this.itemsY + this.i * this.lh + ((this.lh - 3) >> 1), 2, 3);
    }

    // A tap at picture pixels: Back, or outside the panel, goes back; a row is focused and chosen,
    // or an option's value is changed (back one from 6 px left of the value to its middle).
    tap(x, y) {
      const sc = this.screen();
      if (!sc) return false;
      const b = this.box, a = this.backAt;
      if (sc.back && a && x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h) {
        this.back();
        return true;
      }
      if (x < b.x || x >= b.x + b.w || y < b.y || y >= b.y + b.h) {
        if (sc.back) this.back();
        return true;
      }
      const k = Math.floor((y - this.itemsY) / this.lh);
      if (k < 0 || k >= this.list.length || this.list[k].gap) return true;
      const it = this.list[k];
      if (k !== this.i) {
        this.i = k;
        this.dirty = true;
      }
      if (isOption(it) && !it.act) {
        const v = this.spans[k];
        this.change(it, v && x >= v[0] - 6 && x <= (v[0] + v[1]) / 2 ? -1 : 1, true);
      } else {
        this.choose();
      }
      return true;
    }
  }

  // The options every game on the engine has, then tilt where the device can tilt, then extra.
  function optionItems(extra) {
    const upTo = (n) => Array.from({ length: n + 1 }, (v, i) => i);
    const items = [
      { t: 'MUSIC', k: 'music', vals: upTo(10) },
      { t: 'SOUNDS', k: 'sound', vals: upTo(10) },
      { t: 'RUMBLE', k: 'rumble', vals: [0, 1], names: { 0: 'OFF', 1: 'ON' } },
      { t: 'SCREEN SHAKE', k: 'shake', vals: [0, 1, 2], names: { 0: 'OFF', 1: 'GENTLE', 2: 'FULL' } },
      { t: 'LOOK', k: 'fx', vals: ['auto', 'rich', 'full', 'light'], names: { auto: 'FOR THIS BOX', rich: 'RICH', full: 'FULL', light: 'LIGHT' } },
      { t: 'FRAMES', k: 'pace', vals: ['auto', '60', '30'], names: { auto: 'FOR THIS BOX', 60: 'SMOOTHEST, 60', 30: 'STEADY 30' } },
    ];
    if (canTilt()) items.push(tiltItem());
    return items.concat(extra || []);
  }

