// Every command of the menus and the accelerator table has exactly one owner.
#include <set>

#include "res/accelerator_table.h"
#include "res/menu_tables.h"
#include "support/app_fixture.h"

namespace vemlo::test {
namespace {

class OwnersTest : public AppTest {};

TEST_F(OwnersTest, EveryMenuAndAcceleratorCommandHasExactlyOneOwner) {
    ASSERT_TRUE(Start());
    std::set<cmd::Id> ids;
    for (auto table : {Menu1(), Menu2()})
        for (const MenuEntry& e : table)
            if (e.kind == MenuEntry::Item && e.id != cmd::kInert) ids.insert(e.id);
    for (const AcceleratorRow& row : Accel1()) ids.insert(row.id);
    ASSERT_GT(ids.size(), 100u);
    for (cmd::Id id : ids) {
        const auto owners = w().commands().OwnersOf(id);
        EXPECT_EQ(owners.size(), 1u)
            << "command " << id << " has owners " << ::testing::PrintToString(owners);
    }
}

TEST_F(OwnersTest, AnOwnedCommandRunsThroughItsOwner) {
    ASSERT_TRUE(Start());
    Type("abc");
    w().Dispatch(cmd::kSelectAll);
    EXPECT_EQ(edit().GetSelection().end, 3);
    // Nobody owns 12345: dispatching it does nothing and returns 0.
    EXPECT_EQ(w().Dispatch(12345), 0);
    EXPECT_EQ(w().lastCommand(), 12345);
}

}  // namespace
}  // namespace vemlo::test
