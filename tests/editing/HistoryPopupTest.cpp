// The description's history pop-up and the editor's fillers: what a typed text pops
// up (17 entries and "...", then everything), what chooses what, that the frame's own
// fills and a replaced or stale search show nothing, that typing goes on into the
// edit while the pop-up is open; the merge rule of every filler, the quick entries'
// slots, the History menu, and pictures of the editor with its pop-up.
#include "editing/EditorFields.h"
#include "editing/TransactionForm.h"
#include "listview/SmallControls.h"
#include "platform/rtl/Text.h"
#include "shell/WindowMessages.h"
#include "tests/editing/EditingFixture.h"
#include "tests/support/Waits.h"

#include <mutex>

using namespace vcl;
using kelbo::ADate;
using kelbo::TScheduledTransaction;
using kelbo::TTransaction;
using Frame = TTransactionBasicSettingsFrame;

namespace {

class HistoryPopupTest : public editing_test::EditingTest {
protected:
    uint64_t cash = 0, bank = 0;
    uint64_t food = 0, bakery = 0, salary = 0, gifts = 0, anna = 0, shell = 0, house = 0, red = 0;
    Frame* frame = nullptr;

    void SetUp() override
    {
        EditingTest::SetUp();
        InstallEditorServices();
        TSearchHistoryThread::PauseMs = 0;
        cash = Account(u"Cash");
        bank = Account(u"Bank");
        food = Category(u"Food", kelbo::dkExpense, 12);
        bakery = Category(u"Bakery", food);
        salary = Category(u"Salary", kelbo::dkIncome);
        gifts = Category(u"Gifts", kelbo::dkTransaction);
        anna = Category(u"Anna", kelbo::dkFamilyMembers);
        shell = Category(u"Shell", kelbo::dkPayees);
        house = Category(u"House", kelbo::dkProjects);
        red = Category(u"Red", kelbo::dkTags);
    }
    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        EditingTest::TearDown();
    }
    TTransaction Make(uint64_t source, uint64_t target, double amount, const std::u16string& text,
                      uint64_t category = 0)
    {
        TTransaction t;
        t.sourceAccountId = source;
        t.targetAccountId = target;
        t.sourceAmount = source ? amount : 0;
        t.targetAmount = target ? amount : 0;
        t.description = text;
        t.tags.categoryId = category;
        t.date = ADate::FromYmd(2024, 2, 1);
        return t;
    }
    uint64_t Add(uint64_t source, uint64_t target, double amount, const std::u16string& text, uint64_t category = 0)
    {
        return AddTransaction(Make(source, target, amount, text, category));
    }
    // The lists rebuilt, as an editor's preparation does.
    void Load()
    {
        StartHistoryLoader(*db);
        Settle();
    }
    // Every worker ended and its result handled.
    static void Settle()
    {
        ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
        hooks::DrainMessages();
    }
    void NewFrame(const TTransaction& t)
    {
        delete frame;
        host->SetBounds(0, 0, 460, 560);
        frame = new Frame(host);
        frame->SetParent(host);
        frame->SetAlign(TAlign::alClient);
        frame->Init(host->Handle());
        frame->SetTransaction(t);
        // The user types into the description: its list shows only while it has the focus.
        host->SetActiveControl(frame->EdDescription);
        host->Take();
    }
    std::vector<std::u16string> Names() const
    {
        std::vector<std::u16string> names;
        TMenuItem* root = frame->QuickExpensesMenu->Items();
        for (int i = 0; i < root->Count(); ++i)
            names.push_back(root->Items(i)->Name());
        return names;
    }
    std::vector<std::u16string> Captions() const
    {
        std::vector<std::u16string> captions;
        TMenuItem* root = frame->QuickExpensesMenu->Items();
        for (int i = 0; i < root->Count(); ++i)
            captions.push_back(root->Items(i)->IsLine() ? u"-" + root->Items(i)->Hint() : root->Items(i)->Caption());
        return captions;
    }
};

