// The filter bar: switching filters, the status choices, captions, the selection
// menus and their pickers, the category kinds, the search box's delay, binding, and a
// filter change reaching the transactions list.
#include "platform/rtl/Utf.h"
#include "tests/transactions/PanelsFixture.h"
#include "transactions/TransactionsToolBar.h"

using namespace transactions_test;
using namespace listpanels;
using vcl::hooks::AnswerModal;

namespace {

// Fixture that makes one filter bar per test; the bar's notifications are read back from
// recorder->posted, and Drain delivers what was posted.
class FilterBar : public PanelsTest {
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        // Made only after the base set-up has run, so the bar is built against the fixture's
        // database and recorder.
        bar = MakeBar();
    }
    // Every filter's flag, in slot order.
    std::vector<bool> Flags() const
    {
        // Reads each slot's flag through IsFilterActive, so the result's index is the slot number
        // and can be compared with a vector built per slot.
        std::vector<bool> out;
        for (int slot = 0; slot < kFilterSlotCount; ++slot)
            out.push_back(bar->IsFilterActive(slot));
        return out;
    }
    // Same shape as Flags but reads the buttons' pressed state, so a test can check that the
    // buttons mirror the flags.
    std::vector<bool> Downs() const
    {
        std::vector<bool> out;
        for (int slot = 0; slot < kFilterSlotCount; ++slot)
            out.push_back(bar->Button(slot)->Down());
        return out;
    }
    // Chooses entries in the directory picker (OK), or cancels it.
    void AnswerEntries(std::vector<uint64_t> ids, bool ok = true)
    {
        // Registers the answer for the next modal form, which must be the directory picker. Any
        // earlier selection is cleared first, so the picker ends with exactly the given ids; an
        // empty list leaves nothing selected. Each id must have a row in the picker.
        AnswerModal([ids, ok](vcl::TForm& f) {
            TFrameCategories& frame = *dynamic_cast<TFormSelectType&>(f).FrameCategories1;
            frame.CategoriesTree->ClearSelection();
            for (uint64_t id : ids)
                frame.CategoriesTree->SetSelected(frame.FindRow(id)->node, true);
            f.SetModalResult(ok ? vcl::mrOk : vcl::mrCancel);
        });
    }
    // Null until SetUp runs.
    TFrameFilters* bar = nullptr;
};

// Each slot is switched on and off alone; a click only posts, so the flag changes only once Drain
// delivers the message.
TEST_F(FilterBar, EachButtonSwitchesItsOwnFilterAfterTheClick)
{
    for (int slot = 0; slot < kFilterSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        // Cleared per slot so that posted.at(0) below is this click's refresh.
        recorder->posted.clear();
        bar->Button(slot)->Click();
        // The switch waits for the posted message.
        EXPECT_FALSE(bar->IsFilterActive(slot));
        Drain();
        // Only this slot is expected on, because the previous pass switched its own slot back off.
        std::vector<bool> expected(kFilterSlotCount, false);
        expected[static_cast<size_t>(slot)] = true;
        EXPECT_EQ(Flags(), expected);
        EXPECT_EQ(Downs(), expected);
        EXPECT_EQ(recorder->Count(UM_REFRESH), 1);
        // The refresh carries zero in both parameters.
        EXPECT_EQ(recorder->posted.at(0).w, 0u);
        EXPECT_EQ(recorder->posted.at(0).l, 0);
        // posted is not cleared here, so the second refresh makes the count 2.
        bar->Button(slot)->Click();
        Drain();
        EXPECT_FALSE(bar->IsFilterActive(slot));
        EXPECT_EQ(recorder->Count(UM_REFRESH), 2);
    }

    // A filter on with nothing selected gives an empty collection.
    bar->BtCategory->Click();
    // Category and account are switched on with nothing chosen in either.
    bar->BtAccount->Click();
    Drain();
    // Seeded with a value so an empty result shows the getter clears its output rather than
    // appending to it.
    std::vector<uint64_t> ids{1};
    bar->GetCategoryFilter(ids);
    EXPECT_TRUE(ids.empty());
    std::set<uint64_t> accounts{1};
    bar->GetAccountFilter(accounts);
    EXPECT_TRUE(accounts.empty());

    // A slot out of range switches nothing but re-syncs the buttons and notifies.
    bar->BtPayee->SetDown(true);
    // The payee button was pressed by hand just above while its flag is off, so a re-sync must
    // raise it again.
    recorder->posted.clear();
    // Neither message names a slot in range; each still re-syncs the buttons and posts a refresh,
    // which is why two refreshes are expected.
    vcl::PostMessage(bar->Handle(), UM_TOGGLE, 11, 11);
    vcl::PostMessage(bar->Handle(), UM_TOGGLE, 0, -1);
    Drain();
    EXPECT_FALSE(bar->BtPayee->Down());
    // The filters switched on earlier are untouched by the stray messages.
    EXPECT_TRUE(bar->IsFilterActive(fsCategory) && bar->IsFilterActive(fsAccount));
    EXPECT_EQ(recorder->Count(UM_REFRESH), 2);
}

