// The digest of a file read to its end.
#include "operations/read_digest.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "sys/files.h"
#include "transform/wipe.h"

namespace vemlo {

// The stat call follows symbolic links, so a link is judged by its target. A failed stat gives
// false, the same answer as for a file with a size.
bool ReportsNoSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// Cancel, failure and end of file each leave the loop by break, so the wiping and closing below it
// run on those paths too. The digest is computed even then, but covers the whole file only with
// kDone.
DirectOutcome Sha1ByReading(const std::string& path, bool writable, ErrorReporter& reporter,
                            const DirectHooks& hooks, std::uint64_t* read) {
    DirectOutcome outcome;
    *read = 0;
    const int fd = OpenExclusive(path, writable);
    if (fd < 0) {
        reporter.ShowLastErrorBoxWithName(path);
        return outcome;
    }
    constexpr std::size_t kBuffer = 64 * 1024;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kBuffer]);
    const std::size_t piece = std::max<std::size_t>(hooks.piece, 1);
    // Starts at a full piece so that the hook is asked once, with 0 bytes read, before the first
    // read.
    std::uint64_t sinceProgress = piece;
    Sha1Context context;
    Sha1Init(context);
    for (;;) {
        if (sinceProgress >= piece) {
            sinceProgress = 0;
            if (hooks.progress && hooks.progress(*read, 0)) {
                outcome.status = DirectOutcome::kCancelled;
                break;
            }
        }
        std::size_t got = 0;
        if (!ReadUpTo(fd, buffer.get(), kBuffer, &got)) {
            reporter.ShowLastErrorBoxWithName(path);
            break;
        }
        // A successful read that gives nothing marks the end; for an empty file *read is still 0.
        if (got == 0) {
            outcome.status = DirectOutcome::kDone;
            break;
        }
        Sha1Update(context, {buffer.get(), got});
        *read += got;
        sinceProgress += got;
    }
    Sha1Final(outcome.digest, context);  // also wipes the context
    WipeBytes(buffer.get(), kBuffer);
    CloseFile(fd);
    return outcome;
}

}  // namespace vemlo
