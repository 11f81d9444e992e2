/*
 * Compiles exclude patterns once into four groups (literal names, literal directory names, other
 * name patterns and path patterns), then tests each entry against them, cheapest first. The
 * constructor strips leading "./" and "/" and trailing "/", the latter marking a directory-only
 * pattern, and Compile gives each remaining pattern a literal, suffix, prefix or general shape.
 * Excludes looks in the hash sets, then tries the name patterns, and tries the path patterns only
 * when a relative path is given. Only general shapes reach fnmatch, which runs with the C locale
 * set on the calling thread alone.
 */
#include "ExcludeMatcher.h"

#include <fnmatch.h>
#include <locale.h>

#include <algorithm>

namespace {

// Bytes that make a pattern more than plain text; the backslash counts because fnmatch reads it as
// an escape.
constexpr std::string_view Wildcards = "*?[\\";

bool HasWildcards(std::string_view text) {
    return text.find_first_of(Wildcards) != std::string_view::npos;
}

// The C locale, made once: fnmatch then compares bytes, never decoding them as characters.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// fnmatch in the C locale on this thread, whatever locale the program runs in.
bool FnMatch(const std::string& pattern, std::string_view text, int flags) {
    const std::string subject(text); // fnmatch wants both ends marked by a 0
    // uselocale changes only this thread's locale, and the previous one is put back, so matches on
    // other threads and the rest of the program keep theirs.
    const locale_t previous = uselocale(CLocale());
    const bool matched = fnmatch(pattern.c_str(), subject.c_str(), flags) == 0;
    uselocale(previous);
    return matched;
}

} // namespace

ExcludeMatcher::ExcludeMatcher(const std::vector<std::string>& patterns) {
    for (const std::string& written : patterns) {
        std::string_view pattern = written;
        // For example "././a/b" becomes "a/b".
        while (pattern.starts_with("./"))
            pattern.remove_prefix(2);
        // The size check keeps a lone "/", so "//" ends as "/" and is dropped below.
        while (pattern.size() > 1 && pattern.front() == '/')
            pattern.remove_prefix(1); // paths are anchored at the start anyway
        bool directoriesOnly = false;
        // "build//" becomes "build", matching directories only.
        while (pattern.size() > 1 && pattern.back() == '/') {
            pattern.remove_suffix(1);
            directoriesOnly = true;
        }
        // Patterns reduced to nothing are skipped and not counted in PatternCount_.
        if (pattern.empty() || pattern == "/")
            continue;
        ++PatternCount_;
        const bool isPath = pattern.find('/') != std::string_view::npos;
        Pattern compiled = Compile(pattern, isPath);
        compiled.DirectoriesOnly = directoriesOnly;
        if (isPath) {
            // Components are slashes plus one: "a/b/c" gives a depth of 3.
            PathDepth_ = std::max<std::size_t>(PathDepth_,
                                               1 + std::count(pattern.begin(), pattern.end(), '/'));
            PathPatterns_.push_back(std::move(compiled));
        } else if (compiled.Kind == Shape::Literal) {
            (directoriesOnly ? LiteralDirectoryNames_ : LiteralNames_)
                .insert(std::move(compiled.Text));
        } else {
            NamePatterns_.push_back(std::move(compiled));
        }
    }
}

ExcludeMatcher::Pattern ExcludeMatcher::Compile(std::string_view pattern, bool isPath) {
    // DirectoriesOnly starts false here; the constructor sets it afterwards.
    if (!HasWildcards(pattern))
        return {Shape::Literal, std::string(pattern), false};
    // "*" never matches '/' in a path pattern, so a path pattern keeps fnmatch's rules whole.
    if (!isPath && pattern.size() > 1) {
        const std::string_view rest = pattern.substr(1);
        // "*.o" becomes a Suffix ".o", "tmp*" a Prefix "tmp", while "*a*" and a lone "*" stay
        // General.
        if (pattern.front() == '*' && !HasWildcards(rest))
            return {Shape::Suffix, std::string(rest), false};
        const std::string_view head = pattern.substr(0, pattern.size() - 1);
        if (pattern.back() == '*' && !HasWildcards(head))
            return {Shape::Prefix, std::string(head), false};
    }
    return {Shape::General, std::string(pattern), false};
}

bool ExcludeMatcher::Matches(const Pattern& pattern, std::string_view text, bool isPath) {
    switch (pattern.Kind) {
    case Shape::Literal:
        return text == pattern.Text;
    case Shape::Suffix:
        return text.ends_with(pattern.Text);
    case Shape::Prefix:
        return text.starts_with(pattern.Text);
    case Shape::General:
        break;
    }
    // FNM_PATHNAME keeps wildcards in path patterns from matching '/'.
    return FnMatch(pattern.Text, text, isPath ? FNM_PATHNAME : 0);
}

bool ExcludeMatcher::MatchesAny(const std::vector<Pattern>& patterns, std::string_view text,
                                bool isPath, bool isDirectory) const {
    return std::any_of(patterns.begin(), patterns.end(), [&](const Pattern& pattern) {
        // A directory-only pattern never matches a non-directory.
        return (isDirectory || !pattern.DirectoriesOnly) && Matches(pattern, text, isPath);
    });
}

bool ExcludeMatcher::Excludes(std::string_view name, std::string_view relativePath,
                              bool isDirectory) const {
    // With no patterns every entry is kept without a lookup.
    if (PatternCount_ == 0)
        return false;
    if (LiteralNames_.find(name) != LiteralNames_.end())
        return true;
    if (isDirectory && LiteralDirectoryNames_.find(name) != LiteralDirectoryNames_.end())
        return true;
    if (MatchesAny(NamePatterns_, name, false, isDirectory))
        return true;
    // Path patterns are tried only when the caller built a path for this entry.
    return !relativePath.empty() && MatchesAny(PathPatterns_, relativePath, true, isDirectory);
}

std::vector<std::string> ExcludeMatcher::ParseFile(std::string_view text) {
    std::vector<std::string> patterns;
    while (!text.empty()) {
        // find answers npos on the last line when it has no newline; min clamps that to the text's
        // end.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Without the min, a last line lacking a newline would remove one byte past the end.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!line.empty() && line.front() != '#')
            patterns.emplace_back(line);
    }
    return patterns;
}
