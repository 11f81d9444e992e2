#!/usr/bin/env python3
"""Prints with the built tarn through a real CUPS spooler and reads back what the queues wrote.

usage: tarn_print_test.py TARN PDFTOTEXT PDFINFO CUPS_TEST_SERVER_SCRIPT

The print server is the one TARN_TEST_CUPS_SERVER names when the script started it (CI does),
otherwise one of this test's own in a temporary folder; outside CI the tests are skipped when it
cannot be started. Each test class adds queues of its own, so that other tests that change the
server's queues meanwhile do not disturb it, and makes one of them the default printer of the
tarn it runs through LPDEST, without changing the server's default. Each job is read back from
the file its queue wrote (pdfinfo, pdftotext) and from the server's page log (job name, paper).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TARN = PDFTOTEXT = PDFINFO = SCRIPT = ""
# A hung run fails here instead of holding the test until ctest's timeout.
RUN_SECONDS = 120


class PrintServer:
    """The private CUPS server and its queues; `error` says why there is none."""

    def __init__(self):
        self.own = None
        self.error = ""
        given = os.environ.get("TARN_TEST_CUPS_SERVER", "")
        folder = os.path.dirname(given) if os.path.isabs(given) else ""
        if folder and os.path.exists(os.path.join(folder, "cupsd.pid")):
            self.folder = folder
        else:
            # The scheduler's filters run as user lp and must reach the folder.
            self.own = tempfile.mkdtemp(prefix="tarn-print-")
            os.chmod(self.own, 0o755)
            self.folder = os.path.join(self.own, "cups")
            started = self.script("start", self.folder, "--stop-with", str(os.getpid()))
            if started.returncode != 0:
                self.error = "the print server did not start: " + started.stdout.decode(
                    "utf-8", "replace").strip()
        self.socket = os.path.join(self.folder, "cups.sock")

    def script(self, *args):
        return subprocess.run(["bash", SCRIPT, *args], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=600, check=False)

    def command(self, *args):
        """A CUPS command (cupsreject, cupsaccept...) against this server."""
        subprocess.run(args, env=dict(os.environ, CUPS_SERVER=self.socket), check=True,
                       capture_output=True, timeout=60)

    def add_queue(self, name):
        added = self.script("add-queue", self.folder, name)
        if added.returncode != 0:
            raise RuntimeError(f"cannot add queue {name}: {added.stdout!r}")

    def remove_queue(self, name):
        self.script("remove-queue", self.folder, name)

    def wait_idle(self):
        return self.script("wait-idle", self.folder).returncode == 0

    def output(self, queue):
        return os.path.join(self.folder, "out", queue + ".pdf")

    def empty_output(self, queue):
        with open(self.output(queue), "wb"):
            pass

    def jobs(self, queue):
        """(sheets, media, job name) of each job the queue logged, in order."""
        try:
            with open(os.path.join(self.folder, "log", "page_log"), "rb") as log:
                lines = log.read().decode("utf-8", "replace").splitlines()
        except FileNotFoundError:
            return []
        jobs = []
        # queue, job id, user, "total", sheets, copies, page ranges, orientation, media, name
        for line in lines:
            fields = line.split(" ")
            if len(fields) >= 10 and fields[0] == queue and fields[3] == "total":
                jobs.append((int(fields[4]), fields[8], " ".join(fields[9:])))
        return jobs

    def stop(self):
        if self.own:
            self.script("stop", self.folder)
            shutil.rmtree(self.own, ignore_errors=True)


def pdf_info(path):
    info = subprocess.run([PDFINFO, path], capture_output=True, check=True).stdout.decode()
    pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    size = re.search(r"^Page size:\s+([\d.]+ x [\d.]+)", info, re.M).group(1)
    return pages, size


def pdf_text(path):
    return subprocess.run([PDFTOTEXT, "-layout", path, "-"], capture_output=True,
                          check=True).stdout.decode("utf-8", "replace")


def upright_share(path):
    """The share of the long words whose box is taller than wide: lines that run up the sheet,
    as a landscape page lies on portrait paper. A short word can be taller than wide either way."""
    boxes = subprocess.run([PDFTOTEXT, "-bbox", path, "-"], capture_output=True,
                           check=True).stdout.decode("utf-8", "replace")
    words = re.findall(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" '
                       r'yMax="([-\d.]+)">[^<]{6,}<', boxes)
    upright = [w for w in words if float(w[3]) - float(w[1]) > float(w[2]) - float(w[0])]
    return len(upright) / max(1, len(words))


SERVER = None


def setUpModule():
    global SERVER
    SERVER = PrintServer()
    if SERVER.error:
        if os.environ.get("CI") == "true":
            raise RuntimeError(SERVER.error)
        raise unittest.SkipTest(SERVER.error + " (skipped outside CI)")


def tearDownModule():
    if SERVER:
        SERVER.stop()


class PrintTest(unittest.TestCase):
    """A tree of a few directories, and queues of this class's own."""

    QUEUES = []

    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.mkdtemp(prefix="tarn-print-tree-").encode()
        for d in [b"docs/manual", b"docs/notes", b"src/lib", b"src/tools"]:
            os.makedirs(os.path.join(cls.top, b"data", d))
        with open(os.path.join(cls.top, b"data", b"docs", b"readme"), "wb") as f:
            f.write(b"x" * 1536)
        for queue in cls.QUEUES:
            SERVER.add_queue(queue)

    @classmethod
    def tearDownClass(cls):
        for queue in cls.QUEUES:
            SERVER.remove_queue(queue)
        shutil.rmtree(cls.top)

    def tarn(self, *args, default=None, socket=None):
        """tarn with its print server (or `socket`) and `default` as its default printer:
        (status, stdout, stderr)."""
        env = dict(os.environ, LC_ALL="C.UTF-8", CUPS_SERVER=socket or SERVER.socket)
        env.pop("LPDEST", None)
        env.pop("PRINTER", None)
        if default:
            env["LPDEST"] = default
        result = subprocess.run([TARN, *args], cwd=self.top, env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=RUN_SECONDS, check=False)
        return result.returncode, result.stdout, result.stderr

    def print_job(self, queue, *args, **kwargs):
        """Runs a print that must succeed onto `queue` and answers its job's (sheets, media,
        name), its file's (pages, size) and the file itself."""
        SERVER.empty_output(queue)
        before = len(SERVER.jobs(queue))
        self.assertEqual(self.tarn(*args, **kwargs), (0, b"", b""), args)
        self.assertTrue(SERVER.wait_idle())
        jobs = SERVER.jobs(queue)
        self.assertEqual(len(jobs), before + 1, jobs)
        return jobs[-1], pdf_info(SERVER.output(queue)), SERVER.output(queue)


