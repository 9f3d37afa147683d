// Keeping the unsaved document in the recovery store, and offering stores back at start.
#include "docs/recovery.h"

#include <sys/file.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>

#include "platform/edit_control.h"
#include "platform/ui.h"
#include "settings/keep_recovery_copies.h"
#include "settings/settings_record.h"
#include "sys/paths.h"
#include "sys/recovery_store.h"
#include "sys/registry.h"

namespace vemlo {

namespace {

// A copy starts after this long without a change, or, while the changes go on, at the latest
// this long after the first change it does not hold yet (longer for a large document, so
// that copies written while typing goes on stay under about 10 MB a second).
constexpr int kPauseMs = 400;
constexpr std::int64_t kLongestWaitMs = 2000;
constexpr std::int64_t kBytesPerSecondWhileTyping = 10 << 20;
// Between the end of a copy and the start of the next, at least this many times the time it
// took: the copies use at most a quarter of the time (and of the disk).
constexpr std::int64_t kRestPerCopyTime = 3;
// User-interface time a slice of a copy may take, and the bytes written at a time.
constexpr std::int64_t kSliceNs = 500'000;
constexpr std::int64_t kPiece = 64 * 1024;

std::atomic<int> storeCount{0};

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string TimeText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace

std::string RecoveryQuestion(const std::string& fileName, std::int64_t savedAt) {
    return "Unsaved changes to " +
           (fileName.empty() ? std::string(kUnnamedDocumentText) : fileName) + " from " +
           TimeText(savedAt) + " were found. Recover them?";
}

RecoveryKeeper::RecoveryKeeper(AppContext& context) : context_(context) {
    pause_.setSingleShot(true);
    slice_.setSingleShot(true);
    slice_.setInterval(0);
    connect(&pause_, &QTimer::timeout, this, &RecoveryKeeper::StartCopy);
    connect(&slice_, &QTimer::timeout, this, &RecoveryKeeper::CopySlice);
    EditControl& edit = context_.edit;
    connect(&edit, &EditControl::AboutToChange, this, &RecoveryKeeper::OnNotice);
    connect(&edit, &EditControl::Changed, this, &RecoveryKeeper::OnChanged);
    expectedLength_ = edit.Length();
}

RecoveryKeeper::~RecoveryKeeper() {
    if (committer_.joinable()) committer_.join();
}

// Before each change: where it is. Stream-ins and clearing the text send none (they come
// as a Changed notice alone, or with a length the notices do not explain).
void RecoveryKeeper::OnNotice(std::int64_t position, std::int64_t delta) {
    ++noticesSinceChanged_;
    expectedLength_ += delta;
    lowestChange_ = std::min<std::int64_t>(lowestChange_, std::max<std::int64_t>(position, 0));
}

void RecoveryKeeper::OnChanged() {
    const std::int64_t length = context_.edit.Length();
    if (noticesSinceChanged_ == 0 || length != expectedLength_ || (writer_ && length < copied_))
        lowestChange_ = 0;
    noticesSinceChanged_ = 0;
    expectedLength_ = length;
    dirty_ = true;
    if (writer_ && lowestChange_ < copied_) AbandonCopy();
    if (writer_) return;  // the copy under way takes the change in
    const std::int64_t now = NowMs();
    if (firstPendingMs_ < 0) firstPendingMs_ = now;
    const std::int64_t longest =
        std::max(kLongestWaitMs, length * 1000 / kBytesPerSecondWhileTyping);
    const std::int64_t left = longest - (now - firstPendingMs_);
    const std::int64_t rested = lastCopyEndMs_ + kRestPerCopyTime * lastCopyMs_ - now;
    pause_.start(static_cast<int>(std::max(std::clamp<std::int64_t>(left, 0, kPauseMs), rested)));
}

void RecoveryKeeper::AbandonCopy() {
    slice_.stop();
    if (writer_) writer_->Abandon();
    writer_.reset();
}

void RecoveryKeeper::StartCopy() {
    AppState& s = context_.state;
    if (!s.modified) {
        Settle();
        return;
    }
    if (!KeepRecoveryCopies(context_.services.registry)) {
        Settle();
        return;
    }
    if (committing_) {
        pause_.start(20);  // the copy before this one is still being flushed
        return;
    }
    if (s.streaming) {
        pause_.start(kPauseMs);  // a load under way: its text is not the document yet
        return;
    }
    if (const std::int64_t rest = lastCopyEndMs_ + kRestPerCopyTime * lastCopyMs_ - NowMs();
        rest > 0) {
        pause_.start(static_cast<int>(rest));
        return;
    }
    const std::string folder = RecoveryFolder();
    if (folder.empty()) return;  // tried again at the next change
    if (storePath_.empty()) storePath_ = RecoveryStorePath(folder, ++storeCount);
    RecoveryHeader header;
    header.pid = static_cast<std::int32_t>(getpid());
    header.processStart = ProcessStartTime(header.pid);
    header.savedAt = static_cast<std::int64_t>(std::time(nullptr));
    header.fileName = s.currentFileName;
    header.identity = s.fileIdentity;
    auto writer = std::make_unique<RecoveryWriter>();
    if (!writer->Begin(storePath_, header)) return;
    writer_ = std::move(writer);
    copyName_ = s.currentFileName;
    copyStartMs_ = NowMs();
    copied_ = 0;
    lowestChange_ = LLONG_MAX;
    firstPendingMs_ = -1;
    CopySlice();
}

void RecoveryKeeper::CopySlice() {
    EditControl& edit = context_.edit;
    // Pending notices are delivered now, so that a change before this slice is seen.
    edit.DeliverNotices();
    const std::int64_t length = edit.Length();
    if (!writer_) return;
    if (lowestChange_ < copied_ || context_.state.currentFileName != copyName_ ||
        context_.state.streaming) {
        AbandonCopy();
        OnChanged();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (copied_ < length && clock.nsecsElapsed() < kSliceNs) {
        const std::string_view piece = edit.TextPiece(copied_, kPiece);
        if (piece.empty() || !writer_->Append(piece.data(), piece.size())) {
            AbandonCopy();  // no room or no folder: tried again at the next change
            return;
        }
        copied_ += static_cast<std::int64_t>(piece.size());
    }
    if (copied_ < length) {
        slice_.start();
        return;
    }
    // The copy holds the text as it is now: the flush and the rename go to a thread.
    pause_.stop();
    firstPendingMs_ = -1;
    dirty_ = false;
    committing_ = true;
    goneWhenCommitted_ = false;
    if (committer_.joinable()) committer_.join();
    committer_ = std::thread([this, writer = writer_.release()] {
        const bool ok = writer->Commit();
        delete writer;
        QMetaObject::invokeMethod(
            this, [this, ok] { OnCommitted(ok); }, Qt::QueuedConnection);
    });
}

void RecoveryKeeper::OnCommitted(bool ok) {
    if (committer_.joinable()) committer_.join();
    committing_ = false;
    lastCopyEndMs_ = NowMs();
    lastCopyMs_ = lastCopyEndMs_ - copyStartMs_;
    if (goneWhenCommitted_) {
        unlink(storePath_.c_str());
        stored_ = false;
        goneWhenCommitted_ = false;
        return;
    }
    if (!ok) return;
    stored_ = true;
    RemoveAdopted();
    if (!dirty_ && onStored) onStored();
}

void RecoveryKeeper::RemoveAdopted() {
    for (const std::string& path : adopted_) unlink(path.c_str());
    adopted_.clear();
}

void RecoveryKeeper::Settle() {
    if (!stored_ && !writer_ && !committing_ && adopted_.empty() && !pause_.isActive()) return;
    pause_.stop();
    AbandonCopy();
    firstPendingMs_ = -1;
    dirty_ = false;
    if (committing_) {
        goneWhenCommitted_ = true;
    } else if (stored_) {
        unlink(storePath_.c_str());
        stored_ = false;
    }
    RemoveAdopted();
}

void RecoveryKeeper::Close() {
    pause_.stop();
    AbandonCopy();
    if (committer_.joinable()) committer_.join();
    committing_ = false;
    if (!storePath_.empty()) unlink(storePath_.c_str());
    stored_ = false;
    RemoveAdopted();
    // The thread's notice may still be queued: it finds nothing left to do.
    goneWhenCommitted_ = true;
}

void RecoveryKeeper::OfferStores() {
    const std::string folder = RecoveryFolder();
    if (folder.empty()) return;
    for (const std::string& path : FindAbandonedRecoveryCopies(folder)) unlink(path.c_str());
    Ui& ui = context_.services.ui;
    bool recovered = false;
    for (const std::string& path : FindRecoveryStores(folder)) {
        if (path == storePath_) continue;
        RecoveryReader reader;
        switch (reader.Open(path)) {
            case RecoveryOpen::kOk:
                break;
            case RecoveryOpen::kNewerVersion:
                ui.ShowInformationBox(std::string(kRecoveryNewerText) + "\n\n" + path);
                continue;
            case RecoveryOpen::kDamaged:
                ui.ShowInformationBox(std::string(kRecoveryDamagedText) + "\n\n" + path);
                continue;
            case RecoveryOpen::kMissing:
            case RecoveryOpen::kNotOurs:
                continue;
        }
        // Another running Vemlo's document, or one another start is asking about now.
        if (StoreWriterRunning(reader.header())) continue;
        if (flock(reader.fd(), LOCK_EX | LOCK_NB) != 0) continue;
        // One recovered document per window: the others wait for the next start.
        if (recovered) continue;
        const int answer =
            ui.MessageBox(RecoveryQuestion(reader.header().fileName, reader.header().savedAt),
                          kProgramTitle, Buttons::YesNoLater, Icon::Question);
        if (answer == kIdNo) {
            unlink(path.c_str());
        } else if (answer == kIdYes) {
            recovered = Recover(reader, path);
        }
    }
}

bool RecoveryKeeper::Recover(RecoveryReader& reader, const std::string& path) {
    AppState& s = context_.state;
    EditControl& edit = context_.edit;
    const RecoveryHeader& header = reader.header();
    {
        const ModeHold streaming(s.streaming);
        edit.StreamIn(
            [&reader](char* buffer, int wanted, int* got) {
                *got = static_cast<int>(reader.Read(buffer, static_cast<std::size_t>(wanted)));
                return 0;
            },
            false, static_cast<std::int64_t>(header.textLength));
    }
    edit.EmptyUndoBuffer();
    s.currentFileName = header.fileName;
    // The file as it was when the document was loaded: Save asks first if it changed since.
    s.fileIdentity = header.identity;
    s.reloadAskedFor = {};
    // The file's folder is made current when it is still there.
    if (!header.fileName.empty()) (void)SetCurrentDirectory(FolderOf(header.fileName));
    s.modified = true;
    adopted_.push_back(path);
    context_.host.RefreshTitle();
    if (!reader.whole()) context_.services.ui.ShowInformationBox(kRecoveryPartialText);
    OnChanged();
    return true;
}

}  // namespace vemlo
