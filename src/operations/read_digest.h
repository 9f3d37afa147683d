// The digest of a file that reports no size but gives bytes when read (files of /proc and
// /sys, some FUSE file systems): a mapping sees such a file as empty, so it is read instead.
#pragma once

#include <cstdint>
#include <string>

#include "operations/mapped_operation.h"
#include "sys/errors.h"

namespace vemlo {

// Whether the name stands for a regular file whose reported size is 0.
bool ReportsNoSize(const std::string& path);

// Opens path unshared as the mapping would (read/write when writable), reads it to its end
// and takes the digest of what it gave; *read is the count of bytes it gave (0 for a file
// that is really empty). An open or read failure is reported through reporter, with the
// name (kNotMapped); the progress hook is called between pieces (total 0: not known) and
// may stop it (kCancelled).
DirectOutcome Sha1ByReading(const std::string& path, bool writable, ErrorReporter& reporter,
                            const DirectHooks& hooks, std::uint64_t* read);

}  // namespace vemlo
