// The budget editor: the defaults of a new budget, every field loaded and stored again,
// an amount that does not read, copies, the filter lists, the read-only lock, refused
// stores, a currency that is not shown, the week parity, the calculator and the window's
// settings.
#include "budgets/EditBudget.h"
#include "directories/AccountEditors.h"
#include "directories/CategoriesFrame.h"
#include "directories/TypesForms.h"
#include "tests/budgets/BudgetsFixture.h"
#include "tests/support/Waits.h"

#include <algorithm>

using namespace budgets_test;
using vcl::TForm;

namespace {

// Runs the real editor as a modal window whose answers are queued in advance; each answer may
// inspect and change the form before closing it with OK or Cancel.
class Editor : public BudgetsTest {
protected:
    // The answer of the editor's modal run: `fill` looks and sets, then OK.
    static std::function<void(TForm&)> Ok(std::function<void(TFormEditBudget&)> fill = {})
    {
        // Messages are drained before `fill` so the updates the editor posts while opening have
        // run, and again after it, so the effects of `fill` settle before OK is set.
        return [fill = std::move(fill)](TForm& f) {
            auto& editor = dynamic_cast<TFormEditBudget&>(f);
            vcl::hooks::DrainMessages();
            if (fill)
                fill(editor);
            vcl::hooks::DrainMessages();
            f.SetModalResult(vcl::mrOk);
        };
    }
    static std::function<void(TForm&)> Cancel(std::function<void(TFormEditBudget&)> fill = {})
    {
        // Cancel drains nothing, so `fill` sees the editor as it stands when the modal run starts.
        return [fill = std::move(fill)](TForm& f) {
            if (fill)
                fill(dynamic_cast<TFormEditBudget&>(f));
            f.SetModalResult(vcl::mrCancel);
        };
    }
    // `then` answers the editor still open after the first answer's OK was refused.
    bool Run(bool copy, uint64_t id, std::function<void(TForm&)> answer, std::function<void(TForm&)> then = {})
    {
        // The host form is made once per test and reused for every editor.
        if (!host) {
            host = new TForm(nullptr);
            host->SetBounds(0, 0, 1200, 800);
        }
        // TObjectPtr owns the editor. The answers are queued in order, `answer` first and then
        // `then` for the window kept open after a refused OK; Execute's result tells whether the
        // budget was stored.
        vcl::TObjectPtr<TFormEditBudget> editor(new TFormEditBudget(host));
        vcl::hooks::AnswerModal(std::move(answer));
        if (then)
            vcl::hooks::AnswerModal(std::move(then));
        return editor->Execute(copy, id);
    }
    static std::vector<std::u16string> Captions(const std::vector<TFormEditBudget::FilterEntry>& rows)
    {
        std::vector<std::u16string> out;
        // A placeholder row, with no entry and not active, is prefixed with "~", so the expected
        // lists tell placeholders from filter rows.
        for (const auto& r : rows)
            out.push_back((r.id == 0 && !r.active ? u"~" : u"") + r.caption);
        return out;
    }
    static void SelectRows(vcl::TListBox& list, std::initializer_list<int> rows)
    {
        // Every row is deselected first, so only the given indices end up selected.
        for (int i = 0; i < list.Items().Count(); ++i)
            list.SetSelected(i, false);
        for (int i : rows)
            list.SetSelected(i, true);
    }
    kelbo::TBudget Raw(uint64_t id)
    {
        // Reads the entry as stored, without what loading adds; a missing entry gives a default
        // budget.
        const auto* b = kelbo::StoredOfClass<kelbo::TBudget>(db(), id, kelbo::kBudgetCode, kelbo::kPartDirectories);
        return b ? *b : kelbo::TBudget();
    }
    uint64_t Latest()
    {
        // Takes the largest key among budget entries in the directories partition, which the tests
        // use as the budget the editor just added.
        uint64_t id = 0;
        for (const auto& [key, e] : db().PartitionEntries(kelbo::kPartDirectories))
            if (e->ClassCode() == kelbo::kBudgetCode)
                id = std::max(id, key);
        return id;
    }
};

TEST_F(Editor, NewBudgetDefaults)
{
    // A new budget opens on the current month, March, with the start day ticked and the end day
    // unticked.
    const bool stored = Run(false, 0, Ok([&](TFormEditBudget& e) {
        EXPECT_EQ(e.Caption(), u"Target");
        EXPECT_EQ(e.CBInterval->ItemIndex(), kelbo::bpMonth);
        EXPECT_EQ(e.CBCurrency->Text(), u"USD");
        EXPECT_EQ(e.EdValue->Text(), u"0.00");
        EXPECT_TRUE(e.EdBeginDate->Checked());
        EXPECT_EQ(e.EdBeginDate->Date(), Day(3, 1).ToDateTime());
        EXPECT_FALSE(e.EdEndDate->Checked());
        EXPECT_EQ(e.EdEndDate->Date(), Day(3, 31).ToDateTime());
        EXPECT_TRUE(e.CBTransfers->Checked());
        EXPECT_TRUE(e.CBLoans->Checked());
        EXPECT_FALSE(e.CBIncludeUncleared->Checked());
        EXPECT_FALSE(e.CBIncludeCustom->Checked());
        EXPECT_FALSE(e.CBExcludeCustom->Checked());
        EXPECT_FALSE(e.CBAccumulate->Checked());
        EXPECT_TRUE(e.CBAccumulate->Enabled());
        EXPECT_TRUE(e.BtBudget->Down());
        EXPECT_FALSE(e.BtSave->Down());
        // With no filters, every kind shows one "all" placeholder in the include list, while the
        // exclude list starts with "none".
        EXPECT_EQ(Captions(e.IncludeEntries()),
                  (std::vector<std::u16string>{u"~Accounts: all", u"~Categories: all", u"~Family members: all",
                                               u"~Payee: all", u"~Projects: all", u"~Tags: all"}));
        EXPECT_EQ(Captions(e.ExcludeEntries()).front(), u"~Accounts: none");
        EXPECT_EQ(e.IncludeFiltersPanel->Caption(), u"Include filters (2)") << "Transfers and Loans";
        EXPECT_EQ(e.ExcludeFiltersPanel->Caption(), u"Exclude filters (0)");
        EXPECT_FALSE(e.BtDelIncludeFilter->Enabled());
    }));
    ASSERT_TRUE(stored);
    // The stored body (a loaded copy fills missing days in memory).
    const kelbo::TBudget b = Raw(Latest());
    // The unticked end still stores the month's last day; the uncleared box shows unchecked while
    // excludeUncleared is stored 1, and only expenses count by default.
    EXPECT_EQ(b.hasStart, 1);
    EXPECT_EQ(b.startDay, Day(3, 1));
    EXPECT_EQ(b.hasEnd, 0);
    EXPECT_EQ(b.endDay, Day(3, 31));
    EXPECT_EQ(b.includeTransfers, 1);
    EXPECT_EQ(b.includeLoans, 1);
    EXPECT_EQ(b.excludeUncleared, 1);
    EXPECT_EQ(b.countIncomes, 0);
    EXPECT_EQ(b.countExpenses, 1);
    EXPECT_EQ(b.periodKind, kelbo::bpMonth);
    EXPECT_EQ(b.currencyId, usd);
    EXPECT_EQ(b.Owner(), 0u);
    EXPECT_EQ(db().CanUndo(), kelbo::ukAdd);
}

TEST_F(Editor, EveryFieldIsLoadedAndStoredAgain)
{
    // Kind 9 lies beyond the interval list and saving sets countIncomes; the flags cleared below
    // each read back opposite to the defaults of a new budget.
    kelbo::TBudget in = Make({.name = u"Everything", .amount = 123.45, .kind = 9, .saving = true, .currency = eur,
                              .category = household, .member = bob, .payee = shop, .project = trip,
                              .tags = {tagB, tagA}, .filters = {Filter(kelbo::bfAccount, checking)},
                              .hasStart = false, .hasEnd = true, .end = Day(6, 30), .comment = u"Line 1\nLine 2",
                              .accumulate = true},
                             usd);
    in.countExpenses = 0;
    in.includeTransfers = 0;
    in.includeLoans = 0;
    in.excludeUncleared = 0;
    in.includeCustom = 1;
    db().BeginUndoStep(kelbo::ukAdd);
    const uint64_t id = db().AddBudget(in);
    db().ClearUndoHistory();
    ASSERT_TRUE(Run(false, id, Ok([&](TFormEditBudget& e) {
        EXPECT_EQ(e.CBInterval->ItemIndex(), 7) << "9 shows the last interval";
        EXPECT_FALSE(e.EdBeginDate->Checked());
        EXPECT_EQ(e.EdBeginDate->Date(), Day(3, 1).ToDateTime()) << "no start: the month's first day";
        EXPECT_TRUE(e.EdEndDate->Checked());
        EXPECT_TRUE(e.CBIncludeUncleared->Checked()) << "uncleared transactions are not skipped";
        EXPECT_TRUE(e.CBIncludeCustom->Checked());
        EXPECT_TRUE(e.BtSave->Down());
        EXPECT_EQ(e.CBCurrency->Text(), u"EUR");
        EXPECT_EQ(e.EdValue->Text(), u"123.45");
        EXPECT_EQ(e.IncludeFiltersPanel->Caption(), u"Include filters (3)") << "account, uncleared, custom";
    })));
    const kelbo::TBudget out = Stored(id);
    const kelbo::TBudget body = Raw(id);
    EXPECT_EQ(out.name, u"Everything");
    EXPECT_EQ(out.comment, u"Line 1\nLine 2");
    EXPECT_DOUBLE_EQ(out.amount, 123.45);
    EXPECT_EQ(out.currencyId, eur);
    // The kind shown as the last interval is stored as 7 after OK.
    EXPECT_EQ(out.periodKind, 7);
    // The unticked start is stored with the day the field showed, March 1, while hasStart stays 0.
    EXPECT_EQ(body.hasStart, 0);
    EXPECT_EQ(body.startDay, Day(3, 1));
    EXPECT_EQ(out.hasEnd, 1);
    EXPECT_EQ(out.endDay, Day(6, 30));
    EXPECT_EQ(out.accumulate, 1);
    EXPECT_EQ(out.countIncomes, 1);
    EXPECT_EQ(out.countExpenses, 1) << "always stored set";
    EXPECT_EQ(out.includeTransfers, 0);
    EXPECT_EQ(out.includeLoans, 0);
    EXPECT_EQ(out.excludeUncleared, 0);
    EXPECT_EQ(out.includeCustom, 1);
    EXPECT_EQ(out.excludeCustom, 0);
    EXPECT_EQ(out.tags.categoryId, household);
    EXPECT_EQ(out.tags.familyMemberId, bob);
    EXPECT_EQ(out.tags.payeeId, shop);
    EXPECT_EQ(out.tags.projectId, trip);
    // The tags are compared as a set, so their order is not checked.
    EXPECT_EQ(std::set<uint64_t>(out.tags.tagIds.begin(), out.tags.tagIds.end()), (std::set<uint64_t>{tagA, tagB}));
    ASSERT_EQ(out.filters.size(), 1u);
    EXPECT_EQ(out.filters[0].entryId, checking);
    EXPECT_EQ(db().CanUndo(), kelbo::ukEdit);
}

TEST_F(Editor, ControlsChangeTheStoredFields)
{
    const uint64_t id = AddBudget({.name = u"Old", .amount = 10});
    db().ClearUndoHistory();
    ASSERT_TRUE(Run(false, id, Ok([&](TFormEditBudget& e) {
        e.EdName->SetText(u"New");
        e.EdComment->SetText(u"Why");
        // The text with a thousands separator reads as 1234.5.
        e.EdValue->SetText(u"1,234.50");
        for (int i = 0; i < e.CBCurrency->Items().Count(); ++i)
            if (e.CBCurrency->Items().Get(i) == u"EUR")
                vcl::hooks::ChooseItem(*e.CBCurrency, i);
        vcl::hooks::ChooseItem(*e.CBInterval, kelbo::bpNone);
        EXPECT_FALSE(e.CBAccumulate->Enabled()) << "no interval: nothing to accumulate";
        // Each ClickCheckbox flips the loaded state: the ticked start goes off, and the unticked
        // end goes on with September 30.
        e.EdBeginDate->ClickCheckbox();
        e.EdEndDate->ClickCheckbox();
        e.EdEndDate->SetDate(Day(9, 30).ToDateTime());
        // Save makes the budget count incomes, read back as countIncomes 1.
        e.BtSave->Click();
        e.CBTransfers->Toggle();
        e.CBIncludeUncleared->Toggle();
        // Ticking exclude-custom adds one to the exclude caption's count; ticking include-custom
        // then unticks it, and the count falls back to 0.
        e.CBExcludeCustom->Toggle();
        EXPECT_EQ(e.ExcludeFiltersPanel->Caption(), u"Exclude filters (1)");
        e.CBIncludeCustom->Toggle();
        EXPECT_FALSE(e.CBExcludeCustom->Checked()) << "at most one of the two";
        EXPECT_EQ(e.ExcludeFiltersPanel->Caption(), u"Exclude filters (0)");
    })));
    const kelbo::TBudget b = Stored(id);
    EXPECT_EQ(b.name, u"New");
    EXPECT_EQ(b.comment, u"Why");
    EXPECT_DOUBLE_EQ(b.amount, 1234.5);
    EXPECT_EQ(b.currencyId, eur);
    EXPECT_EQ(b.periodKind, kelbo::bpNone);
    EXPECT_EQ(b.hasStart, 0);
    EXPECT_EQ(b.hasEnd, 1);
    EXPECT_EQ(b.endDay, Day(9, 30));
    EXPECT_EQ(b.countIncomes, 1);
    EXPECT_EQ(b.includeTransfers, 1) << "stored clear, ticked in the dialog";
    EXPECT_EQ(b.excludeUncleared, 0);
    EXPECT_EQ(b.includeCustom, 1);
    EXPECT_EQ(b.excludeCustom, 0);
}

TEST_F(Editor, AnAmountThatIsNoAmountIsNeverStoredAsZero)
{
    const uint64_t id = AddBudget({.name = u"Kept", .amount = 10});
    db().ClearUndoHistory();
    const auto before = Snapshot();
    // OK with the typed text, then what the user does after the message.
    auto run = [&](const std::u16string& typed, std::function<void(TFormEditBudget&)> then) {
        vcl::hooks::AnswerMessage(vcl::mrOk);
        return Run(false, id, Ok([typed](TFormEditBudget& e) {
                       e.EdValue->SetText(typed);
                       EXPECT_NE(e.EdValue->Color(), vcl::clDefault) << "marked as typed";
                   }),
                   [then](TForm& f) { then(dynamic_cast<TFormEditBudget&>(f)); });
    };
    // "abc" and OK: the editor says so and stays; cancelled then, nothing is stored.
    EXPECT_FALSE(run(u"abc", [](TFormEditBudget& e) {
        EXPECT_NE(e.EdValue->Color(), vcl::clDefault) << "still marked";
        e.SetModalResult(vcl::mrCancel);
    }));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    // Exactly one message is shown, and it quotes the typed text.
    ASSERT_EQ(vcl::hooks::ShownMessages().size(), 1u);
    EXPECT_NE(vcl::hooks::ShownMessages()[0].Text.find(u"\"abc\""), std::u16string::npos);
    // Corrected after the message, the typed amount is stored.
    ASSERT_TRUE(run(u"1.2.3", [](TFormEditBudget& e) {
        e.EdValue->SetText(u"250.75");
        EXPECT_EQ(e.EdValue->Color(), vcl::clDefault) << "no longer marked";
        e.SetModalResult(vcl::mrOk);
    }));
    // Messages accumulate across runs, so the second run's message is at index 1 and quotes
    // "1.2.3".
    ASSERT_EQ(vcl::hooks::ShownMessages().size(), 2u);
    EXPECT_NE(vcl::hooks::ShownMessages()[1].Text.find(u"\"1.2.3\""), std::u16string::npos);
    EXPECT_DOUBLE_EQ(Stored(id).amount, 250.75);
}

TEST_F(Editor, CancelStoresNothing)
{
    const uint64_t id = AddBudget({.name = u"Kept", .filters = {Filter(kelbo::bfCategory, food)}});
    db().ClearUndoHistory();
    const auto before = Snapshot();
    EXPECT_FALSE(Run(false, id, Cancel([&](TFormEditBudget& e) {
        // Filters added and removed, the lists refilled and the name changed: none of it reaches
        // the store on Cancel.
        e.AddFilter(kelbo::bfAccount, checking);
        e.RemoveFilter(food);
        e.FillFilterLists();
        e.EdName->SetText(u"Changed");
    })));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
}

// An OK that changed nothing stores nothing, also where a day is unticked: its field
// shows another day than the one stored (an unticked day means nothing), and a new stamp
// would make the untouched budget outdo a change another window made meanwhile.
TEST_F(Editor, AnOkThatChangedNothingStoresNothingAlsoWithUntickedDays)
{
    for (const bool hasStart : {false, true}) {
        SCOPED_TRACE(hasStart ? "the start ticked" : "neither day ticked");
        kelbo::TBudget in = Make({.name = u"Fuel", .amount = 80, .hasStart = hasStart, .hasEnd = false}, eur);
        // The stored end day differs from the day the editor shows for an unticked end, while
        // hasEnd stays 0.
        in.endDay = Day(2, 3);
        db().BeginUndoStep(kelbo::ukAdd);
        const uint64_t id = db().AddBudget(in);
        db().ClearUndoHistory();
        // Both the stamp and the whole snapshot have to stay as they were after OK.
        const uint64_t stamp = Raw(id).Stamp();
        const auto before = Snapshot();
        ASSERT_TRUE(Run(false, id, Ok([](TFormEditBudget& e) { EXPECT_FALSE(e.EdEndDate->Checked()); })));
        EXPECT_EQ(Raw(id).Stamp(), stamp);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    }
}

TEST_F(Editor, CopyIsANewBudgetOfTheUserAndLeavesTheSourceAlone)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t source = AddBudget({.name = u"Source", .amount = 75, .category = household, .tags = {tagA},
                                       .filters = {Filter(kelbo::bfCategory, food),
                                                   Filter(kelbo::bfAccount, checking, kelbo::bfExclude)}});
    // The source is given to Ann with further settings set; the copy is checked below to be the
    // current user's with neither read-only nor hidden set.
    SetBudgetAccess(source, 1, 1, ann);
    db().ClearUndoHistory();
    const auto before = Snapshot();
    // OK with nothing changed stores the copy as a new entry.
    ASSERT_TRUE(Run(true, source, Ok()));
    const uint64_t copy = Latest();
    ASSERT_NE(copy, source);
    const kelbo::TBudget c = Stored(copy);
    EXPECT_EQ(c.name, u"Source");
    EXPECT_DOUBLE_EQ(c.amount, 75);
    EXPECT_EQ(c.tags.categoryId, household);
    EXPECT_EQ(c.tags.tagIds, std::vector<uint64_t>{tagA});
    EXPECT_EQ(c.filters.size(), 2u);
    EXPECT_EQ(c.Owner(), 0u) << "the current user";
    EXPECT_EQ(c.ReadOnly(), 0);
    EXPECT_EQ(c.Hidden(), 0);
    EXPECT_EQ(db().CanUndo(), kelbo::ukAdd);
    // The source's two filters plus the copy's own two.
    EXPECT_EQ(FilterCount(), 4u);
    // Removing the copy takes its own texts and filters, not the source's.
    db().BeginUndoStep(kelbo::ukDelete);
    ASSERT_TRUE(db().RemoveEntry(kelbo::kPartDirectories, copy));
    // Removing the copy restores the snapshot exactly, so nothing of the source was touched.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Editor, FilterLists)
{
    const uint64_t cafe = AddCategory(u"Cafe", kelbo::dkPayees);
    ASSERT_TRUE(Run(false, 0, Ok([&](TFormEditBudget& e) {
        // Two categories and an account in the include list.
        e.AddFilter(kelbo::bfCategory, groceries);
        e.AddFilter(kelbo::bfAccount, checking);
        e.AddFilter(kelbo::bfCategory, food);
        e.AddFilter(kelbo::bfCategory, 0); // nothing
        e.FillFilterLists();
        // Rows are grouped under kind headers ending in a colon and sorted by name within a kind,
        // so Food comes before Groceries though added after it; kinds without filters keep their
        // placeholder.
        EXPECT_EQ(Captions(e.IncludeEntries()),
                  (std::vector<std::u16string>{u"Accounts:", u"Checking", u"Categories:", u"Food", u"Groceries",
                                               u"~Family members: all", u"~Payee: all", u"~Projects: all",
                                               u"~Tags: all"}));
        // Five: the three filters plus Transfers and Loans.
        EXPECT_EQ(e.IncludeFiltersPanel->Caption(), u"Include filters (5)");

        // The same account added through the exclude list moves there.
        vcl::hooks::PickPopupItem(u"BtExcAccount");
        vcl::hooks::PickPopupItem(u"Account_Item" + rtl::UIntToText(checking));
        // With kind and entry picked, the click adds Checking as an exclude filter and drops its
        // include filter, so the counts become 4 and 1 and three filters remain.
        e.BtAddExcludeFilterClick();
        EXPECT_EQ(e.NewFilterMode(), kelbo::bfExclude);
        EXPECT_EQ(Captions(e.ExcludeEntries())[1], u"Checking");
        EXPECT_EQ(e.IncludeFiltersPanel->Caption(), u"Include filters (4)");
        EXPECT_EQ(e.ExcludeFiltersPanel->Caption(), u"Exclude filters (1)");
        EXPECT_EQ(e.Budget().filters.size(), 3u) << "one filter per entry";
        // The kind used last stays checked in the button's menu.
        EXPECT_EQ(e.AddExcludeFilterMenu->Items()->Items(0)->Checked(), true);

        // The kind chosen last: a click on the button opens its entry menu again.
        vcl::hooks::PickPopupItem(u"Account_Item" + rtl::UIntToText(euroAccount));
        e.BtAddExcludeFilterClick();
        // The euro account added beneath Checking makes eight exclude rows.
        EXPECT_EQ(e.ExcludeEntries().size(), 8u);

        // An entry that is no longer stored keeps a row without a name.
        e.AddFilter(kelbo::bfPayee, 987654321);
        e.FillExcludeFilters();
        const auto& rows = e.ExcludeEntries();
        const auto gone = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == 987654321; });
        ASSERT_NE(gone, rows.end());
        // The unknown payee's row has an empty caption and image 0.
        EXPECT_EQ(gone->caption, u"");
        EXPECT_EQ(gone->image, 0);

        // Delete with header rows selected removes only the filters.
        SelectRows(*e.IncludeFiltersList, {1, 2}); // the Categories header and Food
        e.UpdateDeleteButtons();
        EXPECT_TRUE(e.BtDelIncludeFilter->Enabled());
        e.BtDelIncludeFilterClick();
        // Food is gone while the header, being no filter, stays at row 1 with Groceries next.
        EXPECT_EQ(Captions(e.IncludeEntries())[1], u"Categories:");
        EXPECT_EQ(Captions(e.IncludeEntries())[2], u"Groceries");
        // Rows 0, 1 and 3 are now the Accounts placeholder, the Categories header and the Family
        // members placeholder, so Delete stays off.
        SelectRows(*e.IncludeFiltersList, {0, 1, 3});
        e.UpdateDeleteButtons();
        EXPECT_FALSE(e.BtDelIncludeFilter->Enabled()) << "only header rows";
        (void)cafe;
    })));
    const kelbo::TBudget b = Stored(Latest());
    EXPECT_EQ(b.filters.size(), 3u) << "groceries, checking and the euro wallet: a gone entry is dropped";
}