TEST_F(HistoryPopupTest, SeventeenEntriesThenEverythingAfterTheMoreItem)
{
    for (int i = 1; i <= 20; ++i)
        Add(cash, 0, i, u"Item " + rtl::IntToText(100 + i), food);
    const uint64_t items = Category(u"Items", kelbo::dkExpense);
    Load();
    NewFrame(Make(cash, 0, 0, u""));

    // The first pop-up: 17 descriptions and "..." (the group after them is cut).
    hooks::PickPopupItem(u"QExpence_More");
    // "..." searches the same text again and shows everything.
    hooks::PickPopupItem(u"");
    frame->EdDescription->SetText(u"item");
    Settle(); // the first pop-up, then the search of "..."
    Settle(); // its pop-up
    std::vector<std::u16string> names = Names();
    ASSERT_EQ(names.size(), 22u) << "20 descriptions, the title and the category";
    EXPECT_EQ(names.front(), u"QExpence_0");
    EXPECT_EQ(names.back(), u"QExpence_21");
    EXPECT_EQ(Captions()[20], u"-Categories");
    EXPECT_EQ(Captions()[21], u"Items");
    EXPECT_EQ(frame->HistoryEntryIds[21], items);
    EXPECT_FALSE(frame->ShowAllHistory) << "the next pop-up is limited again";
    EXPECT_EQ(frame->SearchCount, 2);

    // Seventeen entries and a title: the title after the 17th is replaced by "...".
    hooks::PickPopupItem(u"");
    frame->EdDescription->SetText(u"items");
    Settle();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"QExpence_0", u"QExpence_1"}))
        << "'items' matches only the category";
}

TEST_F(HistoryPopupTest, TitlesDoNotCountTowardsTheSeventeen)
{
    for (int i = 1; i <= 16; ++i)
        Add(cash, 0, i, u"Thing " + rtl::IntToText(100 + i));
    Category(u"Things", kelbo::dkExpense);
    Category(u"Thingy", kelbo::dkPayees);
    Load();
    NewFrame(Make(cash, 0, 0, u""));
    hooks::PickPopupItem(u"");
    frame->EdDescription->SetText(u"thing");
    Settle();
    // 16 descriptions, the categories title, "Things" (the 17th entry); then the payees'
    // title is replaced by "...".
    const std::vector<std::u16string> names = Names();
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(Captions()[16], u"-Categories");
    EXPECT_EQ(Captions()[17], u"Things");
    EXPECT_EQ(names[18], u"QExpence_More");
    EXPECT_EQ(Captions()[18], u"...");
}

TEST_F(HistoryPopupTest, WhatStartsASearchAndWhatShowsNothing)
{
    Add(cash, 0, 3, u"Bread", bakery);
    Add(cash, 0, 3, u"Bagel");
    Add(0, cash, 900, u"Bonus", salary);
    Add(cash, bank, 50, u"Bank transfer");
    Load();

    // The frame's own fill starts no search.
    NewFrame(Make(cash, 0, 3, u"Bread"));
    EXPECT_EQ(frame->SearchCount, 0);
    EXPECT_EQ(frame->SearchThread(), nullptr);

    // Deleting the text back to empty stops the running search and shows nothing.
    TSearchHistoryThread::PauseMs = 60 * 60 * 1000;
    frame->EdDescription->SetText(u"B");
    EXPECT_NE(frame->SearchThread(), nullptr);
    frame->EdDescription->SetText(u"");
    EXPECT_EQ(frame->SearchThread(), nullptr);
    Settle();
    TSearchHistoryThread::PauseMs = 0;

    // The Down key and the right button list the kind's history, without groups, even
    // with text in the edit; an expense form is offered expenses only.
    frame->EdDescription->SetText(u"Bre");
    hooks::PickPopupItem(u""); // the pop-up of "Bre"
    hooks::PickPopupItem(u""); // the whole history
    Settle();
    hooks::PressKey(*frame->EdDescription, VK_DOWN);
    Settle();
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Bagel", u"Bread"}));
    hooks::PickPopupItem(u"");
    frame->EdDescription->ClickRightButton();
    Settle();
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Bagel", u"Bread"}));
    EXPECT_EQ(frame->QuickExpensesMenu->Items()->Items(1)->Hint(), u"Bakery");

    // An income form is offered incomes; a transfer form transfers.
    NewFrame(Make(0, cash, 0, u""));
    hooks::PickPopupItem(u"");
    frame->EdDescription->ClickRightButton();
    Settle();
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Bonus"}));
    NewFrame(Make(cash, bank, 0, u""));
    hooks::PickPopupItem(u"");
    frame->EdDescription->ClickRightButton();
    Settle();
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Bank transfer"}));

    // With a category chosen, only descriptions below it.
    NewFrame(Make(cash, 0, 0, u""));
    frame->SetCategoryId(food);
    hooks::PickPopupItem(u"");
    frame->EdDescription->ClickRightButton();
    Settle();
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Bread"}));
}

