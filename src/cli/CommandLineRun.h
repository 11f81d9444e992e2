#pragma once

#include <functional>
#include <string>
#include <vector>

class DirTree;
class ScanControl;

// One run of the command line, from the arguments to the exit status: 0 when the output is
// written (for --print: the job is with the spooler), 1 when the starting directory cannot be
// read, a file cannot be loaded or written, or the printer is missing or refuses the job, 2 for a
// bad command line. Messages go to standard error, one line each, each beginning with
// "tarn: ".
//
// Every output scans the same way: the scan engine with one worker per core, while this thread
// waits and, when standard error is a terminal, redraws a progress line from the engine's own
// counts. After the scan the directories that could not be read are named on standard error
// (the first ones, then how many more); the listing is written all the same.
//
// The GUI application, and with it the font system, is created only for the modes that lay out
// pages (--pdf, --save, --print, --load), always on the offscreen platform; a bad command line,
// --help, --version, --text, --csv and --json never start it. --print starts it before the scan,
// to check its printer first.
class CommandLineRun {
public:
    // Scans `dir` into `tree`, with `control` watching.
    using Scanner =
        std::function<void(DirTree& tree, const std::string& dir, ScanControl& control)>;

    CommandLineRun() = delete;

    // `arguments`: argv without the program name, as raw bytes. Scans the real file system.
    static int Main(const std::vector<std::string>& arguments);

    // The same with a scan of the caller's, so that a test can make directories unreadable.
    static int Main(const std::vector<std::string>& arguments, const Scanner& scan);
};
