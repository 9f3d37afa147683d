// Compare's message: where a selection and a file of the same size first differ.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vemlo {

// "Different data (file offset 0x<first differing offset, upper-case hex>)" or
// "Identical data (<size> bytes compared)". Both buffers have the same size.
std::string CompareMessage(std::span<const std::uint8_t> selection,
                           std::span<const std::uint8_t> file);

}  // namespace vemlo
