#pragma once
// Test helper: makes a store draw its lane of ids again at its next id, so that tests
// can have two stores that hold the same last id draw the same lane (a fixed seed set
// before each store's next id) and so issue the same ids, as two writers do once in
// TCoreDB::kIdLanes pairs.
#include "storage/CoreDB.h"

namespace testing_support {

struct TIdLanes {
    static void DrawAgain(kelbo::TCoreDB& store) { store.laneDrawn_ = false; }
};

} // namespace testing_support