TEST_F(HistoryPopupTest, OnlyTheCurrentSearchIsShown)
{
    Add(cash, 0, 3, u"Bread");
    Add(cash, 0, 3, u"Bagel");
    Load();
    NewFrame(Make(cash, 0, 0, u""));
    // Typing: each letter replaces the search of the one before; one pop-up only. The
    // searches wait for the history lock until the typing is done.
    hooks::PickPopupItem(u"");
    {
        std::lock_guard<std::mutex> busy(HistoryLock());
        hooks::TypeText(*frame->EdDescription, u"bre");
    }
    Settle();
    EXPECT_EQ(frame->SearchCount, 3);
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Bread"}));

    // A search that is not the frame's current one shows nothing, even when its end
    // reaches the frame (a result queued before it was replaced).
    TSearchHistoryThread stale(*db, u"b", 99, 0, cash, 0);
    stale.Start();
    stale.WaitFor();
    ASSERT_EQ(stale.Result().size(), 4u); // Bagel, Bread, the categories' title, Bakery
    frame->ShowHistory(stale); // no pop-up: none is answered
    TSearchHistoryThread::PauseMs = 60 * 60 * 1000;
    frame->EdDescription->SetText(u"br"); // a current search that has not ended
    ASSERT_NE(frame->SearchThread(), nullptr);
    frame->ShowHistory(stale);
    EXPECT_NE(frame->SearchThread(), nullptr) << "still waiting for its own result";
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Bread"}));
    frame->CancelSearch();
}

TEST_F(HistoryPopupTest, TypingGoesOnIntoTheEditWhileThePopUpIsOpen)
{
    Add(cash, 0, 3, u"Bread");
    Add(cash, 0, 3, u"Brie");
    Load();
    NewFrame(Make(cash, 0, 0, u""));
    host->SetActiveControl(frame->EdDescription);
    hooks::TypeIntoPopupMenu(u"i"); // the pop-up of "Br" closes; "i" goes to the edit
    hooks::PickPopupItem(u"");     // the pop-up of "Bri"
    frame->EdDescription->SetText(u"Br");
    frame->EdDescription->SetSelStart(2);
    Settle();
    Settle();
    EXPECT_EQ(frame->EdDescription->Text(), u"Bri");
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Brie"}));
    EXPECT_EQ(PopupListEx()->TrackedMenu, nullptr) << "no menu is tracked once it closed";
}

TEST_F(HistoryPopupTest, AClickBesideThePopUpReachesTheControlClicked)
{
    Add(cash, 0, 3, u"Bread");
    Load();
    NewFrame(Make(cash, 0, 0, u""));
    int presses = 0;
    frame->EdAmount->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
    // While the pop-up of "Br" is open the user clicks into the amount: the pop-up
    // closes and the click reaches the amount (as a completer's list lets it), so what
    // is typed next goes there, not into the description.
    hooks::ClickOutsidePopupMenu(*frame->EdAmount, 10, 5);
    frame->EdDescription->SetText(u"Br");
    Settle();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(frame->EdDescription->Text(), u"Br") << "the description keeps what was typed";
}

// The same on the desktop's own path: the window shown, the pop-up running its own
// loop, the clicks and the keys sent through the window system. The click beside the
// pop-up lands as a click into the amount lands without one: the amount takes the
// focus (and selects its text), so what is typed next goes into the amount, not on
// into the description ("Br61").
TEST_F(HistoryPopupTest, OnTheDesktopAClickBesideThePopUpGoesIntoTheFieldClicked)
{
    Add(cash, 0, 3, u"Bread");
    Load();
    NewFrame(Make(cash, 0, 0, u""));
    hooks::TDesktopSession desktop;
    ASSERT_TRUE(hooks::ShowOnDesktop(*host, testing_support::kGuardMs));
    TButtonedEdit& amount = *frame->EdAmount;
    const auto pump = [] { hooks::ProcessDesktopEvents(); };
    // Without a pop-up: the click into the amount and "61" typed.
    hooks::DesktopClick(amount, amount.Width() / 2, amount.Height() / 2);
    ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return amount.Focused() && amount.SelLength() > 0; }));
    hooks::DesktopType(u"61");
    pump();
    ASSERT_EQ(amount.Text(), u"61");
    amount.SetText(u"0.00");

    hooks::DesktopClick(*frame->EdDescription, 10, 5);
    ASSERT_TRUE(frame->EdDescription->Focused());
    hooks::DesktopClickWhenMenuShows(amount, amount.Width() / 2, amount.Height() / 2);
    hooks::DesktopType(u"Br");
    ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return amount.Focused() && amount.SelLength() > 0; }));
    hooks::DesktopType(u"61");
    pump();
    EXPECT_EQ(frame->EdDescription->Text(), u"Br");
    EXPECT_EQ(amount.Text(), u"61");
    Settle();
}

