// The RTF reader: one pass over the bytes with a stack of group states.
#include "transform/rtf_reader.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace vemlo {

namespace {

enum class Destination { Text, FontTable, ColorTable, Skip };

struct ParagraphProperties {
    int leftIndent = 0, rightIndent = 0, firstIndent = 0;
    std::vector<int> tabs;
};

struct GroupState {
    RtfCharFormat chars;
    ParagraphProperties paragraph;
    Destination destination = Destination::Text;
};

// Destinations whose groups hold nothing we show.
constexpr std::array<std::string_view, 16> kSkippedDestinations = {"info",
                                                                   "stylesheet",
                                                                   "pict",
                                                                   "header",
                                                                   "footer",
                                                                   "object",
                                                                   "fldinst",
                                                                   "listtable",
                                                                   "listoverridetable",
                                                                   "rsidtbl",
                                                                   "xmlnstbl",
                                                                   "themedata",
                                                                   "colorschememapping",
                                                                   "latentstyles",
                                                                   "datastore",
                                                                   "generator"};

// Words that stand for one character of code page 1252.
struct CharacterWord {
    std::string_view word;
    char byte;
};
constexpr CharacterWord kCharacterWords[] = {
    {"emdash", '\x97'}, {"endash", '\x96'},    {"bullet", '\x95'},   {"lquote", '\x91'},
    {"rquote", '\x92'}, {"ldblquote", '\x93'}, {"rdblquote", '\x94'}};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Reader {
  public:
    explicit Reader(std::string_view rtf) : in_(rtf) {}

    RtfResult Read() {
        RtfResult result;
        if (!in_.starts_with("{\\rtf")) return Fail(0, "not an RTF document (no {\\rtf)");
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                stack_.push_back(state_);
                ++pos_;
            } else if (c == '}') {
                if (stack_.empty()) return Fail(pos_, "unbalanced }");
                EndGroup();
                ++pos_;
                if (stack_.empty()) {
                    ended_ = true;
                    break;
                }
            } else if (c == '\\') {
                if (!ControlWord()) return error_;
            } else {
                ++pos_;
                if (c != '\r' && c != '\n') Character(c);
            }
        }
        if (!ended_) return Fail(pos_, "missing } at the end");
        for (; pos_ < in_.size(); ++pos_)
            if (!std::isspace(static_cast<unsigned char>(in_[pos_])) && in_[pos_] != 0)
                return Fail(pos_, in_[pos_] == '}' ? "unbalanced }" : "text after the end");
        EndParagraph(false);
        result.ok = true;
        result.document = std::move(document_);
        return result;
    }

  private:
    RtfResult Fail(std::size_t at, std::string what) {
        error_.ok = false;
        error_.error = what + " at offset " + std::to_string(at);
        return error_;
    }

    void EndGroup() {
        if (state_.destination == Destination::FontTable && fontOpen_) FinishFont();
        state_ = stack_.back();
        stack_.pop_back();
    }

    // Reads a control word or symbol at pos_; false on a malformed escape.
    bool ControlWord() {
        ++pos_;  // the backslash
        if (pos_ >= in_.size()) {
            Fail(pos_, "a backslash at the end");
            return false;
        }
        const char c = in_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            switch (c) {
                case '\\':
                case '{':
                case '}':
                    Character(c);
                    return true;
                case '\'': {
                    const int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
                    const int lo = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
                    if (hi < 0 || lo < 0) {
                        Fail(pos_ - 2, "a \\' without two hexadecimal digits");
                        return false;
                    }
                    pos_ += 2;
                    Character(static_cast<char>(hi * 16 + lo));
                    return true;
                }
                case '*':
                    state_.destination = Destination::Skip;
                    return true;
                case '~':
                    Character('\xA0');
                    return true;
                case '_':
                    Character('-');
                    return true;
                case '\r':
                case '\n':
                    Word("par", false, 0);
                    return true;
                default:  // \- and other symbols: nothing to show
                    return true;
            }
        }
        const std::size_t start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
        const std::string_view word = in_.substr(start, pos_ - start);
        bool hasValue = false;
        int value = 0;
        if (pos_ < in_.size() &&
            (in_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(in_[pos_])))) {
            const std::size_t digits = pos_;
            if (in_[pos_] == '-') ++pos_;
            while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) ++pos_;
            value = std::atoi(std::string(in_.substr(digits, pos_ - digits)).c_str());
            hasValue = true;
        }
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
        Word(word, hasValue, value);
        return true;
    }

    void Word(std::string_view word, bool hasValue, int value) {
        if (state_.destination == Destination::Skip) return;
        for (std::string_view skipped : kSkippedDestinations)
            if (word == skipped) {
                state_.destination = Destination::Skip;
                return;
            }
        if (word == "fonttbl") {
            state_.destination = Destination::FontTable;
            return;
        }
        if (word == "colortbl") {
            state_.destination = Destination::ColorTable;
            color_ = {};
            return;
        }
        if (state_.destination == Destination::FontTable) {
            FontWord(word, value);
            return;
        }
        if (state_.destination == Destination::ColorTable) {
            if (word == "red") color_.red = static_cast<std::uint8_t>(value);
            if (word == "green") color_.green = static_cast<std::uint8_t>(value);
            if (word == "blue") color_.blue = static_cast<std::uint8_t>(value);
            colorHasParts_ = true;
            return;
        }
        RtfCharFormat& chars = state_.chars;
        ParagraphProperties& paragraph = state_.paragraph;
        if (word == "par") {
            EndParagraph(true);
        } else if (word == "pard") {
            paragraph = {};
        } else if (word == "plain") {
            chars = {};
        } else if (word == "b") {
            chars.bold = !hasValue || value != 0;
        } else if (word == "i") {
            chars.italic = !hasValue || value != 0;
        } else if (word == "fs") {
            chars.halfPoints = hasValue ? value : 24;
        } else if (word == "f") {
            chars.font = value;
        } else if (word == "cf") {
            chars.color = value;
        } else if (word == "li") {
            paragraph.leftIndent = value;
        } else if (word == "ri") {
            paragraph.rightIndent = value;
        } else if (word == "fi") {
            paragraph.firstIndent = value;
        } else if (word == "tx") {
            paragraph.tabs.push_back(value);
        } else if (word == "tab") {
            Character('\t');
        } else if (word == "line") {
            Character('\n');
        } else {
            for (const CharacterWord& w : kCharacterWords)
                if (word == w.word) Character(w.byte);
        }
        // Every other word (\rtf, \ansi, \deff, \viewkind, ...) changes nothing we show.
    }

    void FontWord(std::string_view word, int value) {
        if (word == "f") {
            if (fontOpen_) FinishFont();
            font_ = {};
            font_.number = value;
            fontOpen_ = true;
        } else if (word == "fcharset") {
            font_.charset = value;
        } else if (word.starts_with("f") && word.size() > 1 && word != "fprq") {
            font_.family = std::string(word.substr(1));
        }
    }

    void FinishFont() {
        while (!font_.name.empty() && font_.name.back() == ' ') font_.name.pop_back();
        document_.fonts.push_back(font_);
        fontOpen_ = false;
    }

    void Character(char c) {
        switch (state_.destination) {
            case Destination::Skip:
                return;
            case Destination::FontTable:
                if (!fontOpen_) return;
                if (c == ';')
                    FinishFont();
                else
                    font_.name += c;
                return;
            case Destination::ColorTable:
                if (c == ';') {
                    color_.automatic = !colorHasParts_;
                    document_.colors.push_back(color_);
                    color_ = {};
                    colorHasParts_ = false;
                }
                return;
            case Destination::Text:
                break;
        }
        if (runs_.empty() || !(runs_.back().format == state_.chars))
            runs_.push_back({std::string(), state_.chars});
        runs_.back().text += c;
    }

    // \par ends a paragraph even when it is empty; the end of the document only one with text.
    void EndParagraph(bool always) {
        if (!always && runs_.empty()) return;
        RtfParagraph p;
        p.leftIndent = state_.paragraph.leftIndent;
        p.rightIndent = state_.paragraph.rightIndent;
        p.firstIndent = state_.paragraph.firstIndent;
        p.tabs = state_.paragraph.tabs;
        p.runs = std::move(runs_);
        runs_.clear();
        document_.paragraphs.push_back(std::move(p));
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    bool ended_ = false;
    GroupState state_;
    std::vector<GroupState> stack_;
    RtfDocument document_;
    std::vector<RtfRun> runs_;
    RtfFont font_;
    bool fontOpen_ = false;
    RtfColor color_;
    bool colorHasParts_ = false;
    RtfResult error_;
};

}  // namespace

std::string RtfParagraph::Text() const {
    std::string text;
    for (const RtfRun& r : runs) text += r.text;
    return text;
}

const RtfFont* RtfDocument::Font(int number) const {
    for (const RtfFont& f : fonts)
        if (f.number == number) return &f;
    return nullptr;
}

RtfResult ReadRtf(std::string_view rtf) {
    return Reader(rtf).Read();
}

char32_t Cp1252ToUnicode(unsigned char byte) {
    // 0x80..0x9F differ from Latin-1; the five unassigned bytes keep their values.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

}  // namespace vemlo
