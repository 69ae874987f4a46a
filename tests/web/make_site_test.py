#!/usr/bin/python3
"""web/make_site.py: the page's folder put together from a program and the
page's files, and copied out by ./wobble web --out, never over a folder of
someone else's files."""

import gzip
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAKE_SITE = os.path.join(ROOT, "web", "make_site.py")


def run(*args):
    return subprocess.run(["/usr/bin/python3", MAKE_SITE] + list(args), capture_output=True, text=True, timeout=60)


class MakeSiteTest(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="wobble-make-site-")
        self.prog = os.path.join(self.top, "prog")
        os.mkdir(self.prog)
        self.files = {"zoo.js": b"var Module;" * 300, "zoo.wasm": b"\0asm" + os.urandom(3000), "zoo.data": b"d" * 5000}
        for name, data in self.files.items():
            with open(os.path.join(self.prog, name), "wb") as f:
                f.write(data)
        self.out = os.path.join(self.top, "site")

    def tearDown(self):
        shutil.rmtree(self.top)

    def make(self, out=None):
        return run("--module", os.path.join(self.prog, "zoo.js"), "--page", os.path.join(ROOT, "web", "page"),
                   "--icon", os.path.join(ROOT, "assets", "icons", "wobble-zoo.svg"), "--out", out or self.out)

    def build_of(self, folder):
        with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
            html = f.read()
        return html, json.loads(re.search(r"window\.wobbleBuild = (\{.*?\});", html).group(1))

    def test_the_page_names_every_file_of_the_program_and_its_size(self):
        done = self.make()
        self.assertEqual(done.returncode, 0, done.stderr)
        html, build = self.build_of(self.out)
        self.assertEqual(build["program"], "zoo")
        self.assertEqual(build["files"], {n: len(d) for n, d in self.files.items()})
        self.assertEqual(build["storePath"], "/save")
        # Every link carries the build, so a cache never mixes two builds.
        self.assertNotIn("@", html)
        self.assertIn("page.js?v=" + build["id"], html)
        for name in ("index.html", "page.js", "page.css", "icon.svg", "zoo.js", "zoo.wasm", "zoo.data"):
            self.assertTrue(os.path.isfile(os.path.join(self.out, name)), name)
        with gzip.open(os.path.join(self.out, "zoo.data.gz")) as f:
            self.assertEqual(f.read(), self.files["zoo.data"])
        # Random bytes do not compress: no copy that is larger.
        self.assertFalse(os.path.exists(os.path.join(self.out, "zoo.wasm.gz")))

    def test_a_new_build_replaces_the_folder_whole_and_changes_its_id(self):
        self.assertEqual(self.make().returncode, 0)
        _, first = self.build_of(self.out)
        os.remove(os.path.join(self.prog, "zoo.data"))
        with open(os.path.join(self.prog, "zoo.wasm"), "ab") as f:
            f.write(b"more")
        self.assertEqual(self.make().returncode, 0)
        _, second = self.build_of(self.out)
        self.assertNotEqual(first["id"], second["id"])
        self.assertNotIn("zoo.data", second["files"])
        self.assertFalse(os.path.exists(os.path.join(self.out, "zoo.data")), "a file of the earlier build stayed")

    def test_a_folder_of_other_files_is_never_replaced(self):
        mine = os.path.join(self.top, "mine")
        os.mkdir(mine)
        with open(os.path.join(mine, "thesis.txt"), "w") as f:
            f.write("years of work")
        self.assertEqual(self.make().returncode, 0)
        for args in (["--copy", self.out, "--out", mine], None):
            with self.subTest(copy=bool(args)):
                done = run(*args) if args else self.make(out=mine)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn("did not write", done.stderr)
                self.assertEqual(os.listdir(mine), ["thesis.txt"])
        a_file = os.path.join(self.top, "file")
        open(a_file, "w").close()
        self.assertNotEqual(run("--copy", self.out, "--out", a_file).returncode, 0)

    def test_out_copies_the_site_into_a_new_an_empty_or_its_own_folder(self):
        self.assertEqual(self.make().returncode, 0)
        empty = os.path.join(self.top, "empty")
        os.mkdir(empty)
        for target in (os.path.join(self.top, "new", "deeper"), empty, empty):
            with self.subTest(target=target):
                done = run("--copy", self.out, "--out", target)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(sorted(os.listdir(target)), sorted(os.listdir(self.out)))
                self.assertIn("python3 -m http.server", done.stdout)
        self.assertNotEqual(run("--copy", self.prog, "--out", os.path.join(self.top, "x")).returncode, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
