// tarn's own scan file: a scanned tree written and read back is the same tree, byte for byte in
// its names, with the same metadata; the file is JSON that other tools read; a failed write
// leaves nothing behind.
#include "DirTree.h"
#include "FixtureTree.h"
#include "NameText.h"
#include "ScanFileReader.h"
#include "ScanFileWriter.h"
#include "ScanTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

const std::string Long255(255, 'n');

// Directories and files whose names JSON must escape or cannot hold as text.
void MakeHostileTree(FixtureTree& tree) {
    for (const std::string& name :
         {std::string("caf\xe9"), std::string("\xff\xfe"), std::string("quote\"d"),
          std::string("back\\slash"), std::string("new\nline"), std::string("ctl\x01\x1f\x7f"),
          std::string("tab\there"), std::string("replacement \xef\xbf\xbd"), Long255,
          std::string("\xe2\x82"), std::string("snow \xe2\x98\x83")}) {
        tree.Dir(name);
        tree.File(name + "/" + name, static_cast<std::int64_t>(name.size()));
    }
    tree.Dir("a/b/c");
    tree.File("a/b/c/f", 12345);
    tree.File("top", 7);
}

ScanMetadata SampleMetadata(const std::string& root) {
    using namespace std::chrono;
    ScanMetadata metadata;
    metadata.RootName = root;
    metadata.Host = "host \xff name";
    metadata.ScanStarted = sys_seconds(seconds(1772330400));
    metadata.ScanEnded = sys_seconds(seconds(1772330590));
    metadata.Counting.OneFileSystem = true;
    metadata.Counting.ExcludePatterns = {"*.log", "node_modules", "bad\xe9/*"};
    metadata.Counting.HardLinksOnce = true;
    metadata.Counting.DiskUsage = true;
    metadata.Unreadable = {root + "/locked", root + "/caf\xe9/\"q\"\n"};
    return metadata;
}

void ExpectSameMetadata(const ScanMetadata& read, const ScanMetadata& written) {
    EXPECT_EQ(read.Kind, ScanFileKind::Tarn);
    EXPECT_EQ(read.FormatVersion, 1);
    EXPECT_EQ(read.RootName, written.RootName);
    EXPECT_EQ(read.Host, written.Host);
    EXPECT_EQ(read.ScanStarted, written.ScanStarted);
    EXPECT_EQ(read.ScanEnded, written.ScanEnded);
    EXPECT_TRUE(read.Counting == written.Counting);
    EXPECT_EQ(read.Unreadable, written.Unreadable);
}

class ScanFileRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(ScanFileRoundTrip, TreeAndMetadataComeBackExactly) {
    FixtureTree tree;
    MakeHostileTree(tree);
    DirTree scanned;
    scanned.BuildTree(tree.Path(), 1);
    ASSERT_NE(scanned.Root(), nullptr);
    FixtureTree out;
    const std::string file = out.Path() + "/scan" + GetParam();
    const ScanMetadata metadata = SampleMetadata(tree.Path());

    ASSERT_EQ(ScanFileWriter::Write(file, *scanned.Root(), metadata), "");
    DirTree read;
    const ScanFileReader::Result result = ScanFileReader::Read(file, read);

    ASSERT_TRUE(result.Ok()) << result.Error;
    EXPECT_EQ(ScanText(*read.DirList), ScanText(*scanned.DirList));
    ExpectSameMetadata(result.Metadata, metadata);
    EXPECT_EQ(FolderEntries(out.Path()),
              std::vector<std::string>{std::string("scan") + GetParam()});
}

INSTANTIATE_TEST_SUITE_P(PlainAndZstd, ScanFileRoundTrip, testing::Values(".json", ".json.zst"));

// The plain file is valid UTF-8 JSON that Python and jq read, the names that are not UTF-8 in
// their _hex members; the compressed one is a zstd frame that the zstd tool unpacks to the same.
TEST(ScanFileFormat, OtherToolsReadIt) {
    SKIP_UNLESS_TOOL("python3");
    SKIP_UNLESS_TOOL("zstd");
    FixtureTree tree;
    MakeHostileTree(tree);
    DirTree scanned;
    scanned.BuildTree(tree.Path(), 1);
    FixtureTree out;
    const ScanMetadata metadata = SampleMetadata(tree.Path());
    ASSERT_EQ(ScanFileWriter::Write(out.Path() + "/s.json", *scanned.Root(), metadata), "");
    ASSERT_EQ(ScanFileWriter::Write(out.Path() + "/s.json.zst", *scanned.Root(), metadata), "");

    const std::string plain = ReadWholeFile(out.Path() + "/s.json");
    EXPECT_TRUE(NameText::IsValidUtf8(plain));
    EXPECT_EQ(ReadWholeFile(out.Path() + "/s.json.zst").substr(0, 4), "\x28\xb5\x2f\xfd");
    // A name is its own text, escaped only where JSON must escape it.
    for (const std::string written :
         {"\"name\":\"snow \xe2\x98\x83\"", "\"name\":\"quote\\\"d\"", "\"name\":\"tab\\there\"",
          "\"name\":\"new\\nline\"", "\"name\":\"ctl\\u0001\\u001f\x7f\""})
        EXPECT_NE(plain.find(written), std::string::npos) << written;
    ASSERT_EQ(
        RunTool({"sh", "-c",
                 "zstd -dqc '" + out.Path() + "/s.json.zst' > '" + out.Path() + "/unpacked.json'"}),
        0);
    EXPECT_EQ(ReadWholeFile(out.Path() + "/unpacked.json"), plain);
    const std::string check =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
        "assert d['format']=='tarn-scan' and d['version']==1\n"
        "names=[c.get('name_hex') for c in d['tree']['dirs']]\n"
        "assert bytes.fromhex([n for n in names if n and n.startswith('ff')][0])==b'\\xff\\xfe'\n"
        "assert d['counting']['hard_links']=='once' and "
        "d['scan_started']=='2026-03-01T02:00:00Z'\n";
    WriteWholeFile(out.Path() + "/check.py", check);
    EXPECT_EQ(RunTool({"python3", out.Path() + "/check.py", out.Path() + "/s.json"}), 0);
}

// A write that cannot finish leaves neither the target nor a temporary file, and says why.
TEST(ScanFileWriter, FailedWriteLeavesNothing) {
    FixtureTree tree;
    tree.File("f", 1);
    DirTree scanned;
    scanned.BuildTree(tree.Path(), 1);
    FixtureTree out;
    out.Dir("taken.json"); // a directory where the file should go: the rename fails
    out.File("taken.json/inside", 1);

    const std::string intoDirectory =
        ScanFileWriter::Write(out.Path() + "/taken.json", *scanned.Root(), {});
    const std::string intoNowhere =
        ScanFileWriter::Write(out.Path() + "/missing/scan.json", *scanned.Root(), {});

    EXPECT_NE(intoDirectory.find("taken.json: cannot replace"), std::string::npos) << intoDirectory;
    EXPECT_NE(intoNowhere.find("scan.json: cannot create"), std::string::npos) << intoNowhere;
    EXPECT_EQ(FolderEntries(out.Path()), std::vector<std::string>{"taken.json"});
    EXPECT_EQ(FolderEntries(out.Path() + "/taken.json"), std::vector<std::string>{"inside"});
}

} // namespace
