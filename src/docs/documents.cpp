#include "docs/documents.h"

#include "platform/keys.h"

namespace vemlo {

Documents::Documents(AppContext& context)
    : context_(context), files_(context, dialogs_), recent_(context, dialogs_, files_), recovery_(context) {
    InitFileDialogs(dialogs_);
}

void Documents::AddCommands(CommandTable& table) {
    using namespace cmd;
    constexpr std::string_view kOwner = "documents";
    FileCommands& f = files_;
    RecentLists& r = recent_;
    Keys& keys = context_.services.keys;
    table.Add(kOwner, kNew, [&f](Id) { return f.New(); });
    table.Add(kOwner, kOpen, [&f](Id) { return f.Open(); });
    table.Add(kOwner, kSave, [&f](Id) { return f.Save(); });
    table.Add(kOwner, kSaveAs, [&f](Id) { return f.SaveAs(); });
    table.Add(kOwner, kSaveSelection, [&f](Id) { return f.SaveSelection(); });
    table.Add(kOwner, kInsertFile, [&f](Id) { return f.Insert(); });
    table.Add(kOwner, kReload, [&f](Id) { return f.Reload(); });
    table.Add(kOwner, kProperties, [&f](Id) { return f.Properties(); });
    table.Add(kOwner, kDeleteFile, [&f](Id) { return f.Delete(); });
    table.Add(kOwner, kRename, [&f](Id) { return f.Rename(); });
    table.Add(kOwner, kExplore, [&f](Id) { return f.Explore(); });
    table.Add(kOwner, kFindFiles, [&f](Id) { return f.FindFiles(); });
    table.Add(kOwner, kFileSurf, [&f](Id) { return f.FileSurf(); });
    table.AddRange(kOwner, kRecentFirst, kRecentLast, [&r](Id id) { return r.RecentItem(id); });
    table.AddRange(kOwner, kBookmarkFirst, kBookmarkLast, [&r, &keys](Id id) {
        r.UseBookmark(id, keys.Held().ctrl);
        return 0;
    });
    table.AddRange(kOwner, kLaunchFirst, kLaunchLast, [&r, &keys](Id id) {
        const Modifiers m = keys.Held();
        r.UseLaunchItem(id, m.ctrl, m.shift);
        return 0;
    });
    table.Add(kOwner, kRecentDisable, NoResult([&r, &keys] { r.Disable(keys.Held().ctrl); }));
    table.Add(kOwner, kRecentNext, NoResult([&r] { r.Step(+1); }));
    table.Add(kOwner, kRecentPrevious, NoResult([&r] { r.Step(-1); }));
    table.Add(kOwner, kDefaultLaunch, NoResult([&r] { r.DefaultLaunch(); }));
    table.Add(kOwner, kShowPath, NoResult([&r] { r.ShowPath(); }));
}

}  // namespace vemlo
