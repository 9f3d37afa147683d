// App tests: the real Main window, offscreen, with scripted dialogs, fake keys and shell, a
// private HOME and XDG folders, and the registry database in them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "support/fake_keys.h"
#include "support/fake_shell.h"
#include "support/scripted_ui.h"
#include "support/temp_env.h"
#include "sys/registry.h"

namespace vemlo::test {

class AppTest : public ::testing::Test {
  protected:
    AppTest();
    ~AppTest() override;
    // Fails the test when a dialog came that the test did not answer, or an answer it
    // queued was never used.
    void TearDown() override;

    // Starts the program as if with this command-line tail; returns the window (or none,
    // with exitCode set).
    MainWindow* Start(const std::string& tail = {});
    // Closes the window as the Exit command does; true when it was destroyed.
    bool Exit();
    // Runs the pending posted commands and timers.
    static void Pump();

    // The stored Settings value (complemented, as stored); empty when there is none.
    std::string StoredSettings();
    std::string StoredString(const std::string& name);
    void StoreString(const std::string& name, const std::string& value);

    MainWindow& w() { return *window; }
    AppState& state() { return window->state(); }
    EditControl& edit() { return window->edit(); }
    // Types bytes at the caret as the user would (one undoable replacement).
    void Type(const std::string& bytes);

    TempEnv env;
    ScriptedUi ui;
    FakeKeys keys;
    FakeShell shell;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<Services> services;
    std::unique_ptr<MainWindow> window;
    int exitCode = -1;
};

}  // namespace vemlo::test
