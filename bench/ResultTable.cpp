/*
 * Collects one row per contender in each group and prints them as an aligned table, each row set
 * against a baseline in its group. A row is compared with its Against contender, or with the
 * group's first row when none matches, and checked against a ratio target or a time target.
 * MissedTargets lists the rows that miss. Each RowOptions factory sets one field besides Against.
 */
#include "ResultTable.h"

#include <algorithm>
#include <cstdio>

namespace {

// Items per second from the median: 2,000 items in 4 ms gives 500000. Empty when either value is
// zero or below, leaving the column blank.
std::string RateText(std::int64_t items, double ms) {
    if (items <= 0 || ms <= 0)
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", double(items) * 1000.0 / ms);
    return text;
}

// When both targets are set the ratio target is shown.
std::string TargetText(double ratio, double ms, bool missed) {
    char text[48];
    if (ratio > 0)
        std::snprintf(text, sizeof text, "<=%.2fx %s", ratio, missed ? "MISSED" : "met");
    else if (ms > 0)
        std::snprintf(text, sizeof text, "<%.0f ms %s", ms, missed ? "MISSED" : "met");
    else
        return "";
    return text;
}

} // namespace

ResultTable::RowOptions ResultTable::RowOptions::Ratio(double target, std::string against) {
    RowOptions options;
    options.TargetRatio = target;
    options.Against = std::move(against);
    return options;
}

ResultTable::RowOptions ResultTable::RowOptions::PerSecond(std::int64_t items,
                                                           std::string against) {
    RowOptions options;
    options.Items = items;
    options.Against = std::move(against);
    return options;
}

ResultTable::RowOptions ResultTable::RowOptions::WithinMs(double target) {
    RowOptions options;
    options.TargetMs = target;
    return options;
}

// The group's row named by Against, else its first row; a row alone in its group is its own
// baseline, so its ratio prints 1.00.
const ResultTable::Row& ResultTable::BaselineOf(const Row& row) const {
    const Row* first = nullptr;
    for (const Row& candidate : rows_) {
        if (candidate.Group != row.Group)
            continue;
        if (candidate.Contender == row.Against)
            return candidate;
        if (first == nullptr)
            first = &candidate;
    }
    return first != nullptr ? *first : row;
}

double ResultTable::Ratio(const Row& row) const {
    const double baseline = BaselineOf(row).MedianMs;
    // A zero baseline median gives 0 instead of dividing by zero.
    return baseline > 0 ? row.MedianMs / baseline : 0.0;
}

bool ResultTable::Missed(const Row& row) const {
    // A target of zero or below is unset and never missed; both are checked when both are set.
    return (row.TargetRatio > 0 && Ratio(row) > row.TargetRatio) ||
           (row.TargetMs > 0 && row.MedianMs > row.TargetMs);
}

void ResultTable::Add(const std::string& group, const std::string& contender,
                      const TimingSamples& samples, const RowOptions& options) {
    // Only the median and minimum of the samples are kept.
    rows_.push_back(Row{group, contender, samples.Median(), samples.Minimum(), options.Against,
                        options.TargetRatio, options.TargetMs, options.Items});
}

void ResultTable::Add(const std::string& group, const std::string& contender,
                      const TimingSamples& samples) {
    Add(group, contender, samples, RowOptions{});
}

// The member pointer picks which text column is measured; atLeast is the narrowest width returned.
std::size_t ResultTable::LongestText(std::string Row::*field, std::size_t atLeast) const {
    std::size_t longest = atLeast;
    for (const Row& row : rows_)
        longest = std::max(longest, (row.*field).size());
    return longest;
}

void ResultTable::Print(std::ostream& out) const {
    // Columns as wide as their longest text, and never narrower than the table has always been.
    const int group = int(LongestText(&Row::Group, 10));
    const int contender = int(LongestText(&Row::Contender, 24));
    // The against column shows baseline contender names, so it is sized by the contenders as well
    // as by Against.
    const int against =
        int(std::max(LongestText(&Row::Contender, 18), LongestText(&Row::Against, 18)));
    // snprintf cuts a line longer than the buffer instead of writing past it.
    char line[512];
    std::snprintf(line, sizeof line, "%-*s %-*s %10s %10s %10s %6s  %-*s %s\n", group, "group",
                  contender, "contender", "median ms", "min ms", "per s", "ratio", against,
                  "against", "target");
    out << line;
    for (const Row& row : rows_) {
        // A row with a time of its own to meet is set against nothing else.
        std::string ratio = "-";
        std::string baseline = "-";
        if (row.TargetMs <= 0) {
            char text[16];
            std::snprintf(text, sizeof text, "%.2f", Ratio(row));
            ratio = text;
            baseline = BaselineOf(row).Contender;
        }
        std::snprintf(line, sizeof line, "%-*s %-*s %10.3f %10.3f %10s %6s  %-*s %s\n", group,
                      row.Group.c_str(), contender, row.Contender.c_str(), row.MedianMs,
                      row.MinimumMs, RateText(row.Items, row.MedianMs).c_str(), ratio.c_str(),
                      against, baseline.c_str(),
                      TargetText(row.TargetRatio, row.TargetMs, Missed(row)).c_str());
        out << line;
    }
}

// Group and contender of each missed row, in the order the rows were added.
std::vector<std::string> ResultTable::MissedTargets() const {
    std::vector<std::string> missed;
    for (const Row& row : rows_) {
        if (Missed(row))
            missed.push_back(row.Group + " " + row.Contender);
    }
    return missed;
}