// Picking a menu item sets the filter value, switches it on at once and swaps the button's
// picture.
TEST_F(FilterBar, ChoosingAStatusSwitchesItsFilterOnAndShowsItsPicture)
{
    // One menu choice: its button, the item's name, the filter slot, the value the getter must
    // return and the picture index the button must show.
    struct Case {
        vcl::TToolButton* button;
        const char16_t* item;
        int slot;
        int value;
        int image;
        std::function<int()> getter;
    };
    // Each button appears twice with different items, so the second pick shows that the first
    // choice is replaced, not added to.
    const Case cases[] = {
        {bar->BtTransactionStatus, u"BtReconciled", fsTransactionStatus, 2, 10,
         [&] { return bar->GetTransactionStatusFilter(); }},
        {bar->BtTransactionStatus, u"BtUncleared", fsTransactionStatus, 0, 8,
         [&] { return bar->GetTransactionStatusFilter(); }},
        {bar->BtFavorites, u"BtFavoritesUnchecked", fsFavourites, 0, 7, [&] { return int(bar->GetFavoritesFilter()); }},
        {bar->BtFavorites, u"BtFavoritesChecked", fsFavourites, 1, 6, [&] { return int(bar->GetFavoritesFilter()); }},
        {bar->BtPriority, u"BtVeryHi", fsPriority, 4, 15, [&] { return bar->GetPriorityFilter(); }},
        {bar->BtPriority, u"BtLow", fsPriority, 1, 12, [&] { return bar->GetPriorityFilter(); }},
        {bar->BtEventStatus, u"BtFailed", fsEventStatus, 0, 16, [&] { return bar->GetEventStatusFilter(); }},
        {bar->BtEventStatus, u"BtCompleted", fsEventStatus, 2, 18, [&] { return bar->GetEventStatusFilter(); }},
        {bar->BtLoanStatus, u"BtLoanCompleted", fsLoanStatus, 1, 18, [&] { return bar->GetLoanStatusFilter(); }},
        {bar->BtLoanStatus, u"BtLoanInProgress", fsLoanStatus, 0, 17, [&] { return bar->GetLoanStatusFilter(); }},
    };
    // The choices the bar starts with.
    EXPECT_TRUE(bar->GetFavoritesFilter());
    // Defaults before any pick: favourites true, priority 2, transaction status 1, event status 1,
    // loan status 0.
    EXPECT_EQ(bar->GetPriorityFilter(), 2);
    EXPECT_EQ(bar->GetTransactionStatusFilter(), 1);
    EXPECT_EQ(bar->GetEventStatusFilter(), 1);
    EXPECT_EQ(bar->GetLoanStatusFilter(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.item));
        // Off first: choosing switches it on (and never off).
        if (bar->IsFilterActive(c.slot)) {
            // A click on the main part switches the filter off, so the following pick is seen
            // switching it on.
            c.button->Click();
            Drain();
        }
        recorder->posted.clear();
        Pick(c.button, c.item);
        // Checked without Drain: unlike a click, a pick switches the filter on directly.
        EXPECT_TRUE(bar->IsFilterActive(c.slot));
        EXPECT_TRUE(c.button->Down());
        EXPECT_EQ(c.button->ImageIndex(), c.image);
        EXPECT_EQ(c.getter(), c.value);
        // Exactly one item of the drop-down is checked after a pick, so the menu acts as a single
        // choice.
        int checked = 0;
        for (int i = 0; i < c.button->DropdownMenu()->Items()->Count(); ++i)
            checked += c.button->DropdownMenu()->Items()->Items(i)->Checked();
        EXPECT_EQ(checked, 1);
        Drain();
        EXPECT_EQ(recorder->Count(UM_REFRESH), 1);
    }

    // The main part switches the status filter off; the choice stays.
    Pick(bar->BtTransactionStatus, u"BtReconciled");
    // A click after the pick switches the filter off; the chosen value is kept for the next time
    // it is switched on.
    bar->BtTransactionStatus->Click();
    Drain();
    EXPECT_FALSE(bar->IsFilterActive(fsTransactionStatus));
    EXPECT_EQ(bar->GetTransactionStatusFilter(), 2);
    // Values reports each filter's active flag and value separately; the loan filter is still on
    // from the last loan case.
    const TFilterBarValues v = bar->Values();
    EXPECT_FALSE(v.transactionStatusActive);
    EXPECT_EQ(v.transactionStatus, 2);
    EXPECT_TRUE(v.loanStatusActive);
}

