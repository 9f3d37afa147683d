// The program's Ui: Qt message boxes, file dialogs and the wait cursor.
#pragma once

#include "platform/ui.h"

namespace vemlo {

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
};

}  // namespace vemlo