class Printing(PrintTest):
    DEFAULT = "tarn-cli-default"
    OTHER = "tarn-cli-other"
    QUEUES = [DEFAULT, OTHER]

    def test_prints_the_report_on_the_default_printer(self):
        other_jobs = len(SERVER.jobs(self.OTHER))
        job, (pages, size), printed = self.print_job(
            self.DEFAULT, "data", "--print", "--caption", "printed listing", default=self.DEFAULT)
        self.assertEqual(job, (1, "A4", "tarn"))
        self.assertEqual((pages, size), (1, "595 x 842"))
        text = pdf_text(printed)
        for part in ["printed listing", "data", "docs", "1 file (1.5kb)", "manual", "tools",
                     "overall: 1.5kb", "1 files, 6 subdirs"]:
            self.assertIn(part, text)
        self.assertLess(upright_share(printed), 0.1)
        self.assertEqual(len(SERVER.jobs(self.OTHER)), other_jobs)

    def test_landscape_turns_the_lines(self):
        _, (pages, _), printed = self.print_job(self.DEFAULT, "data", "--print", "--landscape",
                                                default=self.DEFAULT)
        self.assertEqual(pages, 1)
        self.assertIn("manual", pdf_text(printed))
        self.assertGreater(upright_share(printed), 0.9)

    def test_printer_picks_the_queue(self):
        default_jobs = len(SERVER.jobs(self.DEFAULT))
        job, _, printed = self.print_job(self.OTHER, "data", "--print", "--printer", self.OTHER,
                                         default=self.DEFAULT)
        self.assertEqual(job, (1, "A4", "tarn"))
        self.assertIn("tools", pdf_text(printed))
        self.assertEqual(len(SERVER.jobs(self.DEFAULT)), default_jobs)

    def test_saved_pages_print_as_saved(self):
        saved = os.path.join(self.top, b"kept.tarnpages")
        status, _, err = self.tarn("data", "--save", saved, "--caption", "kept pages",
                                   "--landscape")
        self.assertEqual((status, err), (0, b""))
        job, (pages, _), printed = self.print_job(self.OTHER, "--load", saved, "--print",
                                                  "--printer", self.OTHER, default=self.DEFAULT)
        self.assertEqual(job, (1, "A4", "tarn"))
        self.assertEqual(pages, 1)
        self.assertIn("kept pages", pdf_text(printed))
        # The pages keep the orientation they were laid out in.
        self.assertGreater(upright_share(printed), 0.9)

    def test_help_and_manual_name_the_options(self):
        status, out, _ = self.tarn("--help")
        self.assertEqual(status, 0)
        for part in [b"--print", b"--printer NAME", b"--load FILE --pdf FILE | --print"]:
            self.assertIn(part, out)
        manual = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                              "tarn.1")
        with open(manual, "rb") as page:
            text = page.read()
        for part in [b"\\-\\-print", b"\\-\\-printer"]:
            self.assertIn(part, text)