TEST_F(FilterBar, CaptionsFollowTheSelection)
{
    // A directory's own root item selects just that entry, and the caption becomes its name.
    Pick(bar->BtCategory, u"CatMenu_Root" + Id(food));
    EXPECT_EQ(bar->BtCategory->Caption(), u"Food");
    EXPECT_TRUE(bar->IsFilterActive(fsCategory));

    // The picker answer must be set before the pick, because the kind's root item opens the picker
    // modally.
    AnswerEntries({groceries, dining, home});
    Pick(bar->BtCategory, u"CatMenu_Root" + Id(kelbo::dkTransaction));
    // Several chosen entries show the button's plain caption with the count.
    EXPECT_EQ(bar->BtCategory->Caption(), u"Categories (3)");
    std::vector<uint64_t> ids;
    bar->GetCategoryFilter(ids);
    EXPECT_EQ(ids.size(), 3u);

    // Switched off, the caption stays; the getter is empty.
    bar->BtCategory->Click();
    // Drain delivers the toggle so the filter is really off before the caption is checked.
    Drain();
    EXPECT_EQ(bar->BtCategory->Caption(), u"Categories (3)");
    // The getter returns nothing while the filter is off, though the selection is kept.
    bar->GetCategoryFilter(ids);
    EXPECT_TRUE(ids.empty());

    // Emptied in the picker: the plain caption, the filter stays as it was.
    AnswerEntries({});
    Pick(bar->BtCategory, u"CatMenu_Root" + Id(kelbo::dkTransaction));
    EXPECT_EQ(bar->BtCategory->Caption(), u"Categories");
    EXPECT_FALSE(bar->IsFilterActive(fsCategory));

    // An entry deleted since it was chosen shows an empty caption.
    Pick(bar->BtPayee, u"CatMenu_Item" + Id(shop));
    // One chosen entry shows its own name.
    EXPECT_EQ(bar->BtPayee->Caption(), u"Corner shop");
    // The chosen payee is deleted from the database while it is still selected.
    db().BeginUndoStep(kelbo::ukDelete);
    db().RemoveEntry(kelbo::kPartDirectories, shop);
    // With the entry gone its name cannot be found, so the caption becomes empty.
    bar->UpdateCaptions();
    EXPECT_EQ(bar->BtPayee->Caption(), u"");
}

TEST_F(FilterBar, BeforeInitTheCaptionsAreAsDesignedAndNothingIsPosted)
{
    // A bar that is never Init'ed has no window to post to, so NotifyChanged must post nothing and
    // Localize leaves the design captions.
    auto* loose = new TFrameFilters(recorder);
    loose->Localize();
    loose->NotifyChanged();
    EXPECT_EQ(loose->BtCategory->Caption(), u"Categories");
    EXPECT_EQ(loose->BtTransactionStatus->Caption(), u"Status");
    EXPECT_EQ(loose->EdSearch->TextHint(), u"Search");
    Drain();
    EXPECT_TRUE(recorder->posted.empty());

    // A second Init while bound changes nothing, not even the flags.
    bar->BtTag->Click();
    Drain();
    // Init again while already bound, with another section, category kind and button set: every
    // argument is ignored.
    bar->Init(host->Handle(), u"Other", kelbo::dkEventCategories, false, false, true, false, true, true, false, false);
    EXPECT_TRUE(bar->IsFilterActive(fsTag));
    EXPECT_EQ(bar->Section(), u"TestList_Filters");
    EXPECT_EQ(bar->CategoryKind(), kelbo::dkTransaction);
    EXPECT_TRUE(bar->BtAccount->Visible());

    // Detached it posts nothing; bound again its flags are off and its selections stay.
    Pick(bar->BtPayee, u"CatMenu_Item" + Id(shop));
    // Drain delivers the pick's messages before detaching, so nothing left over appears after the
    // clear.
    Drain();
    bar->Detach();
    recorder->posted.clear();
    // While detached, switching a filter posts nothing.
    bar->BtPayee->Click();
    Drain();
    EXPECT_TRUE(recorder->posted.empty());
    // Binding again resets the flags (the tag filter is off and its button up) but keeps the
    // chosen entries.
    bar->Init(recorder->Handle(), u"TestList_Filters", kelbo::dkTransaction, true, true, false, true, false, false,
              true, true);
    EXPECT_FALSE(bar->IsFilterActive(fsTag));
    EXPECT_FALSE(bar->BtTag->Down());
    // Switching payee on after re-binding gives back the payee picked before Detach.
    bar->BtPayee->Click();
    Drain();
    std::vector<uint64_t> payees;
    bar->GetPayeeFilter(payees);
    EXPECT_EQ(payees, std::vector<uint64_t>{shop});
}

