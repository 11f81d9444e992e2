#!/usr/bin/env python3
"""The counting options count as GNU du and find do, on the same trees.

usage: tarn_counting_test.py TARN PDFTOTEXT

Builds trees with hard links within and across directories, a sparse file, node_modules and
*.log folders and files, and (as root) a tmpfs mounted below the start. For each combination of
options, tarn's root total of bytes and files (the root row of --csv) must equal what du gives
for the same files, less the directories' own share (du counts directories too; tarn counts
every non-directory and no directory), and what find lists for them. Without links, mounts or
matching patterns, each option leaves --csv and --json as they are, and --text but for its
"counted:" line.
"""

import os
import subprocess
import sys
import tempfile
import unittest

TARN = PDFTOTEXT = ""
ENV = dict(os.environ, LC_ALL="C.UTF-8")
IN_CI = os.environ.get("CI") == "true"
EXCLUDES = ["node_modules", "*.log"]


def run(args, check=True):
    return subprocess.run(args, env=ENV, capture_output=True, check=check)


def tarn_root_totals(start, options):
    """(files, bytes) of the root row of --csv."""
    out = run([TARN, *options, start, "--csv"]).stdout.decode()
    root = out.splitlines()[1].split(",")
    return int(root[4]), int(root[5])


def find_lines(start, one_fs, excludes, kind):
    """find's '%s %b %i' (size, blocks, inode) of the entries below `start` (itself included) of `kind` ("d": the
    directories, "!d": the others), the excluded names pruned, as du would leave them."""
    args = ["find", start]
    if one_fs:
        args.append("-xdev")
    if excludes:
        args.append("(")
        for i, pattern in enumerate(excludes):
            args += (["-o"] if i else []) + ["-name", pattern]
        args += [")", "-prune", "-o"]
    args += (["-type", "d"] if kind == "d" else ["!", "-type", "d"])
    args += ["-printf", "%s %b %i %D\\n"]
    rows = [tuple(int(x) for x in line.split()) for line in run(args).stdout.decode().split("\n")
            if line]
    # find -xdev still lists a mount point, which du -x leaves out
    device = os.stat(start).st_dev
    return [row[:3] for row in rows if not one_fs or row[3] == device]


def share(lines, disk_usage, links_once):
    """(files, bytes) of find's lines, as tarn counts them."""
    seen = set()
    files = size = 0
    for apparent, blocks, inode in lines:
        if links_once and inode in seen:
            continue
        seen.add(inode)
        files += 1
        size += blocks * 512 if disk_usage else apparent
    return files, size


def du_bytes(start, one_fs, excludes, disk_usage, links_once):
    args = ["du", "-s", "-B1"]
    args += [] if disk_usage else ["--apparent-size"]
    args += [] if links_once else ["-l"]
    args += ["-x"] if one_fs else []
    args += ["--exclude=" + pattern for pattern in excludes]
    return int(run(args + [start]).stdout.split()[0])


def tarn_options(one_fs, excludes, disk_usage, links_once):
    options = ["-x"] if one_fs else []
    for pattern in excludes:
        options += ["--exclude", pattern]
    options += ["--disk-usage"] if disk_usage else []
    options += ["--hard-links", "once" if links_once else "each"]
    return options


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_counted_tree(top):
    """Hard links within a directory and across three, a sparse file, build folders and logs."""
    write(os.path.join(top, "a", "data"), os.urandom(10000))
    os.link(os.path.join(top, "a", "data"), os.path.join(top, "a", "data-again"))
    os.makedirs(os.path.join(top, "b", "deep"))
    os.link(os.path.join(top, "a", "data"), os.path.join(top, "b", "deep", "data"))
    os.link(os.path.join(top, "a", "data"), os.path.join(top, "0first"))
    write(os.path.join(top, "c", "small"), b"x" * 300)
    os.makedirs(os.path.join(top, "c", "snapshot"))
    os.link(os.path.join(top, "c", "small"), os.path.join(top, "c", "snapshot", "small"))
    with open(os.path.join(top, "sparse"), "wb") as f:
        f.truncate(4 << 20)
        f.seek(1 << 20)
        f.write(os.urandom(5000))
    write(os.path.join(top, "app", "node_modules", "lib", "index.js"), os.urandom(7000))
    write(os.path.join(top, "app", "build.log"), os.urandom(3000))
    write(os.path.join(top, "logs.log", "inside"), os.urandom(2000))
    write(os.path.join(top, "app", "main.c"), os.urandom(1234))
    os.symlink("main.c", os.path.join(top, "app", "link"))


class CountingTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.top = os.path.join(self.temp.name, "tree")
        make_counted_tree(self.top)
        self.mounted = None

    def tearDown(self):
        if self.mounted:
            subprocess.run(["umount", self.mounted], check=False)
        self.temp.cleanup()

    def mount_tmpfs(self):
        """A tmpfs below the start with a file and a directory in it, or the reason there is
        none."""
        if os.geteuid() != 0:
            return "not root"
        point = os.path.join(self.top, "c", "mnt")
        os.mkdir(point)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", point],
                              capture_output=True)
        if done.returncode != 0:
            return "mount -t tmpfs failed: " + done.stderr.decode().strip()
        self.mounted = point
        write(os.path.join(point, "inner", "file"), os.urandom(9000))
        return None

    def check_against_du(self, one_fs, excludes, disk_usage, links_once):
        label = "one_fs=%s excludes=%s disk_usage=%s links_once=%s" % (
            one_fs, excludes, disk_usage, links_once)
        files, size = tarn_root_totals(
            self.top, tarn_options(one_fs, excludes, disk_usage, links_once))
        non_dirs = find_lines(self.top, one_fs, excludes, "!d")
        expected = share(non_dirs, disk_usage, links_once)
        self.assertEqual((files, size), expected, label)
        dirs = share(find_lines(self.top, one_fs, excludes, "d"), disk_usage, False)
        self.assertEqual(size, du_bytes(self.top, one_fs, excludes, disk_usage, links_once) -
                         dirs[1], label)

    def test_totals_equal_du_and_find(self):
        cases = [(one_fs, excludes, disk_usage, links_once)
                 for one_fs in (False, True)
                 for excludes in ([], EXCLUDES)
                 for disk_usage in (False, True)
                 for links_once in (False, True)]
        for case in cases:
            with self.subTest(case=case):
                self.check_against_du(*case)

    def test_mount_point_left_under_one_file_system(self):
        reason = self.mount_tmpfs()
        if reason:
            if IN_CI:
                self.fail("no tmpfs below the start in CI: " + reason)
            self.skipTest("no tmpfs below the start: " + reason)
        for one_fs in (False, True):
            for disk_usage in (False, True):
                with self.subTest(one_fs=one_fs, disk_usage=disk_usage):
                    self.check_against_du(one_fs, [], disk_usage, True)
        csv = run([TARN, "-x", self.top, "--csv"]).stdout.decode()
        self.assertNotIn("/mnt", csv)
        text = run([TARN, "-x", self.top, "--text", "--no-summary"]).stdout.decode()
        self.assertIn("counted: one file system (1 mount point left)", text)

    def test_linked_file_counts_where_preorder_meets_it_first(self):
        """The name "0first" at the root comes first in pre-order: the root keeps the file,
        whatever --sort asks and however many workers met the names."""
        runs = {run([TARN, "--hard-links", "once", self.top, "--csv"]).stdout
                for _ in range(3)}
        self.assertEqual(len(runs), 1)
        rows = {row.split(",")[0]: row.split(",") for row in
                runs.pop().decode().splitlines()[1:]}
        root = rows[self.top]
        a = rows[self.top + "/a"]
        self.assertEqual((int(root[2]), int(root[3])), (2, 10000 + (4 << 20)))
        self.assertEqual((int(a[2]), int(a[3])), (0, 0))
        self.assertEqual(int(rows[self.top + "/c/snapshot"][2]), 0)

    def test_counted_line_placed_after_summary_and_before_folded_note(self):
        cases = [
            (["--hard-links", "once"], [], "counted: hard links once"),
            (["--disk-usage", "--exclude", "a", "--exclude", "b"], ["--max-depth", "1"],
             "counted: disk usage, 2 exclude patterns"),
            (["-x"], ["--no-summary"], "counted: one file system (0 mount points left)"),
        ]
        for counting, report, line in cases:
            with self.subTest(counting=counting):
                text = run([TARN, *counting, *report, self.top, "--text"]).stdout.decode()
                lines = text.splitlines()
                self.assertIn(line, lines)
                at = lines.index(line)
                if "--no-summary" not in report:
                    self.assertTrue(lines[at - 1].endswith("subdirs"), lines)
                if "--max-depth" in report:
                    self.assertTrue(lines[at + 1].startswith("folded:"), lines)
                else:
                    self.assertEqual(at, len(lines) - 1)

    def test_report_names_the_counting_below_the_summary(self):
        for counting, expected in ((["--hard-links", "once", "--disk-usage"],
                                    "counted: hard links once, disk usage"), ([], None)):
            with self.subTest(counting=counting):
                pdf = os.path.join(self.temp.name, "report.pdf")
                run([TARN, *counting, self.top, "--pdf", pdf])
                text = run([PDFTOTEXT, "-layout", pdf, "-"]).stdout.decode()
                lines = [line.strip() for line in text.splitlines() if line.strip()]
                if expected is None:
                    self.assertFalse(any(line.startswith("counted:") for line in lines))
                    continue
                self.assertIn(expected, lines)
                self.assertTrue(lines[lines.index(expected) - 1].endswith("subdirs"), lines)

    def test_exclude_from_file(self):
        patterns = os.path.join(self.temp.name, "patterns")
        with open(patterns, "w") as f:
            f.write("# build output\n\nnode_modules\r\n*.log\n")
        self.assertEqual(tarn_root_totals(self.top, ["--exclude-from", patterns]),
                         tarn_root_totals(self.top, ["--exclude", "node_modules",
                                                     "--exclude", "*.log"]))
        missing = run([TARN, "--exclude-from", patterns + ".none", self.top, "--csv"],
                      check=False)
        self.assertEqual(missing.returncode, 2)
        self.assertTrue(missing.stderr.startswith(b"tarn: "))
        self.assertEqual(missing.stderr.count(b"\n"), 1)


