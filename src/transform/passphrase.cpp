// Passphrase acceptance.
#include "transform/passphrase.h"

namespace vemlo {

bool PassphraseAccepted(std::string_view first, std::string_view second) {
    return !first.empty() && first == second;
}

}  // namespace vemlo
