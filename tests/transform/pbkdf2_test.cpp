// HMAC-SHA-1 (RFC 2202) and PBKDF2-HMAC-SHA-1 (RFC 6070) known answers.
#include "transform/pbkdf2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vemlo {
namespace {

// A view, not a copy: the string must outlive the span. Taking the size from the string keeps zero
// bytes inside it, which the "pass\0word" case depends on.
std::span<const std::uint8_t> S(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        // High half first, so 0x0b gives "0b" with its leading zero.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(HmacSha1, Rfc2202) {
    const struct {
        std::string key, data;
        const char* mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        // A key longer than a block is hashed first.
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(HmacSha1(S(c.key), S(c.data))), c.mac) << c.data;
}

// One SHA-1 digest gives 20 bytes of key. Length 25 therefore takes the whole first block and 5
// bytes of the second, while length 16 cuts the first block short. The last case gives its string
// lengths explicitly because a plain literal would end at the zero byte.
TEST(Pbkdf2HmacSha1, Rfc6070) {
    const struct {
        std::string password, salt;
        std::uint32_t iterations;
        std::size_t length;
        const char* key;
    } cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        // Two blocks, the second cut.
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out(c.length);
        // The wanted key length is passed through the size of out, so the vector must be sized
        // before the call.
        Pbkdf2HmacSha1(S(c.password), S(c.salt), c.iterations, out);
        EXPECT_EQ(Hex(out), c.key) << c.password << " " << c.iterations;
    }
}

// b differs from a in the last byte alone, and c is a prefix of a: stopping early or comparing
// just the common length would wrongly report a match.
TEST(Pbkdf2HmacSha1, EqualInConstantTimeComparesWholeStrings) {
    const std::string a = "abcdef", b = "abcdeg", c = "abcde";
    EXPECT_TRUE(EqualInConstantTime(S(a), S(a)));
    EXPECT_FALSE(EqualInConstantTime(S(a), S(b)));
    EXPECT_FALSE(EqualInConstantTime(S(a), S(c)));
}

}  // namespace
}  // namespace vemlo
