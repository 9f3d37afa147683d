// Windows that show no caption at all.
#pragma once

class QWidget;

namespace vemlo {

// Gives a top-level window an empty caption. Qt names a window with an empty title after the
// application; on X11 the window's name properties (_NET_WM_NAME, WM_NAME) are then set empty
// over Qt's own, so that a window manager shows nothing. The window is created if need be.
void ShowNoCaption(QWidget* window);

}  // namespace vemlo