// The filter lists draw their rows themselves; a filter's text is its entry's name (a
// kind's header row has none), so letters typed into a list select a filter as in
// every desktop list: the first after the row selected that begins with the letter;
// the delete button then removes the filter picked, and OK stores the rest. On the
// desktop, with real keys and clicks into the shown editor (a fresh editor each time:
// the list remembers the letters typed within the desktop's interval).
TEST_F(Editor, OnTheDesktopTypedLettersSelectAFilter)
{
    GetSettingsStorage().WriteInteger(u"EditBudget", u"RightPanelVisible", 1); // the filters are in view
    const struct {
        const char* what;
        const char16_t* typed;
        std::vector<uint64_t> kept; // the stored filters' entries
    } cases[] = {
        {"g", u"g", {checking, food, home}},
        {"c: the account, not the header of the categories", u"c", {food, groceries, home}},
        {"H, with the shift key", u"H", {checking, food, groceries}},
        {"a letter no filter begins with: the header clicked stays, nothing to delete", u"x",
         {checking, food, groceries, home}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> items;
        // A fresh editor each case with three category filters and one account; the list's texts
        // are read before it is shown.
        ASSERT_TRUE(Run(false, 0, Ok([&](TFormEditBudget& e) {
            for (const uint64_t category : {food, groceries, home})
                e.AddFilter(kelbo::bfCategory, category);
            e.AddFilter(kelbo::bfAccount, checking);
            e.FillFilterLists();
            vcl::TListBox& list = *e.IncludeFiltersList;
            for (int i = 0; i < list.Items().Count(); ++i)
                items.push_back(list.Items().Get(i));
            vcl::hooks::TDesktopSession desktop;
            ASSERT_TRUE(vcl::hooks::ShowOnDesktop(e, testing_support::kGuardMs));
            // A click on the header row focuses the list and selects row 0, from where the typed
            // letter searches onwards.
            const vcl::TRect header = list.ItemRect(0);
            vcl::hooks::DesktopClick(list, header.Left + 40, (header.Top + header.Bottom) / 2);
            ASSERT_TRUE(testing_support::PumpUntil(vcl::hooks::ProcessDesktopEvents,
                                                   [&] { return list.Focused() && list.Selected(0); }));
            // "g" reaches Groceries, "c" reaches Checking since headers have no text, "H" reaches
            // Home, and "x" matches nothing, leaving the header selected.
            vcl::hooks::DesktopType(c.typed);
            vcl::hooks::ProcessDesktopEvents();
            vcl::TButton& del = *e.BtDelIncludeFilter;
            // Delete is enabled only when a filter row got selected, which is exactly the cases
            // expected to keep three filters.
            EXPECT_EQ(del.Enabled(), c.kept.size() == 3) << "a filter is selected";
            if (del.Enabled()) {
                vcl::hooks::DesktopClick(del, del.Width() / 2, del.Height() / 2);
                // After the click the answer waits until the editor's own budget holds three
                // filters before OK.
                ASSERT_TRUE(testing_support::PumpUntil(vcl::hooks::ProcessDesktopEvents,
                                                       [&] { return e.Budget().filters.size() == 3; }));
            }
        })));
        // Header and placeholder rows carry no text; only filters show their entries' names.
        EXPECT_EQ(items, (std::vector<std::u16string>{u"", u"Checking", u"", u"Food", u"Groceries", u"Home", u"",
                                                      u"", u"", u""}))
            << "the filters carry their entries' names";
        std::vector<uint64_t> kept;
        for (const kelbo::TBudgetFilter& f : Stored(Latest()).filters)
            kept.push_back(f.entryId);
        // Both lists are sorted so the comparison ignores the stored order.
        std::sort(kept.begin(), kept.end());
        std::vector<uint64_t> expected = c.kept;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept, expected);
    }
}

