#!/usr/bin/env python3
"""Scan files on the command line: the built tarn prints a tree read back from its own export,
from ncdu's and from gdu's exactly as it prints the direct scan of the same directory, and refuses
a bad scan file with one line and no file left behind.

usage: tarn_scanfile_test.py TARN PDFTOTEXT

The real ncdu, gdu and zstd from Debian make the exports; outside CI a missing one skips its
cases and says so (CI=true makes a missing tool a failure).
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TARN = PDFTOTEXT = ""
ENV = dict(os.environ, LC_ALL="C.UTF-8")
ENV.pop("LANGUAGE", None)
IN_CI = os.environ.get("CI") == "true"
DIR_FLAGS = os.O_RDONLY | os.O_DIRECTORY
CHAIN_LEVELS = 5000

# Every output that lists the tree, and how its bytes are compared.
LISTINGS = [
    ("text", ["--text", "--no-date"]),
    ("folded text", ["--text", "--no-date", "--max-depth", "2", "--sort", "size"]),
    ("csv", ["--csv"]),
    ("json", ["--json"]),
    ("page file", ["--no-date", "--save", "OUT"]),
    ("pdf", ["--no-date", "--pdf", "OUT"]),
]


def tool(name):
    """The path of a tool the test needs, or None (a failure in CI)."""
    path = shutil.which(name)
    if path is None and IN_CI:
        raise AssertionError(f"{name} is missing, and CI needs it")
    return path


def make_file(path, size):
    with open(path, "wb") as f:
        f.write(b"x" * size)


def make_chain(top, levels):
    """`levels` nested directories named "d", made relative to descriptors (deeper than
    PATH_MAX)."""
    fd = os.open(top, DIR_FLAGS)
    try:
        for _ in range(levels):
            os.mkdir("d", dir_fd=fd)
            below = os.open("d", DIR_FLAGS, dir_fd=fd)
            os.close(fd)
            fd = below
        os.close(os.open("f", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
    finally:
        os.close(fd)


def remove_chain(top):
    """Removes a chain from the bottom up, without recursion."""
    fd = os.open(top, DIR_FLAGS)
    depth = 0
    while True:
        try:
            below = os.open("d", DIR_FLAGS, dir_fd=fd)
        except FileNotFoundError:
            break
        os.close(fd)
        fd, depth = below, depth + 1
    try:
        os.unlink("f", dir_fd=fd)
    except FileNotFoundError:
        pass
    for _ in range(depth):
        above = os.open("..", DIR_FLAGS, dir_fd=fd)
        os.close(fd)
        fd = above
        os.rmdir("d", dir_fd=fd)
    os.close(fd)


def build_plain_tree(data):
    """UTF-8 names, readable directories, short paths: what every tool records alike."""
    for d in ["docs", "src/lib", "with space/100%", "back\\slash", 'q"uote', "caf\u00e9",
              "tab\tand\x01control", "new\nline", "n" * 255]:
        os.makedirs(os.path.join(data, d))
    for f, size in [("a", 1000), ("b", 2000), ("docs/readme", 1536), ("src/lib/x", 1000),
                    ("src/lib/y", 48), ("with space/100%/f", 7), ("n" * 255 + "/" + "m" * 255,
                                                                   12)]:
        make_file(os.path.join(data, f), size)
    os.symlink("docs/readme", os.path.join(data, "link"))
    os.mkfifo(os.path.join(data, "src", "fifo"))
    os.link(os.path.join(data, "a"), os.path.join(data, "docs", "second name of a"))


def build_hostile_tree(data):
    """The plain tree, and names that are not UTF-8, an unreadable directory and a chain of
    CHAIN_LEVELS directories."""
    build_plain_tree(data)
    raw = os.fsencode(data)
    for d in [b"bad\xff\xfe", b"caf\xe9", b"locked/inner"]:
        os.makedirs(os.path.join(raw, d))
    make_file(os.path.join(raw, b"bad\xff\xfe", b"\xe9t\xe9"), 5)
    os.makedirs(os.path.join(data, "deep"))
    make_chain(os.path.join(data, "deep"), CHAIN_LEVELS)
    os.chmod(os.path.join(data, "locked"), 0)


class ScanFileRun(unittest.TestCase):
    """A tree in a folder of its own. As root every directory is readable, so then every program
    runs as the user nobody, on a copy of tarn the user can reach."""

    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="tarn-scanfile-")
        os.chmod(self.top, 0o777)
        self.data = os.path.join(self.top, "data")
        os.mkdir(self.data)
        self.prefix = []
        self.program = TARN
        if os.geteuid() == 0:
            setpriv = shutil.which("setpriv")
            if setpriv is None:
                self.skipTest("running as root, and setpriv is missing to run as another user")
            self.prefix = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
            self.program = os.path.join(self.top, "tarn")
            shutil.copy(TARN, self.program)
            os.chmod(self.program, 0o755)

    def tearDown(self):
        locked = os.path.join(self.data, "locked")
        if os.path.isdir(locked):
            os.chmod(locked, 0o755)
        deep = os.path.join(self.data, "deep")
        if os.path.isdir(deep):
            remove_chain(deep)
        shutil.rmtree(self.top)

    def run_as_user(self, args, check=True):
        result = subprocess.run([*self.prefix, *args], cwd=self.top, env=dict(ENV, HOME=self.top),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=600,
                                check=False)
        if check and result.returncode != 0:
            self.fail(f"{args[0]} failed: {result.stderr!r}")
        return result.returncode, result.stdout, result.stderr

    def tarn(self, *args):
        return self.run_as_user([self.program, *args], check=False)

    def listing(self, source, mode, name):
        """One listing of the tree from `source` (DIR, or ["--import", FILE]) as bytes."""
        out = os.path.join(self.top, f"{name}.out")
        args = [out if a == "OUT" else a for a in mode]
        status, stdout, err = self.tarn(*source, *args)
        self.assertEqual(status, 0, err)
        if "OUT" not in mode:
            return stdout
        if "--pdf" in mode:
            return subprocess.run([PDFTOTEXT, "-layout", out, "-"], capture_output=True,
                                  check=True).stdout
        with open(out, "rb") as f:
            return f.read()

    def assert_same_listings(self, scan_file):
        for name, mode in LISTINGS:
            with self.subTest(listing=name, file=os.path.basename(scan_file)):
                self.assertEqual(self.listing(["--import", scan_file], mode, "imported"),
                                 self.listing([self.data], mode, "scanned"))


class SameReportWhereverTheTreeCameFrom(ScanFileRun):
    def export_with(self, command, name):
        path = os.path.join(self.top, name)
        self.run_as_user([*command, path, self.data])
        return path

    def test_tarn_and_ncdu_exports_of_a_hostile_tree(self):
        build_hostile_tree(self.data)
        exports = [self.export_with([self.program, "--export"], name)
                   for name in ["tree.tarnscan.json", "tree.tarnscan.json.zst"]]
        ncdu = tool("ncdu")
        if ncdu is None:
            print("ncdu is not installed: its exports are not compared", file=sys.stderr)
        else:
            exports.append(self.export_with([ncdu, "--ignore-config", "-0", "-o"], "tree.ncdu"))
            zstd = tool("zstd")
            if zstd is not None:
                self.run_as_user([zstd, "-q", exports[-1], "-o", exports[-1] + ".zst"])
                exports.append(exports[-1] + ".zst")
        for scan_file in exports:
            self.assert_same_listings(scan_file)

    def test_gdu_export_of_a_plain_tree(self):
        gdu = tool("gdu")
        if gdu is None:
            self.skipTest("gdu is not installed")
        build_plain_tree(self.data)
        scan_file = os.path.join(self.top, "tree.gdu")
        self.run_as_user([gdu, "--no-progress", "-o", scan_file, self.data])
        self.assert_same_listings(scan_file)

    def test_unreadable_directories_named_as_the_scan_names_them(self):
        build_hostile_tree(self.data)
        scan_file = os.path.join(self.top, "tree.tarnscan.json")
        _, _, scanned = self.tarn(self.data, "--csv", "--export", scan_file)
        _, _, imported = self.tarn("--import", scan_file, "--csv")
        locked = b'tarn: cannot read directory "' + os.fsencode(self.data) + b'/locked"'
        self.assertEqual(scanned, locked + b": Permission denied\n")
        self.assertEqual(imported, locked + b"\n")


class EveryUnreadableDirectory(ScanFileRun):
    def test_the_scan_file_records_them_all_where_standard_error_names_20(self):
        if not self.prefix and os.geteuid() == 0:
            self.skipTest("every directory is readable to root")
        for i in range(25):
            locked = os.path.join(self.data, f"locked{i:02}")
            os.mkdir(locked)
            os.chmod(locked, 0)
        try:
            scan_file = os.path.join(self.top, "s.json")
            status, _, err = self.tarn(self.data, "--export", scan_file)
        finally:
            for i in range(25):
                os.chmod(os.path.join(self.data, f"locked{i:02}"), 0o755)
        self.assertEqual(status, 0, err)
        self.assertEqual(len(err.splitlines()), 21, err)  # 20 named, then how many more
        self.assertIn(b"and 5 more", err.splitlines()[-1])
        with open(scan_file, "rb") as f:
            recorded = json.load(f)["unreadable"]
        self.assertEqual(len(recorded), 25)


class CountingOfImports(ScanFileRun):
    def setUp(self):
        super().setUp()
        build_plain_tree(self.data)

    def test_a_tarn_scan_file_keeps_its_counting(self):
        plain = os.path.join(self.top, "plain.json")
        once = os.path.join(self.top, "once.json")
        self.assertEqual(self.tarn(self.data, "--export", plain)[0], 0)
        self.assertEqual(self.tarn(self.data, "--hard-links", "once", "--export", once)[0], 0)
        # Asked otherwise than it was made: a usage error naming both ways, nothing written.
        status, out, err = self.tarn("--import", plain, "--hard-links", "once", "--text")
        self.assertEqual((status, out), (2, b""))
        self.assertEqual(err, b"tarn: " + os.fsencode(plain) +
                         b": it was counted with hard links each, not hard links once\n")
        status, _, err = self.tarn("--import", plain, "--disk-usage", "--csv")
        self.assertEqual(status, 2)
        self.assertIn(b"apparent sizes, not disk usage", err)
        # Not asked: counted as made, and the report says so.
        status, text, err = self.tarn("--import", once, "--text")
        self.assertEqual((status, err), (0, b""))
        self.assertIn(b"\ncounted: hard links once\n", text)
        _, text, _ = self.tarn("--import", plain, "--text")
        self.assertNotIn(b"counted:", text)

    def test_mount_points_and_patterns_cannot_change_after_the_scan(self):
        scan_file = os.path.join(self.top, "s.json")
        self.tarn(self.data, "--export", scan_file)
        for option in (["-x"], ["--exclude", "*.log"]):
            with self.subTest(option=option):
                status, out, err = self.tarn("--import", scan_file, *option, "--csv")
                self.assertEqual((status, out), (2, b""))
                self.assertIn(b"cannot be used with --import", err)


class ExportAndImport(ScanFileRun):
    def setUp(self):
        super().setUp()
        build_plain_tree(self.data)

    def path(self, name):
        return os.path.join(self.top, name)

    def test_export_beside_an_output_writes_both_from_one_scan(self):
        status, _, err = self.tarn(self.data, "--max-depth", "1", "--pdf", self.path("r.pdf"),
                                   "--export", self.path("s.json"))
        self.assertEqual((status, err), (0, b""))
        self.assertTrue(os.path.getsize(self.path("r.pdf")) > 0)
        # The folding shapes the report only: the scan file holds the whole tree.
        full = self.listing([self.data], ["--csv"], "scanned")
        self.assertEqual(self.listing(["--import", self.path("s.json")], ["--csv"], "i"), full)

    def test_imported_date_line_names_the_scan_and_its_host(self):
        self.tarn(self.data, "--export", self.path("s.json"))
        _, text, _ = self.tarn("--import", self.path("s.json"), "--text")
        date_line = text.split(b"\n")[1]
        self.assertRegex(date_line, rb"^printed on \S.*, scanned on \S.* on \S+$")
        _, scanned, _ = self.tarn(self.data, "--text")
        self.assertRegex(scanned.split(b"\n")[1], rb"^printed on [^,]+$")

    def test_re_export_of_an_import_keeps_the_tree(self):
        self.tarn(self.data, "--export", self.path("s.json"))
        status, out, err = self.tarn("--import", self.path("s.json"), "--export",
                                     self.path("again.json.zst"))
        self.assertEqual((status, out, err), (0, b"", b""))
        self.assert_same_listings(self.path("again.json.zst"))

    def test_each_file_written_on_its_own(self):
        missing = self.path("no such folder/x")
        for args, kept in [(["--pdf", missing, "--export", self.path("s.json")], "s.json"),
                           (["--pdf", self.path("r.pdf"), "--export", missing], "r.pdf")]:
            with self.subTest(args=args):
                status, _, err = self.tarn(self.data, *args)
                self.assertEqual(status, 1)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.startswith(b"tarn: "))
                self.assertTrue(os.path.isfile(self.path(kept)))
                os.remove(self.path(kept))

    def test_help_and_manual_name_the_options(self):
        status, out, _ = self.tarn("--help")
        self.assertEqual(status, 0)
        for part in [b"Scan files", b"--export FILE", b"--import FILE"]:
            self.assertIn(part, out)
        manual = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                              "tarn.1")
        with open(manual, "rb") as page:
            text = page.read()
        for part in [b".SH SCAN FILES", b"\\-\\-export", b"\\-\\-import"]:
            self.assertIn(part, text)

    def test_bad_combinations_are_usage_errors(self):
        self.tarn(self.data, "--export", self.path("s.json"))
        for args in [["--import", self.path("s.json"), self.data, "--text"],
                     ["--import", self.path("s.json")],
                     ["--import", self.path("s.json"), "--text", "--csv", "--export", "x"],
                     ["--load", "p", "--pdf", "x.pdf", "--export", "y"],
                     ["--load", "p", "--pdf", "x.pdf", "--import", "y"],
                     [self.data, "--export", ""],
                     [self.data, "--export", "x", "--caption", "c"],
                     [self.data, "--pdf", "same", "--export", "same"]]:
            with self.subTest(args=args):
                status, out, err = self.tarn(*args)
                self.assertEqual((status, out), (2, b""))
                self.assertEqual(len(err.splitlines()), 1, err)


class BadScanFiles(ScanFileRun):
    """Each bad file: exit 1, one line naming the file and the byte, and no output left."""

    def bad_files(self):
        good = b'{"format":"tarn-scan","version":1,"tree":{"name":"/r","files":1,"bytes":2}}'
        files = {
            "truncated": good[:40],
            "not json": b"hello",
            "wrong nesting": b'{"format":"tarn-scan","version":1,"tree":[]}',
            "no root": b'{"format":"tarn-scan","version":1}',
            "negative": good.replace(b'"files":1', b'"files":-1'),
            "beyond 2^63": good.replace(b'"bytes":2', b'"bytes":9223372036854775808'),
            "slash in a name": good.replace(b'"bytes":2}', b'"bytes":2,"dirs":[{"name":"a/b",'
                                            b'"files":0,"bytes":0}]}'),
            "ncdu dot dot": b'[1,0,{},[{"name":"/r"},[{"name":".."}]]]',
        }
        zstd = tool("zstd")
        if zstd is not None:
            packed = subprocess.run([zstd, "-q", "-c"], input=good, capture_output=True,
                                    check=True).stdout
            files["cut zstd frame"] = packed[:-6]
        return files

    def test_refused_with_one_line_and_nothing_left(self):
        for kind, content in self.bad_files().items():
            scan_file = os.path.join(self.top, "bad")
            with open(scan_file, "wb") as f:
                f.write(content)
            for output in [["--pdf", "OUT"], ["--export", "OUT"], ["--text"]]:
                with self.subTest(kind=kind, output=output[0]):
                    out = os.path.join(self.top, "out", "result")
                    os.makedirs(os.path.dirname(out), exist_ok=True)
                    os.chmod(os.path.dirname(out), 0o777)
                    args = [out if a == "OUT" else a for a in output]
                    status, stdout, err = self.tarn("--import", scan_file, *args)
                    self.assertEqual((status, stdout), (1, b""))
                    self.assertRegex(err, rb"^tarn: " + re.escape(os.fsencode(scan_file)) +
                                     rb": [^\n]+ \(at byte \d+\)\n$")
                    self.assertEqual(os.listdir(os.path.dirname(out)), [])


if __name__ == "__main__":
    TARN, PDFTOTEXT = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
