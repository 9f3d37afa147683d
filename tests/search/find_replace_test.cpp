// Find, Replace, Replace All and Find Next through the real Main window, the dialog driven
// through its model as the user would.
#include "search/find_replace.h"

#include <QMenu>
#include <QTest>
#include <cstdio>
#include <optional>

#include "app/menus.h"
#include "platform/edit_control.h"
#include "support/app_fixture.h"
#include "support/edit_access.h"

using vemlo::test::Component;
using vemlo::test::SciCall;

namespace vemlo::test {
namespace {

using namespace std::string_literals;
// The box shown when a search finds nothing ahead. OK searches again from the top and Cancel gives
// up, so several misses in a row appear as several of these texts in the log.
constexpr std::string_view kNotFound = "Text not found.\n\nSearch from top?";

// Runs each test against a started window with a document loaded by Document and a dialog opened
// by Open. Answers to message boxes are queued with ui.Answer before the call that shows them, and
// are used in that order.
class FindReplaceTest : public AppTest {
  protected:
    void SetUp() override { Start(); }

    // A document of these bytes, caret at `caret`, no undo history.
    void Document(const std::string& bytes, std::int64_t caret = 0) {
        // The insertion goes into an emptied document. The undo buffer is emptied last, so that a
        // later Undo takes back the replacement under test and not the loading of the text.
        edit().ClearAll();
        edit().ReplaceSelection(bytes, false);
        edit().EmptyUndoBuffer();
        edit().SetSelection(caret, caret);
    }
    // An end of -1 means the end of the document.
    std::string Text() { return edit().TextRange(0, -1); }
    std::pair<std::int64_t, std::int64_t> Selection() {
        const auto s = edit().GetSelection();
        return {s.start, s.end};
    }
    FindDialog& Dialog() {
        // Expects exactly one open dialog, so a second one opened by mistake fails here, in
        // whichever test asks.
        EXPECT_EQ(ui.openDialogs.size(), 1u);
        auto* dialog = dynamic_cast<FindDialog*>(ui.openDialogs.back());
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    // Opens the dialog with Find or Replace and types the texts given.
    FindDialog& Open(cmd::Id id, std::optional<std::string> findWhat = {},
                     std::optional<std::string> replaceWith = {}) {
        // The command goes first, because opening may take the find text from the selection; texts
        // given here then overwrite it. They are optional so that an empty string, such as an
        // empty replacement, differs from leaving the field as it is.
        w().Dispatch(id);
        FindDialog& d = Dialog();
        if (findWhat) d.SetFindWhat(*findWhat);
        if (replaceWith) d.SetReplaceWith(*replaceWith);
        return d;
    }
    std::string Title() { return w().windowTitle().toStdString(); }
};

TEST_F(FindReplaceTest, FindNextSelectsEachMatchAndOffersTheTopAtTheEnd) {
    Document("one two one two one");
    FindDialog& d = Open(cmd::kFind, "one");
    EXPECT_EQ(d.Kind(), "Find dialog");
    EXPECT_FALSE(d.replace());
    EXPECT_TRUE(state().findDialogOpen);
    d.FindNext();
    // The matches start at bytes 0, 8 and 16. With a bare caret the search takes the match that
    // begins right at it.
    EXPECT_EQ(Selection(), std::make_pair(0L, 3L));
    d.FindNext();  // the selection is itself a match: the next one
    EXPECT_EQ(Selection(), std::make_pair(8L, 11L));
    d.FindNext();
    EXPECT_EQ(Selection(), std::make_pair(16L, 19L));

    // Queued before the call, since the box is shown and answered inside FindNext.
    ui.Answer(kIdCancel);
    d.FindNext();
    EXPECT_EQ(Selection(), std::make_pair(16L, 19L)) << "Cancel leaves the last hit";
    ASSERT_EQ(ui.BoxTexts().size(), 1u);
    const auto& box = ui.log.back();
    EXPECT_EQ(box.text, kNotFound);
    EXPECT_EQ(box.caption, "VEMLO");
    EXPECT_EQ(box.buttons, Buttons::OkCancel);
    EXPECT_EQ(box.icon, Icon::Information);

    ui.Answer(kIdOk);
    d.FindNext();
    EXPECT_EQ(Selection(), std::make_pair(0L, 3L)) << "OK goes on from the top";
    EXPECT_EQ(Text(), "one two one two one");
}

TEST_F(FindReplaceTest, ReplaceTakesTheSelectedHitFirstThenSelectsTheNext) {
    Document("cat cat cat");
    // Open gets no find text below, so "cat" can reach the dialog only from this selection.
    edit().SetSelection(0, 3);  // the previous hit, still selected
    FindDialog& d = Open(cmd::kReplace);
    EXPECT_EQ(d.Kind(), "Replace dialog");
    EXPECT_EQ(d.findWhat(), "cat") << "the selection became the Find text";
    d.SetReplaceWith("dog");
    d.Replace();
    EXPECT_EQ(Text(), "dog cat cat");
    // Bytes 0 to 3 were replaced, and the search went on from 3 to the next hit at 4.
    EXPECT_EQ(Selection(), std::make_pair(4L, 7L));
    d.Replace();
    EXPECT_EQ(Selection(), std::make_pair(8L, 11L));
    // The last one: no next after it, so the box; from the top nothing, the box again;
    // Cancel leaves the caret after the inserted text.
    ui.Answer(kIdOk);
    ui.Answer(kIdCancel);
    d.Replace();
    EXPECT_EQ(Text(), "dog dog dog");
    // 11 is the length of the text, just behind the last "dog" inserted.
    EXPECT_EQ(Selection(), std::make_pair(11L, 11L));
    EXPECT_EQ(ui.BoxTexts(),
              (std::vector<std::string>{std::string(kNotFound), std::string(kNotFound)}));
    // Each Replace is a step of its own for Undo.
    edit().Undo();
    EXPECT_EQ(Text(), "dog dog cat");
}

TEST_F(FindReplaceTest, ReplaceAtTheEndSelectsTheFirstHitFromTheTopWithoutReplacingIt) {
    // The caret stands at byte 6, where the second "cat" begins, with nothing selected. Replace
    // finds that hit itself and replaces it. No hit follows, so the box comes up, and OK only
    // selects the one at the top: one press changes one hit.
    Document("cat x cat", 6);
    FindDialog& d = Open(cmd::kReplace, "cat", "dog");
    ui.Answer(kIdOk);
    d.Replace();
    EXPECT_EQ(Text(), "cat x dog");
    EXPECT_EQ(Selection(), std::make_pair(0L, 3L));
}

TEST_F(FindReplaceTest, ReplaceAllCountsEndsAndIsOneUndoableStep) {
    // Replacing starts at the caret, not at the top. From byte 2 of "a-a-a" the first "a" is left
    // alone, giving "a-aa-aa" and a count of 2.
    struct Case {
        std::string text;
        std::int64_t caret;
        std::string find, with;
        std::string result;
        const char* count;
        bool wholeWord = false;
    } cases[] = {
        // The replacement holds the find text: the search resumes after each insertion.
        {"a-a-a", 0, "a", "aa", "aa-aa-aa", "Replaced 3 occurrence(s)"},
        {"a-a-a", 2, "a", "aa", "a-aa-aa", "Replaced 2 occurrence(s)"},
        {"abab", 0, "ab", "", "", "Replaced 2 occurrence(s)"},
        {"AbC abc ABC", 0, "abc", "x", "x x x", "Replaced 3 occurrence(s)"},
        // Whole words are judged in the text as it is after each replacement: "xy" joins
        // the next "a" into one word, an empty replacement does not.
        {"a-a-", 0, "a-", "xy", "xya-", "Replaced 1 occurrence(s)", true},
        {"a-a-", 0, "a-", "", "", "Replaced 2 occurrence(s)", true},
        {"a-a-", 0, "a-", "x.", "x.x.", "Replaced 2 occurrence(s)", true},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, as all of them share the same checks.
        SCOPED_TRACE(c.text + " from " + std::to_string(c.caret));
        Document(c.text, c.caret);
        FindDialog& d = Open(cmd::kReplace, c.find, c.with);
        // Has to follow Open, because opening the dialog clears the ticks.
        d.SetWholeWord(c.wholeWord);
        // Drops the boxes of the earlier cases, so that the log holds just this one's count.
        ui.log.clear();
        // Starts at -1, which is neither expected value, so the checks also fail if no box was
        // ever shown.
        int busy = -1, waiting = -1;
        // Runs while the count box is up, which is still inside ReplaceAll. That is the one chance
        // to see busy and the wait cursor set, as both are back at 0 by the time the call returns.
        ui.onShow = [&](const ScriptedUi::Shown&) {
            busy = state().busy;
            waiting = ui.waitDepth;
        };
        d.ReplaceAll();
        // The hook refers to locals of this pass, so it must be gone before they are.
        ui.onShow = nullptr;
        EXPECT_EQ(Text(), c.result);
        EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{c.count}));
        EXPECT_EQ(ui.log.back().icon, Icon::Information);
        EXPECT_EQ(busy, 1) << "no status refreshes while it runs";
        EXPECT_EQ(waiting, 1) << "the wait cursor while it runs";
        EXPECT_EQ(state().busy, 0);
        EXPECT_EQ(ui.waitDepth, 0);
        const auto after = Selection();
        edit().Undo();
        EXPECT_EQ(Text(), c.text) << "one Undo gives the whole text back";
        // Redo goes through the real key, so the edit control's own key handling is covered as
        // well.
        QTest::keyClick(edit().Widget(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Text(), c.result) << "Ctrl+Y redoes every replacement";
        EXPECT_EQ(Selection(), after) << "the caret where Replace All left it";
        edit().Undo();
        EXPECT_EQ(Text(), c.text) << "the redone step is one step too";
        // Closes the dialog so that the next case opens a new one with cleared ticks.
        d.Cancel();
    }
}

TEST_F(FindReplaceTest, ReplaceAllWithNoMatchAheadOffersTheTopInsteadOfACountOfNothing) {
    // The only "a" is at byte 2, behind the caret, so the first pass finds nothing and OK starts
    // again from the top. Match case is off, so the inserted "A" matches too; the count of 1 shows
    // that the search goes on behind it.
    Document("x a b", 3);
    FindDialog& d = Open(cmd::kReplace, "a", "A");
    ui.Answer(kIdOk);
    d.ReplaceAll();
    EXPECT_EQ(Text(), "x A b");
    EXPECT_EQ(ui.BoxTexts(),
              (std::vector<std::string>{std::string(kNotFound), "Replaced 1 occurrence(s)"}));

    // Nothing anywhere: the box each time OK is given, never a count.
    ui.log.clear();
    d.SetFindWhat("zzz");
    // Two times OK and then Cancel give three boxes. Only Cancel ends the round when there is no
    // match at all.
    ui.Answer(kIdOk);
    ui.Answer(kIdOk);
    ui.Answer(kIdCancel);
    d.ReplaceAll();
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>(3, std::string(kNotFound)));
    EXPECT_EQ(Text(), "x A b");
    // The busy count and the wait cursor are given back on the cancelled path too.
    EXPECT_EQ(state().busy, 0);
    EXPECT_EQ(ui.waitDepth, 0);
}

TEST_F(FindReplaceTest, ReplaceAllOfManyKeepsEveryOtherByte) {
    // Enough for more than one slice: the window paints between them, commands posted
    // meanwhile wait for the end, and the whole is still one undoable step.
    std::string text, expected;
    // Each line grows from 7 to 9 bytes, so the positions shift more with every replacement; a
    // mix-up between old and new offsets would show in the text.
    for (int i = 0; i < 300000; ++i) {
        text += "word" + std::to_string(i % 10) + "\r\n";
        expected += "phrase" + std::to_string(i % 10) + "\r\n";
    }
    Document(text);
    FindDialog& d = Open(cmd::kReplace, "word", "phrase");
    // Posted beforehand, so it is already waiting when Replace All lets the window work between
    // slices. Run too early it would select text in the middle of the replacing.
    w().PostCommand(cmd::kSelectAll);
    // Under X11 every selection made is copied out as the primary selection: no stretch may
    // be selected on the way.
    int selections = 0;
    // Adds up only the notices that say there is a selection; those that say it is empty add 0.
    const auto counting = QObject::connect(&Component(edit()), &QsciScintillaBase::QSCN_SELCHANGED,
                                           [&](bool yes) { selections += yes; });
    d.ReplaceAll();
    // Disconnected before the event loop runs again, since the waiting Select All will rightly
    // make a selection.
    QObject::disconnect(counting);
    EXPECT_EQ(selections, 0);
    EXPECT_EQ(Text(), expected);
    EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{"Replaced 300000 occurrence(s)"}));
    // The last line ends with a digit, CR and LF, so the caret belongs 3 bytes before the end:
    // 300000 lines of 9 bytes make 2700000, and the caret is at 2699997.
    EXPECT_EQ(Selection(), std::make_pair(static_cast<std::int64_t>(expected.size() - 3),
                                          static_cast<std::int64_t>(expected.size() - 3)))
        << "the caret after the last replacement";
    char status[32];
    // For this text the caret's offset reads 0x2932DD. Searching backwards from position 0 is a
    // test for how the item's text starts, so what follows the offset is left open.
    std::snprintf(status, sizeof status, "0  0x%zX  ", expected.size() - 3);
    EXPECT_EQ(w().menus().FindAnywhere(cmd::kStatusItem)->text().toStdString().rfind(status, 0), 0u)
        << "the status item shows where the caret is now";
    // Lets the event loop run, which is when the posted command gets its turn.
    QTest::qWait(120);
    EXPECT_EQ(Selection(), std::make_pair(0L, static_cast<std::int64_t>(expected.size())))
        << "Select All ran after the replacements";
    edit().Undo();
    EXPECT_EQ(Text(), text);
}

