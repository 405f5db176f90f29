/*
 * Tests derive from DirectoriesTest, whose SetUp builds everything in dependency order and whose
 * TearDown releases it in reverse. The settings store comes before the database, and the database
 * is created, opened and logged into before any helper runs. Entries go in through Store, which
 * opens an undo step before each AddEntry, and the read helpers query the same db pointer. The
 * free functions put a TFrameCategories on the fixture's owner form and read or drive its tree by
 * mapping each node back to its row.
 */
#pragma once
// Fixture of the directory tests: a settings store and the process-wide database in
// a temporary folder (the administrator logged in), the shared entry icons, and
// helpers that add entries, users and transactions and log in as another user.
#include "directories/CategoriesFrame.h"
#include "model/Directory.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"
#include "storage/Passwords.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace directories_test {

class DirectoriesTest : public testing_support::UiTest {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10};
    testing_support::TempDir dir;
    TDataBase* db = nullptr;
    vcl::TForm* owner = nullptr;

    void SetUp() override
    {
        UiTest::SetUp();
        kelbo::SetPasswordHashCost(4);
        CreateSettingsStorage((dir / "settings.ini").u16string());
        db = &CreateDatabase();
        const std::u16string path = (dir / "home.kbf").u16string();
        // ASSERT_* here only returns from SetUp; gtest then skips the test body but still runs
        // TearDown, which therefore meets a half-built fixture.
        ASSERT_EQ(db->CreateNew(path), drDone);
        ASSERT_EQ(db->Open(path), drDone);
        ASSERT_TRUE(db->Login(0));
        owner = new vcl::TForm(nullptr);
        owner->SetBounds(0, 0, 800, 600);
        // Both image lists are owned by the form, so freeing owner in TearDown frees them too.
        auto* small = new vcl::TImageList(owner, 18, 18);
        small->LoadIconSet(u"CategoriesIcons16");
        auto* large = new vcl::TImageList(owner, 24, 24);
        large->LoadIconSet(u"CategoriesIcons24");
        SetEntryIcons(small, large);
    }

    void TearDown() override
    {
        // The icons are unset before owner is freed, so nothing keeps pointers to the image lists
        // the form is about to destroy.
        SetEntryIcons(nullptr, nullptr);
        vcl::FreeAndNil(owner);
        FreeDatabase();
        DestroySettingsStorage();
        UiTest::TearDown();
    }

    // Each call opens its own undo step of the given kind (ukAdd by default), so one step covers
    // exactly one stored entry. The entry is moved into a heap copy that is passed to AddEntry
    // with the current stamp, and the new id is returned.
    template <class T>
    uint64_t Store(T entry, uint32_t kind = kelbo::ukAdd)
    {
        db->BeginUndoStep(kind);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db->AddEntry(e, 0, kelbo::CurrentStamp());
    }
    uint64_t Category(const std::u16string& name, uint64_t parent, const std::u16string& notes = u"",
                      uint64_t ownerId = 0, uint8_t readOnly = 0, uint8_t hidden = 0)
    {
        kelbo::TCategory c;
        c.name = name;
        c.notes = notes;
        c.parentId = parent;
        c.SetAccess(readOnly, hidden, ownerId);
        return Store(c);
    }
    uint64_t User(const std::u16string& name)
    {
        kelbo::TUser u;
        u.name = name;
        return Store(u);
    }
    // Books 10 on both sides from the focused account, dated today, with only the category tag
    // set. Unlike Store, it opens no undo step.
    uint64_t Transaction(uint64_t categoryId)
    {
        kelbo::TTransaction t;
        t.sourceAccountId = db->FocusedAccountId;
        t.sourceAmount = t.targetAmount = 10;
        t.date = kelbo::ADate::Today();
        t.tags.categoryId = categoryId;
        return db->AddTransaction(t);
    }
    void LoginAs(uint64_t user) { ASSERT_TRUE(db->Login(user)); }

    // The stored copy of a directory entry (texts loaded); an empty one when gone.
    kelbo::TCategory Stored(uint64_t id) const
    {
        const kelbo::TBaseEntry* e = db->FindEntry(id, kelbo::kPartDirectories);
        // A missing id and a directory entry of another class both yield a default category.
        if (!e || e->ClassCode() != kelbo::kCategoryCode)
            return kelbo::TCategory();
        // Works on a copy, so LoadTexts fills only the returned value and not the database's
        // entry.
        kelbo::TCategory c = *static_cast<const kelbo::TCategory*>(e);
        c.LoadTexts(*db);
        return c;
    }
    bool Exists(uint64_t id) const { return db->FindEntry(id, kelbo::kPartDirectories) != nullptr; }
    // The number of stored sort orders of every user.
    size_t SortOrderCount() const
    {
        size_t n = 0;
        // The partition may hold other classes, so only entries with the sort-order class code are
        // counted.
        for (const auto& [id, e] : db->PartitionEntries(kelbo::TSortOrder().GetPartition()))
            n += e->ClassCode() == kelbo::kSortOrderCode;
        return n;
    }
    uint32_t Position(uint64_t id) const
    {
        uint32_t position = 0;
        uint8_t expanded = 0;
        // The return value is ignored and expanded is discarded; position starts at 0 and is
        // returned as GetSortOrder leaves it.
        db->GetSortOrder(id, position, expanded);
        return position;
    }
};

// A frame on the owner form, bound and loaded.
inline TFrameCategories* MakeFrame(vcl::TForm* owner, bool picking, uint64_t kind, uint64_t focusId = 0)
{
    auto* frame = new TFrameCategories(owner);
    frame->SetParent(owner);
    frame->SetAlign(vcl::TAlign::alClient);
    frame->Init(owner->Handle());
    // Parent and Init come first, so Load runs on a frame already placed on the form and bound to
    // its handle.
    frame->Load(picking, focusId, kind);
    return frame;
}

// The ids of the rows in tree order (depth first), with their depth.
inline std::vector<std::pair<uint64_t, int>> Rows(const TFrameCategories& frame)
{
    std::vector<std::pair<uint64_t, int>> rows;
    vt::TVirtualDrawTree& tree = *frame.CategoriesTree;
    // GetNext visits children before the next sibling, which gives the depth-first order.
    for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        rows.emplace_back(frame.Row(n)->id, static_cast<int>(tree.GetNodeLevel(n)));
    return rows;
}

// The ids of the top-level rows.
inline std::vector<uint64_t> TopRows(const TFrameCategories& frame)
{
    std::vector<uint64_t> ids;
    vt::TVirtualDrawTree& tree = *frame.CategoriesTree;
    // GetNextSibling never descends, so only level-0 nodes are listed.
    for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNextSibling(n))
        ids.push_back(frame.Row(n)->id);
    return ids;
}

// Selects exactly these rows (the first focused), as the user would.
inline void SelectRows(TFrameCategories& frame, const std::vector<uint64_t>& ids)
{
    vt::TVirtualDrawTree& tree = *frame.CategoriesTree;
    tree.ClearSelection();
    for (uint64_t id : ids) {
        CatNodeInfo* row = frame.FindRow(id);
        // A missing id fails the test, reports the id, and returns from this helper alone.
        ASSERT_NE(row, nullptr) << id;
        tree.SetSelected(row->node, true);
    }
    if (!ids.empty())
        tree.SetFocusedNode(frame.FindRow(ids.front())->node);
    // Refreshes the button state for the new selection before the test checks it.
    frame.UpdateButtons();
}

} // namespace directories_test