// The same as the split editor's: with the list of earlier descriptions open, Tab and
// Shift+Tab leave the description as they do without the list, so what is typed next
// goes into the field they reach; Escape closes the list and Enter walks into it, the
// focus staying in the description. None of them chooses an entry.
TEST_F(HistoryPopupTest, OnTheDesktopTabLeavesTheDescriptionWithTheListOpen)
{
    Add(cash, 0, 3, u"Milk");
    Load();
    for (const editing_test::ListKeyCase& k : editing_test::kListKeyCases) {
        SCOPED_TRACE(k.name);
        NewFrame(Make(cash, 0, 0, u""));
        hooks::TDesktopSession desktop;
        ASSERT_TRUE(hooks::ShowOnDesktop(*host, testing_support::kGuardMs));
        TButtonedEdit& description = *frame->EdDescription;
        ASSERT_TRUE(DesktopClickInto(description));
        hooks::DesktopKey(k.key, k.shift);
        DesktopPump();
        TWinControl* const without = k.leaves ? host->FocusedControl() : &description;
        ASSERT_NE(without, nullptr);

        ASSERT_TRUE(DesktopClickInto(description));
        bool leftOpen = false;
        ASSERT_TRUE(DesktopKeyIntoList(*host, *frame->QuickExpensesMenu, u"Milk", k.key, k.shift, leftOpen));
        EXPECT_EQ(leftOpen, k.leftOpen);
        EXPECT_EQ(host->FocusedControl(), without);
        hooks::DesktopType(u"4");
        DesktopPump();
        EXPECT_EQ(description.Text(), k.leaves ? u"Milk" : u"Milk4");
        EXPECT_EQ(frame->ChosenEntryId, 0u) << "no earlier entry chosen";
        Settle();
    }
}

TEST_F(HistoryPopupTest, ChoosingADescriptionOrAnEntry)
{
    const uint64_t bread = Add(cash, 0, 3, u"Bread", bakery);
    Load();
    NewFrame(Make(cash, 0, 0, u""));
    // An earlier description: its entry goes to the editor.
    hooks::PickPopupItem(u"QExpence_0");
    frame->EdDescription->SetText(u"bre");
    Settle();
    EXPECT_EQ(frame->ChosenEntryId, bread);
    EXPECT_EQ(host->Take(), (std::vector<testing_support::TRecordingHost::Msg>{{UM_QUICK_EXPENSE, 0, 0}}));

    // A directory entry: the text goes, no new search starts, the entry goes to the editor.
    hooks::PickPopupItem(u"QExpence_1"); // the title, "Bakery"
    frame->EdDescription->SetText(u"ba");
    Settle();
    EXPECT_EQ(frame->ChosenEntryId, bakery);
    EXPECT_EQ(frame->EdDescription->Text(), u"");
    EXPECT_EQ(frame->SearchThread(), nullptr);
    const auto messages = host->Take();
    EXPECT_EQ(Count(messages, UM_QUICK_CATEGORY), 1);
    EXPECT_EQ(Count(messages, UM_QUICK_EXPENSE), 0);
}

TEST_F(HistoryPopupTest, AFrameThatGoesStopsItsSearch)
{
    Add(cash, 0, 3, u"Bread");
    Load();
    NewFrame(Make(cash, 0, 0, u""));
    TSearchHistoryThread::PauseMs = 60 * 60 * 1000;
    frame->EdDescription->SetText(u"b");
    const rtl::TThreadRef<TSearchHistoryThread> search = frame->SearchThread();
    ASSERT_TRUE(search);
    delete frame;
    frame = nullptr;
    ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs)) << "its pause ended at once";
    hooks::DrainMessages(); // no pop-up: it would have no answer
    EXPECT_FALSE(search);
}

// ---- The editor's fillers -----------------------------------------------------------------------