TEST_F(FindReplaceTest, ReplaceAllAcrossLongStretchesWithoutAMatch) {
    // Matches far apart (more than a slice's worth of text between them).
    std::string gap;
    while (gap.size() < (17 << 20)) gap += "a line without the word\r\n";
    // Each gap is at least 17 MiB (17 << 20 bytes) and does not contain "cat". The three matches
    // are at the very start, between the gaps and at the very end, so both edges of the document
    // are covered as well.
    const std::string text = "cat" + gap + "cat" + gap + "cat";
    Document(text);
    Open(cmd::kReplace, "cat", "tiger").ReplaceAll();
    EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{"Replaced 3 occurrence(s)"}));
    EXPECT_EQ(Text(), "tiger" + gap + "tiger" + gap + "tiger");
    edit().Undo();
    EXPECT_EQ(Text(), text) << "still one undoable step";
}

// Ctrl reads as held from its n-th reading on.
class CtrlFrom : public Keys {
  public:
    explicit CtrlFrom(int n) : n_(n) {}
    // Counts the reading first and compares afterwards, so with n = 2 the first reading says
    // released and the second says held.
    Modifiers Held() const override { return {++reads_ >= n_, false, false}; }
    // Mutable because Held is const and still has to count its calls.
    mutable int reads_ = 0;

