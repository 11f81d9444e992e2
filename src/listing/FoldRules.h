#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How a listing is folded to a few readable pages: a limit on the printed levels, a size below
// which subdirectories are summed up instead of listed, and the order of siblings. The defaults
// fold nothing: the listing is then the full one, in name order.
struct FoldRules {
    enum class Order : std::uint8_t { ByName, BySize, ByChange };

    int MaxLevels = 0;        // 0: every level; N: printed levels 1..N (the top printed level is 1)
    std::int64_t MinSize = 0; // 0: nothing hidden; S: subtrees below S bytes get no line
    Order SiblingOrder = Order::ByName;
    // Change reports only: 0 nothing hidden; S: subtrees whose bytes changed by less than S
    // either way get no line. ByChange orders by the change of subtree bytes, either way.
    std::int64_t MinChange = 0;

    bool Folds() const {
        return MaxLevels > 0 || MinSize > 0 || MinChange > 0 || SiblingOrder != Order::ByName;
    }
    bool operator==(const FoldRules&) const = default;
};

// A size threshold as the command line takes it: bytes, or a number with the suffix k, m, g or t
// (base 1024, either case), e.g. "100m". Nothing for anything else, a negative number or one
// beyond the 64-bit range.
std::optional<std::int64_t> ParseSizeThreshold(std::string_view text);

// The line a folded report adds after its summary, naming the rules in force, e.g.
// "folded: 3 levels, subdirs under 100mb, largest first". Empty when the rules fold nothing.
std::string FoldedNote(const FoldRules& rules);
