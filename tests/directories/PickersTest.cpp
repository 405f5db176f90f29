// The pickers: directory entries (one or several), icons and accounts, each answered
// through the test hooks (OK, none, cancel).
#include "directories/EditType.h"
#include "directories/ImagePicker.h"
#include "directories/SelectAccount.h"
#include "directories/TypesForms.h"
#include "tests/directories/DirectoriesFixture.h"

using namespace vcl;
using namespace kelbo;

namespace directories_test {
namespace {

class Pickers : public DirectoriesTest {};

TFrameCategories& FrameOf(TForm& f) { return *dynamic_cast<TFormSelectType&>(f).FrameCategories1; }

TEST_F(Pickers, OneEntry)
{
    const uint64_t shop = Category(u"Shop", dkPayees);
    const uint64_t bank = Category(u"Bank", dkPayees);
    const size_t sortOrders = SortOrderCount();
    // Current id 0: the "none" row is focused and OK gives 0.
    hooks::AnswerModal([&](TForm& f) {
        EXPECT_EQ(f.Caption(), u"Payee");
        EXPECT_EQ(FrameOf(f).GetFocusedId(), 0u);
        EXPECT_TRUE(FrameOf(f).BtOK->Enabled());
        FrameOf(f).BtOK->Click();
    });
    TObjectPtr<TFormSelectType> picker(new TFormSelectType(owner));
    EXPECT_EQ(picker->SelectEntry(0, dkPayees), 0u);

    // Another row chosen by OK.
    hooks::AnswerModal([&](TForm& f) {
        EXPECT_EQ(FrameOf(f).GetFocusedId(), shop);
        FrameOf(f).FocusEntry(bank);
        FrameOf(f).BtOK->Click();
    });
    picker.reset(new TFormSelectType(owner));
    EXPECT_EQ(picker->SelectEntry(shop, dkPayees), bank);

    // Cancel gives the current id back, whatever was focused.
    hooks::AnswerModal([&](TForm& f) {
        FrameOf(f).FocusEntry(bank);
        FrameOf(f).BtCancel->Click();
    });
    picker.reset(new TFormSelectType(owner));
    EXPECT_EQ(picker->SelectEntry(shop, dkPayees), shop);

    // A double click on a row without children picks it.
    hooks::AnswerModal([&](TForm& f) {
        FrameOf(f).FocusEntry(bank);
        FrameOf(f).CategoriesTreeDblClick();
        hooks::DrainMessages();
    });
    picker.reset(new TFormSelectType(owner));
    EXPECT_EQ(picker->SelectEntry(shop, dkPayees), bank);
    EXPECT_EQ(SortOrderCount(), sortOrders);
    EXPECT_GT(GetSettingsStorage().ReadInteger(u"SelectCategoryWindow", u"WindowWidth", 0), 0);
}

TEST_F(Pickers, SeveralEntries)
{
    const uint64_t work = Category(u"Work", dkTags);
    const uint64_t home = Category(u"Home", dkTags);
    const uint64_t garden = Category(u"Garden", home);
    std::vector<uint64_t> ids{garden, work};
    hooks::AnswerModal([&](TForm& f) {
        EXPECT_EQ(f.Caption(), u"Tags");
        std::vector<uint64_t> selected;
        FrameOf(f).GetSelectedIds(selected);
        EXPECT_EQ(selected, (std::vector<uint64_t>{work, garden}));
        FrameOf(f).CategoriesTree->SetSelected(FrameOf(f).FindRow(garden)->node, false);
        f.SetModalResult(mrOk);
    });
    TObjectPtr<TFormSelectType> picker(new TFormSelectType(owner));
    EXPECT_TRUE(picker->SelectEntries(ids, dkTags));
    EXPECT_EQ(ids, (std::vector<uint64_t>{work}));

    // Only the "none" row: true and an empty list.
    hooks::AnswerModal([&](TForm& f) {
        TFrameCategories& frame = FrameOf(f);
        frame.CategoriesTree->ClearSelection();
        frame.CategoriesTree->SetSelected(frame.CategoriesTree->GetFirst(), true);
        f.SetModalResult(mrOk);
    });
    picker.reset(new TFormSelectType(owner));
    EXPECT_TRUE(picker->SelectEntries(ids, dkTags));
    EXPECT_TRUE(ids.empty());

    // Cancel leaves the list.
    ids = {home};
    hooks::AnswerModal([&](TForm& f) {
        FrameOf(f).CategoriesTree->ClearSelection();
        f.SetModalResult(mrCancel);
    });
    picker.reset(new TFormSelectType(owner));
    EXPECT_FALSE(picker->SelectEntries(ids, dkTags));
    EXPECT_EQ(ids, (std::vector<uint64_t>{home}));
}

// On the desktop, with real keys into the shown picker: after typing into Search, Down
// moves into the list (to the first row the search keeps for itself, not the "none"
// row nor an ancestor kept for a match below it) and Return there takes the row;
// Return in Search takes the row the list shows selected, or the only one the search
// keeps; with several kept and none selected, or none kept, nothing is taken. The
// categories picker and the payee picker alike.
TEST_F(Pickers, OnTheDesktopDownAndReturnAfterASearchReachTheList)
{
    const uint64_t food = Category(u"Food", dkExpense);
    const uint64_t groceries = Category(u"Groceries", food);
    const uint64_t bakery = Category(u"Bakery", groceries);
    Category(u"Dining out", food);
    const uint64_t home = Category(u"Home", dkExpense);
    Category(u"Salary", dkIncome);
    const uint64_t shop = Category(u"Corner shop", dkPayees);
    const uint64_t baker = Category(u"Baker", dkPayees);
    enum Key { Down, Return };
    struct Case {
        const char* what;
        uint64_t kind; // dkTransaction: the transaction editor's categories
        uint64_t current;
        const char16_t* typed;
        std::vector<Key> keys;
        bool chosen;    // the picker ends with OK
        uint64_t focused; // the row focused at the end (after OK: the one returned)
        bool inList;    // the list has the keyboard focus at the end
    } cases[] = {
        {"bak, Return: the only one left", dkTransaction, 0, u"bak", {Return}, true, bakery, false},
        {"bak, Down: into the list; Return there", dkTransaction, 0, u"bak", {Down, Return}, true, bakery, true},
        {"ro, Down: Groceries (its ancestor Food is kept for it); Return", dkTransaction, 0, u"ro", {Down, Return},
         true, groceries, true},
        {"o, Down, Down, Return: the row after the first one kept", dkTransaction, 0, u"o", {Down, Down, Return}, true,
         groceries, true},
        {"o, Return: several left, none selected", dkTransaction, 0, u"o", {Return}, false, 0, false},
        {"gro in a picker opened at Home, Return", dkTransaction, home, u"gro", {Return}, true, groceries, false},
        {"nothing kept: Down and Return do nothing", dkTransaction, 0, u"zz", {Down, Return}, false, 0, false},
        {"payees: bak, Return", dkPayees, shop, u"bak", {Return}, true, baker, false},
        {"payees: sh, Down, Return", dkPayees, 0, u"sh", {Down, Return}, true, shop, true},
    };
    hooks::TDesktopSession desktop;
    const auto pump = [] { hooks::ProcessDesktopEvents(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TObjectPtr<TFormSelectType> picker(new TFormSelectType(owner));
        TFrameCategories& frame = *picker->FrameCategories1;
        picker->Prepare(c.kind);
        frame.Load(true, c.current, c.kind);
        ASSERT_TRUE(hooks::ShowOnDesktop(*picker, testing_support::kGuardMs));
        hooks::DesktopClick(*frame.EdSearch, 20, frame.EdSearch->Height() / 2);
        ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return frame.EdSearch->Focused(); }));
        hooks::DesktopType(c.typed);
        pump();
        ASSERT_EQ(frame.EdSearch->Text(), c.typed);
        for (Key key : c.keys) {
            hooks::DesktopKey(key == Down ? VK_DOWN : VK_RETURN);
            pump();
        }
        if (c.chosen)
            EXPECT_TRUE(testing_support::PumpUntil(pump, [&] { return picker->ModalResult() == mrOk; }));
        else
            EXPECT_EQ(picker->ModalResult(), mrNone);
        EXPECT_EQ(frame.GetFocusedId(), c.focused);
        EXPECT_EQ(frame.CategoriesTree->Focused(), c.inList);
        EXPECT_EQ(frame.BtOK->Enabled(), c.focused != 0);
    }
}