TEST_F(Editor, PickerItemsOfTheEntryMenus)
{
    ASSERT_TRUE(Run(false, 0, Ok([&](TFormEditBudget& e) {
        // Cancelled: nothing added, but the menu is built again.
        vcl::hooks::PickPopupItem(u"BtIncCategory");
        // Picking the root item opens the picker, answered with Cancel here.
        vcl::hooks::PickPopupItem(u"CatMenu_Root" + rtl::UIntToText(kelbo::dkTransaction));
        vcl::hooks::AnswerModal([](TForm& f) { f.SetModalResult(vcl::mrCancel); });
        e.BtAddIncludeFilterClick();
        EXPECT_TRUE(e.Budget().filters.empty());
        EXPECT_GT(e.CategoryMenu->Items()->Count(), 0);
        // Three entries chosen in the picker, added in its order.
        vcl::hooks::PickPopupItem(u"CatMenu_Root" + rtl::UIntToText(kelbo::dkTransaction));
        // Food, groceries and salary are selected in the picker of transaction categories; OK adds
        // each as an include category filter.
        vcl::hooks::AnswerModal([&](TForm& f) {
            TFrameCategories& tree = *dynamic_cast<TFormSelectType&>(f).FrameCategories1;
            EXPECT_EQ(tree.Kind(), static_cast<uint64_t>(kelbo::dkTransaction));
            tree.CategoriesTree->ClearSelection();
            for (uint64_t id : {food, groceries, salary})
                tree.CategoriesTree->SetSelected(tree.FindRow(id)->node, true);
            f.SetModalResult(vcl::mrOk);
        });
        e.BtAddIncludeFilterClick();
        ASSERT_EQ(e.Budget().filters.size(), 3u);
        for (const kelbo::TBudgetFilter& f : e.Budget().filters) {
            EXPECT_EQ(f.kind, kelbo::bfCategory);
            EXPECT_EQ(f.mode, kelbo::bfInclude);
        }
        // An entry of the menu itself.
        vcl::hooks::PickPopupItem(u"BtIncPayee");
        // A payee chosen straight from the drop-down menu is added without a picker.
        vcl::hooks::PickPopupItem(u"CatMenu_Item" + rtl::UIntToText(shop));
        e.BtAddIncludeFilter->DropDown();
        EXPECT_EQ(e.Budget().filters.back().entryId, shop);
    })));
}