  private:
    int n_;
};

TEST_F(FindReplaceTest, HoldingCtrlStopsReplaceAllWithTheCountSoFar) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "ab ";
    Document(text);
    // The first reading must say released, because Ctrl held from the start makes the search a
    // miss. The second then stops the run under way.
    CtrlFrom keys(2);
    Services withKeys{ui, keys, *registry, shell, nullptr, ""};
    AppContext context{state(), withKeys, edit(), w()};
    // A part of its own, so that it reads these keys and not the fixture's. It shares the window,
    // the document and the scripted answers, and is opened directly because Dispatch would reach
    // the window's own part.
    FindReplace part(context);
    part.FindCommand(true);
    auto* d = dynamic_cast<FindDialog*>(ui.openDialogs.back());
    ASSERT_NE(d, nullptr);
    d->SetFindWhat("ab");
    d->SetReplaceWith("X");
    d->ReplaceAll();
    ASSERT_EQ(ui.BoxTexts().size(), 1u);
    const std::string count = ui.BoxTexts().front();
    EXPECT_NE(count, "Replaced 10000 occurrence(s)") << "it stopped";
    // Cuts off "Replaced " and reads the digits; stol stops at the space behind them.
    const long n = std::stol(count.substr(std::string("Replaced ").size()));
    EXPECT_GT(n, 0);
    std::string expected;
    // Where the run stops is not fixed, so the expected text is built from the count the box gave:
    // that many replaced from the start, and the rest untouched. This ties the number shown to the
    // work done.
    for (long i = 0; i < 10000; ++i) expected += i < n ? "X " : "ab ";
    EXPECT_EQ(Text(), expected) << "the first " << n << " replaced, the rest as they were";
    d->Cancel();
}

