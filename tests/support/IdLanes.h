#pragma once
// Test helpers of ids: makes a store draw its lane of ids again at its next id, without
// claims from then on, so that tests can have two stores that hold the same last id
// draw the same lane (a fixed seed set before each store's next id) and so issue the
// same ids, as two writers without claims do (on two computers, or on a file system
// without locks) once in TCoreDB::kIdLanes pairs; and brings an id near the top of
// the range in, also one that leaves the store a given number of ids.
#include "model/Directory.h"
#include "platform/rtl/Stream.h"
#include "storage/RecordStream.h"

#include <gtest/gtest.h>

namespace testing_support {

struct TIdLanes {
    static void DrawAgain(kelbo::TCoreDB& store)
    {
        store.SetIdLaneClaims({});
        store.laneDrawn_ = false;
    }
};

// Takes into the store the record of an account under the id, as a merge of a file
// that holds it does: a database from elsewhere may hold ids up to the largest a file
// may hold (kelbo::kMaxRecordId), and the store then has few or none left.
inline void TakeInAccountUnder(kelbo::TCoreDB& store, uint64_t id)
{
    kelbo::TAccount account;
    account.SetId(id);
    account.SetStamp(kelbo::CurrentStamp());
    rtl::TMemoryStream memory;
    kelbo::StreamOutput out(memory);
    ASSERT_TRUE(account.WriteHeader(out) && account.WriteBody(out));
    kelbo::ByteInput in(memory.Data().data(), memory.Data().size());
    ASSERT_TRUE(kelbo::LoadRecords(store, in, false));
}

// Leaves the store `left` ids (TCoreDB::IdsLeft), the last of its ids issued by itself,
// as the lists' rows draw them: from there each id it issues takes exactly one. (The
// first id after another lane's may leave as many as before: IdsLeft counts whole
// steps of the lanes.)
inline void LeaveIds(kelbo::TCoreDB& store, uint64_t left)
{
    ASSERT_NO_FATAL_FAILURE(
        TakeInAccountUnder(store, kelbo::kMaxRecordId - (left + 1) * kelbo::TCoreDB::kIdLanes - 1));
    ASSERT_EQ(store.IdsLeft(), left + 1);
    while (store.IdsLeft() > left)
        ASSERT_NE(store.NewId(), 0u);
    ASSERT_EQ(store.IdsLeft(), left);
}

} // namespace testing_support