TEST_F(Editor, ReadOnlyClassificationLocksTheDialog)
{
    const uint64_t carl = AddUser(u"Carl");
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t locked = AddBudget({.name = u"Locked", .category = leisure});
    const uint64_t free = AddBudget({.name = u"Free", .category = household});
    SetBudgetAccess(locked, 0, 0, ann);
    SetBudgetAccess(free, 0, 0, ann);
    // Locking Leisure for others makes Locked read-only for Ann through its category.
    LockForOthers(leisure, carl);
    db().SetCurrentUser(ann);
    db().ClearUndoHistory();
    // The access frame marks Locked's dialog locked and keeps OK off.
    EXPECT_FALSE(Run(false, locked, Cancel([](TFormEditBudget& e) {
        EXPECT_TRUE(e.FrameAccessRestrictions1->Locked());
        EXPECT_FALSE(e.FrameAccessRestrictions1->BtOk->Enabled());
    })));
    EXPECT_FALSE(Run(false, free, Cancel([&](TFormEditBudget& e) {
        // Messages are drained so the posted refresh runs before OK's state is read, here and
        // after each category change.
        vcl::hooks::DrainMessages();
        EXPECT_TRUE(e.FrameAccessRestrictions1->BtOk->Enabled());
        e.CategorySelector->CategoryId = leisure;
        e.CategorySelector->Update();
        vcl::hooks::DrainMessages();
        EXPECT_FALSE(e.FrameAccessRestrictions1->BtOk->Enabled()) << "a read-only category chosen";
        EXPECT_EQ(e.Budget().tags.categoryId, leisure);
        e.CategorySelector->CategoryId = household;
        e.CategorySelector->Update();
        vcl::hooks::DrainMessages();
        EXPECT_TRUE(e.FrameAccessRestrictions1->BtOk->Enabled());
    })));
}

