// The function-code setting.
#include "format/function_code.h"

#include <iterator>

#include "settings/settings_record.h"
#include "sys/registry.h"

namespace vemlo {

std::vector<std::uint8_t> StoredFunctionCode(Registry& registry) {
    std::uint8_t buffer[64];
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = 0;
    // The size goes in as the buffer's capacity and afterwards counts the bytes to return. A
    // failed read, another type or zero bytes all fall through to the default below.
    if (registry.ReadValue(RegistryRoot::CurrentUser, kProgramKey, kFunctionCodeValueName, buffer,
                           &size, &type) &&
        type == kRegBinary && size > 0)
        return {buffer, buffer + size};
    return {std::begin(kDefaultFunctionCode), std::end(kDefaultFunctionCode)};
}

}  // namespace vemlo
