// The style of each character of a line layout (LineLayout::styles): stored in an array, or
// one style for the whole line, as a document without styles has them (style 0 everywhere).
// A line of megabytes of such a document then keeps no styles, where it kept a byte of them
// for each byte of text.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace vemlo::qsci {

class LineStyles {
public:
    unsigned char operator[](std::ptrdiff_t i) const noexcept { return uniform_ ? value_ : data_[i]; }

    // Room for `count` stored styles, made when the array is first asked for.
    void Reserve(std::size_t count) {
        Reset();
        count_ = count;
    }
    void Reset() noexcept {
        data_.reset();
        count_ = 0;
        uniform_ = false;
    }
    // The stored array, for a layout that fills it: made when first asked for (holding the
    // one style the line had, if it had one); the styles are stored from now on.
    unsigned char* Data() {
        if (!data_) {
            data_.reset(new unsigned char[count_]);
            if (uniform_) std::memset(data_.get(), value_, count_);
        }
        uniform_ = false;
        return data_.get();
    }
    // The stored array, or null while the line has one style.
    const unsigned char* Stored() const noexcept { return uniform_ ? nullptr : data_.get(); }
    unsigned char* Stored() noexcept { return uniform_ ? nullptr : data_.get(); }
    void Set(std::ptrdiff_t i, unsigned char style) {
        if (uniform_ && style == value_) return;
        Data()[i] = style;
    }
    // Every character in `style`: nothing is stored from now on.
    void SetUniform(unsigned char style) noexcept {
        data_.reset();
        uniform_ = true;
        value_ = style;
    }

private:
    std::unique_ptr<unsigned char[]> data_;
    std::size_t count_ = 0;
    bool uniform_ = false;
    unsigned char value_ = 0;
};

}  // namespace vemlo::qsci