TEST_F(Editor, AReadOnlyCategoryChosenJustBeforeOkIsNotStored)
{
    const uint64_t carl = AddUser(u"Carl");
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t id = AddBudget({.name = u"Free", .category = household});
    SetBudgetAccess(id, 0, 0, ann);
    LockForOthers(leisure, carl);
    db().SetCurrentUser(ann);
    db().ClearUndoHistory();
    const auto before = Snapshot();
    // Two messages answered, one for each run below.
    vcl::hooks::AnswerMessage(vcl::mrOk);
    vcl::hooks::AnswerMessage(vcl::mrOk);
    // The category is chosen and OK pressed before the posted refresh switches OK off.
    const auto chooseAndOk = [&](TForm& f) {
        auto& e = dynamic_cast<TFormEditBudget&>(f);
        vcl::hooks::DrainMessages();
        e.CategorySelector->CategoryId = leisure;
        e.CategorySelector->Update();
        f.SetModalResult(vcl::mrOk);
    };
    // Both an existing budget and a new one are refused.
    EXPECT_FALSE(Run(false, id, chooseAndOk));
    EXPECT_FALSE(Run(false, 0, chooseAndOk));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone) << "no step left behind";
    ASSERT_EQ(vcl::hooks::ShownMessages().size(), 2u);
    EXPECT_EQ(vcl::hooks::ShownMessages()[1].Text, u"The entry could not be stored: it is read-only for you.");
}

