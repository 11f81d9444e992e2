#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The shell patterns that leave entries out of a scan (`--exclude`). A pattern without '/'
// matches an entry's bare name at any depth; a pattern with '/' matches the entry's path relative
// to the start (no leading "./"), anchored there, with '*', '?' and '[...]' never matching '/'.
// A pattern ending in '/' matches directories only. Matching is on bytes, whatever the names'
// encoding, and costs no locale: most patterns people write are a name, "*.suffix" or
// "prefix*", and those are compared directly; only the others go through fnmatch, in the C
// locale.
//
// contract: built once before the scan, then only read, from any number of threads.
class ExcludeMatcher {
public:
    ExcludeMatcher() = default;
    explicit ExcludeMatcher(const std::vector<std::string>& patterns);

    bool Empty() const { return PatternCount_ == 0; }
    // True when some pattern matches paths, so the scan must know each entry's relative path.
    bool NeedsPaths() const { return !PathPatterns_.empty(); }
    // How many components the deepest path pattern has: no entry deeper below the start than
    // this can match one, so the scan builds paths only down to it.
    std::size_t PathDepth() const { return PathDepth_; }

    // `name`: an entry's bare name; `relativePath`: its path below the start, or empty when the
    // scan does not build paths (NeedsPaths() false) or the entry is deeper than PathDepth().
    bool Excludes(std::string_view name, std::string_view relativePath, bool isDirectory) const;

    // Splits the text of an exclude file: one pattern a line, blank lines and lines starting with
    // '#' skipped, a trailing carriage return dropped.
    static std::vector<std::string> ParseFile(std::string_view text);

private:
    enum class Shape { Literal, Suffix, Prefix, General };
    struct Pattern {
        Shape Kind = Shape::General;
        std::string Text; // the whole pattern (General), or the literal part of the others
        bool DirectoriesOnly = false;
    };

    static Pattern Compile(std::string_view pattern, bool isPath);
    static bool Matches(const Pattern& pattern, std::string_view text, bool isPath);
    bool MatchesAny(const std::vector<Pattern>& patterns, std::string_view text, bool isPath,
                    bool isDirectory) const;

    // Names compared whole, looked up by a string_view without making a string of it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

    NameSet LiteralNames_;
    NameSet LiteralDirectoryNames_;
    std::vector<Pattern> NamePatterns_; // the name patterns that are not plain names
    std::vector<Pattern> PathPatterns_;
    std::size_t PathDepth_ = 0;
    std::size_t PatternCount_ = 0;
};
