// The Rc4 and Halvane passphrase for vemlo-tool: asked twice on the terminal without echo,
// or the first line of a descriptor. Never taken from the command line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vemlo::tool {

// Holds the passphrase (at most 32 bytes, as the prompt takes) and wipes it when it goes.
class Passphrase {
  public:
    static constexpr std::size_t kLimit = 32;
    Passphrase() = default;
    ~Passphrase();
    Passphrase(const Passphrase&) = delete;
    Passphrase& operator=(const Passphrase&) = delete;

    std::uint8_t* data() { return bytes_; }
    std::size_t size() const { return size_; }
    void Set(const std::uint8_t* bytes, std::size_t n);
    void Wipe();

  private:
    std::uint8_t bytes_[kLimit] = {};
    std::size_t size_ = 0;
};

// fd < 0: ask on /dev/tty. Returns an exit status: kExitOk with the passphrase set; else the
// refusal or failure has been printed.
int GetPassphrase(int fd, Passphrase& passphrase);

}  // namespace vemlo::tool