TEST_F(Editor, RefusedStoreIsTakenBackAndSaid)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t carl = AddUser(u"Carl");
    const uint64_t id = AddBudget({.name = u"Shared"});
    SetBudgetAccess(id, 0, 0, ann);
    db().SetCurrentUser(ann);
    db().ClearUndoHistory();
    // Captures the store right after Carl's change, the state the refused store has to go back to.
    std::map<std::pair<int, uint64_t>, std::vector<uint8_t>> meanwhile;
    size_t steps = 0;
    vcl::hooks::AnswerMessage(vcl::mrOk);
    EXPECT_FALSE(Run(false, id, Ok([&](TFormEditBudget& e) {
        e.EdName->SetText(u"Mine now");
        // Meanwhile it became another user's read-only budget.
        SetBudgetAccess(id, 1, 0, carl);
        meanwhile = Snapshot();
        // The undo history's length at that moment, so the refused step can be shown to be gone.
        steps = db().UndoHistory().size();
    })));
    EXPECT_EQ(Snapshot(), meanwhile);
    EXPECT_EQ(db().UndoHistory().size(), steps) << "the refused step is gone";
    ASSERT_EQ(vcl::hooks::ShownMessages().size(), 1u);
    EXPECT_EQ(vcl::hooks::ShownMessages()[0].Text, u"The entry could not be stored: it is read-only for you.");
}

