// File Time and File Name over files chosen in the "Select Files" dialog, through the real
// Main window: the times set, the new names, refusals and reports, and the one success text.
#include "direct/file_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>

#include "core/prompts.h"
#include "platform/text.h"
#include "support/app_fixture.h"
#include "sys/file_mapping.h"

namespace vemlo::test {
namespace {

const std::string kSuccess = "The operation completed successfully.";

std::string Report(std::uint32_t code, const std::string& what) {
    return SystemErrorText(code) + "\n" + what;
}

FileTimes TimesOf(const std::string& path) {
    FileTimes t;
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_TRUE(fd >= 0 && ReadFileTimes(fd, &t)) << path;
    ::close(fd);
    return t;
}

bool Same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void SetTimes(const std::string& path, timespec access, timespec modification) {
    const timespec t[2] = {access, modification};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

// The names in the work folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FileListTest : public AppTest {
  protected:
    void SetUp() override { Start(); }

    void AnswerArgument(const std::string& text) {
        ui.AnswerDialog<ArgumentBox>([text](ArgumentBox& box) {
            box.SetField(0, text);
            box.Confirm();
            return true;
        });
    }
    // Runs a command over the files chosen in Select Files (after the answers to what
    // comes first); returns the texts of the boxes it showed.
    std::vector<std::string> Run(cmd::Id id, const std::vector<std::string>& files,
                                 const std::function<void()>& first = {}) {
        ui.log.clear();
        if (first) first();
        ui.AnswerFiles(files);
        EXPECT_EQ(w().Dispatch(id), 0);
        return ui.BoxTexts();
    }
    std::string File(const std::string& name, const std::string& bytes = "x") {
        return env.WriteFile(name, bytes);
    }
};

// The new names alone, without files: each command's rule and refusals.
TEST(FileListNames, EachNameCommandGivesItsNewNameOrItsRefusal) {
    const std::string answerLimit(259 - 10, 'p');  // with a 10-byte path: one under the limit
    struct Case {
        cmd::Id id;
        std::string name, entered;
        std::size_t pathSize;
        CaseMode mode;
        std::string expected;
        std::uint32_t error;
        bool reportAnswer;
    } cases[] = {
        {cmd::kNameLower, "ReadMe.TXT", "", 10, CaseMode::kLatin1, "readme.txt", 0, false},
        {cmd::kNameUpper, "ReadMe.txt", "", 10, CaseMode::kLatin1, "README.TXT", 0, false},
        {cmd::kNameLower, "\xC9T\xC9", "", 10, CaseMode::kLatin1, "\xE9t\xE9", 0, false},
        {cmd::kNameLower, "\xC3\x89T\xC3\x89", "", 10, CaseMode::kUtf8, "\xC3\xA9t\xC3\xA9", 0,
         false},
        {cmd::kNamePrefix, "a.txt", "old-", 10, CaseMode::kLatin1, "old-a.txt", 0, false},
        {cmd::kNamePrefix, "a.txt", answerLimit, 10, CaseMode::kLatin1, answerLimit + "a.txt", 0,
         false},
        {cmd::kNamePrefix, "a.txt", answerLimit + "p", 10, CaseMode::kLatin1, "",
         kErrorBufferOverflow, false},
        {cmd::kNameCutPrefix, "abcd", "2", 10, CaseMode::kLatin1, "cd", 0, false},
        {cmd::kNameCutPrefix, "abcd", "3", 10, CaseMode::kLatin1, "d", 0, false},
        {cmd::kNameCutPrefix, "abcd", "4", 10, CaseMode::kLatin1, "", kErrorInvalidParameter, true},
        {cmd::kNameCutPrefix, "abcd", "0", 10, CaseMode::kLatin1, "", kErrorInvalidParameter, true},
        {cmd::kNameCutPrefix, "abcd", "x", 10, CaseMode::kLatin1, "", kErrorInvalidParameter, true},
        {cmd::kNameCutPrefix,
         "\xC3\xA9"
         "a",
         "1", 10, CaseMode::kUtf8, "a", 0, false},
        {cmd::kNameCutPrefix,
         "\xC3\xA9"
         "a",
         "1", 10, CaseMode::kLatin1,
         "\xA9"
         "a",
         0, false},
        {cmd::kNameRot13, "Hello-1.txt", "", 10, CaseMode::kLatin1, "Uryyb-1.gkg", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.name << " / " << c.entered.size());
        const NewName next = NewFileName(c.id, c.name, c.entered, c.pathSize, c.mode);
        EXPECT_EQ(next.name, c.expected);
        EXPECT_EQ(next.error, c.error);
        EXPECT_EQ(next.reportAnswer, c.reportAnswer);
    }
}

TEST_F(FileListTest, SelectFilesIsAMultiSelectionOpenDialogInTheCurrentFolder) {
    const std::string a = File("a.txt");
    ASSERT_EQ(::chdir(env.work().c_str()), 0);
    ui.AnswerFiles({});  // cancelled
    w().Dispatch(cmd::kNameRot13);
    ASSERT_EQ(ui.log.size(), 1u);
    const FileDialogRequest& r = ui.log[0].request;
    EXPECT_EQ(r.title, "Select Files");
    EXPECT_TRUE(r.multiple);
    EXPECT_FALSE(r.save);
    EXPECT_TRUE(r.filters.empty()) << "every file is listed";
    EXPECT_EQ(r.initialDirectory, env.work());
    EXPECT_TRUE(ui.BoxTexts().empty());
    EXPECT_EQ(Names(env.work()), std::vector<std::string>{"a.txt"});
}

TEST_F(FileListTest, CurrentGivesEveryFileTheSameTimes) {
    const std::vector<std::string> files = {File("1"), File("2"), File("3")};
    SetTimes(files[0], {1000, 1}, {2000, 2});
    timespec before;
    ::clock_gettime(CLOCK_REALTIME, &before);
    EXPECT_EQ(Run(cmd::kTimeCurrent, files), std::vector<std::string>{kSuccess});
    const FileTimes first = TimesOf(files[0]);
    EXPECT_TRUE(Same(first.access, first.modification));
    EXPECT_GE(first.modification.tv_sec, before.tv_sec);
    for (const auto& f : files) {
        const FileTimes t = TimesOf(f);
        EXPECT_TRUE(Same(t.access, first.access) && Same(t.modification, first.modification)) << f;
    }
}

// New times for the open document's own file are our change: Save asks nothing after them.
TEST_F(FileListTest, NewTimesOfTheOpenDocumentsFileAreNotAnotherProgramsChange) {
    const std::string path = File("open.txt", "on disk");
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    ui.AnswerFile(path);
    w().Dispatch(cmd::kOpen);
    Type("typed ");
    EXPECT_EQ(Run(cmd::kTimeCurrent, {path}).size(), 1u);  // the success text
    ui.log.clear();
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_TRUE(ui.log.empty()) << "no question about our own change";
    EXPECT_EQ(TempEnv::ReadFile(path), "typed on disk");
}

TEST_F(FileListTest, ResetSetsTheTimesToTheCreationOrWithTheOptionTheModificationTime) {
    const std::string f = File("reset.txt");
    for (const bool useModified : {false, true}) {
        SCOPED_TRACE(useModified);
        state().settings.useModifiedTime = useModified;
        const timespec access{1500000000, 123456789}, modified{1600000000, 987654321};
        SetTimes(f, access, modified);
        // The creation time as read: the birth time where the file system has one.
        const timespec expected = useModified ? modified : TimesOf(f).creation;
        EXPECT_EQ(Run(cmd::kTimeReset, {f}), std::vector<std::string>{kSuccess});
        const FileTimes t = TimesOf(f);
        EXPECT_TRUE(Same(t.access, expected));
        EXPECT_TRUE(Same(t.modification, expected));
    }
}

TEST_F(FileListTest, CloneCopiesTheSourcesTimesToEveryFileAndAMissingSourceStops) {
    const std::string source = File("source");
    const std::vector<std::string> files = {File("t1"), File("t2")};
    const timespec access{1400000000, 111}, modified{1300000000, 999999999};
    SetTimes(source, access, modified);
    const auto chooseSource = [&] { ui.AnswerFile(source); };
    EXPECT_EQ(Run(cmd::kTimeClone, files, chooseSource), std::vector<std::string>{kSuccess});
    for (const auto& f : files) {
        const FileTimes t = TimesOf(f);
        EXPECT_TRUE(Same(t.access, access)) << f;
        EXPECT_TRUE(Same(t.modification, modified)) << f;
    }
    // A source that cannot be opened: reported, and Select Files never comes.
    const std::string missing = env.work() + "/missing";
    ui.log.clear();
    ui.AnswerFile(missing);
    w().Dispatch(cmd::kTimeClone);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{Report(kErrorFileNotFound, missing)});
}

TEST_F(FileListTest, AFileThatCannotBeOpenedIsReportedAndSkippedTheOthersAreDone) {
    const std::string busy = File("busy"), free = File("free");
    FileMapping held;
    std::uint64_t size = 0;
    ASSERT_NE(MapWholeFile(held, busy, &size, true, ui), nullptr);
    SetTimes(free, {5, 0}, {5, 0});
    EXPECT_EQ(Run(cmd::kTimeCurrent, {busy, free}),
              (std::vector<std::string>{Report(kErrorSharingViolation, busy), kSuccess}));
    EXPECT_GT(TimesOf(free).modification.tv_sec, 5);
    // Nothing processed: no success text.
    EXPECT_EQ(Run(cmd::kTimeCurrent, {busy}),
              std::vector<std::string>{Report(kErrorSharingViolation, busy)});
}

// Every name chosen is processed or reported: a hidden file is done like any other, and a
// name that is not there is reported with its path.
TEST_F(FileListTest, EveryChosenNameIsProcessedOrReported) {
    const std::string hidden = File(".dot"), plain = File("plain");
    const std::string missing = env.work() + "/missing.txt";
    SetTimes(hidden, {5, 0}, {5, 0});
    SetTimes(plain, {5, 0}, {5, 0});
    EXPECT_EQ(Run(cmd::kTimeCurrent, {hidden, missing, plain}),
              (std::vector<std::string>{Report(kErrorFileNotFound, missing), kSuccess}));
    EXPECT_GT(TimesOf(hidden).modification.tv_sec, 5);
    EXPECT_GT(TimesOf(plain).modification.tv_sec, 5);
    EXPECT_EQ(Run(cmd::kNameUpper, {hidden, missing}),
              (std::vector<std::string>{Report(kErrorFileNotFound, missing), kSuccess}));
    EXPECT_EQ(Names(env.work()), (std::vector<std::string>{".DOT", "plain"}));
}

TEST_F(FileListTest, NamesChangeInTheirLastComponentOnly) {
    std::filesystem::create_directory(env.work() + "/docs");
    const std::string upper = File("README.TXT"), inDocs = File("docs/notes.txt");
    EXPECT_EQ(Run(cmd::kNameLower, {upper}), std::vector<std::string>{kSuccess});
    EXPECT_EQ(Run(cmd::kNameUpper, {inDocs}), std::vector<std::string>{kSuccess});
    EXPECT_EQ(Names(env.work()), (std::vector<std::string>{"docs", "readme.txt"}));
    EXPECT_EQ(Names(env.work() + "/docs"), std::vector<std::string>{"NOTES.TXT"});
    // A name already in that case is done, not a failure.
    EXPECT_EQ(Run(cmd::kNameUpper, {env.work() + "/docs/NOTES.TXT"}),
              std::vector<std::string>{kSuccess});
}

TEST_F(FileListTest, Rot13RotatesLettersOnlyKeepsOtherBytesAndTwiceRestores) {
    const std::string hello = File("Hello.txt"), odd = File("a\xE9\xFF.txt");
    EXPECT_EQ(Run(cmd::kNameRot13, {hello, odd}), std::vector<std::string>{kSuccess});
    EXPECT_EQ(Names(env.work()), (std::vector<std::string>{"Uryyb.gkg", "n\xE9\xFF.gkg"}));
    EXPECT_EQ(Run(cmd::kNameRot13, {env.work() + "/Uryyb.gkg", env.work() + "/n\xE9\xFF.gkg"}),
              std::vector<std::string>{kSuccess});
    EXPECT_EQ(Names(env.work()), (std::vector<std::string>{"Hello.txt", "a\xE9\xFF.txt"}));
}

TEST_F(FileListTest, PrefixNeverReplacesAFileAndKeepsThePathLimit) {
    const std::string a = File("a.txt", "a"), b = File("b.txt", "b");
    File("old_b.txt", "existing");
    const auto prefix = [&] { AnswerArgument("old_"); };
    EXPECT_EQ(Run(cmd::kNamePrefix, {a, b}, prefix),
              (std::vector<std::string>{Report(kErrorFileExists, b), kSuccess}));
    EXPECT_EQ(Names(env.work()), (std::vector<std::string>{"b.txt", "old_a.txt", "old_b.txt"}));
    EXPECT_EQ(TempEnv::ReadFile(env.work() + "/old_b.txt"), "existing");
    // The prompt: no caption, its second field read-only.
    ui.log.clear();
    ui.AnswerDialog<ArgumentBox>([](ArgumentBox& box) {
        EXPECT_EQ(box.record().caption, "");
        EXPECT_TRUE(box.readOnly(1));
        return false;
    });
    w().Dispatch(cmd::kNamePrefix);
    EXPECT_TRUE(ui.BoxTexts().empty()) << "cancelled: nothing, not even Select Files";
    // A path of 260 bytes or more with the prefix is refused with the path.
    const std::string longName(260 - 4 - env.work().size() - 1, 'n');
    const std::string fits = File(longName.substr(1)), tooLong = File(longName);
    EXPECT_EQ(fits.size() + 4, 259u);
    EXPECT_EQ(Run(cmd::kNamePrefix, {fits, tooLong}, prefix),
              (std::vector<std::string>{Report(kErrorBufferOverflow, tooLong), kSuccess}));
    EXPECT_TRUE(std::filesystem::exists(env.work() + "/old_" + longName.substr(1)));
    EXPECT_TRUE(std::filesystem::exists(tooLong));
}

TEST_F(FileListTest, CutPrefixRemovesTheFirstCharactersAndRefusesCountsThatDoNotFit) {
    const std::string report = File("2004report.txt");
    const auto count = [&](const std::string& n) { return [this, n] { AnswerArgument(n); }; };
    ui.AnswerDialog<ArgumentBox>([](ArgumentBox& box) {
        EXPECT_EQ(box.record().caption, "Num. of char. to cut");
        box.SetField(0, " \t4");
        box.Confirm();
        return true;
    });
    EXPECT_EQ(Run(cmd::kNameCutPrefix, {report}), std::vector<std::string>{kSuccess});
    EXPECT_EQ(Names(env.work()), std::vector<std::string>{"report.txt"});

    const std::string abc = File("abc");
    for (const std::string entered : {"0", "abc", "3", "99"}) {
        SCOPED_TRACE(entered);
        // Every file is refused, each with the entered text.
        EXPECT_EQ(Run(cmd::kNameCutPrefix, {abc, abc}, count(entered)),
                  (std::vector<std::string>{Report(kErrorInvalidParameter, entered),
                                            Report(kErrorInvalidParameter, entered)}));
    }
    EXPECT_EQ(Run(cmd::kNameCutPrefix, {abc}, count("2")), std::vector<std::string>{kSuccess});
    EXPECT_EQ(Names(env.work()), (std::vector<std::string>{"c", "report.txt"}));
}

// Renaming the open document's own file: the document follows it (name, title, and Save
// writes the renamed file without asking, leaving no file under the old name).
TEST_F(FileListTest, TheOpenDocumentFollowsItsFilesNewName) {
    const struct {
        cmd::Id id;
        std::string before, answer, after;
    } cases[] = {
        {cmd::kNameLower, "OPEN.TXT", "", "open.txt"},
        {cmd::kNameUpper, "open.txt", "", "OPEN.TXT"},
        {cmd::kNamePrefix, "open.txt", "old_", "old_open.txt"},
        {cmd::kNameCutPrefix, "old_open.txt", "4", "open.txt"},
        {cmd::kNameRot13, "open.txt", "", "bcra.gkg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        const std::string before = File(c.before, "on disk"), after = env.work() + "/" + c.after;
        ui.AnswerFile(before);
        w().Dispatch(cmd::kOpen);
        Type("typed ");
        const auto first = [&] {
            if (!c.answer.empty()) AnswerArgument(c.answer);
        };
        // Chosen as another spelling of the same folder.
        EXPECT_EQ(Run(c.id, {env.work() + "/./" + c.before}, first),
                  std::vector<std::string>{kSuccess});
        EXPECT_EQ(state().currentFileName, after);
        EXPECT_NE(w().windowTitle().toStdString().find(c.after), std::string::npos)
            << w().windowTitle().toStdString();
        ui.log.clear();
        EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
        EXPECT_TRUE(ui.log.empty()) << "no question: the file is the same";
        EXPECT_EQ(TempEnv::ReadFile(after), "typed on disk");
        EXPECT_EQ(Names(env.work()), std::vector<std::string>{c.after});
        std::filesystem::remove(after);
    }
    // Another file's rename leaves the document where it is, even under the same name in
    // another folder.
    std::filesystem::create_directory(env.work() + "/other");
    const std::string open = File("KEEP.TXT"), namesake = File("other/KEEP.TXT");
    ui.AnswerFile(open);
    w().Dispatch(cmd::kOpen);
    EXPECT_EQ(Run(cmd::kNameLower, {namesake}), std::vector<std::string>{kSuccess});
    EXPECT_EQ(state().currentFileName, open);
}

// In a UTF-8 locale names show as UTF-8, and Cut Prefix counts what shows: a valid sequence
// is one character, a byte that is not UTF-8 one of its own.
class FileListUtf8Test : public FileListTest {
  protected:
    void SetUp() override {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        if (!LocaleIsUtf8()) GTEST_SKIP() << "needs a UTF-8 locale before the first text is shown";
        Start();
    }
};

TEST_F(FileListUtf8Test, CutPrefixCountsCharactersNotBytes) {
    const struct {
        std::string name, count, result;
    } cases[] = {
        {"\xC3\xA9-x.txt", "1", "-x.txt"},        // é: two bytes, one character
        {"\xE2\x82\xACuro.txt", "1", "uro.txt"},  // €: three bytes
        {"\xF0\x9F\x98\x80!.txt", "1", "!.txt"},  // an emoji: four bytes
        {"\xC3\xA9\xC3\xA8z", "2", "z"},          // éè
        {"\xFF\xC3\xA9"
         "b.txt",
         "2", "b.txt"},               // a stray byte, then é
        {"\xC3(.txt", "1", "(.txt"},  // a cut-short sequence is a byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(c.name);
        EXPECT_EQ(Run(cmd::kNameCutPrefix, {path}, [&] { AnswerArgument(c.count); }),
                  std::vector<std::string>{kSuccess});
        EXPECT_EQ(Names(env.work()), std::vector<std::string>{c.result});
        std::filesystem::remove(env.work() + "/" + c.result);
    }
    // A name of two characters (four bytes) is not longer than a count of 2.
    const std::string short_ = File("\xC3\xA9\xC3\xA8");
    EXPECT_EQ(Run(cmd::kNameCutPrefix, {short_}, [&] { AnswerArgument("2"); }),
              std::vector<std::string>{Report(kErrorInvalidParameter, "2")});
    EXPECT_EQ(Run(cmd::kNameCutPrefix, {short_}, [&] { AnswerArgument("1"); }),
              std::vector<std::string>{kSuccess});
    EXPECT_EQ(Names(env.work()), std::vector<std::string>{"\xC3\xA8"});
}

}  // namespace
}  // namespace vemlo::test
