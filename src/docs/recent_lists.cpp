// Recent files, bookmarks and the launch menu.
#include "docs/recent_lists.h"

#include <cctype>

#include "docs/file_commands.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "sys/paths.h"
#include "sys/registry.h"

namespace vemlo {

namespace {
// The command id doubles as the name of the stored value, so renumbering the commands would cut
// existing entries off from their menu items.
std::string ValueName(cmd::Id id) {
    return std::to_string(id);
}

// A stored path shown as itself: an "&" in it is no mnemonic mark.
std::string Shown(const std::string& path) {
    std::string shown;
    for (char c : path) {
        if (c == '&') shown += '&';
        shown += c;
    }
    return shown;
}

std::string ReadValue(Registry& registry, cmd::Id id) {
    std::string value;
    if (!registry.ReadString(RegistryRoot::CurrentUser, kProgramKey, ValueName(id), value, 260))
        return {};
    return value;
}
}  // namespace

std::string RecentLists::Read(cmd::Id id) const {
    return ReadValue(context_.services.registry, id);
}

void RecentLists::Write(cmd::Id id, const std::string& value) const {
    (void)context_.services.registry.WriteString(RegistryRoot::CurrentUser, kProgramKey,
                                                 ValueName(id), value.c_str(),
                                                 static_cast<std::uint32_t>(value.size() + 1));
}

void RecentLists::Delete(cmd::Id id) const {
    (void)context_.services.registry.DeleteValue(RegistryRoot::CurrentUser, kProgramKey,
                                                 ValueName(id));
}

void NoteRecentFile(AppContext& context) {
    AppState& s = context.state;
    const std::string full = FullPathName(s.currentFileName);
    // The file's folder becomes current when it can; the note is made either way.
    (void)SetCurrentDirectory(FolderOf(full));
    SettingsRecord& r = s.settings;
    if (r.recentNextSlot < 0 || s.secondaryInstance) return;
    Registry& registry = context.services.registry;
    // A file already in the list keeps its slot: just recentCurrent moves to it, so opening it
    // again does not use up another slot.
    for (int slot = 0; slot < 8; ++slot) {
        if (ReadValue(registry, static_cast<cmd::Id>(cmd::kRecentFirst + slot)) ==
            s.currentFileName) {
            r.recentCurrent = static_cast<std::int8_t>(slot);
            return;
        }
    }
    // The counter stands at 8 after slot 7 was written and wraps here, at the next new file, which
    // then replaces what slot 0 holds. Until then RecentItemRules computes 8 - 1 = 7 and marks the
    // slot written last.
    if (r.recentNextSlot > 7) r.recentNextSlot = 0;
    const std::string name = ValueName(static_cast<cmd::Id>(cmd::kRecentFirst + r.recentNextSlot));
    (void)registry.WriteString(RegistryRoot::CurrentUser, kProgramKey, name,
                               s.currentFileName.c_str(),
                               static_cast<std::uint32_t>(s.currentFileName.size() + 1));
    r.recentCurrent = r.recentNextSlot;
    ++r.recentNextSlot;
}

std::string LaunchShortName(const std::string& program) {
    const auto cut = program.find_last_of("/\\:");
    std::string name = cut == std::string::npos ? program : program.substr(cut + 1);
    // An extension of up to three letters goes (Linux programs usually have none).
    const auto dot = name.rfind('.');
    // The dot counts towards the 4. In tool.sh the dot is at 4 of 7, so 3 remain and TOOL is left;
    // run.conf has 5 and stays whole. A dot in front, as in .vim, starts no extension.
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 4) name.resize(dot);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

MenuRules RecentLists::RecentItemRules(cmd::Id id) const {
    MenuRules rules;
    rules.caption = [this, id] {
        const std::string path = Read(id);
        return DecodeText(path.empty() ? ">" : Shown(path));
    };
    rules.isDefault = [this, id] {
        const AppState& s = context_.state;
        if (s.secondaryInstance) return false;
        // The slot written last is the one before the next: 3 gives slot 2. At 0, as after the
        // list was switched on again, the result is -1 and the last item is marked instead.
        const int index = s.settings.recentNextSlot - 1;
        return id == (index < 0 ? cmd::kRecentLast : cmd::kRecentFirst + index);
    };
    return rules;
}

MenuRules RecentLists::BookmarkRules(cmd::Id id) const {
    MenuRules rules;
    rules.caption = [this, id] {
        return DecodeText("Alt+&" + std::to_string(id - cmd::kBookmarkFirst + 1) + "  " +
                          Shown(Read(id)));
    };
    return rules;
}

MenuRules RecentLists::LaunchItemRules(cmd::Id id) const {
    MenuRules rules;
    rules.caption = [this, id] {
        const bool showPath = context_.state.settings.showLaunchPath != 0;
        const std::string program = Read(id);
        const std::string shown = program.empty() || showPath ? program : LaunchShortName(program);
        return DecodeText("&" + std::to_string(id - cmd::kLaunchFirst + 1) + "  " + Shown(shown));
    };
    return rules;
}

// Returns 1 just for a cancelled save prompt, which Step relies on to undo its move. A slot whose
// file fails to load is deleted, so the menu stops offering it. With erase set the id is ignored.
int RecentLists::OpenRecentSlot(cmd::Id id, bool erase) {
    if (erase) {
        for (cmd::Id slot = cmd::kRecentFirst; slot <= cmd::kRecentLast; ++slot) Delete(slot);
        return 0;
    }
    // An empty slot leaves a new, empty document.
    switch (files_.OpenPath(Read(id))) {
        case OpenResult::cancelled:
            return 1;
        case OpenResult::failed:
            Delete(id);
            break;
        case OpenResult::opened:
            break;
    }
    return 0;
}

int RecentLists::RecentItem(cmd::Id id) {
    context_.state.settings.recentCurrent = static_cast<std::int8_t>(id - cmd::kRecentFirst);
    return OpenRecentSlot(id, false);
}

// Works as a switch. Turning the list on starts again at slot 0 and keeps the stored entries,
// which new files then replace in turn; turning it off with Ctrl held also deletes them.
void RecentLists::Disable(bool ctrl) {
    AppState& s = context_.state;
    if (s.secondaryInstance) return;
    if (s.settings.recentNextSlot < 0) {
        s.settings.recentNextSlot = 0;
        return;
    }
    s.settings.recentNextSlot = -1;
    if (ctrl) OpenRecentSlot(0, true);
}

// Wraps at both ends: 7 + 1 gives 0 and 0 - 1 gives 7. The reference is to the setting itself, so
// it is moved before the file is opened and put back if the user cancels the save prompt.
void RecentLists::Step(int delta) {
    std::int8_t& current = context_.state.settings.recentCurrent;
    const std::int8_t remembered = current;
    int next = current + delta;
    if (next < 0) next = 7;
    if (next > 7) next = 0;
    current = static_cast<std::int8_t>(next);
    if (OpenRecentSlot(static_cast<cmd::Id>(cmd::kRecentFirst + next), false) == 1)
        current = remembered;
}

void RecentLists::UseBookmark(cmd::Id id, bool ctrl) {
    AppState& s = context_.state;
    if (ctrl) {
        if (!s.currentFileName.empty())
            Write(id, s.currentFileName);
        else
            Delete(id);
        return;
    }
    const std::string path = Read(id);
    // A bookmark whose file fails to load stays stored.
    if (!path.empty()) files_.OpenPath(path);
}

void RecentLists::UseLaunchItem(cmd::Id id, bool ctrl, bool shift) {
    AppState& s = context_.state;
    if (ctrl) {
        // Index 3, counted from 1, picks the Programs filter. The record is shared and ChooseFile
        // writes the user's choice back into it, so it is reset to 0 below; otherwise the next
        // Open would start on that filter.
        dialogs_.filterIndex = 3;
        std::string program;
        if (ChooseOpenFile(context_, dialogs_, program))
            Write(id, program);
        else
            Delete(id);
        dialogs_.filterIndex = 0;
        return;
    }
    const std::string program = Read(id);
    if (program.empty()) {
        // Posted as a command of its own: it is what F2 repeats next, and a menu choice of it
        // is what a waiting Assign F4 takes.
        context_.host.PostCommand(cmd::kExplore);
        return;
    }
    std::vector<std::string> args;
    // Shift starts the program alone, with no save prompt and no file. Otherwise the name is read
    // after the prompt, because saving an unnamed document gives it one through Save As.
    if (!shift) {
        if (files_.SaveIfUnsure() == SaveAnswer::cancelled) return;
        if (!s.currentFileName.empty()) args.push_back(s.currentFileName);
    }
    if (!context_.services.shell.Run(program, args)) context_.services.ui.ShowLastErrorBox();
}

void RecentLists::DefaultLaunch() {
    AppState& s = context_.state;
    // The save comes first so that the program opened for the file finds the current text in it.
    if (files_.SaveIfUnsure() == SaveAnswer::cancelled) return;
    if (!context_.services.shell.Open(s.currentFileName)) context_.services.ui.ShowLastErrorBox();
}

void RecentLists::ShowPath() {
    std::uint8_t& flag = context_.state.settings.showLaunchPath;
    flag = !flag;
    context_.host.ReopenLaunchMenu();
}

}  // namespace vemlo