TEST_F(FindReplaceTest, CtrlHeldMakesASearchAMissEvenWithAMatch) {
    Document("find me");
    FindDialog& d = Open(cmd::kFind, "me");
    // A search broken off by Ctrl is reported just like one that found nothing, with the same box,
    // and the caret stays where it was.
    keys.held.ctrl = true;
    ui.Answer(kIdCancel);
    d.FindNext();
    EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{std::string(kNotFound)}));
    EXPECT_EQ(Selection(), std::make_pair(0L, 0L));
    keys.held.ctrl = false;
    d.FindNext();
    // With Ctrl released the same dialog finds the match, so the earlier miss left nothing behind.
    EXPECT_EQ(Selection(), std::make_pair(5L, 7L));
}

TEST_F(FindReplaceTest, ReopeningClearsMatchCaseAndWholeWord) {
    Document("Abc abc");
    FindDialog& d = Open(cmd::kFind, "abc");
    d.SetMatchCase(true);
    d.SetWholeWord(true);
    d.FindNext();
    // With Match case on, "Abc" at byte 0 is skipped.
    EXPECT_EQ(Selection(), std::make_pair(4L, 7L));
    EXPECT_EQ(w().parts().findReplace().request().flags & (kFrMatchCase | kFrWholeWord),
              kFrMatchCase | kFrWholeWord);
    d.Cancel();
    EXPECT_FALSE(state().findDialogOpen);
    EXPECT_TRUE(ui.openDialogs.empty());

    // Drops the selected "abc", which would otherwise be taken as the find text on opening and
    // hide whether the old text was kept.
    edit().SetSelection(0, 0);
    FindDialog& again = Open(cmd::kFind);
    EXPECT_FALSE(again.matchCase());
    EXPECT_FALSE(again.wholeWord());
    EXPECT_EQ(again.findWhat(), "abc") << "the text stays";
    // Compares all the flags: reopening clears the last action along with the two options.
    EXPECT_EQ(w().parts().findReplace().request().flags, kFrHideUpDown);
    again.FindNext();
    EXPECT_EQ(Selection(), std::make_pair(0L, 3L)) << "case-insensitive again";
    again.Cancel();
}

