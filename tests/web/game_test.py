#!/usr/bin/python3
"""The game in the page, in Debian's chromium, headless, against the page's own
local server: it loads and shows the game scene, plays by mouse and finger,
keeps its progress in the browser's storage across reloads and a tab killed
in the middle of a save, fetches its remote settings from a loopback server
through the browser, opens its windows by taps, and ./wobble web itself.

    tests/web/game_test.py --site build-web/site [--desktop build/wobble] [GameLoadingTest] [-v]

The game tells its state through wobble.state() (src/browser_main.cpp): the
scene, the language, the open windows, then the lines a recording checks
(score, coins, collection, every animal of the field).
"""

import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import zlib

import harness
from harness import DESKTOP, PHONE, ROOT
from page_test import PLAIN_SERVER, fetch_type

RUNNING = "window.wobble && wobble.phase === 'running' && 'first-frame' in wobble.milestones"
HOLDING = RUNNING + " && / held/.test(wobble.state() || '')"
DESKTOP_PROGRAM = None  # --desktop: the desktop build's program, for the pictures to compare


def state(page):
    return page.evaluate("wobble.state()") or ""


def value(text, key):
    m = re.search(r"^%s (-?\d+)" % key, text, re.M)
    return int(m.group(1)) if m else None


def animals(text):
    """The field's animals: (id, held) for each, in the game's order."""
    return [(int(m.group(1)), m.group(2) is not None)
            for m in re.finditer(r"^animal (\d+) at .*?( held)?(?: merging| not free)?$", text, re.M)]


def frames(page, n=2):
    """Until n animation frames of the page have passed: a player's press,
    moves and release come in frames of their own."""
    page.evaluate("new Promise(function (r) { var k = %d; (function f() { if (--k < 0) r(); "
                  "else requestAnimationFrame(f); })(); })" % n, await_promise=True)


def finger_drop(page, fx0, fx1, fy=0.2):
    """A finger that takes the animal at fx0 of the picture's width, moves it
    to fx1 and lets go, over a few frames."""
    x0, y = at(page, fx0, fy)
    x1, _ = at(page, fx1, fy)
    page.touch("touchStart", [(x0, y)])
    for i in range(1, 5):
        frames(page)
        page.touch("touchMove", [(x0 + (x1 - x0) * i / 4, y)])
    frames(page)
    page.touch("touchEnd", [])


def mouse_drop(page, fx0, fx1, fy=0.2):
    x0, y = at(page, fx0, fy)
    x1, _ = at(page, fx1, fy)
    page.mouse("mousePressed", x0, y)
    for i in range(1, 5):
        frames(page)
        page.mouse("mouseMoved", x0 + (x1 - x0) * i / 4, y, buttons=1)
    frames(page)
    page.mouse("mouseReleased", x1, y)


def tap(page, fx, fy):
    x, y = at(page, fx, fy)
    page.touch("touchStart", [(x, y)])
    frames(page)
    page.touch("touchEnd", [])


def collection(text):
    m = re.search(r"^collection(.*)$", text, re.M)
    return m.group(1).split() if m else None


def picture_rect(page):
    """The 9:16 picture in CSS pixels of the viewport: (x, y, w, h)."""
    size = page.evaluate("wobble.canvasSize()")
    w, h = size["cssWidth"], size["cssHeight"]
    scale = min(w / 1080, h / 1920)
    return (w - 1080 * scale) / 2, (h - 1920 * scale) / 2, 1080 * scale, 1920 * scale


def at(page, fx, fy):
    """A point of the picture given as fractions of its width and height."""
    x, y, w, h = picture_rect(page)
    return x + fx * w, y + fy * h


# --- pictures: a small PNG reader and a comparison by structure -------------------------------

