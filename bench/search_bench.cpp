// Find and Replace over large documents through the Main window, side by side with sed and
// grep on the same files in the same run. Each measurement of ours runs in its own child
// process with the document loaded as the user would open it.
//
//   search_bench [REPLACE_MEGABYTES [FIND_MEGABYTES [INSERT_BYTES]]]
//   (default 50, 200 and 100,000,000)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_program.h"
#include "core/prompts.h"
#include "platform/edit_control.h"
#include "search/find_replace.h"

namespace {

using namespace vemlo::bench;

struct Result {
    double first = 0;   // seconds
    double second = 0;  // seconds
    long check = 0;     // something to tell a wrong run by
};

// The best time of `runs` runs of a program with its output to a file, or -1 when it failed.
double Best(int runs, const std::vector<std::string>& args, const std::string& output) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        if (!RunProgram(args, output)) return -1;
        best = std::min(best, Since(t0));
    }
    return best;
}

// Lines of text up to `size` bytes, with `end` as the last bytes: a search for it reads
// the whole text.
std::string Haystack(const std::string& line, std::size_t size, const std::string& end) {
    std::string text;
    text.reserve(size);
    while (text.size() + line.size() + end.size() <= size) text += line;
    return text += end;
}

vemlo::FindDialog& OpenFind(Program& p, vemlo::cmd::Id id) {
    p.window->Dispatch(id);
    return *dynamic_cast<vemlo::FindDialog*>(p.ui.openDialogs.back());
}

