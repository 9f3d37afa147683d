// The mapped-file step of the Direct operations.
//
// A changing run goes in journaled pieces: a record of the piece's old bytes (a hash of each
// 4 KiB block, or Patch's offsets in it) is kept in the journal and flushed, the piece is
// changed and written to the disk, then the journal records the offset reached. A kill at
// any moment leaves the file changed exactly up to that offset, but for the one piece whose
// old bytes the record can tell again; so the run can be completed (the
// engines are replayed to the offset: Rc4 skips its keystream, Halvane runs over the changed
// bytes, whose state it gives the same) or undone (Flip, Rc4 and Halvane are their own
// inverse over the part done; Patch puts its find bytes back at the offsets it kept).
#include "operations/mapped_operation.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "operations/direct_journal.h"
#include "operations/operations.h"
#include "sys/fault_point.h"
#include "sys/file_mapping.h"
#include "transform/patch.h"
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

std::string InterruptedRunText(std::uint64_t offset) {
    return "An earlier operation on this file was interrupted at offset " + std::to_string(offset) +
           ".";
}

std::string InterruptedRunName(const InterruptedRun& run) {
    if (run.undoing) {
        InterruptedRun done = run;
        done.undoing = false;
        return "Undo of " + InterruptedRunName(done);
    }
    switch (run.op) {
        case DirectOperation::kFlip:
            return "Flip";
        case DirectOperation::kRc4:
            return "Rc4";
        case DirectOperation::kHalvane:
            return "Halvane";
        case DirectOperation::kPatch:
            return "Patch";
        case DirectOperation::kSha1:
            break;
    }
    return "Sha1";
}

namespace {

bool TakesArguments(DirectOperation op) {
    return op == DirectOperation::kPatch || op == DirectOperation::kRc4 ||
           op == DirectOperation::kHalvane;
}

bool TakesKey(DirectOperation op) {
    return op == DirectOperation::kRc4 || op == DirectOperation::kHalvane;
}

// Runs each piece through work, calling progress before it; false when progress asked to
// stop. Only Sha1 goes this way.
template <typename Work>
bool InPieces(std::span<std::uint8_t> data, const DirectHooks& hooks, Work work) {
    for (std::size_t done = 0; done < data.size();) {
        if (hooks.progress && hooks.progress(done, data.size())) return false;
        const std::size_t n = std::min(std::max<std::size_t>(hooks.piece, 1), data.size() - done);
        work(data.subspan(done, n));
        done += n;
    }
    return true;
}

// The command of the Format operation that is the same engine.
cmd::Id FormatCommandOf(DirectOperation op) {
    switch (op) {
        case DirectOperation::kRc4:
            return cmd::kRc4;
        case DirectOperation::kHalvane:
            return cmd::kHalvane;
        default:
            return cmd::kFlip;
    }
}

// The engine of Flip, Rc4 or Halvane (the operations table's run in pieces, which owns and
// wipes the keyed state), able to start at any offset.
class Engine {
  public:
    Engine(DirectOperation op, const DirectArguments& args) : op_(op) {
        std::uint8_t key[DirectArguments::kKeyLimit];
        std::memcpy(key, args.key, args.keySize);
        ops::PieceInput in;
        in.passphrase = {key, args.keySize};
        // Never refused: a run is started only with a key (Rc4, Halvane) or none (Flip).
        runner_ = ops::StartPieces(*ops::FindOperation(FormatCommandOf(op)), in).runner;
        WipeBytes(key, sizeof key);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Moves the state past bytes already processed (as they are now in the file).
    void Skip(std::span<const std::uint8_t> done) {
        if (op_ == DirectOperation::kFlip) return;
        std::vector<std::uint8_t> scratch(std::min<std::size_t>(done.size(), 1 << 20));
        for (std::size_t at = 0; at < done.size(); at += scratch.size()) {
            const std::size_t n = std::min(scratch.size(), done.size() - at);
            std::memcpy(scratch.data(), done.data() + at, n);
            Process({scratch.data(), n});
        }
        WipeBytes(scratch.data(), scratch.size());
    }
    // Changes the piece in place (these runners need no Output buffer).
    void Process(std::span<std::uint8_t> piece) {
        if (runner_) (void)runner_->Run(piece, {});
    }

  private:
    DirectOperation op_;
    std::unique_ptr<ops::PieceRunner> runner_;
};

// Patch's pass over the bytes from *position, read only: the offsets of the matches that
// start before limit, at most `most` of them; *position moves to where the pass goes on.
void FindMatches(std::span<const std::uint8_t> data, const JournalState& state,
                 std::size_t* position, std::size_t limit, std::size_t most,
                 std::vector<std::uint64_t>& offsets) {
    const std::size_t length = state.patchSize;
    std::size_t p = *position;
    while (p < limit && offsets.size() < most) {
        const void* hit = std::memchr(data.data() + p, state.find[0], limit - p);
        if (!hit) {
            p = limit;
            break;
        }
        p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data.data());
        if (p + length <= data.size() && std::memcmp(data.data() + p, state.find, length) == 0) {
            offsets.push_back(p);
            p += length;
        } else {
            ++p;
        }
    }
    *position = std::max(p, *position);
}

// The blocks a piece's record hashes, and the hash: a fast 64-bit mix of the block's words,
// enough to tell which of a few candidates a block's old bytes were.
constexpr std::size_t kBlock = 4096;

std::uint64_t BlockHash(const std::uint8_t* p, std::size_t n) {
    std::uint64_t h = 0x243F6A8885A308D3ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) {
        h = (h ^ p[i]) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    return h;
}

// The record of a piece of Flip, Rc4 or Halvane: the hash of each block of its old bytes.
std::vector<std::uint8_t> BlockHashes(std::span<const std::uint8_t> old) {
    std::vector<std::uint8_t> record;
    record.reserve((old.size() + kBlock - 1) / kBlock * 8);
    for (std::size_t at = 0; at < old.size(); at += kBlock) {
        const std::uint64_t h = BlockHash(old.data() + at, std::min(kBlock, old.size() - at));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&h);
        record.insert(record.end(), bytes, bytes + 8);
    }
    return record;
}

