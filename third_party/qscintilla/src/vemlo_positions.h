// The x of each character of a line layout (LineLayout::positions): stored in an array, or,
// for a line laid out in a fixed-pitch font with every character shown as itself, found from
// the pitch. A line of megabytes then keeps no positions at all, where it kept four bytes of
// them for each byte of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace vemlo::qsci {

// Positions found from the characters of a line (vemlo_layout.cpp's table of widths for a
// fixed-pitch line of representations): the x after character i.
class PositionSource {
public:
    virtual ~PositionSource() = default;
    virtual float At(std::ptrdiff_t i) const = 0;
};

// Whether a long fixed-pitch line with representations is laid out from a table of widths
// (the default) or run by run, as every line once was: for comparing the two.
inline bool layOutByTable = true;

class LinePositions {
public:
    using X = float;  // Scintilla's XYPOSITION

    // The x after character i (0 for i = 0).
    X operator[](std::ptrdiff_t i) const {
        return unit_ > 0 ? Pitch(unit_, i) : source_ ? source_->At(i) : data_[i];
    }
    // The x after character i of a line whose characters are all `unit` 64ths of a pixel wide:
    // the very float the run measuring stores for it.
    static X Pitch(std::int64_t unit, std::ptrdiff_t i) noexcept {
        return static_cast<X>(static_cast<double>(static_cast<std::int64_t>(i) * unit) / 64);
    }

    // Room for `count` stored positions, made when the array is first asked for.
    void Reserve(std::size_t count) {
        Reset();
        count_ = count;
    }
    void Reset() noexcept {
        data_.reset();
        source_.reset();
        count_ = 0;
        unit_ = 0;
    }
    // The stored array, for a layout that fills it: made when first asked for; the positions
    // are stored from now on.
    X* Data() {
        if (!data_) data_.reset(new X[count_]);
        unit_ = 0;
        source_.reset();
        return data_.get();
    }
    // The stored array, or null while the positions come from the pitch.
    const X* Stored() const noexcept { return unit_ > 0 || source_ ? nullptr : data_.get(); }
    // Every character `unit` (> 0) 64ths of a pixel wide: nothing is stored from now on.
    void SetPitch(std::int64_t unit) noexcept {
        data_.reset();
        source_.reset();
        unit_ = unit;
    }
    // The positions come from `source` from now on: nothing is stored.
    void SetSource(std::unique_ptr<PositionSource> source) noexcept {
        data_.reset();
        unit_ = 0;
        source_ = std::move(source);
    }
    const PositionSource* Source() const noexcept { return source_.get(); }
    // The advance in 64ths when the positions come from it; 0 when they are stored.
    std::int64_t Pitch() const noexcept { return unit_; }

private:
    std::unique_ptr<X[]> data_;
    std::unique_ptr<PositionSource> source_;
    std::size_t count_ = 0;
    std::int64_t unit_ = 0;
};

}  // namespace vemlo::qsci
