// sha1, flip, rc4, halvane and patch on whole files: the file is mapped (unshared; read-only
// for sha1, read/write for the others), the engine runs over the view in place, and the view
// is flushed to the disk before it is released.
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

template <typename Engine>
int RunWithPassphrase(const std::string& file, const Modifiers& modifiers, Engine engine) {
    StderrReporter reporter;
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
        FileMapping mapping;
        std::uint64_t size = 0;
        if (!MapWholeFile(mapping, file, &size, false, reporter)) {
            status = kExitFileError;
            continue;
        }
        const std::string line = Sha1DigestText(Sha1Of(mapping.bytes())) + "  " + file + "\n";
        UnmapWholeFile(mapping);
        if (!WriteOutput(line.data(), line.size(), reporter)) return kExitFileError;
    }
    return status;
}

int RunFlipFile(const std::string& file) {
    StderrReporter reporter;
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
    FileMapping mapping;
    std::uint64_t size = 0;
    if (!MapWholeFile(mapping, file, &size, true, reporter)) return kExitFileError;
    const std::uint64_t count = PatchScan(mapping.bytes(), {f, m}, {r, m});
    const int status = FinishInPlace(mapping, file, reporter);
    if (status != kExitOk) return status;
    const std::string message = PatchMessage(count) + "\n";
    return WriteOutput(message.data(), message.size(), reporter) ? kExitOk : kExitFileError;
}

}  // namespace vemlo::tool