// Puts back the old bytes of a piece of Flip, Rc4 or Halvane that was cut off half-way. The
// engine stands at the piece's start. Each block holds its old bytes, its new ones, or new
// ones up to some byte and old ones after it (the engine goes forwards): the one whose hash
// the record holds is the old one. False when none is (the record is not this file's).
bool RestoreBlocks(std::span<std::uint8_t> piece, const std::vector<std::uint8_t>& record,
                   Engine& engine) {
    std::vector<std::uint8_t> other(kBlock), candidate(kBlock);
    for (std::size_t at = 0, index = 0; at < piece.size(); at += kBlock, ++index) {
        if ((index + 1) * 8 > record.size()) return false;
        std::uint64_t wanted;
        std::memcpy(&wanted, record.data() + index * 8, 8);
        const std::size_t n = std::min(kBlock, piece.size() - at);
        std::uint8_t* block = piece.data() + at;
        // The other byte of each pair (old for new, new for old), the engine moving on as
        // it would over either.
        std::memcpy(other.data(), block, n);
        engine.Process({other.data(), n});
        if (BlockHash(block, n) == wanted) continue;
        if (BlockHash(other.data(), n) == wanted) {
            std::memcpy(block, other.data(), n);
            continue;
        }
        bool found = false;
        for (std::size_t k = 1; k < n && !found; ++k) {
            std::memcpy(candidate.data(), other.data(), k);
            std::memcpy(candidate.data() + k, block + k, n - k);
            if (BlockHash(candidate.data(), n) == wanted) {
                std::memcpy(block, candidate.data(), n);
                found = true;
            }
        }
        if (!found) return false;
    }
    WipeBytes(other.data(), other.size());
    WipeBytes(candidate.data(), candidate.size());
    return true;
}

std::size_t PageSize() {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// Writes the bytes [from, to) of the view to the disk; false with the last error set (the
// mapping's own report when a page could not be had or the file was cut).
bool WriteRange(const FileMapping& mapping, std::size_t from, std::size_t to) {
    const std::size_t start = from / PageSize() * PageSize();
    const bool ok = to <= start || ::msync(mapping.view() + start, to - start, MS_SYNC) == 0;
    const int err = errno;
    if (MappingWasCut(mapping) || MappingFaulted(mapping)) return FlushMapping(mapping);
    if (!ok) SetLastErrorFromErrno(err);
    return ok;
}

// The journal's piece for a progress piece: at least 1 MiB, a whole number of them.
std::size_t JournalPiece(std::size_t piece) {
    piece = std::max<std::size_t>(piece, 1);
    const std::size_t least = std::size_t{1} << 20;
    return piece >= least ? piece : (least + piece - 1) / piece * piece;
}

// Patch's offsets in flight at most (8 bytes each): a piece with more ends early.
constexpr std::size_t kMatchesInFlight = std::size_t{1} << 16;

// The largest record of a piece.
std::size_t RecordCapacity(std::size_t piece) {
    return std::max((piece + kBlock - 1) / kBlock * 8, kMatchesInFlight * 8);
}

std::span<const std::uint8_t> AsBytes(const std::vector<std::uint64_t>& v) {
    return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(std::uint64_t)};
}

