#pragma once

#include "TDirEntry.h"

#include <string>
#include <vector>

// The tree in pre-order, one line per entry: depth, name (bytes as they are), own files and bytes,
// with "BROKEN" where an entry's List or Parent is wrong and "UNSORTED" where a list is out of
// name order. Walks without recursion, so a chain of any depth is compared as text.
std::string ScanText(const TDirList& top);

// Runs a program and waits for it; its exit status, or -1 when it could not start. With
// `withoutReadOverride` the program runs without the capabilities that let root read any
// directory, so that a directory with mode 000 is unreadable to it as to anyone else.
int RunTool(const std::vector<std::string>& argv, bool withoutReadOverride = false);
bool HaveTool(const std::string& name);
bool InCi();

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// File names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// Skips the test outside CI, fails it in CI, when a program the test needs is missing.
#define SKIP_UNLESS_TOOL(name)                                                                     \
    do {                                                                                           \
        const std::string tool_ = (name);                                                          \
        if (!HaveTool(tool_)) {                                                                    \
            if (InCi())                                                                            \
                FAIL() << tool_ << " is missing in CI";                                            \
            GTEST_SKIP() << tool_ << " is not installed (./build.sh installs it)";                 \
        }                                                                                          \
    } while (false)