class IconPicker : public DirectoriesTest {
protected:
    static TFormImagePicker& Of(TForm& f) { return dynamic_cast<TFormImagePicker&>(f); }
    bool Run(int32_t& icon)
    {
        TFormImagePicker* picker = new TFormImagePicker(owner);
        return picker->Execute(LargeEntryIcons(), icon);
    }
};

TEST_F(IconPicker, TheCatalogueAndTheChoice)
{
    int32_t icon = 611;
    // OK at once keeps the icon; the groups and their sizes are listed.
    hooks::AnswerModal([](TForm& f) {
        TFormImagePicker& p = Of(f);
        ASSERT_EQ(p.Categories().size(), 11u);
        std::vector<size_t> sizes;
        for (const auto& c : p.Categories())
            sizes.push_back(c.Icons.size());
        EXPECT_EQ(sizes, (std::vector<size_t>{122, 87, 75, 164, 118, 157, 113, 194, 216, 186, 168}));
        EXPECT_EQ(p.LBCategory->Items()[4], u"Transportation");
        EXPECT_EQ(p.LBCategory->ItemHeight(), 34);
        EXPECT_EQ(p.IconsList->Count(), 122);
        EXPECT_EQ(p.IconsList->Selected(), -1);
        EXPECT_EQ(p.IconsList->CaptionAt(0), u"1");
        p.BtOk->Click();
    });
    EXPECT_TRUE(Run(icon));
    EXPECT_EQ(icon, 611);

    // A click on the third icon of "Transportation", then OK.
    hooks::AnswerModal([](TForm& f) {
        TFormImagePicker& p = Of(f);
        hooks::ClickItem(*p.LBCategory, 4);
        ASSERT_EQ(p.IconsList->Count(), 118);
        const TRect r = p.IconsList->ItemRect(2);
        hooks::MouseClick(*p.IconsList->Canvas(), r.Left + 5, r.Top + 5);
        EXPECT_EQ(p.IconsList->Selected(), 2);
        p.BtOk->Click();
    });
    EXPECT_TRUE(Run(icon));
    EXPECT_EQ(icon, 471);

    // Switching the group drops the selection: OK keeps the icon.
    hooks::AnswerModal([](TForm& f) {
        TFormImagePicker& p = Of(f);
        p.IconsList->SetSelected(5);
        hooks::ClickItem(*p.LBCategory, 1);
        EXPECT_EQ(p.IconsList->Selected(), -1);
        p.IconsListDblClick(); // a double click on empty space: OK
    });
    EXPECT_TRUE(Run(icon));
    EXPECT_EQ(icon, 471);

    // None: 0.
    hooks::AnswerModal([](TForm& f) { Of(f).BtNone->Click(); });
    EXPECT_TRUE(Run(icon));
    EXPECT_EQ(icon, 0);

    // Cancel: untouched, but the size is kept.
    icon = 12;
    hooks::AnswerModal([](TForm& f) {
        Of(f).IconsList->SetSelected(3);
        f.SetWidth(640);
        Of(f).BtCancel->Click();
    });
    EXPECT_FALSE(Run(icon));
    EXPECT_EQ(icon, 12);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"ImagePicker", u"WindowWidth", 0), 640);

    // Maximized: the flag is written, the normal size stays.
    hooks::AnswerModal([](TForm& f) {
        f.SetWindowState(TWindowState::wsMaximized);
        Of(f).BtCancel->Click();
    });
    EXPECT_FALSE(Run(icon));
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"ImagePicker", u"WindowMaximized", 0), 1);
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"ImagePicker", u"WindowWidth", 0), 640);
}

