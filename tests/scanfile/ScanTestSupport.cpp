/*
 * Helpers for the scan-file tests. ScanText flattens a scanned tree into text that two trees can
 * be compared by, and flags entries whose list link or name order is wrong. RunTool spawns a
 * program with its output discarded and returns its exit status; HaveTool relies on it to look a
 * program up through the shell. The file helpers read and write raw bytes, and FolderEntries sorts
 * names so results do not depend on readdir order.
 */
#include "ScanTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

std::string ScanText(const TDirList& top) {
    std::string out;
    if (top.empty())
        return out;
    // The walk starts at the first top-level entry and ends when NextEntry returns null.
    for (const TDirEntry* e = top.front().get(); e != nullptr; e = NextEntry(*e, false)) {
        out += std::to_string(EntryDepth(*e)) + " " + e->Name + " " + std::to_string(e->Files) +
               " " + std::to_string(e->Bytes);
        // A top-level entry has no parent, so the list that should hold it is the top list itself.
        const TDirList& holder = e->Parent != nullptr ? *e->Parent->SubDirs : top;
        if (e->List != &holder)
            out += " BROKEN";
        const auto at = std::find_if(holder.begin(), holder.end(),
                                     [&](const auto& sibling) { return sibling.get() == e; });
        // Only the sibling just before is compared, so each break in the order is flagged once, on
        // the later entry.
        if (at != holder.begin() && CompareEntryNames(**(at - 1), *e) > 0)
            out += " UNSORTED";
        out += "\n";
    }
    return out;
}

int RunTool(const std::vector<std::string>& argv, bool withoutReadOverride) {
    std::vector<std::string> full;
    if (withoutReadOverride)
        full = {"setpriv", "--bounding-set=-dac_override,-dac_read_search",
                "--inh-caps=-dac_override,-dac_read_search"};
    full.insert(full.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (std::string& arg : full)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes to /dev/null; standard error still reaches the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    // A child ended by a signal, or a failed wait, gives -1, the same as a program that never
    // started.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool HaveTool(const std::string& name) {
    return RunTool({"sh", "-c", "command -v " + name + " >/dev/null"}) == 0;
}

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}
