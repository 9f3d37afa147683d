// Secret wiping.
#include "transform/wipe.h"

#include <string.h>

namespace vemlo {

void WipeBytes(void* bytes, std::size_t count) {
    if (count) explicit_bzero(bytes, count);
}

}  // namespace vemlo
