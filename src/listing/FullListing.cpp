/*
 * Steps through the entries ListingLines yields, making each line before moving on to the next.
 */
#include "FullListing.h"

#include "ListingLines.h"

FullListing::FullListing(const ListingLines& lines) : Lines_(lines), Next_(lines.First()) {}

bool FullListing::Next(DetailLine& line) {
    if (Next_ == nullptr)
        return false;
    line = Lines_.Line(*Next_);
    Next_ = Lines_.Next(*Next_);
    return true;
}
