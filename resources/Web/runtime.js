// Korvessan's graphics runtime. Every graphic page gets it before its own
// scripts. The page declares itself with korvessan.graphic({ duration, words,
// render }); the host then draws it frame by frame through window.__korvessan.
// Time is the graphic's: the clocks and animation frames move only per frame.
(function () {
  'use strict';
  const setup = window.__korvessanSetup || { width: 0, height: 0, seed: 0, words: {} };
  const origin = location.origin;
  const errors = [];
  const consoleErrors = [];
  const internet = [];
  let declared = null;
  let resolveReady = null;
  const readyPromise = new Promise((resolve) => { resolveReady = resolve; });
  let shown = Object.assign({}, setup.words || {});
  let now = 0; // the graphic's time in seconds

  // Where a script came from, as a path inside the graphic's folder.
  function sourceOf(url) {
    if (typeof url !== 'string' || url === '') return '';
    const graphic = origin + '/graphic/';
    if (url.startsWith(graphic)) return decodeURIComponent(url.slice(graphic.length).split(/[?#]/)[0]);
    if (url.startsWith(origin + '/')) return decodeURIComponent(url.slice(origin.length + 1).split(/[?#]/)[0]);
    return url;
  }

  window.addEventListener('error', (event) => {
    if (!(event instanceof ErrorEvent)) return; // a file that didn't load: the host lists those
    errors.push({
      message: String(event.message || (event.error && event.error.message) || 'Script error.'),
      source: sourceOf(event.filename),
      line: Number.isInteger(event.lineno) ? event.lineno : 0,
      column: Number.isInteger(event.colno) ? event.colno : 0,
    });
  });
  window.addEventListener('unhandledrejection', (event) => {
    const reason = event.reason;
    errors.push({
      message: String(reason && reason.message ? reason.message : reason),
      source: '', line: 0, column: 0,
    });
  });
  document.addEventListener('securitypolicyviolation', (event) => {
    const address = String(event.blockedURI || '');
    if (/^(https?|wss?|ftp):/i.test(address) && !address.startsWith(origin)) internet.push(address);
  });
  const consoleError = console.error.bind(console);
  console.error = function (...parts) {
    consoleErrors.push(parts.map((p) => (p instanceof Error ? p.message : String(p))).join(' '));
    consoleError(...parts);
  };

  // The brand face, Archivo, from the runtime's fonts (Inter is the system's).
  const faces = [['100', '700'], ['112', '700'], ['120', '800'], ['122', '800'], ['125', '800']];
  if (window.FontFace && document.fonts) {
    for (const [width, weight] of faces) {
      const face = new FontFace('Archivo', `url('${origin}/fonts/Archivo-${width}-${weight}.ttf')`, { weight, stretch: `${width}%` });
      document.fonts.add(face);
    }
  }

  // Seeded randomness: the same name draws the same numbers on every render.
  function generator(seed) {
    let a = (seed >>> 0) || 0x9e3779b9;
    return function () {
      a = (a + 0x6d2b79f5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }
  Math.random = generator(setup.seed);

  // The clocks: Date and performance.now read the graphic's time.
  const RealDate = Date;
  const epoch = 1767225600000; // a fixed day, so no render carries today's date
  function KorvessanDate(...args) {
    if (!new.target) return new RealDate(epoch + now * 1000).toString();
    if (args.length === 0) return new RealDate(epoch + now * 1000);
    return new RealDate(...args);
  }
  KorvessanDate.prototype = RealDate.prototype;
  KorvessanDate.now = () => epoch + Math.round(now * 1000);
  KorvessanDate.parse = RealDate.parse;
  KorvessanDate.UTC = RealDate.UTC;
  window.Date = KorvessanDate;
  if (window.performance) {
    try {
      Object.defineProperty(window.performance, 'now', { value: () => now * 1000, configurable: true });
    } catch (e) { /* left as the browser's */ }
  }

  // Animation frames run once per frame, at the frame's time.
  let frameCallbacks = new Map();
  let nextFrameID = 1;
  window.requestAnimationFrame = (callback) => {
    const id = nextFrameID++;
    frameCallbacks.set(id, callback);
    return id;
  };
  window.cancelAnimationFrame = (id) => { frameCallbacks.delete(id); };

  function runFrameCallbacks() {
    const due = frameCallbacks;
    frameCallbacks = new Map();
    for (const callback of due.values()) {
      try { callback(now * 1000); } catch (e) { reportError(e); }
    }
  }

  function reportError(e) {
    const stackLine = (e && e.stack ? String(e.stack) : '').match(/(https?:\/\/[^\s)]+):(\d+):(\d+)/);
    errors.push({
      message: String(e && e.message ? e.message : e),
      source: stackLine ? sourceOf(stackLine[1]) : '',
      line: stackLine ? Number(stackLine[2]) : 0,
      column: stackLine ? Number(stackLine[3]) : 0,
    });
  }

  // CSS and Web Animations stand still at the graphic's time.
  function seekAnimations(t) {
    if (!document.getAnimations) return;
    for (const animation of document.getAnimations()) {
      try {
        animation.pause();
        animation.currentTime = t * 1000;
      } catch (e) { /* an animation without a timeline */ }
    }
  }

  const clamp = (v, lo = 0, hi = 1) => Math.min(hi, Math.max(lo, v));
  const lerp = (a, b, f) => a + (b - a) * f;
  const ease = {
    linear: (x) => clamp(x),
    in: (x) => { x = clamp(x); return x * x * x; },
    out: (x) => { x = clamp(x); return 1 - Math.pow(1 - x, 3); },
    inOut: (x) => { x = clamp(x); return x < 0.5 ? 4 * x * x * x : 1 - Math.pow(-2 * x + 2, 3) / 2; },
    spring: (x, bounce = 0.3) => {
      x = clamp(x);
      if (x === 0 || x === 1) return x;
      const damping = 6 + (1 - clamp(bounce)) * 6;
      return 1 - Math.exp(-damping * x) * Math.cos(x * Math.PI * (2 + bounce * 4));
    },
  };

  function words() {
    const out = {};
    if (!declared) return Object.assign(out, shown);
    for (const key of Object.keys(declared.words)) {
      out[key] = Object.prototype.hasOwnProperty.call(shown, key) ? shown[key] : declared.words[key].text;
    }
    return out;
  }

  function graphic(spec) {
    if (!spec || typeof spec !== 'object') throw new TypeError('korvessan.graphic needs { duration, words, render }.');
    if (typeof spec.render !== 'function') throw new TypeError('korvessan.graphic needs a render(t, words) function.');
    const fields = {};
    const given = spec.words && typeof spec.words === 'object' ? spec.words : {};
    for (const key of Object.keys(given)) {
      const f = given[key] || {};
      const field = { label: String(f.label != null ? f.label : key), text: String(f.text != null ? f.text : '') };
      if (typeof f.max === 'number') field.max = f.max;
      fields[key] = field;
    }
    declared = { duration: Number(spec.duration), words: fields, render: spec.render };
    resolveReady({ duration: declared.duration, words: fields });
    return declared;
  }

  // What the page shows: visible text, its box, its colours and what lies behind it.
  function colour(text) {
    const m = String(text || '').match(/rgba?\(([^)]+)\)/);
    if (!m) return null;
    const parts = m[1].split(/[\s,\/]+/).filter(Boolean).map(Number);
    if (parts.length < 3) return null;
    return [parts[0], parts[1], parts[2], parts.length > 3 ? parts[3] : 1];
  }

  function opacityOf(element) {
    let o = 1;
    for (let e = element; e && e.nodeType === 1; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (style.display === 'none') return 0;
      o *= Number(style.opacity);
    }
    return o;
  }

  function backingOf(element) {
    const out = [];
    for (let e = element; e && e.nodeType === 1; e = e.parentElement) {
      const style = getComputedStyle(e);
      const c = colour(style.backgroundColor);
      const o = opacityOf(e);
      if (c && c[3] * o > 0) out.push([c[0], c[1], c[2], c[3] * o]);
      if (c && c[3] * o >= 0.999) break;
    }
    return out;
  }

  function wordFor(element, text) {
    for (let e = element; e && e.nodeType === 1; e = e.parentElement) {
      if (e.hasAttribute('data-word')) return e.getAttribute('data-word');
    }
    const current = words();
    for (const key of Object.keys(current)) if (current[key] === text && text !== '') return key;
    return undefined;
  }

  function inspect() {
    const W = window.innerWidth;
    const H = window.innerHeight;
    const texts = [];
    const seen = new Set();
    const walker = document.createTreeWalker(document.body || document.documentElement, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.textContent || !node.textContent.trim()) continue;
      let element = node.parentElement;
      if (!element || ['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE'].includes(element.tagName)) continue;
      const worded = element.closest('[data-word]');
      if (worded) element = worded;
      if (seen.has(element)) continue;
      seen.add(element);
      const style = getComputedStyle(element);
      if (style.visibility === 'hidden') continue;
      const opacity = opacityOf(element);
      if (opacity <= 0) continue;
      const range = document.createRange();
      range.selectNodeContents(element);
      const box = range.getBoundingClientRect();
      if (box.width <= 0 || box.height <= 0) continue;
      if (box.right <= 0 || box.bottom <= 0 || box.left >= W || box.top >= H) continue;
      const text = (element.innerText || element.textContent || '').trim();
      if (!text) continue;
      const c = colour(style.color) || [0, 0, 0, 1];
      const entry = {
        text,
        x: box.left, y: box.top, width: box.width, height: box.height,
        fontSize: parseFloat(style.fontSize) || 0,
        color: [c[0], c[1], c[2], c[3] * opacity],
        backing: backingOf(element),
      };
      const word = wordFor(element, text);
      if (word !== undefined) entry.word = word;
      const own = element.getBoundingClientRect();
      if (box.left < -0.5 || box.top < -0.5 || box.right > W + 0.5 || box.bottom > H + 0.5) entry.overflow = 'picture';
      else if (element.scrollWidth > element.clientWidth + 1 && style.overflowX !== 'visible' && element.clientWidth > 0) entry.overflow = 'box';
      else if (element.scrollHeight > element.clientHeight + 1 && style.overflowY !== 'visible' && element.clientHeight > 0) entry.overflow = 'box';
      else if (own.width > 0 && (box.width > own.width + 1 || box.height > own.height + 1)) entry.overflow = 'box';
      texts.push(entry);
    }
    return { width: W, height: H, texts };
  }

  async function frame(t) {
    now = Number(t) || 0;
    runFrameCallbacks();
    seekAnimations(now);
    if (declared) {
      try {
        await declared.render(now, words());
      } catch (e) {
        reportError(e);
      }
    }
    seekAnimations(now);
    return now;
  }

  const host = {
    ready: () => readyPromise.then((d) => ({ duration: d.duration, words: d.words })),
    setWords: (given) => { shown = Object.assign({}, given || {}); },
    frame,
    report: () => ({ errors: errors.slice(), consoleErrors: consoleErrors.slice(), internet: internet.slice() }),
    inspect,
  };
  Object.defineProperty(window, '__korvessan', { value: host, writable: false, configurable: false });
  window.korvessan = {
    graphic, ease, clamp, lerp,
    random: (seed) => generator(seed === undefined ? setup.seed : seed),
    get width() { return setup.width; },
    get height() { return setup.height; },
    get seed() { return setup.seed; },
  };
})();
