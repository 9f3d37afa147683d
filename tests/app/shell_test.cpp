// The application shell driven through the real Main window: start-up, title and status,
// dispatch, menu states and settings round trips.
#include <Qsci/qsciscintillabase.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMenuBar>
#include <QTest>
#include <fstream>

#include "app/menus.h"
#include "app/startup.h"
#include "docs/file_commands.h"
#include "platform/clipboard.h"
#include "support/app_fixture.h"
#include "support/edit_access.h"
#include "sys/paths.h"

using vemlo::test::SciCall;

namespace vemlo::test {
namespace {

// The '&' that marks a mnemonic letter is stripped, so the titles compare as plain words in bar
// order.
QStringList BarTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text().remove('&');
    return titles;
}

// The status is the text of a menu action, not of a status bar. The pointer found is used
// unchecked, so the item has to exist in the menus.
QString StatusText(MainWindow& w) {
    return w.menus().FindAnywhere(cmd::kStatusItem)->text();
}

// Makes count lines of one repeated letter, cycling from a to z, with CR LF between lines but none
// after the last. The length is count * (width + 2) - 2, so Lines(12, 120) gives 1462 bytes, and
// the number of lines is exactly count.
std::string Lines(int count, int width) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::string(static_cast<std::size_t>(width), static_cast<char>('a' + i % 26));
        if (i + 1 < count) text += "\r\n";
    }
    return text;
}

using ShellTest = AppTest;

TEST_F(ShellTest, StartsWithEmptyTitleStatusAndMenuBar) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(w().windowTitle().toStdString(), "VEMLO - No file name  [0]");
    // The three fields are the length of the selection, its offset in hexadecimal, and the line
    // over the number of lines. An empty document still counts as one line.
    EXPECT_EQ(StatusText(w()).toStdString(), "0  0x0  1/1");
    EXPECT_EQ(BarTitles(w().menuBar()).join(' ').toStdString(),
              "File Edit Search Format Direct Options Help");
    ASSERT_EQ(w().menuBar()->cornerWidget(Qt::TopRightCorner), w().menus().corner());
    const QStringList right = [&] {
        QStringList t;
        for (QAction* a : w().menus().corner()->actions()) t << a->text();
        return t;
    }();
    EXPECT_EQ(right.join('|').toStdString(), "0  0x0  1/1|&<|&>|Ins|&L|Up|Dn");
}

// In the title '-' turns into '#' while read-only, '*' marks a modified document, and the brackets
// hold the length in bytes.
TEST_F(ShellTest, TitleShowsModifiedMarkLengthAndReadOnly) {
    Start();
    Type("hello");
    EXPECT_EQ(w().windowTitle().toStdString(), "VEMLO - No file name*  [5]");
    w().Dispatch(cmd::kReadOnly);
    EXPECT_EQ(w().windowTitle().toStdString(), "VEMLO # No file name*  [5]");
    // The flag is set directly, without opening a dialog. The read-only switch that follows still
    // redraws the title, back to '-', but the typed "!" does not: the document now has six bytes
    // while the title keeps [5].
    state().findDialogOpen = true;
    w().Dispatch(cmd::kReadOnly);
    Type("!");
    // With the find dialog open, typing leaves the title alone.
    EXPECT_EQ(w().windowTitle().toStdString(), "VEMLO - No file name*  [5]");
}

TEST_F(ShellTest, StatusShowsSelectionOffsetAndLines) {
    Start();
    w().Dispatch(cmd::kWordWrap);  // document lines, whatever the window width
    Type(Lines(12, 120));
    // Each line takes 122 bytes with its CR LF, so offset 255 lies 11 bytes into the third line.
    // The selection of 265 - 255 = 10 bytes at 0xFF therefore reads "10  0xFF  3/12".
    edit().SetSelection(255, 265);
    Pump();
    EXPECT_EQ(StatusText(w()).toStdString(), "10  0xFF  3/12");
    w().Dispatch(cmd::kUp);
    Pump();
    EXPECT_EQ(StatusText(w()).toStdString(), "0  0x0  1/12");
    w().Dispatch(cmd::kDn);
    Pump();
    char expected[64];
    std::snprintf(expected, sizeof expected, "0  0x%llX  12/12",
                  static_cast<unsigned long long>(edit().Length()));
    EXPECT_EQ(StatusText(w()).toStdString(), expected);
}

