// Who runs each command: every part adds the commands it owns, with its name, and the Main
// window's dispatch runs them through this table. A command has exactly one owner.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ids/commands.h"

namespace vemlo {

class CommandTable {
  public:
    // A handler gets the identifier it runs (so one handler can serve a range) and returns
    // the command's result.
    using Handler = std::function<int(cmd::Id)>;

    // Adds the owner's handler for one identifier, a list, or a range (inclusive).
    void Add(std::string_view owner, cmd::Id id, Handler handler);
    void Add(std::string_view owner, std::initializer_list<cmd::Id> ids, const Handler& handler);
    void AddRange(std::string_view owner, cmd::Id first, cmd::Id last, const Handler& handler);

    // Runs the command; false when no owner has it.
    bool Run(cmd::Id id, int* result) const;
    // The owners of an identifier, in the order they were added (one, when all is well).
    std::vector<std::string> OwnersOf(cmd::Id id) const;

  private:
    struct Entry {
        cmd::Id id;
        std::string owner;
        Handler handler;
    };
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

// How a part changes the items of a menu about to open (captions, marks, enabled state);
// the shell applies them to its menus.
struct MenuItemUpdate {
    enum Kind { Text, Enabled, Checked, Default } kind;
    cmd::Id id;
    std::string text;  // for Text: the caption's bytes, "&" marking the mnemonic
    bool on = false;   // for Enabled and Checked
};
using MenuUpdates = std::vector<MenuItemUpdate>;

}  // namespace vemlo