TEST_F(FilterBar, InitShowsTheButtonsOfItsHost)
{
    // A second bar set up for an events host, with the event category kind.
    auto* events = new TFrameFilters(recorder);
    events->SetParent(recorder);
    events->Init(recorder->Handle(), u"Events_Filters", kelbo::dkEventCategories, false, false, true, false, true,
                 false, true, false);
    // Which buttons the events Init is expected to show; only priority and event status are
    // visible.
    const std::pair<vcl::TToolButton*, bool> shown[] = {
        {events->BtAccount, false},   {events->BtCategory, false},         {events->BtTag, false},
        {events->BtFavorites, false}, {events->BtPriority, true},          {events->BtTransactionStatus, false},
        {events->BtEventStatus, true}, {events->BtLoanStatus, false}};
    for (const auto& [button, visible] : shown)
        EXPECT_EQ(button->Visible(), visible) << rtl::ToUtf8(button->Name());
    // The right-hand panel and the search box's left button are shown for this host.
    EXPECT_TRUE(events->RightPanel->Visible());
    EXPECT_TRUE(events->EdSearch->LeftButton().Visible);
}

TEST_F(FilterBar, TheAccountMenuListsWhatTheUserMaySee)
{
    // Card is stored with shown set to zero; it is still expected in the menu, so that flag does
    // not filter the menu.
    kelbo::TAccount hiddenByUser = Load<kelbo::TAccount>(card, kelbo::kPartDirectories);
    hiddenByUser.shown = 0;
    db().BeginUndoStep(kelbo::ukEdit);
    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(hiddenByUser);
    db().StoreEntry(e, kelbo::CurrentStamp());
    const uint64_t ann = AddUser(u"Ann");
    kelbo::TAccount secret;
    secret.name = u"Secret";
    secret.currencyId = usd;
    // Secret gets access settings under which it is expected to be missing from Ann's menu.
    secret.SetAccess(0, 1, 0);
    const uint64_t secretId = Add(secret);
    // Logging in as Ann changes whose view the bar's Reload builds.
    ASSERT_TRUE(db().Login(ann));
    // Reload rebuilds the account menu for the logged-in user.
    bar->Reload();

    const vcl::TMenuItem* items = bar->AccountsMenu->Items();
    // The menu holds the picker item, a separator line, then one item per listed account.
    ASSERT_GE(items->Count(), 3);
    EXPECT_EQ(items->Items(0)->Name(), u"BtSelectAccounts");
    EXPECT_EQ(items->Items(0)->Caption(), u"Select accounts...");
    EXPECT_TRUE(items->Items(1)->IsLine());
    std::set<uint64_t> listed;
    // MenuMap pairs each menu item's tag with the account it selects.
    for (const auto& [tag, id] : bar->MenuMap(fsAccount))
        listed.insert(id);
    for (uint64_t id : {checking, savings, card, euroAccount})
        EXPECT_TRUE(listed.count(id));
    EXPECT_FALSE(listed.count(secretId));
    // Two fixed items plus one per listed account, so no account appears twice.
    EXPECT_EQ(items->Count(), static_cast<int>(listed.size()) + 2);

    // One account: exactly that one, the filter on, its name, the host told.
    recorder->posted.clear();
    // Picking one account item replaces the selection with that account, switches the filter on
    // and posts one refresh.
    Pick(bar->BtAccount, u"Account_Item" + Id(savings));
    std::set<uint64_t> chosen;
    bar->GetAccountFilter(chosen);
    EXPECT_EQ(chosen, std::set<uint64_t>{savings});
    EXPECT_TRUE(bar->BtAccount->Down());
    EXPECT_EQ(bar->BtAccount->Caption(), u"Savings");
    Drain();
    EXPECT_EQ(recorder->Count(UM_REFRESH), 1);
}