TEST_F(IconPicker, TheEntryEditorTakesTheChosenIcon)
{
    hooks::AnswerModal([](TForm& f) {
        auto& editor = dynamic_cast<TFormEditType&>(f);
        hooks::AnswerModal([](TForm& p) {
            Of(p).IconsList->SetSelected(0);
            Of(p).BtOk->Click();
        });
        editor.BtIcon->Click();
        EXPECT_EQ(editor.Entry().icon, 175);
        EXPECT_EQ(editor.BtIcon->ImageIndex(), 175);
        editor.EdName->SetText(u"Savings");
        editor.SetModalResult(mrOk);
    });
    TObjectPtr<TFormEditType> editor(new TFormEditType(owner));
    const uint64_t id = editor->Execute(0, dkProjects);
    EXPECT_EQ(Stored(id).icon, 175);
}

class AccountPicker : public DirectoriesTest {};

TEST_F(AccountPicker, PicksSeveralAccounts)
{
    auto account = [&](const std::u16string& name, uint64_t ownerId, uint8_t hidden) {
        TAccount a;
        a.name = name;
        a.currencyId = db->DefaultCurrencyId;
        a.SetAccess(0, hidden, ownerId);
        return Store(a);
    };
    const uint64_t anna = User(u"Anna");
    const uint64_t first = db->FocusedAccountId;
    const uint64_t cash = account(u"Cash", 0, 0);
    const uint64_t secret = account(u"Anna's secret", anna, 1);
    LoginAs(User(u"Ben"));

    std::set<uint64_t> ids{cash, secret};
    hooks::AnswerModal([&](TForm& f) {
        auto& p = dynamic_cast<TFormSelectAccount&>(f);
        EXPECT_EQ(f.Caption(), u"Select accounts...");
        ASSERT_EQ(p.Accounts().size(), 2u); // the hidden account is not listed
        EXPECT_FALSE(p.LBAccounts->Selected(0));
        EXPECT_TRUE(p.LBAccounts->Selected(1));
        p.LBAccounts->SetSelected(0, true);
        p.LBAccountsDblClick();
    });
    TObjectPtr<TFormSelectAccount> picker(new TFormSelectAccount(owner));
    EXPECT_TRUE(picker->SelectAccounts(ids));
    EXPECT_EQ(ids, (std::set<uint64_t>{first, cash}));

    // Cancel: the set and the stored size stay.
    GetSettingsStorage().WriteInteger(u"SelectAccountWindow", u"WindowWidth", 700);
    hooks::AnswerModal([&](TForm& f) {
        dynamic_cast<TFormSelectAccount&>(f).LBAccounts->SetSelected(0, false);
        f.SetWidth(900);
        f.SetModalResult(mrCancel);
    });
    picker.reset(new TFormSelectAccount(owner));
    EXPECT_FALSE(picker->SelectAccounts(ids));
    EXPECT_EQ(ids, (std::set<uint64_t>{first, cash}));
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"SelectAccountWindow", u"WindowWidth", 0), 700);

    // OK with nothing selected: an empty set.
    hooks::AnswerModal([&](TForm& f) {
        auto& p = dynamic_cast<TFormSelectAccount&>(f);
        p.LBAccounts->SetSelected(0, false);
        p.LBAccounts->SetSelected(1, false);
        p.BtOK->Click();
    });
    picker.reset(new TFormSelectAccount(owner));
    EXPECT_TRUE(picker->SelectAccounts(ids));
    EXPECT_TRUE(ids.empty());
}

TEST_F(AccountPicker, NothingToShow)
{
    // Every account belongs to another user and is hidden from Ben.
    const uint64_t anna = User(u"Anna");
    std::vector<TAccount> accounts;
    db->GetAccounts(accounts, true);
    for (TAccount a : accounts) {
        a.SetAccess(0, 1, anna);
        std::unique_ptr<TBaseEntry> e = std::make_unique<TAccount>(a);
        db->StoreEntry(e, CurrentStamp());
    }
    LoginAs(User(u"Ben"));
    std::set<uint64_t> ids{42};
    TObjectPtr<TFormSelectAccount> picker(new TFormSelectAccount(owner));
    EXPECT_FALSE(picker->SelectAccounts(ids)); // no window: no answer was needed
    EXPECT_EQ(ids, (std::set<uint64_t>{42}));
}

} // namespace
} // namespace directories_test
