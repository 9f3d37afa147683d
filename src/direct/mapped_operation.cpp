// The mapped-file step of the Direct operations.
#include "direct/mapped_operation.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "direct/file_mapping.h"
#include "transform/complement.h"
#include "transform/halvane.h"
#include "transform/patch.h"
#include "transform/rc4.h"
#include "transform/wipe.h"

namespace vemlo {

DirectArguments::~DirectArguments() {
    WipeBytes(key, sizeof key);
    keySize = 0;
}

void DirectArguments::SetKey(const void* bytes, std::size_t n) {
    keySize = std::min(n, kKeyLimit);
    std::memcpy(key, bytes, keySize);
}

namespace {

bool TakesArguments(DirectOperation op) {
    return op == DirectOperation::kPatch || op == DirectOperation::kRc4 ||
           op == DirectOperation::kHalvane;
}

// Runs each piece through work, calling progress before it (done and total count twice
// the bytes of a change: once to change them, once to write them); false when progress
// asked to stop (honoured only when stopping leaves the file unchanged).
template <typename Work>
bool InPieces(std::span<std::uint8_t> data, bool stoppable, const DirectHooks& hooks, Work work) {
    const std::uint64_t total = stoppable ? data.size() : 2 * std::uint64_t{data.size()};
    for (std::size_t done = 0; done < data.size();) {
        if (hooks.progress && hooks.progress(done, total) && stoppable) return false;
        const std::size_t n = std::min(std::max<std::size_t>(hooks.piece, 1), data.size() - done);
        work(data.subspan(done, n), done + n);
        done += n;
    }
    return true;
}

// Writes the changed view to the disk piece by piece, so that the progress goes on while
// it is written; stops at the first failure, with the last error set. The pages the
// kernel's own write-back wrote meanwhile are not written again.
bool FlushInPieces(std::span<std::uint8_t> data, const DirectHooks& hooks) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t step = std::max((std::max<std::size_t>(hooks.piece, 1) / page) * page, page);
    const std::uint64_t total = 2 * std::uint64_t{data.size()};
    for (std::size_t done = 0; done < data.size(); done += step) {
        if (hooks.progress) hooks.progress(data.size() + done, total);
        const std::size_t n = std::min(step, data.size() - done);
        if (::msync(data.data() + done, n, MS_SYNC) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
    }
    return true;
}

// The engine of op over the whole view; false when it was stopped.
bool RunEngine(DirectOperation op, std::span<std::uint8_t> data, DirectArguments& args,
               const DirectHooks& hooks, DirectOutcome& outcome) {
    switch (op) {
        case DirectOperation::kSha1: {
            Sha1Context context;
            Sha1Init(context);
            const bool whole = InPieces(
                data, true, hooks,
                [&](std::span<std::uint8_t> piece, std::size_t) { Sha1Update(context, piece); });
            Sha1Final(outcome.digest, context);  // also wipes the context
            return whole;
        }
        case DirectOperation::kFlip:
            return InPieces(data, false, hooks,
                            [](std::span<std::uint8_t> piece, std::size_t) { Complement(piece); });
        case DirectOperation::kRc4: {
            Rc4State state;
            Rc4Key(state, {args.key, args.keySize});
            InPieces(data, false, hooks,
                     [&](std::span<std::uint8_t> piece, std::size_t) { Rc4Process(state, piece); });
            WipeBytes(&state, sizeof state);
            return true;
        }
        case DirectOperation::kHalvane: {
            HalvaneState state;
            HalvaneKey(state, {args.key, args.keySize});  // wipes the key as it absorbs it
            InPieces(data, false, hooks, [&](std::span<std::uint8_t> piece, std::size_t) {
                HalvaneProcess(state, piece);
            });
            WipeBytes(&state, sizeof state);
            return true;
        }
        case DirectOperation::kPatch: {
            const std::span<const std::uint8_t> find{args.find, args.patchSize};
            const std::span<const std::uint8_t> replace{args.replace, args.patchSize};
            std::size_t position = 0;
            InPieces(data, false, hooks, [&](std::span<std::uint8_t>, std::size_t limit) {
                outcome.patched += PatchScanPiece(data, find, replace, &position, limit);
            });
            return true;
        }
    }
    return true;
}

}  // namespace

DirectOutcome RunMappedOperation(DirectOperation op, const std::string& path, bool writable,
                                 ErrorReporter& reporter, const DirectHooks& hooks) {
    DirectOutcome outcome;
    FileMapping mapping;
    std::uint64_t size = 0;
    if (!MapWholeFile(mapping, path, &size, writable, reporter)) return outcome;

    DirectArguments args;
    if (TakesArguments(op)) {
        const bool given = hooks.ask && hooks.ask(args);
        const bool usable = op == DirectOperation::kPatch
                                ? args.patchSize > 0 && args.patchSize <= args.kPatchLimit
                                : args.keySize > 0;
        if (!given || !usable) {
            outcome.status = DirectOutcome::kCancelled;
            return outcome;  // the mapping goes with nothing changed
        }
    }
    if (!RunEngine(op, mapping.bytes(), args, hooks, outcome)) {
        outcome.status = DirectOutcome::kCancelled;
        return outcome;
    }
    // Read from a file another program cut short meanwhile: the result is not the file's.
    // (A changing operation learns it from the flush.)
    if (!ChangesFile(op) && MappingWasCut(mapping)) {
        UnmapWholeFile(mapping);
        SetLastError(kErrorFileInvalid);
        outcome.status = DirectOutcome::kFlushFailed;
        return outcome;
    }
    // A failure of the pieces' flush stands even if the whole flush then succeeds.
    const bool flushed = !ChangesFile(op) || FlushInPieces(mapping.bytes(), hooks);
    const std::uint32_t error = GetLastError();
    const bool wholeFlushed = FlushMapping(mapping);
    if (!flushed) SetLastError(error);
    outcome.status = flushed && wholeFlushed ? DirectOutcome::kDone : DirectOutcome::kFlushFailed;
    UnmapWholeFile(mapping);  // keeps the last error of a failed flush
    return outcome;
}

}  // namespace vemlo