// Runs the operation of the journal over [from, end) in journaled pieces (engine for Flip,
// Rc4 and Halvane; the journal's strings for Patch). False with the last error set when a
// piece could not be kept or written; the journal then still tells the truth.
bool RunPieces(const FileMapping& mapping, std::uint64_t from, std::uint64_t end, Engine* engine,
               DirectJournal& journal, const DirectHooks& hooks, DirectOutcome& outcome) {
    const std::span<std::uint8_t> data = mapping.bytes();
    const JournalState& state = journal.state();
    const bool patch = state.operation == static_cast<std::uint32_t>(DirectOperation::kPatch);
    const std::size_t step = std::max<std::size_t>(hooks.piece, 1);
    const std::size_t piece = JournalPiece(step);
    const std::uint64_t total = end - from;
    std::vector<std::uint64_t> offsets;
    std::size_t position = static_cast<std::size_t>(from);
    while (position < end) {
        const std::size_t begin = position;
        std::size_t pieceEnd =
            static_cast<std::size_t>(std::min<std::uint64_t>(begin + piece, end));
        std::size_t changedEnd = pieceEnd;
        offsets.clear();
        bool kept;
        if (patch) {
            // The matches first, found in the old bytes: they are the piece's record.
            FindMatches(data, state, &position, pieceEnd, kMatchesInFlight, offsets);
            pieceEnd = std::min(pieceEnd, position);
            changedEnd = offsets.empty() ? begin : offsets.back() + state.patchSize;
            kept = journal.BeginPiece(begin, changedEnd - begin, AsBytes(offsets));
        } else {
            kept = journal.BeginPiece(begin, pieceEnd - begin,
                                      BlockHashes(data.subspan(begin, pieceEnd - begin)));
        }
        if (!kept) return false;
        std::size_t applied = 0;  // Patch: offsets replaced so far
        std::size_t at = begin;   // the others: bytes changed so far
        for (std::size_t s = begin; s < pieceEnd; s += step) {
            if (hooks.progress) hooks.progress(s - from, total);
            const std::size_t limit = std::min(s + step, pieceEnd);
            const std::size_t half = s + (limit - s) / 2;
            // In two halves, so that a test can stop it in the middle of a piece.
            for (const std::size_t upTo : {half, limit}) {
                if (patch) {
                    for (; applied < offsets.size() && offsets[applied] < upTo; ++applied)
                        std::memcpy(data.data() + offsets[applied], state.replace, state.patchSize);
                } else if (upTo > at) {
                    engine->Process(data.subspan(at, upTo - at));
                    at = upTo;
                }
                FaultPoint("direct-write");
            }
        }
        if (patch) {
            for (; applied < offsets.size(); ++applied)
                std::memcpy(data.data() + offsets[applied], state.replace, state.patchSize);
            outcome.patched += offsets.size();
        } else {
            position = pieceEnd;
        }
        if (!WriteRange(mapping, begin, changedEnd)) return false;
        if (!journal.EndPiece(position, offsets)) return false;
    }
    return true;
}

// Puts Patch's find bytes back at the offsets it kept, and writes them.
bool UndoPatch(const FileMapping& mapping, const DirectJournal& journal) {
    std::vector<std::uint64_t> offsets;
    const JournalState& state = journal.state();
    if (!journal.ReadPatchOffsets(offsets)) {
        SetLastError(kErrorInvalidData);
        return false;
    }
    // Idempotent: an undo cut off is done again whole.
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        if (i == offsets.size() / 2) FaultPoint("direct-write");
        if (offsets[i] + state.patchSize <= mapping.size())
            std::memcpy(mapping.view() + offsets[i], state.find, state.patchSize);
    }
    return FlushMapping(mapping);
}

