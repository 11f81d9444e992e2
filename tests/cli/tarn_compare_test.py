#!/usr/bin/env python3
"""Change reports through the built tarn: OLD is a real ncdu export of a fixture tree, which is
then changed on disk and compared with a fresh scan.

usage: tarn_compare_test.py TARN

The text report is compared line by line, CSV and JSON are read back through Python's csv and
json modules, and every failure is checked for its exit status, its one message line and its
empty standard output.
"""

import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TARN = ""
NCDU = shutil.which("ncdu")
PDFTOTEXT = shutil.which("pdftotext")
ENV = dict(os.environ, LC_ALL="C.UTF-8")
ENV.pop("LANGUAGE", None)


def run(args, cwd):
    return subprocess.run([TARN, *args], cwd=cwd, env=ENV, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120)


def make_file(path, size):
    with open(path, "wb") as out:
        out.write(b"x" * size)


def detail_lines(text):
    """The lines between the header's empty line and the one after the listing."""
    lines = text.split("\n")
    start = lines.index("") + 1
    return lines[start:lines.index("", start)]


def tail_lines(text):
    lines = text.rstrip("\n").split("\n")
    start = lines.index("") + 1
    return lines[lines.index("", start) + 1:]


class ChangeReport(unittest.TestCase):
    def setUp(self):
        if NCDU is None:
            if os.environ.get("CI") == "true":
                self.fail("ncdu is missing")
            self.skipTest("ncdu is not installed (skipped outside CI)")
        self.dir = tempfile.mkdtemp(prefix="tarn-compare-")
        tree = os.path.join(self.dir, "t")
        for sub in ("a/deep", "keep", "old", "moved"):
            os.makedirs(os.path.join(tree, sub))
        make_file(os.path.join(tree, "a", "f"), 2048)
        make_file(os.path.join(tree, "keep", "k"), 10)
        make_file(os.path.join(tree, "old", "o"), 3072)
        make_file(os.path.join(tree, "moved", "m"), 100)
        subprocess.run([NCDU, "-0", "-o", "old.json", "t"], cwd=self.dir, check=True,
                       capture_output=True)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def tarn(self, *args):
        return run(list(args), self.dir)

    def change_the_tree(self):
        tree = os.path.join(self.dir, "t")
        make_file(os.path.join(tree, "a", "deep", "grown"), 1024 * 1024)
        shutil.rmtree(os.path.join(tree, "old"))
        os.rename(os.path.join(tree, "moved"), os.path.join(tree, "renamed"))

    def test_a_tree_compared_with_its_own_scan_lists_as_today_with_no_changes(self):
        plain = self.tarn("t", "--text")
        compared = self.tarn("--compare", "old.json", "t", "--text")
        self.assertEqual(compared.returncode, 0, compared.stderr)
        self.assertEqual(detail_lines(compared.stdout.decode()),
                         detail_lines(plain.stdout.decode()))
        self.assertEqual(tail_lines(compared.stdout.decode()),
                         tail_lines(plain.stdout.decode()) + ["no changes"])
        self.assertIn(", changes since ", compared.stdout.decode().split("\n")[1])

    def test_text_ends_each_changed_line_in_its_change(self):
        self.change_the_tree()
        result = self.tarn("--compare", "old.json", "t", "--text", "--no-summary")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(detail_lines(result.stdout.decode()), [
            "t  total: 4 files (1mb in 4 subdirs) [+1021kb, -1 subdir]",
            "  a  1 file (2kb) [+1024kb, +1 file]",
            "    deep  1 file (1024kb) [+1024kb, +1 file]",
            "  keep  1 file (10b)",
            "  moved  1 file (100b) [gone]",
            "  old  1 file (3kb) [gone]",
            "  renamed  1 file (100b) [new]",
        ])
        self.assertEqual(tail_lines(result.stdout.decode()),
                         ["+1021kb, +0 files, 1 new, 2 gone, 3 changed directories"])

    def test_folding_on_change_sums_the_small_changes(self):
        self.change_the_tree()
        result = self.tarn("--compare", "old.json", "t", "--text", "--no-summary",
                           "--min-change", "2k", "--sort", "change")
        self.assertEqual(detail_lines(result.stdout.decode()), [
            "t  total: 4 files (1mb in 4 subdirs) [+1021kb, -1 subdir]",
            "  a  1 file (2kb) [+1024kb, +1 file]",
            "    deep  1 file (1024kb) [+1024kb, +1 file]",
            "  old  1 file (3kb) [gone]",
            "  (3 more)  total: 2 files (110b in 2 subdirs)",
        ])
        self.assertEqual(tail_lines(result.stdout.decode())[-1],
                         "folded: subdirs changed under 2kb, largest change first")

    def test_the_pdf_report_shows_the_changes_and_the_change_line(self):
        if PDFTOTEXT is None:
            self.skipTest("pdftotext is not installed")
        self.change_the_tree()
        result = self.tarn("--compare", "old.json", "t", "--pdf", "c.pdf", "--min-change", "2k")
        self.assertEqual(result.returncode, 0, result.stderr)
        text = subprocess.run([PDFTOTEXT, "-layout", os.path.join(self.dir, "c.pdf"), "-"],
                              capture_output=True, check=True).stdout.decode()
        lines = [" ".join(line.split()) for line in text.splitlines() if line.strip()]
        self.assertIn("changes since", lines[0])
        self.assertIn("deep 1 file (1024kb) [+1024kb, +1 file]", lines)
        self.assertIn("old 1 file (3kb) [gone]", lines)
        change = lines.index("+1021kb, +0 files, 1 new, 2 gone, 3 changed directories")
        self.assertEqual(lines[change - 1], "4 files, 4 subdirs")
        self.assertEqual(lines[change + 1], "folded: subdirs changed under 2kb")

    def test_csv_and_json_carry_both_sides_and_the_status(self):
        self.change_the_tree()
        rows = list(csv.DictReader(io.StringIO(
            self.tarn("--compare", "old.json", "t", "--csv").stdout.decode(), newline="")))
        by_path = {row["path"]: row for row in rows}
        self.assertEqual([row["path"] for row in rows],
                         ["t", "t/a", "t/a/deep", "t/keep", "t/moved", "t/old", "t/renamed"])
        self.assertEqual({path: row["status"] for path, row in by_path.items()}, {
            "t": "changed", "t/a": "changed", "t/a/deep": "changed", "t/keep": "same",
            "t/moved": "gone", "t/old": "gone", "t/renamed": "new"})
        self.assertEqual((by_path["t/old"]["bytes"], by_path["t/old"]["old_bytes"]), ("", "3072"))
        self.assertEqual((by_path["t/renamed"]["bytes"], by_path["t/renamed"]["old_bytes"]),
                         ("100", ""))
        self.assertEqual(by_path["t"]["total_bytes"], str(2048 + 10 + 100 + 1024 * 1024))
        self.assertEqual(by_path["t"]["old_total_bytes"], str(2048 + 10 + 3072 + 100))

        shallow = list(csv.DictReader(io.StringIO(self.tarn(
            "--compare", "old.json", "t", "--csv", "--max-depth", "1").stdout.decode(),
            newline="")))
        self.assertEqual([row["path"] for row in shallow], ["t"])

        root = json.loads(self.tarn("--compare", "old.json", "t", "--json").stdout)
        children = {child["name"]: child for child in root["children"]}
        self.assertEqual(children["old"]["total_bytes"], None)
        self.assertEqual(children["old"]["old_total_bytes"], 3072)
        self.assertEqual(children["renamed"]["old_files"], None)
        self.assertEqual(children["a"]["children"][0]["status"], "changed")

    def test_two_scan_files_compare_whatever_their_root_names(self):
        self.change_the_tree()
        subprocess.run([NCDU, "-0", "-o", "new.json", os.path.join(self.dir, "t")],
                       cwd=self.dir, check=True, capture_output=True)
        fresh = self.tarn("--compare", "old.json", "t", "--text", "--no-date")
        imported = self.tarn("--compare", "old.json", "--import", "new.json", "--text",
                             "--no-date")
        self.assertEqual(imported.returncode, 0, imported.stderr)
        fresh_lines = detail_lines(fresh.stdout.decode())
        imported_lines = detail_lines(imported.stdout.decode())
        self.assertEqual(imported_lines[1:], fresh_lines[1:])
        self.assertTrue(imported_lines[0].endswith("[+1021kb, -1 subdir]"), imported_lines[0])
        self.assertEqual(tail_lines(imported.stdout.decode()), tail_lines(fresh.stdout.decode()))

        missing = self.tarn("--compare", "old.json", "--import", "missing.json", "--text")
        self.assertEqual((missing.returncode, missing.stdout), (1, b""))
        self.assertTrue(missing.stderr.decode().startswith("tarn: missing.json"))

    def test_bad_old_scans_exit_1_with_one_line_and_nothing_written(self):
        with open(os.path.join(self.dir, "notes.txt"), "w") as out:
            out.write("not a scan\n")
        for old in ("missing.json", "notes.txt", "t"):
            for output in ("--text", "--csv", "--json", "--pdf"):
                with self.subTest(old=old, output=output):
                    pdf = ["out.pdf"] if output == "--pdf" else []
                    result = self.tarn("--compare", old, "t", output, *pdf)
                    self.assertFalse(os.path.exists(os.path.join(self.dir, "out.pdf")))
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, b"")
                    lines = result.stderr.decode().splitlines()
                    self.assertEqual(len(lines), 1, lines)
                    self.assertTrue(lines[0].startswith("tarn: " + old), lines)

    def test_folding_on_change_needs_a_comparison_and_excludes_the_size_threshold(self):
        cases = [
            (["t", "--text", "--min-change", "1k"], "--min-change S needs --compare OLD"),
            (["t", "--text", "--sort", "change"], "--sort change needs --compare OLD"),
            (["--compare", "old.json", "t", "--text", "--min-size", "1k"],
             "--min-size does not apply to --compare"),
            (["--compare", "old.json", "t", "--csv", "--min-change", "1k"],
             "--min-change does not apply to --csv"),
            (["--compare", "", "t", "--text"], "--compare needs a scan file"),
            (["--compare", "old.json", "--import", "old.json", "t", "--text"],
             "--import FILE takes no DIR"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.tarn(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertIn(message, result.stderr.decode())


if __name__ == "__main__":
    TARN = sys.argv.pop(1)
    unittest.main()
