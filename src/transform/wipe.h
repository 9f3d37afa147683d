// Overwriting secrets (passphrases, cipher states) with zero bytes in a way the compiler
// keeps even when the memory is not read again.
#pragma once

#include <cstddef>

namespace vemlo {

void WipeBytes(void* bytes, std::size_t count);

}  // namespace vemlo
