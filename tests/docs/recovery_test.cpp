// Recovery of unsaved work through the real Main window: the store kept while the document
// is modified and removed when it is saved, discarded or closed; stores of processes that
// ended offered at start, and what is left alone or refused.
#include "docs/recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <fstream>

#include "app/command_owners.h"
#include "docs/documents.h"
#include "docs/file_commands.h"
#include "support/app_fixture.h"
#include "sys/paths.h"
#include "sys/recovery_store.h"

namespace vemlo::test {
namespace {

class RecoveryTest : public AppTest {
  protected:
    RecoveryKeeper& keeper() { return w().parts().documents().recovery(); }
    std::string Text() { return edit().TextRange(0, edit().Length()); }
    std::string Folder() { return env.stateHome() + "/vemlo"; }

    // Runs the loop until the store holds the current text (true), or 30 s pass.
    bool WaitForStore() {
        bool stored = false;
        keeper().onStored = [&] { stored = true; };
        QElapsedTimer t;
        t.start();
        while (!stored && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        keeper().onStored = nullptr;
        return stored;
    }
    // Runs the loop until no copy is due or under way.
    void WaitUntilIdle() {
        QElapsedTimer t;
        t.start();
        while (keeper().busy() && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // The files the recovery folder holds (stores and copies being written).
    std::vector<std::string> FolderFiles() {
        std::vector<std::string> names;
        if (!IsDirectory(Folder())) return names;
        for (const auto& path : FindRecoveryStores(Folder())) names.push_back(path);
        for (const auto& path : FindAbandonedRecoveryCopies(Folder())) names.push_back(path);
        return names;
    }
    std::string StoredText(const std::string& path, RecoveryHeader* header = nullptr) {
        std::string text;
        EXPECT_EQ(ReadRecoveryStore(path, header, &text, nullptr), RecoveryOpen::kOk);
        return text;
    }

    // A store as a process that has ended left it: this process's id with another start
    // time (the id reused since).
    std::string LeaveStore(const std::string& fileName, const std::string& text, int n = 1,
                           bool live = false) {
        MakeFolders(Folder(), 0700);
        RecoveryHeader h;
        h.pid = getpid();
        h.processStart = ProcessStartTime(h.pid) + (live ? 0 : 1);
        h.savedAt = 1766620800;
        h.fileName = fileName;
        if (!fileName.empty()) h.identity = IdentityOf(fileName);
        const std::string path = Folder() + "/unsaved-99999-" + std::to_string(n) + ".vrs";
        RecoveryWriter writer;
        EXPECT_TRUE(writer.Begin(path, h));
        EXPECT_TRUE(writer.Append(text.data(), text.size()));
        EXPECT_TRUE(writer.Commit());
        return path;
    }
};

TEST_F(RecoveryTest, TheStoreFollowsTheDocumentAndGoesWhenItIsSaved) {
    const std::string file = env.WriteFile("a.txt", "line\r\n");
    Start(file);
    EXPECT_TRUE(FolderFiles().empty());  // an unmodified document keeps none
    edit().SetSelection(-1, -1);
    Type(std::string("x\0\xFFy\r\n", 6));
    ASSERT_TRUE(WaitForStore());
    RecoveryHeader h;
    EXPECT_EQ(StoredText(keeper().storePath(), &h), std::string("line\r\nx\0\xFFy\r\n", 12));
    EXPECT_EQ(h.fileName, file);
    EXPECT_EQ(h.identity, IdentityOf(file));
    EXPECT_EQ(h.pid, getpid());
    struct stat st {};
    ASSERT_EQ(stat(keeper().storePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A later change brings it up to date.
    Type("z");
    ASSERT_TRUE(WaitForStore());
    EXPECT_EQ(StoredText(keeper().storePath()), std::string("line\r\nx\0\xFFy\r\nz", 13));

    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_TRUE(FolderFiles().empty());
}

// A copy takes the text as it is when it ends: a change past the part already written goes
// into it, one before that part starts it again; the store is never a mix of two states.
TEST_F(RecoveryTest, ChangesWhileACopyIsWrittenEndUpInTheStore) {
    Start();
    std::string big(24u << 20, 'a');
    for (std::size_t i = 0; i < big.size(); i += 1000) big[i] = static_cast<char>(i / 1000);
    edit().ReplaceSelection(big, false);
    struct Change {
        const char* what;
        std::int64_t at;  // -1: the end
    };
    for (const Change& c :
         {Change{"at the end", -1}, Change{"at the start", 0}, Change{"in the middle", 12 << 20}}) {
        SCOPED_TRACE(c.what);
        // The component's gap goes to the middle, so the copy's pieces meet it.
        edit().SetSelection(6 << 20, 6 << 20);
        Type("m");
        QElapsedTimer t;
        t.start();
        while (!keeper().copying() && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(keeper().copying());
        edit().SetSelection(c.at, c.at);
        Type("CHANGED");
        ASSERT_TRUE(WaitForStore());
        const std::string stored = StoredText(keeper().storePath());
        EXPECT_EQ(stored.size(), static_cast<std::size_t>(edit().Length()));
        EXPECT_TRUE(stored == Text());
    }
}

TEST_F(RecoveryTest, TheStoreGoesWhenTheDocumentIsDiscarded) {
    const std::string other = env.WriteFile("b.txt", "other");
    Start();
    struct Way {
        const char* what;
        std::function<void()> discard;
    };
    const Way ways[] = {
        {"New answering No",
         [&] {
             ui.Answer(kIdNo);
             EXPECT_EQ(w().Dispatch(cmd::kNew), 0);
         }},
        {"Open answering No",
         [&] {
             ui.Answer(kIdNo);
             ui.AnswerFile(other);
             w().Dispatch(cmd::kOpen);
             EXPECT_EQ(Text(), "other");
         }},
        {"Reload",
         [&] {
             ui.Answer(kIdOk);
             EXPECT_EQ(w().Dispatch(cmd::kReload), 0);
         }},
        {"an end request (log-out, another start) answering No",
         [&] {
             ui.Answer(kIdNo);
             EXPECT_TRUE(w().QueryEndSession());
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Type("unsaved");
        ASSERT_TRUE(WaitForStore());
        ASSERT_EQ(FolderFiles().size(), 1u);
        way.discard();
        Pump();
        EXPECT_TRUE(FolderFiles().empty());
    }
}

TEST_F(RecoveryTest, ExitAnsweringNoLeavesNothing) {
    Start();
    Type("unsaved");
    ASSERT_TRUE(WaitForStore());
    Type("more");  // a copy due, not yet written
    ui.Answer(kIdNo);
    ASSERT_TRUE(Exit());
    Pump();
    EXPECT_TRUE(FolderFiles().empty());
}

TEST_F(RecoveryTest, KeepRecoveryCopiesOffKeepsNone) {
    SetKeepRecoveryCopies(*registry, false);
    Start();
    Type("a passphrase-protected secret, decrypted");
    WaitUntilIdle();
    EXPECT_TRUE(FolderFiles().empty());
    // On again (the value is read when a copy is due).
    SetKeepRecoveryCopies(*registry, true);
    EXPECT_TRUE(KeepRecoveryCopies(*registry));
    Type("x");
    ASSERT_TRUE(WaitForStore());
    EXPECT_EQ(FolderFiles().size(), 1u);
    // Turned off while a store exists: the next due copy removes it.
    SetKeepRecoveryCopies(*registry, false);
    Type("y");
    WaitUntilIdle();
    EXPECT_TRUE(FolderFiles().empty());
}

TEST_F(RecoveryTest, YesRecoversTheDocumentWithItsFileName) {
    const std::string file = env.WriteFile("doc.txt", "as saved");
    const std::string text("as saved, then typed\0\xFF\r\n", 25);
    const std::string store = LeaveStore(file, text);
    ui.Answer(kIdYes);
    Start();
    ASSERT_FALSE(ui.log.empty());
    EXPECT_EQ(ui.log[0].text, RecoveryQuestion(file, 1766620800));
    EXPECT_EQ(ui.log[0].buttons, Buttons::YesNoLater);
    EXPECT_EQ(Text(), text);
    EXPECT_EQ(state().currentFileName, file);
    EXPECT_TRUE(state().modified);
    EXPECT_NE(w().windowTitle().toStdString().find(file + "*"), std::string::npos);
    EXPECT_TRUE(FileExists(store));  // until a copy of this process replaces it
    // Ctrl+S writes it over the file; nothing is kept after.
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_EQ(TempEnv::ReadFile(file), text);
    Pump();
    EXPECT_TRUE(FolderFiles().empty());
}

TEST_F(RecoveryTest, ARecoveredDocumentReplacesTheOldStoreWithItsOwn) {
    const std::string store = LeaveStore("", "unnamed text");
    ui.Answer(kIdYes);
    Start();
    EXPECT_EQ(ui.BoxTexts().at(0), RecoveryQuestion("", 1766620800));
    EXPECT_EQ(ui.BoxTexts().at(0).rfind("Unsaved changes to an unnamed document from ", 0), 0u);
    EXPECT_EQ(Text(), "unnamed text");
    EXPECT_TRUE(state().currentFileName.empty());
    EXPECT_TRUE(state().modified);
    ASSERT_TRUE(WaitForStore());
    EXPECT_FALSE(FileExists(store));
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{keeper().storePath()});
    EXPECT_EQ(StoredText(keeper().storePath()), "unnamed text");
}

TEST_F(RecoveryTest, AFileChangedSinceIsNotWrittenOverWithoutAsking) {
    const std::string file = env.WriteFile("doc.txt", "as loaded");
    LeaveStore(file, "recovered");
    // Another program writes the file afterwards.
    std::ofstream(file, std::ios::trunc) << "another program's text";
    ui.Answer(kIdYes);
    Start();
    ui.Answer(kIdNo);  // "changed by another program ... Save anyway?"
    EXPECT_EQ(w().Dispatch(cmd::kSave), 0);
    EXPECT_EQ(ui.BoxTexts().back(), kChangedSinceOpenedText);
    EXPECT_EQ(TempEnv::ReadFile(file), "another program's text");
    ui.Answer(kIdYes);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_EQ(TempEnv::ReadFile(file), "recovered");
}

TEST_F(RecoveryTest, LaterKeepsTheStoreAndNoDiscardsIt) {
    const std::string store = LeaveStore("", "kept for later");
    ui.Answer(kIdCancel);  // Later
    Start();
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(state().modified);
    EXPECT_TRUE(FileExists(store));
    ASSERT_TRUE(Exit());
    EXPECT_TRUE(FileExists(store));  // closing this window leaves another's store alone

    ui.Answer(kIdNo);
    Start();
    EXPECT_EQ(ui.BoxTexts().size(), 2u);
    EXPECT_FALSE(FileExists(store));
    EXPECT_EQ(Text(), "");
}

TEST_F(RecoveryTest, StoresThatAreNotOffered) {
    // A running process's store (its id and start time match), a link to a store and a
    // store made by a newer version.
    const std::string live = LeaveStore("", "live", 1, true);
    const std::string good = LeaveStore("", "through a link", 2);
    const std::string link = Folder() + "/unsaved-99999-3.vrs";
    rename(good.c_str(), (Folder() + "/elsewhere").c_str());
    ASSERT_EQ(symlink((Folder() + "/elsewhere").c_str(), link.c_str()), 0);
    const std::string newer = LeaveStore("", "newer", 4);
    {
        std::string bytes = TempEnv::ReadFile(newer);
        bytes[8] = static_cast<char>(kRecoveryVersion + 1);
        std::ofstream(newer, std::ios::binary | std::ios::trunc) << bytes;
    }
    const std::string damaged = Folder() + "/unsaved-99999-5.vrs";
    std::ofstream(damaged) << "not a store";
    Start();
    EXPECT_EQ(ui.BoxTexts(),
              (std::vector<std::string>{std::string(kRecoveryNewerText) + "\n\n" + newer,
                                        std::string(kRecoveryDamagedText) + "\n\n" + damaged}));
    for (const auto& path : {live, link, newer, damaged}) EXPECT_TRUE(FileExists(path)) << path;
    EXPECT_EQ(Text(), "");
}

TEST_F(RecoveryTest, ADamagedStoreIsRecoveredAsFarAsItIsWhole) {
    std::string text(kRecoveryBlock + 500, 'a');
    text[kRecoveryBlock] = 'b';
    const std::string store = LeaveStore("", text);
    {
        std::string bytes = TempEnv::ReadFile(store);
        bytes[bytes.size() - 20] ^= 1;  // inside the second block
        std::ofstream(store, std::ios::binary | std::ios::trunc) << bytes;
    }
    ui.Answer(kIdYes);
    Start();
    EXPECT_EQ(ui.BoxTexts().back(), kRecoveryPartialText);
    EXPECT_EQ(Text(), text.substr(0, kRecoveryBlock));
    EXPECT_TRUE(state().modified);
}

// One recovered document a window: a second store waits for the next start.
TEST_F(RecoveryTest, OneStoreIsRecoveredAtEachStart) {
    const std::string first = LeaveStore("", "first", 1);
    const std::string second = LeaveStore("", "second", 2);
    ui.Answer(kIdYes);
    Start();
    EXPECT_EQ(Text(), "first");
    EXPECT_EQ(ui.BoxTexts().size(), 1u);
    EXPECT_TRUE(FileExists(second));
    ui.Answer(kIdNo);  // the save prompt at exit
    ASSERT_TRUE(Exit());
    EXPECT_FALSE(FileExists(first));
    ui.Answer(kIdYes);
    Start();
    EXPECT_EQ(Text(), "second");
}

}  // namespace
}  // namespace vemlo::test
