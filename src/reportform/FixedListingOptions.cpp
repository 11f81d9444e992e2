/*
 * Answers each option from a kept copy of the settings; each font is made from its family and
 * point size.
 */
#include "FixedListingOptions.h"

FixedListingOptions::FixedListingOptions(const ListingSettings& settings, const TDirList* dirList)
    : Settings_(settings), DirList_(dirList) {}

QFont FixedListingOptions::FontOf(const ListingSettings::FontChoice& choice) {
    QFont font(choice.Family);
    font.setPointSizeF(choice.Points);
    return font;
}

const QFont& FixedListingOptions::Made(std::optional<QFont>& font,
                                       const ListingSettings::FontChoice& choice) {
    // Made on the first call; later calls return the kept font.
    if (!font)
        font.emplace(FontOf(choice));
    return *font;
}