TEST_F(FindReplaceTest, FindNextKeyRepeatsTheLastSearchOrOpensFind) {
    Document("ABC abc ABC");
    // Nothing to repeat yet: F3 opens the Find dialog.
    w().Dispatch(cmd::kFindNext);
    EXPECT_TRUE(ui.openDialogs.empty()) << "posted, not at once";
    // Runs the posted command that opens the dialog.
    Pump();
    ASSERT_EQ(ui.openDialogs.size(), 1u);
    EXPECT_EQ(Dialog().Kind(), "Find dialog");

    // After a Find Next with Match case: F3 searches with it, dialog closed or not.
    Dialog().SetFindWhat("abc");
    Dialog().SetMatchCase(true);
    Dialog().FindNext();
    EXPECT_EQ(Selection(), std::make_pair(4L, 7L));
    Dialog().Cancel();
    // Back to the top, so that the key has to skip "ABC" at byte 0 and thereby shows that it still
    // matches case.
    edit().SetSelection(0, 0);
    w().Dispatch(cmd::kFindNext);
    EXPECT_EQ(Selection(), std::make_pair(4L, 7L));
    EXPECT_TRUE(ui.openDialogs.empty());

    // After a Replace the key opens Find instead of searching.
    FindDialog& r = Open(cmd::kReplace, "abc", "abc");
    // Replacing "abc" with itself leaves the text alone but makes Replace the last action. Closing
    // keeps it in the request, and the key goes by it.
    r.Replace();
    r.Cancel();
    const auto before = Selection();
    w().Dispatch(cmd::kFindNext);
    Pump();
    // An unchanged selection shows that the key did not search as well as open the dialog.
    EXPECT_EQ(Selection(), before);
    ASSERT_EQ(ui.openDialogs.size(), 1u);
    EXPECT_EQ(Dialog().Kind(), "Find dialog");
    Dialog().Cancel();
}

