// Windows without a caption, as a window manager reads their names on a real X server: the
// Main window with "Hide window caption*", the Help window, and the prompts without a caption.
#include <xcb/xcb.h>

#include <QDialog>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "core/prompts.h"
#include "platform/window_caption.h"
#include "res/help_document.h"
#include "settings/settings_record.h"
#include "support/app_fixture.h"
#include "support/x_server.h"
#include "tools/help_window.h"

namespace vemlo::test {
namespace {

// A name property of the window's X11 window ("(none)" when it has none).
std::string NameProperty(QWidget* window, const char* name) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!atom) return "(no atom)";
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()),
                                                atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                               nullptr);
    std::free(atom);
    if (!reply) return "(no reply)";
    std::string value =
        reply->type == XCB_ATOM_NONE
            ? "(none)"
            : std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

// Both names a window manager may show: _NET_WM_NAME and WM_NAME.
std::string Names(QWidget* window) {
    QCoreApplication::processEvents();
    return NameProperty(window, "_NET_WM_NAME") + "|" + NameProperty(window, "WM_NAME");
}

// The names of the modal window that is about to open, which is then closed.
void NamesOfTheNextModal(std::string* names) {
    QTimer::singleShot(50, [names] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            *names = Names(modal);
            modal->reject();
        } else {
            NamesOfTheNextModal(names);
        }
    });
}

using CaptionTest = AppTest;

TEST_F(CaptionTest, WindowsWithoutACaptionGiveTheWindowManagerNoName) {
    if (!OnX()) return RunThisTestOnX();
    SettingsRecord r{};
    r.hideCaption = 1;
    SaveSettings(*registry, r);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Names(&w()), "|");
    Type("x");
    EXPECT_EQ(Names(&w()), "|") << "the title is not refreshed while the caption is hidden";

    HelpWindow help(HelpDocument());
    std::unique_ptr<QDialog> view = help.MakeView(&w());
    view->show();
    EXPECT_EQ(Names(view.get()), "|");

    PromptRecord none;
    ArgumentBox uncaptioned(none);
    std::string names;
    NamesOfTheNextModal(&names);
    uncaptioned.Exec(&w());
    EXPECT_EQ(names, "|") << "an Argument box without a caption";

    std::string answer;
    SmallBox small(answer);
    NamesOfTheNextModal(&names);
    small.Exec(&w());
    EXPECT_EQ(names, "|") << "the Small box";

    // A caption is still shown as itself.
    PromptRecord captioned;
    captioned.caption = "Enter passphrase twice [Esc,Tab,Ent]";
    ArgumentBox box(captioned);
    NamesOfTheNextModal(&names);
    box.Exec(&w());
    EXPECT_EQ(names, captioned.caption + "|" + captioned.caption);
}

}  // namespace
}  // namespace vemlo::test
