#!/usr/bin/python3
"""Serves a folder of the browser game on the loopback address only.

    serve.py SITE_DIR [--port N]       (N = 0: any free port)

Prints "Wobble Zoo is served at http://127.0.0.1:PORT/" once it listens.
Files are sent with their web types (application/wasm for .wasm) and, when a
precompressed copy lies beside a file (NAME.br, NAME.gz) and the browser
takes that encoding, the copy is sent instead. Only regular files inside
the folder are served: no listings, no hidden files, nothing a link leads
to outside it. Every answer asks the browser to check back before it uses a
cached copy, so a rebuilt page is picked up at the next reload.
"""

import argparse
import email.utils
import errno
import http.server
import os
import signal
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".ico": "image/x-icon",
    ".ogg": "audio/ogg",
    ".ttf": "font/ttf",
    ".txt": "text/plain; charset=utf-8",
    ".webmanifest": "application/manifest+json",
}
# In the order the server prefers them.
PRECOMPRESSED = (("br", ".br"), ("gzip", ".gz"))


def accepted_encodings(header):
    """The content codings an Accept-Encoding header allows (q above 0)."""
    allowed, refused, star = set(), set(), False
    for part in (header or "").split(","):
        fields = [f.strip() for f in part.split(";")]
        coding = fields[0].lower()
        if not coding:
            continue
        q = 1.0
        for f in fields[1:]:
            name, _, value = f.partition("=")
            if name.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if q <= 0 or q != q:  # q=0 refuses; NaN counts as no
            refused.add(coding)
        elif coding == "*":
            star = True
        else:
            allowed.add(coding)
    if star:
        allowed |= {c for c, _ in PRECOMPRESSED if c not in refused}
    return allowed - refused


def resolve(root, request_path):
    """The file under root that a request path names, or None.

    root must be a real path (os.path.realpath). Refused: paths that are not
    absolute, that hold a NUL, a backslash or a part beginning with a dot
    (.., hidden files), and anything that is not a regular file inside
    root once links are followed. A path ending in / names its index.html.
    """
    path = request_path.split("?", 1)[0].split("#", 1)[0]
    if not path.startswith("/"):
        return None
    try:
        path = urllib.parse.unquote(path, errors="strict")
    except UnicodeDecodeError:
        return None
    if "\0" in path or "\\" in path:
        return None
    if path.endswith("/"):
        path += "index.html"
    parts = [p for p in path.split("/") if p]
    if not parts or any(p.startswith(".") for p in parts):
        return None
    full = os.path.realpath(os.path.join(root, *parts))
    if not full.startswith(root + os.sep) or not os.path.isfile(full):
        return None
    return full


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "WobbleZooPage"
    sys_version = ""
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.serve(with_body=True)

    def do_HEAD(self):
        self.serve(with_body=False)

    def serve(self, with_body):
        full = resolve(self.server.root, self.path)
        if full is None:
            self.send_error(404, "Not found")
            return
        kind = TYPES.get(os.path.splitext(full)[1].lower(), "application/octet-stream")
        encodings = accepted_encodings(self.headers.get("Accept-Encoding"))
        send, coding, has_copies = full, None, False
        for name, suffix in PRECOMPRESSED:
            if os.path.isfile(full + suffix):
                has_copies = True
                if coding is None and name in encodings:
                    send, coding = full + suffix, name
        try:
            f = open(send, "rb")
        except OSError:
            self.send_error(404, "Not found")
            return
        with f:
            st = os.fstat(f.fileno())
            tag = '"%x-%x%s"' % (st.st_size, st.st_mtime_ns, "-" + coding if coding else "")
            if tag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
                self.send_response(304)
                self.send_header("ETag", tag)
                self.send_header("Cache-Control", "no-cache")
                if has_copies:
                    self.send_header("Vary", "Accept-Encoding")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(st.st_size))
            if coding:
                self.send_header("Content-Encoding", coding)
            if has_copies:
                self.send_header("Vary", "Accept-Encoding")
            self.send_header("ETag", tag)
            self.send_header("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True))
            self.send_header("Cache-Control", "no-cache")
            self.send_header("X-Content-Type-Options", "nosniff")
            self.end_headers()
            if with_body:
                while True:
                    chunk = f.read(1 << 16)
                    if not chunk:
                        break
                    self.wfile.write(chunk)

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("%s %s\n" % (self.log_date_time_string(), fmt % args))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def make_server(site, port=0, verbose=False):
    """A server of site on 127.0.0.1 (not yet serving)."""
    server = Server(("127.0.0.1", port), Handler)
    server.root = os.path.realpath(site)
    server.verbose = verbose
    return server


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("site", help="the folder to serve (a site made by web/make_site.py)")
    ap.add_argument("--port", type=int, default=8481, help="the port on 127.0.0.1 (0: any free one; default 8481)")
    ap.add_argument("--verbose", action="store_true", help="a line per request on the standard error")
    args = ap.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        sys.exit("serve: %s holds no index.html" % args.site)
    if not 0 <= args.port <= 65535:
        sys.exit("serve: --port must be 0 to 65535, not %d" % args.port)
    try:
        server = make_server(args.site, args.port, args.verbose)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            sys.exit("serve: port %d on 127.0.0.1 is taken: choose another with --port (0 picks a free one)" % args.port)
        raise
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("Wobble Zoo is served at http://127.0.0.1:%d/ (Ctrl+C stops)" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
