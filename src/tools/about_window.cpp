// The About window's model: its generator, the rectangles and the window's life.
#include "tools/about_window.h"

#include <time.h>

#include <QWidget>
#include <algorithm>

namespace vemlo {

QRect AboutRectangle::Bounds() const {
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                 QPoint(std::max(x1, x2), std::max(y1, y2)));
}

std::optional<AboutRectangle> NextAboutRectangle(AboutGenerator& g, int x, int y, int width,
                                                 int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    // The order of the draws is part of the picture: keep it.
    AboutRectangle r{};
    r.x1 = x != 0 ? x : static_cast<int>(g.Next() % w);
    r.x2 = static_cast<int>(g.Next() % w);
    r.y1 = y != 0 ? y : static_cast<int>(g.Next() % h);
    r.y2 = static_cast<int>(g.Next() % h);
    r.red = static_cast<std::uint8_t>(g.Next() % 256);
    r.green = static_cast<std::uint8_t>(g.Next() % 256);
    r.blue = static_cast<std::uint8_t>(g.Next() % 256);
    return r;
}

QRect AboutPlacement(const QRect& mainWindow) {
    const int w = mainWindow.width() / 2, h = mainWindow.height() / 2;
    return QRect(mainWindow.left() + w / 2, mainWindow.top() + h / 2, w, h);
}

AboutWindow::AboutWindow(Ui& ui, QWidget* mainWindow) : ui_(ui), main_(mainWindow) {}

AboutWindow::~AboutWindow() {
    Hide();
}

void AboutWindow::Open() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    Seed(static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000));
    width_ = height_ = 0;
    last_.reset();
    open_ = true;
    ui_.Open(*this);
    if (main_) main_->setEnabled(false);
}

void AboutWindow::Resized(int width, int height) {
    // Kept as the 16-bit values of the size notice.
    width_ = static_cast<std::int16_t>(width);
    height_ = static_cast<std::int16_t>(height);
}

void AboutWindow::CloseRequest() {
    if (!open_) return;
    open_ = false;
    // Enabled before the window goes, so activation returns to the Main window.
    if (main_) {
        main_->setEnabled(true);
        main_->activateWindow();
    }
    ui_.Close(*this);
}

}  // namespace vemlo
