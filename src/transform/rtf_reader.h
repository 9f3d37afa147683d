// A reader for the small part of RTF the help document uses: groups, the font and colour
// tables, paragraphs (\par, \pard, \li, \ri, \fi, \tx), characters (\plain, \b, \i, \fs,
// \f, \cf), \tab, \line, \'hh escapes and the escaped \\ \{ \}. Other control words are
// skipped, and so are the groups of destinations we do not read ({\* ...}, \info,
// \stylesheet, ...). No Qt: text stays in the document's bytes (code page 1252).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vemlo {

struct RtfCharFormat {
    bool bold = false;
    bool italic = false;
    int halfPoints = 24;  // \fs: the size in half points (12 points unless set)
    int font = 0;         // \f: a number of the font table
    int color = 0;        // \cf: an index of the colour table (0: the automatic colour)
    bool operator==(const RtfCharFormat&) const = default;
};

struct RtfRun {
    std::string text;  // bytes; a TAB byte for \tab, LF for \line
    RtfCharFormat format;
};

struct RtfParagraph {
    int leftIndent = 0;  // twips
    int rightIndent = 0;
    int firstIndent = 0;    // of the first line, against leftIndent (may be negative)
    std::vector<int> tabs;  // tab stops, twips from the left margin
    std::vector<RtfRun> runs;
    std::string Text() const;
};

struct RtfFont {
    int number = 0;
    std::string family;  // "swiss", "roman", "modern", "nil", ...
    int charset = 0;     // \fcharset: 2 for a symbol font
    std::string name;
};

struct RtfColor {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool automatic = false;  // the empty first entry
};

struct RtfDocument {
    std::vector<RtfFont> fonts;
    std::vector<RtfColor> colors;
    std::vector<RtfParagraph> paragraphs;
    const RtfFont* Font(int number) const;
};

struct RtfResult {
    bool ok = false;
    std::string error;  // what went wrong, with the byte offset
    RtfDocument document;
};

RtfResult ReadRtf(std::string_view rtf);

// Code page 1252 to Unicode, one byte.
char32_t Cp1252ToUnicode(unsigned char byte);

}  // namespace vemlo
