// The real file dialog behind QtUi::ChooseFile, driven offscreen as a user would: names typed
// and pasted in the name field, what comes back, and what listing a folder leaves behind.
#include "platform/file_dialog.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "platform/qt_ui.h"
#include "support/dialog_views.h"
#include "support/temp_env.h"

namespace vemlo::test {
namespace {

TEST(TypedFileNamesTest, QuotedNamesAndWordsOutsideQuotesAreAllNames) {
    const struct {
        QString text;
        QStringList names;
    } cases[] = {
        {"", {}},
        {"one name.txt", {"one name.txt"}},  // no quote: the whole text
        {R"("a b" "c")", {"a b", "c"}},
        {R"("AAA.TXT" "BBB.TXT" "CCC.TXT")", {"AAA.TXT", "BBB.TXT", "CCC.TXT"}},
        {R"(plain "missing.txt")", {"plain", "missing.txt"}},
        {R"(AAA.TXT "BBB.TXT" CCC.TXT)", {"AAA.TXT", "BBB.TXT", "CCC.TXT"}},
        {R"("x""y")", {"x", "y"}},
        {R"("" "z")", {"z"}},
        {R"("open)", {"open"}},  // an unclosed quote runs to the end
    };
    for (const auto& c : cases) EXPECT_EQ(TypedFileNames(c.text), c.names) << c.text.toStdString();
}

class FileDialogTest : public ::testing::Test {
  protected:
    std::string File(const std::string& name) { return env.WriteFile(name, "some text\n"); }

    // Shows the dialog for the request; `drive` acts on it once it is up.
    // A message box of the dialog's own (such as its "File not found") is a fault: it is
    // closed and named.
    bool Choose(FileDialogRequest& request, std::function<void(QFileDialog&)> drive) {
        request.initialDirectory = env.work();
        WhenShown<QFileDialog>(std::move(drive));
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [] {
            if (auto* box = VisibleTopLevel<QMessageBox>()) {
                ADD_FAILURE() << "the dialog said: " << box->text().toStdString();
                box->reject();
            }
        });
        boxes.start(10);
        return ui.ChooseFile(request);
    }
    std::string In(const std::string& name) { return env.work() + "/" + name; }

    static QLineEdit* NameField(QFileDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(field, nullptr);
        field->setFocus();
        return field;
    }
    // Waits until the dialog lists its folder's entries.
    static void WaitForListing(QFileDialog& dialog, int entries) {
        auto* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return model->rowCount(model->index(dialog.directory().absolutePath())) == entries;
        }));
    }

    TempEnv env;
    QtUi ui;
};

