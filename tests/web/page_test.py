#!/usr/bin/python3
"""The page of the browser build in Debian's chromium, headless, against the
page's own local server: loading, the canvas and its pixels, input, sound,
the store and two tabs (the game's own tests, ./wobble web and its --out
folder are in game_test.py).

    tests/web/page_test.py --site build-web/demo-site [LoadingTest] [-v]

The program in the page is the page's test program of web/demo/, which reports what it
saw in window.demo: the window and output sizes, where the last mouse press
and finger landed in the 1080 x 1920 reference canvas, the keys, the sound
frames its device pulled and the visits counted in its store.
"""

import os
import shutil
import subprocess
import tempfile
import time

import harness
from harness import DESKTOP, PHONE, ROOT

RUNNING = "window.wobble && wobble.phase === 'running' && window.demo && demo.frames > 2"


def reference_point(x, y, viewport):
    """Where a CSS point of the viewport lies on the 1080 x 1920 reference
    canvas, with the picture fitted into the canvas's pixels and centred
    between bars."""
    w, h, dpr = viewport
    bw, bh = int(w * dpr), int(h * dpr)
    scale = min(bw / 1080, bh / 1920)
    ox, oy = (bw - 1080 * scale) / 2, (bh - 1920 * scale) / 2
    return ((x * bw / w) - ox) / scale, ((y * bh / h) - oy) / scale


# A static server that sends .wasm as plain bytes, as hosts that do not know
# the type do.
PLAIN_SERVER = """
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".wasm": "application/octet-stream", ".js": "text/javascript", ".html": "text/html",
                      ".css": "text/css", ".svg": "image/svg+xml"}
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
print("serving at http://127.0.0.1:%d/" % server.server_address[1], flush=True)
server.serve_forever()
"""


def fetch_type(url):
    import urllib.request
    with urllib.request.urlopen(url, timeout=10) as r:
        return r.headers.get("Content-Type", "")