class EditorFillTest : public HistoryPopupTest {
protected:
    using Answer = std::function<void(TFormTransaction&)>;
    uint64_t NewExpense(const Answer& answer)
    {
        hooks::AnswerModal([answer](TForm& f) {
            hooks::DrainMessages();
            answer(dynamic_cast<TFormTransaction&>(f));
            if (f.ModalResult() == mrNone)
                dynamic_cast<TFormTransaction&>(f).FrameAccessRestrictions1->BtCancel->Click();
        });
        TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
        return editor->ExecuteNew(false, true, cash, ADate::FromYmd(2024, 2, 3).ToDateTime(), 0, 0);
    }
};

// On the desktop, the editor's list of earlier descriptions that comes after the user
// moved on is not shown: "Wee" Tab typed before the search of "Wee" ends leaves the
// list closed and the focus in the field Tab reached (a late list opened below the
// description and took the next keys: Down and Return filled the form from an earlier
// entry, and a Return meant as OK only walked into the list). The search waits for the
// history lock until the keys have arrived; still in the description, it shows its list.
TEST_F(EditorFillTest, OnTheDesktopAListThatComesAfterTheFocusMovedOnIsNotShown)
{
    Add(cash, 0, 12, u"Weekly groceries", food);
    for (const bool tab : {true, false}) {
        SCOPED_TRACE(tab ? "Tab" : "still in the description");
        NewExpense([&](TFormTransaction& e) {
            Settle(); // the preparation's loader
            hooks::TDesktopSession desktop;
            ASSERT_TRUE(hooks::ShowOnDesktop(e, testing_support::kGuardMs));
            TButtonedEdit& description = *e.BasicSettings->EdDescription;
            ASSERT_TRUE(DesktopClickInto(description));
            int shown = 0;
            e.BasicSettings->QuickExpensesMenu->OnPopup = [&shown](TObject*) { ++shown; };
            hooks::DesktopKeyWhenMenuShows(VK_ESCAPE);
            TWinControl* field = nullptr;
            {
                std::lock_guard<std::mutex> busy(HistoryLock());
                hooks::DesktopType(u"Wee");
                if (tab)
                    hooks::DesktopKey(VK_TAB);
                ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] {
                    field = e.FocusedControl();
                    return description.Text() == u"Wee" && field && (field == &description) != tab;
                }));
            }
            ASSERT_TRUE(rtl::TThread::WaitForAllThreads(testing_support::kGuardMs));
            DesktopPump();
            DesktopPump();
            EXPECT_EQ(shown, tab ? 0 : 1);
            EXPECT_EQ(e.FocusedControl(), field) << "the focus stays where the keys took it";
            EXPECT_EQ(description.Text(), u"Wee");
            EXPECT_EQ(e.BasicSettings->ChosenEntryId, 0u) << "no earlier entry chosen";
            e.BasicSettings->QuickExpensesMenu->OnPopup = nullptr;
        });
    }
}

TEST_F(EditorFillTest, TheMergeRuleByFieldFullAndWhatWasEntered)
{
    const uint64_t other = Account(u"Other");
    TTransaction source = Make(other, 0, 40, u"Fuel", food);
    source.comment = u"their comment";
    source.customText1 = u"their first";
    source.customText3 = u"their second";
    source.customCheck = 1;
    source.files = u"/tmp/their.pdf;";
    source.tags.familyMemberId = anna;
    source.tags.payeeId = shell;
    source.tags.projectId = house;
    source.quantity = 4;
    source.tax = 2;

    struct Case {
        bool full;
        bool entered; // the form holds the user's own values
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "full " << c.full << ", entered " << c.entered);
        NewExpense([&](TFormTransaction& e) {
            if (c.entered) {
                e.BasicSettings->EdComment->SetText(u"my comment");
                e.EdCustom1->SetText(u"my first");
                e.EdCustom2->SetText(u"my second");
                e.FileSelector->SetFileList(u"/tmp/mine.pdf;");
                kelbo::TTaggedEntry mine;
                mine.categoryId = bakery;
                mine.familyMemberId = 901;
                mine.payeeId = 902;
                mine.projectId = 903;
                e.CategorySelector->SetSelection(mine);
                e.BasicSettings->EdAmount->SetText(u"7.00");
            }
            e.BasicSettings->EdDescription->SetText(u"my text");
            e.ApplyTransaction(source, c.full);
            hooks::DrainMessages();
            const TTransaction& t = e.Transaction;
            auto expect = [&](bool fromSource, const auto& value, const auto& theirs, const auto& mine,
                              const char* field) {
                EXPECT_EQ(value, fromSource ? theirs : mine) << field;
            };
            EXPECT_EQ(t.description, u"Fuel") << "always the source's";
            EXPECT_EQ(e.BasicSettings->EdDescription->Text(), u"Fuel");
            expect(!c.entered, t.comment, source.comment, std::u16string(u"my comment"), "comment");
            expect(!c.entered, t.customText1, source.customText1, std::u16string(u"my first"), "first text");
            expect(!c.entered, t.customText3, source.customText3, std::u16string(u"my second"), "second text");
            EXPECT_EQ(t.customCheck, 1) << "always the source's";
            expect(c.full && !c.entered, t.files, source.files, std::u16string(c.entered ? u"/tmp/mine.pdf;" : u""),
                   "files");
            EXPECT_EQ(t.tags.categoryId, food) << "always the source's";
            expect(!c.entered, t.tags.familyMemberId, anna, uint64_t{901}, "family member");
            expect(!c.entered, t.tags.payeeId, shell, uint64_t{902}, "payee");
            expect(!c.entered, t.tags.projectId, house, uint64_t{903}, "project");
            expect(!c.entered, t.sourceAmount, 40.0, 7.0, "amount");
            expect(c.full, t.quantity, 4.0, 1.0, "quantity");
            expect(c.full, t.tax, 2.0, 0.0, "tax");
            expect(c.full, t.sourceAccountId, other, cash, "account");
            EXPECT_EQ(t.date, ADate::FromYmd(2024, 2, 3)) << "the date stays";
            EXPECT_EQ(e.BasicSettings->SearchThread(), nullptr) << "the fill starts no search";
        });
    }
}

