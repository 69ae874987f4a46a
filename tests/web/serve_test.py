#!/usr/bin/python3
"""The page's local server (web/serve.py, what ./wobble web runs): what it
sends, with which type and encoding, and what it refuses to send."""

import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "web"))

import serve  # noqa: E402


class AcceptEncodingTest(unittest.TestCase):
    def test_codings_a_browser_takes(self):
        cases = [
            ("gzip, deflate, br", {"gzip", "deflate", "br"}),
            ("br;q=1.0, gzip;q=0.8", {"br", "gzip"}),
            ("gzip;q=0", set()),
            ("br;q=0, *", {"gzip"}),
            ("*;q=0", set()),
            ("*", {"br", "gzip"}),
            ("", set()),
            ("identity", {"identity"}),
            ("BR", {"br"}),
            ("br;q=nan", set()),
            ("br;q=abc, gzip", {"gzip"}),
            (" , ;, br ;q=0.5", {"br"}),
        ]
        for header, want in cases:
            with self.subTest(header=header):
                self.assertEqual(serve.accepted_encodings(header), want)


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.mkdtemp(prefix="wobble-serve-")
        cls.site = os.path.join(cls.top, "site")
        os.mkdir(cls.site)
        files = {
            "index.html": b"<!doctype html><title>zoo</title>" + b"x" * 2000,
            "game.wasm": b"\0asm\1\0\0\0" + bytes(range(256)) * 20,
            "game.wasm.br": b"brotli bytes",
            "game.wasm.gz": b"gzip bytes",
            "game.js": b"var a = 1;",
            "game.js.gz": b"gzip js",
            "game.data": b"data",
            "page.css": b"body{}",
            "icon.svg": b"<svg/>",
            "notes.unknownkind": b"?",
            ".hidden": b"secret",
            "100% real.txt": b"odd name",
        }
        for name, data in files.items():
            with open(os.path.join(cls.site, name), "wb") as f:
                f.write(data)
        os.mkdir(os.path.join(cls.site, "sub"))
        with open(os.path.join(cls.site, "sub", "index.html"), "wb") as f:
            f.write(b"sub index")
        with open(os.path.join(cls.top, "outside.txt"), "wb") as f:
            f.write(b"outside the site")
        os.symlink(os.path.join(cls.top, "outside.txt"), os.path.join(cls.site, "link-out.txt"))
        os.symlink(os.path.join(cls.site, "game.js"), os.path.join(cls.site, "link-in.js"))
        cls.server = serve.make_server(cls.site, 0)
        cls.port = cls.server.server_address[1]
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.top)

    def get(self, path, method="GET", headers=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            c.putrequest(method, path, skip_accept_encoding=True)
            for k, v in (headers or {}).items():
                c.putheader(k, v)
            c.endheaders()
            r = c.getresponse()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
        finally:
            c.close()

    def test_files_go_out_with_their_web_types(self):
        cases = [
            ("/", "text/html; charset=utf-8"),
            ("/index.html", "text/html; charset=utf-8"),
            ("/game.wasm", "application/wasm"),
            ("/game.js", "text/javascript; charset=utf-8"),
            ("/game.data", "application/octet-stream"),
            ("/page.css", "text/css; charset=utf-8"),
            ("/icon.svg", "image/svg+xml"),
            ("/notes.unknownkind", "application/octet-stream"),
            ("/game.wasm?v=abc123", "application/wasm"),
        ]
        for path, kind in cases:
            with self.subTest(path=path):
                status, headers, body = self.get(path)
                self.assertEqual(status, 200)
                self.assertEqual(headers["content-type"], kind)
                self.assertEqual(headers["cache-control"], "no-cache")
                self.assertEqual(int(headers["content-length"]), len(body))
                self.assertNotIn("content-encoding", headers)

    def test_a_precompressed_copy_goes_out_when_the_browser_takes_it(self):
        cases = [
            ("/game.wasm", "gzip, deflate, br", "br", b"brotli bytes"),
            ("/game.wasm", "gzip", "gzip", b"gzip bytes"),
            ("/game.wasm", "br;q=0, gzip", "gzip", b"gzip bytes"),
            ("/game.wasm", "gzip;q=0, br;q=0", None, None),
            ("/game.wasm", None, None, None),
            ("/game.js", "br, gzip", "gzip", b"gzip js"),
            ("/game.js", "br", None, b"var a = 1;"),
        ]
        for path, accept, coding, body_want in cases:
            with self.subTest(path=path, accept=accept):
                status, headers, body = self.get(path, headers={"Accept-Encoding": accept} if accept else None)
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("content-encoding"), coding)
                # The type is the file's own, whatever the encoding.
                self.assertEqual(headers["content-type"], serve.TYPES[os.path.splitext(path)[1]])
                self.assertEqual(headers.get("vary"), "Accept-Encoding")
                if body_want is not None:
                    self.assertEqual(body, body_want)
                else:
                    self.assertTrue(body.startswith(b"\0asm"))

    def test_what_is_refused(self):
        cases = [
            "/../outside.txt",
            "/%2e%2e/outside.txt",
            "/sub/../../outside.txt",
            "/sub/%2E%2E/%2E%2E/outside.txt",
            "/..%2foutside.txt",
            "/.hidden",
            "/%2ehidden",
            "/link-out.txt",
            "/game.js%00.html",
            "/..\\outside.txt",
            "/sub",
            "/missing.js",
            "/%ff%fe",
            "//etc/passwd",
            "/" + "a/" * 300 + "x",
            "http://example.invalid/index.html",
            "*",
        ]
        for path in cases:
            with self.subTest(path=path):
                status, _, body = self.get(path)
                self.assertEqual(status, 404)
                self.assertNotIn(b"outside the site", body)
                self.assertNotIn(b"secret", body)

    def test_links_inside_the_site_folders_and_odd_names(self):
        self.assertEqual(self.get("/link-in.js")[2], b"var a = 1;")
        self.assertEqual(self.get("/sub/")[2], b"sub index")
        self.assertEqual(self.get("/100%25%20real.txt")[2], b"odd name")

    def test_head_and_revalidation(self):
        status, headers, body = self.get("/game.wasm", method="HEAD", headers={"Accept-Encoding": "gzip"})
        self.assertEqual((status, body), (200, b""))
        self.assertEqual(headers["content-length"], str(len(b"gzip bytes")))
        tag = headers["etag"]
        status, again, body = self.get("/game.wasm", headers={"Accept-Encoding": "gzip", "If-None-Match": tag})
        self.assertEqual((status, body), (304, b""))
        # The tag names the encoding: another encoding is another answer.
        status, _, body = self.get("/game.wasm", headers={"Accept-Encoding": "br", "If-None-Match": tag})
        self.assertEqual((status, body), (200, b"brotli bytes"))
        status, _, _ = self.get("/game.wasm", method="POST")
        self.assertEqual(status, 501)

    def test_it_listens_on_the_loopback_address_only(self):
        self.assertEqual(self.server.server_address[0], "127.0.0.1")


