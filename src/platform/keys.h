// Ctrl, Shift and Alt as held at the moment a command runs (the modifier variants of
// commands are chosen this way).
#pragma once

namespace vemlo {

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

class Keys {
  public:
    virtual ~Keys() = default;
    virtual Modifiers Held() const = 0;
};

// Reads the keyboard state from the window system.
class QtKeys : public Keys {
  public:
    Modifiers Held() const override;
};

}  // namespace vemlo
