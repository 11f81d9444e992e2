#pragma once

#include "TDirEntry.h"

// The options that shape the listing's lines, each read at the moment a line needs it: the main
// window answers from its live controls, so a change takes effect from the next line on; the
// command line and the tests answer from plain values. No fonts here: a line names its font
// class, and whoever draws it picks the font (the report, through ListingOptions).
class ListingLineOptions {
public:
    virtual ~ListingLineOptions() = default;

    virtual const TDirList* DirList() const = 0; // the tree of the current run
    virtual bool CBroot() const = 0;             // the root directory gets a line
    virtual int TrackBarTab() const = 0;         // indentation per depth, layout pixels
    virtual int FontDepth() const = 0;           // depths up to this use the special font
    virtual bool CBfc() const = 0;               // own file count
    virtual bool CBhd() const = 0;               // own size
    virtual bool CBtfc() const = 0;              // file count of the subtree
    virtual bool CBthd() const = 0;              // size of the subtree
    virtual bool CBsdc() const = 0;              // subdirectory count, inside the subtree size
};
