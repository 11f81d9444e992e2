#!/usr/bin/env python3
"""The page outputs hold a few pages at a time, whatever the report's length.

usage: tarn_streaming_test.py TARN PDFINFO

Runs the built tarn on a generated tree of about 120,000 directories with long names (some 750
pages) and on a tenth of it, and compares the peak resident memory of each --pdf and --save run
with that of a --csv run on the same tree, which holds the same tree and no pages. What a page
output holds beyond the tree must stay under 64 MB, and must not grow with the page count: a run
that kept its pages would hold each line's name again, some 30 MB more on the big tree than on
the small one. Memory, not time, is measured: the figures do not depend on the machine's load.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TARN = PDFINFO = ""
ENV = dict(os.environ, LC_ALL="C.UTF-8")

MB = 1 << 20
BOUND = 64 * MB   # what a page output may hold beyond the tree
GROWTH = 8 * MB   # how much more that may be on ten times the pages
PARTS = 10        # the small tree is one part of the big one
GROUPS = 48       # directories of a part, each with SUBDIRS below it
SUBDIRS = 250
NAME_LENGTH = 200  # long names make kept pages costly: each line holds its name


def peak_memory(args):
    """Runs tarn with `args` (standard output discarded) and answers (status, standard error,
    peak resident memory in bytes) of that one child."""
    with tempfile.TemporaryFile() as err:
        pid = os.posix_spawn(TARN, [TARN, *args], ENV, file_actions=[
            (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
            (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
            (os.POSIX_SPAWN_DUP2, err.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
        err.seek(0)
        return os.waitstatus_to_exitcode(status), err.read(), usage.ru_maxrss * 1024


def make_tree(top):
    """PARTS parts of GROUPS directories of SUBDIRS directories each, every name NAME_LENGTH
    bytes long, made relative to open directories (fast, and far from PATH_MAX)."""
    flags = os.O_RDONLY | os.O_DIRECTORY
    os.mkdir(top)
    for part in range(PARTS):
        os.mkdir(os.path.join(top, "part%d" % part))
        part_fd = os.open(os.path.join(top, "part%d" % part), flags)
        for group in range(GROUPS):
            name = ("g%03d" % group).ljust(NAME_LENGTH, "g")
            os.mkdir(name, dir_fd=part_fd)
            group_fd = os.open(name, flags, dir_fd=part_fd)
            for sub in range(SUBDIRS):
                os.mkdir(("d%03d" % sub).ljust(NAME_LENGTH, "d"), dir_fd=group_fd)
            os.close(group_fd)
        os.close(part_fd)


def pdf_pages(path):
    info = subprocess.run([PDFINFO, path], capture_output=True, check=True).stdout.decode()
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


@unittest.skipIf(os.environ.get("TARN_SANITIZED") == "1",
                 "AddressSanitizer keeps freed memory in quarantine, so the peak says nothing "
                 "about how many pages are held; the plain build checks the bound")
class StreamedPageOutputs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Memory-backed where there is /dev/shm: the tree is made and removed in seconds.
        shm = "/dev/shm"
        base = shm if os.path.isdir(shm) and os.access(shm, os.W_OK) else None
        cls.top = tempfile.mkdtemp(prefix="tarn-streaming-", dir=base)
        cls.out = tempfile.mkdtemp(prefix="tarn-streaming-out-")
        cls.big = os.path.join(cls.top, "tree")
        cls.small = os.path.join(cls.big, "part0")
        make_tree(cls.big)
        cls.csv = {tree: cls.peak_of(tree, "--csv") for tree in [cls.small, cls.big]}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top)
        shutil.rmtree(cls.out)

    @classmethod
    def peak_of(cls, tree, *args):
        status, err, peak = peak_memory([tree, *args])
        assert (status, err) == (0, b""), (args, status, err)
        return peak

    def beyond_the_tree(self, tree, mode, file_name):
        """What a page output on `tree` holds beyond the --csv run's peak, in bytes."""
        out = os.path.join(self.out, file_name)
        peak = self.peak_of(tree, mode, out)
        return peak - self.csv[tree], out

    def test_page_outputs_hold_a_few_pages_at_a_time(self):
        for mode, name in [("--pdf", "report.pdf"), ("--save", "report.tarnpages")]:
            with self.subTest(mode=mode):
                small, _ = self.beyond_the_tree(self.small, mode, name)
                big, out = self.beyond_the_tree(self.big, mode, name)
                print(f"{mode}: {small / MB:.1f} MB beyond the tree on {PARTS}x fewer pages, "
                      f"{big / MB:.1f} MB on the big tree", file=sys.stderr)
                if mode == "--pdf":
                    self.assertGreater(pdf_pages(out), 700)
                self.assertLess(big, BOUND, f"{big / MB:.1f} MB beyond the tree")
                self.assertLess(big - small, GROWTH,
                                f"{small / MB:.1f} MB beyond the tree of {PARTS}x fewer pages, "
                                f"{big / MB:.1f} MB on the big one")


if __name__ == "__main__":
    TARN, PDFINFO = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
