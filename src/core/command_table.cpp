#include "core/command_table.h"

#include <algorithm>

namespace vemlo {

void CommandTable::Add(std::string_view owner, cmd::Id id, Handler handler) {
    auto at = std::upper_bound(entries_.begin(), entries_.end(), id,
                               [](cmd::Id key, const Entry& e) { return key < e.id; });
    entries_.insert(at, Entry{id, std::string(owner), std::move(handler)});
}

void CommandTable::Add(std::string_view owner, std::initializer_list<cmd::Id> ids,
                       const Handler& handler) {
    for (cmd::Id id : ids) Add(owner, id, handler);
}

void CommandTable::AddRange(std::string_view owner, cmd::Id first, cmd::Id last,
                            const Handler& handler) {
    for (unsigned id = first; id <= last; ++id) Add(owner, static_cast<cmd::Id>(id), handler);
}

bool CommandTable::Run(cmd::Id id, int* result) const {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, cmd::Id key) { return e.id < key; });
    if (at == entries_.end() || at->id != id) return false;
    // Copied: a handler may add commands or destroy what owns it.
    const Handler handler = at->handler;
    *result = handler(id);
    return true;
}

std::vector<std::string> CommandTable::OwnersOf(cmd::Id id) const {
    std::vector<std::string> owners;
    for (const Entry& e : entries_)
        if (e.id == id) owners.push_back(e.owner);
    return owners;
}

}  // namespace vemlo
