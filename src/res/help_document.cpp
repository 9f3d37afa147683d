// The help document's bytes, from help.rtf (see embed.cmake).
#include "res/help_document.h"

#include <cstddef>

namespace vemlo {

extern const unsigned char kHelpDocumentBytes[];
extern const std::size_t kHelpDocumentSize;

std::string_view HelpDocument() {
    return std::string_view(reinterpret_cast<const char*>(kHelpDocumentBytes), kHelpDocumentSize);
}

}  // namespace vemlo
