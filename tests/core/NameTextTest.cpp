// The encodings of names every writer shares: the UTF-8 repair byte by byte, the check agreeing
// with it, the hex, and the JSON string and CSV field of awkward names.
#include "NameText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string R = "\xEF\xBF\xBD"; // U+FFFD

struct RepairCase {
    const char* Label;
    std::string Input;
    std::string Expected;
};

const RepairCase RepairCases[] = {
    {"empty", "", ""},
    {"ASCII with controls", "a b\n\t%\\", "a b\n\t%\\"},
    {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"the highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"U+FFFD itself stays", R, R},
    {"bytes that never start a sequence",
     "a\xFE\xFF"
     "b",
     "a" + R + R + "b"},
    {"stray continuation byte", "\x80x", R + "x"},
    // Overlong forms: the lead byte C0 is never valid; E0 needs a second byte of A0 or more.
    {"overlong two bytes", "\xC0\xAF", R + R},
    {"overlong three bytes", "\xE0\x80\xAF", R + R + R},
    {"overlong four bytes", "\xF0\x80\x80\xAF", R + R + R + R},
    {"surrogate", "\xED\xA0\x80", R + R + R},
    {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
    // A truncated sequence counts byte by byte, and what follows it is read afresh.
    {"truncated at the end", "\xE2\x82", R + R},
    {"truncated before ASCII", "\xC3(", R + "("},
    {"truncated before a good sequence", "\xE2\x82\xC3\xA9", R + R + "\xC3\xA9"},
    {"bad third byte", "\xE2\x82(", R + R + "("},
};

TEST(NameText, RepairReplacesEachBadByteAndTheCheckAgrees) {
    for (const RepairCase& c : RepairCases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(NameText::ToHex(NameText::ReplaceInvalidUtf8(c.Input)),
                  NameText::ToHex(c.Expected));
        EXPECT_EQ(NameText::IsValidUtf8(c.Input), c.Input == c.Expected);
    }
}

TEST(NameText, HexIsTwoLowercaseDigitsPerByte) {
    EXPECT_EQ(NameText::ToHex(""), "");
    EXPECT_EQ(NameText::ToHex(std::string("\x00\x09\x7F\xAB\xFF", 5)), "00097fabff");
}

struct EncodingCase {
    const char* Label;
    std::string Name;
    std::string Json; // as AppendJsonName writes it under the key "name"
    std::string Csv;
};

const EncodingCase EncodingCases[] = {
    {"plain", "caf\xC3\xA9", R"("name":"café")", "caf\xC3\xA9"},
    {"quote and backslash", "a\"b\\c", R"("name":"a\"b\\c")", R"("a""b\c")"},
    {"named controls", "a\nb\rc\td", R"("name":"a\nb\rc\td")", "\"a\nb\rc\td\""},
    {"other controls", std::string("\x01\x08\x0c\x1f\x00", 5),
     R"("name":"\u0001\u0008\u000c\u001f\u0000")", std::string("\x01\x08\x0c\x1f\x00", 5)},
    {"delete stays", "\x7F", "\"name\":\"\x7F\"", "\x7F"},
    {"comma", "a,b", R"("name":"a,b")", R"("a,b")"},
    {"not UTF-8", "bad\xFF\xFE", "\"name\":\"bad" + R + R + "\",\"name_hex\":\"626164fffe\"",
     "bad\xFF\xFE"},
    {"not UTF-8 with a quote", "\"\xC3", "\"name\":\"\\\"" + R + "\",\"name_hex\":\"22c3\"",
     "\"\"\"\xC3\""},
};

TEST(NameText, JsonNameAndCsvFieldOfAwkwardNames) {
    for (const EncodingCase& c : EncodingCases) {
        SCOPED_TRACE(c.Label);
        std::string json = "<";
        NameText::AppendJsonName(json, "name", c.Name);
        EXPECT_EQ(json, "<" + c.Json);
        std::string csv = "<";
        NameText::AppendCsvField(csv, c.Name);
        EXPECT_EQ(csv, "<" + c.Csv);
    }
}

} // namespace
