// The passphrase rule shared by Rc4 and Halvane: the first entry is not empty and the second
// is exactly the same (case counts). The passphrase is used as typed, with no derivation.
#pragma once

#include <string_view>

namespace vemlo {

bool PassphraseAccepted(std::string_view first, std::string_view second);

}  // namespace vemlo
