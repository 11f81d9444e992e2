#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <vector>

// The file structure of a PDF, written front to back: the header, numbered objects (each
// object's offset recorded as it starts), and at the end the cross-reference table and the
// trailer. Objects may be numbered before they are written, so that a page can name its fonts,
// which are written last.
class PdfObjectWriter {
public:
    explicit PdfObjectWriter(QIODevice& out);

    // A new object number; the object must be written before Finish.
    int Reserve();
    // Writes a whole object: "n 0 obj", the body, "endobj".
    void Object(int number, QByteArrayView body);
    // Writes a stream object whose dictionary holds extraEntries and the data's length; the data
    // is compressed with Flate when compress is set.
    void Stream(int number, QByteArrayView extraEntries, QByteArrayView data, bool compress);
    // The cross-reference table and the trailer naming the catalog and the document information.
    void Finish(int catalog, int info);

    // False once a write failed; the device's errorString() says why.
    bool Ok() const { return Ok_; }

    // A PDF number with at most two decimals, enough for a hundredth of a point.
    static void AppendNumber(QByteArray& out, double value);
    static void AppendInteger(QByteArray& out, long long value);
    // A literal string of UTF-16BE text after a byte-order mark, as the document information
    // holds it.
    static QByteArray TextString(const QString& text);

private:
    void Write(QByteArrayView bytes);
    void StartObject(int number);

    QIODevice& Out_;
    qint64 Offset_ = 0;
    std::vector<qint64> Offsets_; // by object number - 1; -1 until the object is written
    bool Ok_ = true;
    QByteArray Compressed_; // reused between streams
};
