// Routing of the commands owned by the program's subsystems.
#include "app/command_owners.h"

namespace vemlo {

int RunOwnedCommand(AppContext& context, cmd::Id id) {
    (void)context;
    switch (id) {
        default:
            // Inert items, the status item and identifiers without a handler.
            return 0;
    }
}

}  // namespace vemlo
