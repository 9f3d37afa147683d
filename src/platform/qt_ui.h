// The program's Ui: Qt message boxes, file dialogs and the wait cursor.
#pragma once

#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/ui.h"

namespace vemlo {

// Gives the keyboard back, when a box or prompt closes, to the widget that had it before
// (or to the active window's focus widget): for a box over the Main window, the Edit
// control. Every modal run of QtUi holds one.
class FocusReturn {
  public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;
    QWidget* widget() const { return widget_; }

  private:
    QPointer<QWidget> widget_;
};
// Activates the widget's window again and puts the focus on the widget.
void ReturnFocus(QWidget* widget);
// The widget that has the keyboard, or else the active window's focus widget; none when no
// window of ours is active.
QWidget* FocusHolder();

class QtUi : public Ui {
  public:
    int MessageBox(std::string_view text, std::string_view caption, Buttons buttons,
                   Icon icon) override;
    bool ChooseFile(FileDialogRequest& request) override;
    std::unique_ptr<Progress> StartProgress(std::string_view text, bool cancellable) override;
    bool Run(Dialog& dialog) override;
    void Open(ModelessDialog& dialog) override;
    void Close(ModelessDialog& dialog) override;
    void PushWaitCursor() override;
    void PopWaitCursor() override;

  private:
    // Where the focus was as each open modeless dialog came; it goes back there as it closes.
    std::map<ModelessDialog*, QPointer<QWidget>> modelessFocus_;
};

}  // namespace vemlo
