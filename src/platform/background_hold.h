// Holds back the editing component's own background work while a file streams into the
// Edit control: its idle work (the background wrap, which lays out the line being filled
// again at every pass, so that a file of one long line would take time growing with the
// square of its length) and its ticks, and every paint of the control. The events of other
// windows (the progress window, the keys that stop the load) go on as usual; the work held
// back runs once, over the whole text, when the hold ends (a paint held back counts as done
// to Qt, so the whole control is asked to paint again then).
#pragma once

#include <QObject>

namespace vemlo {

class EditControl;

class BackgroundHold : public QObject {
  public:
    explicit BackgroundHold(EditControl& edit);
    ~BackgroundHold() override;
    BackgroundHold(const BackgroundHold&) = delete;
    BackgroundHold& operator=(const BackgroundHold&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    EditControl& edit_;
    bool heldPaint_ = false;  // a paint was held back: the whole control is painted afterwards
};

}  // namespace vemlo
