/*
 * Implements ListingLineOptions with public fields that each override returns unchanged, so a test
 * sets an option by assigning its field; List starts null, and with it the walks produce no lines.
 */
#pragma once

#include "ListingLineOptions.h"

// The options of the listing's lines as plain values, at the main window's defaults.
struct PlainLineOptions final : ListingLineOptions {
    const TDirList* List = nullptr;
    bool Root = true;
    int Tab = 10;
    int Depth = 0;
    bool Fc = true, Hd = true, Tfc = true, Thd = true, Sdc = true;

    const TDirList* DirList() const override { return List; }
    bool CBroot() const override { return Root; }
    int TrackBarTab() const override { return Tab; }
    int FontDepth() const override { return Depth; }
    bool CBfc() const override { return Fc; }
    bool CBhd() const override { return Hd; }
    bool CBtfc() const override { return Tfc; }
    bool CBthd() const override { return Thd; }
    bool CBsdc() const override { return Sdc; }
};
