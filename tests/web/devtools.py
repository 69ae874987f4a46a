"""A small client of Chromium's DevTools protocol, for the page's tests and
benchmarks: Debian's chromium, headless, driven over a pipe.

The browser speaks the protocol on file descriptors 3 (commands in) and 4
(answers and events out), one JSON message per NUL-terminated record
(--remote-debugging-pipe). No port is opened, so nothing else on the machine
can reach the browser, and no WebSocket library is needed: the standard
library is enough.

    with Browser() as browser:
        page = browser.new_page()            # a fresh profile of its own
        page.goto("http://127.0.0.1:8000/")
        page.wait_for("window.wobble && wobble.phase === 'running'")
        page.tap(200, 400)                   # a finger
        page.screenshot("/tmp/page.png")
        page.assert_no_console_errors()

Every wait has a timeout in real seconds and raises DevToolsTimeout with what
it waited for; nothing here sleeps to let time pass.
"""

import base64
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

# The flags every run uses. SwiftShader gives WebGL without a GPU (it is a
# software renderer, and Chromium only uses it for WebGL when told that it
# may); the rest keep a headless run quiet: no first-run pages, no
# background downloads, no component updates, no sync.
BASE_FLAGS = [
    "--headless=new",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-default-apps",
    "--disable-extensions",
    "--disable-breakpad",
    "--metrics-recording-only",
    "--password-store=basic",
    "--use-mock-keychain",
    # A page in a tab the browser thinks hidden would get no animation frames.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
    # Sound as a player's browser treats it: a page may play only after the
    # player has touched it.
    "--autoplay-policy=document-user-activation-required",
    "--mute-audio",
    "--remote-debugging-pipe",
]


def chromium_path():
    """Debian's chromium, or None when it is not installed."""
    for name in ("chromium",):
        found = shutil.which(name)
        if found:
            return found
    return None


class DevToolsError(Exception):
    """The browser answered a command with an error."""


class DevToolsTimeout(Exception):
    """A wait ran out of time."""


class BrowserGone(Exception):
    """The browser process ended or closed its pipe."""