class LoadingTest(harness.PageTest):
    def test_loading_screen_shows_progress_then_the_game(self):
        page = self.open(go=False)
        # Slow enough to see the loading screen; the page's own fetches count
        # the bytes as they come.
        page.throttle_network(1_500_000)
        page.goto(self.url)
        page.wait_for("wobble.phase === 'loading' && wobble.progress.loaded > 0.2 * wobble.progress.total",
                      what="the loading screen a fifth of the way")
        shown = page.evaluate("""(() => {
            const s = document.getElementById('screen');
            return {visible: !s.classList.contains('hidden') && getComputedStyle(s).opacity === '1',
                    status: s.querySelector('.status').textContent,
                    width: parseFloat(s.querySelector('.fill').style.width)};
        })()""")
        self.assertTrue(shown["visible"], shown)
        self.assertRegex(shown["status"], r"\d+%")
        self.assertGreater(shown["width"], 10)
        self.shot(page, "loading.png")
        page.wait_for(RUNNING, what="the game running")
        page.wait_for("document.getElementById('screen').classList.contains('hidden')", what="the loading screen gone")
        got = page.evaluate("({phases: wobble.phases, progress: wobble.progress, files: wobble.build.files})")
        self.assertEqual(got["phases"], ["checking", "loading", "starting", "running"])
        history = got["progress"]["history"]
        self.assertEqual(history, sorted(history))
        self.assertGreater(len([f for f in history if 0 < f < 1]), 5, history)
        self.assertEqual(history[-1], 1)
        # Every byte of every file, counted once (the server compresses them).
        self.assertEqual(got["progress"]["loaded"], sum(got["files"].values()))
        self.assertEqual(got["progress"]["total"], sum(got["files"].values()))
        self.shot(page, "running.png")

    def test_texts_follow_the_saved_language_else_the_browsers(self):
        first_words = {"ru": ("Загрузка", "Запуск"), "en": ("Loading", "Starting"), "tr": ("Yükleniyor", "Başlatılıyor")}
        cases = [("ru-RU", None, "ru"), ("uk", None, "ru"), ("be", None, "ru"), ("tr", None, "tr"),
                 ("de-DE", None, "en"), ("ru", "en", "en"), ("en-GB", "tr", "tr"), ("en", "xx", "en")]
        for browser_language, saved, language in cases:
            with self.subTest(browser=browser_language, saved=saved):
                scripts = ["Object.defineProperty(navigator, 'languages', {get: () => [%r]});" % browser_language]
                if saved:
                    scripts.append("localStorage.setItem('wobble-zoo.language', %r);" % saved)
                page = self.open(init_scripts=scripts)
                got = page.evaluate("[document.documentElement.lang, document.querySelector('.status').textContent]")
                self.assertEqual(got[0], language)
                self.assertTrue(got[1].startswith(first_words[language]), got[1])
                self.wait_running(page)
                self.close(page)

    def test_a_language_the_game_sets_is_kept_for_the_next_visit(self):
        ctx = self.context()
        page = self.open(context=ctx, init_scripts=["Object.defineProperty(navigator, 'languages', {get: () => ['en']});"])
        self.wait_running(page)
        page.evaluate("wobble.setLanguage('tr')")
        page.reload()
        self.assertEqual(page.evaluate("document.documentElement.lang"), "tr")
        self.assertTrue(page.evaluate("document.querySelector('.status').textContent").startswith(("Yükleniyor", "Başlatılıyor")))
        self.wait_running(page)

    def test_what_the_browser_lacks_is_said_plainly(self):
        cases = [
            ("no-wasm", "delete window.WebAssembly;", None),
            ("no-webgl", "HTMLCanvasElement.prototype.getContext = function () { return null; };", None),
            ("no-storage", "Object.defineProperty(window, 'indexedDB', {get() { throw new DOMException('blocked', 'SecurityError'); }});",
             "Play without saving"),
        ]
        for message, script, button in cases:
            with self.subTest(message=message):
                page = self.open(init_scripts=[script, "Object.defineProperty(navigator, 'languages', {get: () => ['en']});"])
                page.wait_for("wobble.message === %r" % message, what=message)
                shown = page.evaluate("""({text: document.querySelector('.message .text').textContent,
                                          button: document.querySelector('.action').hidden ? null : document.querySelector('.action').textContent,
                                          demo: !!window.demo})""")
                self.assertGreater(len(shown["text"]), 40)
                self.assertEqual(shown["button"], button)
                self.assertFalse(shown["demo"], "the program started anyway")
                self.shot(page, "message-%s.png" % message)
                self.close(page)

    def test_play_without_saving_keeps_nothing(self):
        script = "Object.defineProperty(window, 'indexedDB', {get() { throw new DOMException('blocked', 'SecurityError'); }});"
        ctx = self.context()
        for _ in range(2):
            page = self.open(context=ctx, init_scripts=[script])
            page.wait_for("wobble.message === 'no-storage'")
            box = page.evaluate("(() => { const r = document.querySelector('.action').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
            page.tap(*box)
            page.wait_for(RUNNING)
            self.assertEqual(page.evaluate("[wobble.store.kind, demo.visits]"), ["memory", 1])
            self.close(page)

    def test_files_that_do_not_arrive_are_reported_with_a_way_to_try_again(self):
        broken = tempfile.mkdtemp(prefix="wobble-site-")
        try:
            site = os.path.join(broken, "site")
            shutil.copytree(harness.site(), site)
            for f in os.listdir(site):
                if ".wasm" in f:
                    os.remove(os.path.join(site, f))
            server, url = harness.start_server(site)
            try:
                self.allowed_errors = [r"404"]
                page = self.open(url=url, init_scripts=["Object.defineProperty(navigator, 'languages', {get: () => ['en']});"])
                page.wait_for("wobble.message === 'load-failed'")
                self.assertEqual(page.evaluate("document.querySelector('.action').textContent"), "Try again")
                self.assertEqual(page.evaluate("wobble.phase"), "stopped")
                # Closed before its server stops: the page may still ask for its icon.
                self.close(page)
            finally:
                harness.stop_server(server)
        finally:
            shutil.rmtree(broken)


class ScreenTest(harness.PageTest):
    def assert_backing(self, page, viewport):
        w, h, dpr = viewport
        want = [int(w * dpr), int(h * dpr)]
        page.wait_for("demo.outputW === %d && demo.outputH === %d" % tuple(want),
                      what="the program's output at %s" % want)
        got = page.evaluate("wobble.canvasSize()")
        self.assertEqual([got["width"], got["height"]], want)
        self.assertEqual([got["cssWidth"], got["cssHeight"]], [w, h])

    def test_the_canvas_is_sharp_and_follows_turns_and_density(self):
        page = self.open(phone=PHONE)
        page.wait_for(RUNNING)
        self.assert_backing(page, PHONE)
        self.assertEqual(page.evaluate("[demo.windowW, demo.windowH]"), [PHONE[0], PHONE[1]])
        # Only the density changes (another screen, a zoom): no resize comes.
        page.emulate_phone(PHONE[0], PHONE[1], 3)
        self.assert_backing(page, (PHONE[0], PHONE[1], 3))
        # The phone turned: a resize.
        page.emulate_phone(PHONE[1], PHONE[0], 3, landscape=True)
        self.assert_backing(page, (PHONE[1], PHONE[0], 3))
        self.shot(page, "landscape.png")
        page.emulate_phone(PHONE[0], PHONE[1], 3)
        self.assert_backing(page, (PHONE[0], PHONE[1], 3))
        self.shot(page, "phone-dpr3.png")

    def test_the_page_neither_scrolls_nor_zooms_nor_offers_its_menu(self):
        observe = """window.__menus = [];
            window.addEventListener('contextmenu', e => __menus.push(e.defaultPrevented));"""
        page = self.open(phone=PHONE, init_scripts=[observe])
        page.wait_for(RUNNING)
        self.assertEqual(page.evaluate("""[document.scrollingElement.scrollWidth <= innerWidth,
                                           document.scrollingElement.scrollHeight <= innerHeight]"""), [True, True])
        styles = page.evaluate("""(() => { const c = getComputedStyle(document.getElementById('canvas')),
                                           b = getComputedStyle(document.body);
            return [c.touchAction, b.touchAction, b.userSelect || b.webkitUserSelect, b.overflow]; })()""")
        self.assertEqual(styles, ["none", "none", "none", "hidden"])
        # Pinch and double-tap zoom are the viewport's to refuse (a headless
        # browser zooms no page, so they are checked where they are set).
        viewport = page.evaluate("document.querySelector('meta[name=viewport]').content")
        for part in ("width=device-width", "maximum-scale=1", "user-scalable=no"):
            self.assertIn(part, viewport)
        self.assertEqual(page.evaluate("[scrollX, scrollY, visualViewport.scale]"), [0, 0, 1])
        page.mouse("mousePressed", 200, 300, button="right", buttons=2)
        page.mouse("mouseReleased", 200, 300, button="right", buttons=0)
        page.wait_for("__menus.length === 1")
        self.assertEqual(page.evaluate("__menus"), [True], "the context menu was let through")

    def test_message_text_cannot_be_selected(self):
        ctx = self.context()
        first = self.open(context=ctx)
        first.wait_for(RUNNING)
        second = self.open(context=ctx)
        second.wait_for("wobble.message === 'other-tab'")
        r = second.evaluate("(() => { const r = document.querySelector('.message .text').getBoundingClientRect(); return [r.x + 20, r.y + 10]; })()")
        second.mouse("mousePressed", r[0], r[1], click_count=1)
        second.mouse("mouseReleased", r[0], r[1], click_count=1)
        second.mouse("mousePressed", r[0], r[1], click_count=2)
        second.mouse("mouseReleased", r[0], r[1], click_count=2)
        second.mouse("mousePressed", r[0], r[1], click_count=3)
        second.mouse("mouseReleased", r[0], r[1], click_count=3)
        self.assertEqual(second.evaluate("getSelection().toString()"), "")


class InputTest(harness.PageTest):
    # Points in CSS pixels: in the picture, at its edges and in the bars.
    PHONE_POINTS = [(206, 457), (10, 300), (400, 600), (206, 30), (206, 890), (0, 0)]
    DESKTOP_POINTS = [(450, 300), (300, 40), (600, 560), (60, 300), (850, 100)]

    def assert_lands(self, got, x, y, viewport):
        want = reference_point(x, y, viewport)
        self.assertAlmostEqual(got[0], want[0], delta=1.5, msg="x of %s" % ((x, y),))
        self.assertAlmostEqual(got[1], want[1], delta=1.5, msg="y of %s" % ((x, y),))

    def test_fingers_land_where_they_touch(self):
        page = self.open(phone=PHONE)
        page.wait_for(RUNNING)
        for i, (x, y) in enumerate(self.PHONE_POINTS):
            with self.subTest(point=(x, y)):
                page.touch("touchStart", [(x, y)])
                page.wait_for("demo.presses === %d && demo.fingerDown" % (i + 1))
                self.assert_lands(page.evaluate("demo.finger"), x, y, PHONE)
                page.touch("touchEnd", [])
                page.wait_for("!demo.fingerDown")
        # A finger that moves is followed.
        page.touch("touchStart", [(100, 400)])
        page.touch("touchMove", [(300, 700)])
        page.wait_for("demo.fingerDown && demo.finger[0] > 700")
        self.assert_lands(page.evaluate("demo.finger"), 300, 700, PHONE)
        page.touch("touchEnd", [])
        self.assertEqual(page.evaluate("demo.mouse"), [-10000, -10000], "a finger came as a mouse too")
        self.shot(page, "finger.png")

    def test_the_mouse_lands_where_it_presses(self):
        page = self.open(desktop=DESKTOP)
        page.wait_for(RUNNING)
        for i, (x, y) in enumerate(self.DESKTOP_POINTS):
            with self.subTest(point=(x, y)):
                page.mouse("mousePressed", x, y)
                page.wait_for("demo.presses === %d && demo.mouseDown" % (i + 1))
                self.assert_lands(page.evaluate("demo.mouse"), x, y, DESKTOP)
                page.mouse("mouseReleased", x, y)
                page.wait_for("!demo.mouseDown")
        page.mouse("mousePressed", 400, 200)
        page.mouse("mouseMoved", 500, 500)
        page.wait_for("demo.mouseDown && demo.mouse[1] > 1500")
        self.assert_lands(page.evaluate("demo.mouse"), 500, 500, DESKTOP)
        page.mouse("mouseReleased", 500, 500)
        self.shot(page, "desktop.png")

    def test_keys_reach_the_game_but_full_screen_and_browser_keys_do_not(self):
        observe = """window.__keys = [];
            document.addEventListener('keydown', e => __keys.push(e), true);"""
        page = self.open(desktop=DESKTOP, init_scripts=[observe])
        page.wait_for(RUNNING)
        page.key("KeyA")
        page.wait_for("demo.lastKey === 'A'")
        page.key("Space")
        page.wait_for("demo.lastKey === 'Space'")
        count = page.evaluate("demo.keyCount")
        page.key("F11")
        page.wait_for("document.fullscreenElement !== null", what="full screen after F11")
        page.key("Enter", modifiers=1)
        page.wait_for("document.fullscreenElement === null", what="full screen left after Alt+Enter")
        page.key("Enter", modifiers=1)
        page.wait_for("document.fullscreenElement !== null", what="full screen after Alt+Enter")
        page.key("F2")
        page.key("KeyB")
        page.wait_for("demo.lastKey === 'B'")
        self.assertEqual(page.evaluate("demo.keyCount"), count + 1, "the game saw F11, Alt+Enter or F2")
        # F2 stays the browser's: nothing cancelled it.
        self.assertEqual(page.evaluate("__keys.filter(e => e.key === 'F2').map(e => e.defaultPrevented)"), [False])

    def test_the_back_key_is_escape_and_the_page_stays(self):
        page = self.open(phone=PHONE)
        page.wait_for(RUNNING)
        before = page.history()
        page.tap(206, 457)  # the first touch puts the guard into the history
        page.wait_for("history.state && history.state.wobbleGuard")
        self.assertEqual(len(page.history()["entries"]), len(before["entries"]) + 1)
        for n in (1, 2, 3):
            page.go_back()
            page.wait_for("demo.keyCount === %d" % n, what="Escape number %d" % n)
            self.assertEqual(page.evaluate("demo.lastKey"), "Escape")
            page.wait_for("history.state && history.state.wobbleGuard", what="the guard back")
        frames = page.evaluate("demo.frames")
        page.wait_for("demo.frames > %d" % (frames + 5), what="the same game going on")
        self.assertEqual(page.evaluate("demo.visits"), 1, "the page was loaded again")


class AudioTest(harness.PageTest):
    def test_sound_starts_with_the_first_touch(self):
        page = self.open(phone=PHONE)
        page.wait_for(RUNNING + " && demo.frames > 20")
        self.assertEqual(page.evaluate("[wobble.audio.state(), demo.audioFrames]"), ["suspended", 0])
        page.tap(206, 457)
        page.wait_for("wobble.audio.state() === 'running'", what="the sound running")
        page.wait_for("demo.audioFrames > 4096", what="the program's sound being played")

    def test_a_key_starts_the_sound_too(self):
        page = self.open(desktop=DESKTOP)
        page.wait_for(RUNNING)
        self.assertEqual(page.evaluate("wobble.audio.state()"), "suspended")
        page.key("KeyX")
        page.wait_for("wobble.audio.state() === 'running' && demo.audioFrames > 0")


class StorageTest(harness.PageTest):
    def test_files_outlive_a_reload_a_closed_and_a_killed_tab(self):
        ctx = self.context()
        page = self.open(context=ctx)
        page.wait_for(RUNNING + " && demo.saved === 1")
        page.reload()
        page.wait_for(RUNNING + " && demo.saved === 2")
        self.close(page)
        page = self.open(context=ctx)
        page.wait_for(RUNNING + " && demo.saved === 3")
        self.crash(page)
        page = self.open(context=ctx)
        page.wait_for(RUNNING)
        self.assertEqual(page.evaluate("demo.visits"), 4)
        self.assertEqual(page.evaluate("wobble.store.kind"), "idb")

    def test_leaving_keeps_what_was_written_last(self):
        ctx = self.context()
        page = self.open(context=ctx)
        page.wait_for(RUNNING + " && demo.saved === 1")
        page.evaluate("Module.FS.writeFile('/save/demo/last.txt', 'kept'); wobble.leave()", await_promise=True)
        self.assertEqual(page.evaluate("[wobble.message, wobble.phase]"), ["goodbye", "stopped"])
        self.shot(page, "goodbye.png")
        self.close(page)
        page = self.open(context=ctx)
        page.wait_for(RUNNING)
        self.assertEqual(page.evaluate("Module.FS.readFile('/save/demo/last.txt', {encoding: 'utf8'})"), "kept")

    def test_another_profile_starts_afresh(self):
        page = self.open()
        page.wait_for(RUNNING + " && demo.saved === 1")
        other = self.open()
        other.wait_for(RUNNING)
        self.assertEqual(other.evaluate("demo.visits"), 1)


class TabsTest(harness.PageTest):
    NO_WEB_LOCKS = "Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined});"

    def two_tabs(self, scripts, end, hold_ms=0):
        ctx = self.context()
        first = self.open(context=ctx, init_scripts=scripts)
        first.wait_for(RUNNING + " && demo.saved === 1")
        second = self.open(context=ctx, init_scripts=scripts)
        second.wait_for("wobble.phase === 'waiting' && wobble.message === 'other-tab'")
        self.shot(second, "second-tab.png")
        frames = first.evaluate("demo.frames")
        first.wait_for("demo.frames > %d && wobble.message === null" % (frames + 10), what="the first tab playing on")
        if hold_ms:
            # Longer than a lease lasts unrenewed: the first tab keeps it.
            since = second.evaluate("Date.now()")
            second.wait_for("Date.now() > %d" % (since + hold_ms), timeout=hold_ms / 1000 + 10)
            self.assertEqual(second.evaluate("wobble.phase"), "waiting")
        self.assertFalse(second.evaluate("!!window.demo"), "the second tab started the game")
        # When the first tab's lease would run out unrenewed (lease pages only).
        self.first_lease_until = first.evaluate(
            "(JSON.parse(localStorage.getItem(Object.keys(localStorage).find("
            "function (k) { return /:lease$/.test(k); })) || 'null') || {}).until || null")
        end(first)
        # A bound against a hang only: a loaded machine may take long to start the program.
        second.wait_for(RUNNING, timeout=90, what="the second tab taking over")
        # It found the first tab's save.
        self.assertEqual(second.evaluate("demo.visits"), 2)
        self.assertEqual(second.evaluate("document.getElementById('screen').classList.contains('gone')"), True)
        return second

    def test_web_locks_second_tab_waits_until_the_first_is_killed(self):
        second = self.two_tabs([], self.crash)
        self.assertEqual(second.evaluate("wobble.lock.kind"), "web-locks")

    def test_web_locks_second_tab_takes_over_a_closed_tab(self):
        self.two_tabs([], self.close)

    def test_lease_second_tab_waits_until_the_first_is_killed(self):
        second = self.two_tabs([self.NO_WEB_LOCKS], self.crash, hold_ms=6500)
        self.assertEqual(second.evaluate("wobble.lock.kind"), "lease")

    def test_lease_second_tab_takes_over_a_closed_tab_at_once(self):
        # A closed tab lets its lease go as it leaves: the second tab takes it
        # before it would have run out.
        second = self.two_tabs([self.NO_WEB_LOCKS], self.close)
        self.assertIsNotNone(self.first_lease_until)
        self.assertLess(second.evaluate("wobble.lock.takenAt"), self.first_lease_until)


if __name__ == "__main__":
    harness.main()
