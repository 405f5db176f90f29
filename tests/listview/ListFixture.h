/*
 * Gives each list-view test a fresh environment: googletest calls SetUp before every test, so each
 * test starts with an empty database, a new settings file and a tree whose header already holds
 * the transaction columns. Layout turns a list of column definitions into saved-layout records
 * ordered by their position in that list, and VTSetupHeaderColumns builds the header from those
 * records. The Add helpers open an ukAdd undo step before storing each entry. Entry, Row, Caption,
 * Captions and Cell build and read rows of the tree through the VTUtils functions. TearDown runs
 * FormTest's teardown first, then drops the database and the settings store.
 */
#pragma once
// Fixture of the list-view toolkit tests: the user-interface test mode, a settings
// store over an INI file in a temporary folder, an open database logged in as the
// administrator with a currency and a few categories, and a list tree on a form with
// the transactions list's columns Name (0), Date (2), Amount (3), Category (4),
// Quantity (15), Debit (12), % (23), Progress (30).
#include "listview/VTHeader.h"
#include "listview/VTTotals.h"
#include "listview/VTUtils.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "platform/vt/VirtualTrees.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "storage/Passwords.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTest.h"

#include <memory>
#include <string>
#include <vector>

namespace listview_tests {

using namespace VTUtils;

// shown defaults to true; among the transaction columns only Debit sets it to false.
struct ColumnDef {
    int32_t id;
    const char16_t* caption;
    bool right;
    int width;
    bool shown = true;
};

// Order is the record's position in defs, so the order follows the list: in the transaction
// columns Debit, the sixth, gets order 5.
inline std::vector<Settings::TColumn> Layout(const std::vector<ColumnDef>& defs)
{
    std::vector<Settings::TColumn> out;
    for (const ColumnDef& s : defs) {
        Settings::TColumn c;
        c.Id = s.id;
        c.Order = static_cast<int32_t>(out.size());
        c.Visible = s.shown;
        c.Width = s.width;
        c.RightAligned = s.right;
        c.Caption = s.caption;
        out.push_back(c);
    }
    return out;
}

inline const std::vector<ColumnDef>& TransactionColumnsDef()
{
    // A function-local static, built once on first use and shared by every test that reads it.
    static const std::vector<ColumnDef> defs = {
        {0, u"Name", false, 200},  {2, u"Date", false, 90},     {3, u"Amount", true, 100},
        {4, u"Category", false, 120}, {15, u"Quantity", true, 70}, {12, u"Debit", true, 80, false},
        {23, u"%", true, 50},      {30, u"Progress", false, 110},
    };
    return defs;
}

class ListTest : public testing_support::FormTest {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10};
    testing_support::TempDir dir;
    std::unique_ptr<TDataBase> db;
    vt::TVirtualDrawTree* tree = nullptr;
    uint64_t usd = 0;

    void SetUp() override
    {
        FormTest::SetUp();
        kelbo::SetPasswordHashCost(4);
        CreateSettingsStorage((dir / "settings.ini").u16string());
        GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
        db = std::make_unique<TDataBase>();
        const std::u16string path = (dir / "list.kbf").u16string();
        // A failed ASSERT here ends SetUp early, and googletest then skips the test body.
        ASSERT_EQ(db->CreateNew(path), drDone);
        ASSERT_EQ(db->Open(path), drDone);
        ASSERT_TRUE(db->Login(0));
        usd = AddCurrency(u"USD", u"$");
        form->SetBounds(0, 0, 800, 400);
        // The tree is created with the form as its owner; the fixture never deletes it and only
        // sets its pointer to null in TearDown.
        tree = new vt::TVirtualDrawTree(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 800, 400);
        VTInitTree(*tree);
        tree->SetDefaultNodeHeight(25);
        // Sort column id 0, Name.
        VTSetupHeaderColumns(*tree, Layout(TransactionColumnsDef()), 0);
    }

    void TearDown() override
    {
        FormTest::TearDown();
        tree = nullptr;
        db.reset();
        DestroySettingsStorage();
    }

    template <class T>
    uint64_t Add(T entry)
    {
        // Each Add opens an ukAdd undo step before it stores the entry and stamps it with the
        // current stamp.
        db->BeginUndoStep(kelbo::ukAdd);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db->AddEntry(e, 0, kelbo::CurrentStamp());
    }
    uint64_t AddCurrency(std::u16string code, std::u16string symbol)
    {
        kelbo::TCurrency c;
        c.SetCode(code);
        c.name = code;
        c.symbol = std::move(symbol);
        c.decimals = 2;
        return Add(c);
    }
    uint64_t AddCategory(std::u16string name, uint64_t parent, int32_t icon = 0)
    {
        kelbo::TCategory c;
        c.name = std::move(name);
        c.parentId = parent;
        c.icon = icon;
        return Add(c);
    }
    // Changes a stored category's parent (for parent cycles).
    void SetParent(uint64_t id, uint64_t parent)
    {
        // static_cast assumes that the id belongs to a category; a missing entry fails the ASSERT
        // and leaves the parent unchanged.
        auto* c = static_cast<kelbo::TCategory*>(db->FindEntryForChange(id, kelbo::kPartDirectories));
        ASSERT_NE(c, nullptr);
        c->parentId = parent;
    }

    // An entry row with an amount, filled as a builder does.
    VTRow* Entry(vt::PVirtualNode parent, uint64_t key, double amount, const std::u16string& name = u"")
    {
        VTRow* r = VTGetOrAddRow(*tree, parent, key, rkEntry);
        r->amount = amount;
        // For example, -12.5 gives amount -12.5 and absAmount 12.5; column 3 gets both the number
        // and its text formatted in USD.
        r->absAmount = amount < 0 ? -amount : amount;
        VTSetCellText(*r, 0, name);
        VTSetCellNumber(*r, 3, amount);
        VTSetCellText(*r, 3, db->FormatAmount(amount, usd, false));
        return r;
    }
    VTRow* Row(vt::PVirtualNode node) { return VTGetRow(*tree, node); }
    std::u16string Caption(vt::PVirtualNode node)
    {
        VTRow* r = Row(node);
        // Returns an empty string when the node has no row or the row has no cells.
        return r && !r->cells.empty() ? r->cells.front().text : u"";
    }
    // Captions of the children of a node, in order.
    std::vector<std::u16string> Captions(vt::PVirtualNode parent)
    {
        std::vector<std::u16string> out;
        // Walks the children through NextSibling, starting from the first child.
        for (vt::PVirtualNode c = tree->GetFirstChild(parent); c; c = c->NextSibling)
            out.push_back(Caption(c));
        return out;
    }
    // Dereferences Row(node), so the node must have a row.
    const VTColumn* Cell(vt::PVirtualNode node, int32_t id) { return VTCellOf(*Row(node), id); }
};

} // namespace listview_tests
