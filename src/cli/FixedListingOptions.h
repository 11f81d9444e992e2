#pragma once

#include "CommandLineOptions.h"
#include "ListingOptions.h"

#include <QFont>

#include <optional>

// The listing options of a command-line run: values fixed before the listing starts, where the
// window answers from its live controls. The fonts are made only when the report asks for them,
// so the text listing, which reads the options of the lines alone, never touches the font system.
class FixedListingOptions final : public ListingOptions {
public:
    // `dirList` is not owned: the run's tree, alive as long as this object is used.
    FixedListingOptions(const CommandLineOptions& options, const TDirList* dirList);

    const TDirList* DirList() const override { return DirList_; }
    bool CBroot() const override { return Options_.Root; }
    int TrackBarTab() const override { return Options_.Tab; }
    int FontDepth() const override { return Options_.FontDepth; }
    QFont FontDialogSpecial() const override { return Made(Special_, Options_.SpecialFont); }
    QFont FontDialogNormal() const override { return Made(Normal_, Options_.NormalFont); }
    bool CBfc() const override { return Options_.FileCount; }
    bool CBhd() const override { return Options_.Size; }
    bool CBtfc() const override { return Options_.TotalFiles; }
    bool CBthd() const override { return Options_.TotalSize; }
    bool CBsdc() const override { return Options_.SubdirCount; }

private:
    // The font a choice names, as the window's font dialog would hold it; made once.
    static const QFont& Made(std::optional<QFont>& font,
                             const CommandLineOptions::FontChoice& choice);

    CommandLineOptions Options_;
    const TDirList* DirList_;
    mutable std::optional<QFont> Special_; // made at the first question, then kept
    mutable std::optional<QFont> Normal_;
};
