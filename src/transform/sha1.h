// SHA-1 (FIPS 180-1) and the digest text the program shows: five groups of eight upper-case
// hexadecimal digits with single spaces between them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "transform/cpu.h"

namespace vemlo {

using Sha1Digest = std::array<std::uint8_t, 20>;

// The running state of one digest; wiped by Sha1Final.
struct Sha1Context {
    std::uint32_t h[5];
    std::uint64_t byteCount;  // bytes fed so far (the bit count is eight times it)
    std::uint8_t block[64];
    bool vector;  // the SHA instructions are used
};

// Engine::kBest uses the processor's SHA instructions when it has them.
void Sha1Init(Sha1Context& context, Engine engine = Engine::kBest);
// Any count, also 0, any number of times.
void Sha1Update(Sha1Context& context, std::span<const std::uint8_t> bytes);
void Sha1Final(Sha1Digest& digest, Sha1Context& context);

// One call over a whole buffer.
Sha1Digest Sha1Of(std::span<const std::uint8_t> bytes, Engine engine = Engine::kBest);

// "XXXXXXXX XXXXXXXX XXXXXXXX XXXXXXXX XXXXXXXX" (44 characters).
std::string Sha1DigestText(const Sha1Digest& digest);

}  // namespace vemlo
