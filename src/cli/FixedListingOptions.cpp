/*
 * Keeps the run's options and tree list, and makes each listing font only when first asked for.
 */
#include "FixedListingOptions.h"

FixedListingOptions::FixedListingOptions(const CommandLineOptions& options, const TDirList* dirList)
    : Options_(options), DirList_(dirList) {}

const QFont& FixedListingOptions::Made(std::optional<QFont>& font,
                                       const CommandLineOptions::FontChoice& choice) {
    // Later calls return the kept font as it is.
    if (!font) {
        font.emplace(choice.Family);
        font->setPointSizeF(choice.Points);
    }
    return *font;
}
