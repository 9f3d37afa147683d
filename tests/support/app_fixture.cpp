// App test fixture.
#include "support/app_fixture.h"

#include "app/startup.h"
#include "settings/settings_record.h"

namespace vemlo::test {

// Wires the program's services to scripted dialogs, fake keys and a fake shell, and runs one main
// window on them for a test. The env member is constructed first and destroyed last, so HOME and
// the XDG folders are private for the Registry's whole life.
AppTest::AppTest() {
    registry = std::make_unique<Registry>();
    services = std::make_unique<Services>(
        Services{ui, keys, *registry, shell, nullptr, "/opt/vemlo/bin/vemlo"});
}

void AppTest::TearDown() {
    EXPECT_TRUE(ui.unanswered.empty())
        << "dialogs nobody answered: " << ::testing::PrintToString(ui.unanswered);
    EXPECT_TRUE(ui.focusNotBack.empty()) << "the focus was not back in the Edit control after: "
                                         << ::testing::PrintToString(ui.focusNotBack);
    EXPECT_TRUE(ui.Idle()) << ui.PendingAnswers() << " queued answer(s) never used";
}

AppTest::~AppTest() {
    if (window && !window->destroyed()) {
        // TearDown has already checked the dialog script, so a question raised by this close would
        // go unreported.
        window->state().modified = false;
        window->close();
    }
    window.reset();
    Pump();
}

MainWindow* AppTest::Start(const std::string& tail) {
    window = StartMainWindow(*services, tail, &exitCode);
    // Set only once the window exists, so boxes shown during startup get no focus check.
    if (window) ui.focusHome = window->edit().Widget();
    Pump();
    return window.get();
}

bool AppTest::Exit() {
    window->Dispatch(cmd::kExit);
    Pump();
    return window->destroyed();
}

void AppTest::Pump() {
    // Handling an event can post another, hence several rounds.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::string AppTest::StoredSettings() {
    char buffer[400];
    std::uint32_t size = sizeof buffer;
    Registry fresh;
    // size goes in as the buffer's capacity and then serves as the value's length, so embedded
    // NULs survive.
    if (!fresh.ReadValue(RegistryRoot::CurrentUser, kProgramKey, kSettingsValueName, buffer, &size))
        return {};
    return std::string(buffer, size);
}

std::string AppTest::StoredString(const std::string& name) {
    std::string value;
    Registry fresh;
    if (!fresh.ReadString(RegistryRoot::CurrentUser, kProgramKey, name, value, 4096)) return {};
    return value;
}

void AppTest::StoreString(const std::string& name, const std::string& value) {
    // The size counts the closing NUL: "abc" is stored with 4.
    EXPECT_TRUE(registry->WriteString(RegistryRoot::CurrentUser, kProgramKey, name, value.c_str(),
                                      static_cast<std::uint32_t>(value.size() + 1)));
}

void AppTest::Type(const std::string& bytes) {
    edit().ReplaceSelection(bytes, true);
}

}  // namespace vemlo::test