TEST_F(FilterBar, ACancelledPickerChangesNothingAndNotifiesOnlyAnActiveFilter)
{
    // Run once with the account filter off and once with it on.
    for (bool active : {false, true}) {
        SCOPED_TRACE(active);
        if (active) {
            bar->BtAccount->Click();
            Drain();
        }
        recorder->posted.clear();
        // The picker gets a selection and is then cancelled, so that selection must not be kept.
        AnswerModal([](vcl::TForm& f) {
            auto& picker = dynamic_cast<TFormSelectAccount&>(f);
            picker.LBAccounts->SetSelected(0, true);
            f.SetModalResult(vcl::mrCancel);
        });
        Pick(bar->BtAccount, u"BtSelectAccounts");
        // A cancel leaves the flag as it was, in both passes.
        EXPECT_EQ(bar->IsFilterActive(fsAccount), active);
        EXPECT_EQ(bar->BtAccount->Caption(), u"Accounts");
        Drain();
        // A cancelled picker notifies only when the filter is on.
        EXPECT_EQ(recorder->Count(UM_REFRESH), active ? 1 : 0);
    }

    // Confirmed with two accounts.
    AnswerModal([](vcl::TForm& f) {
        // Two rows selected and confirmed give the count caption.
        auto& picker = dynamic_cast<TFormSelectAccount&>(f);
        picker.LBAccounts->SetSelected(0, true);
        picker.LBAccounts->SetSelected(1, true);
        f.SetModalResult(vcl::mrOk);
    });
    Pick(bar->BtAccount, u"BtSelectAccounts");
    EXPECT_EQ(bar->BtAccount->Caption(), u"Accounts (2)");
}

TEST_F(FilterBar, DirectoryMenusAreTreesBuiltOncePerReload)
{
    // Used with an empty item name so that the menu is built before it is inspected.
    Pick(bar->BtCategory, u"");
    const vcl::TMenuItem* top = bar->CategoriesMenu->Items();
    ASSERT_GE(top->Count(), 3);
    // The first item is the kind's root, which opens the picker; a separator line follows.
    EXPECT_EQ(top->Items(0)->Name(), u"CatMenu_Root" + Id(kelbo::dkTransaction));
    EXPECT_EQ(top->Items(0)->Caption(), u"Select category...");
    EXPECT_TRUE(top->Items(1)->IsLine());
    // Food opens a sub-menu: itself, a line, its two children.
    vcl::TMenuItem* foodItem = bar->CategoriesMenu->FindItem(u"CatMenu_Item" + Id(food));
    ASSERT_NE(foodItem, nullptr);
    ASSERT_EQ(foodItem->Count(), 4);
    EXPECT_EQ(foodItem->Items(0)->Name(), u"CatMenu_Root" + Id(food));
    EXPECT_EQ(foodItem->Items(0)->Caption(), u"Food");
    EXPECT_TRUE(foodItem->Items(1)->IsLine());
    EXPECT_EQ(foodItem->Items(2)->Caption(), u"Dining out");
    EXPECT_EQ(foodItem->Items(3)->Caption(), u"Groceries");
    // The sub-menu's own item selects nothing.
    bar->SelectionMenuItemClick(fsCategory, foodItem);
    EXPECT_FALSE(bar->IsFilterActive(fsCategory));
    Pick(bar->BtCategory, u"CatMenu_Root" + Id(food));
    std::vector<uint64_t> ids;
    bar->GetCategoryFilter(ids);
    EXPECT_EQ(ids, std::vector<uint64_t>{food});

    // A payee added after the menu was built shows after the next Reload.
    Pick(bar->BtPayee, u"");
    // The payee is added after the menu was built by the previous drop-down.
    const uint64_t bakery = AddCategory(u"Bakery", kelbo::dkPayees);
    Pick(bar->BtPayee, u"");
    // Dropping the menu again does not rebuild it, so the new payee is not listed yet.
    EXPECT_EQ(bar->PayeeMenu->FindItem(u"CatMenu_Item" + Id(bakery)), nullptr);
    // Reload throws the built menus away; the map stays empty until the next drop-down builds it
    // again.
    bar->Reload();
    EXPECT_TRUE(bar->MenuMap(fsPayee).empty());
    Pick(bar->BtPayee, u"CatMenu_Item" + Id(bakery));
    EXPECT_EQ(bar->BtPayee->Caption(), u"Bakery");

    // The tags: the first item, a line and the three tags.
    Pick(bar->BtTag, u"");
    // The tag menu: the picker item, a line and one item per tag, five in all.
    EXPECT_EQ(bar->TagsMenu->Items()->Items(0)->Caption(), u"Select tags");
    EXPECT_EQ(bar->TagsMenu->Items()->Count(), 5);
}

