/*
 * Writes PDF syntax straight to a device while counting every byte, so that each object's offset
 * is known when it starts and the cross-reference table can be written last. Reserve hands out
 * numbers from 1, with object 0 as the free head entry; Object and Stream fill a reserved number
 * in any order, and Finish must come after all of them.
 */
#include "PdfObjectWriter.h"

#include <charconv>
#include <cmath>

PdfObjectWriter::PdfObjectWriter(QIODevice& out) : Out_(out) {
    // Version 1.6 for CFF fonts embedded as OpenType (FontFile3). The comment of bytes above 127
    // tells transfer programs that the file is binary.
    Write("%PDF-1.6\n%\xe2\xe3\xcf\xd3\n");
}

// Numbers start at 1: the size after the push is the new object's number, and StartObject stores
// its offset at number - 1.
int PdfObjectWriter::Reserve() {
    Offsets_.push_back(-1);
    return static_cast<int>(Offsets_.size());
}

void PdfObjectWriter::Object(int number, QByteArrayView body) {
    StartObject(number);
    Write(body);
    Write("\nendobj\n");
}

void PdfObjectWriter::Stream(int number, QByteArrayView extraEntries, QByteArrayView data,
                             bool compress) {
    QByteArrayView payload = data;
    QByteArray head = "<<";
    head += extraEntries;
    if (compress) {
        // The fastest level: content streams are regular text that even it shrinks several fold,
        // and deflating is most of the cost of writing a page. qCompress puts the length before
        // the zlib stream that FlateDecode reads.
        Compressed_ = qCompress(reinterpret_cast<const uchar*>(data.data()),
                                static_cast<qsizetype>(data.size()), 1);
        // qCompress prefixes a 4-byte length that FlateDecode would not understand; when it gives
        // nothing beyond that prefix, the data goes uncompressed.
        if (Compressed_.size() > 4) {
            payload = QByteArrayView(Compressed_).sliced(4);
            head += " /Filter /FlateDecode";
        }
    }
    head += " /Length ";
    AppendInteger(head, payload.size());
    head += " >>\nstream\n";
    StartObject(number);
    Write(head);
    Write(payload);
    Write("\nendstream\nendobj\n");
}

void PdfObjectWriter::Finish(int catalog, int info) {
    const qint64 xref = Offset_;
    // Size counts the free entry 0 besides the written objects, so three objects give "0 4". Each
    // entry is exactly 20 bytes, as the table requires.
    QByteArray table = "xref\n0 ";
    AppendInteger(table, static_cast<long long>(Offsets_.size()) + 1);
    table += "\n0000000000 65535 f \n";
    char entry[32];
    for (const qint64 offset : Offsets_) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        table += entry;
    }
    table += "trailer\n<< /Size ";
    AppendInteger(table, static_cast<long long>(Offsets_.size()) + 1);
    table += " /Root ";
    AppendInteger(table, catalog);
    table += " 0 R /Info ";
    AppendInteger(table, info);
    table += " 0 R >>\nstartxref\n";
    AppendInteger(table, xref);
    table += "\n%%EOF\n";
    Write(table);
}

void PdfObjectWriter::AppendNumber(QByteArray& out, double value) {
    // Rounds to hundredths, then drops trailing zeros: 12.345 becomes 1235 and "12.35", 0.5
    // becomes "0.5", and -0.004 rounds to 0 and gives "0" without a sign.
    long long hundredths = std::llround(value * 100);
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    AppendInteger(out, hundredths / 100);
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            out += static_cast<char>('0' + fraction % 10);
    }
}

void PdfObjectWriter::AppendInteger(QByteArray& out, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

QByteArray PdfObjectWriter::TextString(const QString& text) {
    // The string opens with the UTF-16BE byte-order mark; each code unit then gives its high byte
    // and then its low byte.
    QByteArray out("(\xfe\xff", 3);
    for (const QChar unit : text) {
        for (const int byte : {unit.unicode() >> 8, unit.unicode() & 0xFF}) {
            // Bytes that a literal string treats specially are escaped in octal.
            if (byte == '(' || byte == ')' || byte == '\\' || byte == '\r' || byte == '\n') {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
                out += escaped;
            } else {
                out += static_cast<char>(byte);
            }
        }
    }
    out += ')';
    return out;
}

void PdfObjectWriter::Write(QByteArrayView bytes) {
    if (!Ok_)
        return;
    // After a failed write nothing more is written, but Offset_ still advances, since the file is
    // abandoned anyway.
    if (Out_.write(bytes.data(), bytes.size()) != bytes.size())
        Ok_ = false;
    Offset_ += bytes.size();
}

void PdfObjectWriter::StartObject(int number) {
    Offsets_[static_cast<std::size_t>(number - 1)] = Offset_;
    QByteArray head;
    AppendInteger(head, number);
    head += " 0 obj\n";
    Write(head);
}