TEST_F(ShellTest, StatusLineCountFollowsTheBackgroundWrap) {
    // Word wrap is on; the lines wrap in the background after the load.
    Start(env.WriteFile("long.txt", Lines(3000, 400)));
    // 3000 lines of 400 letters and two break bytes, less the break the last line lacks: 1205998
    // bytes.
    ASSERT_EQ(edit().Length(), 3000 * 402 - 2);
    std::int64_t lines = 0;
    // Wrapping has no end signal here, so the count is taken as final once 20 passes in a row
    // leave it unchanged; one change sets the counter back to 0. Events must be processed in each
    // pass, or the background work would not advance.
    for (int still = 0; still < 20;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const std::int64_t now = edit().LineCount();
        still = now == lines ? still + 1 : 0;
        lines = now;
    }
    // Unwrapped, the count would be 3000. More than three display lines for each file line on
    // average proves that the wrapping really took place before the status is compared.
    ASSERT_GT(lines, 3000 * 3);
    EXPECT_EQ(StatusText(w()).toStdString(), "0  0x0  1/" + std::to_string(lines));
    // Word Wrap off: the count is the file's lines at once, the caret unmoved.
    w().Dispatch(cmd::kWordWrap);
    // There is no event processing between the command and this check, so the count has to be
    // right when Dispatch returns.
    EXPECT_EQ(StatusText(w()).toStdString(), "0  0x0  1/3000");
}

// The record is stored with its bits inverted, so the first byte 0xFF stands for 0 and 0xFE for 1.
// The first run found no record and stores 0; the second one read a record, carries the loaded
// flag and stores 1.
TEST_F(ShellTest, FirstExitStoresTheRecordAndTheSecondMarksItLoaded) {
    Start();
    ASSERT_TRUE(Exit());
    std::string stored = StoredSettings();
    ASSERT_EQ(stored.size(), kSettingsStoredSize);
    EXPECT_EQ(static_cast<unsigned char>(stored[0]), 0xFF);
    // The size goes in as the room in the buffer, which has to be at least as large as the stored
    // record.
    std::uint32_t type = 0, size = 400;
    char buffer[400];
    ASSERT_TRUE(Registry().ReadValue(RegistryRoot::CurrentUser, "Software\\Kestovan\\Vemlo",
                                     "VEMLO", buffer, &size, &type));
    // Two stored bytes are inverted and joined below, the low one first: 10016 is 0x2720, so byte
    // 112 holds 0xDF and byte 113 holds 0xD8.
    EXPECT_EQ(type, kRegBinary);
    // f4Command defaults to Help Topics, stored complemented.
    EXPECT_EQ(static_cast<unsigned char>(~stored[112]) | static_cast<unsigned char>(~stored[113])
                                                             << 8,
              10016);

    Start();
    EXPECT_TRUE(state().settings.flags & kFlagLoaded);
    ASSERT_TRUE(Exit());
    stored = StoredSettings();
    EXPECT_EQ(static_cast<unsigned char>(stored[0]), 0xFE);
}

TEST_F(ShellTest, WordWrapSurvivesARestart) {
    Start();
    EXPECT_TRUE(edit().WordWrap());
    w().Dispatch(cmd::kWordWrap);
    ASSERT_TRUE(Exit());
    // The setting says "off", so wrapping on is 0 and wrapping off is 1. Inverted for storage, 1
    // becomes 0xFE.
    EXPECT_EQ(static_cast<unsigned char>(StoredSettings()[124]), 0xFE);
    Start();
    EXPECT_EQ(state().settings.wordWrapOff, 1);
    EXPECT_FALSE(edit().WordWrap());
}

TEST_F(ShellTest, AssignF4IgnoresAcceleratorsAndStoresTheNextMenuCommand) {
    Start();
    // The answer has to be queued before the command, because the question is asked while Dispatch
    // runs.
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kAssignF4);
    ASSERT_TRUE(w().f4Capture());
    // The boxes shown so far are counted, so that the check below can prove the capture adds
    // exactly one: neither the ignored accelerator nor the assignment shows any other.
    const int boxes = static_cast<int>(ui.log.size());
    w().Dispatch(cmd::kWordWrap, /*fromAccelerator=*/true);
    EXPECT_TRUE(w().f4Capture());
    EXPECT_EQ(state().settings.wordWrapOff, 0);
    w().Dispatch(cmd::kWordWrap);
    EXPECT_FALSE(w().f4Capture());
    EXPECT_EQ(state().settings.wordWrapOff, 0) << "a captured command is not run";
    EXPECT_EQ(state().settings.f4Command, cmd::kWordWrap);
    ASSERT_EQ(static_cast<int>(ui.log.size()), boxes + 1);
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorSuccess));
    // Run F4 is itself sent as an accelerator. With the capture over it runs the assigned command,
    // and wrapping goes off only now.
    w().Dispatch(cmd::kRunF4, true);
    Pump();
    EXPECT_EQ(state().settings.wordWrapOff, 1);
}