class PrintFailures(PrintTest):
    """Every failure: exit status 1 and one line on standard error, nothing printed, and no wait
    (a run that hangs fails on RUN_SECONDS)."""

    REJECTING = "tarn-cli-rejecting"
    QUEUES = [REJECTING]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        SERVER.command("cupsreject", cls.REJECTING)
        cls.saved = os.path.join(cls.top, b"kept.tarnpages")
        status = subprocess.run([TARN, b"data", b"--save", cls.saved], cwd=cls.top,
                                capture_output=True, timeout=RUN_SECONDS, check=False).returncode
        assert status == 0

    def assert_failed(self, outcome, message):
        status, out, err = outcome
        self.assertEqual((status, out), (1, b""), err)
        self.assertTrue(err.startswith(b"tarn: ") and err.endswith(b"\n"), err)
        self.assertEqual(err.count(b"\n"), 1, err)
        self.assertIn(message, err)

    def test_no_printer_at_all(self):
        # A spooler that cannot be reached lists no printer.
        socket = os.path.join(self.top.decode(), "no server here.sock")
        for args in [["data", "--print"], ["data", "--print", "--printer", self.REJECTING],
                     ["--load", self.saved, "--print"],
                     # the printer is checked before the scan: a missing DIR is not reached
                     ["missing", "--print"]]:
            with self.subTest(args=args):
                self.assert_failed(self.tarn(*args, socket=socket), b"No printer is installed")

    def test_unknown_printer(self):
        for args in [["data", "--print", "--printer", "no-such-queue"],
                     ["--load", self.saved, "--print", "--printer", "no-such-queue"]]:
            with self.subTest(args=args):
                self.assert_failed(self.tarn(*args, default=self.REJECTING),
                                   b'The printer "no-such-queue" is not installed')

    def test_a_queue_that_rejects_jobs(self):
        before = len(SERVER.jobs(self.REJECTING))
        for args in [["data", "--print"], ["--load", self.saved, "--print"]]:
            with self.subTest(args=args):
                self.assert_failed(self.tarn(*args, default=self.REJECTING),
                                   b"not accepting jobs")
        self.assertTrue(SERVER.wait_idle())
        self.assertEqual(len(SERVER.jobs(self.REJECTING)), before)


if __name__ == "__main__":
    TARN, PDFTOTEXT, PDFINFO, SCRIPT = sys.argv[1:5]
    unittest.main(argv=sys.argv[:1], verbosity=2)
