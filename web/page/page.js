// The page around the browser build of Wobble Zoo.
//
// It checks what the browser can do, makes sure only one tab of the game
// plays, downloads the program's files with true progress, mounts the
// game's store (kept in IndexedDB) before the program starts, keeps the
// canvas sharp at the screen's pixel density, unlocks sound on the first
// touch, turns the phone's Back key into Escape, gives full screen on F11 or
// Alt+Enter, and keeps the browser's own gestures (scrolling, zoom, the
// long-press menu, text selection) off the game.
//
// What the program calls is window.wobble (also Module.wobble); web/README.md
// lists it. index.html gives window.wobbleBuild: the program's name, the
// exact size of each of its files and the build's id.
(function () {
  'use strict';

  var build = window.wobbleBuild || {};
  var canvas = document.getElementById('canvas');
  var screenEl = document.getElementById('screen');
  var cardEl = screenEl.querySelector('.card');
  var loadingEl = screenEl.querySelector('.loading');
  var fillEl = screenEl.querySelector('.fill');
  var statusEl = screenEl.querySelector('.status');
  var detailEl = screenEl.querySelector('.detail');
  var messageEl = screenEl.querySelector('.message');
  var messageTextEl = screenEl.querySelector('.text');
  var actionEl = screenEl.querySelector('.action');
  var noticeEl = document.getElementById('notice');
  var STORE_PATH = build.storePath || '/save';
  var LANGUAGE_KEY = 'wobble-zoo.language';

  // --- texts ---------------------------------------------------------------
  var TEXTS = {
    ru: {
      loading: 'Загрузка...',
      starting: 'Запуск...',
      megabytes: '{0} из {1} МБ',
      'no-wasm': 'Этот браузер не может запустить игру: в нём нет WebAssembly. Откройте страницу в современном браузере.',
      'no-webgl': 'Этот браузер не может нарисовать игру: WebGL выключен или недоступен. Включите аппаратное ускорение в настройках браузера или откройте страницу в другом браузере.',
      'no-storage': 'Браузер не даёт странице хранить данные: прогресс пропадёт, когда вы уйдёте. Разрешите данные сайта в настройках браузера или играйте без сохранения.',
      'play-unsaved': 'Играть без сохранения',
      'other-tab': 'Wobble Zoo уже открыта в другой вкладке. Играйте там или закройте ту вкладку — игра начнётся здесь.',
      'lost-tab': 'Игра продолжается в другой вкладке.',
      'load-failed': 'Не удалось загрузить файлы игры. Проверьте подключение и попробуйте ещё раз.',
      'try-again': 'Попробовать снова',
      crashed: 'Что-то пошло не так, и игра остановилась. Перезагрузите страницу: ваш прогресс сохранён.',
      reload: 'Перезагрузить',
      goodbye: 'Спасибо за игру! Теперь эту вкладку можно закрыть.',
      'play-again': 'Играть снова',
      'no-fullscreen': 'Этот браузер не даёт перейти в полноэкранный режим.',
      'save-failed': 'Не удалось сохранить прогресс: хранилище браузера переполнено или недоступно.'
    },
    en: {
      loading: 'Loading...',
      starting: 'Starting...',
      megabytes: '{0} of {1} MB',
      'no-wasm': 'This browser cannot run the game: it has no WebAssembly. Open the page in an up-to-date browser.',
      'no-webgl': 'This browser cannot draw the game: WebGL is turned off or not available. Turn on hardware acceleration in the browser\'s settings, or open the page in another browser.',
      'no-storage': 'This browser does not let the page keep data, so your progress would be lost when you leave. Allow site data for this page in the browser\'s settings, or play without saving.',
      'play-unsaved': 'Play without saving',
      'other-tab': 'Wobble Zoo is already open in another tab. Play there, or close that tab and the game starts here.',
      'lost-tab': 'The game goes on in another tab.',
      'load-failed': 'The game\'s files could not be loaded. Check the connection and try again.',
      'try-again': 'Try again',
      crashed: 'Something went wrong and the game stopped. Reload the page: your progress is kept.',
      reload: 'Reload',
      goodbye: 'Thanks for playing! You can close this tab now.',
      'play-again': 'Play again',
      'no-fullscreen': 'This browser does not allow full screen here.',
      'save-failed': 'Progress could not be saved: the browser\'s storage is full or unavailable.'
    },
    tr: {
      loading: 'Yükleniyor...',
      starting: 'Başlatılıyor...',
      megabytes: '{0} / {1} MB',
      'no-wasm': 'Bu tarayıcı oyunu çalıştıramıyor: WebAssembly desteği yok. Sayfayı güncel bir tarayıcıda açın.',
      'no-webgl': 'Bu tarayıcı oyunu çizemiyor: WebGL kapalı ya da kullanılamıyor. Tarayıcı ayarlarından donanım hızlandırmayı açın ya da sayfayı başka bir tarayıcıda açın.',
      'no-storage': 'Bu tarayıcı sayfanın veri saklamasına izin vermiyor; ayrıldığınızda ilerlemeniz kaybolur. Tarayıcı ayarlarından bu sayfa için site verilerine izin verin ya da kaydetmeden oynayın.',
      'play-unsaved': 'Kaydetmeden oyna',
      'other-tab': 'Wobble Zoo başka bir sekmede zaten açık. Orada oynayın ya da o sekmeyi kapatın; oyun burada başlar.',
      'lost-tab': 'Oyun başka bir sekmede sürüyor.',
      'load-failed': 'Oyunun dosyaları yüklenemedi. Bağlantınızı denetleyip yeniden deneyin.',
      'try-again': 'Yeniden dene',
      crashed: 'Bir şeyler ters gitti ve oyun durdu. Sayfayı yeniden yükleyin: ilerlemeniz korunuyor.',
      reload: 'Yeniden yükle',
      goodbye: 'Oynadığınız için teşekkürler! Bu sekmeyi artık kapatabilirsiniz.',
      'play-again': 'Yeniden oyna',
      'no-fullscreen': 'Bu tarayıcı burada tam ekrana izin vermiyor.',
      'save-failed': 'İlerleme kaydedilemedi: tarayıcının depolama alanı dolu ya da kullanılamıyor.'
    }
  };

  function safeLocal(fn, fallback) {
    try { return fn(window.localStorage); } catch (e) { return fallback; }
  }

  // The game's own rule: the saved choice, else the system's language
  // (Russian for ru, uk and be; Turkish for tr; English otherwise).
  function pickLanguage() {
    var saved = safeLocal(function (s) { return s.getItem(LANGUAGE_KEY); }, null);
    if (saved && TEXTS[saved]) return saved;
    var sys = ((navigator.languages && navigator.languages[0]) || navigator.language || 'en').toLowerCase().split('-')[0];
    if (sys === 'ru' || sys === 'uk' || sys === 'be') return 'ru';
    if (sys === 'tr') return 'tr';
    return 'en';
  }

  var language = pickLanguage();
  document.documentElement.lang = language;

  function text(id, args) {
    var s = (TEXTS[language] && TEXTS[language][id]) || TEXTS.en[id] || id;
    (args || []).forEach(function (a, i) { s = s.replace('{' + i + '}', a); });
    return s;
  }

  // --- the API the program uses ---------------------------------------------
  var wobble = window.wobble = {
    build: build,
    phase: 'checking',
    phases: [],
    message: null,
    errors: [],
    milestones: {},
    progress: { loaded: 0, total: 0, history: [] },
    onBack: null,
    onLockLost: null,
    milestone: function (name) {
      if (!(name in wobble.milestones)) wobble.milestones[name] = performance.now();
      return wobble.milestones[name];
    },
    setLanguage: function (code) {
      if (!TEXTS[code]) return;
      language = code;
      document.documentElement.lang = code;
      safeLocal(function (s) { s.setItem(LANGUAGE_KEY, code); });
      renderTexts();
    },
    language: function () { return language; },
    notice: function (idOrText, seconds) { showNotice(TEXTS.en[idOrText] ? text(idOrText) : idOrText, seconds); },
    fail: function (kind, detail) { fail(kind, detail); },
    leave: function () { return leave(); },
    // The game's state as the program tells it (scene, language, open
    // windows, score, collection, field), one fact a line; null before it runs.
    state: function () {
      var M = window.Module;
      if (!M || !M._wobble_state || !M.UTF8ToString || wobble.phase !== 'running') return null;
      return M.UTF8ToString(M._wobble_state());
    },
    toggleFullscreen: function () { return toggleFullscreen(); },
    canvasSize: function () {
      var r = canvas.getBoundingClientRect();
      return { cssWidth: r.width, cssHeight: r.height, dpr: window.devicePixelRatio || 1,
               width: canvas.width, height: canvas.height };
    }
  };

  function setPhase(phase) {
    wobble.phase = phase;
    wobble.phases.push(phase);
    wobble.milestone('phase-' + phase);
  }
  wobble.milestone('page');
  setPhase('checking');

  // --- layout ---------------------------------------------------------------
  // The canvas is the whole window; its pixels follow its CSS size times the
  // screen's pixel density, so the picture stays sharp. The program's SDL
  // does the same on every resize event; when only the density changes (a
  // window moved to another screen, the page zoomed) no resize comes, so the
  // page sends one itself.
  function layout() {
    var dpr = window.devicePixelRatio || 1;
    var r = canvas.getBoundingClientRect();
    var w = Math.max(1, Math.floor(r.width * dpr));
    var h = Math.max(1, Math.floor(r.height * dpr));
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    var vw = window.innerWidth, vh = window.innerHeight;
    var cardW = Math.min(vw, vh * 9 / 16);
    cardEl.style.setProperty('--u', (cardW / 1080) + 'px');
  }

  // Checked once a frame: browsers tell of a density change (a window moved
  // to another screen, the page zoomed) in different ways or not at all.
  var lastDensity = window.devicePixelRatio || 1;
  function checkDensity() {
    var dpr = window.devicePixelRatio || 1;
    if (dpr === lastDensity) return;
    lastDensity = dpr;
    window.dispatchEvent(new Event('resize'));
  }
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', function () {
    // Some phones report the new size only after the turn has finished.
    layout();
    setTimeout(function () { window.dispatchEvent(new Event('resize')); }, 250);
  });
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);
  layout();

  // --- the browser's own gestures are kept off the game ---------------------
  // Scrolling, zoom by pinch or double tap and text selection are off in
  // the style sheet (touch-action, user-select); the long-press and right-
  // click menu is cancelled here. Safari also pinches through gesture events
  // of its own and bounces a page that a finger drags: both are cancelled.
  function prevent(e) { e.preventDefault(); }
  document.addEventListener('contextmenu', prevent);
  document.addEventListener('gesturestart', prevent, { passive: false });
  document.addEventListener('gesturechange', prevent, { passive: false });
  document.addEventListener('touchmove', function (e) { if (e.cancelable) e.preventDefault(); }, { passive: false });

  // --- keys -----------------------------------------------------------------
  // F11 and Alt+Enter toggle full screen, as in the desktop window; the
  // program never sees them. Keys the game has no use for (the other
  // function keys, Ctrl and Meta chords) go to the browser untouched: the
  // program would cancel them, and F5 or Ctrl+R should still reload.
  function isFullscreenKey(e) {
    return (e.key === 'F11' && !e.altKey && !e.ctrlKey && !e.metaKey) ||
           (e.key === 'Enter' && e.altKey && !e.ctrlKey && !e.metaKey);
  }
  function isBrowserKey(e) {
    return /^F([1-9]|1[0-2])$/.test(e.key) || e.ctrlKey || e.metaKey;
  }
  function onKey(e) {
    if (isFullscreenKey(e)) {
      e.preventDefault();
      e.stopPropagation();
      if (e.type === 'keydown' && !e.repeat) toggleFullscreen();
    } else if (isBrowserKey(e)) {
      e.stopPropagation();
    }
  }
  document.addEventListener('keydown', onKey, true);
  document.addEventListener('keyup', onKey, true);

  // --- full screen ------------------------------------------------------------
  function fullscreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }
  function toggleFullscreen() {
    var el = document.documentElement;
    if (fullscreenElement()) {
      var exit = document.exitFullscreen || document.webkitExitFullscreen;
      return Promise.resolve(exit && exit.call(document)).then(function () { return false; }, function () { return false; });
    }
    var request = el.requestFullscreen || el.webkitRequestFullscreen;
    if (!request) {
      showNotice(text('no-fullscreen'));
      return Promise.resolve(false);
    }
    var asked;
    try {
      asked = request.call(el, { navigationUI: 'hide' });
    } catch (e) {
      asked = Promise.reject(e);
    }
    return Promise.resolve(asked).then(function () {
      // A phone in full screen may keep the game upright; a refusal is fine.
      if (screen.orientation && screen.orientation.lock) screen.orientation.lock('portrait').catch(function () {});
      return true;
    }, function () {
      showNotice(text('no-fullscreen'));
      return false;
    });
  }
  wobble.isFullscreen = function () { return !!fullscreenElement(); };

  // --- sound -------------------------------------------------------------------
  // Browsers start every audio context suspended until the player has touched
  // the page. The page keeps the contexts the program makes (SDL makes its own)
  // and resumes them on a touch, a click or a key.
  var audioContexts = [];
  ['AudioContext', 'webkitAudioContext'].forEach(function (name) {
    var Original = window[name];
    if (typeof Original !== 'function') return;
    var Tracked = function (options) {
      var ctx = options === undefined ? new Original() : new Original(options);
      audioContexts.push(ctx);
      if (userActivated) resumeAudio();
      return ctx;
    };
    Tracked.prototype = Original.prototype;
    window[name] = Tracked;
  });
  var userActivated = false;
  function resumeAudio() {
    audioContexts.forEach(function (ctx) {
      if (ctx.state === 'running' || ctx.state === 'closed') return;
      var resumed = ctx.resume();
      if (resumed && resumed.catch) resumed.catch(function () {});
      // Older mobile browsers unlock only once a sound has been started in
      // the touch's own handler: a silent sample does it.
      try {
        var src = ctx.createBufferSource();
        src.buffer = ctx.createBuffer(1, 1, ctx.sampleRate || 44100);
        src.connect(ctx.destination);
        src.start(0);
      } catch (e) { /* not needed where resume() is enough */ }
    });
  }
  wobble.audio = {
    contexts: audioContexts,
    state: function () {
      if (!audioContexts.length) return 'none';
      return audioContexts.every(function (c) { return c.state === 'running'; }) ? 'running' : audioContexts[0].state;
    },
    unlock: resumeAudio
  };

  // --- the phone's Back key ------------------------------------------------------
  // A guard entry in the page's history: Back lands on the page below it, and
  // the page puts the guard back and hands the game an Escape, as the phone's
  // Back key is on the desktop. Browsers skip entries added before the player
  // has touched the page, so the guard comes with the first touch.
  var leaving = false;
  function armBackGuard() {
    if (leaving || (history.state && history.state.wobbleGuard)) return;
    try { history.pushState({ wobbleGuard: true }, '', location.href); } catch (e) { /* no history here */ }
  }
  function sendKey(key, code, keyCode) {
    ['keydown', 'keyup'].forEach(function (type) {
      var e = new KeyboardEvent(type, { key: key, code: code, bubbles: true, cancelable: true });
      Object.defineProperty(e, 'keyCode', { get: function () { return keyCode; } });
      Object.defineProperty(e, 'which', { get: function () { return keyCode; } });
      document.dispatchEvent(e);
    });
  }
  window.addEventListener('popstate', function () {
    if (leaving) return;
    armBackGuard();
    if (wobble.phase !== 'running') return;
    if (typeof wobble.onBack === 'function' && wobble.onBack()) return;
    sendKey('Escape', 'Escape', 27);
  });

  // --- the first touch ---------------------------------------------------------------
  var persistAsked = false;
  function onGesture(e) {
    if (e.type === 'keydown' && e.key === 'Escape') return;  // not a gesture to browsers
    userActivated = true;
    resumeAudio();
    armBackGuard();
    if (!persistAsked && wobble.store.kind === 'idb' && navigator.storage && navigator.storage.persist) {
      // Asks the browser not to clear the saves when space runs short.
      persistAsked = true;
      navigator.storage.persist().then(function (granted) { wobble.store.persistent = granted; }, function () {});
    }
  }
  ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'keydown', 'click'].forEach(function (type) {
    window.addEventListener(type, onGesture, true);
  });

  // --- the screen: loading and messages ----------------------------------------------
  var currentMessage = null;
  function renderTexts() {
    if (currentMessage) {
      messageTextEl.textContent = text(currentMessage.id);
      if (currentMessage.button) actionEl.textContent = text(currentMessage.button);
    }
    renderProgress();
  }
  function showScreen() {
    screenEl.classList.remove('hidden', 'gone');
  }
  function hideScreen() {
    screenEl.classList.add('gone');
    setTimeout(function () { if (screenEl.classList.contains('gone')) screenEl.classList.add('hidden'); }, 400);
  }
  // A message on the card; with a button, resolves when it is pressed.
  function showMessage(id, button, action) {
    currentMessage = { id: id, button: button };
    wobble.message = id;
    loadingEl.hidden = true;
    messageEl.hidden = false;
    actionEl.hidden = !button;
    actionEl.onclick = action || null;
    renderTexts();
    showScreen();
  }
  function hideMessage() {
    currentMessage = null;
    wobble.message = null;
    messageEl.hidden = true;
    loadingEl.hidden = false;
    renderTexts();
  }
  var noticeTimer = null;
  function showNotice(s, seconds) {
    noticeEl.textContent = s;
    noticeEl.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () { noticeEl.hidden = true; }, (seconds || 4) * 1000);
  }
  function mb(bytes) { return (bytes / 1048576).toFixed(1); }
  function renderProgress() {
    var p = wobble.progress;
    var starting = wobble.phase === 'starting';
    var fraction = starting ? 1 : (p.total ? Math.min(1, p.loaded / p.total) : 0);
    fillEl.style.width = (fraction * 100).toFixed(1) + '%';
    loadingEl.classList.toggle('starting', starting);
    loadingEl.setAttribute('aria-valuenow', String(Math.round(fraction * 100)));
    statusEl.textContent = starting ? text('starting') : text('loading') + (p.total ? ' ' + Math.floor(fraction * 100) + '%' : '');
    detailEl.textContent = p.total && !starting ? text('megabytes', [mb(Math.min(p.loaded, p.total)), mb(p.total)]) : '';
  }
  function addProgress(bytes) {
    var p = wobble.progress;
    p.loaded += bytes;
    var f = p.total ? Math.min(1, p.loaded / p.total) : 0;
    var last = p.history.length ? p.history[p.history.length - 1] : -1;
    if (f - last >= 0.01 || (f === 1 && last !== 1)) p.history.push(f);
    renderProgress();
  }

  var stopped = false;
  function fail(kind, detail) {
    if (stopped) return;
    stopped = true;
    setPhase('stopped');
    if (detail) console.warn('Wobble Zoo: ' + kind + ': ' + detail);
    var buttons = {
      'load-failed': ['try-again', function () { location.reload(); }],
      crashed: ['reload', function () { location.reload(); }],
      goodbye: ['play-again', function () { location.reload(); }]
    };
    var b = buttons[kind];
    showMessage(kind, b && b[0], b && b[1]);
    if (loader) loader.abort();
  }
  window.addEventListener('error', function (e) { wobble.errors.push(String(e.message)); });
  window.addEventListener('unhandledrejection', function (e) { wobble.errors.push(String(e.reason)); });

  // --- what the browser can do ----------------------------------------------------------
  function hasWebGL() {
    var probe = document.createElement('canvas');
    var gl = null;
    try { gl = probe.getContext('webgl2') || probe.getContext('webgl'); } catch (e) { gl = null; }
    if (!gl) return false;
    var lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return true;
  }

  // IndexedDB can be missing, refused (the player blocked site data, some
  // private modes) or broken; the page asks before the game relies on it.
  function probeStorage() {
    return new Promise(function (resolve) {
      var done = false;
      function answer(ok) { if (!done) { done = true; resolve(ok); } }
      try {
        var req = window.indexedDB.open('wobble-zoo-probe', 1);
        req.onsuccess = function () {
          req.result.close();
          answer(true);
        };
        req.onerror = function () { answer(false); };
        req.onblocked = function () { answer(true); };
      } catch (e) {
        answer(false);
      }
      setTimeout(function () { answer(false); }, 10000);
    });
  }

  // --- one tab plays ----------------------------------------------------------------------
  // The store belongs to one tab at a time. With Web Locks the lock is the
  // browser's, held for the page's life and let go when the tab closes or
  // dies; without them (a page that is not served over https or from this
  // computer) a lease in localStorage that the playing tab renews every second
  // stands in, and a tab that dies lets it run out.
  var LOCK_NAME = 'wobble-zoo' + STORE_PATH;
  function acquireLock() {
    if (navigator.locks && typeof navigator.locks.request === 'function') {
      return webLock().catch(function () { return leaseLock(); });
    }
    return leaseLock();
  }
  function forever() { return new Promise(function () {}); }
  function webLock() {
    wobble.lock = { kind: 'web-locks' };
    return new Promise(function (resolve, reject) {
      navigator.locks.request(LOCK_NAME, { ifAvailable: true }, function (lock) {
        if (lock) { resolve(); return forever(); }
        waitForTab();
        navigator.locks.request(LOCK_NAME, function () { resolve(); return forever(); }).catch(reject);
        return undefined;
      }).catch(reject);
    });
  }
  function waitForTab() {
    setPhase('waiting');
    showMessage('other-tab');
  }
  var LEASE_LIVE_MS = 5000;    // how long a visible tab's lease lasts unrenewed
  var LEASE_HIDDEN_MS = 90000; // a hidden tab's timers may run once a minute
  function leaseLock() {
    var key = LOCK_NAME + ':lease';
    var id = Math.random().toString(36).slice(2) + Date.now().toString(36);
    function read() { return safeLocal(function (s) { return JSON.parse(s.getItem(key)); }, null); }
    function write(until) { return safeLocal(function (s) { s.setItem(key, JSON.stringify({ id: id, until: until })); return true; }, false); }
    function free(v) { return !v || typeof v.until !== 'number' || v.until < Date.now() || v.id === id; }
    var usable = safeLocal(function (s) { s.setItem(key + ':probe', id); s.removeItem(key + ':probe'); return true; }, false);
    if (!usable) {
      // No localStorage either: nothing is kept, so nothing can be spoilt.
      wobble.lock = { kind: 'none' };
      return Promise.resolve();
    }
    wobble.lock = { kind: 'lease' };
    return new Promise(function (resolve) {
      var held = false, said = false, timer = null;
      function renew() {
        var v = read();
        if (v && v.id !== id && v.until >= Date.now()) {
          // Another tab took over while this one slept: it plays now.
          clearInterval(timer);
          held = false;
          if (typeof wobble.onLockLost === 'function') wobble.onLockLost();
          fail('lost-tab');
          return;
        }
        write(Date.now() + (document.hidden ? LEASE_HIDDEN_MS : LEASE_LIVE_MS));
      }
      function tryTake() {
        if (held) return;
        if (!free(read())) {
          if (!said) { said = true; waitForTab(); }
          return;
        }
        write(Date.now() + LEASE_LIVE_MS);
        // Two tabs may write at once; the last one stands.
        setTimeout(function () {
          var v = read();
          if (held || !v || v.id !== id) return;
          held = true;
          wobble.lock.takenAt = Date.now();
          clearInterval(timer);
          window.removeEventListener('storage', onStorage);
          timer = setInterval(renew, 1000);
          if (said) hideMessage();
          resolve();
        }, 150);
      }
      function onStorage(e) { if (e.key === key) tryTake(); }
      window.addEventListener('storage', onStorage);
      document.addEventListener('visibilitychange', function () { if (held) renew(); });
      // A leaving tab lets its lease go, and nothing renews it after: the
      // page turns hidden after pagehide, and a renewal then would leave a
      // hidden tab's long lease behind for the next tab to wait out.
      window.addEventListener('pagehide', function () {
        if (!held) return;
        held = false;
        clearInterval(timer);
        safeLocal(function (s) { if ((read() || {}).id === id) s.removeItem(key); });
      });
      // A page brought back from the browser's page cache no longer holds it.
      window.addEventListener('pageshow', function (e) { if (e.persisted) window.location.reload(); });
      timer = setInterval(tryTake, 500);
      tryTake();
    });
  }

  // --- the store ----------------------------------------------------------------------------
  // Mounted at STORE_PATH before the program starts, with what IndexedDB
  // holds already read in. flush() writes what changed since the last flush
  // in one IndexedDB transaction (all of it or none of it lands, whenever the
  // tab dies); flushes never overlap, and each call's promise settles with
  // the first flush that starts after it.
  var syncing = false, waiters = [];
  function runFlush() {
    var batch = waiters;
    waiters = [];
    syncing = true;
    window.Module.FS.syncfs(false, function (err) {
      syncing = false;
      if (err) {
        showNotice(text('save-failed'), 6);
        console.warn('Wobble Zoo: the store could not be written: ' + (err.message || err.errno || err));
        batch.forEach(function (w) { w.reject(err); });
      } else {
        wobble.store.flushes++;
        batch.forEach(function (w) { w.resolve(); });
      }
      if (waiters.length) runFlush();
    });
  }
  wobble.store = {
    path: STORE_PATH,
    kind: 'idb',        // 'memory' when the browser refuses to keep data
    persistent: null,   // whether the browser promised not to clear it
    flushes: 0,
    flush: function () {
      if (wobble.store.kind !== 'idb' || !window.Module || !window.Module.FS) return Promise.resolve();
      return new Promise(function (resolve, reject) {
        waiters.push({ resolve: resolve, reject: reject });
        if (!syncing) runFlush();
      });
    }
  };
  function mountStore() {
    var FS = window.Module.FS;
    var path = '';
    STORE_PATH.split('/').filter(Boolean).forEach(function (part) {
      path += '/' + part;
      try { FS.mkdir(path); } catch (e) { /* there already */ }
    });
    if (wobble.store.kind !== 'idb') return;
    FS.mount(FS.filesystems.IDBFS, {}, STORE_PATH);
    window.Module.addRunDependency('wobble-store');
    FS.syncfs(true, function (err) {
      if (err) {
        // The saves could not be read: the game starts without them rather
        // than over them, and nothing is written back.
        console.warn('Wobble Zoo: the store could not be read: ' + (err.message || err.errno || err));
        wobble.store.kind = 'memory';
        showNotice(text('save-failed'), 6);
      }
      wobble.milestone('store');
      window.Module.removeRunDependency('wobble-store');
    });
  }
  function flushSoon() {
    if (wobble.phase === 'running') wobble.store.flush().catch(function () {});
  }
  document.addEventListener('visibilitychange', function () { if (document.hidden) flushSoon(); });
  window.addEventListener('pagehide', flushSoon);
  // A page restored from the back-forward cache may hold files older than
  // what another tab wrote since: it starts again instead.
  window.addEventListener('pageshow', function (e) { if (e.persisted) location.reload(); });

  // --- leaving ------------------------------------------------------------------------------
  function leave() {
    audioContexts.forEach(function (ctx) {
      if (ctx.state === 'running') ctx.suspend().catch(function () {});
    });
    return wobble.store.flush().catch(function () {}).then(function () {
      leaving = true;
      fail('goodbye');
      // Back past the page's own entries, when there is somewhere to go.
      if (history.length > 2) history.go(history.state && history.state.wobbleGuard ? -2 : -1);
    });
  }

  // --- frame times ---------------------------------------------------------------------------
  // The time between animation frames, and the program's own figures for
  // each frame's work when it gives them (wobble.perf.record(ms)).
  function Ring(n) { this.n = n; this.values = []; }
  Ring.prototype.push = function (v) { this.values.push(v); if (this.values.length > this.n) this.values.shift(); };
  function summary(values) {
    if (!values.length) return null;
    var s = values.slice().sort(function (a, b) { return a - b; });
    function q(p) { return s[Math.min(s.length - 1, Math.ceil(p * s.length) - 1)]; }
    return { count: s.length, p50: q(0.5), p95: q(0.95), p99: q(0.99), max: s[s.length - 1] };
  }
  var frameGaps = new Ring(3600), frameWork = new Ring(3600), lastFrame = 0;
  wobble.perf = {
    record: function (ms) { frameWork.push(ms); },
    reset: function () { frameGaps.values = []; frameWork.values = []; lastFrame = 0; },
    summary: function () { return { frames: summary(frameGaps.values), work: summary(frameWork.values) }; }
  };
  function onFrame(t) {
    checkDensity();
    if (lastFrame) frameGaps.push(t - lastFrame);
    lastFrame = t;
    requestAnimationFrame(onFrame);
  }

  // --- the program's files ---------------------------------------------------------------------
  // Downloaded by the page itself, in parallel and with progress: the
  // WebAssembly compiles while it arrives, the data is handed to the program
  // whole, and the program's script runs once both are in.
  var loader = null;
  function fileUrl(name) { return name + '?v=' + encodeURIComponent(build.id || ''); }
  function fetchStream(name) {
    return fetch(fileUrl(name), { signal: loader.signal, credentials: 'same-origin' }).then(function (r) {
      if (!r.ok) throw new Error(name + ': HTTP ' + r.status);
      return r;
    });
  }
  // The bytes of a response as they come, counted into the progress.
  function counted(response) {
    if (!response.body || !response.body.getReader) return null;
    var reader = response.body.getReader();
    return new ReadableStream({
      pull: function (controller) {
        return reader.read().then(function (step) {
          if (step.done) { controller.close(); return; }
          addProgress(step.value.byteLength);
          controller.enqueue(step.value);
        });
      },
      cancel: function (why) { return reader.cancel(why); }
    });
  }
  function fetchBytes(name) {
    return fetchStream(name).then(function (r) {
      var stream = counted(r);
      if (!stream) return r.arrayBuffer().then(function (b) { addProgress(b.byteLength); return b; });
      return new Response(stream).arrayBuffer();
    });
  }
  function fetchWasm(name) {
    return fetchStream(name).then(function (r) {
      var stream = counted(r);
      if (stream && WebAssembly.compileStreaming) {
        // The page names the type itself, so a host that sends .wasm as
        // something else still gets the streaming compile.
        return WebAssembly.compileStreaming(new Response(stream, { headers: { 'Content-Type': 'application/wasm' } }));
      }
      return (stream ? new Response(stream).arrayBuffer() : r.arrayBuffer().then(function (b) { addProgress(b.byteLength); return b; }))
        .then(function (bytes) { return WebAssembly.compile(bytes); });
    });
  }

  // Starts the downloads; resolves with the script's and the data's bytes
  // (the WebAssembly's compile is in wasmModule).
  var wasmModule = null;
  function beginDownloads() {
    setPhase('loading');
    renderProgress();
    var name = build.program;
    var files = build.files || {};
    if (!name || !(name + '.js' in files) || !(name + '.wasm' in files)) {
      return Promise.reject(new Error('the page names no program'));
    }
    wobble.progress.total = Object.keys(files).reduce(function (n, f) { return n + files[f]; }, 0);
    renderProgress();
    loader = new AbortController();
    wasmModule = fetchWasm(name + '.wasm');
    var data = (name + '.data') in files ? fetchBytes(name + '.data') : Promise.resolve(null);
    var script = fetchBytes(name + '.js');
    return Promise.all([script, data, wasmModule]).then(function (got) {
      wobble.milestone('files');
      return got;
    });
  }

  // What the page's address asks of the program: ?bot=SEED (a bot plays),
  // ?seed=SEED (the game's randomness); anything else is not passed on.
  function programArguments() {
    var args = [];
    var query = new URLSearchParams(location.search);
    ['bot', 'seed'].forEach(function (key) {
      var value = query.get(key);
      if (value !== null && /^[0-9]{1,19}$/.test(value)) args.push('--' + key, value);
    });
    return args;
  }

  function startProgram(scriptBytes, dataBytes, wasm) {
    if (stopped) return;
    wasm = Promise.resolve(wasm);
    var Module = window.Module = {
      canvas: canvas,
      wobble: wobble,
      arguments: programArguments(),
      locateFile: function (path) { return fileUrl(path); },
      getPreloadedPackage: function () {
        var b = dataBytes;
        dataBytes = null;
        return b;
      },
      instantiateWasm: function (imports, receive) {
        wasm.then(function (module) {
          return WebAssembly.instantiate(module, imports).then(function (instance) {
            wobble.milestone('instantiated');
            receive(instance, module);
          });
        }).catch(function (e) { fail('load-failed', String(e)); });
        return {};
      },
      preRun: [mountStore],
      onRuntimeInitialized: function () { wobble.milestone('runtime'); },
      postRun: [function () {
        if (stopped) return;
        setPhase('running');
        requestAnimationFrame(function () {
          requestAnimationFrame(function () {
            wobble.milestone('first-frame');
            if (!stopped) hideScreen();
          });
        });
      }],
      print: function (s) { console.log(s); },
      printErr: function (s) { console.warn(s); },
      setStatus: function () {},
      monitorRunDependencies: function () {},
      onAbort: function (what) { fail('crashed', String(what)); }
    };
    setPhase('starting');
    renderProgress();
    var url = URL.createObjectURL(new Blob([scriptBytes], { type: 'text/javascript' }));
    var el = document.createElement('script');
    el.src = url;
    el.onload = function () { URL.revokeObjectURL(url); };
    el.onerror = function () { fail('load-failed', build.program + '.js would not run'); };
    document.body.appendChild(el);
    void Module;
  }

  // --- start -----------------------------------------------------------------------------------
  function start() {
    requestAnimationFrame(onFrame);
    renderProgress();
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('no-wasm');
      return;
    }
    // The files come in while the page looks further: the first WebGL
    // context of a browser can take half a second to make.
    var files = beginDownloads();
    files.catch(function (e) { fail('load-failed', String(e)); });
    if (!hasWebGL()) {
      fail('no-webgl');
      return;
    }
    wobble.milestone('checked');
    probeStorage().then(function (ok) {
      wobble.milestone('storage-probed');
      if (ok) return null;
      wobble.store.kind = 'memory';
      return new Promise(function (resolve) {
        showMessage('no-storage', 'play-unsaved', function () { hideMessage(); resolve(); });
      });
    }).then(function () {
      return wobble.store.kind === 'idb' ? acquireLock() : null;
    }).then(function () {
      wobble.milestone('locked');
      if (wobble.phase === 'waiting') {
        hideMessage();
        setPhase('loading');
      }
      return files;
    }).then(function (got) {
      startProgram(got[0], got[1], got[2]);
    }, function () { /* reported above */ });
  }
  start();
})();
