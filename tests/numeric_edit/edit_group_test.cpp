// Edit groups: joining and leaving through GroupIndex, the shared currency
// string, the registry's bounds, and edits destroyed while in a group.
#include <QString>

#include <gtest/gtest.h>

#include <memory>

#include "platform/Exception.h"
#include "numeric_edit/NumericEditGroup.h"
#include "numeric_edit/ZelExtEdit.h"

// Sits in the global namespace beside QString, where GoogleTest finds it by argument-dependent
// lookup, so a failed comparison prints the quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tessik {
namespace {

// Every test starts and ends without a registry.
class EditGroupTest : public ::testing::Test {
protected:
    // The registry outlives a single test, so groups left by one test would change the counts and
    // strings the next one sees.
    void SetUp() override { ReleaseGroupRegistry(); }
    void TearDown() override { ReleaseGroupRegistry(); }

    // Looks up through ExistingGroupRegistry, so asking for a group does not create the registry.
    // Null means either no registry or an unknown number; the check on i keeps -1 away from
    // GetGroup, which throws on it.
    static TExtEditGroup* Group(int32_t number) {
        TGroupData* registry = ExistingGroupRegistry();
        if (registry == nullptr) return nullptr;
        const int32_t i = registry->IndexOf(number);
        return i < 0 ? nullptr : registry->GetGroup(i);
    }
};

// The index goes 0, 0, -4, 0. The null check comes last, so it covers each of these steps, and the
// edit's own "ms" has to survive them all.
TEST_F(EditGroupTest, ChangesThatInvolveNoPositiveNumberMakeNoRegistry) {
    TZelExtEdit e;
    e.setCurrencyStr("ms");
    e.setGroupIndex(0);
    e.setGroupIndex(-4);
    EXPECT_EQ(e.GroupIndex(), -4);
    e.setGroupIndex(0);
    EXPECT_EQ(e.GroupIndex(), 0);
    EXPECT_EQ(ExistingGroupRegistry(), nullptr);
    EXPECT_EQ(e.CurrencyStr(), "ms");
    EXPECT_EQ(e.text(), "0.00 ms");
}

// The group's string wins on joining even when it is empty: "ms" becomes "", and the text keeps
// only the space that follows the number.
TEST_F(EditGroupTest, JoiningTakesTheGroupsStringAndTheGroupSetsItsMembers) {
    TZelExtEdit first;
    first.setCurrencyStr("ms");
    first.setGroupIndex(3);
    ASSERT_NE(ExistingGroupRegistry(), nullptr);
    EXPECT_EQ(ExistingGroupRegistry()->Count(), 1);
    ASSERT_NE(Group(3), nullptr);
    EXPECT_EQ(Group(3)->Items(), QList<TOrvCustomNumericEdit*>({&first}));
    EXPECT_EQ(first.CurrencyStr(), "");
    EXPECT_EQ(first.text(), "0.00 ") << "the joining refreshed the text";

    TZelExtEdit second;  // still "см" of its own
    second.setGroupIndex(3);
    EXPECT_EQ(second.CurrencyStr(), "");
    EXPECT_EQ(Group(3)->Items(), QList<TOrvCustomNumericEdit*>({&first, &second}));

    Group(3)->setCurrStr("ms");
    EXPECT_EQ(Group(3)->CurrStr(), "ms");
    EXPECT_EQ(first.text(), "0.00 ms");
    EXPECT_EQ(second.text(), "0.00 ms");

    // Joins after the string was set, so "ms" can only come from the joining itself.
    TZelExtEdit third;
    third.setGroupIndex(3);
    EXPECT_EQ(third.CurrencyStr(), "ms");
    EXPECT_EQ(ExistingGroupRegistry()->Count(), 1);
}

// The edit goes from 3 to 5 to 0 and back to 3. Group 3 holds "kg" while it has no members, which
// is why the edit ends with "kg" and not "t".
TEST_F(EditGroupTest, MovingAndLeavingKeepTheStringAndTheEmptyGroup) {
    TZelExtEdit e;
    e.setGroupIndex(3);
    Group(3)->setCurrStr("kg");
    e.setGroupIndex(5);
    EXPECT_TRUE(Group(3)->Items().isEmpty());
    ASSERT_NE(Group(5), nullptr);
    EXPECT_EQ(Group(5)->Items(), QList<TOrvCustomNumericEdit*>({&e}));
    EXPECT_EQ(e.CurrencyStr(), "") << "group 5's string replaced the edit's";
    EXPECT_EQ(ExistingGroupRegistry()->Count(), 2);

    Group(5)->setCurrStr("t");
    e.setGroupIndex(0);
    EXPECT_TRUE(Group(5)->Items().isEmpty());
    EXPECT_EQ(e.CurrencyStr(), "t");
    Group(5)->setCurrStr("x");
    EXPECT_EQ(e.CurrencyStr(), "t") << "a former member is not touched";

    e.setGroupIndex(3);  // back into the group made first: found, not made again
    EXPECT_EQ(ExistingGroupRegistry()->Count(), 2);
    EXPECT_EQ(e.CurrencyStr(), "kg");
}

TEST_F(EditGroupTest, RegistryPositionsAreBoundsChecked) {
    TGroupData* registry = GroupRegistry();
    EXPECT_EQ(registry->IndexOf(1), -1);
    // On an empty registry even position 0 is out of bounds; -1 is what IndexOf gives for an
    // unknown number.
    for (int32_t position : {-1, 0}) {
        try {
            (void)registry->GetGroup(position);
            ADD_FAILURE() << position;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "ExtEdit group index out of bounds");
        }
    }
    EXPECT_EQ(registry->Add(7), 0);
    // With 7 listed twice, IndexOf finds the first, so the second is reachable only by its
    // position.
    EXPECT_EQ(registry->Add(7), 1) << "Add does not look for an existing number";
    EXPECT_EQ(registry->IndexOf(7), 0);
    EXPECT_EQ(registry->GetGroup(1)->GroupIdx(), 7);
    // Count() is 2 here, the first position past the end.
    EXPECT_THROW((void)registry->GetGroup(registry->Count()), Exception);
    EXPECT_EQ(registry->Count(), 2);
    EXPECT_EQ(GroupRegistry(), registry) << "made once";
}