TEST_F(FindReplaceTest, ABinaryFindTextIsFoundInABinaryDocument) {
    // The pair 00 FF is at bytes 1, 6 and 9. The 00 at byte 5 is followed by another 00 and must
    // not match, and a search that took NUL for the end of the text would not get past byte 1.
    const std::string doc = "\x01\0\xFF\x02\xFF\0\0\xFF\x7F\0\xFF"s;
    Document(doc);
    edit().SetSelection(1, 3);
    FindDialog& d = Open(cmd::kFind);
    EXPECT_EQ(d.findWhat(), "\0\xFF"s);
    d.FindNext();
    EXPECT_EQ(Selection(), std::make_pair(6L, 8L));
    d.FindNext();
    EXPECT_EQ(Selection(), std::make_pair(9L, 11L));
    d.Cancel();
    EXPECT_EQ(Text(), doc);
}

TEST_F(FindReplaceTest, OnlyASelectionOfOneTo79BytesBecomesTheFindText) {
    Document(std::string(100, 'q'));
    struct Case {
        // The limits are tried from both sides: lengths 1 and 79 are taken over, while 0, 80 and
        // 97 leave the earlier text in place.
        std::int64_t start, end;
        std::string findText;
    } cases[] = {{0, 0, "before"},
                 {0, 1, "q"},
                 {0, 79, std::string(79, 'q')},
                 {0, 80, "before"},
                 {3, 100, "before"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end - c.start);
        // Set again for each case, because a case that takes the selection over replaces it.
        state().findText = "before";
        edit().SetSelection(c.start, c.end);
        FindDialog& d = Open(cmd::kFind);
        EXPECT_EQ(d.findWhat(), c.findText);
        d.Cancel();
    }
    // With the dialog open, Find still copies the selection (the dialog's field stays).
    FindDialog& d = Open(cmd::kFind, "typed");
    edit().SetSelection(0, 2);
    // Replace while Find is open: the shared find text changes to the selection, but no other
    // dialog opens and the field keeps what was typed.
    w().Dispatch(cmd::kReplace);
    EXPECT_EQ(state().findText, "qq");
    EXPECT_EQ(ui.openDialogs.size(), 1u) << "no second dialog";
    EXPECT_EQ(d.findWhat(), "typed");
    d.Cancel();
}

TEST_F(FindReplaceTest, TheTitleCatchesUpWhenTheDialogCloses) {
    Document("");
    state().modified = false;
    w().RefreshTitle();
    const std::string clean = Title();
    FindDialog& d = Open(cmd::kFind);
    Type("abc");
    EXPECT_TRUE(state().modified);
    EXPECT_EQ(Title(), clean) << "no title refresh while the dialog is open";
    d.Cancel();
    // The number in brackets is the length of the document, and the star marks it as changed.
    EXPECT_EQ(Title(), "VEMLO - No file name*  [3]");
}

