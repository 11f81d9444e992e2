#include "FoldRules.h"

#include <array>
#include <cctype>
#include <limits>

namespace {

constexpr std::array<const char*, 5> Units{"b", "kb", "mb", "gb", "tb"};

int SuffixPower(char suffix) {
    switch (std::tolower(static_cast<unsigned char>(suffix))) {
    case 'k':
        return 1;
    case 'm':
        return 2;
    case 'g':
        return 3;
    case 't':
        return 4;
    default:
        return -1;
    }
}

} // namespace

std::optional<std::int64_t> ParseSizeThreshold(std::string_view text) {
    int power = 0;
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text.back()))) {
        power = SuffixPower(text.back());
        if (power < 0)
            return std::nullopt;
        text.remove_suffix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value) ||
            __builtin_add_overflow(value, c - '0', &value))
            return std::nullopt;
    }
    for (int i = 0; i < power; ++i) {
        if (__builtin_mul_overflow(value, 1024, &value))
            return std::nullopt;
    }
    return value;
}

std::string ThresholdText(std::int64_t bytes) {
    std::size_t unit = 0;
    while (unit + 1 < Units.size() && bytes > 0 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + Units[unit];
}

std::string FoldedNote(const FoldRules& rules) {
    if (!rules.Folds())
        return {};
    std::string note = "folded:";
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
    if (rules.SiblingOrder == FoldRules::Order::BySize)
        add("largest first");
    return note;
}
