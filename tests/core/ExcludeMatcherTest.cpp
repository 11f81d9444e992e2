#include "ExcludeMatcher.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fnmatch.h>
#include <random>

namespace {

struct MatchCase {
    const char* Pattern;
    const char* Name;
    const char* RelativePath; // as the scan gives it: empty below PathDepth()
    bool IsDirectory;
    bool Excluded;
};

TEST(ExcludeMatcher, MatchNamesAtAnyDepthAndPathsFromTheStart) {
    const MatchCase cases[] = {
        {"node_modules", "node_modules", "a/b/node_modules", true, true},
        {"node_modules", "node_modules2", "node_modules2", true, false},
        {"node_modules", "node_module", "", false, false},
        {"*.log", "app.log", "", false, true},
        {"*.log", ".log", "", false, true}, // no special leading dot, as the shell's -x
        {"*.log", "app.log.1", "", false, false},
        {"build*", "build-x86", "", true, true},
        {"build*", "rebuild", "", true, false},
        {"[ab]?c", "bxc", "", false, true},
        {"[ab]?c", "cxc", "", false, false},
        {"*", "anything", "", true, true},
        {"src/*.o", "x.o", "src/x.o", false, true},
        {"src/*.o", "x.o", "src/a/x.o", false, false},   // '*' stops at '/'
        {"src/*.o", "x.o", "", false, false},            // a name alone is not a path
        {"src/*.o", "x.o", "lib/src/x.o", false, false}, // anchored at the start
        {"a/b", "b", "a/b", true, true},
        {"./a/b", "b", "a/b", true, true},   // a leading "./" means the start
        {"/a/b", "b", "a/b", true, true},    // and so does a leading '/'
        {"cache/", "cache", "", true, true}, // a trailing '/': directories only
        {"cache/", "cache", "", false, false},
        {"*.tmp/", "x.tmp", "", false, false},
        {"*.tmp/", "x.tmp", "", true, true},
        {"d/e/", "e", "d/e", false, false},
        {"d/e/", "e", "d/e", true, true},
        {"\\*", "*", "", false, true}, // an escaped wildcard is itself
        {"\\*", "x", "", false, false},
        {"\xff*", "\xff\xfe", "", false, true}, // bytes that are not UTF-8
        {"?", "\xc3\xa9", "", false, false},    // '?' is one byte, not one character
        {"??", "\xc3\xa9", "", false, true},
    };
    // The program runs in the user's locale; matching must not depend on it.
    const char* const previous = std::setlocale(LC_ALL, "C.UTF-8");
    for (const MatchCase& c : cases) {
        const ExcludeMatcher patterns({c.Pattern});
        EXPECT_EQ(patterns.Excludes(c.Name, c.RelativePath, c.IsDirectory), c.Excluded)
            << c.Pattern << " / " << c.Name << " / " << c.RelativePath << " / dir "
            << c.IsDirectory;
    }
    std::setlocale(LC_ALL, previous ? previous : "C");
}

TEST(ExcludeMatcher, OnePatternOfManyIsEnough) {
    const ExcludeMatcher patterns({"*.log", "node_modules", "x/y", "tmp*"});
    EXPECT_TRUE(patterns.Excludes("tmpfile", "", false));
    EXPECT_TRUE(patterns.Excludes("a.log", "", false));
    EXPECT_TRUE(patterns.Excludes("y", "x/y", true));
    EXPECT_FALSE(patterns.Excludes("y", "z/y", true));
    EXPECT_FALSE(patterns.Excludes("keep.txt", "keep.txt", false));
}

TEST(ExcludeMatcher, SayWhetherPathsAreNeededAndHowDeep) {
    struct {
        std::vector<std::string> Patterns;
        bool Empty;
        bool NeedsPaths;
        std::size_t PathDepth;
    } const cases[] = {
        {{}, true, false, 0},
        {{"", "./", "/"}, true, false, 0}, // nothing left to match
        {{"*.log"}, false, false, 0},
        {{"a/b"}, false, true, 2},
        {{"a/b/", "*.o", "x/*/z/w"}, false, true, 4},
    };
    for (const auto& c : cases) {
        const ExcludeMatcher patterns(c.Patterns);
        EXPECT_EQ(patterns.Empty(), c.Empty);
        EXPECT_EQ(patterns.NeedsPaths(), c.NeedsPaths);
        EXPECT_EQ(patterns.PathDepth(), c.PathDepth);
    }
}

// The shortcuts for plain names, suffixes and prefixes answer as fnmatch does, on names made of
// the bytes that matter to them.
TEST(ExcludeMatcher, ShortcutsAgreeWithFnmatch) {
    std::mt19937 random(17);
    const std::string alphabet = std::string("ab.*") + '\xff';
    auto text = [&](std::size_t most) {
        std::string s;
        for (std::size_t n = random() % (most + 1); n > 0; --n)
            s += alphabet[random() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string pattern = text(4);
        std::erase(pattern, '*');
        switch (round % 3) {
        case 0:
            pattern = "*" + pattern;
            break;
        case 1:
            pattern += "*";
            break;
        default:
            break;
        }
        if (pattern.empty())
            continue;
        const std::string name = text(6);
        if (name.empty())
            continue;
        const ExcludeMatcher patterns({pattern});
        EXPECT_EQ(patterns.Excludes(name, "", false),
                  fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            << pattern << " / " << name;
    }
}

TEST(ExcludeMatcher, FilesHoldOnePatternALine) {
    EXPECT_EQ(ExcludeMatcher::ParseFile("# build output\n*.o\n\nnode_modules\r\n  # not a comment\n"
                                        "last"),
              (std::vector<std::string>{"*.o", "node_modules", "  # not a comment", "last"}));
    EXPECT_EQ(ExcludeMatcher::ParseFile(""), std::vector<std::string>{});
    EXPECT_EQ(ExcludeMatcher::ParseFile("\n\n#\n"), std::vector<std::string>{});
}

} // namespace
