// The peak memory of Format commands over a large selection in the Main window: for each
// command, the highest resident memory (VmHWM) from the command to its result selected and
// painted, above what the process held just before (the loaded document), as a multiple of
// the selection; then its Undo and Redo, checked against the bytes before and after. Every
// command runs in a child process of its own, so that its peak is its own.
//
//   format_memory_bench [MEGABYTES [COMMAND [RUNS]]]
//   (default 50 MB, every command, 1 run; COMMAND: part of a name, "" for all; the lowest
//   peak of the runs is printed). Words wrap off, unless VEMLO_BENCH_WRAP=1.
//   VEMLO_BENCH_IN_PROCESS=1 runs the first chosen command in this process instead, without
//   the check of Undo and Redo (for a heap profiler, whose peak is then the command's).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_program.h"
#include "core/prompts.h"
#include "platform/edit_control.h"
#include "support/edit_access.h"
#include "transform/base64.h"
#include "transform/hex.h"

namespace {

using namespace vemlo::bench;

struct Result {
    double extra = 0;    // peak above the start, as a multiple of the selection
    double seconds = 0;  // the command, to its result painted
    double result = 0;   // the result's length, as a multiple of the selection
    bool exact = false;  // Undo gave the old bytes back and Redo the result
};

// Text of `bytes` characters that the command's Ctrl variant reads back.
std::string HexText(std::size_t bytes) {
    const std::string words = Words(bytes / 2);
    std::string hex(bytes, '0');
    vemlo::BytesToHex({reinterpret_cast<const std::uint8_t*>(words.data()), words.size()},
                      reinterpret_cast<std::uint8_t*>(hex.data()));
    return hex;
}
std::string Base64Text(std::size_t bytes) {
    const std::string words = Words(bytes / 4 * 3);
    std::string text(vemlo::Base64EncodedLength(words.size()) + 1, '\0');
    text.resize(
        vemlo::Base64Encode({reinterpret_cast<const std::uint8_t*>(words.data()), words.size()},
                            reinterpret_cast<std::uint8_t*>(text.data())));
    return text;
}

enum class Input { kWords, kHex, kBase64 };

struct Command {
    const char* name;
    vemlo::cmd::Id id;
    bool ctrl;
    Input input;
    const char* answer;  // the Argument box's answer, when it asks for one
};

Result Measure(const Command& c, const std::string& path, bool check = true) {
    Program p(path);
    auto& w = *p.window;
    // Off (unless VEMLO_BENCH_WRAP=1): no background wrapping meanwhile.
    if (!std::getenv("VEMLO_BENCH_WRAP")) w.Dispatch(vemlo::cmd::kWordWrap);
    w.resize(800, 600);
    w.show();
    const std::int64_t length = w.edit().Length();
    // Rc4 asks for its passphrase twice.
    const auto run =
        p.RunOverAll(c.id, c.ctrl, c.answer, c.id == vemlo::cmd::kRc4 ? c.answer : nullptr);
    Result r;
    r.seconds = run.seconds;
    r.extra = run.peakBytes / static_cast<double>(length);
    if (!check) return r;  // for a heap profiler: its peak is the command's
    const std::int64_t changed = w.edit().Length();
    r.result = static_cast<double>(changed) / static_cast<double>(length);
    // Undo and Redo give back exactly the bytes before and after the command.
    const std::string after = w.edit().TextRange(0, -1);
    w.edit().Undo();
    bool exact = w.edit().TextRange(0, -1) == ReadFile(path);
    vemlo::test::SciCall(w.edit(), QsciScintillaBase::SCI_REDO);
    exact = exact && w.edit().TextRange(0, -1) == after;
    r.exact = exact;
    w.state().modified = false;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const bool here = std::getenv("VEMLO_BENCH_IN_PROCESS") != nullptr;
    const Scratch scratch;
    const std::size_t bytes = megabytes << 20;
    const std::string paths[] = {scratch.Path("words.txt"), scratch.Path("hex.txt"),
                                 scratch.Path("base64.txt")};
    bool written[3] = {};

    const Command commands[] = {
        {"Bin/Hex", vemlo::cmd::kBinHex, false, Input::kWords, nullptr},
        {"Hex/Bin", vemlo::cmd::kBinHex, true, Input::kHex, nullptr},
        {"Base64 encoding", vemlo::cmd::kBase64, false, Input::kWords, nullptr},
        {"Base64 decoding", vemlo::cmd::kBase64, true, Input::kBase64, nullptr},
        {"Upper Case", vemlo::cmd::kUpperCase, false, Input::kWords, nullptr},
        {"Rot13", vemlo::cmd::kRot13, false, Input::kWords, nullptr},
        {"Xor", vemlo::cmd::kXor, false, Input::kWords, "E4"},
        {"Rc4", vemlo::cmd::kRc4, false, Input::kWords, "benchmark passphrase"},
    };
    std::printf(
        "selection of %zu MB; peak memory above the loaded document (VmHWM), lowest of %d\n",
        megabytes, runs);
    for (const Command& c : commands) {
        if (argc > 2 && *argv[2] && !std::strstr(c.name, argv[2])) continue;
        const auto k = static_cast<std::size_t>(c.input);
        if (!written[k]) {
            WriteFile(paths[k], c.input == Input::kWords ? Words(bytes)
                                : c.input == Input::kHex ? HexText(bytes)
                                                         : Base64Text(bytes));
            written[k] = true;
        }
        if (here) {
            const Result r = Measure(c, paths[k], false);
            std::printf("%-16s peak %.2f x the selection\n", c.name, r.extra);
            return 0;
        }
        Result best = InChild([&] { return Measure(c, paths[k]); });
        for (int i = 1; i < runs; ++i) {
            const Result r = InChild([&] { return Measure(c, paths[k]); });
            if (r.extra < best.extra) best = r;
        }
        std::printf(
            "%-16s peak %5.2f x the selection (goal <= 5); result %.2f x; %.3f s; "
            "undo and redo %s\n",
            c.name, best.extra, best.result, best.seconds, best.exact ? "exact" : "NOT EXACT");
    }
    return 0;
}
