/*
 * Builds the document-handling parts around one shared dialog record and binds the menu commands
 * to them. A table entry pairs a handler, which forwards to the file commands or the recent lists,
 * with rules for when it is enabled or checked, where it has any. Handlers and rules keep
 * references into this object and the application state, so both must outlive the table's use of
 * them. State and held keys are read when a handler or rule runs, not when it is registered.
 */
#include "docs/documents.h"

#include "platform/keys.h"

namespace vemlo {

// Construction follows the order of the declarations in the class, not this list: dialogs_ has to
// stay declared before files_ and recent_, and files_ before recent_, because the later ones are
// handed the earlier ones.
Documents::Documents(AppContext& context)
    : context_(context),
      files_(context, dialogs_),
      recent_(context, dialogs_, files_),
      recovery_(context) {
    InitFileDialogs(dialogs_);
}

void Documents::AddCommands(CommandTable& table) {
    using namespace cmd;
    constexpr std::string_view kOwner = "documents";
    FileCommands& f = files_;
    RecentLists& r = recent_;
    Keys& keys = context_.services.keys;
    const AppState& s = context_.state;
    const MenuRules writable = EnabledWhen([&s] { return !s.readOnly; });
    const MenuRules named = EnabledWhen([&s] { return !s.currentFileName.empty(); });
    table.Add(kOwner, kNew, [&f](Id) { return f.New(); });
    table.Add(kOwner, kOpen, [&f](Id) { return f.Open(); });
    table.Add(
        kOwner, kSave, [&f](Id) { return f.Save(); }, writable);
    table.Add(kOwner, kSaveAs, [&f](Id) { return f.SaveAs(); });
    table.Add(
        kOwner, kSaveSelection, [&f](Id) { return f.SaveSelection(); },
        EnabledWhen([&s] { return s.selectionPresent; }));
    table.Add(
        kOwner, kInsertFile, [&f](Id) { return f.Insert(); }, writable);
    table.Add(
        kOwner, kReload, [&f](Id) { return f.Reload(); }, named);
    table.Add(
        kOwner, kProperties, [&f](Id) { return f.Properties(); }, named);
    table.Add(
        kOwner, kDeleteFile, [&f](Id) { return f.Delete(); },
        EnabledWhen([&s] { return !s.currentFileName.empty() && !s.readOnly; }));
    table.Add(
        kOwner, kRename, [&f](Id) { return f.Rename(); }, named);
    table.Add(kOwner, kExplore, [&f](Id) { return f.Explore(); });
    table.Add(kOwner, kFindFiles, [&f](Id) { return f.FindFiles(); });
    table.Add(kOwner, kFileSurf, [&f](Id) { return f.FileSurf(); });
    table.AddRange(
        kOwner, kRecentFirst, kRecentLast, [&r](Id id) { return r.RecentItem(id); },
        [&r](Id id) { return r.RecentItemRules(id); });
    table.AddRange(
        kOwner, kBookmarkFirst, kBookmarkLast,
        [&r, &keys](Id id) {
            r.UseBookmark(id, keys.Held().ctrl);
            return 0;
        },
        [&r](Id id) { return r.BookmarkRules(id); });
    table.AddRange(
        kOwner, kLaunchFirst, kLaunchLast,
        [&r, &keys](Id id) {
            const Modifiers m = keys.Held();
            r.UseLaunchItem(id, m.ctrl, m.shift);
            return 0;
        },
        [&r](Id id) { return r.LaunchItemRules(id); });
    // A negative recentNextSlot is the off state, so the check mark reads the same field that
    // Disable changes.
    table.Add(kOwner, kRecentDisable, NoResult([&r, &keys] { r.Disable(keys.Held().ctrl); }),
              CheckedWhen([&s] { return s.settings.recentNextSlot < 0; }));
    table.Add(kOwner, kRecentNext, NoResult([&r] { r.Step(+1); }));
    table.Add(kOwner, kRecentPrevious, NoResult([&r] { r.Step(-1); }));
    table.Add(kOwner, kDefaultLaunch, NoResult([&r] { r.DefaultLaunch(); }), named);
    table.Add(kOwner, kShowPath, NoResult([&r] { r.ShowPath(); }),
              CheckedWhen([&s] { return s.settings.showLaunchPath != 0; }));
}

}  // namespace vemlo