TEST_F(EditorFillTest, QuickExpensesFromThePopUp)
{
    const uint64_t bread = Add(cash, 0, 3.5, u"Bread", bakery);
    TScheduledTransaction rent;
    TScheduledTransaction::AssignTransaction(rent, Make(cash, 0, 600, u"Rent", food));
    rent.rule.kind = kelbo::srMonthly;
    rent.rule.startDay = ADate::FromYmd(2024, 3, 1);
    const uint64_t rentId = Store(rent);
    (void)bread;
    NewExpense([&](TFormTransaction& e) {
        Settle(); // the preparation's loader
        e.BasicSettings->EdDescription->SetFocus(); // where the user types
        // With no amount, a schedule's amounts come too.
        hooks::PickPopupItem(u"QExpence_0");
        e.BasicSettings->EdDescription->SetText(u"ren");
        Settle();
        EXPECT_EQ(e.BasicSettings->EdDescription->Text(), u"Rent");
        EXPECT_DOUBLE_EQ(e.BasicSettings->GetSourceAmount(), 600);
        EXPECT_EQ(e.CategorySelector->CategoryId, food);
        EXPECT_EQ(e.BasicSettings->SearchThread(), nullptr) << "the fill opened no pop-up";

        // With an amount typed, the earlier transaction brings its description and
        // category and the typed amount stays. (The chosen category, Food, now narrows
        // the history: Bread lies below it.)
        e.BasicSettings->EdAmount->SetText(u"4.20");
        e.BasicSettings->EdDescription->SetFocus();
        hooks::PickPopupItem(u"QExpence_0");
        e.BasicSettings->EdDescription->SetText(u"bre");
        Settle();
        EXPECT_EQ(e.BasicSettings->EdDescription->Text(), u"Bread");
        EXPECT_EQ(e.CategorySelector->CategoryId, bakery);
        EXPECT_DOUBLE_EQ(e.BasicSettings->GetSourceAmount(), 4.2);

        // An id that names nothing (removed since the lists were loaded) changes nothing.
        const TTransaction before = e.Transaction;
        e.BasicSettings->ChosenEntryId = 987654321;
        PostMessage(e.Handle(), UM_QUICK_EXPENSE, 0, 0);
        hooks::DrainMessages();
        EXPECT_EQ(e.BasicSettings->EdDescription->Text(), u"Bread");
        EXPECT_EQ(e.CategorySelector->CategoryId, bakery);
        EXPECT_EQ(e.Transaction.description, before.description);
        EXPECT_EQ(e.Transaction.customCheck, before.customCheck);
    });
    (void)rentId;
}

