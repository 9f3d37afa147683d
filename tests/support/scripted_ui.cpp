// Scripted answers for tests.
#include "support/scripted_ui.h"

#include <QApplication>

#include "platform/qt_ui.h"

namespace vemlo {

// Plays the user for a test: each box or dialog is logged, passed to onShow and, where it needs a
// reply, given the answer at the front of the queue. When that answer is of another kind it stays
// queued, the request is noted in unanswered and counts as cancelled. Boxes and dialogs that block
// go through AsBox, which imitates losing and regaining the focus; modeless ones are only listed,
// and progress windows count their steps.
void ScriptedUi::Answer(int button) {
    answers_.push_back({Shown::Box, button, std::nullopt, {}, {}});
}

void ScriptedUi::AnswerFile(std::optional<std::string> path) {
    answers_.push_back({Shown::File, 0, std::move(path), {}, {}});
}

// No names leave path empty, which cancels the dialog; "/a" and "/b" give path "/a" and both in
// paths.
void ScriptedUi::AnswerFiles(std::vector<std::string> paths) {
    std::optional<std::string> first;
    if (!paths.empty()) first = paths.front();
    answers_.push_back({Shown::File, 0, std::move(first), std::move(paths), {}});
}

template <class F>
auto ScriptedUi::AsBox(const std::string& what, F&& answer) {
    // Decided before the box is up: with another window active, where the focus ends up would say
    // nothing about the box.
    const bool canTell =
        focusHome && focusHome->isVisible() && QApplication::activeWindow() == focusHome->window();
    auto result = [&] {
        // Made before the focus is cleared and destroyed as the inner lambda returns, so the check
        // below sees the focus after its destructor has run.
        FocusReturn back;
        if (canTell)
            if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        return answer();
    }();
    if (canTell && focusHome->isVisible() && QApplication::focusWidget() != focusHome)
        focusNotBack.push_back(what);
    return result;
}

std::optional<ScriptedUi::Queued> ScriptedUi::Next(Shown::Kind kind, const std::string& what) {
    if (answers_.empty() || answers_.front().kind != kind) {
        unanswered.push_back(what);
        return std::nullopt;
    }
    Queued q = answers_.front();
    answers_.pop_front();
    return q;
}

int ScriptedUi::MessageBox(std::string_view text, std::string_view caption, Buttons buttons,
                           Icon icon) {
    return AsBox("box: " + std::string(text),
                 [&] { return AnswerBox(text, caption, buttons, icon); });
}

int ScriptedUi::AnswerBox(std::string_view text, std::string_view caption, Buttons buttons,
                          Icon icon) {
    Shown s{Shown::Box, std::string(text), std::string(caption), buttons, icon, {}};
    log.push_back(s);
    if (onShow) onShow(s);
    // An OK-only box needs no queued answer.
    if (buttons == Buttons::Ok) {
        // A queued kIdOk is used up here, or it would block the answers behind it; any other front
        // answer waits for a later box.
        if (!answers_.empty() && answers_.front().kind == Shown::Box &&
            answers_.front().button == kIdOk)
            answers_.pop_front();
        return kIdOk;
    }
    auto q = Next(Shown::Box, s.text);
    return q ? q->button : kIdCancel;
}

bool ScriptedUi::ChooseFile(FileDialogRequest& request) {
    return AsBox("file dialog: " + request.title, [&] { return AnswerFileDialog(request); });
}

bool ScriptedUi::AnswerFileDialog(FileDialogRequest& request) {
    Shown s{Shown::File, request.title, "", Buttons::Ok, Icon::None, request};
    log.push_back(s);
    if (onShow) onShow(s);
    auto q = Next(Shown::File, "file dialog: " + request.title);
    if (!q || !q->path) return false;
    request.fileName = *q->path;
    // A single AnswerFile name also serves a multiple selection, as a list of one.
    if (request.multiple) request.fileNames = q->paths.empty() ? std::vector{*q->path} : q->paths;
    auto slash = request.fileName.rfind('/');
    // "/tmp/a.txt" gives "/tmp", "/a.txt" gives "/" because the slash at 0 is kept, and a bare
    // "a.txt" gives the initial directory.
    request.endDirectory = slash == std::string::npos
                               ? request.initialDirectory
                               : request.fileName.substr(0, slash ? slash : 1);
    return true;
}

bool ScriptedUi::Run(Dialog& dialog) {
    return AsBox("dialog: " + std::string(dialog.Kind()), [&] { return AnswerModal(dialog); });
}

bool ScriptedUi::AnswerModal(Dialog& dialog) {
    Shown s{Shown::Modal, std::string(dialog.Kind()), "", Buttons::Ok, Icon::None, {}};
    log.push_back(s);
    if (onShow) onShow(s);
    if (answers_.empty() || answers_.front().kind != Shown::Modal) {
        unanswered.push_back("dialog: " + s.text);
        return false;
    }
    // Called while still at the front, so that an answer for another dialog type stays queued. A
    // box raised from inside it that needs an answer therefore meets this entry and is noted as
    // unanswered.
    const std::optional<bool> answer = answers_.front().dialog(dialog);
    if (!answer) {
        unanswered.push_back("dialog of another kind: " + s.text);
        return false;
    }
    answers_.pop_front();
    return *answer;
}

void ScriptedUi::Open(ModelessDialog& dialog) {
    Shown s{Shown::Modeless, std::string(dialog.Kind()), "", Buttons::Ok, Icon::None, {}};
    log.push_back(s);
    if (onShow) onShow(s);
    // The list only borrows the dialog; the entry stays until Close.
    openDialogs.push_back(&dialog);
}

void ScriptedUi::Close(ModelessDialog& dialog) {
    std::erase(openDialogs, &dialog);
}

namespace {
class ScriptedProgress : public Progress {
  public:
    ScriptedProgress(ScriptedUi& ui, bool cancellable) : ui_(ui), cancellable_(cancellable) {}
    bool Step(std::int64_t, std::int64_t) override {
        ++ui_.progressSteps;
        if (ui_.onProgressStep) ui_.onProgressStep();
        // The count runs on across windows: with stopProgressAtStep 3, steps 1 and 2 go on, and
        // step 3 and later ones stop in any cancellable window. onProgressStep runs first, so it
        // can still set the limit for this step.
        return cancellable_ && ui_.stopProgressAtStep > 0 &&
               ui_.progressSteps >= ui_.stopProgressAtStep;
    }

  private:
    ScriptedUi& ui_;
    bool cancellable_;
};
}  // namespace

std::unique_ptr<Progress> ScriptedUi::StartProgress(std::string_view text, bool cancellable) {
    progressWindows.push_back({std::string(text), cancellable});
    return std::make_unique<ScriptedProgress>(*this, cancellable);
}

std::vector<std::string> ScriptedUi::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& s : log)
        if (s.kind == Shown::Box) texts.push_back(s.text);
    return texts;
}

}  // namespace vemlo
