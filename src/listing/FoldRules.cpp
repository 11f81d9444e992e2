/*
 * Parses size thresholds and writes the "folded:" note. Both use SizeUnits: the parser to map a
 * suffix letter to a power of 1024, the note to name a threshold in the largest unit that divides
 * it exactly.
 */
#include "FoldRules.h"

#include "SizeStr.h"

#include <cctype>
#include <vector>

namespace {

// The power of 1024 that a suffix letter stands for: the first letter of a unit above bytes, in
// either case; -1 for any other letter.
int SuffixPower(char suffix) {
    // The letter is lowered first, so 'M' and 'm' give the same power; index 0, the bytes unit, is
    // never matched.
    const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(suffix)));
    const std::span<const std::string_view> units = SizeUnits();
    for (std::size_t power = 1; power < units.size(); ++power) {
        if (units[power].front() == lower)
            return static_cast<int>(power);
    }
    return -1;
}

// The threshold as the report names it: a whole number of the largest unit that divides it
// exactly ("100mb", "1kb", "1500b").
std::string ThresholdText(std::int64_t bytes) {
    const std::span<const std::string_view> units = SizeUnits();
    std::size_t unit = 0;
    // The bytes > 0 test keeps a zero from being carried up to the last unit. For example, 2048
    // gives 2 with unit 1's name, while 1536 stays in bytes.
    while (unit + 1 < units.size() && bytes > 0 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + std::string(units[unit]);
}

} // namespace

std::optional<std::int64_t> ParseSizeThreshold(std::string_view text) {
    int power = 0;
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text.back()))) {
        power = SuffixPower(text.back());
        // An unknown letter fails here, and a lone suffix such as "k" fails at the empty check
        // below.
        if (power < 0)
            return std::nullopt;
        text.remove_suffix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        // Only digits are accepted, so any sign, and with it any negative number, is refused.
        if (c < '0' || c > '9')
            return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value) ||
            __builtin_add_overflow(value, c - '0', &value))
            return std::nullopt;
    }
    // For example, "2k" gives 2 and is then multiplied once by 1024, giving 2048; every step
    // checks for overflow.
    for (int i = 0; i < power; ++i) {
        if (__builtin_mul_overflow(value, 1024, &value))
            return std::nullopt;
    }
    return value;
}

std::string FoldedNote(const FoldRules& rules) {
    if (!rules.Folds())
        return {};
    std::string note = "folded:";
    // The first part follows a space; after that, each part follows ", ".
    const char* separator = " ";
    auto add = [&note, &separator](const std::string& part) {
        note += separator;
        note += part;
        separator = ", ";
    };
    if (rules.MaxLevels > 0)
        add(std::to_string(rules.MaxLevels) + (rules.MaxLevels == 1 ? " level" : " levels"));
    if (rules.MinSize > 0)
        add("subdirs under " + ThresholdText(rules.MinSize));
    if (rules.MinChange > 0)
        add("subdirs changed under " + ThresholdText(rules.MinChange));
    if (rules.SiblingOrder == FoldRules::Order::BySize)
        add("largest first");
    if (rules.SiblingOrder == FoldRules::Order::ByChange)
        add("largest change first");
    return note;
}
