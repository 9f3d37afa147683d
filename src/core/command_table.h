// Who runs each command, and how its menu items look: every part adds the commands it owns,
// with its name, the handler and the item's rules, and the Main window's dispatch runs them
// through this table. A command has exactly one owner.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ids/commands.h"

namespace vemlo {

// What a command's menu items show, asked each time a popup holding one opens (and, for the
// enable rule, before its key acts). A rule left empty leaves that part of the item alone.
struct MenuRules {
    std::function<bool()> enabled;     // false: grayed, and its key does nothing
    std::function<bool()> checked;     // the check mark
    std::function<QString()> caption;  // the caption as shown, "&" marking the mnemonic
    std::function<bool()> isDefault;   // true: the popup's default item, in bold
    bool menuBarOnly = false;          // the right-click menu's item keeps its own state
};

// The rules most commands have: one enable rule, or one check rule.
inline MenuRules EnabledWhen(std::function<bool()> enabled) {
    MenuRules rules;
    rules.enabled = std::move(enabled);
    return rules;
}
inline MenuRules CheckedWhen(std::function<bool()> checked) {
    MenuRules rules;
    rules.checked = std::move(checked);
    return rules;
}

class CommandTable {
  public:
    // A handler gets the identifier it runs (so one handler can serve a range) and returns
    // the command's result.
    using Handler = std::function<int(cmd::Id)>;

    using RulesFor = std::function<MenuRules(cmd::Id)>;

    // Adds the owner's handler and menu rules for one identifier, a list, or a range
    // (inclusive; a range's rules are made for each identifier). An identifier that already
    // has an owner stops the program with both owners' names: that is a fault of the program.
    void Add(std::string_view owner, cmd::Id id, Handler handler, MenuRules rules = {});
    void Add(std::string_view owner, std::initializer_list<cmd::Id> ids, const Handler& handler,
             const MenuRules& rules = {});
    void AddRange(std::string_view owner, cmd::Id first, cmd::Id last, const Handler& handler,
                  const RulesFor& rulesFor = {});

    // Runs the command; false when no owner has it.
    bool Run(cmd::Id id, int* result) const;
    // The owners of an identifier (one, when all is well; none when nobody owns it).
    std::vector<std::string> OwnersOf(cmd::Id id) const;
    // The menu rules of an identifier; nullptr when nobody owns it.
    const MenuRules* RulesOf(cmd::Id id) const;
    // What the enable rule says now; true without one.
    bool Enabled(cmd::Id id) const;

  private:
    struct Entry {
        cmd::Id id;
        std::string owner;
        Handler handler;
        MenuRules rules;
    };
    const Entry* Find(cmd::Id id) const;

    std::vector<Entry> entries_;  // kept sorted by identifier
};

// A handler for a command without a result of its own: runs f and returns 0.
template <class F>
CommandTable::Handler NoResult(F f) {
    return [f](cmd::Id) {
        f();
        return 0;
    };
}

}  // namespace vemlo