TEST_F(ShellTest, AssignF4AnsweredNoCapturesNothing) {
    Start();
    ui.Answer(kIdNo);
    w().Dispatch(cmd::kAssignF4);
    EXPECT_FALSE(w().f4Capture());
    EXPECT_EQ(ui.log.back().text, "Are you sure...");
}

// Word Wrap is a toggle, so each run can be seen: the command sets wordWrapOff to 1, the first
// Repeat back to 0, the second to 1 again.
TEST_F(ShellTest, RepeatRunsTheLastCommandButNeverItself) {
    Start();
    EXPECT_EQ(w().lastCommand(), cmd::kHelpTopics);
    w().Dispatch(cmd::kWordWrap);
    w().Dispatch(cmd::kRepeat, true);
    Pump();
    EXPECT_EQ(state().settings.wordWrapOff, 0);
    // A second Repeat tells the cases apart. Had the first one recorded itself as the last
    // command, this one would have nothing but Repeat to run and the setting would stay 0.
    w().Dispatch(cmd::kRepeat, true);
    Pump();
    EXPECT_EQ(state().settings.wordWrapOff, 1);
    EXPECT_EQ(w().lastCommand(), cmd::kWordWrap);
    // A status-item click counts as a command too.
    w().Dispatch(cmd::kStatusItem);
    EXPECT_EQ(w().lastCommand(), cmd::kStatusItem);
}

TEST_F(ShellTest, CtrlAAndCtrlVArePostedAsCommands) {
    Start();
    Type("abc");
    EditKeyNotice a{EditKeyNotice::A, true, false, false};
    // A filter result of true means the key was taken and the control does not get it. The command
    // is only posted, so its effect is checked after Pump.
    EXPECT_TRUE(edit().keyFilter(a));
    Pump();
    EXPECT_EQ(edit().GetSelection().end - edit().GetSelection().start, 3);
    EXPECT_EQ(w().lastCommand(), cmd::kSelectAll);
    // AltGr arrives as Ctrl together with Alt and types characters on many keyboards. The filter
    // must let it through, or such characters would select the whole text instead.
    EditKeyNotice altGr{EditKeyNotice::A, true, false, true};
    EXPECT_FALSE(edit().keyFilter(altGr));
    EditKeyNotice v{EditKeyNotice::V, true, false, false};
    EXPECT_TRUE(edit().keyFilter(v));
    Pump();
    EXPECT_EQ(w().lastCommand(), cmd::kPaste);
}

// The same key gives both results: while the document is writable Space goes on to the control and
// is typed, and after the read-only switch the filter keeps it.
TEST_F(ShellTest, SpaceInReadOnlyModeIsKeptFromTheControl) {
    Start();
    EditKeyNotice space{EditKeyNotice::Space, false, false, false};
    EXPECT_FALSE(edit().keyFilter(space));
    w().Dispatch(cmd::kReadOnly);
    EXPECT_TRUE(edit().keyFilter(space));
}

TEST_F(ShellTest, InsertKeyTogglesTheInsIndicator) {
    Start();
    QAction* ins = w().menus().FindAnywhere(cmd::kInsIndicator);
    EXPECT_TRUE(ins->isEnabled());
    EditKeyNotice insert{EditKeyNotice::Insert, false, false, false};
    // The filter returns false although it updates the indicator, so the control still receives
    // the key. An enabled item means insert mode, a grayed one overtype.
    EXPECT_FALSE(edit().keyFilter(insert));
    EXPECT_FALSE(ins->isEnabled());
    EXPECT_FALSE(edit().keyFilter(insert));
    EXPECT_TRUE(ins->isEnabled());
}

TEST_F(ShellTest, MouseFilterShortcuts) {
    Start();
    // The two flags are Ctrl and then Shift. Either one alone turns the right button into a
    // command; both together, or a result of false in general, leave the click for a menu.
    EditMouseNotice shiftRight{EditMouseNotice::RightUp, false, true, {}};
    EXPECT_TRUE(edit().mouseFilter(shiftRight));
    Pump();
    EXPECT_EQ(w().lastCommand(), cmd::kSwitchWindows);
    EditMouseNotice ctrlRight{EditMouseNotice::RightUp, true, false, {}};
    EXPECT_TRUE(edit().mouseFilter(ctrlRight));
    Pump();
    EXPECT_EQ(w().lastCommand(), cmd::kPaste);
    EditMouseNotice both{EditMouseNotice::RightUp, true, true, {}};
    EXPECT_FALSE(edit().mouseFilter(both));  // the right-click menu
    // The popup that the last click opened is put away, so it is not left open when the test ends.
    w().menus().rightClickMenu()->hide();
}

