// The scan files the fuzz targets start from, and the inputs they once failed on (in
// scanfile-regressions/), read by the normal build: the seeds are real files and must load; a
// kept input is named "accepted-..." or "refused-..." after the answer a correct reader gives.
#include "DirTree.h"
#include "ScanFileReader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<std::filesystem::path> FilesIn(const std::string& folder) {
    std::vector<std::filesystem::path> paths;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(ScanFileCorpus, SeedsLoad) {
    int seeds = 0;
    for (const char* folder : {"/scanfile-tarn-corpus", "/scanfile-export-corpus"}) {
        for (const auto& path : FilesIn(std::string(TARN_FUZZ_SOURCE_DIR) + folder)) {
            DirTree tree;
            const auto result = ScanFileReader::Read(path.string(), tree);
            EXPECT_TRUE(result.Ok()) << result.Error;
            EXPECT_NE(tree.Root(), nullptr) << path;
            ++seeds;
        }
    }
    EXPECT_GE(seeds, 6);
}

TEST(ScanFileCorpus, KeptInputsGetTheirAnswer) {
    for (const auto& path : FilesIn(TARN_FUZZ_SOURCE_DIR "/scanfile-regressions")) {
        const std::string name = path.filename().string();
        ASSERT_TRUE(name.starts_with("accepted-") || name.starts_with("refused-")) << name;
        DirTree tree;
        const auto result = ScanFileReader::Read(path.string(), tree);
        EXPECT_EQ(result.Ok(), name.starts_with("accepted-")) << name << ": " << result.Error;
    }
}

} // namespace
