// The real ncdu and gdu of Debian scan a tree on disk; their export, read back, is the tree that
// tarn's own scan of the same absolute directory builds: names, own files, own bytes, structure.
#include "DirTree.h"
#include "FixtureTree.h"
#include "ScanFileReader.h"
#include "ScanTestSupport.h"

#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

enum class Tool { Ncdu, NcduZstd, Gdu };

struct TreeCase {
    const char* Name;
    std::function<void(FixtureTree&)> Make;
    bool ForGdu; // Debian's gdu garbles bytes that are not UTF-8 and stops near PATH_MAX
    const char* Unreadable = nullptr; // a directory made unreadable to the tool, then removed
};

void HostileNames(FixtureTree& tree) {
    for (const std::string& name :
         {std::string("caf\xe9"), std::string("\xff"), std::string("quote\"d"),
          std::string("back\\slash"), std::string("new\nline"), std::string("ctl\x01\x1f"),
          std::string(255, 'n')}) {
        tree.Dir(name);
        tree.File(name + "/" + name, 3);
        tree.File("f " + name.substr(0, 200), 5);
    }
}

void SpecialFiles(FixtureTree& tree) {
    tree.Dir("a/b");
    tree.Dir("c");
    WriteWholeFile(tree.Path() + "/a/data", std::string(1000, 'x')); // not sparse: it has blocks
    tree.Link("a/link", "data");
    tree.Link("dangling", "nowhere/at/all");
    tree.Fifo("a/b/fifo");
    ASSERT_EQ(link((tree.Path() + "/a/data").c_str(), (tree.Path() + "/c/hard").c_str()), 0);
    ASSERT_EQ(link((tree.Path() + "/a/data").c_str(), (tree.Path() + "/a/b/hard2").c_str()), 0);
    tree.Dir("same name");
    tree.File("same name/x", 4);
    tree.Dir("empty");
}

void UnicodeNames(FixtureTree& tree) {
    for (const std::string& name : {std::string("snow \xe2\x98\x83"), std::string("ümlaut"),
                                    std::string("quote\"d"), std::string("tab\tin")}) {
        tree.Dir(name + "/sub");
        tree.File(name + "/sub/file", 42);
    }
}

void Locked(FixtureTree& tree) {
    tree.Dir("open/locked/inner");
    tree.File("open/locked/inner/x", 9);
    tree.File("open/y", 2);
    ASSERT_EQ(chmod((tree.Path() + "/open/locked").c_str(), 0), 0);
}

const TreeCase Cases[] = {
    {"hostile_names", HostileNames, false},
    {"unicode_names", UnicodeNames, true},
    {"symlinks_fifos_hard_links", SpecialFiles, true},
    {"chain_5000", [](FixtureTree& tree) { tree.Chain("", 5000); }, false},
    {"chain_1500", [](FixtureTree& tree) { tree.Chain("", 1500); }, true},
    {"unreadable_directory", Locked, false, "open/locked"},
};

std::string ToolName(Tool tool) {
    return tool == Tool::Gdu ? "gdu" : tool == Tool::Ncdu ? "ncdu" : "ncdu_zstd";
}

// The export of `dir` by the tool, in `file`.
void Export(Tool tool, const std::string& dir, const std::string& file, bool locked) {
    if (tool == Tool::Gdu) {
        ASSERT_EQ(RunTool({"gdu", "-n", "-p", "-o", file, dir}, locked), 0);
        return;
    }
    ASSERT_EQ(RunTool({"ncdu", "-0", "-o", file, dir}, locked), 0);
    if (tool == Tool::NcduZstd) {
        ASSERT_EQ(RunTool({"zstd", "-q", "--rm", file, "-o", file + ".zst"}), 0);
    }
}

class PeerExport : public testing::TestWithParam<std::tuple<Tool, TreeCase>> {};

TEST_P(PeerExport, ReadsAsTheScanOfTheSameTree) {
    const auto& [tool, treeCase] = GetParam();
    SKIP_UNLESS_TOOL(tool == Tool::Gdu ? "gdu" : "ncdu");
    if (tool == Tool::NcduZstd)
        SKIP_UNLESS_TOOL("zstd");
    if (treeCase.Unreadable != nullptr)
        SKIP_UNLESS_TOOL("setpriv");
    FixtureTree tree;
    treeCase.Make(tree);
    FixtureTree out;
    std::string file = out.Path() + "/export";
    Export(tool, tree.Path(), file, treeCase.Unreadable != nullptr);
    if (tool == Tool::NcduZstd)
        file += ".zst";
    // The tool could not read the locked directory; the scan, as root, could: removing it leaves
    // the tree the scan of an unreadable directory lists.
    if (treeCase.Unreadable != nullptr) {
        ASSERT_EQ(RunTool({"rm", "-rf", tree.Path() + "/" + treeCase.Unreadable}), 0);
    }

    DirTree imported;
    const ScanFileReader::Result result = ScanFileReader::Read(file, imported);
    DirTree scanned;
    scanned.BuildTree(tree.Path(), 1);

    ASSERT_TRUE(result.Ok()) << result.Error;
    EXPECT_EQ(ScanText(*imported.DirList), ScanText(*scanned.DirList));
    EXPECT_EQ(result.Metadata.Kind, tool == Tool::Gdu ? ScanFileKind::Gdu : ScanFileKind::Ncdu);
    EXPECT_EQ(result.Metadata.RootName, tree.Path());
    EXPECT_TRUE(result.Metadata.ScanStarted.has_value());
    const std::vector<std::string> unreadable =
        treeCase.Unreadable != nullptr
            ? std::vector<std::string>{tree.Path() + "/" + treeCase.Unreadable}
            : std::vector<std::string>{};
    EXPECT_EQ(result.Metadata.Unreadable, unreadable);
}

