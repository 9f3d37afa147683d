// Halvane: agrees with a literal transcription of the algorithm, restores the data for every
// length with the same passphrase, and does not with a passphrase differing in letter case.
#include "transform/halvane.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "test_bytes.h"

namespace vemlo {
namespace {

using test::B;
using test::Bytes;

// The algorithm step by step, in plain int arithmetic modulo 256.
struct Reference {
    // All three stay within 0 to 255, as do the entries of T, because they serve as indexes into
    // T.
    int a = 0, b = 0, c = 0;
    int T[256] = {};

    int Step(int x) {
        const int t0 = T[a], t1 = T[t0], t2 = T[b], t3 = T[t2];
        // Changes only the 0xAA bits, by a value that depends on the 0x55 bits, which stay as they
        // are. The same operation can therefore be undone by repeating it; the next line does it
        // with the masks swapped.
        const int t4 = x ^ (T[(x & 0x55) ^ a] & 0xAA);
        const int t5 = t4 ^ (T[(t4 & 0xAA) ^ b] & 0x55);
        const int t6 = t5 ^ ((a + b) % 256) ^ ((t0 + t2) % 256);
        // This line and the next repeat the two mixing lines in reverse order around the XOR in
        // the middle. Feeding y back in the same state thus walks the chain backwards, through t7,
        // t6, t5 and t4, to x.
        const int t7 = t6 ^ (T[(t6 & 0xAA) ^ b] & 0x55);
        const int y = t7 ^ (T[(t7 & 0x55) ^ a] & 0xAA);
        const int oldA = a, oldB = b;
        // On the way back t5 and t6 trade places, as do x and y. The updates use them only in
        // forms where order does not matter, so both directions reach the same next state.
        T[c] = T[c] ^ oldA ^ t5 ^ t6;
        T[c ^ 0x80] = T[c ^ 0x80] ^ oldB ^ t5 ^ t6;
        a = ((y & x) + t3 + oldA + 1) % 256;
        b = oldB ^ x ^ y ^ (t5 & t6) ^ t1;
        c = (c + 1) % 256;
        return y;
    }
    // After keying, c equals the passphrase length modulo 256, since the 256 closing steps bring
    // it round once.
    void Key(const Bytes& pass) {
        for (std::size_t i = 0; i < pass.size(); ++i) T[i % 256] ^= pass[i];
        for (std::uint8_t p : pass) Step(p);
        for (int k = 0; k < 256; ++k) Step(k);
    }
};

Bytes Encrypt(Bytes data, Bytes pass) {
    // Overwrites the passphrase with zeros, which is why Encrypt takes it by value: callers use
    // theirs again to decrypt.
    HalvaneWithKey(data, pass);
    return data;
}

TEST(Halvane, AgreesWithTheAlgorithmAsWritten) {
    std::mt19937 rng(11);
    for (int round = 0; round < 50; ++round) {
        const Bytes pass = test::RandomBytes(1 + rng() % 32, rng());
        const Bytes data = test::RandomBytes(rng() % 2000, rng());
        Reference ref;
        ref.Key(pass);
        Bytes expected = data;
        for (auto& byte : expected) byte = static_cast<std::uint8_t>(ref.Step(byte));
        ASSERT_EQ(Encrypt(data, pass), expected) << round;
    }
}

TEST(Halvane, SamePassphraseRestoresEveryLengthFromOneByte) {
    std::mt19937 rng(42);
    for (std::size_t n = 1; n <= 3000; ++n) {
        const Bytes pass = test::RandomBytes(1 + rng() % 32, rng());
        const Bytes data = test::RandomBytes(n, rng());
        const Bytes cipher = Encrypt(data, pass);
        // Very short data can come out unchanged by chance, so the difference is asked for only
        // from 8 bytes on.
        if (n >= 8) {
            ASSERT_NE(cipher, data) << n;
        }
        ASSERT_EQ(Encrypt(cipher, pass), data) << "length " << n << ", passphrase " << pass.size();
    }
}

TEST(Halvane, LetterCaseOfThePassphraseCounts) {
    const Bytes data = B("The quick brown fox jumps over the lazy dog, twice over.");
    for (const char* pass : {"Secret", "a", "Passphrase With Spaces", "x1Y2z3"}) {
        Bytes other = B(pass);
        for (auto& c : other)
            c = static_cast<std::uint8_t>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
        const Bytes cipher = Encrypt(data, B(pass));
        EXPECT_EQ(Encrypt(cipher, B(pass)), data) << pass;
        EXPECT_NE(Encrypt(cipher, other), data) << pass;
    }
}

TEST(Halvane, EachStepIsItsOwnInverseInTheSameState) {
    HalvaneState s;
    Bytes pass = B("key");
    HalvaneKey(s, pass);
    for (int x = 0; x < 256; ++x) {
        HalvaneState forward = s, backward = s;
        const std::uint8_t y = HalvaneStep(forward, static_cast<std::uint8_t>(x));
        EXPECT_EQ(HalvaneStep(backward, y), x);
        // The whole state must agree, not only the output; otherwise decryption would go wrong
        // from the next byte on.
        EXPECT_EQ(std::memcmp(&forward, &backward, sizeof forward), 0) << "the same new state";
    }
}

TEST(Halvane, KeyingClearsThePassphrase) {
    Bytes pass = B("do not keep me");
    HalvaneState s;
    HalvaneKey(s, pass);
    EXPECT_EQ(pass, Bytes(pass.size(), 0));
    Bytes pass2 = B("nor me");
    Bytes data = B("data");
    HalvaneWithKey(data, pass2);
    EXPECT_EQ(pass2, Bytes(pass2.size(), 0));
}

}  // namespace
}  // namespace vemlo