TEST_F(EditGroupTest, GroupRemoveTakesTheFirstOccurrenceOnly) {
    TZelExtEdit e;
    // This group stands outside the registry, and a direct Add leaves the edit's GroupIndex at 0.
    TExtEditGroup group;
    EXPECT_EQ(group.Add(&e), 0);
    EXPECT_EQ(group.Add(&e), 1);
    group.Remove(&e);
    EXPECT_EQ(group.Items().size(), 1);
    group.Remove(&e);
    group.Remove(&e);  // not there: nothing happens
    EXPECT_TRUE(group.Items().isEmpty());
    EXPECT_EQ(e.GroupIndex(), 0);
}

TEST_F(EditGroupTest, ADestroyedEditIsNoLongerReachedByItsGroup) {
    auto gone = std::make_unique<TZelExtEdit>();
    TZelExtEdit stays;
    gone->setGroupIndex(2);
    stays.setGroupIndex(2);
    // Listed twice by a direct Add as well: every listing must go.
    Group(2)->Add(gone.get());
    // The list is now gone, stays, gone. A single Remove would take the first entry and leave the
    // last one dangling.
    gone.reset();
    EXPECT_EQ(Group(2)->Items(), QList<TOrvCustomNumericEdit*>({&stays}));
    Group(2)->setCurrStr("ms");  // would touch freed memory otherwise
    EXPECT_EQ(stays.text(), "0.00 ms");
}

TEST_F(EditGroupTest, EditsOutliveAReleasedRegistry) {
    // Held by pointer so that the edit can be destroyed after the release but before the final
    // check.
    auto e = std::make_unique<TZelExtEdit>();
    e->setGroupIndex(4);
    ReleaseGroupRegistry();
    EXPECT_EQ(ExistingGroupRegistry(), nullptr);
    e.reset();  // must not reach the released groups
    EXPECT_EQ(ExistingGroupRegistry(), nullptr) << "destruction makes no registry";
}

}  // namespace
}  // namespace tessik