// Find Next of the needle from the top of the document (the best of three), in a child;
// `check` is where the match starts.
Result FindNext(const std::string& path, const std::string& needle, bool matchCase) {
    return InChild([&] {
        Program p(path);
        vemlo::FindDialog& d = OpenFind(p, vemlo::cmd::kFind);
        d.SetFindWhat(needle);
        d.SetMatchCase(matchCase);
        Result r{1e9, 0, 0};
        for (int i = 0; i < 3; ++i) {
            p.window->edit().SetSelection(0, 0);
            const auto t0 = Clock::now();
            d.FindNext();
            r.first = std::min(r.first, Since(t0));
        }
        r.check = p.window->edit().GetSelection().start;
        return r;
    });
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t replaceMb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const std::size_t findMb = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200;
    const std::size_t insertBytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 100000000;
    const Scratch scratch;
    const std::string words = scratch.Path("words.txt");
    const std::string plain = scratch.Path("plain.txt");
    const std::string out = scratch.Path("out");

    // Replace All: a 5-byte word once in every 50 bytes, 1,000,000 times in 50 MB.
    const std::size_t occurrences = replaceMb * 1000 * 1000 / 50;
    {
        const std::string line =
            "apple and a slice of lemon on the bench 01234567\r\n";  // 50 bytes
        std::string text;
        text.reserve(line.size() * occurrences);
        for (std::size_t i = 0; i < occurrences; ++i) text += line;
        WriteFile(words, text);
    }
    // Find Next: one match, at the very end of a text that holds none before.
    const std::string needle = "needle-in-a-haystack";
    WriteFile(plain, Haystack("The quick brown fox jumps over the lazy dog 0123456789\r\n",
                              findMb << 20, needle));

    auto replaceAllOnce = [&] {
        return InChild([&] {
            Program p(words);
            vemlo::FindDialog& d = OpenFind(p, vemlo::cmd::kReplace);
            d.SetFindWhat("apple");
            d.SetReplaceWith("avocado");
            p.window->edit().SetSelection(0, 0);
            Result r;
            const auto t0 = Clock::now();
            p.ui.onShow = [&](const vemlo::ScriptedUi::Shown&) { r.first = Since(t0); };
            d.ReplaceAll();
            const std::string box = p.ui.BoxTexts().empty() ? "" : p.ui.BoxTexts().back();
            r.check = std::atol(box.c_str() + std::min<std::size_t>(box.size(), 9));
            const auto u0 = Clock::now();
            p.window->edit().Undo();
            r.second = Since(u0);
            if (p.window->edit().Length() != static_cast<std::int64_t>(occurrences * 50))
                r.check = -1;
            return r;
        });
    };
    // The best of three, as for sed (the machine may be busy with other work).
    Result replaceAll = replaceAllOnce();
    for (int i = 0; i < 2; ++i) {
        const Result again = replaceAllOnce();
        replaceAll.first = std::min(replaceAll.first, again.first);
        replaceAll.second = std::min(replaceAll.second, again.second);
        if (again.check != replaceAll.check) replaceAll.check = -1;
    }
    const double sed = Best(3, {"sed", "-e", "s/apple/avocado/g", words}, out);

    // The same over Cyrillic text, for a needle without ASCII letters.
    const std::string cyrillic = scratch.Path("cyrillic.txt");
    const std::string cyrillicNeedle = "\xD0\xB8\xD0\xB3\xD0\xBE\xD0\xBB\xD0\xBA\xD0\xB0";
    const std::string upperNeedle = "\xD0\x98\xD0\x93\xD0\x9E\xD0\x9B\xD0\x9A\xD0\x90";
    WriteFile(cyrillic,
              Haystack("\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB5\xD1\x89\xD1\x91 "
                       "\xD1\x8D\xD1\x82\xD0\xB8\xD1\x85 "
                       "\xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA\xD0\xB8\xD1\x85 "
                       "\xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBA\r\n",
                       findMb << 20, upperNeedle));
    const Result findCyrillic = FindNext(cyrillic, cyrillicNeedle, false);
    const double grepCyrillic =
        Best(3, {"grep", "-b", "-o", "-m1", "-F", "-i", cyrillicNeedle, cyrillic}, out);
    unlink(cyrillic.c_str());

    const Result findFolded = FindNext(plain, needle, false);
    const Result findCase = FindNext(plain, needle, true);
    const double grep = Best(3, {"grep", "-b", "-o", "-m1", "-F", needle, plain}, out);

    // Insert Byte of a run of 0x41 into an empty document, and its Undo. The run is one line:
    // most of the time goes to the Edit control laying that line out to place the caret.
    const Result insertByte = InChild([&] {
        Program p("");
        p.window->Dispatch(vemlo::cmd::kWordWrap);  // off
        p.ui.AnswerDialog<vemlo::ArgumentBox>([&](vemlo::ArgumentBox& box) {
            box.SetField(0, "0x41");
            box.SetField(1, std::to_string(insertBytes));
            box.Confirm();
            return true;
        });
        Result r;
        const auto t0 = Clock::now();
        p.window->Dispatch(vemlo::cmd::kInsertByte);
        r.first = Since(t0);
        r.check = p.window->edit().Length();
        const auto u0 = Clock::now();
        p.window->edit().Undo();
        r.second = Since(u0);
        return r;
    });

    std::printf("Replace All of %zu words (5 -> 7 bytes) in %zu MB, click to count box\n",
                occurrences, replaceMb);
    std::printf("  ours                 %7.3f s   (%ld replaced)\n", replaceAll.first,
                replaceAll.check);
    std::printf("  sed                  %7.3f s   ratio %.2f (goal <= 1.5)\n", sed,
                replaceAll.first / sed);
    std::printf("  its one Undo         %7.3f s   (goal < 2)\n", replaceAll.second);
    std::printf("Find Next over %zu MB, the match at the end\n", findMb);
    std::printf("  ours, Match case off %7.3f s   ratio %.2f (goal <= 2)\n", findFolded.first,
                findFolded.first / grep);
    std::printf("  ours, Match case on  %7.3f s   ratio %.2f\n", findCase.first,
                findCase.first / grep);
    std::printf("  grep -b -o -m1 -F    %7.3f s\n", grep);
    std::printf("  Cyrillic, case off   %7.3f s   ratio %.2f to grep -i (%ld)\n",
                findCyrillic.first, findCyrillic.first / grepCyrillic, findCyrillic.check);
    std::printf("  grep -i of it        %7.3f s\n", grepCyrillic);
    std::printf("Insert Byte of %zu bytes (one line, no wrap)\n", insertBytes);
    std::printf("  ours                 %7.3f s   (%ld bytes), its Undo %.3f s\n", insertByte.first,
                insertByte.check, insertByte.second);
    if (findFolded.check != findCase.check || findCase.check <= 0)
        std::printf("  (the matches differ: %ld and %ld)\n", findFolded.check, findCase.check);
    return 0;
}
