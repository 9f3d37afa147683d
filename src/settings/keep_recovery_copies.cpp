// The "Keep recovery copies" registry value.
#include "settings/keep_recovery_copies.h"

#include "settings/settings_record.h"
#include "sys/registry.h"

namespace vemlo {

bool KeepRecoveryCopies(Registry& registry) {
    unsigned char value = 1;
    std::uint32_t size = 1;
    if (!registry.ReadValue(RegistryRoot::CurrentUser, kProgramKey, kKeepRecoveryCopiesValueName,
                            &value, &size) ||
        size != 1)
        return true;
    return value != 0;
}

void SetKeepRecoveryCopies(Registry& registry, bool on) {
    const unsigned char value = on ? 1 : 0;
    // A failed write is reported by the registry itself, once, and kept for the next write.
    (void)registry.WriteBinary(RegistryRoot::CurrentUser, kProgramKey, kKeepRecoveryCopiesValueName,
                               &value, 1);
}

}  // namespace vemlo
