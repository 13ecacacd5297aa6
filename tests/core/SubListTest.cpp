/*
 * Checks the list of subtitle records: appending, reading by index, kept lines known by index, and
 * a tally of time codes read by structure. The fixture begins with two records, so the next one
 * added gets index 2. ClearSubs has to reset all of this together, and tests use the list again
 * afterwards to show that nothing stays behind.
 */
#include "core/SubList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

class SubList : public testing::Test {
protected:
    SubList()
    {
        FSubs.Add(1, 2, "a");
        FSubs.Add(3, 4, "b");
    }
    TSubList FSubs;
};

TEST_F(SubList, KeepsAppendOrder)
{
    ASSERT_EQ(FSubs.Count(), 2);
    EXPECT_EQ(FSubs.Items(0).Text, "a");
    EXPECT_EQ(FSubs.Items(1).Start, 3);
    EXPECT_EQ(FSubs.Items(1).Stop, 4);
}

TEST_F(SubList, RecordStaysInPlaceWhileListGrows)
{
    // The pointer is taken before a thousand appends and read after them, so records must not move
    // as the list grows.
    const TSub* first = &FSubs.Items(0);
    for (int i = 0; i < 1000; ++i)
        FSubs.Add(i, i, "x");
    EXPECT_EQ(&FSubs.Items(0), first);
    EXPECT_EQ(first->Text, "a");
}

TEST_F(SubList, IndexOutsideFailsAndKeepsList)
{
    EXPECT_THAT([&] { FSubs.Items(2); }, ThrowsMessage<TError>(StrEq("List index out of bounds (2)")));
    EXPECT_THAT([&] { FSubs.Items(-1); }, ThrowsMessage<TError>(StrEq("List index out of bounds (-1)")));
    EXPECT_EQ(FSubs.Count(), 2);
}

TEST_F(SubList, ClearSubsEmptiesAndListTakesNewRecords)
{
    FSubs.ClearSubs();
    EXPECT_EQ(FSubs.Count(), 0);
    EXPECT_THAT([&] { FSubs.Items(0); }, ThrowsMessage<TError>(StrEq("List index out of bounds (0)")));
    FSubs.Add(5, 6, "c");
    EXPECT_EQ(FSubs.Items(0).Text, "c");
}

TEST_F(SubList, KeptLinesAreKnownByIndexUntilCleared)
{
    FSubs.AddKept("{1}{1}25");
    FSubs.Add(5, 6, "c");
    FSubs.AddKept(" \t");
    ASSERT_EQ(FSubs.Count(), 5);
    EXPECT_EQ(FSubs.Items(2).Text, "{1}{1}25");
    EXPECT_EQ(FSubs.Items(2).Start, 0);
    EXPECT_EQ(FSubs.Items(4).Text, " \t");
    // -1 and 5 lie outside the list; IsKept answers false there instead of failing as Items does.
    for (int i = -1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FSubs.IsKept(i), i == 2 || i == 4);
    }
    FSubs.ClearSubs();
    // Three new records bring index 2 back into use, where a mark left from before the clearing
    // would show.
    FSubs.Add(7, 8, "d");
    FSubs.Add(9, 9, "e");
    FSubs.Add(9, 9, "f");
    EXPECT_FALSE(FSubs.IsKept(2));
}

TEST_F(SubList, TimeCodesReadByStructureCountFromFirstRecordUntilCleared)
{
    EXPECT_EQ(FSubs.ReadByStructure().TimeCodes, 0);
    EXPECT_EQ(FSubs.ReadByStructure().FirstIndex, -1);
    // A note belongs to the record added last, here index 1. The later note raises the total to 2
    // + 1 = 3 but leaves the first index alone.
    FSubs.NoteReadByStructure(2);
    FSubs.Add(5, 6, "c");
    FSubs.NoteReadByStructure(1);
    EXPECT_EQ(FSubs.ReadByStructure().TimeCodes, 3);
    EXPECT_EQ(FSubs.ReadByStructure().FirstIndex, 1);
    FSubs.ClearSubs();
    EXPECT_EQ(FSubs.ReadByStructure().TimeCodes, 0);
    EXPECT_EQ(FSubs.ReadByStructure().FirstIndex, -1);
}

TEST(SubListEmpty, ClearSubsDoesNothing)
{
    TSubList subs;
    subs.ClearSubs();
    EXPECT_EQ(subs.Count(), 0);
}

} // namespace
