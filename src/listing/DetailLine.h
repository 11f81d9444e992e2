#pragma once

#include <cstdint>
#include <string>

// One line of the listing as the listing stage makes it, before anyone draws it.
struct DetailLine {
    enum class FontClass : std::uint8_t { Special, Normal };

    int Depth = 1; // the entry's depth, the root's being 1 whether or not it is printed
    int Left = 0;  // left offset of the name, layout pixels
    FontClass Font = FontClass::Normal;
    std::string Name; // the entry's name, the bytes the file system gave (the root: DIR as given)
    std::string Figures; // counts, sizes and totals in UTF-8; may be empty

    bool operator==(const DetailLine&) const = default;
};