// Reserves the blocks of a file with holes (a sparse file), so that no page of it can fail
// for want of room half-way; a file already cut short by another program is refused here.
bool ReserveBlocks(const FileMapping& mapping) {
    struct stat st;
    if (::fstat(mapping.fd(), &st) != 0 ||
        static_cast<std::uint64_t>(st.st_size) != mapping.size()) {
        SetLastError(kErrorFileInvalid);
        return false;
    }
    // A file without holes has its blocks already (and reserving them would still touch its
    // time: a run that changes nothing must not).
    if (static_cast<std::uint64_t>(st.st_blocks) * 512 >= mapping.size()) return true;
    int rc;
    do {
        // Within the file's size; never making it longer.
        rc = ::fallocate(mapping.fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(mapping.size()));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return true;
    SetLastErrorFromErrno();
    return false;
}

// The changes are on the disk and the file is still the size it was: another program that
// cut it after the engine had passed has spoilt the result.
bool FinishRun(const FileMapping& mapping) {
    if (!FlushMapping(mapping)) return false;
    struct stat st;
    if (::fstat(mapping.fd(), &st) != 0 ||
        static_cast<std::uint64_t>(st.st_size) != mapping.size()) {
        SetLastError(kErrorFileInvalid);
        return false;
    }
    return true;
}

// After a failed run: a file another program cut short is no longer the one the journal
// describes, so the journal goes; any other failure keeps it for the next run.
void KeepJournalIfUsable(DirectJournal& journal) {
    const std::uint32_t error = GetLastError();
    if (error == kErrorFileInvalid) journal.Remove();
    SetLastError(error);
}

// The earlier run of the journal, completed or undone as the hooks say.
void Recover(const FileMapping& mapping, DirectJournal& journal, const DirectHooks& hooks,
             DirectOutcome& outcome) {
    const JournalState& state = journal.state();
    const bool undoing = state.undoing != 0;
    InterruptedRun& run = outcome.interrupted;
    run.op = static_cast<DirectOperation>(state.operation);
    run.undoing = undoing;
    run.offset = state.pieceLength > 0 ? state.pieceOffset : state.done;
    run.canUndo = !undoing && !(run.op == DirectOperation::kPatch && state.patchListFull);
    outcome.foundInterrupted = true;
    outcome.status = DirectOutcome::kCancelled;
    const Recovery choice = hooks.interrupted ? hooks.interrupted(run) : Recovery::kLeave;
    if (choice == Recovery::kLeave || (choice == Recovery::kUndo && !run.canUndo)) return;

    DirectArguments args;
    if (TakesKey(run.op)) {
        const auto& ask = hooks.askAgain ? hooks.askAgain : hooks.ask;
        if (!ask || !ask(args) || args.keySize == 0) return;
        if (!PassphraseMatches(state, {args.key, args.keySize})) {
            outcome.status = DirectOutcome::kWrongPassphrase;
            return;
        }
    }
    if (!ReserveBlocks(mapping)) {
        outcome.status = DirectOutcome::kRefused;
        return;
    }
    outcome.status = DirectOutcome::kFlushFailed;
    // The piece in flight goes back to its old bytes: the file is then changed exactly up to
    // the offset. (A record that is not whole was never used: that piece was untouched.)
    std::vector<std::uint8_t> record;
    if (state.pieceLength > 0 && state.pieceOffset + state.pieceLength <= mapping.size() &&
        journal.ReadPiece(record)) {
        const auto piece = mapping.bytes().subspan(static_cast<std::size_t>(state.pieceOffset),
                                                   static_cast<std::size_t>(state.pieceLength));
        if (run.op == DirectOperation::kPatch) {
            for (std::size_t i = 0; i + 8 <= record.size(); i += 8) {
                std::uint64_t at;
                std::memcpy(&at, record.data() + i, 8);
                if (at + state.patchSize <= mapping.size())
                    std::memcpy(mapping.view() + at, state.find, state.patchSize);
            }
        } else {
            Engine engine(run.op, args);
            engine.Skip(mapping.bytes().first(static_cast<std::size_t>(state.pieceOffset)));
            if (!RestoreBlocks(piece, record, engine)) {
                SetLastError(kErrorInvalidData);
                outcome.status = DirectOutcome::kRefused;
                return;
            }
        }
        if (!WriteRange(mapping, static_cast<std::size_t>(state.pieceOffset),
                        static_cast<std::size_t>(state.pieceOffset + state.pieceLength)))
            return;
    }
    const std::uint64_t reached = run.offset;
    if (!journal.EndPiece(reached)) return;

    bool ok;
    const bool patch = run.op == DirectOperation::kPatch;
    if (patch && (undoing || choice == Recovery::kUndo)) {
        // Patch's find bytes back at its offsets (again, after an undo that was cut off).
        JournalState next = state;
        next.undoing = 1;
        ok = journal.Restart(next) && UndoPatch(mapping, journal);
    } else if (choice == Recovery::kUndo) {
        // Over the part done the operation is its own inverse: run it again from the start.
        // The journal then describes that undo, which can only be completed.
        JournalState next = state;
        next.undoing = 1;
        next.end = reached;
        next.done = 0;
        Engine engine(run.op, args);
        ok = journal.Restart(next) &&
             RunPieces(mapping, 0, reached, &engine, journal, hooks, outcome);
    } else {
        Engine engine(run.op, args);
        engine.Skip(mapping.bytes().first(static_cast<std::size_t>(reached)));
        ok = RunPieces(mapping, reached, state.end, &engine, journal, hooks, outcome);
    }
    if (!ok || !FinishRun(mapping)) return KeepJournalIfUsable(journal);
    journal.Remove();
    outcome.recovery = choice;
    outcome.status = DirectOutcome::kDone;
}

// A new changing run over the whole file.
void RunChange(DirectOperation op, const FileMapping& mapping, const DirectArguments& args,
               const DirectHooks& hooks, DirectOutcome& outcome) {
    outcome.status = DirectOutcome::kRefused;
    if (!ReserveBlocks(mapping)) return;
    JournalState state;
    state.operation = static_cast<std::uint32_t>(op);
    state.size = mapping.size();
    state.end = mapping.size();
    if (TakesKey(op) && !HashPassphrase(state, {args.key, args.keySize})) return;
    if (op == DirectOperation::kPatch) {
        std::memcpy(state.find, args.find, args.patchSize);
        std::memcpy(state.replace, args.replace, args.patchSize);
        state.patchSize = static_cast<std::uint32_t>(args.patchSize);
    }
    DirectJournal journal;
    const bool created =
        journal.Create(mapping.fd(), state, RecordCapacity(JournalPiece(hooks.piece)));
    WipeBytes(&state, sizeof state);
    if (!created) return;
    FaultPoint("direct-journal");
    outcome.status = DirectOutcome::kFlushFailed;
    Engine engine(op, args);
    if (!RunPieces(mapping, 0, mapping.size(), &engine, journal, hooks, outcome) ||
        !FinishRun(mapping))
        return KeepJournalIfUsable(journal);
    journal.Remove();
    outcome.status = DirectOutcome::kDone;
}

}  // namespace