TEST_F(FilterBar, EachCategoryKindKeepsItsOwnSelection)
{
    // An event category, so that the event kind has an entry of its own to choose.
    const uint64_t meeting = AddCategory(u"Meeting", kelbo::dkEventCategories);
    Pick(bar->BtCategory, u"CatMenu_Item" + Id(home));
    // Switching the kind keeps the filter flag but shows that kind's own, still empty selection
    // and the plain caption; which buttons are shown changes too.
    bar->SetCategoryKind(kelbo::dkEventCategories, false, true, false, true);
    std::vector<uint64_t> ids;
    bar->GetCategoryFilter(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(bar->IsFilterActive(fsCategory));
    EXPECT_EQ(bar->BtCategory->Caption(), u"Categories");
    EXPECT_FALSE(bar->BtFavorites->Visible());
    EXPECT_TRUE(bar->BtEventStatus->Visible());
    // The menu, rebuilt at its next drop-down, lists the event categories.
    Pick(bar->BtCategory, u"CatMenu_Item" + Id(meeting));
    // The menu has been rebuilt for event categories, so the transaction category is no longer in
    // it.
    EXPECT_EQ(bar->CategoriesMenu->FindItem(u"CatMenu_Item" + Id(home)), nullptr);
    bar->GetCategoryFilter(ids);
    EXPECT_EQ(ids, std::vector<uint64_t>{meeting});

    // Switching back restores the earlier transaction selection and its caption; each kind keeps
    // its own selection.
    bar->SetCategoryKind(kelbo::dkTransaction, true, false, true, false);
    bar->GetCategoryFilter(ids);
    EXPECT_EQ(ids, std::vector<uint64_t>{home});
    EXPECT_EQ(bar->BtCategory->Caption(), u"Home");
    bar->SetCategoryKind(kelbo::dkEventCategories, false, true, false, true);
    bar->GetCategoryFilter(ids);
    EXPECT_EQ(ids, std::vector<uint64_t>{meeting});
}

// Entries chosen in the filters that a merge renames (another writer of the file saved
// entries under their ids) stay chosen under their new ids once the bar reloads, as a
// page's refresh does; the other writer's entries, which now bear the old ids, are
// not chosen. Another kind's category selection follows too.
TEST_F(FilterBar, ChosenEntriesThatAMergeRenamesStayChosen)
{
    // One entry of each kind is chosen: an event category, a transaction category, a payee and an
    // account.
    const uint64_t meeting = AddCategory(u"Meeting", kelbo::dkEventCategories);
    bar->SetCategoryKind(kelbo::dkEventCategories, false, true, false, true);
    Pick(bar->BtCategory, u"CatMenu_Item" + Id(meeting));
    bar->SetCategoryKind(kelbo::dkTransaction, true, false, true, false);
    Pick(bar->BtCategory, u"CatMenu_Item" + Id(home));
    Pick(bar->BtPayee, u"CatMenu_Item" + Id(shop));
    Pick(bar->BtAccount, u"Account_Item" + Id(checking));

    // RenumberEntries maps each old id to the new id its entry now has.
    const std::map<uint64_t, uint64_t> renamed = db().RenumberEntries({home, shop, checking, meeting});
    ASSERT_EQ(renamed.size(), 4u);
    // Reload maps each kept selection from old to new ids.
    bar->Reload();
    std::vector<uint64_t> ids;
    bar->GetCategoryFilter(ids);
    EXPECT_EQ(ids, std::vector<uint64_t>{renamed.at(home)});
    EXPECT_EQ(bar->BtCategory->Caption(), u"Home");
    bar->GetPayeeFilter(ids);
    EXPECT_EQ(ids, std::vector<uint64_t>{renamed.at(shop)});
    std::set<uint64_t> accounts;
    bar->GetAccountFilter(accounts);
    EXPECT_EQ(accounts, std::set<uint64_t>{renamed.at(checking)});
    // The selection of the kind not shown is remapped too.
    bar->SetCategoryKind(kelbo::dkEventCategories, false, true, false, true);
    bar->GetCategoryFilter(ids);
    EXPECT_EQ(ids, std::vector<uint64_t>{renamed.at(meeting)});
}

TEST_F(FilterBar, TypingNotifiesOnceAfterAPauseAndClearingAtOnce)
{
    // Two keystrokes arm the search timer; nothing is posted before it fires.
    vcl::hooks::TypeText(*bar->EdSearch, u"a");
    vcl::hooks::TypeText(*bar->EdSearch, u"b");
    Drain();
    EXPECT_EQ(recorder->Count(UM_REFRESH), 0);
    EXPECT_TRUE(bar->SearchTimer->Enabled());
    EXPECT_EQ(bar->SearchTimer->Interval(), TFrameFilters::kSearchDelayMs);
    // The clear button shows once the box holds text.
    EXPECT_TRUE(bar->EdSearch->RightButton().Visible);
    // Fires the armed timer by hand; it must be running for this to succeed.
    ASSERT_TRUE(vcl::hooks::FireTimer(*bar->SearchTimer));
    Drain();
    EXPECT_EQ(recorder->Count(UM_REFRESH), 1);
    // The timer stops after one tick, so a pause gives a single refresh.
    EXPECT_FALSE(bar->SearchTimer->Enabled());
    EXPECT_EQ(bar->GetSearchText(), u"ab");

    // Spaces are kept as typed.
    vcl::hooks::TypeText(*bar->EdSearch, u" ");
    // Values returns the text untrimmed.
    EXPECT_EQ(bar->Values().searchText, u"ab ");

    // Deleting the whole text notifies at once, and the pending tick is dropped.
    recorder->posted.clear();
    // An empty box notifies without waiting for the timer and stops it.
    bar->EdSearch->SetText(u"");
    Drain();
    EXPECT_EQ(recorder->Count(UM_REFRESH), 1);
    EXPECT_FALSE(bar->SearchTimer->Enabled());
    EXPECT_FALSE(bar->EdSearch->RightButton().Visible);

    // The clear button empties the box and notifies.
    vcl::hooks::TypeText(*bar->EdSearch, u"x");
    recorder->posted.clear();
    bar->EdSearch->ClickRightButton();
    Drain();
    EXPECT_EQ(bar->GetSearchText(), u"");
    // At least one refresh; emptying the box through the button may post more than one.
    EXPECT_GE(recorder->Count(UM_REFRESH), 1);
    EXPECT_FALSE(bar->SearchTimer->Enabled());
}

TEST_F(FilterBar, CaptionsGoWhenTheBarDoesNotFitAndComeBackWithRoom)
{
    // Wide enough that the tool bar keeps its captions.
    recorder->SetWidth(1600);
    EXPECT_TRUE(bar->FiltersToolBar->ShowCaptions());
    // The tool bar's width with captions, used as the measure below.
    const int full = bar->FiltersToolBar->Width();
    // Half that width cannot hold the captions, so they are hidden and the bar gets narrower.
    recorder->SetWidth(full / 2);
    EXPECT_FALSE(bar->FiltersToolBar->ShowCaptions());
    EXPECT_LT(bar->FiltersToolBar->Width(), full);
    // Just wide enough is not enough: 10 pixels to spare.
    recorder->SetWidth(1600);
    EXPECT_TRUE(bar->FiltersToolBar->ShowCaptions());
}

// ---- the bar in the transactions list ------------------------------------------------------

TEST_F(PanelsTest, AFilterChangeReachesTheListAndItsHost)
{
    // The list uses its real filter bar rather than a test double.
    UseRealPanels();
    // Three expenses that differ in category, payee, status and description, so each filter keeps
    // just one of them.
    const uint64_t bread = AddTx({.from = checking, .amount = 4, .date = March(3), .description = u"Bread",
                                  .category = groceries});
    const uint64_t dinner = AddTx({.from = checking, .amount = 30, .date = March(4), .description = u"Dinner",
                                   .category = dining, .payee = shop});
    const uint64_t rent = AddTx({.from = checking, .amount = 700, .date = March(5), .description = u"Rent",
                                 .status = kelbo::tsReconciled, .category = home});
    Bind();
    list->ShowFilterPanel(true);
    // Fill re-reads the list; a filter change alone does not change EntryIds until the next Fill.
    Fill();
    EXPECT_EQ(EntryIds(), (std::set<uint64_t>{bread, dinner, rent}));
    TFrameFilters& bar = ListBar();
    EXPECT_EQ(bar.Section(), u"TestList_Filters");
    // The account button stays hidden in a list bound this way.
    EXPECT_FALSE(bar.BtAccount->Visible());

    host->received.clear();
    // The bar's change reaches the list, which passes one refresh on to its host.
    Pick(bar.BtCategory, u"CatMenu_Item" + Id(groceries));
    Drain();
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
    Fill();
    EXPECT_EQ(EntryIds(), std::set<uint64_t>{bread});

    // The status filter of the bar, then the search text.
    bar.BtCategory->Click();
    // Category is switched off first, so only the status filter acts.
    Pick(bar.BtTransactionStatus, u"BtReconciled");
    Drain();
    Fill();
    EXPECT_EQ(EntryIds(), std::set<uint64_t>{rent});
    bar.BtTransactionStatus->Click();
    Drain();
    host->received.clear();
    // The search text goes through the same delay timer as in the bar alone.
    vcl::hooks::TypeText(*bar.EdSearch, u"din");
    ASSERT_TRUE(vcl::hooks::FireTimer(*bar.SearchTimer));
    Drain();
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
    Fill();
    // The list holds the search text in upper case.
    EXPECT_EQ(list->SearchText(), u"DIN");

    // Hidden, the bar filters nothing.
    Pick(bar.BtPayee, u"CatMenu_Item" + Id(shop));
    // With the bar hidden its filters are ignored, even with a payee chosen.
    list->ShowFilterPanel(false);
    Fill();
    EXPECT_EQ(EntryIds(), (std::set<uint64_t>{bread, dinner, rent}));
}

TEST_F(PanelsTest, OnlyAnActiveAccountFilterReplacesTheHostsAccounts)
{
    UseRealPanels();
    const uint64_t bread = AddTx({.from = checking, .amount = 4, .date = March(3), .description = u"Bread"});
    const uint64_t fuel = AddTx({.from = card, .amount = 50, .date = March(4), .description = u"Fuel"});
    // Init with these flags shows the account button in this list.
    list->Init(host->Handle(), u"TestList", false, false, false, true);
    list->Localize();
    list->ShowFilterPanel(true);
    TFrameFilters& bar = ListBar();
    EXPECT_TRUE(bar.BtAccount->Visible());
    // Without an active account filter the accounts passed to Fill decide what is listed.
    Fill(March(1), March(31), {card});
    EXPECT_EQ(EntryIds(), std::set<uint64_t>{fuel});

    // An active account filter replaces the accounts passed to Fill: checking is listed though
    // only card was asked for.
    Pick(bar.BtAccount, u"Account_Item" + Id(checking));
    Drain();
    Fill(March(1), March(31), {card});
    EXPECT_EQ(EntryIds(), std::set<uint64_t>{bread});
    // Switched off, the accounts passed to Fill apply again.
    bar.BtAccount->Click();
    Drain();
    Fill(March(1), March(31), {card});
    EXPECT_EQ(EntryIds(), std::set<uint64_t>{fuel});
}

// The theme icon a picture of an image list stands for ("" when the table has none).
std::string IconName(const vcl::TImageList* list, int index)
{
    // No image list means no icon.
    if (!list)
        return "";
    // The list's icon set name is matched against the table's list field together with the picture
    // index.
    const std::string name = rtl::ToUtf8(list->IconSet());
    for (const vcl::TIconEntry& e : vcl::IconTable())
        if (name == e.list && e.index == index)
            return e.icon;
    // No table entry for that list and index gives an empty name.
    return "";
}

std::string ItemIcon(vcl::TPopupMenu* menu, const std::u16string& item)
{
    vcl::TMenuItem* found = menu->FindItem(item);
    // Looks up the images the item actually draws from; a missing item gives "<no item>", which
    // cannot be mistaken for an empty icon name.
    return found ? IconName(found->EffectiveImages(), found->ImageIndex()) : "<no item>";
}

TEST_F(PanelsTest, EachStatusHasOnePictureInEveryMenuAndRow)
{
    // The filter bar, the bulk-actions panel and the transactions tool bar each carry their own
    // status menu.
    TFrameFilters* bar = MakeBar();
    TFrameActions* panel = MakePanel();
    auto* toolBar = new TFrameTransactionsFilters(recorder);
    // Uncleared, cleared, reconciled: the status menus of the filter bar, the
    // bulk-actions panel and the tool bar's Filters drop-down, the list's Status cell
    // and row caption, and the buttons that show the chosen status.
    const std::vector<std::vector<std::string>> seen = {
        {ItemIcon(bar->TransactionStatusMenu, u"BtUncleared"), ItemIcon(bar->TransactionStatusMenu, u"BtCleared"),
         ItemIcon(bar->TransactionStatusMenu, u"BtReconciled")},
        {ItemIcon(panel->TransactionStatusMenu, u"BtUncleared"), ItemIcon(panel->TransactionStatusMenu, u"BtCleared"),
         ItemIcon(panel->TransactionStatusMenu, u"BtReconciled")},
        {ItemIcon(toolBar->FiltersMenu, u"BtUncleared"), ItemIcon(toolBar->FiltersMenu, u"BtCleared"),
         ItemIcon(toolBar->FiltersMenu, u"BtReconciled")},
        {IconName(list->TransactionIcons, TransactionIcon::Uncleared),
         IconName(list->TransactionIcons, TransactionIcon::Cleared),
         IconName(list->TransactionIcons, TransactionIcon::Reconciled)},
        {IconName(list->TransactionIcons, TransactionIcon::EntryUncleared),
         IconName(list->TransactionIcons, TransactionIcon::EntryUncleared + 1),
         IconName(list->TransactionIcons, TransactionIcon::EntryUncleared + 2)},
    };
    // Every place must show the same three icons, in the same status order, as the filter bar's
    // menu.
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("place " + std::to_string(i));
        EXPECT_EQ(seen[i], seen[0]);
    }
    // The three statuses must differ from one another, and the first must have an icon at all.
    EXPECT_NE(seen[0][0], seen[0][1]);
    EXPECT_NE(seen[0][1], seen[0][2]);
    EXPECT_NE(seen[0][0], seen[0][2]);
    EXPECT_NE(seen[0][0], "");
}

} // namespace
