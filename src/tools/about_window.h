// The About window (Help menu): a borderless window over the Main window, half its size and
// centred, that keeps drawing random coloured rectangles with the version text until a key
// or a mouse button is released in it. The Main window is disabled meanwhile.
#pragma once

#include <QPointer>
#include <QRect>
#include <cstdint>
#include <optional>

#include "platform/ui.h"

class QWidget;

namespace vemlo {

inline constexpr std::string_view kAboutVersion = "v1.65";
inline constexpr std::string_view kAboutBanner =
    "Vemlo v1.65 - a small, fast text editor and file processor";

// The About window's random numbers: s = s * 214013 + 2531011 (mod 2^32), giving bits 10 to
// 24 of the new state.
class AboutGenerator {
  public:
    explicit AboutGenerator(std::uint32_t seed = 0) : state_(seed) {}
    std::uint32_t Next() {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 10) & 0x7FFF;
    }

  private:
    std::uint32_t state_;
};

// One rectangle: two corners, its colour, drawn with the version text in its middle.
struct AboutRectangle {
    int x1, x2, y1, y2;
    std::uint8_t red, green, blue;
    QRect Bounds() const;
    // The version text's top-left corner.
    int TextX() const { return (x1 + x2) / 2; }
    int TextY() const { return (y1 + y2) / 2; }
};

// The next rectangle for a client area of width x height: a coordinate of the point that is
// 0 is drawn at random instead, each separately. None while the area is empty.
std::optional<AboutRectangle> NextAboutRectangle(AboutGenerator& generator, int x, int y, int width,
                                                 int height);

// Half the Main window's width and height (truncated), centred on its window rectangle.
QRect AboutPlacement(const QRect& mainWindow);

class AboutView;

// The window's state and reactions; the view draws what it is told.
class AboutWindow : public ModelessDialog {
  public:
    AboutWindow(Ui& ui, QWidget* mainWindow);
    ~AboutWindow() override;
    std::string_view Kind() const override { return "About window"; }
    void Show(QWidget* owner) override;
    void Hide() override;

    // The command: seeds the generator with the milliseconds since start-up, opens the
    // window and disables the Main window.
    void Open();
    bool IsOpen() const { return open_; }
    // The kept client size, from the window's size notices.
    void Resized(int width, int height);
    // The 500 ms timer: a rectangle at random.
    void Tick() { Paint(0, 0); }
    // A pointer move: a rectangle with a corner at the pointer.
    void PointerMoved(int x, int y) { Paint(x, y); }
    // A key press or a button release: enables the Main window, then closes.
    void CloseRequest();

    void Seed(std::uint32_t seed) { generator_ = AboutGenerator(seed); }
    // The last rectangle drawn (none yet).
    const std::optional<AboutRectangle>& last() const { return last_; }

  private:
    void Paint(int x, int y);

    Ui& ui_;
    QPointer<QWidget> main_;
    AboutGenerator generator_;
    int width_ = 0, height_ = 0;
    bool open_ = false;
    std::optional<AboutRectangle> last_;
    AboutView* view_ = nullptr;
};

}  // namespace vemlo
