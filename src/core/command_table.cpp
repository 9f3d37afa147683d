/*
 * Keeps the commands in one vector sorted by identifier, so that adding and looking up are both
 * binary searches. The list and range forms hand each identifier to the single Add, which alone
 * checks for a second owner. Running a command and reading its owner, rules or enabled state all
 * go through Find, where an unowned identifier gives nullptr.
 */
#include "core/command_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vemlo {

void CommandTable::Add(std::string_view owner, cmd::Id id, Handler handler, MenuRules rules) {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, cmd::Id key) { return e.id < key; });
    // The search stops at the first entry not below id. With 10, 20 and 30 held, 20 stops at its
    // equal and aborts, while 25 stops at 30 and goes in before it.
    if (at != entries_.end() && at->id == id) {
        // Two parts answering one menu item or key: which one runs would depend on the order
        // the parts were built in.
        std::fprintf(stderr, "vemlo: command %u is owned by \"%s\" and \"%.*s\"\n",
                     static_cast<unsigned>(id), at->owner.c_str(), static_cast<int>(owner.size()),
                     owner.data());
        std::abort();
    }
    entries_.insert(at, Entry{id, std::string(owner), std::move(handler), std::move(rules)});
}

void CommandTable::Add(std::string_view owner, std::initializer_list<cmd::Id> ids,
                       const Handler& handler, const MenuRules& rules) {
    for (cmd::Id id : ids) Add(owner, id, handler, rules);
}

void CommandTable::AddRange(std::string_view owner, cmd::Id first, cmd::Id last,
                            const Handler& handler, const RulesFor& rulesFor) {
    // Each number from first to last gets an entry, so the span must not cover another part's
    // identifier.
    for (unsigned id = first; id <= last; ++id) {
        const auto c = static_cast<cmd::Id>(id);
        Add(owner, c, handler, rulesFor ? rulesFor(c) : MenuRules{});
    }
}

const CommandTable::Entry* CommandTable::Find(cmd::Id id) const {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, cmd::Id key) { return e.id < key; });
    // The pointer leads into the vector: a later Add can move the entries and leave it dangling.
    return at == entries_.end() || at->id != id ? nullptr : &*at;
}

bool CommandTable::Run(cmd::Id id, int* result) const {
    const Entry* entry = Find(id);
    // *result stays as the caller set it.
    if (!entry) return false;
    // Copied: a handler may add commands or destroy what owns it.
    const Handler handler = entry->handler;
    *result = handler(id);
    return true;
}

std::vector<std::string> CommandTable::OwnersOf(cmd::Id id) const {
    const Entry* entry = Find(id);
    if (!entry) return {};
    return {entry->owner};
}

const MenuRules* CommandTable::RulesOf(cmd::Id id) const {
    const Entry* entry = Find(id);
    return entry ? &entry->rules : nullptr;
}

bool CommandTable::Enabled(cmd::Id id) const {
    const MenuRules* rules = RulesOf(id);
    return !rules || !rules->enabled || rules->enabled();
}

}  // namespace vemlo
