// Program start-up.
#include "app/startup.h"

#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSessionManager>
#include <QStyle>
#include <QStyleOption>
#include <array>

#include "app/main_window.h"
#include "docs/document_io.h"
#include "docs/documents.h"
#include "docs/file_commands.h"
#include "docs/interrupted_writes.h"
#include "docs/recent_lists.h"
#include "platform/edit_control.h"
#include "platform/instances.h"
#include "platform/keys.h"
#include "platform/qt_ui.h"
#include "platform/shell.h"
#include "res/program_icon.h"
#include "sys/files.h"
#include "sys/paths.h"
#include "sys/registry.h"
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

// The icon keeps only the built-in PNG bytes and decodes a size when it is drawn: the window
// system takes every size once when a window shows, and About takes one, so the decoded
// images (a quarter of a megabyte for 256 pixels alone) need not stay for the whole run.
// Each size is picked as an icon of pixmaps picks it: the smallest at least as large as the
// size asked for, else the largest, made smaller to fit.
class ProgramIconEngine final : public QIconEngine {
  public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const int asked = size.width() * size.height();
        int best = 0;
        for (int s : ProgramIconSizes()) {  // smallest first
            best = s;
            if (s * s >= asked) break;
        }
        QPixmap pixmap = Decode(best);
        if (pixmap.width() > size.width() || pixmap.height() > size.height())
            pixmap = pixmap.scaled(pixmap.size().scaled(size, Qt::KeepAspectRatio),
                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Disabled and selected looks come from the style, as for any icon. Nothing is kept
        // in the pixmap cache.
        if (mode != QIcon::Normal && mode != QIcon::Active) {
            QStyleOption option;
            option.palette = QApplication::palette();
            const QPixmap generated =
                QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            if (!generated.isNull()) pixmap = generated;
        }
        return pixmap;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int s : ProgramIconSizes()) sizes.append(QSize(s, s));
        return sizes;
    }
    QIconEngine* clone() const override { return new ProgramIconEngine; }
    QString key() const override { return QStringLiteral("vemlo-program-icon"); }

  private:
    static QPixmap Decode(int size) {
        const std::string_view png = ProgramIconPng(size);
        QByteArray bytes = QByteArray::fromRawData(png.data(), static_cast<qsizetype>(png.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The built-in PNG reader only: guessing the format would load every image format
        // plugin to ask each one.
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        return QPixmap::fromImage(reader.read());
    }
};
}  // namespace

QIcon ProgramIcon() {
    return QIcon(new ProgramIconEngine);
}

std::string WebsiteAddress() {
    auto bytes = kStoredWebsite;
    Complement(bytes);
    return std::string(bytes.begin(), bytes.end());
}

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine line;
    if (argc > 0) line.toolkitArgs.push_back(argv[0]);
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") break;
        if (a == "--help" || a == "-h")
            line.help = true;
        else if (a == "--version")
            line.version = true;
        else
            line.toolkitArgs.push_back(argv[i]);
    }
    for (++i; i < argc; ++i) line.after.emplace_back(argv[i]);
    line.toolkitArgs.push_back(nullptr);  // argv[argc] is a null pointer
    return line;
}

std::vector<std::string> CommandLineNames(int toolkitArgc, char** toolkitArgv,
                                          const std::vector<std::string>& after) {
    std::vector<std::string> names;
    for (int i = 1; i < toolkitArgc; ++i) names.emplace_back(toolkitArgv[i]);
    names.insert(names.end(), after.begin(), after.end());
    return names;
}

std::string UsageText() {
    return "usage: vemlo [--] [FILE|FOLDER]...\n"
           "       vemlo --help | --version\n"
           "Opens the first name in this window and each further one in a window of its own.\n"
           "A folder becomes the current folder. \"--\" ends the options.\n";
}

std::string VersionText() {
    return "vemlo " VEMLO_VERSION "\n";
}

std::vector<std::string> FurtherNames(const std::vector<std::string>& names) {
    std::vector<std::string> further;
    for (std::size_t i = 1; i < names.size(); ++i) {
        const std::string name = FileArgument(names[i]);
        if (!name.empty()) further.push_back(FullPathName(name));
    }
    return further;
}

void OpenFurtherWindows(Services& services, const std::vector<std::string>& fullNames) {
    for (const std::string& name : fullNames) {
        if (!services.shell.Run(services.programPath, {"--", name}))
            services.ui.ShowLastErrorBoxWithName(services.programPath);
    }
}

std::string FileArgument(const std::string& tail) {
    if (!tail.empty() && tail.front() == '"')
        return tail.size() >= 2 ? tail.substr(1, tail.size() - 2) : "";
    return tail;
}

std::unique_ptr<MainWindow> StartMainWindow(Services& services, const std::string& tail,
                                            int* exitCode) {
    *exitCode = 0;
    QApplication::setWindowIcon(ProgramIcon());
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
    AppContext& context = w->context();
    MarkLoaded(context);
    // Saves killed half-way; the argument's own is asked about when it is opened.
    OfferInterruptedWrites(context, {}, argument.empty() ? std::string() : FullPathName(argument));
    if (!argument.empty()) {
        const std::string full = FullPathName(argument);
        if (IsDirectory(full)) {
            // A folder that cannot be made current leaves the current one: nothing to report.
            (void)SetCurrentDirectory(full);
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
        // A stored folder that is gone leaves the current one: nothing to report.
        (void)SetCurrentDirectory(s.scratchPath);
    }
    w->edit().EmptyUndoBuffer();
    // Loaded or not, the first document counts as unmodified.
    MarkLoaded(context);
    w->parts().documents().recovery().OfferStores();
    w->PostFocus();
    s.clipfilePath = ProgramDataFolder() + "/vemlo.clf";
    s.websiteAddress = WebsiteAddress();
    s.scratchPath.clear();
    return window;
}

int RunMain(int argc, char** argv) {
    // --help and --version answer before any window system is asked for.
    CommandLine line = ParseCommandLine(argc, argv);
    if (line.help || line.version) {
        const std::string text = line.help ? UsageText() : VersionText();
        return WriteFully(STDOUT_FILENO, text.data(), text.size()) ? 0 : 1;
    }
    int toolkitArgc = static_cast<int>(line.toolkitArgs.size()) - 1;
    QApplication app(toolkitArgc, line.toolkitArgs.data());
    const std::vector<std::string> names =
        CommandLineNames(toolkitArgc, line.toolkitArgs.data(), line.after);
    const std::vector<std::string> further = FurtherNames(names);
    app.setApplicationName("vemlo");
    app.setQuitOnLastWindowClosed(false);
    app.setDesktopFileName("vemlo");
    QtUi ui;
    QtKeys keys;
    Registry registry;
    QtShell shell;
    Instances instances;
    Services services{ui, keys, registry, shell, &instances, ProgramPath()};
    int exitCode = 0;
    std::unique_ptr<MainWindow> window =
        StartMainWindow(services, names.empty() ? std::string() : names.front(), &exitCode);
    if (!window) return exitCode;
    OpenFurtherWindows(services, further);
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
