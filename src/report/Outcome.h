#pragma once

#include <QString>

// Done, or the one line that says what went wrong, naming the file or job it concerns: what every
// saving, loading, exporting and printing step of the program answers. Results that carry more
// (the pages loaded, the pages printed) hold an Outcome beside their data.
struct Outcome {
    QString Error; // empty when done

    bool Ok() const { return Error.isEmpty(); }
    static Outcome Done() { return {}; }
    static Outcome Failed(QString error) { return {std::move(error)}; }
};