TEST_F(EditorFillTest, QuickEntriesGoIntoTheirSlots)
{
    const uint64_t blue = Category(u"Blue", kelbo::dkTags);
    struct Case {
        const char* what;
        uint64_t id;
        uint8_t type;                                                 // the form's type afterwards
        std::function<bool(const kelbo::TTaggedEntry& tags)> check; // the slot that took it
    };
    const Case cases[] = {
        {"an income category switches to income", salary, Frame::kIncome,
         [&](const auto& t) { return t.categoryId == salary; }},
        {"an expense category", bakery, Frame::kExpense, [&](const auto& t) { return t.categoryId == bakery; }},
        {"a shared category keeps the type", gifts, Frame::kExpense,
         [&](const auto& t) { return t.categoryId == gifts; }},
        {"a family member", anna, Frame::kExpense, [&](const auto& t) { return t.familyMemberId == anna; }},
        {"a payee", shell, Frame::kExpense, [&](const auto& t) { return t.payeeId == shell; }},
        {"a project", house, Frame::kExpense, [&](const auto& t) { return t.projectId == house; }},
        {"a tag", blue, Frame::kExpense,
         [&](const auto& t) { return t.tagIds == std::vector<uint64_t>{red, blue}; }},
        {"a tag already chosen is not added again", red, Frame::kExpense,
         [&](const auto& t) { return t.tagIds == std::vector<uint64_t>{red}; }},
        {"an id under no root changes nothing", cash, Frame::kExpense,
         [&](const auto& t) { return t.categoryId == 0 && t.tagIds == std::vector<uint64_t>{red}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewExpense([&](TFormTransaction& e) {
            kelbo::TTaggedEntry start;
            start.tagIds = {red};
            e.CategorySelector->SetSelection(start);
            e.BasicSettings->ChosenEntryId = c.id;
            PostMessage(e.Handle(), UM_QUICK_CATEGORY, 0, 0);
            hooks::DrainMessages();
            kelbo::TTaggedEntry tags;
            e.CategorySelector->GetSelection(tags);
            EXPECT_TRUE(c.check(tags));
            EXPECT_EQ(e.BasicSettings->TransactionType, c.type);
            EXPECT_EQ(e.BtIncome->Down(), c.type == Frame::kIncome);
        });
    }
}

TEST_F(EditorFillTest, HistoryMenuOfTemplatesAndLatestTransactions)
{
    const uint64_t other = Account(u"Other");
    const uint64_t bread = Add(other, 0, 3.5, u"Bread", bakery);
    TTransaction withTax = Make(other, 0, 10, u"Wine", food);
    withTax.quantity = 2;
    withTax.tax = 1;
    const uint64_t wine = AddTransaction(withTax);
    Add(0, cash, 900, u"Bonus", salary);
    TScheduledTransaction rent;
    TScheduledTransaction::AssignTransaction(rent, Make(cash, 0, 600, u"Rent", food));
    rent.rule.kind = kelbo::srMonthly;
    rent.rule.startDay = ADate::FromYmd(2024, 3, 1);
    const uint64_t rentId = Store(rent);
    NewExpense([&](TFormTransaction& e) {
        EXPECT_TRUE(e.BtFillForm->Visible());
        hooks::PickPopupItem(u"");
        e.BtFillForm->Click();
        TMenuItem* root = e.AutoFillMenu->Items();
        ASSERT_EQ(root->Count(), 4); // Templates, the line, Bread, Wine (no income)
        EXPECT_EQ(root->Items(0)->Name(), u"Scheduler");
        EXPECT_EQ(root->Items(0)->Caption(), u"Templates");
        ASSERT_EQ(root->Items(0)->Count(), 1);
        EXPECT_EQ(root->Items(0)->Items(0)->Name(), u"QExpence_" + rtl::UIntToText(rentId));
        EXPECT_EQ(root->Items(2)->Caption(), u"Bread");
        EXPECT_EQ(root->Items(2)->Hint(), u"Bakery");
        EXPECT_EQ(e.AutoFillEntryIds.at(root->Items(2)->Tag()), bread);

        // A history entry fills the whole form: its account, quantity and tax too.
        e.BasicSettings->EdAmount->SetText(u"3.00");
        hooks::PickPopupItem(u"QExpence_" + rtl::UIntToText(wine));
        e.BtFillForm->Click();
        hooks::DrainMessages();
        EXPECT_EQ(e.BasicSettings->GetSourceAccountId(), other);
        EXPECT_DOUBLE_EQ(e.BasicSettings->GetQuantity(), 2);
        EXPECT_DOUBLE_EQ(e.BasicSettings->GetTax(), 1);
        EXPECT_EQ(e.BasicSettings->EdDescription->Text(), u"Wine");

        // A template the same way.
        hooks::PickPopupItem(u"QExpence_" + rtl::UIntToText(rentId));
        e.BtFillForm->Click();
        hooks::DrainMessages();
        EXPECT_EQ(e.BasicSettings->EdDescription->Text(), u"Rent");
        EXPECT_EQ(e.BasicSettings->GetSourceAccountId(), cash);
    });

    // An income form: no earlier income but "Bonus"; a transfer form has none at all:
    // one disabled "<none>", and no templates either.
    hooks::AnswerModal([&](TForm& f) {
        auto& e = dynamic_cast<TFormTransaction&>(f);
        hooks::DrainMessages();
        e.SetTransactionType(Frame::kTransfer);
        hooks::PickPopupItem(u"");
        e.BtFillForm->Click();
        TMenuItem* root = e.AutoFillMenu->Items();
        ASSERT_EQ(root->Count(), 1);
        EXPECT_EQ(root->Items(0)->Name(), u"QExpence_none");
        EXPECT_EQ(root->Items(0)->Caption(), u"<none>");
        EXPECT_FALSE(root->Items(0)->Enabled());
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
    TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
    editor->ExecuteNew(false, true, bank, ADate::FromYmd(2024, 2, 3).ToDateTime(), 0, 0);
    (void)editor;
}

TEST_F(EditorFillTest, EntriesHiddenFromTheUserSinceTheListsWereLoadedAreNotCopied)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t wine = Add(cash, 0, 10, u"Wine", food);
    TScheduledTransaction rent;
    TScheduledTransaction::AssignTransaction(rent, Make(cash, 0, 600, u"Rent", food));
    rent.rule.kind = kelbo::srMonthly;
    rent.rule.startDay = ADate::FromYmd(2024, 3, 1);
    const uint64_t rentId = Store(rent);
    ASSERT_TRUE(db->Login(ann));
    NewExpense([&](TFormTransaction& e) {
        Settle();
        // The History menu is built while both may be seen ...
        hooks::PickPopupItem(u"");
        e.BtFillForm->Click();
        TMenuItem* wineItem = e.AutoFillMenu->FindItem(u"QExpence_" + rtl::UIntToText(wine));
        TMenuItem* rentItem = e.AutoFillMenu->FindItem(u"QExpence_" + rtl::UIntToText(rentId));
        ASSERT_NE(wineItem, nullptr);
        ASSERT_NE(rentItem, nullptr);
        // ... then their owner, the administrator, hides them (a merge can do this).
        db->ChangeInPlace(wine, kelbo::kPartTransactions, [](kelbo::TBaseEntry& x) { x.SetAccess(0, 1, 0); });
        db->ChangeInPlace(rentId, kelbo::kPartDirectories, [](kelbo::TBaseEntry& x) { x.SetAccess(0, 1, 0); });
        e.AutoFillMenuItemClick(wineItem);
        e.AutoFillMenuItemClick2(rentItem);
        hooks::DrainMessages();
        EXPECT_EQ(e.BasicSettings->EdDescription->Text(), u"");
        EXPECT_DOUBLE_EQ(e.BasicSettings->GetSourceAmount(), 0);
        // The description search's fill likewise.
        e.BasicSettings->ChosenEntryId = wine;
        PostMessage(e.Handle(), UM_QUICK_EXPENSE, 0, 0);
        hooks::DrainMessages();
        EXPECT_EQ(e.BasicSettings->EdDescription->Text(), u"");
        EXPECT_EQ(e.CategorySelector->CategoryId, 0u);
    });
}

TEST_F(EditorFillTest, PicturesOfTheEditorWithItsPopUp)
{
    Add(cash, 0, 3.5, u"Bread", bakery);
    Add(cash, 0, 4.2, u"Brioche", bakery);
    Add(cash, 0, 12, u"Bread and butter", food);
    Add(cash, 0, 2, u"Brown sugar");
    Category(u"Breakfast", kelbo::dkExpense, 40);
    Category(u"Bridge club", kelbo::dkPayees);
    NewExpense([&](TFormTransaction& e) {
        Settle();
        e.SetBounds(0, 0, 960, 640);
        hooks::PickPopupItem(u"");
        e.BasicSettings->EdDescription->SetText(u"br");
        Settle();
        EXPECT_GE(e.BasicSettings->QuickExpensesMenu->Items()->Count(), 8);
        EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("editor-typing.png")));
        EXPECT_TRUE(hooks::RenderMenuToPng(*e.BasicSettings->QuickExpensesMenu, PicturePath("editor-popup.png")));
    });
}

} // namespace
