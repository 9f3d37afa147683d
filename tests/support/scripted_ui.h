// A Ui for tests: answers come from a queue, every text shown is logged.
#pragma once

#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace vemlo {

class ScriptedUi : public Ui {
  public:
    struct Shown {
        enum Kind { Box, File, Modal, Modeless } kind;
        std::string text;     // box text, the file dialog's title, or the dialog's kind
        std::string caption;  // box caption
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        FileDialogRequest request;  // for File
    };

    // Queue the answer to the next message box.
    void Answer(int button);
    // Queue the next file dialog's answer: a name confirms, nullopt cancels.
    void AnswerFile(std::optional<std::string> path);
    // Queue the names chosen in the next multi-selection dialog (none: cancelled).
    void AnswerFiles(std::vector<std::string> paths);
    // Queue the answer to the next dialog of type D: the function fills the model as the user
    // would and returns true to confirm, false to cancel. A dialog of another type is a fault.
    template <class D>
    void AnswerDialog(std::function<bool(D&)> answer) {
        Queued q{Shown::Modal, 0, std::nullopt, {}, {}};
        q.dialog = [answer = std::move(answer)](Dialog& d) -> std::optional<bool> {
            D* typed = dynamic_cast<D*>(&d);
            if (!typed) return std::nullopt;
            return answer(*typed);
        };
        answers_.push_back(std::move(q));
    }
    // Queue a cancel (Esc) of the next dialog of type D.
    template <class D>
    void CancelDialog() {
        AnswerDialog<D>([](D&) { return false; });
    }

    int MessageBox(std::string_view text, std::string_view caption, Buttons buttons,
                   Icon icon) override;
    bool ChooseFile(FileDialogRequest& request) override;
    std::unique_ptr<Progress> StartProgress(std::string_view text, bool cancellable) override;
    bool Run(Dialog& dialog) override;
    void Open(ModelessDialog& dialog) override;
    void Close(ModelessDialog& dialog) override;
    void PushWaitCursor() override {
        ++waitDepth;
        if (onWaitCursor) onWaitCursor();
    }
    void PopWaitCursor() override { --waitDepth; }

    // Texts of the boxes shown so far, in order.
    std::vector<std::string> BoxTexts() const;
    bool Idle() const { return answers_.empty(); }
    std::size_t PendingAnswers() const { return answers_.size(); }

    // The modeless dialogs open now, for the test to drive through their models.
    std::vector<ModelessDialog*> openDialogs;
    std::vector<Shown> log;
    // Dialogs that came without a queued answer of their kind (a test fault).
    std::vector<std::string> unanswered;
    int waitDepth = 0;
    // A progress window answers "stop" at this step (counted from 1 over the whole test);
    // 0 never stops.
    int stopProgressAtStep = 0;
    int progressSteps = 0;
    // The progress windows started: their texts and whether they could be cancelled.
    struct ProgressWindow {
        std::string text;
        bool cancellable;
    };
    std::vector<ProgressWindow> progressWindows;
    // Called at every progress step (what happens while long work runs events).
    std::function<void()> onProgressStep;
    // Called as the wait cursor goes on (long work starts: a save's writing, say).
    std::function<void()> onWaitCursor;
    // Called as each box or dialog is shown, before it is answered.
    std::function<void(const Shown&)> onShow;
    // Where the keyboard belongs once a box closes (the Edit control). While its window is
    // active, each answered box takes the focus as a real one does and gives it back as
    // QtUi does; a box after which the focus is elsewhere is named in focusNotBack.
    QPointer<QWidget> focusHome;
    std::vector<std::string> focusNotBack;

  private:
    struct Queued {
        Shown::Kind kind;
        int button = 0;
        std::optional<std::string> path;
        std::vector<std::string> paths;  // a multi-selection's names
        std::function<std::optional<bool>(Dialog&)> dialog;
    };
    // Runs one box or dialog: the focus leaves while it is up and comes back after it.
    int AnswerBox(std::string_view text, std::string_view caption, Buttons buttons, Icon icon);
    bool AnswerFileDialog(FileDialogRequest& request);
    bool AnswerModal(Dialog& dialog);
    template <class F>
    auto AsBox(const std::string& what, F&& answer);
    std::optional<Queued> Next(Shown::Kind kind, const std::string& what);
    std::deque<Queued> answers_;
};

}  // namespace vemlo
