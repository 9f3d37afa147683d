// The Find and Replace dialog's rules (no display needed).
#include "search/find_dialog.h"

#include <QDialog>

namespace vemlo {

namespace {
constexpr std::uint32_t kActions = kFrFindNext | kFrReplace | kFrReplaceAll | kFrDialogTerm;
constexpr std::uint32_t kOptions = kFrMatchCase | kFrWholeWord;

std::string Limited(std::string_view bytes) {
    return std::string(bytes.substr(0, kFindTextLimit));
}
}  // namespace

FindDialog::FindDialog(bool replace, FindRequest& request, std::function<void()> notify)
    : replace_(replace),
      request_(request),
      notify_(std::move(notify)),
      findWhat_(Limited(request.findWhat)),
      replaceWith_(Limited(request.replaceWith)) {}

FindDialog::~FindDialog() {
    delete view_.data();
}

void FindDialog::SetFindWhat(std::string_view bytes) {
    findWhat_ = Limited(bytes);
}

void FindDialog::SetReplaceWith(std::string_view bytes) {
    replaceWith_ = Limited(bytes);
}

void FindDialog::Press(std::uint32_t action) {
    if (!CanSearch()) return;
    request_.findWhat = findWhat_;
    if (replace_) request_.replaceWith = replaceWith_;
    request_.flags = (request_.flags & ~(kActions | kOptions)) | action |
                     (matchCase_ ? kFrMatchCase : 0) | (wholeWord_ ? kFrWholeWord : 0);
    notify_();
}

void FindDialog::Cancel() {
    // The last action stays in the request (Find Next goes by it); the options are the boxes'.
    request_.flags = (request_.flags & ~kOptions) | kFrDialogTerm |
                     (matchCase_ ? kFrMatchCase : 0) | (wholeWord_ ? kFrWholeWord : 0);
    notify_();
}

}  // namespace vemlo
