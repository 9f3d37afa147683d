// Keys for tests: the modifiers a test says are held.
#pragma once

#include "platform/keys.h"

namespace vemlo {

class FakeKeys : public Keys {
  public:
    Modifiers Held() const override { return held; }
    Modifiers held;
};

}  // namespace vemlo
