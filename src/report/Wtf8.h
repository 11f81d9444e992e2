#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>

// UTF-16 text as bytes: UTF-8, except that an unpaired surrogate code unit, which UTF-8 cannot
// hold, becomes the three-byte sequence of its value (the encoding known as WTF-8). Every
// QString round-trips, unpaired surrogates and U+0000 included, and text that is valid UTF-16
// gives exactly its UTF-8 bytes.
namespace Wtf8 {

// The number of bytes that Encode writes for text.
std::size_t EncodedSize(QStringView text);
// Writes the bytes of text at out, which has room for EncodedSize(text); returns their end.
char* Encode(QStringView text, char* out);

// Decodes bytes that Validate accepted (or that Encode wrote) into out, replacing what it held.
// Bytes that are not well formed decode to U+FFFD, one per byte, rather than being trusted.
void Decode(QByteArrayView bytes, QString& out);
QString Decode(QByteArrayView bytes);

// True when bytes are exactly what Encode writes for some text: shortest forms only, code points
// up to U+10FFFF, and a high surrogate never directly followed by a low one (the pair is written
// as one four-byte sequence). units receives the length of the text in UTF-16 code units.
bool Validate(QByteArrayView bytes, qsizetype& units);

} // namespace Wtf8