TEST_F(FindReplaceTest, TheTitleShowsTheReplacedDocumentWhileTheCountIsUp) {
    Document("cat cat");
    state().modified = false;
    w().RefreshTitle();
    FindDialog& d = Open(cmd::kReplace, "cat", "tiger");
    std::string title;
    // Reads the title while the count box is up and the dialog is still open, so Replace All must
    // have refreshed it itself. The 11 is the length of "tiger tiger".
    ui.onShow = [&](const ScriptedUi::Shown&) { title = Title(); };
    d.ReplaceAll();
    ui.onShow = nullptr;
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"Replaced 2 occurrence(s)"});
    EXPECT_EQ(title, "VEMLO - No file name*  [11]");
    d.Cancel();
}

TEST_F(FindReplaceTest, MenuItemsAreGrayedWhileTheDialogIsOpen) {
    QMenu* search = w().menus().barMenu(2);
    auto enabled = [&](cmd::Id id) {
        // The states are worked out anew when the popup opens, so each question has to open it
        // again first.
        w().InitMenuPopup(search);
        return MenuSet::Find(search, id)->isEnabled();
    };
    EXPECT_TRUE(enabled(cmd::kFind));
    FindDialog& d = Open(cmd::kFind);
    for (cmd::Id id : {cmd::kFind, cmd::kFindNext, cmd::kReplace}) EXPECT_FALSE(enabled(id)) << id;
    d.Cancel();
    EXPECT_TRUE(enabled(cmd::kFindNext));
    // Read-only takes away Replace but not Find, since searching changes nothing.
    w().Dispatch(cmd::kReadOnly);
    EXPECT_FALSE(enabled(cmd::kReplace));
    EXPECT_TRUE(enabled(cmd::kFind));
}

TEST_F(FindReplaceTest, AReadOnlyDocumentIsNotReplaced) {
    Document("aaa");
    FindDialog& d = Open(cmd::kReplace, "a", "b");
    // Switched on only after the dialog is open, because the Replace item is grayed in a read-only
    // document. The dialog has to refuse by itself.
    w().Dispatch(cmd::kReadOnly);
    d.Replace();
    d.ReplaceAll();
    EXPECT_EQ(Text(), "aaa");
    d.FindNext();
    EXPECT_EQ(Selection(), std::make_pair(0L, 1L)) << "finding still works";
    d.Cancel();
}

TEST_F(FindReplaceTest, WholeWordGoesByTheEditControlsWordCharacters) {
    Document("re-do do");
    FindDialog& d = Open(cmd::kFind, "do");
    d.SetWholeWord(true);
    d.FindNext();
    // '-' separates words by default, so the "do" at byte 3 counts as a whole word.
    EXPECT_EQ(Selection(), std::make_pair(3L, 5L));
    edit().SetSelection(0, 0);
    // The list replaces the whole set of word characters, so the letters must be named along with
    // '-'. "re-do" is then a single word, and only the "do" at byte 6 stands alone.
    SciCall(edit(), QsciScintillaBase::SCI_SETWORDCHARS, 0,
            reinterpret_cast<long>("-abcdefghijklmnopqrstuvwxyz"));
    d.FindNext();
    EXPECT_EQ(Selection(), std::make_pair(6L, 8L)) << "'-' is a word character now";
    d.Cancel();
}

TEST_F(FindReplaceTest, FindClipboardsTextOpensFindUnlessAShortSelectionTakesOver) {
    Document("some text");
    // The text handed over is cut to 79 bytes, the same limit as for text set in the dialog.
    // PostFind only posts, so the dialog exists after Pump.
    PostFind(w().context(), std::string(100, 'c'));
    Pump();
    EXPECT_EQ(Dialog().findWhat(), std::string(79, 'c'));
    Dialog().Cancel();

    // Selects "text", 4 bytes and so within the 1 to 79 that opening takes over. It therefore wins
    // against the "clip" that was handed over.
    edit().SetSelection(5, 9);
    PostFind(w().context(), "clip");
    Pump();
    EXPECT_EQ(Dialog().findWhat(), "text");
    Dialog().Cancel();
}

}  // namespace
}  // namespace vemlo::test
