// Program start-up.
#include "app/startup.h"

#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QSessionManager>
#include <array>

#include "app/main_window.h"
#include "docs/document_io.h"
#include "docs/file_commands.h"
#include "docs/interrupted_writes.h"
#include "docs/recent_lists.h"
#include "platform/edit_control.h"
#include "platform/instances.h"
#include "platform/keys.h"
#include "platform/paths.h"
#include "platform/qt_ui.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "transform/complement.h"

namespace vemlo {

namespace {
// The project's home page, stored with every byte complemented.
template <std::size_t N>
constexpr std::array<std::uint8_t, N - 1> ComplementedText(const char (&text)[N]) {
    std::array<std::uint8_t, N - 1> out{};
    for (std::size_t i = 0; i + 1 < N; ++i)
        out[i] = static_cast<std::uint8_t>(~static_cast<std::uint8_t>(text[i]));
    return out;
}
constexpr auto kStoredWebsite = ComplementedText("https://vemlo.org/");

std::string ProgramPath() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return "vemlo";
    path.resize(static_cast<std::size_t>(n));
    return path;
}
}  // namespace

std::string WebsiteAddress() {
    auto bytes = kStoredWebsite;
    Complement(bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string CommandLineTail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

std::string FileArgument(const std::string& tail) {
    if (!tail.empty() && tail.front() == '"')
        return tail.size() >= 2 ? tail.substr(1, tail.size() - 2) : "";
    return tail;
}

std::unique_ptr<MainWindow> StartMainWindow(Services& services, const std::string& tail,
                                            int* exitCode) {
    *exitCode = 0;
    AppState state;
    LoadSettings(services.registry, state.settings);
    Instances* instances = services.instances;
    const auto others = instances ? instances->Others() : std::vector<Instances::Peer>{};
    if (!others.empty() && state.settings.singleInstance) {
        const Instances::Peer& running = others.front();
        instances->BringToFront(running);
        const std::optional<bool> agreed = instances->QueryEndSession(running);
        if (agreed && !*agreed) {
            *exitCode = 1;
            return nullptr;
        }
        if (agreed) {
            instances->Close(running);
            RereadSettings(services.registry, state.settings);
        }
    } else if (!others.empty()) {
        state.secondaryInstance = true;
    }
    state.currentFileName.clear();

    auto window = std::make_unique<MainWindow>(services, std::move(state));
    MainWindow* w = window.get();
    AppState& s = w->state();
    if (instances) {
        instances->Listen({[w] { return w->QueryEndSession(); }, [w] { w->close(); },
                           [w] {
                               if (w->isMinimized()) w->showNormal();
                               w->raise();
                               w->activateWindow();
                           }});
    }
    w->ShowAtStart((s.settings.flags & kFlagLoaded) &&
                   (!s.secondaryInstance || s.settings.identicalWindows));

    const std::string argument = FileArgument(tail);
    s.currentFileName = argument;
    s.modified = false;
    AppContext& context = w->context();
    // Saves killed half-way; the argument's own is asked about when it is opened.
    OfferInterruptedWrites(context, {}, argument.empty() ? std::string() : FullPathName(argument));
    if (!argument.empty()) {
        const std::string full = FullPathName(argument);
        if (IsDirectory(full)) {
            SetCurrentDirectory(full);
            s.currentFileName.clear();
        } else {
            s.currentFileName = full;
            if (!LoadDocument(context, full, false)) s.currentFileName.clear();
        }
    } else if (s.settings.openLastFile) {
        w->recent().OpenRecentSlot(
            static_cast<cmd::Id>(cmd::kRecentFirst + s.settings.recentCurrent), false);
    } else {
        s.settings.recentCurrent = s.settings.recentNextSlot;
        // Without a stored last folder, the home folder.
        s.scratchPath = HomeFolder();
        if (s.settings.useLastDirectory) {
            std::string stored;
            if (services.registry.ReadString(RegistryRoot::CurrentUser, kProgramKey,
                                             kLastDirectoryValueName, stored, 4096))
                s.scratchPath = stored;
        }
        SetCurrentDirectory(s.scratchPath);
    }
    w->edit().EmptyUndoBuffer();
    s.modified = false;
    w->RefreshTitle();
    w->PostFocus();
    s.clipfilePath = ProgramDataFolder() + "/vemlo.clf";
    s.websiteAddress = WebsiteAddress();
    s.scratchPath.clear();
    return window;
}

int RunMain(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("vemlo");
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(QIcon::fromTheme("accessories-text-editor"));
    QtUi ui;
    QtKeys keys;
    Registry registry;
    QtShell shell;
    Instances instances;
    Services services{ui, keys, registry, shell, &instances, ProgramPath()};
    int exitCode = 0;
    std::unique_ptr<MainWindow> window =
        StartMainWindow(services, CommandLineTail(argc, argv), &exitCode);
    if (!window) return exitCode;
    QObject::connect(window.get(), &MainWindow::Destroyed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    // Logging out asks first, as another instance does: the save prompt may refuse.
    MainWindow* w = window.get();
    QObject::connect(&app, &QGuiApplication::commitDataRequest, w, [w](QSessionManager& session) {
        if (session.allowsInteraction() && !w->QueryEndSession()) session.cancel();
        session.release();
    });
    return app.exec();
}

}  // namespace vemlo
