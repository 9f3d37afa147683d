// A shown main window holding an Edit control, for tests that need it laid out and painted;
// active as well when asked, for focus and keys.
#pragma once

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QSize>
#include <QTest>

#include "platform/edit_control.h"

namespace vemlo::test {

struct EditWindow {
    explicit EditWindow(QSize size, bool active = false) {
        edit = new EditControl(&main);
        main.setCentralWidget(edit->Widget());
        main.resize(size);
        main.show();
        if (active) {
            main.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
        } else {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        }
        edit->setFocus();
    }
    QMainWindow main;
    EditControl* edit;
};

}  // namespace vemlo::test