TEST_F(FileDialogTest, EveryNameTypedForSeveralFilesComesBackHiddenOrMissing) {
    File(".dot");
    File("plain");
    File("other");
    const struct {
        QString typed;
        std::vector<std::string> names;
    } cases[] = {
        {R"(".dot" "plain")", {In(".dot"), In("plain")}},
        {R"("plain" "missing.txt")", {In("plain"), In("missing.txt")}},
        {R"(other "plain")", {In("other"), In("plain")}},
        {".dot", {In(".dot")}},
        {"missing.txt", {In("missing.txt")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        FileDialogRequest request;
        request.multiple = true;
        const bool ok = Choose(request, [&](QFileDialog& dialog) {
            WaitForListing(dialog, 2);  // the hidden file is not listed
            QLineEdit* field = NameField(dialog);
            QTest::keyClicks(field, c.typed);
            QTest::keyClick(field, Qt::Key_Return);
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(request.fileNames, c.names);
    }
}

TEST_F(FileDialogTest, APastedListOfNamesComesBackWhole) {
    for (const char* name : {"AAA.TXT", "BBB.TXT", "CCC.TXT"}) File(name);
    FileDialogRequest request;
    request.multiple = true;
    const bool ok = Choose(request, [](QFileDialog& dialog) {
        WaitForListing(dialog, 3);
        QApplication::clipboard()->setText(R"("AAA.TXT" "BBB.TXT" "CCC.TXT")");
        QLineEdit* field = NameField(dialog);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), R"("AAA.TXT" "BBB.TXT" "CCC.TXT")");
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(request.fileNames,
              (std::vector<std::string>{In("AAA.TXT"), In("BBB.TXT"), In("CCC.TXT")}));
}

TEST_F(FileDialogTest, FilesPickedInTheListComeBackAsThemselvesAndAFolderIsEntered) {
    File("a.txt");
    ASSERT_EQ(::mkdir(In("sub").c_str(), 0700), 0);
    env.WriteFile("sub/inner.txt", "x");
    env.WriteFile("sub/say \"hi\".txt", "x");  // a name the field cannot quote
    FileDialogRequest request;
    request.multiple = true;
    const bool ok = Choose(request, [](QFileDialog& dialog) {
        WaitForListing(dialog, 2);
        QLineEdit* field = NameField(dialog);
        // A folder typed is entered, and the dialog stays.
        QTest::keyClicks(field, "sub");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.directory().absolutePath().endsWith("/sub"));
        WaitForListing(dialog, 2);
        // A click on one file and a Ctrl+click on the other, then OK.
        auto* model = dialog.findChild<QFileSystemModel*>();
        for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
            if (!view->isVisible() || view->model() != model) continue;
            Qt::KeyboardModifiers modifiers;
            for (const char* name : {"inner.txt", "say \"hi\".txt"}) {
                const QModelIndex row = model->index(dialog.directory().absoluteFilePath(name));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                                  view->visualRect(row).center());
                modifiers = Qt::ControlModifier;
            }
        }
        EXPECT_EQ(field->text(), R"("inner.txt" "say "hi".txt")");
        for (auto* button : dialog.findChildren<QPushButton*>())
            if (button->isDefault()) button->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(request.fileNames,
              (std::vector<std::string>{In("sub/inner.txt"), In("sub/say \"hi\".txt")}));
}

// OK takes a name the list does not show, by the key and by the button.
TEST_F(FileDialogTest, OkTakesANameTheListDoesNotShow) {
    File("plain");
    for (const bool button : {false, true}) {
        SCOPED_TRACE(button ? "the OK button" : "Enter");
        FileDialogRequest request;
        request.multiple = true;
        const bool ok = Choose(request, [&](QFileDialog& dialog) {
            WaitForListing(dialog, 1);
            QLineEdit* field = NameField(dialog);
            QTest::keyClicks(field, "missing.txt");
            QPushButton* okButton = nullptr;
            for (auto* b : dialog.findChildren<QPushButton*>())
                if (b->isDefault()) okButton = b;
            ASSERT_NE(okButton, nullptr);
            EXPECT_TRUE(okButton->isEnabled());
            if (button)
                okButton->click();
            else
                QTest::keyClick(field, Qt::Key_Return);
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(request.fileNames, std::vector<std::string>{In("missing.txt")});
    }
}

// Listing a folder must not read its files: with relatime an access time older than the
// modification time is brought forward by any read.
TEST_F(FileDialogTest, ListingAFolderLeavesItsFilesAccessTimes) {
    const std::vector<std::string> files = {File("plain"), File("notes.txt"), File("noname.")};
    const timespec past[2] = {{1000000000, 0}, {UTIME_OMIT, UTIME_OMIT}};
    for (const auto& f : files) ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), past, 0), 0);
    for (const bool save : {false, true}) {
        for (const bool multiple : {false, true}) {
            if (save && multiple) continue;
            FileDialogRequest request;
            request.save = save;
            request.multiple = multiple;
            Choose(request, [&](QFileDialog& dialog) {
                WaitForListing(dialog, static_cast<int>(files.size()));
                auto* model = dialog.findChild<QFileSystemModel*>();
                const QModelIndex folder = model->index(dialog.directory().absolutePath());
                for (int row = 0; row < model->rowCount(folder); ++row) {
                    // What the view shows: icon and type of every entry.
                    (void)model->data(model->index(row, 0, folder), Qt::DecorationRole);
                    EXPECT_FALSE(model->type(model->index(row, 0, folder)).isEmpty());
                }
                dialog.reject();
            });
            for (const auto& f : files) {
                struct stat st;
                ASSERT_EQ(::stat(f.c_str(), &st), 0);
                EXPECT_EQ(st.st_atim.tv_sec, 1000000000) << f << " read by the dialog";
            }
        }
    }
}

}  // namespace
}  // namespace vemlo::test
