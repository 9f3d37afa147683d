// RC4 against the keystreams of RFC 6229 (section 2, the keys 0x01 0x02 ... of 40 to 256
// bits) at several offsets; streaming in pieces; Rc4WithKey is its own inverse.
#include "transform/rc4.h"

#include <gtest/gtest.h>

#include "test_bytes.h"

namespace vemlo {
namespace {

using test::Bytes;
using test::FromHex;

// One key size with six samples of its keystream, each 16 bytes written as 32 hexadecimal digits
// and starting at the given byte offset.
struct Rfc6229Case {
    std::size_t keyBits;
    struct {
        std::size_t offset;
        const char* stream;
    } at[6];
};

const Rfc6229Case kRfc6229[] = {
    {40,
     {{0x0000, "b2396305f03dc027ccc3524a0a1118a8"},
      {0x0010, "6982944f18fc82d589c403a47a0d0919"},
      {0x00f0, "28cb1132c96ce286421dcaadb8b69eae"},
      {0x03f0, "45129048e6a0ed0b56b490338f078da5"},
      {0x0ff0, "068326a2118416d21f9d04b2cd1ca050"},
      {0x1000, "ff25b58995996707e51fbdf08b34d875"}}},
    {56,
     {{0x0000, "293f02d47f37c9b633f2af5285feb46b"},
      {0x0010, "e620f1390d19bd84e2e0fd752031afc1"},
      {0x00f0, "914f02531c9218810df60f67e338154c"},
      {0x03f0, "f3b9a7e3b297bf9ad804512f9063eff1"},
      {0x0ff0, "f3172ceffc3b3d997c85ccd5af1a950c"},
      {0x1000, "e74b0b9731227fd37c0ec08a47ddd8b8"}}},
    {64,
     {{0x0000, "97ab8a1bf0afb96132f2f67258da15a8"},
      {0x0010, "8263efdb45c4a18684ef87e6b19e5b09"},
      {0x00f0, "9636ebc9841926f4f7d1f362bddf6e18"},
      {0x03f0, "273c9c4b27f322e4e716ef53a47de7a4"},
      {0x0ff0, "d5fa5a3469d29aaaf83d23589db8c85b"},
      {0x1000, "3fb46e2c8f0f068edce8cdcd7dfc5862"}}},
    {80,
     {{0x0000, "ede3b04643e586cc907dc21851709902"},
      {0x0010, "03516ba78f413beb223aa5d4d2df6711"},
      {0x00f0, "3cfd6cb58ee0fdde640176ad0000044d"},
      {0x03f0, "a64f70af88ae56b6f87581c0e23e6b08"},
      {0x0ff0, "1f135ed14ce60a91369d2322bef25e3c"},
      {0x1000, "08b6be45124a43e2eb77953f84dc8553"}}},
    {128,
     {{0x0000, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {0x0010, "5248c4959014126a6e8a84f11d1a9e1c"},
      {0x00f0, "065902e4b620f6cc36c8589f66432f2b"},
      {0x03f0, "e7a72574f8782ae26aabcf9ebcd66065"},
      {0x0ff0, "ff38265c1642c1abe8d3c2fe5e572bf8"},
      {0x1000, "a36a4c301ae8ac13610ccbc12256cacc"}}},
    {192,
     {{0x0000, "0595e57fe5f0bb3c706edac8a4b2db11"},
      {0x0010, "dfde31344a1af769c74f070aee9e2326"},
      {0x00f0, "b06b9b1e195d13d8f4a7995c4553ac05"},
      {0x03f0, "2753cc83988afa3e1688a1d3b42c9a02"},
      {0x0ff0, "29a0b8aed54a132324c62e423f54b4c8"},
      {0x1000, "3cb0f3b5020a98b82af9fe154484a168"}}},
    {256,
     {{0x0000, "eaa6bd25880bf93d3f5d1e4ca2611d91"},
      {0x0010, "cfa45c9f7e714b54bdfa80027cb14380"},
      {0x00f0, "114ae344ded71b35f2e60febad727fd8"},
      {0x03f0, "c799b596738f6b018c76c74b1759bd90"},
      {0x0ff0, "a13a7c79c7e119b5ab0296ab28c300b9"},
      {0x1000, "f3e4c0a2e02d1d01f7f0a74618af2b48"}}},
};

// Builds the key 01 02 03 ... from its size in bits: 40 gives the five bytes 01 to 05, and 256
// ends at 0x20.
Bytes KeyOf(std::size_t bits) {
    Bytes key(bits / 8);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i + 1);
    return key;
}

TEST(Rc4, Rfc6229KeystreamsAtSeveralOffsets) {
    for (const auto& c : kRfc6229) {
        // The size is the highest offset in the table, 0x1000, plus the 16 bytes compared there. A
        // sample at a higher offset needs a larger buffer, or the iterators below run past its
        // end.
        Bytes data(0x1010, 0);  // encrypting zero bytes yields the keystream
        Rc4WithKey(data, KeyOf(c.keyBits));
        for (const auto& at : c.at)
            EXPECT_EQ(Bytes(data.begin() + at.offset, data.begin() + at.offset + 16),
                      FromHex(at.stream))
                << c.keyBits << "-bit key, offset " << at.offset;
    }
}

// The state must carry the table and both indices from one call to the next, or the second piece
// would not continue where the first stopped. The sizes do not all divide 5000: pieces of 7 leave
// a last one of 2 bytes, pieces of 999 one of 5, which std::min cuts to fit. The state is keyed
// afresh for each piece size, since the previous run has moved it on.
TEST(Rc4, ProcessingInPiecesContinuesTheKeystream) {
    const Bytes key = KeyOf(128);
    Bytes whole(5000, 0);
    Rc4WithKey(whole, key);
    for (std::size_t piece : {1u, 7u, 256u, 999u}) {
        Bytes parts(5000, 0);
        Rc4State s;
        Rc4Key(s, key);
        for (std::size_t i = 0; i < parts.size(); i += piece)
            Rc4Process(s, std::span(parts).subspan(i, std::min(piece, parts.size() - i)));
        EXPECT_EQ(parts, whole) << piece;
    }
}

// The algorithm as published, one byte at a time, to compare the engine with.
Bytes TextbookRc4(const Bytes& key, Bytes data) {
    std::uint8_t s[256];
    for (int k = 0; k < 256; ++k) s[k] = static_cast<std::uint8_t>(k);
    // Key schedule: the key is repeated over the 256 entries by the remainder, so it must not be
    // empty. j takes in s[k] before the swap moves it.
    for (int k = 0, j = 0; k < 256; ++k) {
        j = (j + s[k] + key[static_cast<std::size_t>(k) % key.size()]) & 0xFF;
        std::swap(s[k], s[j]);
    }
    // i and j start at 0 again after the key schedule, and i is advanced before its first use, so
    // the first output step works on s[1].
    for (std::size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        // The swap has to come first, as the output is looked up in the changed table. The sum is
        // an int and can exceed the table: 200 + 100 is masked to index 44.
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
    return data;
}

TEST(Rc4, ManyKeysAndLengthsAgreeWithTheTextbookAlgorithm) {
    // Long runs with many keys meet every way a step's j can fall among the entries the
    // engine reads ahead, at every starting point of i.
    for (std::uint32_t seed = 1; seed <= 64; ++seed) {
        // Over 64 seeds the key length passes through 1 to 32 twice. The data seed is offset by
        // 1000 so that key and data do not come from the same seed.
        const Bytes key = test::RandomBytes(1 + seed % 32, seed);
        const Bytes data = test::RandomBytes(3000 + seed * 37, seed + 1000);
        Bytes engine = data;
        Rc4State s;
        Rc4Key(s, key);
        // Between 0 and 12 bytes. For seeds such as 13 and 26 it is 0, so an empty call must leave
        // the state as it was.
        const std::size_t first = seed % 13;  // the rest starts at another i
        Rc4Process(s, std::span(engine).first(first));
        Rc4Process(s, std::span(engine).subspan(first));
        ASSERT_EQ(engine, TextbookRc4(key, data)) << "seed " << seed;
    }
}

TEST(Rc4, TwiceWithTheSameKeyRestoresTheData) {
    const Bytes data = test::RandomBytes(10000, 3);
    for (std::size_t keyLen = 1; keyLen <= 32; ++keyLen) {
        const Bytes key = test::RandomBytes(keyLen, static_cast<std::uint32_t>(keyLen));
        Bytes buf = data;
        Rc4WithKey(buf, key);
        // Without this check, a cipher that changes nothing would pass the round trip.
        EXPECT_NE(buf, data);
        Rc4WithKey(buf, key);
        EXPECT_EQ(buf, data) << keyLen;
    }
}

}  // namespace
}  // namespace vemlo
