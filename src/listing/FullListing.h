#pragma once

#include "DetailLine.h"

class ListingLines;
class TDirEntry;

// The detail lines of the full listing in print order: every directory in pre-order, each made
// into a line by the listing stage as it is reached, so a caller that walks line by line sees a
// change of the options from the next line on. Where the walk starts is read once, at
// construction.
//
// contract: `lines` and the tree it walks outlive this object and stay unchanged meanwhile.
class FullListing {
public:
    explicit FullListing(const ListingLines& lines);

    // Fills `line` with the next line and answers true, or answers false after the last one.
    bool Next(DetailLine& line);

private:
    const ListingLines& Lines_;
    const TDirEntry* Next_; // the entry of the next line; nullptr at the end
};