// Ctrl held while selecting with the mouse copies what stands selected once the button is up,
// also when the release comes at a point the last pointer move did not reach.
TEST_F(ShellTest, CtrlSelectCopiesTheSelectionTheReleaseLeaves) {
    Start();
    Type("first line\r\nsecond line");
    // "old" is a marker: finding it on the clipboard afterwards shows that nothing was copied.
    SetClipboardBytes("old");
    // Turns a document position into a point in the viewport. The few pixels added move it off the
    // character's edge, so that the mouse hits this position and not a neighbour.
    const auto point = [&](long pos) {
        using Sci = QsciScintillaBase;
        return QPoint(static_cast<int>(SciCall(edit(), Sci::SCI_POINTXFROMPOSITION, 0, pos)) + 1,
                      static_cast<int>(SciCall(edit(), Sci::SCI_POINTYFROMPOSITION, 0, pos)) + 3);
    };
    // The text copied runs from the press to the release, whatever the last move reached. From 2
    // to 9 in "first line" is "rst lin"; from 4 to 16 crosses the CR LF at 10 and 11 and takes
    // "seco" from the second line.
    struct Drag {
        long from, movedTo, releasedAt;
        std::string copied;
    } cases[] = {
        {2, 2, 9, "rst lin"},          // no move at all before the release
        {4, 6, 16, "t line\r\nseco"},  // the release is past the last move, on another line
        {19, 19, 19, "old"},           // a click: nothing selected, the clipboard stays
    };
    for (const Drag& d : cases) {
        SetClipboardBytes("old");
        edit().SetSelection(0, 0);  // a press inside a selection would drag it instead
        QTest::mousePress(edit().viewport(), Qt::LeftButton, Qt::ControlModifier, point(d.from));
        // The move is built by hand because QTest::mouseMove takes no modifiers, and this drag
        // needs Ctrl held. A move names no button of its own; the left one is passed as held down.
        QMouseEvent move(QEvent::MouseMove, point(d.movedTo),
                         edit().viewport()->mapToGlobal(point(d.movedTo)), Qt::NoButton,
                         Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(edit().viewport(), &move);
        QTest::mouseRelease(edit().viewport(), Qt::LeftButton, Qt::ControlModifier,
                            point(d.releasedAt));
        const auto sel = edit().GetSelection();
        EXPECT_EQ(ClipboardBytes(), d.copied) << "drag from " << d.from << " to " << d.releasedAt;
        // For the plain click "old" stands for an unchanged clipboard, so the selection itself is
        // expected to be empty.
        EXPECT_EQ(edit().TextRange(sel.start, sel.end), d.copied == "old" ? "" : d.copied);
        EXPECT_EQ(state().selectionEnd, sel.end);
    }
}

// Cancel keeps the window open and Exit reports false, so the same window can be asked again. No
// closes it without saving.
TEST_F(ShellTest, ClosingAModifiedDocumentAsksToSave) {
    Start();
    Type("x");
    ui.Answer(kIdCancel);
    EXPECT_FALSE(Exit());
    EXPECT_EQ(ui.log.back().text, "Save changes...");
    EXPECT_EQ(ui.log.back().buttons, Buttons::YesNoCancel);
    ui.Answer(kIdNo);
    EXPECT_TRUE(Exit());
}

// Agreeing to the end of the session with No drops the changes by clearing the modified flag. The
// Exit that follows relies on this: no answer is queued for it, and a further question would end
// up in ui.unanswered.
TEST_F(ShellTest, QueryEndSessionAgreementClearsTheModifiedFlag) {
    Start();
    Type("x");
    ui.Answer(kIdCancel);
    EXPECT_FALSE(w().QueryEndSession());
    EXPECT_TRUE(state().modified);
    ui.Answer(kIdNo);
    EXPECT_TRUE(w().QueryEndSession());
    EXPECT_FALSE(state().modified);
    EXPECT_TRUE(Exit()) << "no second prompt";
    EXPECT_TRUE(ui.unanswered.empty());
}

// With auto-save on there is no Yes or No question; a document without a name goes straight to the
// file dialog. Cancelling that dialog does not stop the exit, and the typed text is given up.
TEST_F(ShellTest, AutoSaveWithoutANameOffersSaveAsAndClosesWhenCancelled) {
    Start();
    state().settings.autoSave = 1;
    Type("x");
    ui.AnswerFile(std::nullopt);
    EXPECT_TRUE(Exit());
    EXPECT_EQ(ui.log.back().kind, ScriptedUi::Shown::File);
}

TEST_F(ShellTest, FormatMenuOpensOnlyWithAWritableSelection) {
    Start();
    // Bar positions count from 0, so 3 is Format, after File, Edit and Search. The action stays
    // enabled all the time; it is opened or blocked by attaching or removing its menu.
    QAction* format = w().menus().barAction(3);
    EXPECT_TRUE(format->isEnabled()) << "the title keeps its colour";
    EXPECT_EQ(format->menu(), nullptr);
    Type("abc");
    edit().SetSelection(0, 2);
    Pump();
    EXPECT_EQ(format->menu(), w().menus().barMenu(3));
    w().Dispatch(cmd::kReadOnly);
    EXPECT_EQ(format->menu(), nullptr);
}

// One row describes a document state and one item's expected look in it: started with a file or
// not, read-only or not, with a selection or not.
struct MenuRule {
    int menu;  // bar position
    cmd::Id id;
    bool named, readOnly, selection;
    bool enabled;
};

TEST_F(ShellTest, MenuItemsFollowTheDocumentState) {
    const std::string file = env.WriteFile("a.txt", "hello");
    const MenuRule rules[] = {
        {0, cmd::kReload, false, false, false, false},
        {0, cmd::kReload, true, false, false, true},
        {0, cmd::kRename, false, false, false, false},
        {0, cmd::kProperties, true, false, false, true},
        {0, cmd::kSystemPrint, false, false, false, false},
        {0, cmd::kDeleteFile, true, false, false, true},
        {0, cmd::kDeleteFile, true, true, false, false},
        {0, cmd::kSave, false, true, false, false},
        {0, cmd::kSave, false, false, false, true},
        {0, cmd::kInsertFile, false, true, false, false},
        {0, cmd::kSaveSelection, false, false, false, false},
        {0, cmd::kSaveSelection, false, false, true, true},
        {1, cmd::kCut, false, false, false, false},
        {1, cmd::kCopy, false, false, true, true},
        {1, cmd::kCrop, false, false, true, true},
        {1, cmd::kDateTime, false, true, false, false},
        {1, cmd::kInsertByte, false, false, false, true},
        {2, cmd::kPatch, false, false, true, true},
        {2, cmd::kPatch, false, true, true, false},
        {2, cmd::kReplace, false, true, false, false},
        {4, cmd::kClipAdd, false, false, false, false},
        {4, cmd::kClipAdd, false, false, true, true},
    };
    for (const MenuRule& r : rules) {
        SCOPED_TRACE(testing::Message()
                     << "menu " << r.menu << " item " << r.id << " named " << r.named << " ro "
                     << r.readOnly << " sel " << r.selection);
        Start(r.named ? file : "");
        // The text has to be typed before the read-only switch below, since a read-only document
        // would not take it.
        if (r.selection) {
            Type("abc");
            edit().SetSelection(0, 2);
        }
        if (r.readOnly) w().Dispatch(cmd::kReadOnly);
        Pump();
        QMenu* menu = w().menus().barMenu(r.menu);
        // The popup is never shown, so the refresh that sets the enabled states is called by hand.
        // Without it the item would keep the state of an earlier refresh.
        w().InitMenuPopup(menu);
        ASSERT_NE(MenuSet::Find(menu, r.id), nullptr);
        EXPECT_EQ(MenuSet::Find(menu, r.id)->isEnabled(), r.enabled);
        // Typing marked the document as modified. Clearing the flag lets the window close without
        // a question, for which no answer is queued.
        state().modified = false;
        w().close();
    }
}

TEST_F(ShellTest, ChecksAndDefaultsOfTheMenus) {
    Start();
    QMenu* edit = w().menus().barMenu(1);
    w().InitMenuPopup(edit);
    EXPECT_TRUE(MenuSet::Find(edit, cmd::kWordWrap)->isChecked());
    w().Dispatch(cmd::kWordWrap);
    w().Dispatch(cmd::kFileNameCapture);
    // Checks are brought up to date when a menu is about to open, so it is prepared again after
    // the two commands. Word Wrap was on and loses its check; File Name Capture gains one.
    w().InitMenuPopup(edit);
    EXPECT_FALSE(MenuSet::Find(edit, cmd::kWordWrap)->isChecked());
    EXPECT_TRUE(MenuSet::Find(edit, cmd::kFileNameCapture)->isChecked());
    QMenu* options = w().menus().barMenu(5);
    w().Dispatch(cmd::kSticky);
    w().InitMenuPopup(options);
    EXPECT_TRUE(MenuSet::Find(options, cmd::kFont1)->isChecked());
    EXPECT_FALSE(MenuSet::Find(options, cmd::kFont2)->isChecked());
    EXPECT_TRUE(MenuSet::Find(options, cmd::kSticky)->isChecked());
    EXPECT_TRUE(MenuSet::Find(options, cmd::kRegistryClean)->isEnabled());
    QMenu* help = w().menus().barMenu(6);
    w().InitMenuPopup(help);
    // Bold type marks the default item of a menu, which is Website here and not About.
    EXPECT_TRUE(MenuSet::Find(help, cmd::kWebsite)->font().bold());
    EXPECT_FALSE(MenuSet::Find(help, cmd::kAbout)->font().bold());
}

// Stored records are inverted, so bytes of 0xFF read as zeros. A record of 400 bytes is rejected
// and the defaults apply; 344, 216 and 100 bytes are accepted, although the last two are shorter.
TEST_F(ShellTest, BadStoredRecordsFallBackSafely) {
    struct Case {
        std::size_t size;
        bool loaded;
    } cases[] = {{400, false}, {344, true}, {216, true}, {100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string record(c.size, static_cast<char>(0xFF));
        // 0xFE reads as 1. The 100-byte record ends before offset 124, so its wordWrapOff must
        // come out as 0.
        if (c.size > 124) record[124] = static_cast<char>(0xFE);  // wordWrapOff = 1
        ASSERT_TRUE(registry->WriteBinary(RegistryRoot::CurrentUser, kProgramKey, "VEMLO",
                                          record.data(),
                                          static_cast<std::uint32_t>(record.size())));
        Start();
        EXPECT_EQ((state().settings.flags & kFlagLoaded) != 0, c.loaded);
        EXPECT_EQ(state().settings.wordWrapOff, c.loaded && c.size > 124 ? 1 : 0);
        if (c.loaded) {
            // The default command is 10016, but an accepted record gives 0. This holds for the
            // 100-byte record too, which ends before offset 112: the part it lacks reads as zero
            // and is not filled from the defaults.
            EXPECT_EQ(state().settings.f4Command, 0u) << "a loaded record is used as it is";
        }
        EXPECT_EQ(state().settings.reserved[0], 0);
        w().close();
        window.reset();
    }
}

TEST_F(ShellTest, CorruptRegistryDatabaseStartsWithDefaults) {
    // The folder has to be there first, as an ofstream does not create it. The stream's own block
    // below then closes the file, so all 5000 bytes are written before the registry is opened.
    mkdir((env.configHome() + "/vemlo").c_str(), 0700);
    {
        std::ofstream garbage(env.configHome() + "/vemlo/registry.db", std::ios::binary);
        garbage << std::string(5000, 'x');
    }
    registry = std::make_unique<Registry>();
    // Services holds a reference to the registry, so it has to be rebuilt whenever the registry
    // object is replaced, and before Start uses it.
    services = std::make_unique<Services>(Services{ui, keys, *registry, shell, nullptr, "vemlo"});
    ASSERT_TRUE(Start());
    EXPECT_FALSE(state().settings.flags & kFlagLoaded);
    ASSERT_TRUE(Exit());
    // A full record after the exit shows that the unreadable database did not merely get ignored:
    // settings can be stored again.
    EXPECT_EQ(StoredSettings().size(), kSettingsStoredSize);
}

TEST_F(ShellTest, UnwritableConfigFolderMeansSettingsAreNotSaved) {
    const std::string blocker = env.WriteFile("not-a-folder", "x");
    // The configuration folder is named as an ordinary file, so no folder can be made below it.
    // The variable is set before the new Registry is made, which is to work with this path.
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    registry = std::make_unique<Registry>();
    services = std::make_unique<Services>(Services{ui, keys, *registry, shell, nullptr, "vemlo"});
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Exit());
    // Said once, when the writing fails, with the reason.
    ASSERT_EQ(ui.log.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The reason that follows is left open.
    EXPECT_EQ(ui.log[0].text.rfind(std::string(kSettingsNotSavedText) + "\n\n", 0), 0u);
}

TEST_F(ShellTest, DroppedFiles) {
    const std::string a = env.WriteFile("a.txt", "alpha");
    const std::string b = env.WriteFile("b.txt", "beta");
    Start();
    // Two files are refused as a whole and neither is opened, while a single one is loaded as the
    // document.
    w().DropFiles({a, b});
    EXPECT_EQ(ui.log.back().text, "Only one file at a time!");
    EXPECT_EQ(ui.log.back().icon, Icon::None);
    w().DropFiles({a});
    EXPECT_EQ(state().currentFileName, a);
    EXPECT_EQ(edit().TextRange(0, edit().Length()), "alpha");
    EXPECT_FALSE(state().modified);

    w().Dispatch(cmd::kNew);
    // In capture mode a drop inserts the names instead of opening files, so several are welcome.
    // Each name gets its own CR LF, a repeated one is kept, and the insertion leaves nothing to
    // undo.
    w().Dispatch(cmd::kFileNameCapture);
    w().DropFiles({a, b, a});
    EXPECT_EQ(edit().TextRange(0, edit().Length()), a + "\r\n" + b + "\r\n" + a + "\r\n");
    EXPECT_FALSE(edit().CanUndo());
}

TEST_F(ShellTest, CommandLineArguments) {
    const std::string spaced = env.WriteFile("my file.txt", "spaced");
    const std::string inner = env.work() + "/sub";
    mkdir(inner.c_str(), 0700);
    // A name with blanks is one name; a quoted one loses its quotes.
    EXPECT_EQ(FileArgument("\"my file.txt\""), "my file.txt");
    // The name is given without its folder, and the state holds the full path. The 6 in the title
    // is the length of "spaced".
    Start("my file.txt");
    EXPECT_EQ(state().currentFileName, spaced);
    EXPECT_EQ(w().windowTitle().toStdString(), "VEMLO - " + spaced + "  [6]");
    w().close();
    // A folder as argument becomes the current directory, and the document stays without a name.
    Start("\"sub\"");
    EXPECT_TRUE(state().currentFileName.empty());
    EXPECT_EQ(CurrentDirectory(), inner);
}

TEST_F(ShellTest, MissingFileOnTheCommandLineIsReportedAndLeavesNoName) {
    Start("nothing-here.txt");
    EXPECT_TRUE(state().currentFileName.empty());
    ASSERT_FALSE(ui.log.empty());
    // The message is the system's text for the error, then the full path on a line of its own,
    // although only the bare name was given.
    EXPECT_EQ(ui.log.back().text,
              SystemErrorText(kErrorFileNotFound) + "\n" + env.work() + "/nothing-here.txt");
}

TEST_F(ShellTest, LastDirectoryIsStoredAndUsed) {
    Start();
    state().settings.useLastDirectory = 1;
    ASSERT_TRUE(SetCurrentDirectory(env.root()));
    ASSERT_TRUE(Exit());
    EXPECT_EQ(StoredString("10001"), env.root());
    // The directory is moved away from the stored one, so that finding env.root() after the next
    // start proves it was restored and not just left over.
    ASSERT_TRUE(SetCurrentDirectory(env.work()));
    Start();
    EXPECT_EQ(CurrentDirectory(), env.root());
}

TEST_F(ShellTest, AnOverLongNameGetsAClearError) {
    // The name is too long in two ways on Linux: its first part of 300 characters exceeds the 255
    // allowed for one component, and the whole 5301 exceed the path limit of 4096.
    const std::string name = std::string(300, 'n') + "/" + std::string(5000, 'x');
    Start(name);
    EXPECT_TRUE(state().currentFileName.empty());
    ASSERT_FALSE(ui.log.empty());
    EXPECT_EQ(ui.log.back().text.substr(0, SystemErrorText(kErrorFilenameTooLong).size()),
              SystemErrorText(kErrorFilenameTooLong));
}

TEST_F(ShellTest, HiddenCaptionStaysEmpty) {
    // The record is saved before Start because settings are read at start-up. Typing and the
    // read-only switch would each redraw the title, so both are tried.
    SettingsRecord r{};
    r.hideCaption = 1;
    SaveSettings(*registry, r);
    Start();
    Type("x");
    w().Dispatch(cmd::kReadOnly);
    EXPECT_TRUE(w().windowTitle().isEmpty());
}

TEST_F(ShellTest, StickyKeepsThePlacementTakenWhenItWasSwitchedOn) {
    Start();
    w().setGeometry(40, 50, 600, 400);
    Pump();
    // The placement is taken at this moment, at 600 by 400. The later size of 500 by 300 must not
    // replace it at exit, which is what the checks after the restart tell apart.
    w().Dispatch(cmd::kSticky);
    w().setGeometry(100, 120, 500, 300);
    Pump();
    ASSERT_TRUE(Exit());
    Start();
    const WindowPlacement& p = state().settings.placement;
    EXPECT_EQ(p.length, 44u);
    // The rectangle holds left, top, right and bottom, so width and height are differences of its
    // entries.
    EXPECT_EQ(p.normalRect[2] - p.normalRect[0], 600);
    EXPECT_EQ(p.normalRect[3] - p.normalRect[1], 400);
    EXPECT_EQ(w().width(), 600);
}

TEST_F(ShellTest, KeysOfTheAcceleratorTableDispatchAsAccelerators) {
    const std::string a = env.WriteFile("a.txt", "alpha");
    Start(a);
    // Key events go to the control in the active window, so both activation and focus are set and
    // processed before the first key.
    w().activateWindow();
    edit().setFocus();
    Pump();
    QTest::keyClick(edit().Widget(), Qt::Key_Z);  // typed into the document
    EXPECT_EQ(edit().TextRange(0, edit().Length()), "zalpha");
    ui.Answer(kIdOk);
    QTest::keyClick(edit().Widget(), Qt::Key_D,
                    Qt::ControlModifier);  // Reload, after "Changes will be lost"
    EXPECT_EQ(edit().TextRange(0, edit().Length()), "alpha");
    EXPECT_EQ(w().lastCommand(), cmd::kReload);
    // Ctrl+Shift+D types the same character as Ctrl+D.
    QTest::keyClick(edit().Widget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w().lastCommand(), cmd::kReload);
    // Ctrl+Shift+O has a row of its own and runs Insert File, whereas Ctrl+Shift+D above has none
    // and falls back to the row for its character. The cancelled file dialog uses up the queued
    // answer.
    ui.AnswerFile(std::nullopt);
    QTest::keyClick(edit().Widget(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(ui.Idle());
    EXPECT_EQ(w().lastCommand(), cmd::kInsertFile) << "the key row wins over the character row";
    // In capture mode a key does nothing at all.
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kAssignF4);
    // A key neither runs its command nor gets assigned while capturing; the capture waits for a
    // menu command, which the dispatch of File Surf then supplies.
    QTest::keyClick(edit().Widget(), Qt::Key_F9);
    EXPECT_TRUE(w().f4Capture());
    EXPECT_EQ(state().currentFileName, a);
    w().Dispatch(cmd::kFileSurf);
    EXPECT_EQ(state().settings.f4Command, cmd::kFileSurf);
    // Reload left the document unmodified, so Escape closes the window without a question.
    QTest::keyClick(edit().Widget(), Qt::Key_Escape);  // Exit
    Pump();
    EXPECT_TRUE(w().destroyed());
}

TEST_F(ShellTest, AKeyWhoseMenuItemIsGrayedDoesNothing) {
    Start();
    Type("text");
    w().activateWindow();
    edit().setFocus();
    Pump();
    w().Dispatch(cmd::kReadOnly);
    // The keys below would show a box or dialog if they acted, so an unchanged log is the sign
    // that they did nothing.
    const std::size_t shown = ui.log.size();
    // Replace, Save, Insert and Date/Time are grayed while read-only; Reload and Rename
    // without a file name.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } grayed[] = {{Qt::Key_R, Qt::ControlModifier},
                  {Qt::Key_S, Qt::ControlModifier},
                  {Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier},
                  {Qt::Key_F5, Qt::NoModifier},
                  {Qt::Key_D, Qt::ControlModifier},
                  {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier}};
    for (const auto& k : grayed) {
        QTest::keyClick(edit().Widget(), k.key, k.modifiers);
        Pump();
        EXPECT_EQ(ui.log.size(), shown)
            << "key " << QKeySequence(k.key | k.modifiers).toString().toStdString();
    }
    EXPECT_EQ(edit().TextRange(0, edit().Length()), "text");
    // A grayed key is not recorded either: the last command is still the read-only switch, so
    // Repeat would not pick up a command that never ran.
    EXPECT_EQ(w().lastCommand(), cmd::kReadOnly);
    // The Format keys act though the menu is switched off.
    edit().SetSelection(0, -1);
    // An end of -1 selected the text to its end. Ctrl+U changes it even though the document is
    // read-only and the Format menu is detached at this point.
    QTest::keyClick(edit().Widget(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(edit().TextRange(0, edit().Length()), "TEXT");
    // Writable again, Ctrl+R opens Replace.
    w().Dispatch(cmd::kReadOnly);
    QTest::keyClick(edit().Widget(), Qt::Key_R, Qt::ControlModifier);
    Pump();
    ASSERT_EQ(ui.openDialogs.size(), 1u);
    EXPECT_EQ(w().lastCommand(), cmd::kReplace);
    // Replace stays open after its command returns, so the test closes it itself.
    ui.Close(*ui.openDialogs.front());
}

}  // namespace
}  // namespace vemlo::test
