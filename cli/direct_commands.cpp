// sha1, flip, rc4, halvane and patch on whole files: the file is mapped (unshared; read-only
// for sha1, read/write for the others), the engine runs over the view in place, and the view
// is flushed to the disk before it is released. An empty file has nothing to change (sha1
// prints the digest of no bytes); a file cut short by another program meanwhile is reported.
#include <unistd.h>

#include <string>

#include "commands.h"
#include "direct/file_mapping.h"
#include "passphrase_input.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tool_io.h"
#include "transform/complement.h"
#include "transform/halvane.h"
#include "transform/patch.h"
#include "transform/rc4.h"
#include "transform/sha1.h"

namespace vemlo::tool {

namespace {

// Flushes and releases the mapping; a failed flush is reported with the name.
int FinishInPlace(FileMapping& mapping, const std::string& file, ErrorReporter& reporter) {
    const bool flushed = FlushMapping(mapping);
    if (!flushed) reporter.ShowLastErrorBoxWithName(file);
    UnmapWholeFile(mapping);
    return flushed ? kExitOk : kExitFileError;
}

enum class Content { kEmpty, kBytes, kFailed };

// Whether the file has bytes, looked at under the same unshared open as the mapping: the
// standard tools take an empty file as one with nothing to do, where a mapping refuses it.
Content ContentOf(const std::string& file, bool writable, ErrorReporter& reporter) {
    const int fd = OpenExclusive(file, writable);
    std::uint64_t size = 0;
    const bool ok = fd >= 0 && FileSize(fd, &size);
    CloseFile(fd);
    if (!ok) {
        reporter.ShowLastErrorBoxWithName(file);
        return Content::kFailed;
    }
    return size == 0 ? Content::kEmpty : Content::kBytes;
}

template <typename Engine>
int RunWithPassphrase(const std::string& file, const Modifiers& modifiers, Engine engine) {
    StderrReporter reporter;
    const Content content = ContentOf(file, true, reporter);
    if (content != Content::kBytes) return content == Content::kEmpty ? kExitOk : kExitFileError;
    FileMapping mapping;
    std::uint64_t size = 0;
    if (!MapWholeFile(mapping, file, &size, true, reporter)) return kExitFileError;
    Passphrase passphrase;
    const int status = GetPassphrase(modifiers.passphraseFd, passphrase);
    if (status != kExitOk) return status;  // the file is unchanged
    engine(mapping.bytes(), passphrase);
    passphrase.Wipe();
    return FinishInPlace(mapping, file, reporter);
}

}  // namespace

int RunSha1Files(const std::vector<std::string>& files) {
    StderrReporter reporter;
    int status = kExitOk;
    for (const auto& file : files) {
        const Content content = ContentOf(file, false, reporter);
        if (content == Content::kFailed) {
            status = kExitFileError;
            continue;
        }
        if (content == Content::kEmpty) {
            const std::string line = Sha1DigestText(Sha1Of({})) + "  " + file + "\n";
            if (!WriteOutput(line.data(), line.size(), reporter)) return kExitFileError;
            continue;
        }
        FileMapping mapping;
        std::uint64_t size = 0;
        if (!MapWholeFile(mapping, file, &size, false, reporter)) {
            status = kExitFileError;
            continue;
        }
        const std::string line = Sha1DigestText(Sha1Of(mapping.bytes())) + "  " + file + "\n";
        const bool cut = MappingWasCut(mapping);
        UnmapWholeFile(mapping);
        if (cut) {
            SetLastError(kErrorFileInvalid);
            reporter.ShowLastErrorBoxWithName(file);
            status = kExitFileError;
            continue;
        }
        if (!WriteOutput(line.data(), line.size(), reporter)) return kExitFileError;
    }
    return status;
}

int RunFlipFile(const std::string& file) {
    StderrReporter reporter;
    const Content content = ContentOf(file, true, reporter);
    if (content != Content::kBytes) return content == Content::kEmpty ? kExitOk : kExitFileError;
    FileMapping mapping;
    std::uint64_t size = 0;
    if (!MapWholeFile(mapping, file, &size, true, reporter)) return kExitFileError;
    Complement(mapping.bytes());
    return FinishInPlace(mapping, file, reporter);
}

int RunRc4File(const std::string& file, const Modifiers& modifiers) {
    return RunWithPassphrase(file, modifiers, [](std::span<std::uint8_t> data, Passphrase& p) {
        Rc4WithKey(data, {p.data(), p.size()});
    });
}

int RunHalvaneFile(const std::string& file, const Modifiers& modifiers) {
    return RunWithPassphrase(file, modifiers, [](std::span<std::uint8_t> data, Passphrase& p) {
        HalvaneWithKey(data, {p.data(), p.size()});
    });
}

int RunPatchFile(const std::string& find, const std::string& replace, const std::string& file) {
    if (find.size() > kAnswerLimit || !PatchArgumentsValid(find, replace))
        return Refuse(kErrorInvalidParameter);
    std::uint8_t f[kAnswerLimit / 2], r[kAnswerLimit / 2];
    const std::size_t m = PatchArgumentToBytes(find, f);
    PatchArgumentToBytes(replace, r);

    StderrReporter reporter;
    const Content content = ContentOf(file, true, reporter);
    if (content == Content::kFailed) return kExitFileError;
    std::uint64_t count = 0;
    if (content == Content::kBytes) {
        FileMapping mapping;
        std::uint64_t size = 0;
        if (!MapWholeFile(mapping, file, &size, true, reporter)) return kExitFileError;
        count = PatchScan(mapping.bytes(), {f, m}, {r, m});
        const int status = FinishInPlace(mapping, file, reporter);
        if (status != kExitOk) return status;
    }
    const std::string message = PatchMessage(count) + "\n";
    return WriteOutput(message.data(), message.size(), reporter) ? kExitOk : kExitFileError;
}

}  // namespace vemlo::tool
