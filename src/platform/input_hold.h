// Holds back the user's input from a window while long work runs events, so that nothing
// typed or clicked reaches a half-done document; Escape pressed anywhere meanwhile is noted
// as a request to stop. Windows other than the held one (the progress window) work as usual.
#pragma once

#include <QObject>

class QWidget;

namespace vemlo {

class InputHold : public QObject {
  public:
    // Holds the input of `window` (and everything in it) until the object goes.
    explicit InputHold(QWidget* window);
    ~InputHold() override;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    // True once Escape was pressed while the hold was on, wherever the focus was.
    bool EscapePressed() const { return escape_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    bool escape_ = false;
};

}  // namespace vemlo
