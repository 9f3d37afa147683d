// Forward search for a byte string in a byte buffer, as Find and Replace use it: every byte
// value (NUL and 0x80-0xFF included) is found like any other, letters may be compared
// without case by the program's case mapping, and a match may be required to be a whole word.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "transform/case_map.h"

namespace vemlo {

// Which byte values make up words (the Edit control's word characters).
using WordBytes = std::array<bool, 256>;
// Letters, digits, '_' and every byte from 0x80: the Edit control's own default.
WordBytes DefaultWordBytes();
// The bytes of a list of word characters.
WordBytes WordBytesOf(std::string_view characters);

struct FindOptions {
    bool matchCase = false;
    // The match neither starts nor ends inside a word: at each end, the byte outside or the
    // byte inside is not a word byte.
    bool wholeWord = false;
    // How letters compare when matchCase is off: two strings match when their upper-case
    // forms (Upper Case's mapping, which keeps lengths) are equal.
    CaseMode caseMode = CaseMode::kLatin1;
    WordBytes words = DefaultWordBytes();
};

class ByteFinder {
  public:
    static constexpr std::size_t kNone = std::string_view::npos;
    // What stands before `from` for the whole-word rule, when it is not text[from - 1]
    // (the text changed there after the buffer was taken): a byte value, or none at all.
    static constexpr int kBeforeFromText = -1, kBeforeNothing = -2;

    ByteFinder(std::string_view needle, const FindOptions& options);

    // The position of the first match that starts at or after `from` and lies wholly in the
    // text; kNone when there is none (and always for an empty needle). Bytes before `from`
    // and after the match count only for the whole-word rule.
    std::size_t Find(std::string_view text, std::size_t from, int before = kBeforeFromText) const;

    std::size_t size() const { return needle_.size(); }

  private:
    bool MatchesAt(const unsigned char* at) const;
    bool WholeWordAt(std::string_view text, std::size_t at, std::size_t from, int before) const;

    std::string needle_;
    std::string folded_;  // the needle's upper-case form, without matchCase
    FindOptions options_;
    // The needle byte the scan looks for first (a rare one), and the two haystack values
    // that can stand there in a match; anyHigh: any byte from 0x80 can (UTF-8 letters).
    std::size_t anchor_ = 0;
    unsigned char anchorA_ = 0, anchorB_ = 0;
    // A second needle place and its values, checked before the whole needle.
    std::size_t check_ = 0;
    unsigned char checkA_ = 0, checkB_ = 0;
    bool anyHigh_ = false;
};

}  // namespace vemlo
