// The icon's PNG images, from icons/vemlo-N.png (see embed.cmake).
#include "res/program_icon.h"

#include <array>
#include <cstddef>

namespace vemlo {

// Each use declares one image's byte array and its length as extern constants, defined in another
// translation unit: VEMLO_ICON(16) gives kIcon16Bytes and kIcon16Size.
#define VEMLO_ICON(N)                             \
    extern const unsigned char kIcon##N##Bytes[]; \
    extern const std::size_t kIcon##N##Size;
VEMLO_ICON(16)
VEMLO_ICON(22)
VEMLO_ICON(24)
VEMLO_ICON(32)
VEMLO_ICON(48)
VEMLO_ICON(64)
VEMLO_ICON(128)
VEMLO_ICON(256)
#undef VEMLO_ICON

namespace {
struct Image {
    int size;
    const unsigned char* bytes;
    // A pointer, because the length's value is unknown while this file compiles; its address is a
    // constant expression, which the constexpr table needs.
    const std::size_t* length;
};
constexpr std::array<Image, 8> kImages{{{16, kIcon16Bytes, &kIcon16Size},
                                        {22, kIcon22Bytes, &kIcon22Size},
                                        {24, kIcon24Bytes, &kIcon24Size},
                                        {32, kIcon32Bytes, &kIcon32Size},
                                        {48, kIcon48Bytes, &kIcon48Size},
                                        {64, kIcon64Bytes, &kIcon64Size},
                                        {128, kIcon128Bytes, &kIcon128Size},
                                        {256, kIcon256Bytes, &kIcon256Size}}};
// Repeats the sizes of kImages in the same order. A size listed here but not there would get an
// empty PNG.
constexpr std::array<int, 8> kSizes{16, 22, 24, 32, 48, 64, 128, 256};
}  // namespace

std::span<const int> ProgramIconSizes() {
    return kSizes;
}

// Only exact sizes match, so 20 gives an empty view. The view points into static data and owns
// nothing.
std::string_view ProgramIconPng(int size) {
    for (const Image& image : kImages)
        if (image.size == size)
            return std::string_view(reinterpret_cast<const char*>(image.bytes), *image.length);
    return {};
}

}  // namespace vemlo
