// The About window's view: a frameless window whose picture starts as what lay beneath it
// and gathers the rectangles the model draws, never cleared.
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "tools/about_window.h"

namespace vemlo {

// Keeps the whole picture in an image that rectangles are painted onto and paint events copy out.
// Timer ticks, pointer moves and resizes go to the model, which picks a rectangle and hands it
// back through Draw. Hide detaches the view before its deletion, so events that still arrive find
// no model.
class AboutView : public QWidget {
  public:
    AboutView(AboutWindow& model, QWidget* main, const QRect& place)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), model_(&model) {
        setObjectName("about");
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, moves would arrive only while a button is held down.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull()) {
            setWindowIcon(icon);
            setCursor(QCursor(icon.pixmap(32, 32)));
        }
        setGeometry(place);
        canvas_ = QImage(place.size(), QImage::Format_RGB32);
        canvas_.fill(Qt::white);
        if (main) {
            // What lies beneath: the Main window's picture under this one.
            QPainter p(&canvas_);
            p.drawPixmap(0, 0,
                         main->grab(QRect(main->mapFromGlobal(place.topLeft()), place.size())));
            // Makes the native window now, because windowHandle() is null until then and the
            // transient parent is set before the first show.
            create();
            if (main->windowHandle()) windowHandle()->setTransientParent(main->windowHandle());
        }
        timer_.setInterval(500);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            if (model_) model_->Tick();
        });
        timer_.start();
    }

    void Draw(const AboutRectangle& r) {
        QPainter p(&canvas_);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(r.red, r.green, r.blue));
        // Bounds() counts both corners, and a one-pixel outline adds one more: for x from 10 to 50
        // the width is 41, drawRect gets 39, and columns 10 to 49 are painted.
        const QRect b = r.Bounds();
        // Right and bottom edges are outside the rectangle, as the system draws it.
        p.drawRect(b.left(), b.top(), std::max(0, b.width() - 2), std::max(0, b.height() - 2));
        const QString version = QString::fromLatin1(kAboutVersion.data(), kAboutVersion.size());
        const QFontMetrics m(font());
        const QRect text(QPoint(r.TextX(), r.TextY()), m.size(0, version));
        p.fillRect(text, Qt::white);
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop, version);
        // The banner is drawn again after every rectangle, so none can cover it.
        p.setPen(Qt::white);
        p.drawText(QRect(QPoint(10, 10), m.size(0, QString::fromLatin1(kAboutBanner.data()))),
                   Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(kAboutBanner.data()));
        update();
    }
    const QImage& canvas() const { return canvas_; }
    // The window is going: no more notices reach the model.
    void Detach() {
        timer_.stop();
        model_ = nullptr;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, canvas_);
    }
    // Copies the old picture to the top-left of the new image. The model draws nothing until this
    // has given it a size, as Open sets both sides to 0.
    void resizeEvent(QResizeEvent*) override {
        if (canvas_.size() != size()) {
            QImage bigger(size(), QImage::Format_RGB32);
            bigger.fill(Qt::white);
            QPainter(&bigger).drawImage(0, 0, canvas_);
            canvas_ = bigger;
        }
        if (model_) model_->Resized(width(), height());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (model_)
            model_->PointerMoved(static_cast<std::int16_t>(e->position().x()),
                                 static_cast<std::int16_t>(e->position().y()));
    }
    void keyPressEvent(QKeyEvent*) override { PostClose(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) PostClose();
    }

  private:
    // Closing waits for the event loop, so the key or mouse handler has returned by then. A second
    // request does no harm: CloseRequest ignores it once the window is not open.
    void PostClose() {
        QTimer::singleShot(0, this, [this] {
            if (model_) model_->CloseRequest();
        });
    }
    AboutWindow* model_;  // none once the window is closing
    QImage canvas_;
    QTimer timer_;
};

void AboutWindow::Show(QWidget* owner) {
    Hide();
    QWidget* main = main_ ? main_.data() : owner;
    const QRect place = AboutPlacement(main ? main->frameGeometry() : QRect(0, 0, 400, 300));
    view_ = new AboutView(*this, main, place);
    view_->show();
    view_->raise();
    view_->activateWindow();
    view_->setFocus();
}

// Deletion is deferred because the call can come from the view's own posted close. Clearing view_
// makes a repeated call, such as the destructor's, do nothing.
void AboutWindow::Hide() {
    if (!view_) return;
    view_->Detach();
    view_->hide();
    view_->deleteLater();
    view_ = nullptr;
}

// An x or y of 0 asks for a random value; last_ becomes empty while the area has no size.
void AboutWindow::Paint(int x, int y) {
    last_ = NextAboutRectangle(generator_, x, y, width_, height_);
    if (last_ && view_) view_->Draw(*last_);
}

}  // namespace vemlo
