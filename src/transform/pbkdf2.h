// PBKDF2 with HMAC-SHA-1 (RFC 2898 / RFC 8018), over the program's own SHA-1: the slow,
// salted hash that lets a record check a passphrase typed again without keeping it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "transform/sha1.h"

namespace vemlo {

// HMAC-SHA-1 of message under key (RFC 2104).
Sha1Digest HmacSha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

// Fills out with the PBKDF2-HMAC-SHA-1 key of password and salt after `iterations` rounds
// (at least 1). Every intermediate value is wiped.
void Pbkdf2HmacSha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                    std::uint32_t iterations, std::span<std::uint8_t> out);

// Compares two byte strings in a time that does not depend on where they differ.
bool EqualInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace vemlo
