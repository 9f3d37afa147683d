// A file loaded straight into the Edit control's memory (EditControl::LoadFile and the
// component's load under it): the same bytes and the same line index as the same text
// streamed in, whatever falls on the boundaries of its pieces; progress, stops, limits, and
// a file that changes while it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/edit_control.h"
#include "support/edit_access.h"
#include "support/temp_env.h"
#include "vemlo_load.h"

using vemlo::test::SciCall;

namespace vemlo {
namespace {

using Sci = QsciScintillaBase;

// Pieces of a small file are 64 KiB; a large one's are larger multiples of 64 KiB, read
// 256 KiB at a time.
constexpr std::size_t kPiece = 64 * 1024;

// The line starts after the first, as the component counts them: after an LF, and after a
// CR that no LF follows (a CR at the very end too).
std::vector<std::int64_t> LineStartsOf(const std::string& s) {
    std::vector<std::int64_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')))
            starts.push_back(static_cast<std::int64_t>(i + 1));
    return starts;
}

// Bytes heavy in CR, LF, NUL and 0xFF, from a fixed generator.
std::string LineEndBytes(std::size_t n, std::uint32_t seed) {
    std::string s(n, '\0');
    std::uint32_t x = seed;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        const std::uint32_t r = (x >> 16) & 0xFF;
        c = static_cast<char>(r < 40 ? '\r' : r < 80 ? '\n' : r < 90 ? '\0' : r < 100 ? '\xFF' : r);
    }
    return s;
}

// `size` bytes of 'x' with line ends placed on both sides of every multiple of 64 KiB (where
// pieces and reads begin), in turn: CR | LF, CR | x, x | CR, LF | x, CR LF | x, x | LF.
std::string LineEndsOnBoundaries(std::size_t size) {
    std::string s(size, 'x');
    int k = 0;
    for (std::size_t at = kPiece; at + 1 < size; at += kPiece, ++k) {
        switch (k % 6) {
            case 0:
                s[at - 1] = '\r', s[at] = '\n';
                break;
            case 1:
                s[at - 1] = '\r';
                break;
            case 2:
                s[at] = '\r';
                break;
            case 3:
                s[at - 1] = '\n';
                break;
            case 4:
                s[at - 2] = '\r', s[at - 1] = '\n';
                break;
            case 5:
                s[at] = '\n';
                break;
        }
    }
    return s;
}

class FileDescriptor {
  public:
    explicit FileDescriptor(const std::string& path, int flags = O_RDONLY)
        : fd_(open(path.c_str(), flags | O_CLOEXEC)) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The rest of a file from the descriptor's offset, as the program's load reads it.
EditControl::ReadChunk ReadRest(int fd) {
    return [fd](char* buffer, int wanted, int* got) {
        const ssize_t n = read(fd, buffer, static_cast<std::size_t>(wanted));
        if (n < 0) return 1;
        *got = static_cast<int>(n);
        return 0;
    };
}

struct Loaded {
    int result = 0;
    std::vector<std::int64_t> steps;  // what the step was told
};

Loaded Load(EditControl& edit, const std::string& path, std::int64_t size,
            const std::function<bool(std::int64_t)>& step = {}) {
    FileDescriptor fd(path);
    EXPECT_GE(fd.get(), 0) << path;
    Loaded l;
    l.result = edit.LoadFile(
        fd.get(), size,
        [&](std::int64_t done) {
            l.steps.push_back(done);
            return step ? step(done) : false;
        },
        ReadRest(fd.get()));
    return l;
}

// The control holds exactly `bytes`, and its line index is the one the component makes for
// them streamed in the old way, 4000 bytes at a time (which also splits CR LF pairs).
void ExpectSameAsStreamed(EditControl& edit, const std::string& bytes) {
    ASSERT_EQ(edit.Length(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(edit.TextRange(0, edit.Length()) == bytes) << "the bytes differ";
    EditControl streamed;
    std::size_t offset = 0;
    streamed.StreamIn(
        [&](char* buffer, int wanted, int* got) {
            const std::size_t n = std::min(
                {static_cast<std::size_t>(wanted), std::size_t{4000}, bytes.size() - offset});
            std::copy_n(bytes.data() + offset, n, buffer);
            offset += n;
            *got = static_cast<int>(n);
            return 0;
        },
        false, static_cast<std::int64_t>(bytes.size()));
    const long lines = SciCall(edit, Sci::SCI_GETLINECOUNT);
    ASSERT_EQ(lines, SciCall(streamed, Sci::SCI_GETLINECOUNT));
    const std::vector<std::int64_t> starts = LineStartsOf(bytes);
    ASSERT_EQ(lines, static_cast<long>(starts.size()) + 1);
    EXPECT_EQ(SciCall(edit, Sci::SCI_POSITIONFROMLINE, 0), 0);
    int wrong = 0;
    for (long line = 1; line < lines && wrong < 5; ++line) {
        const long at = SciCall(edit, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        if (at != SciCall(streamed, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) ||
            at != starts[static_cast<std::size_t>(line - 1)]) {
            ADD_FAILURE() << "line " << line << " starts at " << at << ", not "
                          << starts[static_cast<std::size_t>(line - 1)];
            ++wrong;
        }
    }
    // Past the last line: the end of the text.
    EXPECT_EQ(SciCall(edit, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines)),
              static_cast<long>(bytes.size()));
    EXPECT_EQ(SciCall(edit, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines + 1)), -1);
}

std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

TEST(EditControlLoad, BytesAndLineStartsAreThoseOfTheTextStreamedIn) {
    test::TempEnv env(test::TempEnv::Kind::kFolder);
    const std::string x(kPiece - 1, 'x');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"no line end", "abc"},
        {"only a CR", "\r"},
        {"only an LF", "\n"},
        {"CR LF", "\r\n"},
        {"a lone CR at the end", "abc\r"},
        {"only line ends", "\r\n\r\r\n\n\n\r\r\r\n\n\r"},
        {"every byte value", AllBytes() + AllBytes()},
        {"NUL and 0xFF lines", std::string("\0\xFF\r\n\xFF\0\r\0\n\xFF", 10)},
        {"CR LF across two pieces", x + "\r\n" + x + "\r" + std::string(kPiece, '\n')},
        {"a CR ending a piece, no LF after", x + "\ry" + x},
        {"an LF ending a piece", x + "\n" + x},
        {"a CR ending the file at a piece's end", x + "\r"},
        {"CR LF ending the file across pieces", x + "\r\n"},
        {"one piece less a byte", LineEndBytes(kPiece - 1, 1)},
        {"one piece", LineEndBytes(kPiece, 2)},
        {"one piece and a byte", LineEndBytes(kPiece + 1, 3)},
        {"two pieces less a byte", LineEndBytes(2 * kPiece - 1, 4)},
        {"many pieces of line ends", LineEndBytes(37 * kPiece + 5, 5)},
        {"line ends on every boundary", LineEndsOnBoundaries(40 * kPiece + 3)},
        {"only line ends, many pieces", std::string(9 * kPiece + 1, '\r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = env.WriteFile("file", c.bytes);
        EditControl edit;
        const Loaded l = Load(edit, path, static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(l.result, 0);
        ExpectSameAsStreamed(edit, c.bytes);
        EXPECT_FALSE(SciCall(edit, Sci::SCI_CANUNDO)) << "a load leaves nothing to undo";
        EXPECT_FALSE(SciCall(edit, Sci::SCI_GETMODIFY));
    }
}

// Large files have pieces of several 64 KiB, each read 256 KiB at a time: line ends across
// the reads inside a piece and across pieces.
TEST(EditControlLoad, LineEndsAcrossTheReadsOfALargeFile) {
    test::TempEnv env(test::TempEnv::Kind::kFolder);
    const std::string bytes = LineEndsOnBoundaries((std::size_t{70} << 20) + 17);
    const std::string path = env.WriteFile("large", bytes);
    EditControl edit;
    const Loaded l = Load(edit, path, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(l.result, 0);
    ExpectSameAsStreamed(edit, bytes);
    ASSERT_FALSE(l.steps.empty());
    EXPECT_EQ(l.steps.back(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_LE(l.steps.size(), 256u + 1) << "pieces of several 64 KiB";
}

// The progress is told once a piece, with the bytes read so far; a stop keeps the run of
// whole pieces from the start, and the step hears nothing after it.
void ExpectEachPieceToldAndStopsKeepingTheFirst(const std::string& bytes, std::size_t pieces) {
    test::TempEnv env(test::TempEnv::Kind::kFolder);
    const std::string path = env.WriteFile("file", bytes);
    {
        EditControl edit;
        const Loaded l = Load(edit, path, static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(l.result, 0);
        ASSERT_EQ(l.steps.size(), pieces) << "one step a piece";
        for (std::size_t i = 1; i < l.steps.size(); ++i)
            EXPECT_EQ(l.steps[i], l.steps[i - 1] + static_cast<std::int64_t>(kPiece));
        EXPECT_EQ(l.steps.back(), static_cast<std::int64_t>(bytes.size()));
    }
    for (const int stopAt : {1, 3, 10}) {
        SCOPED_TRACE("stopped at step " + std::to_string(stopAt));
        EditControl edit;
        const Loaded l = Load(edit, path, static_cast<std::int64_t>(bytes.size()),
                              [&, calls = 0](std::int64_t) mutable { return ++calls == stopAt; });
        EXPECT_EQ(l.result, 1);
        EXPECT_EQ(l.steps.size(), static_cast<std::size_t>(stopAt));
        const std::int64_t kept = edit.Length();
        EXPECT_GE(kept, stopAt * static_cast<std::int64_t>(kPiece));
        EXPECT_LT(kept, static_cast<std::int64_t>(bytes.size())) << "reading went on";
        EXPECT_EQ(kept % static_cast<std::int64_t>(kPiece), 0) << "whole pieces";
        ExpectSameAsStreamed(edit, bytes.substr(0, static_cast<std::size_t>(kept)));
    }
}

// The same with two reading threads and with eight (on a machine with as many cores).
TEST(EditControlLoad, EachPieceIsToldAndAStopKeepsTheFirstPieces) {
    for (const std::size_t pieces : {64, 256}) {
        SCOPED_TRACE(std::to_string(pieces) + " pieces");
        const std::string bytes = LineEndBytes(pieces * kPiece, 7);
        EXPECT_EQ(
            qsci::ReadingThreads(static_cast<std::int64_t>(bytes.size()), 16),
            std::min<int>(static_cast<int>(pieces / 32),
                          static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))));
        ExpectEachPieceToldAndStopsKeepingTheFirst(bytes, pieces);
    }
}

// A thread a core, but none for less than 2 MiB, nor more than asked for or than there are
// pieces: a small file starts no more threads than it needs.
TEST(EditControlLoad, TheReadingThreadsGrowWithTheFileAndStopAtTheCores) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    constexpr std::int64_t kMiB = std::int64_t{1} << 20;
    const struct {
        std::int64_t size;
        int most;
        int threads;
    } cases[] = {
        {0, 16, 1},
        {1, 16, 1},
        {2 * kMiB - 1, 16, 1},
        {2 * kMiB, 16, 1},
        {4 * kMiB, 16, std::min(2, cores)},
        {40 * kMiB + 1, 16, std::min(16, cores)},
        {9 * kMiB, 16, std::min(4, cores)},
        {std::int64_t{1} << 30, 16, std::min(16, cores)},
        {std::int64_t{1} << 33, 16, std::min(16, cores)},
        {std::int64_t{1} << 30, 3, std::min(3, cores)},
        {std::int64_t{1} << 30, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qsci::ReadingThreads(c.size, c.most), c.threads)
            << c.size << " bytes, at most " << c.most;
}

// A file that grows while it is read is read to its end; one that shrinks keeps what was
// read of it, its first bytes, and nothing past them.
TEST(EditControlLoad, AFileThatChangesWhileItIsReadEndsWell) {
    test::TempEnv env(test::TempEnv::Kind::kFolder);
    const std::string bytes = LineEndBytes(40 * kPiece + 123, 9);
    {
        const std::string path = env.WriteFile("grows", bytes);
        const std::string more = "\r\nadded while the file was read\r";
        EditControl edit;
        const Loaded l = Load(edit, path, static_cast<std::int64_t>(bytes.size()),
                              [&, once = true](std::int64_t) mutable {
                                  if (once) {
                                      FileDescriptor out(path, O_WRONLY | O_APPEND);
                                      EXPECT_EQ(write(out.get(), more.data(), more.size()),
                                                static_cast<ssize_t>(more.size()));
                                  }
                                  once = false;
                                  return false;
                              });
        EXPECT_EQ(l.result, 0);
        ExpectSameAsStreamed(edit, bytes + more);
    }
    {
        const std::string path = env.WriteFile("shrinks", bytes);
        EditControl edit;
        const Loaded l = Load(edit, path, static_cast<std::int64_t>(bytes.size()),
                              [&, once = true](std::int64_t) mutable {
                                  if (once) {
                                      EXPECT_EQ(truncate(path.c_str(), 3 * kPiece + 5), 0);
                                  }
                                  once = false;
                                  return false;
                              });
        EXPECT_EQ(l.result, 0);
        const std::int64_t kept = edit.Length();
        EXPECT_GE(kept, static_cast<std::int64_t>(3 * kPiece + 5));
        // No more than 32 pieces are read ahead of the step: the end came short.
        EXPECT_LT(kept, static_cast<std::int64_t>(bytes.size()));
        ExpectSameAsStreamed(edit, bytes.substr(0, static_cast<std::size_t>(kept)));
    }
}

// Past the text limit the load keeps what fits, ends with kStreamOutOfSpace and raises
// OutOfSpace once, as a stream-in does.
TEST(EditControlLoad, TheTextLimitKeepsWhatFits) {
    test::TempEnv env(test::TempEnv::Kind::kFolder);
    const std::string path = env.WriteFile("file", "0123456789\r\nabcdefghijklmno");
    EditControl edit;
    edit.SetTextLimit(10);
    int outOfSpace = 0;
    QObject::connect(&edit, &EditControl::OutOfSpace, [&] { ++outOfSpace; });
    const Loaded l = Load(edit, path, 27);
    EXPECT_EQ(l.result, EditControl::kStreamOutOfSpace);
    EXPECT_EQ(edit.TextRange(0, -1), "0123456789");
    EXPECT_EQ(outOfSpace, 1);
}

// The component's load itself: a line index that may not grow past a size keeps the whole
// pieces whose lines fit; a document it cannot fill that way is left alone.
TEST(EditControlLoad, TheComponentKeepsThePiecesWhoseLinesFit) {
    test::TempEnv env(test::TempEnv::Kind::kFolder);
    // Four pieces of 64 KiB, each with 1000 lines.
    std::string bytes;
    for (int piece = 0; piece < 4; ++piece) {
        std::string p(kPiece, 'x');
        for (int line = 1; line <= 1000; ++line) p[static_cast<std::size_t>(line) * 60] = '\n';
        bytes += p;
    }
    const std::string path = env.WriteFile("file", bytes);
    FileDescriptor fd(path);
    {
        EditControl edit;
        SciCall(edit, Sci::SCI_SETUNDOCOLLECTION, 0);
        qsci::FileLoad load;
        load.fd = fd.get();
        load.size = static_cast<std::int64_t>(bytes.size());
        load.lineIndexMost = 2500 * 8;  // two pieces' lines and a half
        SciCall(edit, qsci::kLoadFile, 0, reinterpret_cast<long>(&load));
        EXPECT_FALSE(load.refused);
        EXPECT_TRUE(load.truncated);
        EXPECT_EQ(load.loaded, static_cast<std::int64_t>(2 * kPiece));
        ExpectSameAsStreamed(edit, bytes.substr(0, 2 * kPiece));
    }
    {
        EditControl edit;  // collecting undo: the load would leave no record to undo
        qsci::FileLoad load;
        load.fd = fd.get();
        load.size = static_cast<std::int64_t>(bytes.size());
        SciCall(edit, qsci::kLoadFile, 0, reinterpret_cast<long>(&load));
        EXPECT_TRUE(load.refused);
        EXPECT_EQ(load.loaded, 0);
        EXPECT_EQ(edit.Length(), 0);
    }
}

// The scans for line ends, against the plain definition, at every offset and length that
// puts a line end on either side of a sixteen-byte step.
TEST(EditControlLoad, LineEndScansMatchTheirDefinition) {
    const std::string s = LineEndBytes(300, 11) + "\r" + LineEndBytes(40, 12) + "\r\n\r";
    for (std::size_t from = 0; from < 40; ++from) {
        for (std::size_t n = 0; from + n <= s.size(); n += (n < 80 ? 1 : 37)) {
            const std::string part = s.substr(from, n);
            const std::vector<std::int64_t> want = LineStartsOf(part);
            // The count leaves out the last byte, which has nothing after it.
            const std::int64_t counted =
                static_cast<std::int64_t>(want.size()) -
                (n > 0 && (part.back() == '\n' || part.back() == '\r') ? 1 : 0);
            ASSERT_EQ(qsci::CountLineStarts(part.data(), static_cast<std::int64_t>(n)), counted)
                << "from " << from << ", " << n << " bytes";
            std::vector<std::int64_t> found(n + 1, -1);
            const std::int64_t written =
                qsci::FindLineStarts(part.data(), 0, static_cast<std::int64_t>(n),
                                     static_cast<std::int64_t>(n), found.data());
            found.resize(static_cast<std::size_t>(written));
            ASSERT_EQ(found, want) << "from " << from << ", " << n << " bytes";
        }
    }
}

}  // namespace
}  // namespace vemlo
