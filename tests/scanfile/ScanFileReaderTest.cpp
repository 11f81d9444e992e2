// The reader on inputs the installed tools cannot make: stored samples of newer exports, bad
// input of every kind the format refuses, and trees deeper than any stack.
#include "ScanFileReader.h"
#include "DirTree.h"
#include "ScanTestSupport.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <cctype>

namespace {

const std::string Samples = TARN_SCANFILE_SAMPLES;

// Packs `plain` as one zstd frame at level 3, so tests can give the reader compressed input made
// in memory rather than stored on disk.
std::string Compressed(const std::string& plain) {
    std::string packed(ZSTD_compressBound(plain.size()), '\0');
    // The buffer is first sized to ZSTD_compressBound, the worst case for this input, then cut to
    // the frame length ZSTD_compress returns.
    packed.resize(ZSTD_compress(packed.data(), packed.size(), plain.data(), plain.size(), 3));
    return packed;
}

// Newer gdu puts subtree totals and "items" on directories: only files count, once.
TEST(StoredSamples, GduDirectoryTotalsCountNothingTwice) {
    DirTree tree;
    // Read takes a path; the sample sits in the directory given by the build's
    // TARN_SCANFILE_SAMPLES definition.
    const auto result = ScanFileReader::Read(Samples + "/gdu-directory-totals.json", tree);

    ASSERT_TRUE(result.Ok()) << result.Error;
    // Each line is depth, name, files and bytes: the root keeps its own 1 file of 1000 bytes and
    // sub its 500, so the totals and item counts the sample puts on directories add nothing.
    EXPECT_EQ(ScanText(*tree.DirList), "1 /srv/data 1 1000\n"
                                       "2 empty 0 0\n"
                                       "2 sub 1 500\n");
    EXPECT_EQ(result.Metadata.Kind, ScanFileKind::Gdu);
    EXPECT_TRUE(result.Metadata.DirectoryTotals);
}

// ncdu 2's extended fields are skipped, excluded entries left out, unreadable directories listed
// and left out with what they hold, siblings of one name kept; plain or compressed alike.
TEST(StoredSamples, Ncdu2ExportWithEveryKindOfEntry) {
    // The plain and the zstd-compressed sample must give the same tree and metadata.
    for (const char* name : {"/ncdu2-extended.json", "/ncdu2-extended.json.zst"}) {
        // Failures are tagged with the sample name, since both passes run the same checks.
        SCOPED_TRACE(name);
        DirTree tree;
        const auto result = ScanFileReader::Read(Samples + name, tree);

        ASSERT_TRUE(result.Ok()) << result.Error;
        const TDirEntry& root = *tree.Root();
        EXPECT_EQ(root.Name, "/srv/data");
        EXPECT_EQ(root.Files, 2); // kept.log and the socket
        EXPECT_EQ(root.Bytes, 10);
        // Three subdirectories are left: the two twins and é; the excluded and unreadable entries
        // are absent.
        ASSERT_EQ(root.SubDirs->size(), 3u);
        const TDirList& dirs = *root.SubDirs;
        EXPECT_EQ(dirs[0]->Name, "twin");
        EXPECT_EQ(dirs[1]->Name, "twin");
        // The twins are kept apart without a fixed split, so only their sums are checked: 3 files
        // and 6 bytes between them.
        EXPECT_EQ(dirs[0]->Files + dirs[1]->Files, 3);
        EXPECT_EQ(dirs[0]->Bytes + dirs[1]->Bytes, 6);
        EXPECT_EQ(dirs[2]->Name, "\xc3\xa9t\xc3\xa9");
        EXPECT_EQ(dirs[2]->Files, 1);
        // Unreadable directories are named by full path even though neither they nor what they
        // hold appear in the tree.
        EXPECT_EQ(result.Metadata.Unreadable,
                  (std::vector<std::string>{"/srv/data/secret", "/srv/data/partly"}));
        EXPECT_EQ(result.Metadata.Kind, ScanFileKind::Ncdu);
        // The start time is checked through the raw count of its duration since the epoch.
        EXPECT_EQ(result.Metadata.ScanStarted->time_since_epoch().count(), 1700000000);
    }
}

// Lists come sorted by name whatever order the file has them in, as the scan sorts its lists.
TEST(StoredSamples, ListsAreSortedWhateverTheFileOrder) {
    // The file lists the root's directories as b, a, é, B and b's children as z then y.
    const std::string ncdu =
        R"([1,1,{},[{"name":"/r"},[{"name":"b"},[{"name":"z"}],[{"name":"y"}]],[{"name":"a"}],)"
        R"([{"name":"é"}],[{"name":"B"}]]])";
    const std::string tarn =
        R"({"format":"tarn-scan","version":1,"tree":{"name":"/r","files":0,)"
        R"("bytes":0,"dirs":[{"name":"b","files":0,"bytes":0,"dirs":[{"name":)"
        R"("z","files":0,"bytes":0},{"name":"y","files":0,"bytes":0}]},{"name":)"
        R"("a","files":0,"bytes":0},{"name":"é","files":0,"bytes":0},)"
        R"({"name":"B","files":0,"bytes":0}]}})";
    // The ncdu and tarn forms describe one tree and must give one listing.
    for (const std::string& bytes : {ncdu, tarn}) {
        DirTree tree;
        const auto result = ScanFileReader::ReadBytes(bytes, "mem", tree);
        ASSERT_TRUE(result.Ok()) << result.Error;
        // Order is by bytes: B (0x42) before a (0x61) and b, y before z, and é, whose first byte
        // is 0xC3, after every ASCII name.
        EXPECT_EQ(ScanText(*tree.DirList), "1 /r 0 0\n2 B 0 0\n2 a 0 0\n2 b 0 0\n3 y 0 0\n"
                                           "3 z 0 0\n2 \xc3\xa9 0 0\n");
    }
}

// An unreadable root gives no tree but a name in the unreadable list, as the scan of an
// unreadable start leaves its list empty.
TEST(StoredSamples, UnreadableRootGivesAnEmptyList) {
    DirTree tree;
    // The root object carries read_error and a file f follows it; the read still succeeds.
    const auto result = ScanFileReader::ReadBytes(
        R"([1,1,{},[{"name":"/gone","read_error":true},{"name":"f"}]])", "mem", tree);

    ASSERT_TRUE(result.Ok()) << result.Error;
    // An empty list, not a null one, tells an unreadable root apart from a refused file, which
    // leaves DirList null.
    ASSERT_NE(tree.DirList, nullptr);
    EXPECT_TRUE(tree.DirList->empty());
    EXPECT_EQ(result.Metadata.Unreadable, std::vector<std::string>{"/gone"});
}

// One refused input: What must appear in the message between the file prefix and the offset
// marker; Name names the test instance.
struct BadInput {
    const char* Name;
    std::string Bytes;
    const char* What;             // in the message
    long long At = -1;            // the byte the message names, when the case fixes it
    std::size_t NameOfLength = 0; // when set, Bytes is an export whose file name is this long
};

// An ncdu export opens with major version 1, minor 0 and a metadata object; the root directory
// array follows.
const std::string NcduHead = R"([1,0,{"progname":"ncdu"},)";
const std::string TarnHead = R"({"format":"tarn-scan","version":1,"tree":)";
// The smallest valid exports: the truncation cases cut these at fixed byte counts, so changing
// them moves where each cut lands.
const std::string NcduValid = NcduHead + R"([{"name":"/r"},{"name":"f","asize":1}]])";
const std::string TarnValid = TarnHead + R"({"name":"/r","files":0,"bytes":0}})";

// Puts one file entry right after the root's object in an ncdu export.
std::string NcduWithFile(const std::string& file) {
    return NcduHead + R"([{"name":"/r"},)" + file + "]]";
}
// Puts one subdirectory array, holding `dir`, after the root's object.
std::string NcduWithDir(const std::string& dir) {
    return NcduHead + R"([{"name":"/r"},[)" + dir + "]]]";
}
// Puts `dir` as the only element of the root's "dirs" in a tarn scan file.
std::string TarnWithDir(const std::string& dir) {
    return TarnHead + R"({"name":"/r","files":0,"bytes":0,"dirs":[)" + dir + "]}}";
}

// Each case is a valid base changed in one place; an At of -1 leaves the offset checked only for
// being a number within the input.
const BadInput BadInputTable[] = {
    {"empty", "", "empty file", 0},
    {"white_space_only", "  \n", "no JSON value", 3},
    {"not_json", "hello", "not a scan file", 0},
    {"not_json_inside", NcduWithFile(R"({"name":"f","asize":1x})"), "not valid JSON"},
    {"trailing_bytes", NcduValid + " x", "not valid JSON"},
    {"zero_byte_after", NcduValid + std::string(1, '\0'), "a 0 byte"},
    {"truncated_ncdu", NcduValid.substr(0, 40), "truncated", 40},
    {"truncated_tarn", TarnValid.substr(0, 50), "truncated", 50},
    {"truncated_in_string", NcduValid.substr(0, 33), "truncated", 33},
    {"ncdu_major_2", R"([2,0,{},[{"name":"/r"}]])", "unsupported export major version 2"},
    {"tarn_version_2", R"({"format":"tarn-scan","version":2,"tree":{}})",
     "unsupported scan file version 2"},
    {"tarn_format_not_first", R"({"version":1,"format":"tarn-scan"})", "not a tarn scan file"},
    {"tarn_other_format", R"({"format":"other","version":1})", "not a tarn scan file"},
    {"ncdu_missing_root", R"([1,0,{}])", "no root directory", 7},
    {"tarn_missing_tree", R"({"format":"tarn-scan","version":1})", "no tree"},
    {"ncdu_five_elements", NcduHead + R"([{"name":"/r"}],[]])", "more than four elements"},
    {"ncdu_root_not_array", NcduHead + R"({"name":"/r"}])", "unexpected object"},
    {"ncdu_array_first", NcduHead + R"([[{"name":"/r"}]]])", "array before the directory"},
    {"ncdu_empty_directory_array", NcduWithDir(""), "without its object"},
    {"tarn_tree_array", TarnHead + "[]}", "unexpected array"},
    {"tarn_dir_without_counts", TarnWithDir(R"({"name":"d"})"), "without \"files\""},
    {"tarn_dir_without_bytes", TarnWithDir(R"({"name":"d","files":1})"), "without \"files\""},
    {"tarn_dir_without_files", TarnWithDir(R"({"name":"d","bytes":1})"), "without \"files\""},
    {"tarn_member_after_dirs",
     TarnHead + R"({"name":"/r","files":0,"bytes":0,"dirs":[],"files":1}})", "after its \"dirs\""},
    {"negative_size", NcduWithFile(R"({"name":"f","asize":-1})"), "negative number"},
    {"negative_count", TarnHead + R"({"name":"/r","files":-5,"bytes":0}})", "negative number"},
    {"beyond_2_63", NcduWithFile(R"({"name":"f","asize":9223372036854775808})"), "beyond 2^63"},
    {"beyond_2_64", NcduWithFile(R"({"name":"f","asize":18446744073709551616})"), "not a whole"},
    {"fraction", TarnHead + R"({"name":"/r","files":1.5,"bytes":0}})", "not a whole"},
    {"slash_in_file_name", NcduWithFile(R"({"name":"a/b"})"), "slash"},
    {"slash_in_dir_name", NcduWithDir(R"({"name":"a/b"})"), "slash"},
    {"slash_in_tarn_name", TarnWithDir(R"({"name":"a/b","files":0,"bytes":0})"), "slash"},
    {"empty_name", NcduWithDir(R"({"name":""})"), "empty name"},
    {"dot_name", NcduWithFile(R"({"name":"."})"), "name . or .."},
    {"dot_dot_name", TarnWithDir(R"({"name":"..","files":0,"bytes":0})"), "name . or .."},
    {"zero_byte_in_name", NcduWithDir(R"({"name":"a\u0000b"})"), "0 byte"},
    {"empty_root_name", NcduHead + R"([{"name":""}]])", "root name: empty"},
    {"missing_name", NcduWithFile(R"({"asize":3})"), "without a name"},
    {"name_of_100_mb", "", "longer than 1 MiB", -1, 100 << 20},
    {"odd_hex", TarnWithDir(R"({"name":"x","name_hex":"abc","files":0,"bytes":0})"),
     "name_hex not an even number"},
    {"unknown_counting_option",
     R"({"format":"tarn-scan","version":1,"counting":{"follow_links":true},"tree":{}})",
     "does not know: follow_links"},
    {"bad_time", R"({"format":"tarn-scan","version":1,"scan_started":"yesterday"})",
     "YYYY-MM-DDTHH:MM:SSZ"},
    {"cut_zstd_frame", Compressed(NcduValid).substr(0, Compressed(NcduValid).size() - 4),
     "truncated zstd data"},
    {"zstd_frame_then_garbage", Compressed(NcduValid) + "garbage!", "damaged zstd data",
     static_cast<long long>(NcduValid.size())},
    // A frame header that asks for a decoding window of 64 MB (found by the fuzzer): refused
    // before anything that big is allocated.
    {"zstd_window_too_large",
     std::string("\x28\xb5\x2f\xfd\x00\x82\xa7\x12\xf5\xff\x59\xe0\x2d\xe9\x2b\x43\x61"
                 "\x6d\x39\x14\xa6\xa0\x26\x55\x2a",
                 25),
     "Frame requires too much memory for decoding", 0},
};

class BadInputs : public testing::TestWithParam<BadInput> {};

// One message "FILE: WHAT (at byte N)" and no tree, whatever is wrong.
TEST_P(BadInputs, RefusedWithAMessageAndNoTree) {
    const BadInput& input = GetParam();
    DirTree tree;
    tree.BuildTree("/nonexistent-start", 1); // a tree from before must go too

    // The long-name case builds its input here from NameOfLength, so the 100 MiB name exists only
    // while that one test runs.
    const std::string bytes =
        input.NameOfLength == 0
            ? input.Bytes
            : NcduWithFile("{\"name\":\"" + std::string(input.NameOfLength, 'n') + "\"}");

    // The name given here, "in.json", is what the message must start with.
    const auto result = ScanFileReader::ReadBytes(bytes, "in.json", tree);

    EXPECT_FALSE(result.Ok());
    // The tree BuildTree set up must be dropped too, so a caller cannot mistake an older tree for
    // the refused file's.
    EXPECT_EQ(tree.DirList, nullptr);
    const std::string prefix = "in.json: ", marker = " (at byte ";
    // rfind takes the last marker, so message text that itself holds the marker cannot split it in
    // the wrong place.
    const std::size_t at = result.Error.rfind(marker);
    ASSERT_TRUE(result.Error.starts_with(prefix) && at != std::string::npos &&
                result.Error.ends_with(")"))
        << result.Error;
    // For "in.json: empty file (at byte 0)", what is "empty file" and offset is "0)".
    const std::string what = result.Error.substr(prefix.size(), at - prefix.size());
    const std::string offset = result.Error.substr(at + marker.size());
    // Offset still carries the closing parenthesis, so it needs at least one digit before it.
    ASSERT_TRUE(offset.size() > 1 && std::isdigit(static_cast<unsigned char>(offset.front())))
        << result.Error;
    EXPECT_NE(what.find(input.What), std::string::npos) << result.Error;
    if (input.At >= 0) {
        // stoll stops at the parenthesis and reads just the byte number.
        EXPECT_EQ(std::stoll(offset), input.At) << result.Error;
    }
    // Whatever the case, the byte named lies within the input or just past its end.
    EXPECT_LE(std::stoull(offset), bytes.size()) << result.Error;
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputs, testing::ValuesIn(BadInputTable),
                         [](const testing::TestParamInfo<BadInput>& info) {
                             return info.param.Name;
                         });

// The valid neighbours of the bad inputs load, so that each refusal is for its own fault.
TEST(BadInputNeighbours, ValidBasesLoad) {
    // Each base sits just inside a limit a bad case crosses: 2^63-1 loads where 2^63 is refused.
    for (const std::string& bytes :
         {NcduValid, TarnValid, Compressed(NcduValid),
          NcduWithFile(R"({"name":"a","asize":9223372036854775807})"),
          TarnWithDir(R"({"name":"x","name_hex":"00ff","files":0,"bytes":0})")}) {
        DirTree tree;
        const auto result = ScanFileReader::ReadBytes(bytes, "in.json", tree);
        // The name_hex base decodes to a name with a 0 byte, so it alone must be refused and give
        // no root; every other base must load.
        const bool zeroByteName = bytes.find("00ff") != std::string::npos;
        EXPECT_EQ(result.Ok(), !zeroByteName) << result.Error;
        EXPECT_EQ(tree.Root() != nullptr, !zeroByteName);
    }
}

// A chain of 200,000 directories in each format loads, and its tree is released, without
// recursion per level.
TEST(DeepTrees, ChainOf200000LevelsLoads) {
    // Deep enough that reading or releasing the tree with one call frame per level would exhaust
    // the stack.
    constexpr int Levels = 200000;
    std::string ncdu = NcduHead + R"([{"name":"/r"})";
    std::string tarn = TarnHead + R"({"name":"/r","files":0,"bytes":0)";
    for (int i = 0; i < Levels; ++i) {
        // Each level adds a directory d holding one file f of 2 bytes.
        ncdu += R"(,[{"name":"d"},{"name":"f","asize":2})";
        tarn += R"(,"dirs":[{"name":"d","files":1,"bytes":2)";
    }
    // One bracket closes each level's array, then two close the root's array and the export.
    ncdu += std::string(Levels, ']') + "]]";
    // Each tarn level closes its directory object and the "dirs" array around it.
    for (int i = 0; i < Levels; ++i)
        tarn += "}]";
    // Closes the root object and the document object.
    tarn += "}}";
    // The tarn chain goes in compressed, so the deep input also passes through decompression.
    for (const std::string& bytes : {ncdu, Compressed(tarn)}) {
        DirTree tree;
        const auto result = ScanFileReader::ReadBytes(bytes, "deep", tree);
        ASSERT_TRUE(result.Ok()) << result.Error;
        int depth = 1;
        const TDirEntry* deepest = tree.Root();
        // Follows the first subdirectory down to the end of the chain.
        for (; deepest->HasSubDirs(); ++depth)
            deepest = deepest->SubDirs->front().get();
        // The root plus 200,000 levels of d.
        EXPECT_EQ(depth, Levels + 1);
        // The innermost d keeps its own file, and its counts do not include anything above it.
        EXPECT_EQ(deepest->Files, 1);
        EXPECT_EQ(deepest->Bytes, 2);
        EXPECT_EQ(deepest->Parent->Name, "d");
    }
}

} // namespace
