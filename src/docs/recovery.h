// Recovery of unsaved work: while the document is modified, a copy of its text is kept in the
// recovery store (sys/recovery_store.h), brought up to date after each pause in the
// changes; the copy goes when the document is saved or discarded and when the window closes.
// At start, the stores of processes that no longer run are offered back.
//
// A copy is written from the Edit control's own memory, in slices of half a millisecond on
// the user-interface thread, straight into the new file (no second copy of the text in
// memory); the flush to the disk and the rename run on a thread of their own. Changes during
// a copy beyond the part already written leave it valid (typing at the end goes on while the
// copy runs); a change before it starts the copy again after the next pause.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/app_state.h"
#include "settings/keep_recovery_copies.h"

namespace vemlo {

class RecoveryWriter;
class RecoveryReader;

// The question at start, for a store's file name ("" for an unnamed document) and the time
// its copy was made.
std::string RecoveryQuestion(const std::string& fileName, std::int64_t savedAt);
inline constexpr const char* kUnnamedDocumentText = "an unnamed document";
inline constexpr const char* kRecoveryNewerText =
    "These unsaved changes were kept by a newer version of Vemlo and cannot be read:";
inline constexpr const char* kRecoveryDamagedText =
    "These unsaved changes cannot be read: the copy is damaged.";
inline constexpr const char* kRecoveryPartialText =
    "Only part of the unsaved changes could be recovered: the rest of the copy is damaged.";

class RecoveryKeeper : public QObject {
    Q_OBJECT

  public:
    explicit RecoveryKeeper(AppContext& context);
    ~RecoveryKeeper() override;

    // The document is no longer modified (saved, discarded, replaced): its store goes.
    void Settle();
    // The window closes normally: the store goes, and nothing is left being written.
    void Close();
    // At start: offers each store that a process which no longer runs left behind.
    void OfferStores();

    // Whether a copy is due or under way.
    bool busy() const { return pause_.isActive() || writer_ || committing_; }
    bool copying() const { return writer_ != nullptr; }
    // This window's store (empty before its first copy).
    const std::string& storePath() const { return storePath_; }
    // Called on the user-interface thread each time a copy that holds the current text has
    // reached the disk.
    std::function<void()> onStored;

  private:
    void OnNotice(std::int64_t position, std::int64_t delta);
    void OnChanged();
    void StartCopy();
    void CopySlice();
    void AbandonCopy();
    void OnCommitted(bool ok);
    void RemoveAdopted();
    bool Recover(RecoveryReader& reader, const std::string& path);

    AppContext& context_;
    QTimer pause_;  // runs from a change until the copy is due
    QTimer slice_;  // the next slice of a copy under way
    std::int64_t firstPendingMs_ = -1;
    std::int64_t copyStartMs_ = 0;
    std::int64_t lastCopyEndMs_ = 0;
    std::int64_t lastCopyMs_ = 0;  // how long the last copy took, start to disk

    std::unique_ptr<RecoveryWriter> writer_;  // the copy under way
    std::int64_t copied_ = 0;                 // its bytes so far
    std::string copyName_;                    // the file name it was started for
    // The lowest position changed since the copy began (INT64_MAX for none).
    std::int64_t lowestChange_ = 0;
    std::int64_t expectedLength_ = 0;  // the length the notices since the last Changed give
    int noticesSinceChanged_ = 0;
    bool dirty_ = false;  // changes the store does not hold yet

    std::thread committer_;
    bool committing_ = false;
    bool goneWhenCommitted_ = false;
    bool stored_ = false;  // storePath_ holds a copy on the disk
    std::string storePath_;
    std::vector<std::string> adopted_;  // recovered stores, removed once ours replaces them
};

}  // namespace vemlo
