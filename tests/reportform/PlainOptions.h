/*
 * Implements ListingOptions with public fields that the getters return unchanged, each starting at
 * what a default ListingSettings holds, so a test sets only the values it varies and then passes
 * the struct to a report.
 */
#pragma once

#include "FixedListingOptions.h"
#include "ListingOptions.h"
#include "ListingSettings.h"

// Listing options as plain values, at the listing defaults.
struct PlainOptions final : ListingOptions {
    // Null until a test points it at a scanned tree's list; tests that only format figures leave
    // it null.
    const TDirList* List = nullptr;
    bool Root = ListingSettings().Root;
    int Tab = ListingSettings().Tab;
    int Depth = ListingSettings().FontDepth;
    QFont Special = FixedListingOptions::FontOf(ListingSettings().SpecialFont);
    QFont Normal = FixedListingOptions::FontOf(ListingSettings().NormalFont);
    bool Fc = ListingSettings().FileCount, Hd = ListingSettings().Size;
    bool Tfc = ListingSettings().TotalFiles, Thd = ListingSettings().TotalSize;
    bool Sdc = ListingSettings().SubdirCount;

    const TDirList* DirList() const override { return List; }
    bool CBroot() const override { return Root; }
    int TrackBarTab() const override { return Tab; }
    int FontDepth() const override { return Depth; }
    QFont FontDialogSpecial() const override { return Special; }
    QFont FontDialogNormal() const override { return Normal; }
    bool CBfc() const override { return Fc; }
    bool CBhd() const override { return Hd; }
    bool CBtfc() const override { return Tfc; }
    bool CBthd() const override { return Thd; }
    bool CBsdc() const override { return Sdc; }
};
