// The command table: one owner per identifier, handlers and menu rules found by identifier.
#include "core/command_table.h"

#include <gtest/gtest.h>

namespace vemlo {
namespace {

TEST(CommandTableDeathTest, ASecondOwnerForAnIdentifierStopsAtAdd) {
    // The threadsafe style starts the test program afresh for the dying statement, instead of
    // going on in a plain fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto nothing = [](cmd::Id) { return 0; };
    EXPECT_DEATH(
        {
            CommandTable table;
            table.Add("documents", cmd::kSave, nothing);
            table.Add("printing", cmd::kSave, nothing);
        },
        "command 10003 is owned by \"documents\" and \"printing\"");
    // A range owns the identifiers between its ends too: kRecentFirst + 3 is 30004, inside the
    // range "documents" took. The clash is found although kPaste, listed before it, has no other
    // owner.
    EXPECT_DEATH(
        {
            CommandTable table;
            table.AddRange("documents", cmd::kRecentFirst, cmd::kRecentLast, nothing);
            table.Add("clipboard", {cmd::kPaste, cmd::kRecentFirst + 3}, nothing);
        },
        "command 30004 is owned by \"documents\" and \"clipboard\"");
}

TEST(CommandTable, HandlersAndRulesAreFoundByIdentifier) {
    CommandTable table;
    bool writable = true;
    int ran = 0;
    table.Add(
        "documents", cmd::kSave, [&ran](cmd::Id) { return ++ran; },
        EnabledWhen([&writable] { return writable; }));
    // The handler returns the identifier it was given, which lets the test see that Run passes on
    // the exact member of the range.
    table.AddRange(
        "documents", cmd::kBookmarkFirst, cmd::kBookmarkLast,
        [](cmd::Id id) { return static_cast<int>(id); },
        [](cmd::Id id) {
            // The rules are made per identifier: kBookmarkFirst gives caption 1 and kBookmarkLast
            // gives 8.
            MenuRules rules;
            rules.caption = [id] { return QString::number(id - cmd::kBookmarkFirst + 1); };
            return rules;
        });
    table.Add("main window", cmd::kStatusItem, [](cmd::Id) { return 0; });

    int result = -1;
    EXPECT_TRUE(table.Run(cmd::kSave, &result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(table.Run(cmd::kBookmarkFirst + 2, &result));
    EXPECT_EQ(result, cmd::kBookmarkFirst + 2);
    EXPECT_FALSE(table.Run(cmd::kOpen, &result)) << "nobody owns Open here";

    EXPECT_TRUE(table.Enabled(cmd::kSave));
    // The enable rule captured writable by reference, so this assignment changes its next answer
    // without touching the table.
    writable = false;
    EXPECT_FALSE(table.Enabled(cmd::kSave)) << "the rule is asked each time";
    EXPECT_TRUE(table.Enabled(cmd::kStatusItem)) << "no enable rule";
    EXPECT_TRUE(table.Enabled(cmd::kOpen)) << "no owner";

    ASSERT_NE(table.RulesOf(cmd::kBookmarkLast), nullptr);
    EXPECT_EQ(table.RulesOf(cmd::kBookmarkLast)->caption(), "8");
    EXPECT_EQ(table.RulesOf(cmd::kBookmarkFirst)->caption(), "1");
    // The rules built for the range set only a caption, so enabled is an empty function here, not
    // one that answers false.
    EXPECT_FALSE(table.RulesOf(cmd::kBookmarkFirst)->enabled);
    EXPECT_EQ(table.RulesOf(cmd::kOpen), nullptr);
    EXPECT_EQ(table.OwnersOf(cmd::kSave), std::vector<std::string>{"documents"});
    EXPECT_TRUE(table.OwnersOf(cmd::kOpen).empty());
}

}  // namespace
}  // namespace vemlo