TEST_F(Editor, CurrencyNotShownIsKeptUnlessAnotherIsChosen)
{
    // EUR is marked not shown and stored again as an edit step.
    kelbo::TCurrency c;
    kelbo::LoadStoredCopy(db(), eur, kelbo::kCurrencyCode, kelbo::kPartDirectories, c);
    c.shown = 0;
    db().BeginUndoStep(kelbo::ukEdit);
    std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TCurrency>(c);
    db().StoreEntry(e, kelbo::CurrentStamp());
    const uint64_t id = AddBudget({.name = u"Euro", .amount = 5, .currency = eur});
    // The budget's own currency still shows although hidden elsewhere, and is kept after OK.
    ASSERT_TRUE(Run(false, id, Ok([](TFormEditBudget& e) { EXPECT_EQ(e.CBCurrency->Text(), u"EUR"); })));
    EXPECT_EQ(Stored(id).currencyId, eur);
    // Choosing another currency stores it.
    ASSERT_TRUE(Run(false, id, Ok([](TFormEditBudget& e) {
        for (int i = 0; i < e.CBCurrency->Items().Count(); ++i)
            if (e.CBCurrency->Items().Get(i) == u"USD")
                vcl::hooks::ChooseItem(*e.CBCurrency, i);
    })));
    EXPECT_EQ(Stored(id).currencyId, usd);
}

TEST_F(Editor, NoCurrencyShowsNothing)
{
    std::vector<kelbo::TCurrency> all;
    db().GetCurrencies(all, false);
    // Every currency is removed, each in its own delete step, before the history is cleared.
    for (const kelbo::TCurrency& c : all) {
        db().BeginUndoStep(kelbo::ukDelete);
        db().RemoveEntry(kelbo::kPartDirectories, c.Id());
    }
    db().ClearUndoHistory();
    host = new TForm(nullptr);
    vcl::TObjectPtr<TFormEditBudget> editor(new TFormEditBudget(host));
    EXPECT_FALSE(editor->Execute(false, 0)) << "no window (an unanswered one would fail the test)";
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
}

