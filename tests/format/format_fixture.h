// The Format tests' window: a document set without an undo record, a selection, a command run
// with the modifier keys held, and Argument box answers queued as the user would type them.
#pragma once

#include <string>

#include "core/prompts.h"
#include "support/app_fixture.h"

namespace vemlo::test {

class FormatTest : public AppTest {
  protected:
    void SetUp() override { Start(); }
    void TearDown() override {
        EXPECT_EQ(ui.waitDepth, 0) << "the wait cursor is restored on every path";
        AppTest::TearDown();
    }

    // The whole document, unmodified and without undo history.
    void SetText(const std::string& bytes) {
        edit().ClearAll();
        edit().ReplaceSelection(bytes, false);
        state().modified = false;
        w().RefreshTitle();
    }
    std::string Text() { return edit().TextRange(0, edit().Length()); }
    std::string Selected() { return edit().SelectedText(); }
    void Select(std::int64_t start, std::int64_t end) { edit().SetSelection(start, end); }
    std::pair<std::int64_t, std::int64_t> Selection() {
        const auto r = edit().GetSelection();
        return {r.start, r.end};
    }
    std::string Title() { return w().windowTitle().toStdString(); }

    // Runs the command as a menu item with these keys held.
    void Run(cmd::Id id, bool ctrl = false, bool shift = false) {
        keys.held = {ctrl, shift, false};
        w().Dispatch(id);
        keys.held = {};
    }

    // The next Argument box gets these answers and Enter (a read-only field keeps its text).
    void AnswerBox(const std::string& first, const std::string& second = {}) {
        ui.AnswerDialog<ArgumentBox>([first, second](ArgumentBox& box) {
            box.SetField(0, first);
            box.SetField(1, second);
            box.Confirm();
            return true;
        });
    }
    void AnswerPassphrase(const std::string& passphrase) { AnswerBox(passphrase, passphrase); }
};

}  // namespace vemlo::test
