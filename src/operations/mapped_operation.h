// The Direct operations over a whole mapped file, shared by the editor's Direct menu and
// vemlo-tool: map the file unshared, ask for the arguments once it is held, reserve the
// file's blocks, run one engine over the view in pieces (so that a long run can show how far
// it is), flush the view and release it. A run that changes the file keeps a journal in the
// recovery folder (direct/direct_journal.h) from before its first byte changes until its last
// is on the disk; the next run on a file whose journal is there is told, and can complete
// the earlier run or undo the part done, never apply it twice. Nothing here asks the user or
// shows a result: the caller does both, through the hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "sys/errors.h"
#include "transform/sha1.h"

namespace vemlo {

enum class DirectOperation { kSha1, kPatch, kFlip, kRc4, kHalvane };

// Whether the operation changes the file (every one but Sha1). A change is never stopped
// half-way: a half-flipped or half-encrypted file is worse than a finished one.
constexpr bool ChangesFile(DirectOperation op) {
    return op != DirectOperation::kSha1;
}

// What an operation takes once the file is mapped: the passphrase of Rc4 and Halvane, or
// Patch's two byte strings. Wiped when it goes.
struct DirectArguments {
    static constexpr std::size_t kKeyLimit = 32, kPatchLimit = 16;
    std::uint8_t key[kKeyLimit] = {};
    std::size_t keySize = 0;
    std::uint8_t find[kPatchLimit] = {};
    std::uint8_t replace[kPatchLimit] = {};
    std::size_t patchSize = 0;

    DirectArguments() = default;
    ~DirectArguments();
    DirectArguments(const DirectArguments&) = delete;
    DirectArguments& operator=(const DirectArguments&) = delete;
    void SetKey(const void* bytes, std::size_t n);  // n is cut at kKeyLimit
};

// The bytes an engine handles between two progress calls.
inline constexpr std::size_t kDirectPiece = std::size_t{16} << 20;

// An earlier run on the file that was interrupted, as its journal tells it.
struct InterruptedRun {
    DirectOperation op = DirectOperation::kFlip;
    bool undoing = false;      // it was the undo of an earlier run (only completing it is offered)
    std::uint64_t offset = 0;  // every byte before it is changed
    bool canUndo = true;       // false for a Patch that replaced more occurrences than kept
};

// What to do about an interrupted run.
enum class Recovery { kComplete, kUndo, kLeave };

// "An earlier operation on this file was interrupted at offset N."
std::string InterruptedRunText(std::uint64_t offset);
// What the operation was, for the question: "Flip", "Rc4", "Halvane" or "Patch", or "Undo of"
// one of them.
std::string InterruptedRunName(const InterruptedRun& run);
// Said when the passphrase typed for an interrupted run is not the one it used.
inline constexpr const char* kWrongPassphraseText =
    "This is not the passphrase of the interrupted operation. The file is left as it is.";

struct DirectHooks {
    // Fills the arguments of Rc4, Halvane and Patch (not called for the others); false
    // when the user cancelled: the file is left unchanged.
    std::function<bool(DirectArguments&)> ask;
    // Told of an interrupted earlier run on the file (a changing operation only); unset,
    // the file is left as it is. The earlier run's operation is the one completed or undone,
    // whatever op was asked for.
    std::function<Recovery(const InterruptedRun&)> interrupted;
    // The passphrase of an interrupted Rc4 or Halvane run, asked again; unset: ask.
    std::function<bool(DirectArguments&)> askAgain;
    // Called before each piece of the work with the bytes done so far; true asks to stop,
    // which only an operation that changes nothing (Sha1) does.
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
    std::size_t piece = kDirectPiece;  // bytes between two progress calls (at least 1)
};

struct DirectOutcome {
    enum Status {
        kDone,
        kNotMapped,        // MapWholeFile failed and reported it
        kCancelled,        // the arguments or the progress were cancelled; the file is unchanged
        kFlushFailed,      // the changes may not all be on the disk; the last error says why
        kRefused,          // nothing changed (no room, no journal); the last error says why
        kWrongPassphrase,  // an interrupted run's passphrase did not match; nothing changed
    } status = kNotMapped;
    // An interrupted earlier run was found; what was done about it (with kDone: completed
    // or undone).
    bool foundInterrupted = false;
    InterruptedRun interrupted;
    Recovery recovery = Recovery::kLeave;
    Sha1Digest digest{};        // Sha1
    std::uint64_t patched = 0;  // Patch: how many occurrences were replaced
};

// Maps path (read/write when writable; every changing operation needs it), runs op over
// the whole file and flushes it. A failed map is reported through reporter; everything
// else comes back in the outcome.
DirectOutcome RunMappedOperation(DirectOperation op, const std::string& path, bool writable,
                                 ErrorReporter& reporter, const DirectHooks& hooks);

}  // namespace vemlo