TEST_F(Editor, NoCurrencyMarkedShownShowsNothing)
{
    const uint64_t id = AddBudget({.name = u"Euro", .amount = 5, .currency = eur});
    std::vector<kelbo::TCurrency> all;
    db().GetCurrencies(all, true);
    for (kelbo::TCurrency c : all) {
        c.shown = 0; // kept, but hidden everywhere
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TCurrency>(c);
        db().StoreEntry(e, kelbo::CurrentStamp());
    }
    db().ClearUndoHistory();
    const auto before = Snapshot();
    host = new TForm(nullptr);
    // Both a new budget and an existing one.
    for (uint64_t edited : {uint64_t(0), id}) {
        SCOPED_TRACE(edited);
        vcl::TObjectPtr<TFormEditBudget> editor(new TFormEditBudget(host));
        EXPECT_FALSE(editor->Execute(false, edited)) << "no window (an unanswered one would fail the test)";
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
}

TEST_F(Editor, WeekParityFollowsTheTwoWeekPeriods)
{
    // 2 January 2023: the year's week index restarts there, the two-week periods do not.
    struct Case {
        int year, month, day;
        uint8_t firstDayOfWeek;
    };
    const Case cases[] = {{2023, 1, 2, 0}, {2024, 3, 15, 0}, {2024, 3, 18, 0}, {2025, 1, 1, 6}, {1970, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        // The clock is set to each date and the week's first day applied before the bounds are
        // computed.
        time.Clock().Set(c.year, c.month, c.day, 10, 0, 0);
        db().SetFirstDayOfWeek(c.firstDayOfWeek);
        kelbo::TBudget odd;
        odd.periodKind = kelbo::bpTwoWeeksOdd;
        odd.firstDayOfWeek = c.firstDayOfWeek;
        kelbo::ADate start, end;
        // The odd two-week period around today starts at `start`; today falls in its first seven
        // days exactly when the current week is odd.
        odd.ComputePeriodBounds(ADate::Today(), start, end);
        const bool oddWeek = ADate::Today().value - start.value < 7;
        EXPECT_FALSE(Run(false, 0, Cancel([&](TFormEditBudget& e) {
            EXPECT_EQ(e.WeekParityText(), oddWeek ? u"Current week is odd" : u"Current week is even");
            // A two-week kind shows the parity as the interval's hint; a weekly one shows no hint.
            vcl::hooks::ChooseItem(*e.CBInterval, kelbo::bpTwoWeeksEven);
            EXPECT_TRUE(e.CBInterval->ShowHint());
            EXPECT_EQ(e.CBInterval->Hint(), e.WeekParityText());
            vcl::hooks::ChooseItem(*e.CBInterval, kelbo::bpWeek);
            EXPECT_FALSE(e.CBInterval->ShowHint());
        })));
    }
    time.Clock().Set(2023, 1, 2, 10, 0, 0);
    db().SetFirstDayOfWeek(0);
    EXPECT_EQ(ADate::Today().WeekOfYear() % 2, 1) << "the year's own count would say even";
}

TEST_F(Editor, CalculatorOfTheAmount)
{
    std::vector<char16_t> keys;
    // The stub records each key and doubles the value plus 0.5, so 10 becomes 20.5 and 3 becomes
    // 6.5.
    AccountEditorServices().calculator = [&](vcl::TForm*, double& value, char16_t key) {
        keys.push_back(key);
        value = value * 2 + 0.5;
        return true;
    };
    const uint64_t id = AddBudget({.name = u"Calc", .amount = 10, .currency = eur});
    ASSERT_TRUE(Run(false, id, Ok([&](TFormEditBudget& e) {
        char16_t key = u'+';
        // The '+' key opens the calculator on the current amount and is swallowed.
        e.EdValueKeyPress(key);
        EXPECT_EQ(key, 0) << "the operator is not typed";
        EXPECT_EQ(e.EdValue->Text(), u"20.50");
        e.EdValue->SetText(u"");
        key = u'-';
        // On an empty field '-' is left to be typed, and the calculator is not called.
        e.EdValueKeyPress(key);
        EXPECT_EQ(key, u'-') << "a minus sign at the start is typed";
        e.EdValue->SetText(u"3");
        // The button calls the calculator with key 0, as the recorded keys show.
        e.BtCalcClick();
        EXPECT_EQ(e.EdValue->Text(), u"6.50");
    })));
    // Reset so nothing later uses the stub.
    AccountEditorServices().calculator = nullptr;
    EXPECT_EQ(keys, (std::vector<char16_t>{u'+', 0}));
    EXPECT_DOUBLE_EQ(Stored(id).amount, 6.5);
}

TEST_F(Editor, WindowSettingsAndTheSidePanel)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // A stored width of 10 lies below the minimum.
    settings.WriteInteger(u"EditBudget", u"RightPanelVisible", 1);
    settings.WriteInteger(u"EditBudget", u"RightPanelWidth", 333);
    settings.WriteInteger(u"EditBudget", u"WindowWidth", 10);
    Run(false, 0, Cancel([](TFormEditBudget& e) {
        EXPECT_GE(e.Width(), TFormEditBudget::kMinWidth);
        EXPECT_TRUE(e.RightPanelShown());
        EXPECT_TRUE(e.FiltersPanel->Visible());
        EXPECT_TRUE(e.BtExSettings->Down());
        EXPECT_EQ(e.FiltersPanel->Width(), 333);
        // Of the three sections only the include filters are open.
        EXPECT_TRUE(e.CategoriesPanel->Collapsed());
        EXPECT_FALSE(e.IncludeFiltersPanel->Collapsed());
        EXPECT_TRUE(e.ExcludeFiltersPanel->Collapsed());
        e.ExcludeFiltersPanel->SetCollapsed(false);
        EXPECT_TRUE(e.IncludeFiltersPanel->Collapsed()) << "one section open at a time";
        // Hiding the panel reads back as RightPanelVisible 0 after the run.
        e.BtExSettings->Click();
        EXPECT_FALSE(e.FiltersPanel->Visible());
        // Closed maximised: the flag is stored, and the width setting keeps its earlier 10.
        e.SetWindowState(vcl::TWindowState::wsMaximized);
    }));
    EXPECT_EQ(settings.ReadInteger(u"EditBudget", u"RightPanelVisible", -1), 0);
    EXPECT_EQ(settings.ReadInteger(u"EditBudget", u"WindowMaximized", -1), 1);
    EXPECT_EQ(settings.ReadInteger(u"EditBudget", u"WindowWidth", -1), 10) << "kept while maximised";
}

} // namespace
