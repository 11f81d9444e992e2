#include "LinkedNames.h"
#include "DirTree.h"
#include "FaultyEnumerator.h"
#include "TreeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// /start with b/, a/ (with a/z/ and a/y/) and c/, each holding 3 files of 10 bytes: the sorted
// tree's pre-order is start, a, a/y, a/z, b, c.
struct LinkedTree {
    DirTree Tree;
    LinkedTree() {
        FaultyEnumerator fake;
        for (const char* name : {"b", "a", "c"}) {
            auto& dir = fake.Start.Dir(name);
            for (const char* file : {"1", "2", "3"})
                dir.File(file, 10);
            if (std::string(name) == "a")
                for (const char* sub : {"z", "y"}) {
                    auto& subdir = dir.Dir(sub);
                    for (const char* file : {"1", "2", "3"})
                        subdir.File(file, 10);
                }
        }
        for (const char* file : {"1", "2", "3"})
            fake.Start.File(file, 10);
        Tree.BuildTree("/start", fake);
    }
    TDirEntry& At(const std::string& path) {
        TDirEntry* at = Tree.Root();
        for (std::size_t from = 0; from < path.size();) {
            const std::size_t end = std::min(path.find('/', from), path.size());
            const std::string name = path.substr(from, end - from);
            for (const auto& child : *at->SubDirs)
                if (child->Name == name)
                    at = child.get();
            from = end + 1;
        }
        return *at;
    }
};

TEST(ComesFirstInPreorder, FollowsTheSortedTree) {
    LinkedTree t;
    const std::vector<std::string> preorder = {"", "a", "a/y", "a/z", "b", "c"};
    for (std::size_t i = 0; i < preorder.size(); ++i)
        for (std::size_t j = 0; j < preorder.size(); ++j)
            EXPECT_EQ(ComesFirstInPreorder(t.At(preorder[i]), t.At(preorder[j])), i < j)
                << preorder[i] << " before " << preorder[j];
}

// Every file linked from three places keeps the count of the first of them, whatever order the
// names were met in.
TEST(CountLinkedFilesOnce, KeepsTheFirstNameInPreorderWhateverTheOrderMet) {
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        LinkedTree t;
        std::vector<LinkedName> names = {
            // inode 1 in c, a/z and b: a/z keeps it
            {1, 1, &t.At("c"), 10},
            {1, 1, &t.At("a/z"), 10},
            {1, 1, &t.At("b"), 10},
            // inode 2 twice in a/y (two names in one directory) and once in c: a/y keeps one
            {1, 2, &t.At("a/y"), 10},
            {1, 2, &t.At("c"), 10},
            {1, 2, &t.At("a/y"), 10},
            // inode 2 on another device is another file: counted in b
            {2, 2, &t.At("b"), 10},
            // inode 3 in the start and in a: the start keeps it
            {1, 3, &t.At("a"), 10},
            {1, 3, &t.At(""), 10},
        };
        std::shuffle(names.begin(), names.end(), random);

        const SubtreeSums removed = CountLinkedFilesOnce(names);

        EXPECT_EQ(removed.Files, 5);
        EXPECT_EQ(removed.Bytes, 50);
        EXPECT_EQ(TreeText(*t.Tree.DirList), "/start 3 30\n"
                                             "  a 2 20\n"
                                             "    y 2 20\n"
                                             "    z 3 30\n"
                                             "  b 2 20\n"
                                             "  c 1 10\n");
    }
}

TEST(CountLinkedFilesOnce, NothingRecordedChangesNothing) {
    LinkedTree t;
    const std::string before = TreeText(*t.Tree.DirList);
    std::vector<LinkedName> none;
    const SubtreeSums removed = CountLinkedFilesOnce(none);
    EXPECT_EQ(removed.Files, 0);
    EXPECT_EQ(removed.Bytes, 0);
    EXPECT_EQ(TreeText(*t.Tree.DirList), before);
}

} // namespace