class Browser:
    """One headless chromium with a fresh profile folder, removed at close."""

    def __init__(self, extra_flags=(), window=(412, 915), log_path=None):
        exe = chromium_path()
        if exe is None:
            raise FileNotFoundError("chromium is not installed (scripts/install-deps --browser)")
        self.profile = tempfile.mkdtemp(prefix="wobble-chromium-")
        flags = list(BASE_FLAGS) + [
            "--user-data-dir=" + self.profile,
            "--window-size=%d,%d" % window,
        ]
        # Chromium's sandbox refuses to start as root; a user keeps it.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        flags += list(extra_flags)
        flags.append("about:blank")
        self.log_path = log_path or os.path.join(self.profile, "chromium.log")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        log = open(self.log_path, "wb")
        devnull = os.open(os.devnull, os.O_RDONLY)
        actions = [
            (os.POSIX_SPAWN_DUP2, devnull, 0),
            (os.POSIX_SPAWN_DUP2, log.fileno(), 1),
            (os.POSIX_SPAWN_DUP2, log.fileno(), 2),
            (os.POSIX_SPAWN_DUP2, to_browser_r, 3),
            (os.POSIX_SPAWN_DUP2, from_browser_w, 4),
        ]
        env = dict(os.environ)
        env.pop("DISPLAY", None)  # headless: never a window on someone's screen
        self.pid = os.posix_spawn(exe, [exe] + flags, env, file_actions=actions, setsid=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        os.close(devnull)
        log.close()
        self._next_id = 0
        self._lock = threading.Lock()
        self._pending = {}
        self._sessions = {}
        self._events = queue.Queue()  # the browser's own events
        self._gone = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.contexts = []
        self.version = self.send("Browser.getVersion")

    # --- the pipe ------------------------------------------------------------
    def _read(self):
        buf = b""
        try:
            while True:
                chunk = os.read(self._from_browser, 1 << 20)
                if not chunk:
                    break
                buf += chunk
                while b"\0" in buf:
                    raw, buf = buf.split(b"\0", 1)
                    self._dispatch(json.loads(raw))
        except OSError:
            pass
        self._gone = True
        with self._lock:
            pending = list(self._pending.values())
            self._pending.clear()
        for slot in pending:
            slot.put(BrowserGone("the browser closed its pipe"))

    def _dispatch(self, msg):
        if "id" in msg:
            with self._lock:
                slot = self._pending.pop(msg["id"], None)
            if slot is not None:
                slot.put(msg)
            return
        session = self._sessions.get(msg.get("sessionId"))
        if session is not None:
            session._on_event(msg["method"], msg.get("params", {}))
        else:
            self._events.put((msg["method"], msg.get("params", {})))

    def send(self, method, params=None, session_id=None, timeout=30):
        """Sends a command and returns its result; raises DevToolsError."""
        if self._gone:
            raise BrowserGone("the browser is gone")
        slot = queue.Queue(maxsize=1)
        with self._lock:
            self._next_id += 1
            mid = self._next_id
            self._pending[mid] = slot
        msg = {"id": mid, "method": method, "params": params or {}}
        if session_id:
            msg["sessionId"] = session_id
        data = json.dumps(msg).encode() + b"\0"
        try:
            os.write(self._to_browser, data)
        except OSError as e:
            raise BrowserGone(str(e))
        try:
            answer = slot.get(timeout=timeout)
        except queue.Empty:
            with self._lock:
                self._pending.pop(mid, None)
            raise DevToolsTimeout("%s: no answer in %s s" % (method, timeout))
        if isinstance(answer, Exception):
            raise answer
        if "error" in answer:
            raise DevToolsError("%s: %s" % (method, answer["error"].get("message")))
        return answer.get("result", {})

    # --- pages ---------------------------------------------------------------
    def new_context(self):
        """A browser context: a profile of its own (storage, locks, cache)
        inside this browser, as another person's browser would be."""
        ctx = BrowserContext(self, self.send("Target.createBrowserContext")["browserContextId"])
        self.contexts.append(ctx)
        return ctx

    def new_page(self, url="about:blank", **kwargs):
        """A tab in a context of its own."""
        return self.new_context().new_page(url, **kwargs)

    def close(self):
        if self.pid is None:
            return
        try:
            if not self._gone:
                self.send("Browser.close", timeout=5)
        except (DevToolsError, DevToolsTimeout, BrowserGone):
            pass
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            done, _ = os.waitpid(self.pid, os.WNOHANG)
            if done:
                break
            time.sleep(0.05)
        else:
            try:
                os.killpg(self.pid, 9)
            except ProcessLookupError:
                pass
            os.waitpid(self.pid, 0)
        self.pid = None
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class BrowserContext:
    def __init__(self, browser, context_id):
        self.browser = browser
        self.id = context_id
        self.pages = []

    def new_page(self, url="about:blank", phone=None, init_scripts=()):
        """A new tab. phone=(width, height, device_pixel_ratio) emulates a
        phone: that viewport in CSS pixels, touch, a mobile layout.
        init_scripts run in every document before the page's own scripts."""
        # A window of its own: a tab behind another would be hidden and get
        # no animation frames.
        target = self.browser.send("Target.createTarget", {"url": "about:blank", "browserContextId": self.id,
                                                           "newWindow": True})
        page = Page(self.browser, self, target["targetId"])
        self.pages.append(page)
        if phone:
            page.emulate_phone(*phone)
        for js in init_scripts:
            page.add_init_script(js)
        if url != "about:blank":
            page.goto(url)
        return page

    def close(self):
        for p in list(self.pages):
            p.close()
        try:
            self.browser.send("Target.disposeBrowserContext", {"browserContextId": self.id})
        except (DevToolsError, BrowserGone):
            pass


class Page:
    """One tab: navigation, script, input, pictures, and the console's errors."""

    def __init__(self, browser, context, target_id):
        self.browser = browser
        self.context = context
        self.target_id = target_id
        self.session = browser.send("Target.attachToTarget", {"targetId": target_id, "flatten": True})["sessionId"]
        self._cond = threading.Condition()
        self._events = []
        self.console = []  # (level, text) of every console message and uncaught error
        self.crashed = False
        browser._sessions[self.session] = self
        for domain in ("Page", "Runtime", "Log"):
            self.send(domain + ".enable")
        self.send("Page.setLifecycleEventsEnabled", {"enabled": True})
        self.closed = False

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, session_id=self.session, timeout=timeout)

    def _on_event(self, method, params):
        if method == "Runtime.consoleAPICalled":
            text = " ".join(_remote_text(a) for a in params.get("args", []))
            self.console.append((params.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            d = params.get("exceptionDetails", {})
            text = d.get("exception", {}).get("description") or d.get("text", "")
            self.console.append(("exception", text))
        elif method == "Log.entryAdded":
            e = params.get("entry", {})
            self.console.append(("log-" + e.get("level", ""), e.get("text", "") + " " + e.get("url", "")))
        elif method == "Inspector.targetCrashed":
            self.crashed = True
        with self._cond:
            self._events.append((method, params))
            self._cond.notify_all()

    # --- script ---------------------------------------------------------------
    def evaluate(self, expression, await_promise=False, timeout=30):
        """The value of a JavaScript expression (JSON-like values come back
        as Python values); an exception in the page raises DevToolsError."""
        r = self.send("Runtime.evaluate", {
            "expression": expression, "returnByValue": True, "awaitPromise": await_promise,
            "userGesture": False}, timeout=timeout)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise DevToolsError("in the page: " + (d.get("exception", {}).get("description") or d.get("text", "")))
        return r.get("result", {}).get("value")

    def wait_for(self, expression, timeout=20, what=None):
        """Waits until the expression is truthy in the page; returns its value."""
        deadline = time.monotonic() + timeout
        last_error = None
        while True:
            try:
                value = self.evaluate(expression)
                if value:
                    return value
            except DevToolsError as e:  # a page between documents
                last_error = e
            if self.crashed:
                raise BrowserGone("the tab crashed while waiting for " + (what or expression))
            if time.monotonic() > deadline:
                state = ""
                try:
                    state = " (page: %s)" % self.evaluate("window.wobble ? JSON.stringify({phase: wobble.phase, message: wobble.message}) : document.readyState")
                except DevToolsError:
                    pass
                raise DevToolsTimeout("waited %s s for %s%s%s" % (
                    timeout, what or expression, state, "; last error: %s" % last_error if last_error else ""))
            with self._cond:
                self._cond.wait(0.02)

    def wait_event(self, method, predicate=lambda p: True, timeout=20, since=0):
        """Waits for an event of this tab (events from index `since` on)."""
        deadline = time.monotonic() + timeout
        with self._cond:
            i = since
            while True:
                while i < len(self._events):
                    m, p = self._events[i]
                    i += 1
                    if m == method and predicate(p):
                        return p
                left = deadline - time.monotonic()
                if left <= 0:
                    raise DevToolsTimeout("no %s in %s s" % (method, timeout))
                self._cond.wait(left)

    def event_mark(self):
        with self._cond:
            return len(self._events)

    def add_init_script(self, source):
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    # --- navigation -----------------------------------------------------------
    def goto(self, url, timeout=20):
        mark = self.event_mark()
        r = self.send("Page.navigate", {"url": url})
        if r.get("errorText"):
            raise DevToolsError("navigation to %s failed: %s" % (url, r["errorText"]))
        self.wait_event("Page.lifecycleEvent", lambda p: p.get("name") == "load", timeout, since=mark)

    def reload(self, timeout=20):
        mark = self.event_mark()
        self.send("Page.reload", {"ignoreCache": False})
        self.wait_event("Page.lifecycleEvent", lambda p: p.get("name") == "load", timeout, since=mark)

    def history(self):
        return self.send("Page.getNavigationHistory")

    def go_back(self):
        """The browser's Back (the phone's Back key), as its button does it."""
        h = self.history()
        if h["currentIndex"] == 0:
            raise DevToolsError("no history entry to go back to")
        self.send("Page.navigateToHistoryEntry", {"entryId": h["entries"][h["currentIndex"] - 1]["id"]})

    # --- emulation ------------------------------------------------------------
    def emulate_phone(self, width, height, dpr, landscape=False):
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": dpr, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary" if landscape else "portraitPrimary",
                                  "angle": 90 if landscape else 0}})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def set_viewport(self, width, height, dpr=1, mobile=False):
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": dpr, "mobile": mobile})

    def throttle_cpu(self, rate):
        """Slows the page's processor by this factor (4: a phone-class core)."""
        self.send("Emulation.setCPUThrottlingRate", {"rate": rate})

    def throttle_network(self, bytes_per_second, latency_ms=0):
        self.send("Network.enable")
        self.send("Network.emulateNetworkConditions", {
            "offline": False, "latency": latency_ms,
            "downloadThroughput": bytes_per_second, "uploadThroughput": bytes_per_second})

    # --- input (CSS pixels of the viewport) -------------------------------------
    def mouse(self, kind, x, y, button="left", buttons=None, click_count=1):
        """kind: mousePressed, mouseReleased, mouseMoved. A press comes
        where the mouse is, as a real one does: moved there first."""
        if kind == "mousePressed":
            self.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y, "button": "none", "buttons": 0})
        if buttons is None:
            buttons = 1 if (kind == "mousePressed" or (kind == "mouseMoved" and button != "none")) else 0
        self.send("Input.dispatchMouseEvent", {
            "type": kind, "x": x, "y": y, "button": button, "buttons": buttons,
            "clickCount": click_count if kind != "mouseMoved" else 0})

    def click(self, x, y, button="left"):
        self.mouse("mousePressed", x, y, button)
        self.mouse("mouseReleased", x, y, button)

    def touch(self, kind, points):
        """kind: touchStart, touchMove, touchEnd, touchCancel; points: [(x, y)]
        or [(x, y, id)] (empty for touchEnd of the last finger)."""
        tps = []
        for i, p in enumerate(points):
            tps.append({"x": p[0], "y": p[1], "id": p[2] if len(p) > 2 else i,
                        "radiusX": 4, "radiusY": 4, "force": 1})
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": tps})

    def tap(self, x, y):
        """A finger down and up at one point."""
        self.touch("touchStart", [(x, y)])
        self.touch("touchEnd", [])

    def drag(self, points):
        """A finger that goes down at the first point, through the others,
        and lifts at the last."""
        self.touch("touchStart", [points[0]])
        for p in points[1:]:
            self.touch("touchMove", [p])
        self.touch("touchEnd", [])

    def gesture_tap(self, x, y, taps=1, duration_ms=50):
        """A tap as the touch screen's gesture detector makes it (double taps
        and long presses as a phone sees them)."""
        self.send("Input.synthesizeTapGesture", {
            "x": x, "y": y, "tapCount": taps, "duration": duration_ms, "gestureSourceType": "touch"})

    def pinch(self, x, y, scale):
        self.send("Input.synthesizePinchGesture", {
            "x": x, "y": y, "scaleFactor": scale, "gestureSourceType": "touch"}, timeout=30)

    KEYS = {
        "Escape": ("Escape", 27), "Enter": ("Enter", 13), "F11": ("F11", 122), "Space": (" ", 32),
        "ArrowLeft": ("ArrowLeft", 37), "ArrowRight": ("ArrowRight", 39), "ArrowDown": ("ArrowDown", 40),
    }

    def key(self, code, modifiers=0, kind=None):
        """A key press and release (or only `kind`: keyDown, keyUp) by its
        code (Escape, F11, KeyP...); modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift."""
        key, vk = self.KEYS.get(code, (code[-1].lower() if code.startswith("Key") else code, 0))
        if not vk and code.startswith("Key"):
            vk = ord(code[-1].upper())
        for k in ([kind] if kind else ["keyDown", "keyUp"]):
            params = {"type": k, "key": key, "code": code, "windowsVirtualKeyCode": vk,
                      "nativeVirtualKeyCode": vk, "modifiers": modifiers}
            if k == "keyDown" and len(key) == 1 and not modifiers & 6:
                params["text"] = key
            self.send("Input.dispatchKeyEvent", params)

    # --- pictures -------------------------------------------------------------
    def screenshot(self, path=None):
        """The viewport as PNG bytes (written to path when given)."""
        data = base64.b64decode(self.send("Page.captureScreenshot", {"format": "png"})["data"])
        if path:
            with open(path, "wb") as f:
                f.write(data)
        return data

    # --- the console ----------------------------------------------------------
    def console_errors(self):
        return [(lvl, text) for lvl, text in self.console
                if lvl in ("error", "assert", "exception", "log-error")]

    def assert_no_console_errors(self):
        errors = self.console_errors()
        if errors:
            raise AssertionError("the page reported errors:\n  " + "\n  ".join("%s: %s" % e for e in errors))

    # --- the end of a tab -----------------------------------------------------
    def crash(self):
        """Kills the tab's renderer process, as the system does to a tab
        that uses too much memory or a user who closes a frozen tab: no
        unload handler, no last save."""
        try:
            self.send("Page.crash", timeout=5)
        except (DevToolsTimeout, DevToolsError):
            pass  # the renderer died before it could answer
        deadline = time.monotonic() + 10
        while not self.crashed and time.monotonic() < deadline:
            with self._cond:
                self._cond.wait(0.05)
        if not self.crashed:
            raise DevToolsTimeout("the tab did not crash")

    def close(self):
        if self.closed:
            return
        self.closed = True
        try:
            self.browser.send("Target.closeTarget", {"targetId": self.target_id}, timeout=10)
        except (DevToolsError, BrowserGone, DevToolsTimeout):
            pass
        self.browser._sessions.pop(self.session, None)
        if self in self.context.pages:
            self.context.pages.remove(self)


def _remote_text(obj):
    if "value" in obj:
        v = obj["value"]
        return v if isinstance(v, str) else json.dumps(v)
    return obj.get("description") or obj.get("type", "")
