// The characters of a line layout (LineLayout::chars): an array of the layout's own, or, for
// a long plain line of a document without styles (which the layout shows as the document
// has it), the document's own bytes, read where they lie. A line of megabytes then keeps no
// copy of its text, where it kept a byte for each byte of it.
//
// Borrowed characters are read through a window: a copy of up to kWindow bytes around the
// last character asked for, made again when a read falls outside it or any text has changed
// since (the document's buffer moves its gap and grows on edits, so no pointer into it is
// kept). Past the line's characters every read gives 0, as the array holds after the last
// character.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace Scintilla {
class Document;
}

namespace vemlo::qsci {

// Changes of any document's text so far (NoteTextChanged counts them).
inline unsigned long textChangeCount = 0;

class LineChars {
public:
    static constexpr std::ptrdiff_t kWindow = 1 << 16;

    LineChars() = default;
    LineChars(const LineChars&) = delete;
    LineChars& operator=(const LineChars&) = delete;
    ~LineChars() { Reset(); }

    char operator[](std::ptrdiff_t i) const {
        if (!doc_) return data_[i];
        const std::ptrdiff_t at = i - windowStart_;
        if (at >= 0 && at < windowLength_ && stamp_ == textChangeCount) return window_[static_cast<std::size_t>(at)];
        return *Fill(i, 1);
    }
    // Characters i to i + length - 1 in one piece: in the array, or, borrowed, in the window
    // (valid until the next read of this layout's characters outside it).
    const char* Run(std::ptrdiff_t i, std::ptrdiff_t length) const {
        if (!doc_) return data_.get() + i;
        if (i >= windowStart_ && i + length <= windowStart_ + windowLength_ && stamp_ == textChangeCount)
            return window_.data() + (i - windowStart_);
        return Fill(i, length);
    }

    // Room for `count` characters of its own, made when the array is first asked for.
    void Reserve(std::size_t count) {
        Reset();
        count_ = count;
    }
    void Reset() noexcept {
        data_.reset();
        count_ = 0;
        Unborrow();
    }
    // The layout's own array, for a layout that fills it: made when first asked for; the
    // characters are the array's from now on (a borrowed line's are not copied into it).
    char* Data() {
        if (!data_) data_.reset(new char[count_]);
        Unborrow();
        return data_.get();
    }
    // The array, or null while the characters are borrowed.
    const char* Own() const noexcept { return doc_ ? nullptr : data_.get(); }

    // The characters are the document's `length` bytes from `start` from now on; the array
    // (if made) goes.
    void Borrow(const Scintilla::Document* doc, std::ptrdiff_t start, std::ptrdiff_t length) {
        data_.reset();
        if (!doc_) ++borrowers;
        doc_ = doc;
        start_ = start;
        length_ = length;
        windowLength_ = 0;
    }
    bool Borrowed() const noexcept { return doc_ != nullptr; }
    const Scintilla::Document* Document() const noexcept { return doc_; }
    std::ptrdiff_t Start() const noexcept { return start_; }
    std::ptrdiff_t Length() const noexcept { return length_; }

    // Layouts that borrow their characters, in every view.
    static inline long borrowers = 0;

private:
    void Unborrow() noexcept {
        if (doc_) --borrowers;
        doc_ = nullptr;
        start_ = length_ = 0;
        windowStart_ = windowLength_ = 0;
        std::vector<char>().swap(window_);
    }
    // Makes the window hold characters i to i + length - 1 (in vemlo_layout.cpp).
    const char* Fill(std::ptrdiff_t i, std::ptrdiff_t length) const;

    std::unique_ptr<char[]> data_;
    std::size_t count_ = 0;
    const Scintilla::Document* doc_ = nullptr;  // borrowed from, or null
    std::ptrdiff_t start_ = 0;                  // where the line starts in it
    std::ptrdiff_t length_ = 0;                 // its characters (the line end left out)
    mutable std::vector<char> window_;
    mutable std::ptrdiff_t windowStart_ = 0;
    mutable std::ptrdiff_t windowLength_ = 0;
    mutable unsigned long stamp_ = 0;  // textChangeCount when the window was filled
};

}  // namespace vemlo::qsci
