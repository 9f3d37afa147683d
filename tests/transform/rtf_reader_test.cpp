// The RTF reader on small documents, one feature each, and on malformed ones.
#include "transform/rtf_reader.h"

#include <gtest/gtest.h>

#include <functional>

namespace vemlo {
namespace {

// Finds the first run whose whole text equals the argument. A match on "bold" thus also shows that
// the reader began and ended a run at the format changes. The result refers into d, so it is valid
// only as long as the document is.
const RtfRun& RunWith(const RtfDocument& d, std::string_view text) {
    for (const RtfParagraph& p : d.paragraphs)
        for (const RtfRun& r : p.runs)
            if (r.text == text) return r;
    // Static because a reference to it is returned. ADD_FAILURE records the miss without leaving
    // the caller, whose further checks then read this default format.
    static const RtfRun none{"<none>", {}};
    ADD_FAILURE() << "no run \"" << text << "\"";
    return none;
}

std::vector<std::string> Texts(const RtfDocument& d) {
    std::vector<std::string> texts;
    for (const RtfParagraph& p : d.paragraphs) texts.push_back(p.Text());
    return texts;
}

// Each check is a function returning void, as the ASSERT macros require. A failed ASSERT inside
// one leaves that check only, and the loop goes on with the next case.
TEST(RtfReaderTest, EachControlWordItSupports) {
    using Check = std::function<void(const RtfDocument&)>;
    struct Case {
        const char* rtf;
        Check check;
    } cases[] = {
        {R"({\rtf1 one\par two\par three})",
         [](const RtfDocument& d) {
             // The last text has no \par after it and still forms a paragraph. A document that
             // ends in \par, as in the indent case below, gets no extra empty one.
             EXPECT_EQ(Texts(d), (std::vector<std::string>{"one", "two", "three"}));
         }},
        {R"({\rtf1 a\tab b\line c})",
         [](const RtfDocument& d) { EXPECT_EQ(Texts(d), std::vector<std::string>{"a\tb\nc"}); }},
        {R"({\rtf1 x\b bold\b0 y\i it\i0 z})",
         [](const RtfDocument& d) {
             EXPECT_TRUE(RunWith(d, "bold").format.bold);
             EXPECT_FALSE(RunWith(d, "bold").format.italic);
             EXPECT_TRUE(RunWith(d, "it").format.italic);
             EXPECT_FALSE(RunWith(d, "y").format.bold);
             // The space that ends a control word belongs to the word, so none of the spaces in
             // the source reach the text.
             EXPECT_EQ(Texts(d), std::vector<std::string>{"xboldyitz"});
         }},
        {R"({\rtf1 {\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}}\f1\fs20 s\f0\fs24 a})",
         [](const RtfDocument& d) {
             ASSERT_EQ(d.fonts.size(), 2u);
             EXPECT_EQ(d.fonts[0].name, "Arial");
             // The family is kept without the leading f of \fswiss, and the name without its
             // closing semicolon.
             EXPECT_EQ(d.fonts[0].family, "swiss");
             EXPECT_EQ(d.fonts[1].name, "Symbol");
             EXPECT_EQ(d.fonts[1].charset, 2);
             EXPECT_EQ(RunWith(d, "s").format.font, 1);
             EXPECT_EQ(RunWith(d, "s").format.halfPoints, 20);
             EXPECT_EQ(RunWith(d, "a").format.halfPoints, 24);
         }},
        {R"({\rtf1{\colortbl ;\red128\green0\blue0;\red0\green0\blue255;}\cf1 r\cf2 b\cf0 k})",
         [](const RtfDocument& d) {
             // The empty entry before the first semicolon counts as entry 0, the automatic colour.
             // That makes \cf1 the first colour spelled out.
             ASSERT_EQ(d.colors.size(), 3u);
             EXPECT_TRUE(d.colors[0].automatic);
             EXPECT_EQ(std::tie(d.colors[1].red, d.colors[1].green, d.colors[1].blue),
                       std::make_tuple(128, 0, 0));
             EXPECT_EQ(d.colors[2].blue, 255);
             EXPECT_EQ(RunWith(d, "r").format.color, 1);
             EXPECT_EQ(RunWith(d, "b").format.color, 2);
             EXPECT_EQ(RunWith(d, "k").format.color, 0);
         }},
        {R"({\rtf1\pard\li284\ri546\fi-100\tx5538\tx7810 p\par\pard q\par})",
         [](const RtfDocument& d) {
             ASSERT_EQ(d.paragraphs.size(), 2u);
             const RtfParagraph& p = d.paragraphs[0];
             EXPECT_EQ(std::tie(p.leftIndent, p.rightIndent, p.firstIndent),
                       std::make_tuple(284, 546, -100));
             EXPECT_EQ(p.tabs, (std::vector<int>{5538, 7810}));
             // \pard starts over; \par keeps the properties for the next paragraph.
             EXPECT_EQ(d.paragraphs[1].leftIndent, 0);
             EXPECT_TRUE(d.paragraphs[1].tabs.empty());
         }},
        {R"({\rtf1\li100 a\par b\par})",
         [](const RtfDocument& d) {
             ASSERT_EQ(d.paragraphs.size(), 2u);
             EXPECT_EQ(d.paragraphs[1].leftIndent, 100);
         }},
        {R"({\rtf1 \'e9t\'E9 \\ \{x\} \~\_})",
         [](const RtfDocument& d) {
             EXPECT_EQ(Texts(d), std::vector<std::string>{"\xe9t\xe9 \\ {x} \xa0-"});
         }},
        {R"({\rtf1 a{\b b{\i c}d}e\plain\b f\plain g})",
         [](const RtfDocument& d) {
             // Groups keep their formatting to themselves.
             EXPECT_TRUE(RunWith(d, "c").format.bold && RunWith(d, "c").format.italic);
             // The closing brace of the inner group takes back the italic but leaves the bold of
             // the group around it.
             EXPECT_TRUE(RunWith(d, "d").format.bold && !RunWith(d, "d").format.italic);
             EXPECT_FALSE(RunWith(d, "e").format.bold);
             EXPECT_TRUE(RunWith(d, "f").format.bold);
             EXPECT_FALSE(RunWith(d, "g").format.bold);
         }},
        {R"({\rtf1\ansi\deff0\viewkind4\uc1\unknownword42 a\frobnicate b})",
         [](const RtfDocument& d) { EXPECT_EQ(Texts(d), std::vector<std::string>{"ab"}); }},
        {"{\\rtf1{\\*\\generator Someone;}{\\info{\\title T}}{\\stylesheet{s}}x\r\ny}",
         [](const RtfDocument& d) { EXPECT_EQ(Texts(d), std::vector<std::string>{"xy"}); }},
        {R"({\rtf1 \emdash\bullet\ldblquote})",
         [](const RtfDocument& d) {
             EXPECT_EQ(Texts(d), std::vector<std::string>{"\x97\x95\x93"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        const RtfResult r = ReadRtf(c.rtf);
        ASSERT_TRUE(r.ok) << r.error;
        c.check(r.document);
    }
}

// Offsets count bytes from zero, and what they point at depends on the error. The surplus brace in
// the second case is itself at 9. The unclosed group is reported at 13, the length of the text. In
// the third case the blank at 9 is passed over and the b at 10 is reported. The bad \' is reported
// at its backslash, the lone backslash at the position after it.
TEST(RtfReaderTest, MalformedDocumentsAreClearErrors) {
    struct Case {
        const char* rtf;
        const char* error;
    } cases[] = {
        {R"({\rtf1 {\b a})", "missing } at the end at offset 13"},
        {R"({\rtf1 a}})", "unbalanced } at offset 9"},
        {R"({\rtf1 a} b)", "text after the end at offset 10"},
        {R"(plain text)", "not an RTF document (no {\\rtf) at offset 0"},
        {R"({\rtf1 \'4g})", "a \\' without two hexadecimal digits at offset 7"},
        {"{\\rtf1 a\\", "a backslash at the end at offset 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        const RtfResult r = ReadRtf(c.rtf);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
}

// Most bytes map to the same number; 0x80 to 0x9F hold the exceptions, such as 0x80 for the euro
// sign. 0x81 has no character in the code page and passes through unchanged.
TEST(RtfReaderTest, CodePage1252) {
    struct Case {
        unsigned char byte;
        char32_t unicode;
    } cases[] = {{'A', U'A'},  {0x80, 0x20AC}, {0x95, 0x2022}, {0x9F, 0x0178},
                 {0x81, 0x81}, {0xA0, 0xA0},   {0xE9, 0xE9},   {0xFF, 0xFF}};
    // The cast makes a failure print the byte as a number instead of a raw character.
    for (const Case& c : cases) EXPECT_EQ(Cp1252ToUnicode(c.byte), c.unicode) << int(c.byte);
}

}  // namespace
}  // namespace vemlo