class PlainTreeTest(unittest.TestCase):
    """A tree with no links, no mounts and no name any pattern matches."""

    def test_each_option_keeps_the_output(self):
        with tempfile.TemporaryDirectory() as temp:
            top = os.path.join(temp, "plain")
            for i in range(5):
                write(os.path.join(top, "d%d" % i, "sub", "f%d" % i), os.urandom(100 * i + 1))
                write(os.path.join(top, "d%d" % i, "g"), os.urandom(7 * i))
            options = [["--hard-links", "once"], ["--hard-links", "each"], ["-x"],
                       ["--exclude", "*.log"], ["--exclude", "d1/none"],
                       ["--exclude", "nothing", "-x", "--hard-links", "once"]]
            for output in (["--csv"], ["--json"], ["--text", "--no-date"]):
                plain = run([TARN, top, *output]).stdout
                for option in options:
                    with self.subTest(output=output, option=option):
                        counted = run([TARN, *option, top, *output]).stdout
                        kept = b"".join(line for line in counted.splitlines(True)
                                        if not line.startswith(b"counted: "))
                        self.assertEqual(kept, plain)
                        if output[0] == "--text":
                            self.assertEqual(counted == plain,
                                             option == ["--hard-links", "each"])


if __name__ == "__main__":
    TARN = sys.argv.pop(1)
    PDFTOTEXT = sys.argv.pop(1)
    unittest.main()
