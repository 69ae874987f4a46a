"""What the browser tests of the page share: the site folder, the page's own
local server on 127.0.0.1 (web/serve.py, the one ./wobble web runs), one
headless chromium per test class, and a fresh browser profile per test.

A test file:

    import harness
    from harness import PHONE

    class DropTest(harness.PageTest):
        def test_a_tap_drops(self):
            page = self.open(phone=PHONE)      # a new profile: empty storage
            self.wait_running(page)
            page.tap(200, 300)
            page.wait_for("...the page shows it...")

    if __name__ == "__main__":
        harness.main()                         # --site DIR [unittest args]

Every page a test opens is checked at the end of the test: an error on its
console (an uncaught exception, console.error, a failed request) fails the
test unless the test named it in self.allowed_errors. Screenshots go to
$WOBBLE_WEB_SHOTS (default: a folder beside the site) for a person to look at.
main() exits 77 (CTest's "skipped") when the site or chromium is missing.
"""

import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import devtools  # noqa: E402

# A phone as the tests emulate it (CSS pixels and pixel density), and a
# desktop window.
PHONE = (412, 915, 2.625)
DESKTOP = (900, 600, 1)

SERVE = os.path.join(ROOT, "web", "serve.py")
_site = os.environ.get("WOBBLE_WEB_SITE")


def site():
    return _site


def start_server(folder, command=None, env=None):
    """Starts a server of folder on 127.0.0.1 (web/serve.py unless another
    command is given, which must print an http://127.0.0.1:PORT/ address) and
    returns (process, url)."""
    cmd = command or ["/usr/bin/python3", SERVE, folder, "--port", "0"]
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    seen = []
    for line in proc.stdout:
        seen.append(line)
        m = re.search(r"http://127\.0\.0\.1:(\d+)/", line) or re.search(r"127\.0\.0\.1 port (\d+)", line)
        if m:
            return proc, "http://127.0.0.1:%s/" % m.group(1)
        if len(seen) > 200:
            break
    proc.kill()
    raise RuntimeError("the server gave no address:\n" + "".join(seen))


def stop_server(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    if proc.stdout:
        proc.stdout.close()


def shots_dir():
    d = os.environ.get("WOBBLE_WEB_SHOTS") or os.path.join(os.path.dirname(os.path.abspath(_site or ".")), "shots")
    os.makedirs(d, exist_ok=True)
    return d


class PageTest(unittest.TestCase):
    """A headless chromium and a server of the site for the whole class."""

    browser_flags = ()

    @classmethod
    def setUpClass(cls):
        cls.server, cls.url = start_server(_site)
        cls.browser = devtools.Browser(extra_flags=cls.browser_flags)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        stop_server(cls.server)

    def setUp(self):
        self.allowed_errors = []  # regular expressions of console errors this test expects
        self._contexts = []

    def tearDown(self):
        failures = []
        for ctx in self._contexts:
            for page in ctx.pages + getattr(ctx, "closed_pages", []):
                for level, text in page.console_errors():
                    if not any(re.search(p, text) for p in self.allowed_errors):
                        failures.append("%s: %s" % (level, text))
            ctx.close()
        if failures:
            self.fail("the page reported errors:\n  " + "\n  ".join(failures))

    def context(self):
        """A fresh browser profile (its own storage, locks and cache)."""
        ctx = self.browser.new_context()
        ctx.closed_pages = []
        self._contexts.append(ctx)
        return ctx

    def open(self, phone=PHONE, url=None, context=None, init_scripts=(), desktop=None, go=True):
        """A tab on the site; phone=(w, h, dpr) emulates a phone, or
        desktop=(w, h, dpr) a desktop window (phone then ignored)."""
        ctx = context or self.context()
        page = ctx.new_page(phone=None if desktop else phone, init_scripts=init_scripts)
        if desktop:
            page.set_viewport(*desktop)
        if go:
            page.goto(url or self.url)
        return page

    def close(self, page):
        page.context.closed_pages.append(page)
        page.close()

    def crash(self, page):
        page.context.closed_pages.append(page)
        page.crash()
        page.close()

    @staticmethod
    def wait_running(page, timeout=30):
        """Until the program runs and its first frame is on screen."""
        page.wait_for("window.wobble && wobble.phase === 'running' && 'first-frame' in wobble.milestones",
                      timeout, what="the game running")

    @staticmethod
    def shot(page, name):
        path = os.path.join(shots_dir(), name)
        page.screenshot(path)
        return path


def main():
    """Runs the unittest classes of the calling file: --site DIR, then
    unittest's own arguments (a class or test name, -v)."""
    global _site
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "--site":
        _site = args[1]
        args = args[2:]
    if not _site or not os.path.isfile(os.path.join(_site, "index.html")):
        print("no site to test (%s): scripts/build-web makes it; skipped" % _site)
        sys.exit(77)
    if devtools.chromium_path() is None:
        print("chromium is not installed (scripts/install-deps --browser); skipped")
        sys.exit(77)
    _site = os.path.abspath(_site)
    os.environ["WOBBLE_WEB_SITE"] = _site
    unittest.main(module="__main__", argv=[sys.argv[0]] + args, verbosity=2)
