// Throughput of the engines over data in memory (bytes per second of input). The
// comparisons with the standard tools are made by compare_engines.sh.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "transform/base64.h"
#include "transform/case_map.h"
#include "transform/halvane.h"
#include "transform/hex.h"
#include "transform/patch.h"
#include "transform/rc4.h"
#include "transform/sha1.h"
#include "transform/sort_lines.h"

namespace vemlo {
namespace {

// 64 MiB, or 67,108,864 bytes. It divides evenly by 2, 4 and 8, and the benchmarks below rely on
// that when they take a half, a quarter or three quarters of it.
constexpr std::size_t kSize = 64 << 20;

// The fixed seed gives the same bytes on every run, so timings can be compared. Whole 8-byte words
// are copied in, so a tail of n % 8 bytes stays zero: n = 20 fills bytes 0 to 15 and leaves four
// zeros. The sizes asked for here are all multiples of 8.
std::vector<std::uint8_t> Random(std::size_t n, std::uint32_t seed = 1) {
    std::mt19937_64 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint64_t r = rng();
        std::memcpy(v.data() + i, &r, 8);
    }
    return v;
}

// Reads the benchmark's first argument, so it may be called only from benchmarks registered with
// Arg: 0 picks kBest, 1 picks kPortable.
Engine EngineOf(const benchmark::State& state) {
    return state.range(0) ? Engine::kPortable : Engine::kBest;
}

void Sha1(benchmark::State& state) {
    const auto data = Random(kSize);
    // The input is made before the loop and so is not timed. DoNotOptimize keeps the otherwise
    // unused digest from being dropped along with the work.
    for (auto _ : state) benchmark::DoNotOptimize(Sha1Of(data, EngineOf(state)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(Sha1)->ArgName("portable")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Rc4(benchmark::State& state) {
    auto data = Random(kSize);
    const std::uint8_t key[] = "passphrase";
    for (auto _ : state) {
        // The length 10 leaves out the literal's closing NUL. The data is not restored between
        // passes, so whatever one pass writes there is the next one's input.
        Rc4WithKey(data, {key, 10});
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(Rc4)->Unit(benchmark::kMillisecond);

void Halvane(benchmark::State& state) {
    auto data = Random(kSize / 4);
    for (auto _ : state) {
        // Made anew in each pass as a writable array, so every pass starts from the same ten bytes
        // even if the call changes them.
        std::uint8_t key[] = "passphrase";
        HalvaneWithKey(data, {key, 10});
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(Halvane)->Unit(benchmark::kMillisecond);

void Base64Encoding(benchmark::State& state) {
    const auto data = Random(kSize);
    std::vector<std::uint8_t> out(Base64EncodedLength(kSize) + 1);
    for (auto _ : state) benchmark::DoNotOptimize(Base64Encode(data, out.data(), EngineOf(state)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(Base64Encoding)->ArgName("portable")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Base64Decoding(benchmark::State& state) {
    // 48 MiB is a multiple of 3, so the Base64 text ends without padding: 16,777,216 groups of
    // three bytes become four characters each.
    const auto data = Random(kSize / 4 * 3);
    std::vector<std::uint8_t> text(Base64EncodedLength(data.size()) + 1);
    // Cuts the buffer to the length the encoder returned, so that the decoder sees no unused bytes
    // at the end.
    text.resize(Base64Encode(data, text.data()));
    std::vector<std::uint8_t> out(data.size());
    for (auto _ : state) benchmark::DoNotOptimize(Base64Decode(text, out.data(), EngineOf(state)));
    // The rate counts the Base64 text read, not the smaller number of bytes decoded from it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Base64Decoding)->ArgName("portable")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BytesToHexadecimal(benchmark::State& state) {
    const auto data = Random(kSize);
    std::vector<std::uint8_t> out(2 * kSize);
    for (auto _ : state) benchmark::DoNotOptimize(BytesToHex(data, out.data(), EngineOf(state)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BytesToHexadecimal)->ArgName("portable")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void HexadecimalToBytes(benchmark::State& state) {
    // Two digits stand for each byte, so 32 MiB of data gives exactly kSize characters of text.
    const auto data = Random(kSize / 2);
    std::vector<std::uint8_t> text(kSize);
    BytesToHex(data, text.data());
    std::vector<std::uint8_t> out(kSize / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(HexPairsToBytes(text, out.data(), EngineOf(state)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(HexadecimalToBytes)->ArgName("portable")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A million lines of 8 to 40 random letters and digits, CR LF after each.
std::vector<std::uint8_t> MillionLines() {
    std::mt19937 rng(3);
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    std::vector<std::uint8_t> text;
    // Lines average 24 characters plus CR LF, about 26 million bytes in all, so the 31,457,280
    // reserved spare the vector from regrowing.
    text.reserve(30 << 20);
    for (int line = 0; line < 1000000; ++line) {
        const int n = 8 + static_cast<int>(rng() % 33);
        // The index runs from 0 to 61, the 26 + 26 + 10 letters and digits, so no line contains a
        // space.
        for (int k = 0; k < n; ++k) text.push_back(static_cast<std::uint8_t>(alphabet[rng() % 62]));
        text.push_back('\r');
        text.push_back('\n');
    }
    return text;
}

void SortMillionLines(benchmark::State& state) {
    const auto text = MillionLines();
    std::vector<std::uint8_t> buf(text.size() + 3);
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the unsorted text back, outside the timing; otherwise later passes would be given
        // lines already in order.
        std::copy(text.begin(), text.end(), buf.begin());
        state.ResumeTiming();
        const auto r = SortLines(buf, text.size(), state.range(0) != 0, CaseMode::kLatin1);
        benchmark::DoNotOptimize(r.size);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1000000));
}
BENCHMARK(SortMillionLines)->ArgName("descending")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Patch50MB(benchmark::State& state) {
    // Text with a four-byte pattern every few kilobytes.
    std::vector<std::uint8_t> data(50 << 20);
    std::mt19937 rng(4);
    // The filler is lower case only, so the upper-case pattern occurs just where it is planted
    // below.
    for (auto& b : data) b = static_cast<std::uint8_t>('a' + rng() % 26);
    const std::uint8_t find[] = {'W', 'X', 'Y', 'Z'}, replace[] = {'w', 'x', 'y', 'z'};
    for (auto _ : state) {
        state.PauseTiming();
        // Plants the pattern again before each pass, untimed, as replaced ones would no longer
        // match. It goes at 1000, 5099, 9198 and so on, 12,791 places in all; the odd step keeps
        // shifting its alignment.
        for (std::size_t i = 1000; i + 4 < data.size(); i += 4099)
            std::copy(find, find + 4, data.begin() + i);
        state.ResumeTiming();
        benchmark::DoNotOptimize(PatchScan(data, find, replace));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(Patch50MB)->Unit(benchmark::kMillisecond);

void UpperCaseUtf8(benchmark::State& state) {
    std::vector<std::uint8_t> text;
    // Whole samples are appended, so no multi-byte character is cut at the end and the text may
    // run slightly past 16 MiB.
    const std::string sample = "Grüße aus Köln, ΑΒΓ абв, plain ASCII text. ";
    while (text.size() < (16 << 20)) text.insert(text.end(), sample.begin(), sample.end());
    for (auto _ : state) {
        // Here the argument picks the case mode, not the engine; both modes get the same UTF-8
        // bytes.
        UpperCase(text, state.range(0) ? CaseMode::kLatin1 : CaseMode::kUtf8);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(UpperCaseUtf8)->ArgName("latin1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemlo

BENCHMARK_MAIN();
