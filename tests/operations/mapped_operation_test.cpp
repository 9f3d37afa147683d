// The mapped-file step: every operation in pieces gives what its engine gives over the whole
// buffer (matches and keystreams across piece ends), arguments come only after the file is
// held, a cancel leaves the file as it was, and only Sha1 stops when asked.
#include "operations/mapped_operation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "support/fault_fs.h"
#include "support/recording_reporter.h"
#include "support/temp_env.h"
#include "sys/file_mapping.h"
#include "transform/complement.h"
#include "transform/halvane.h"
#include "transform/patch.h"
#include "transform/rc4.h"

namespace vemlo {
namespace {

// The view is writable and borrows the string's own buffer, so the engines change the string in
// place. The string must outlive the view and must not be resized while it is in use.
std::span<std::uint8_t> Span(std::string& s) {
    return {reinterpret_cast<std::uint8_t*>(s.data()), s.size()};
}

// The fixed seed gives the same text in each run. With four letters to draw from, a given
// three-byte sequence starts at about one position in 64, so 1000 characters hold roughly 15
// matches for the patch test, many enough to meet piece ends.
std::string RandomText(std::size_t n) {
    std::mt19937 rng(5);
    std::string s(n, 0);
    for (auto& c : s) c = "ab\r\n"[rng() % 4];
    return s;
}

// Google Test builds a new fixture for each test, so a check that the reporter's texts are empty
// covers the whole of one test and nothing from another.
class MappedOperationTest : public ::testing::Test {
  protected:
    test::TempEnv env;
    test::RecordingReporter reporter;  // records the reports as the program's boxes
};

TEST_F(MappedOperationTest, InPiecesEachOperationEqualsItsEngineOverTheWholeBuffer) {
    const std::string initial = RandomText(1000);
    std::string key = "Pass phrase";
    const std::uint8_t find[] = {'\r', '\n', 'a'}, replace[] = {'X', 'Y', 'Z'};

    // The expected results come from the engines run once over copies in memory; the initial text
    // stays untouched because it is written to the file again for each run.
    std::string rc4 = initial, halvane = initial, flip = initial, patched = initial;
    Rc4WithKey(Span(rc4), {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
    // The engine takes a writable view of its key, so it gets a copy. The original key is needed
    // unchanged by the ask hook below.
    std::string halvaneKey = key;
    HalvaneWithKey(Span(halvane), Span(halvaneKey));
    Complement(Span(flip));
    const std::uint64_t count = PatchScan(Span(patched), find, replace);
    // Without enough matches the patch case could pass while proving nothing about matches cut by
    // a piece end.
    ASSERT_GT(count, 10u);

    const struct {
        DirectOperation op;
        const std::string& expected;
    } cases[] = {{DirectOperation::kRc4, rc4},
                 {DirectOperation::kHalvane, halvane},
                 {DirectOperation::kFlip, flip},
                 {DirectOperation::kPatch, patched}};
    for (const auto& c : cases) {
        // Pieces of 1 and 2 bytes are shorter than the three-byte pattern, so no match fits in one
        // piece. 7 does not divide 1000 and leaves a last piece of 6 bytes, and 4096 takes the
        // file in a single piece.
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(c.op) << " in pieces of " << piece);
            // A run changes the file itself, so it is written anew for each piece size; otherwise
            // the second run would start from the first one's result.
            const std::string path = env.WriteFile("data.bin", initial);
            DirectHooks hooks;
            hooks.piece = piece;
            std::uint64_t lastDone = 0, calls = 0;
            hooks.progress = [&](std::uint64_t done, std::uint64_t total) {
                EXPECT_EQ(total, initial.size());
                EXPECT_LT(done, total);
                // The first call may report 0 bytes done, which is why it is exempt; after that
                // the count must grow strictly. It stays below the total, so there is no closing
                // call at 100 percent.
                EXPECT_TRUE(calls == 0 || done > lastDone);
                lastDone = done;
                ++calls;
                return false;
            };
            // One hook serves all four operations, so it fills in the key as well as the pattern,
            // whichever of them the operation uses.
            hooks.ask = [&](DirectArguments& args) {
                args.SetKey(key.data(), key.size());
                std::copy(find, find + 3, args.find);
                std::copy(replace, replace + 3, args.replace);
                args.patchSize = 3;
                return true;
            };
            const DirectOutcome outcome = RunMappedOperation(c.op, path, true, reporter, hooks);
            EXPECT_EQ(outcome.status, DirectOutcome::kDone);
            // The division rounds up, one call for each piece, a short last one included: for
            // pieces of 7 it is (1000 + 6) / 7 = 143, for 4096 it is 1.
            EXPECT_EQ(calls, (initial.size() + piece - 1) / piece);
            EXPECT_TRUE(test::TempEnv::ReadFile(path) == c.expected);
            if (c.op == DirectOperation::kPatch) {
                EXPECT_EQ(outcome.patched, count);
            }
        }
    }
    EXPECT_TRUE(reporter.texts.empty());
}

TEST_F(MappedOperationTest, Sha1InPiecesIsTheDigestOfTheFileAndChangesNothing) {
    const std::string data = RandomText(3000);
    const std::string path = env.WriteFile("data.bin", data);
    // A piece of 64 bytes is exactly one SHA-1 block, whereas pieces of 1 and 1000 bytes end
    // inside a block, so the digest has to carry a partly filled block from piece to piece. One
    // file serves all the runs because none may change it.
    for (std::size_t piece : {std::size_t{1}, std::size_t{64}, std::size_t{1000}, kDirectPiece}) {
        DirectHooks hooks;
        hooks.piece = piece;
        const DirectOutcome outcome =
            RunMappedOperation(DirectOperation::kSha1, path, false, reporter, hooks);
        ASSERT_EQ(outcome.status, DirectOutcome::kDone);
        EXPECT_EQ(outcome.digest,
                  Sha1Of({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}))
            << piece;
    }
    EXPECT_TRUE(test::TempEnv::ReadFile(path) == data);
}

TEST_F(MappedOperationTest, OnlySha1StopsWhenTheProgressAsks) {
    const std::string data = RandomText(100);
    for (const DirectOperation op : {DirectOperation::kSha1, DirectOperation::kFlip}) {
        const std::string path = env.WriteFile("data.bin", data);
        DirectHooks hooks;
        hooks.piece = 10;
        int calls = 0;
        // The hook asks to stop from its second call on. 100 bytes in pieces of 10 would make ten
        // calls, so the number of calls shows whether the request was obeyed: 2 for Sha1, 10 for
        // the change.
        hooks.progress = [&](std::uint64_t, std::uint64_t) { return ++calls >= 2; };
        const DirectOutcome outcome = RunMappedOperation(op, path, true, reporter, hooks);
        if (op == DirectOperation::kSha1) {
            EXPECT_EQ(outcome.status, DirectOutcome::kCancelled);
            EXPECT_EQ(calls, 2);
        } else {
            EXPECT_EQ(outcome.status, DirectOutcome::kDone) << "a change runs to its end";
            EXPECT_EQ(calls, 10);
            std::string flipped = data;
            Complement(Span(flipped));
            EXPECT_TRUE(test::TempEnv::ReadFile(path) == flipped);
        }
    }
}

TEST_F(MappedOperationTest, ArgumentsAreAskedWhileTheFileIsHeldAndACancelChangesNothing) {
    const std::string data = "secret data";
    const std::string path = env.WriteFile("data.bin", data);
    for (const DirectOperation op :
         {DirectOperation::kRc4, DirectOperation::kHalvane, DirectOperation::kPatch}) {
        DirectHooks hooks;
        // Reset for each operation, so that the check after the run also fails if the hook was not
        // called at all.
        bool held = false;
        hooks.ask = [&](DirectArguments&) {
            // Another Direct operation cannot have the file meanwhile.
            FileMapping other;
            std::uint64_t size = 0;
            // The refusal expected here goes to a reporter of its own, because the fixture's must
            // still be empty at the end of the test.
            test::RecordingReporter quiet;
            held = MapWholeFile(other, path, &size, false, quiet) == nullptr;
            // Returning false is the cancel; the run must then end without having written
            // anything.
            return false;
        };
        EXPECT_EQ(RunMappedOperation(op, path, true, reporter, hooks).status,
                  DirectOutcome::kCancelled);
        EXPECT_TRUE(held);
        EXPECT_TRUE(test::TempEnv::ReadFile(path) == data);
        // Arguments given but empty are no arguments.
        hooks.ask = [](DirectArguments&) { return true; };
        // Here the hook agrees but leaves the arguments as they came, and the outcome has to be
        // the same as for a cancel.
        EXPECT_EQ(RunMappedOperation(op, path, true, reporter, hooks).status,
                  DirectOutcome::kCancelled);
        EXPECT_TRUE(test::TempEnv::ReadFile(path) == data);
    }
    EXPECT_TRUE(reporter.texts.empty());
}

TEST_F(MappedOperationTest, AFileCutAfterTheEnginePassedIsReportedAsChanged) {
    // The run's last piece is when another program cuts the file to half: the pages written
    // before stay mapped, so nothing faults, but the result is not the file any more.
    const std::string data = RandomText(1000);
    for (const DirectOperation op : {DirectOperation::kFlip, DirectOperation::kRc4}) {
        const std::string path = env.WriteFile("data.bin", data);
        DirectHooks hooks;
        hooks.piece = 100;
        // The key is there for Rc4, which would otherwise end as cancelled before reaching the
        // first piece.
        hooks.ask = [](DirectArguments& args) {
            args.SetKey("key", 3);
            return true;
        };
        hooks.progress = [&](std::uint64_t done, std::uint64_t) {
            // With 1000 bytes in pieces of 100, 900 bytes are done when the tenth and last piece
            // is announced, so the cut to 500 bytes falls within the part already passed.
            if (done == 900) {
                EXPECT_EQ(::truncate(path.c_str(), 500), 0);
            }
            return false;
        };
        const DirectOutcome outcome = RunMappedOperation(op, path, true, reporter, hooks);
        // The engine got to its end, yet the outcome must not be kDone; the last error then
        // carries the reason shown to the user.
        EXPECT_EQ(outcome.status, DirectOutcome::kFlushFailed);
        EXPECT_EQ(SystemErrorText(GetLastError()),
                  "The file was changed by another program during the operation.");
    }
}

TEST_F(MappedOperationTest, AFullDiskRefusesBeforeAByteChangesAndBlamesNoOtherProgram) {
    test::SmallFileSystem fs(env.work() + "/small", std::size_t{8} << 20, 64);
    // Mounting needs rights that some machines do not give, so the test is skipped there instead
    // of failing.
    if (!fs.mounted()) GTEST_SKIP() << "no private mount here";
    const std::string path = fs.folder() + "/sparse.bin";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Growing the file with ftruncate stores no data, so a file of 32 MiB can exist on a file
    // system of 8 MiB. Writing its pages would need blocks that the disk does not have.
    ASSERT_EQ(::ftruncate(fd, std::int64_t{32} << 20), 0);
    ::close(fd);
    bool progressed = false;
    DirectHooks hooks;
    // The assignment is also the value returned, so a single call would be recorded.
    hooks.progress = [&](std::uint64_t, std::uint64_t) { return progressed = true; };
    const DirectOutcome outcome =
        RunMappedOperation(DirectOperation::kFlip, path, true, reporter, hooks);
    EXPECT_EQ(outcome.status, DirectOutcome::kRefused);
    EXPECT_EQ(GetLastError(), kErrorDiskFull);
    EXPECT_FALSE(progressed) << "not a byte was changed";
    // Holes read as zero bytes, so an untouched file equals 32 MiB of zeros; a flipped byte would
    // read as 0xFF.
    EXPECT_TRUE(test::TempEnv::ReadFile(path) == std::string(std::size_t{32} << 20, '\0'));
}

TEST_F(MappedOperationTest, AFileThatCannotBeMappedIsReportedAndNothingIsAsked) {
    const std::string empty = env.WriteFile("empty", "");
    DirectHooks hooks;
    bool asked = false;
    // The hook would agree if it were called, so the flag staying false shows that the mapping
    // failed before any question.
    hooks.ask = [&](DirectArguments&) { return asked = true; };
    EXPECT_EQ(RunMappedOperation(DirectOperation::kRc4, empty, true, reporter, hooks).status,
              DirectOutcome::kNotMapped);
    EXPECT_FALSE(asked);
    // An empty file cannot be mapped, and the report is one text: the system's message, a line
    // break, then the path.
    EXPECT_EQ(reporter.texts,
              std::vector<std::string>{SystemErrorText(kErrorInvalidData) + "\n" + empty});
}

}  // namespace
}  // namespace vemlo
