#!/usr/bin/python3
"""Puts the browser game's page together: a folder of static files that any
plain web host can serve (no special headers, no server code).

    make_site.py --module build-web/wobble_zoo.js --page web/page \
                 --icon assets/icons/wobble-zoo.svg --out build-web/site
    make_site.py --copy build-web/site --out DIR      (./wobble web --out DIR)

The folder holds the page (index.html, page.css, page.js, the icon), the
program's files (NAME.js, NAME.wasm and NAME.data when there is one) and,
beside every file worth it, a gzip (.gz) and, when Debian's brotli is
installed, a brotli (.br) copy that a server may send instead
(web/serve.py does; so do common hosts that look for them). index.html
names the build and the exact size of each file, so the page shows true
progress and never mixes the files of two builds from a cache.

A folder is replaced whole, so no file of an earlier build stays behind;
a folder that holds anything else is refused.
"""

import argparse
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

COMPRESSIBLE = (".js", ".wasm", ".data", ".html", ".css", ".svg", ".json", ".txt")
MARK = "window.wobbleBuild = "


def precompress(path):
    """Writes path.gz (and path.br) when they come out smaller."""
    with open(path, "rb") as f:
        raw = f.read()
    if len(raw) < 1024:
        return
    gz = gzip.compress(raw, compresslevel=9, mtime=0)
    if len(gz) < len(raw):
        with open(path + ".gz", "wb") as f:
            f.write(gz)
    brotli = shutil.which("brotli")
    if brotli:
        subprocess.run([brotli, "-q", "11", "-f", "-o", path + ".br", path], check=True)
        if os.path.getsize(path + ".br") >= len(raw):
            os.remove(path + ".br")


def is_site(folder):
    """Whether folder is a site this script wrote (so it may be replaced)."""
    try:
        with open(os.path.join(folder, "index.html"), encoding="utf-8") as fh:
            return MARK in fh.read()
    except (OSError, UnicodeDecodeError):
        return False


def check_out(out):
    if os.path.lexists(out) and not os.path.isdir(out):
        sys.exit("make_site: %s is there and is no folder" % out)
    if os.path.isdir(out) and os.listdir(out) and not is_site(out):
        sys.exit("make_site: %s holds files this command did not write: name a new or empty folder" % out)


def new_folder_beside(out):
    parent = os.path.dirname(out)
    os.makedirs(parent, exist_ok=True)
    return tempfile.mkdtemp(prefix=".site-", dir=parent)


def replace_folder(tmp, out):
    """Puts tmp in out's place whole."""
    for f in os.listdir(tmp):
        os.chmod(os.path.join(tmp, f), 0o644)
    os.chmod(tmp, 0o755)
    if os.path.isdir(out):
        old = tempfile.mkdtemp(prefix=".old-", dir=os.path.dirname(out))
        os.rmdir(old)
        os.rename(out, old)
        os.rename(tmp, out)
        shutil.rmtree(old, ignore_errors=True)
    else:
        os.rename(tmp, out)


def make_site(module, page, icon, out, store_path, compress):
    base, ext = os.path.splitext(module)
    if ext != ".js" or not os.path.isfile(module) or not os.path.isfile(base + ".wasm"):
        sys.exit("make_site: %s is not an emscripten program (NAME.js beside NAME.wasm)" % module)
    name = os.path.basename(base)
    program = [name + ".js", name + ".wasm"] + ([name + ".data"] if os.path.isfile(base + ".data") else [])
    with open(os.path.join(page, "index.html"), encoding="utf-8") as fh:
        html = fh.read()
    if "@BUILD@" not in html or "@ID@" not in html:
        sys.exit("make_site: %s/index.html has no @BUILD@ or @ID@ to fill in" % page)
    check_out(out)
    tmp = new_folder_beside(out)
    try:
        digest = hashlib.sha256()
        sizes = {}
        for f in program:
            src = os.path.join(os.path.dirname(module), f)
            shutil.copyfile(src, os.path.join(tmp, f))
            with open(src, "rb") as fh:
                digest.update(fh.read())
            sizes[f] = os.path.getsize(src)
        for f in sorted(os.listdir(page)):
            if f == "index.html" or f.startswith("."):
                continue
            src = os.path.join(page, f)
            shutil.copyfile(src, os.path.join(tmp, f))
            with open(src, "rb") as fh:
                digest.update(fh.read())
        shutil.copyfile(icon, os.path.join(tmp, "icon.svg"))
        build_id = digest.hexdigest()[:12]
        build = {"id": build_id, "program": name, "files": sizes, "storePath": store_path}
        html = html.replace("@BUILD@", json.dumps(build, sort_keys=True)).replace("@ID@", build_id)
        with open(os.path.join(tmp, "index.html"), "w", encoding="utf-8") as fh:
            fh.write(html)
        if compress:
            for f in sorted(os.listdir(tmp)):
                if f.endswith(COMPRESSIBLE):
                    precompress(os.path.join(tmp, f))
        replace_folder(tmp, out)
    except BaseException:
        shutil.rmtree(tmp, ignore_errors=True)
        raise


def copy_site(site, out):
    if not is_site(site):
        sys.exit("make_site: %s is not a site of the page (scripts/build-web makes one)" % site)
    check_out(out)
    tmp = new_folder_beside(out)
    try:
        total = 0
        for f in sorted(os.listdir(site)):
            src = os.path.join(site, f)
            if os.path.isfile(src) and not f.startswith("."):
                shutil.copyfile(src, os.path.join(tmp, f))
                if not f.endswith((".gz", ".br")):
                    total += os.path.getsize(src)
        replace_folder(tmp, out)
    except BaseException:
        shutil.rmtree(tmp, ignore_errors=True)
        raise
    print("The page is in %s: %.1f MB, and .gz and .br copies that a host may send instead." % (out, total / 1048576))
    print("Any static web host serves it as it is; to try it here:")
    print("  python3 -m http.server --bind 127.0.0.1 --directory %s" % out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--module", help="the program's .js (its .wasm and .data lie beside it)")
    ap.add_argument("--page", help="the folder of the page's own files")
    ap.add_argument("--icon", help="the game's icon (SVG)")
    ap.add_argument("--copy", metavar="SITE", help="copy a site made before, instead")
    ap.add_argument("--out", required=True, help="the site folder to write (replaced whole)")
    ap.add_argument("--store-path", default="/save", help="where the page mounts its store in the program's files")
    ap.add_argument("--no-compress", action="store_true", help="no .gz/.br copies")
    args = ap.parse_args()
    out = os.path.abspath(args.out)
    if args.copy:
        copy_site(os.path.abspath(args.copy), out)
    elif args.module and args.page and args.icon:
        make_site(os.path.abspath(args.module), args.page, args.icon, out, args.store_path, not args.no_compress)
    else:
        ap.error("--module, --page and --icon are needed (or --copy)")


if __name__ == "__main__":
    main()