class CommandTest(unittest.TestCase):
    def test_the_command_prints_its_address_serves_and_stops(self):
        site = tempfile.mkdtemp(prefix="wobble-serve-cmd-")
        try:
            with open(os.path.join(site, "index.html"), "w") as f:
                f.write("hello")
            proc = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "web", "serve.py"), site, "--port", "0"],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            line = proc.stdout.readline()
            self.assertRegex(line, r"^Wobble Zoo is served at http://127\.0\.0\.1:\d+/")
            port = int(line.split(":")[2].split("/")[0])
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            c.request("GET", "/")
            self.assertEqual(c.getresponse().read(), b"hello")
            c.close()
            # The port is taken now: a second server says so.
            taken = subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "web", "serve.py"), site, "--port", str(port)],
                                   capture_output=True, text=True, timeout=30)
            self.assertEqual(taken.returncode, 1)
            self.assertIn("is taken", taken.stderr)
            proc.terminate()
            self.assertEqual(proc.wait(10), 0)
            proc.stdout.close()
            proc.stderr.close()
        finally:
            shutil.rmtree(site)

    def test_a_folder_without_a_page_is_refused(self):
        empty = tempfile.mkdtemp(prefix="wobble-serve-empty-")
        try:
            done = subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "web", "serve.py"), empty, "--port", "0"],
                                  capture_output=True, text=True, timeout=30)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn("no index.html", done.stderr)
        finally:
            shutil.rmtree(empty)


if __name__ == "__main__":
    unittest.main(verbosity=2)
