#pragma once

#include "ListingOptions.h"
#include "ListingSettings.h"

#include <QFont>

#include <optional>

// The listing options of a command-line run: values fixed before the listing starts, where the
// window answers from its live controls. The fonts are made only when the report asks for them,
// so the text listing, which reads the options of the lines alone, never touches the font system.
class FixedListingOptions final : public ListingOptions {
public:
    // `dirList` is not owned: the run's tree, alive as long as this object is used.
    FixedListingOptions(const ListingSettings& settings, const TDirList* dirList);

    const TDirList* DirList() const override { return DirList_; }
    bool CBroot() const override { return Settings_.Root; }
    int TrackBarTab() const override { return Settings_.Tab; }
    int FontDepth() const override { return Settings_.FontDepth; }
    QFont FontDialogSpecial() const override { return Made(Special_, Settings_.SpecialFont); }
    QFont FontDialogNormal() const override { return Made(Normal_, Settings_.NormalFont); }
    bool CBfc() const override { return Settings_.FileCount; }
    bool CBhd() const override { return Settings_.Size; }
    bool CBtfc() const override { return Settings_.TotalFiles; }
    bool CBthd() const override { return Settings_.TotalSize; }
    bool CBsdc() const override { return Settings_.SubdirCount; }

    // The font a choice names, as the window's font dialog holds it.
    static QFont FontOf(const ListingSettings::FontChoice& choice);

private:
    // FontOf(choice), made once.
    static const QFont& Made(std::optional<QFont>& font, const ListingSettings::FontChoice& choice);

    ListingSettings Settings_;
    const TDirList* DirList_;
    mutable std::optional<QFont> Special_; // made at the first question, then kept
    mutable std::optional<QFont> Normal_;
};