// Every tree for ncdu; for gdu the trees Debian's gdu exports faithfully (it writes other bytes
// as U+FFFD, an unreadable directory as an empty one, and stops near PATH_MAX).
std::vector<std::tuple<Tool, TreeCase>> ToolsAndTrees() {
    std::vector<std::tuple<Tool, TreeCase>> pairs;
    for (const Tool tool : {Tool::Ncdu, Tool::NcduZstd, Tool::Gdu}) {
        for (const TreeCase& treeCase : Cases) {
            if (tool != Tool::Gdu || treeCase.ForGdu)
                pairs.emplace_back(tool, treeCase);
        }
    }
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(RealTools, PeerExport, testing::ValuesIn(ToolsAndTrees()),
                         [](const testing::TestParamInfo<PeerExport::ParamType>& info) {
                             return ToolName(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).Name;
                         });

} // namespace

namespace {

// The sum of allocated bytes of every non-directory below `dir`, as du's blocks count them.
std::int64_t AllocatedBytes(const std::string& dir) {
    static std::int64_t sum;
    sum = 0;
    nftw(
        dir.c_str(),
        [](const char*, const struct stat* st, int type, FTW*) {
            if (type != FTW_D && type != FTW_DP && type != FTW_DNR)
                sum += static_cast<std::int64_t>(st->st_blocks) * 512;
            return 0;
        },
        16, FTW_PHYS);
    return sum;
}

struct CountingCase {
    const char* Name;
    Tool Source;
    ScanReadOptions Options;
};

class ExportCounting : public testing::TestWithParam<CountingCase> {};

// Three names of one 1000-byte file, in a, a/b and c: counted once (for ncdu by a, first in
// pre-order; gdu names the one it met first); with disk usage the bytes are the allocated blocks.
TEST_P(ExportCounting, OptionsApplyWhileReading) {
    const CountingCase& counting = GetParam();
    SKIP_UNLESS_TOOL(counting.Source == Tool::Gdu ? "gdu" : "ncdu");
    FixtureTree tree;
    SpecialFiles(tree);
    FixtureTree out;
    Export(counting.Source, tree.Path(), out.Path() + "/export", false);
    DirTree scanned;
    scanned.BuildTree(tree.Path(), 1);

    DirTree imported;
    const ScanFileReader::Result result =
        ScanFileReader::Read(out.Path() + "/export", imported, counting.Options);

    ASSERT_TRUE(result.Ok()) << result.Error;
    const SubtreeSums plain = SubtreeTotalsOf(*scanned.Root());
    const SubtreeSums read = SubtreeTotalsOf(*imported.Root());
    const bool once = counting.Options.HardLinksOnce;
    EXPECT_EQ(read.Files, plain.Files - (once ? 2 : 0));
    struct stat data {};
    ASSERT_EQ(lstat((tree.Path() + "/a/data").c_str(), &data), 0);
    const std::int64_t linked = counting.Options.DiskUsage ? data.st_blocks * 512 : data.st_size;
    const std::int64_t all = counting.Options.DiskUsage ? AllocatedBytes(tree.Path()) : plain.Bytes;
    EXPECT_EQ(read.Bytes, all - (once ? 2 * linked : 0));
    const TDirEntry& a = *(*imported.Root()->SubDirs)[0];
    ASSERT_EQ(a.Name, "a");
    if (counting.Source != Tool::Gdu) {
        EXPECT_EQ(a.Files, 2); // data and link, whatever the options
    }
    EXPECT_EQ(result.Metadata.Counting.HardLinksOnce, once);
    EXPECT_EQ(result.Metadata.Counting.DiskUsage, counting.Options.DiskUsage);
}

INSTANTIATE_TEST_SUITE_P(RealTools, ExportCounting,
                         testing::Values(CountingCase{"ncdu_links_once", Tool::Ncdu, {true, false}},
                                         CountingCase{"ncdu_disk_usage", Tool::Ncdu, {false, true}},
                                         CountingCase{"ncdu_both", Tool::Ncdu, {true, true}},
                                         CountingCase{"gdu_links_once", Tool::Gdu, {true, false}},
                                         CountingCase{"gdu_disk_usage", Tool::Gdu, {false, true}}),
                         [](const testing::TestParamInfo<CountingCase>& info) {
                             return info.param.Name;
                         });

} // namespace
