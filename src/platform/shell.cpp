// Program starts through QProcess, with argument vectors.
#include "platform/shell.h"

#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <string_view>

#include "platform/text.h"
#include "sys/errors.h"

namespace vemlo {

namespace {
// How long System Print waits for lp to take the job.
constexpr int kPrintWaitMs = 30000;
}  // namespace

// Hands the target to Run as a single argument, so spaces or shell characters in it need no
// quoting. Run sets the last error for the start itself; only a missing opener is reported here.
// True means that xdg-open was started, not that it managed to open the target.
bool QtShell::Open(const std::string& target) {
    const std::string opener = FindProgramOnPath({"xdg-open"});
    if (opener.empty()) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    return Run(opener, {target});
}

bool QtShell::Run(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args) list << DecodeFileName(a);
    if (!QProcess::startDetached(DecodeFileName(program), list)) {
        // startDetached gives only a yes or no, so the cause is worked out afterwards. A program
        // given with a slash that exists but would not start counts as access denied; everything
        // else counts as not found. A bare name skips the check, because access would look for it
        // in the current directory and not along PATH.
        const bool named = program.find('/') != std::string::npos;
        SetLastError(named && access(program.c_str(), F_OK) == 0 ? kErrorAccessDenied
                                                                 : kErrorFileNotFound);
        return false;
    }
    SetLastError(kErrorSuccess);
    return true;
}

// Starts lp, waits in two stages (start, then finish) and turns its exit into a last error.
// `failure` is written only when lp ended and failed, so a caller must expect it unchanged after
// the other false returns. Each path after the allocation has to dispose of the process object
// itself.
bool QtShell::Print(const std::string& file, std::string* failure) {
    const std::string lp = FindProgramOnPath({"lp"});
    if (lp.empty()) {
        SetLastError(kErrorNoAssociation);
        return false;
    }
    // lp only hands the job to the print system, so it is waited for: a failure ("No default
    // destination") is then reported instead of taken for a printed file.
    auto* process = new QProcess;
    // With the null device as input, a read from standard input ends at once instead of waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(DecodeFileName(lp), {DecodeFileName(file)});
    if (!process->waitForStarted(10000)) {
        delete process;
        SetLastError(kErrorFileNotFound);
        return false;
    }
    if (!process->waitForFinished(kPrintWaitMs)) {
        // Still busy: it goes on by itself (the object goes once it ends).
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        SetLastError(kErrorSuccess);
        return true;
    }
    // The exit code means something only after a normal exit, so a crashed lp has to be ruled out
    // as well.
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!ok && failure) {
        // Standard error is preferred and standard output is the fallback. An lp that says "No
        // default destination" and exits with 1 gives that text, a line break and "lp exit status
        // 1"; a silent one gives the status alone.
        QByteArray said = process->readAllStandardError().trimmed();
        if (said.isEmpty()) said = process->readAllStandardOutput().trimmed();
        std::string report(said.constData(), static_cast<std::size_t>(said.size()));
        if (!report.empty()) report += '\n';
        report += process->exitStatus() == QProcess::NormalExit
                      ? "lp exit status " + std::to_string(process->exitCode())
                      : std::string("lp ended abnormally");
        *failure = std::move(report);
    }
    delete process;
    SetLastError(ok ? kErrorSuccess : kErrorPrintCommandFailed);
    return ok;
}

// The names are tried in order, each over the whole of PATH, so an earlier name in the last
// directory beats a later name in the first.
std::string FindProgramOnPath(std::initializer_list<const char*> names) {
    const char* path = std::getenv("PATH");
    const std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (const char* name : names) {
        std::size_t start = 0;
        // The test is <= so that an empty last entry still gets its turn: for "/bin:" (size 5) the
        // second pass starts at 5, yields an empty entry and moves start to 6, which ends the
        // loop.
        while (start <= dirs.size()) {
            std::size_t end = dirs.find(':', start);
            if (end == std::string_view::npos) end = dirs.size();
            std::string dir(dirs.substr(start, end - start));
            // An empty PATH entry stands for the current directory; left empty, it would make the
            // candidate "/name" in the root.
            if (dir.empty()) dir = ".";
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
    }
    return {};
}

}  // namespace vemlo