DirectOutcome RunMappedOperation(DirectOperation op, const std::string& path, bool writable,
                                 ErrorReporter& reporter, const DirectHooks& hooks) {
    DirectOutcome outcome;
    FileMapping mapping;
    std::uint64_t size = 0;
    if (!MapWholeFile(mapping, path, &size, writable, reporter)) return outcome;

    if (ChangesFile(op)) {
        // An earlier run that was interrupted comes first: never a second run over its half.
        DirectJournal journal;
        if (journal.Open(mapping.fd())) {
            Recover(mapping, journal, hooks, outcome);
            UnmapWholeFile(mapping);  // keeps the last error
            return outcome;
        }
    }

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
    if (ChangesFile(op)) {
        RunChange(op, mapping, args, hooks, outcome);
        UnmapWholeFile(mapping);  // keeps the last error of a failure
        return outcome;
    }

    Sha1Context context;
    Sha1Init(context);
    const bool whole = InPieces(mapping.bytes(), hooks,
                                [&](std::span<std::uint8_t> piece) { Sha1Update(context, piece); });
    Sha1Final(outcome.digest, context);  // also wipes the context
    if (!whole) {
        outcome.status = DirectOutcome::kCancelled;
        return outcome;
    }
    // Read from a file another program cut short meanwhile: the result is not the file's.
    if (MappingWasCut(mapping)) {
        UnmapWholeFile(mapping);
        SetLastError(kErrorFileInvalid);
        outcome.status = DirectOutcome::kFlushFailed;
        return outcome;
    }
    outcome.status = FlushMapping(mapping) ? DirectOutcome::kDone : DirectOutcome::kFlushFailed;
    UnmapWholeFile(mapping);
    return outcome;
}

}  // namespace vemlo