def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height = int.from_bytes(body[:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
            assert depth == 8 and colour in (2, 6) and interlace == 0, (path, depth, colour, interlace)
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def grid(path, box=None, cols=18, rows=32):
    """The picture (or the box (x, y, w, h) of it, in its pixels) as cols x
    rows cells of mean brightness."""
    width, height, bpp, pixels = read_png(path)
    x0, y0, w, h = box or (0, 0, width, height)
    cells = []
    for r in range(rows):
        for c in range(cols):
            total = n = 0
            for y in range(int(y0 + h * (r + 0.2) / rows), int(y0 + h * (r + 0.8) / rows), 3):
                line = pixels[y]
                for x in range(int(x0 + w * (c + 0.2) / cols), int(x0 + w * (c + 0.8) / cols), 3):
                    i = x * bpp
                    total += 0.299 * line[i] + 0.587 * line[i + 1] + 0.114 * line[i + 2]
                    n += 1
            cells.append(total / max(n, 1))
    return cells


def correlation(a, b):
    ma, mb = sum(a) / len(a), sum(b) / len(b)
    num = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    den = (sum((x - ma) ** 2 for x in a) * sum((y - mb) ** 2 for y in b)) ** 0.5
    return num / den if den else 0.0


class GameLoadingTest(harness.PageTest):

    def test_the_loading_card_then_the_game_scene_like_the_desktop_one(self):
        page = self.open()
        page.wait_for(HOLDING, 60, what="the first animal in hand")
        phases = page.evaluate("wobble.phases")
        self.assertEqual([p for p in phases if p in ("checking", "loading", "starting", "running")],
                         ["checking", "loading", "starting", "running"], phases)
        self.assertGreater(page.evaluate("wobble.progress.history.length"), 0, "no progress was shown")
        self.assertEqual(page.evaluate("wobble.progress.loaded === wobble.progress.total"), True)
        text = state(page)
        self.assertIn("scene GameScene", text)
        self.assertEqual(value(text, "score"), 0)
        self.assertEqual(animals(text), [(0, True)], text)
        page.evaluate("new Promise(function (r) { setTimeout(r, 1500); })", await_promise=True)
        shot = self.shot(page, "game-scene.png")
        if not DESKTOP_PROGRAM:
            self.skipTest("no desktop program to compare with (--desktop)")
        desk = os.path.join(harness.shots_dir(), "desktop-game-scene.png")
        with tempfile.TemporaryDirectory() as data:
            subprocess.run([DESKTOP_PROGRAM, "--headless", "--seconds", "3", "--seed", "1", "--data-dir", data,
                            "--screenshot", desk], check=True, capture_output=True, timeout=120)
        dpr = PHONE[2]
        x, y, w, h = picture_rect(page)
        web = grid(shot, (x * dpr, y * dpr, w * dpr, h * dpr))
        native = grid(desk)
        r = correlation(web, native)
        self.assertGreater(r, 0.9, "the page's game scene is laid out unlike the desktop's (r = %.3f)" % r)
        # The picture, not only its layout: the brightness of each cell close.
        diff = sum(abs(p - q) for p, q in zip(web, native)) / len(web)
        self.assertLess(diff, 20, "mean brightness difference per cell %.1f" % diff)


class GameInputTest(harness.PageTest):

    def drop_and_count(self, page, press):
        before = state(page)
        step = value(before, "step")
        press()
        page.wait_for(RUNNING + " && (function (m) { return m && +m[1] > %d; })(/^step (\\d+),/m.exec(wobble.state()))"
                      % step, 10, what="the next step")
        page.wait_for(HOLDING, 10, what="the next animal in hand")
        after = state(page)
        self.assertEqual(len([a for a in animals(after) if not a[1]]), len([a for a in animals(before) if not a[1]]) + 1,
                         after)
        return after

    def test_a_mouse_drag_and_a_finger_drag_drop_where_they_let_go(self):
        page = self.open(desktop=DESKTOP)
        page.wait_for(HOLDING, 60)

        after = self.drop_and_count(page, lambda: mouse_drop(page, 0.5, 0.25))
        dropped = [line for line in after.splitlines() if line.startswith("animal") and "held" not in line]
        self.assertEqual(len(dropped), 1, after)
        # Left of the box's middle (x < 0 in the game's units), where the mouse let go.
        x = float.fromhex(dropped[0].split()[3])
        self.assertLess(x, -0.5, dropped[0])

        phone = self.open()
        phone.wait_for(HOLDING, 60)

        after = self.drop_and_count(phone, lambda: finger_drop(phone, 0.5, 0.75))
        dropped = [line for line in after.splitlines() if line.startswith("animal") and "held" not in line]
        x = float.fromhex(dropped[0].split()[3])
        self.assertGreater(x, 0.5, dropped[0])

    def test_sound_waits_for_the_first_touch_and_back_asks_before_the_game_says_goodbye(self):
        page = self.open()
        page.wait_for(HOLDING, 60)
        # Browsers keep a page silent until it is touched: the first drop starts the sound.
        self.assertEqual(page.evaluate("wobble.audio.state()"), "suspended")
        finger_drop(page, 0.5, 0.4)
        page.wait_for("wobble.audio.state() === 'running'", 10, what="the sound running after a touch")
        page.wait_for(HOLDING, 10)
        step = value(state(page), "step")
        # The phone's Back is Escape: the game asks, and "yes" leaves.
        page.key("Escape")
        page.wait_for(RUNNING + " && /^open confirm$/m.test(wobble.state())", 10, what="the question to leave")
        self.shot(page, "leave.png")
        tap(page, 0.314, 0.595)
        # The goodbye card, silent; the page then goes back to where the
        # player came from (here the tab's blank page before it).
        page.wait_for("!window.wobble || (wobble.message === 'goodbye' && wobble.audio.state() !== 'running')", 10,
                      what="the goodbye card")
        again = self.open(context=page.context)
        again.wait_for(HOLDING, 60)
        self.assertEqual(value(state(again), "step"), step, "the drop before leaving was kept")

    def test_a_bot_in_the_page_merges_and_scores(self):
        page = self.open(url=self.url + "?bot=7")
        page.wait_for(RUNNING + " && /^score [1-9]/m.test(wobble.state())", 120, what="a merge's points")
        text = state(page)
        self.assertTrue(any(re.match(r"\d+x[1-9]", c) for c in collection(text)), text)
        self.shot(page, "bot-game.png")


class GameStorageTest(harness.PageTest):

    def play_a_while(self, page, seconds=20):
        page.wait_for(RUNNING + " && /^score [1-9]/m.test(wobble.state())", 120, what="points")
        page.evaluate("new Promise(function (r) { setTimeout(r, %d); })" % (seconds * 1000), await_promise=True,
                      timeout=seconds + 30)

    def test_a_reload_keeps_the_score_the_field_and_the_collection(self):
        ctx = self.context()
        page = self.open(context=ctx, url=self.url + "?bot=3")
        self.play_a_while(page, 6)
        # Without the bot from here on: each visit is read the moment the
        # game is back (its field restored, the first animal in hand), before
        # the restored field has moved far, and the next visit must start
        # from exactly that.
        page.goto(self.url)
        page.wait_for(HOLDING, 60)
        first = state(page)
        page.reload()
        page.wait_for(HOLDING, 60)
        again = state(page)
        for key in ("score", "highscore", "coins"):
            self.assertEqual(value(again, key), value(first, key), (key, first, again))
        self.assertGreater(value(again, "highscore"), 0, again)
        self.assertEqual(collection(again), collection(first))
        self.assertEqual(sorted(i for i, held in animals(again) if not held),
                         sorted(i for i, held in animals(first) if not held), (first, again))
        self.assertGreater(len(animals(again)), 2, again)

    def test_a_tab_killed_between_the_journal_and_the_files_comes_back_whole(self):
        ctx = self.context()
        page = self.open(context=ctx)
        page.wait_for(HOLDING, 60)
        # A first drop saves whole: the files hold step 1 from here on.
        finger_drop(page, 0.5, 0.7)
        page.wait_for(HOLDING + " && Module.FS.readdir('/save').indexOf('H_player_stats_data.dat') >= 0", 15)
        # From the next save on, the journal lands and the files after it do
        # not (their renames fail, as if the tab died there); the frame's copy
        # into IndexedDB then holds the journal beside the old files.
        page.evaluate("""(function () {
          var FS = Module.FS, rename = FS.rename, journaled = false;
          window.cut = { journal: 0, refused: 0 };
          FS.rename = function (from, to) {
            if (journaled && to.indexOf('/save/') === 0) { cut.refused++; throw new FS.ErrnoError(5); }
            rename.call(FS, from, to);
            if (/H_progress_journal\\.dat$/.test(to)) { journaled = true; cut.journal++; }
          };
        })()""")
        flushes = page.evaluate("wobble.store.flushes")
        finger_drop(page, 0.5, 0.3)
        page.wait_for("cut.journal > 0 && cut.refused > 0 && wobble.store.flushes > %d" % flushes, 15,
                      what="a save cut after its journal, copied into the storage")
        page.evaluate("wobble.store.flush()", await_promise=True)
        cut = state(page)
        self.crash(page)
        again = self.open(context=ctx)
        again.wait_for(HOLDING, 60)
        back = state(again)
        self.assertEqual(value(back, "step"), value(cut, "step"), (cut, back))
        self.assertEqual(sorted(i for i, held in animals(back) if not held),
                         sorted(i for i, held in animals(cut) if not held), (cut, back))
        files = again.evaluate("Module.FS.readdir('/save')")
        self.assertNotIn("H_progress_journal.dat", files, "the journal was finished and removed")


class Answers(http.server.BaseHTTPRequestHandler):
    """A loopback server of remote settings for the page: the paths it was
    asked for, in order; /open/... allows every origin (CORS), /closed/...
    does not."""
    asked = []

    def do_GET(self):
        Answers.asked.append(self.path)
        body = b'{"time_ad_helloween": 45, "show_ads_helloween": false}'
        if self.path.endswith("/probe"):
            body = b"ok"
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        if self.path.startswith("/open/"):
            self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class GameRequestsTest(harness.PageTest):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.answers = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Answers)
        threading.Thread(target=cls.answers.serve_forever, daemon=True).start()
        cls.answers_url = "http://127.0.0.1:%d" % cls.answers.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.answers.shutdown()
        cls.answers.server_close()
        super().tearDownClass()

    def start_with(self, settings):
        page = self.open()
        page.wait_for(HOLDING, 60)
        page.evaluate("Module.FS.writeFile('/save/settings.json', %s); wobble.store.flush()"
                      % json.dumps(json.dumps(settings)), await_promise=True)
        page.reload()
        page.wait_for(HOLDING, 60)
        return page

    def log_holds(self, page, text, what):
        page.wait_for("Module.FS.readFile('/save/wobble.log', {encoding: 'utf8'}).indexOf(%s) >= 0"
                      % json.dumps(text), 20, what=what)

    def test_the_remote_settings_come_through_the_browsers_fetch_after_the_probe(self):
        Answers.asked.clear()
        page = self.start_with({"remoteSettings": {"url": self.answers_url + "/open/settings",
                                                   "probeUrl": self.answers_url + "/open/probe"}})
        self.log_holds(page, 'RemoteConfig. App settings: {"show_ads_helloween":false,"time_ad_helloween":45}',
                       "the settings from the loopback server")
        # The probe first (the step waits for it), then the services' start and the fetch.
        self.assertEqual(Answers.asked, ["/open/probe", "/open/settings"])

    def test_a_server_that_does_not_allow_the_page_leaves_the_game_on_its_defaults(self):
        # The browser keeps another origin's answer from the page unless that
        # origin allows it: the probe fails (offline), and so does the fetch.
        self.allowed_errors = [r"CORS|Access-Control-Allow-Origin|net::ERR_FAILED"]
        Answers.asked.clear()
        page = self.start_with({"remoteSettings": {"url": self.answers_url + "/closed/settings",
                                                   "probeUrl": self.answers_url + "/closed/probe"}})
        self.log_holds(page, "Remote settings: the fetch failed", "the fetch's failure")
        self.log_holds(page, "RemoteConfig. App settings: {}", "the defaults")
        self.assertEqual(Answers.asked, ["/closed/probe", "/closed/settings"])
        self.assertTrue(page.evaluate("/ held/.test(wobble.state())"), "the game plays on")


class GameWindowsTest(harness.PageTest):

    def tap_until(self, page, fx, fy, expression, what):
        tap(page, fx, fy)
        page.wait_for(RUNNING + " && (function (s) { return %s; })(wobble.state())" % expression, 10, what=what)

    def test_settings_map_and_shop_open_and_close_by_taps_and_the_language_is_kept(self):
        ctx = self.context()
        page = self.open(context=ctx)
        page.wait_for(HOLDING, 60)
        # The settings: the gear of the top bar; the flag changes the
        # language; the cross closes.
        self.tap_until(page, 0.892, 0.104, "/^open settings$/m.test(s)", "the settings")
        self.assertIn("language ru", state(page))
        self.tap_until(page, 0.514, 0.477, "!/^language ru$/m.test(s)", "another language")
        language = re.search(r"^language (\w+)$", state(page), re.M).group(1)
        self.shot(page, "settings.png")
        self.tap_until(page, 0.823, 0.269, "/^open$/m.test(s)", "the settings closed by their cross")
        # The map: the folded map of the top bar; the phone's Back closes it.
        self.tap_until(page, 0.633, 0.104, "/^open map$/m.test(s)", "the map")
        self.shot(page, "map.png")
        page.key("Escape")
        page.wait_for(RUNNING + " && /^open$/m.test(wobble.state())", 10, what="the map closed by Back")
        # The shop's button shows where the host says (the stand-ins' setting
        # in the store's folder, read at the start).
        page.evaluate("Module.FS.writeFile('/save/settings.json', JSON.stringify({host: {showShopButton: true}}));"
                      "wobble.store.flush()", await_promise=True)
        page.reload()
        page.wait_for(HOLDING, 60)
        self.assertIn("language " + language, state(page), "the language choice was not kept")
        self.tap_until(page, 0.913, 0.047, "/^open shop$/m.test(s)", "the shop")
        self.shot(page, "shop.png")
        self.tap_until(page, 0.499, 0.872, "/^open$/m.test(s)", "the shop closed by its button")


class GameFramesTest(harness.PageTest):
    """A display faster than the game's 60 frames a second (chromium without
    its frame-rate limit calls the page's animation frames as fast as it
    can): the game keeps to its own rate."""

    browser_flags = ("--disable-frame-rate-limit", "--disable-gpu-vsync")

    def test_the_game_draws_no_more_often_than_its_target_rate(self):
        page = self.open(desktop=(400, 300, 1))
        page.wait_for(HOLDING, 60)
        page.evaluate("wobble.perf.reset()")
        start = page.evaluate("performance.now()")
        page.evaluate("new Promise(function (r) { setTimeout(r, 3000); })", await_promise=True)
        got = page.evaluate("[wobble.perf.summary(), performance.now()]")
        seconds = (got[1] - start) / 1000
        calls, frames = got[0]["frames"]["count"], got[0]["work"]["count"]
        if calls < 1.3 * 60 * seconds:
            self.skipTest("the browser gave no more than %d animation frames in %.1f s" % (calls, seconds))
        # A bound, not a speed: a busy machine gives fewer frames, never more.
        self.assertLessEqual(frames, 60 * seconds * 1.05 + 3, "%d frames in %.1f s (%d calls)" % (frames, seconds, calls))


class OutFolderTest(harness.PageTest):
    """./wobble web itself: it serves on the loopback address, and --out
    writes a folder that plain static servers serve."""

    def wobble_env(self):
        env = dict(os.environ)
        env["WOBBLE_WEB_BUILD_DIR"] = os.path.dirname(harness.site())
        return env

    def test_wobble_web_prints_its_address_and_serves_the_game(self):
        server, url = harness.start_server(None, [os.path.join(ROOT, "wobble"), "web", "--port", "0"],
                                           env=self.wobble_env())
        try:
            page = self.open(url=url)
            page.wait_for(HOLDING, 60)
        finally:
            harness.stop_server(server)
        self.assertEqual(server.returncode, 0)

    def test_the_out_folder_plays_from_a_plain_static_server(self):
        out = tempfile.mkdtemp(prefix="wobble-out-")
        try:
            folder = os.path.join(out, "zoo")
            done = subprocess.run([os.path.join(ROOT, "wobble"), "web", "--out", folder], env=self.wobble_env(),
                                  capture_output=True, text=True, timeout=900)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            names = sorted(os.listdir(folder))
            self.assertIn("index.html", names)
            self.assertIn("wobble_zoo.wasm", names)
            # Python's own file server: no precompressed copies, no headers of
            # ours; and one that knows no WebAssembly and sends it as bytes.
            servers = [
                ("python-http-server", ["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                        "--directory", folder, "0"]),
                ("wasm-as-bytes", ["/usr/bin/python3", "-c", PLAIN_SERVER, folder]),
            ]
            for name, command in servers:
                with self.subTest(server=name):
                    server, url = harness.start_server(folder, command)
                    try:
                        if name == "wasm-as-bytes":
                            self.assertIn("application/octet-stream", fetch_type(url + "wobble_zoo.wasm"))
                        page = self.open(url=url)
                        page.wait_for(HOLDING, 60)
                        self.shot(page, "plain-%s.png" % name)
                    finally:
                        harness.stop_server(server)
        finally:
            shutil.rmtree(out)


if __name__ == "__main__":
    args = sys.argv[1:]
    if "--desktop" in args:
        i = args.index("--desktop")
        DESKTOP_PROGRAM = args[i + 1]
        del args[i:i + 2]
    sys.argv = [sys.argv[0]] + args
    harness.main()
