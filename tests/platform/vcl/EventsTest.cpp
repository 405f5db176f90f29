// Events keep their VCL meaning: an edit's OnChange only for a real change, a combo's
// OnChange only for the user's choice, check boxes, list boxes and spin edits.
#include "platform/rtl/Thread.h"
#include "platform/vcl/Vcl.h"
#include "tests/support/FixedTime.h"
#include "tests/support/UiTest.h"

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace vcl;

namespace {

class Events : public testing_support::FormTest {};

// An editable combo box of the items above a check box, on the form.
std::pair<TComboBox*, TCheckBox*> ComboAndBox(TForm* form, const std::u16string& items)
{
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(10, 10, 160, 25);
    combo->Items().SetText(items);
    auto* box = new TCheckBox(form);
    box->SetParent(form);
    box->SetBounds(10, 60, 200, 22);
    box->SetCaption(u"Detect duplicates");
    return {combo, box};
}

// Into the combo's field on the desktop: a click there gives it the focus.
void ClickIntoField(TComboBox& combo)
{
    hooks::DesktopClick(combo, 20, combo.Height() / 2);
    ASSERT_TRUE(testing_support::PumpUntil(hooks::ProcessDesktopEvents, [&] { return combo.Focused(); }));
}

TEST_F(Events, EditChangeFiresOnlyWhenTheTextReallyChanges)
{
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    std::vector<std::u16string> seen;
    edit->OnChange = [&](TObject*) { seen.push_back(edit->Text()); };

    edit->SetText(u"abc");
    edit->SetText(u"abc"); // same text: nothing
    hooks::TypeText(*edit, u"d");
    edit->SetMaxLength(3); // cuts "abcd" to "abc"
    edit->SetText(u"");
    edit->Clear(); // already empty
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"abc", u"abcd", u"abc", u""}));

    // The limit refuses longer input.
    edit->SetText(u"wxyz");
    EXPECT_EQ(edit->Text(), u"wxy");
}

TEST_F(Events, EditWithPasswordCharKeepsTheText)
{
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetPasswordChar(u'*');
    hooks::TypeText(*edit, u"Secret");
    EXPECT_EQ(edit->Text(), u"Secret");
}

TEST_F(Events, ComboChangeOnlyOnTheUsersChoice)
{
    for (TComboBoxStyle style : {TComboBoxStyle::csDropDownList, TComboBoxStyle::csDropDown,
                                 TComboBoxStyle::csOwnerDrawFixed}) {
        auto combo = std::make_unique<TComboBox>(nullptr);
        combo->SetParent(form);
        combo->SetStyle(style);
        int changes = 0;
        combo->OnChange = [&](TObject*) { ++changes; };

        // Filling and selecting by code fires nothing and selects nothing by itself.
        combo->Items().AddObject(u"Cash", 11);
        combo->Items().AddObject(u"Bank", 12);
        combo->Items().Insert(0, u"Card");
        EXPECT_EQ(combo->ItemIndex(), -1);
        combo->SetItemIndex(1);
        EXPECT_EQ(combo->Text(), u"Cash");
        combo->Items().BeginUpdate();
        combo->Items().Add(u"Safe");
        combo->Items().EndUpdate();
        EXPECT_EQ(combo->ItemIndex(), 1);
        EXPECT_EQ(changes, 0);

        // The user's choice fires once and the item's object comes along.
        hooks::ChooseItem(*combo, 2);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(combo->ItemIndex(), 2);
        EXPECT_EQ(combo->Items().Objects(combo->ItemIndex()), 12u);

        // Deleting the chosen item leaves nothing chosen; clearing fires nothing.
        combo->Items().Delete(2);
        EXPECT_EQ(combo->ItemIndex(), -1);
        combo->Clear();
        EXPECT_EQ(combo->Items().Count(), 0);
        EXPECT_EQ(changes, 1);
    }
}

TEST_F(Events, TypingGoesThroughTheKeyPath)
{
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    combo->Items().SetText(u"Groceries\nGarden");
    std::vector<std::u16string> texts;
    combo->OnChange = [&](TObject*) { texts.push_back(combo->Text()); };
    hooks::TypeText(*combo, u"Ga");
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"G", u"Ga"}));
    EXPECT_EQ(combo->ItemIndex(), -1);

    auto* memo = new TMemo(form);
    memo->SetParent(form);
    std::u16string keys;
    memo->OnKeyPress = [&](TObject*, char16_t& ch) { keys += ch; };
    hooks::TypeText(*memo, u"Hi 2");
    EXPECT_EQ(memo->Text(), u"Hi 2");
    EXPECT_EQ(keys, u"Hi 2");

    auto* spin = new TSpinEdit(form);
    spin->SetParent(form);
    int spinChanges = 0;
    spin->OnChange = [&](TObject*) { ++spinChanges; };
    hooks::PressKey(*spin, VK_DELETE); // the field holds "0" with the cursor before it
    hooks::TypeText(*spin, u"7");
    EXPECT_EQ(spin->Value(), 7);
    EXPECT_EQ(spinChanges, 1);
}

// A memo shows every line break as its own; a text the program set reads back as set
// (CR LF, a lone CR, other line separators) until the user changes it, so that an
// editor's field left alone never counts as changed. One change is heard per set text.
TEST_F(Events, MemoReadsBackTheTextItWasGiven)
{
    struct Case {
        const char* name;
        std::u16string given;
        int lines;
    };
    const std::vector<Case> cases = {
        {"CR LF", u"first\r\nsecond\r\n", 3},
        {"a lone CR", u"first\rsecond", 2},
        {"both and LF", u"a\r\nb\rc\nd", 4},
        {"line and paragraph separators", u"a\u2028b\u2029c", 3},
        {"LF only", u"a\nb", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* memo = new TMemo(form);
        memo->SetParent(form);
        int changes = 0;
        memo->OnChange = [&](TObject*) { ++changes; };
        memo->SetText(c.given);
        EXPECT_EQ(memo->Text(), c.given);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(memo->Lines().Count(), c.lines);
        // Typed into: the user's text, every line break as the widget holds it.
        hooks::TypeText(*memo, u"x");
        EXPECT_NE(memo->Text(), c.given);
        EXPECT_EQ(memo->Text().find(u'\r'), std::u16string::npos);
        EXPECT_EQ(changes, 2);
        // Typed back to the text as shown: the text as given again.
        hooks::PressKey(*memo, VK_BACK);
        EXPECT_EQ(memo->Text(), c.given);
        EXPECT_EQ(changes, 3);
        // A text set afterwards replaces the given one.
        memo->SetText(u"plain");
        EXPECT_EQ(memo->Text(), u"plain");
    }
}

TEST_F(Events, SpinEditTextWhileTypingOutsideItsRange)
{
    auto* spin = new TSpinEdit(form);
    spin->SetParent(form);
    spin->SetMinValue(1);
    spin->SetMaxValue(1000);
    spin->SetValue(12);
    std::vector<std::u16string> texts;
    int values = 0;
    spin->OnTextChange = [&](TObject*) { texts.push_back(spin->Text()); };
    spin->OnChange = [&](TObject*) { ++values; };
    EXPECT_EQ(spin->Text(), u"12");
    // Texts that are no value of the range yet: the value stays, the text is told.
    spin->SetText(u"");
    spin->SetText(u"0");
    EXPECT_EQ(spin->Value(), 12);
    EXPECT_EQ(values, 0);
    spin->SetText(u"24");
    EXPECT_EQ(spin->Value(), 24);
    EXPECT_EQ(values, 1);
    spin->SetText(u"24"); // no change, no event
    spin->SetValue(48);   // set by code: both events
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"", u"0", u"24", u"48"}));
    EXPECT_EQ(values, 2);
    // Typed keys go the same way.
    spin->SetText(u"");
    hooks::TypeText(*spin, u"7");
    EXPECT_EQ(spin->Text(), u"7");
    EXPECT_EQ(spin->Value(), 7);
}

TEST_F(Events, ComboSelectTakesPrecedenceOverChange)
{
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    combo->Items().SetText(u"One\nTwo");
    int changes = 0, selects = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    combo->OnSelect = [&](TObject*) { ++selects; };
    hooks::ChooseItem(*combo, 1);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(changes, 0);
    // Setting Text of a drop-down list selects the matching item.
    combo->SetText(u"One");
    EXPECT_EQ(combo->ItemIndex(), 0);
}

// On a desktop: finishing an edit of an editable combo whose text names one of its
// items (set by code, or typed) is no choice of the user's, whether the focus leaves
// it or Return is pressed in it. The click that leaves it reaches the control
// clicked and takes the focus, even though the combo's OnChange turns the window's
// inputs off and on again (as a dialog does while it reads a file).
TEST_F(Events, FinishingAComboEditOnTheDesktopIsNoChoice)
{
    form->SetBounds(100, 100, 320, 160);
    auto [combo, box] = ComboAndBox(form, u"Default\nMonthly");
    std::vector<std::u16string> changes;
    combo->OnChange = [&](TObject*) {
        changes.push_back(combo->Text());
        box->SetEnabled(false);
        box->SetEnabled(true);
    };

    enum class Finish { Click, Tab, Return };
    const std::vector<std::u16string> typed{u"M", u"Mo", u"Mon", u"Mont", u"Month", u"Monthl", u"Monthly"};
    const struct {
        const char* what;
        const char16_t* typed; // typed into the combo (else its text set by code)
        Finish finish;
        std::vector<std::u16string> changes;
    } cases[] = {
        {"text set by code, left by a click", nullptr, Finish::Click, {}},
        {"text set by code, left by Tab", nullptr, Finish::Tab, {}},
        {"text set by code, Return", nullptr, Finish::Return, {}},
        {"an item's text typed, left by a click", u"Monthly", Finish::Click, typed},
        {"an item's text typed, left by Tab", u"Monthly", Finish::Tab, typed},
        {"an item's text typed, Return", u"Monthly", Finish::Return, typed},
    };
    hooks::TDesktopSession desktop;
    ASSERT_TRUE(hooks::ShowOnDesktop(*form, testing_support::kGuardMs));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        combo->SetItemIndex(-1);
        combo->SetText(c.typed ? u"" : u"Default");
        box->SetChecked(true);
        changes.clear();
        ClickIntoField(*combo);
        if (c.typed)
            hooks::DesktopType(c.typed);
        switch (c.finish) {
        case Finish::Click: hooks::DesktopClick(*box, 8, box->Height() / 2); break;
        case Finish::Tab: hooks::DesktopKey(VK_TAB); break;
        case Finish::Return: hooks::DesktopKey(VK_RETURN); break;
        }
        hooks::ProcessDesktopEvents();
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(box->Checked(), c.finish != Finish::Click) << "the click reached the box at once";
        EXPECT_EQ(box->Focused(), c.finish != Finish::Return);
    }
}

// On a desktop: the handlers of an editable combo hear every text the user's edit
// makes its field show, once. While keys are typed that is the text they made (the
// toolkit proposes the rest of an item's name behind it, selected); when the edit
// ends (Tab, Return, a click elsewhere) the field takes the proposal and the item its
// text names in any letter case, and a text not heard yet is told. A name the edit
// ends on is the choice of that item, which OnSelect hears even when it was typed
// whole. A default button that takes Return works with the text the edit came to.
TEST_F(Events, AComboEditOnTheDesktopIsHeardOnceWithItsCompletion)
{
    form->SetBounds(100, 100, 360, 160);
    auto [combo, box] = ComboAndBox(form, u"Bank\nDefault\nSavings");
    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(230, 100, 100, 28);
    std::vector<std::u16string> changes, selects, pressedWith;
    combo->OnChange = [&](TObject*) { changes.push_back(combo->Text()); };
    button->OnClick = [&](TObject*) { pressedWith.push_back(combo->Text()); };

    enum class Finish { Tab, Return, ReturnToDefaultButton, Click };
    using Texts = std::vector<std::u16string>;
    const struct {
        const char* what;
        const char16_t* typed;
        bool back; // Backspace after the keys: the proposal declined
        Finish finish;
        bool select; // OnSelect set
        const char16_t* shown;
        Texts changes, selects;
    } cases[] = {
        {"part of a name, Tab", u"Ba", false, Finish::Tab, false, u"Bank", {u"B", u"Ba", u"Bank"}, {}},
        {"part of a name, Return", u"Ba", false, Finish::Return, false, u"Bank", {u"B", u"Ba", u"Bank"}, {}},
        {"part of a name, a click elsewhere", u"Ba", false, Finish::Click, false, u"Bank", {u"B", u"Ba", u"Bank"}, {}},
        {"part of a name, Return to the default button", u"Ba", false, Finish::ReturnToDefaultButton, false, u"Bank",
         {u"B", u"Ba", u"Bank"}, {}},
        {"a name in small letters, Tab", u"bank", false, Finish::Tab, false, u"Bank",
         {u"b", u"ba", u"ban", u"bank", u"Bank"}, {}},
        {"a name in capitals, Return", u"BANK", false, Finish::Return, false, u"Bank",
         {u"B", u"BA", u"BAN", u"BANK", u"Bank"}, {}},
        {"a whole name, Tab", u"Bank", false, Finish::Tab, false, u"Bank", {u"B", u"Ba", u"Ban", u"Bank"}, {}},
        {"a new name past an item's, Tab", u"BankXY", false, Finish::Tab, false, u"BankXY",
         {u"B", u"Ba", u"Ban", u"Bank", u"BankX", u"BankXY"}, {}},
        {"the proposal declined, Tab", u"Ba", true, Finish::Tab, false, u"Ba", {u"B", u"Ba"}, {}},
        {"OnSelect: part of a name, Tab", u"Ba", false, Finish::Tab, true, u"Bank", {u"B", u"Ba"}, {u"Bank"}},
        {"OnSelect: a whole name, Return", u"Bank", false, Finish::Return, true, u"Bank",
         {u"B", u"Ba", u"Ban", u"Bank"}, {u"Bank"}},
        {"OnSelect: a new name, Tab", u"BankXY", false, Finish::Tab, true, u"BankXY",
         {u"B", u"Ba", u"Ban", u"Bank", u"BankX", u"BankXY"}, {}},
    };
    hooks::TDesktopSession desktop;
    ASSERT_TRUE(hooks::ShowOnDesktop(*form, testing_support::kGuardMs));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        combo->SetItemIndex(-1);
        if (c.select)
            combo->OnSelect = [&](TObject*) { selects.push_back(combo->Text()); };
        else
            combo->OnSelect = nullptr;
        button->SetDefault(c.finish == Finish::ReturnToDefaultButton);
        box->SetChecked(true);
        changes.clear();
        selects.clear();
        pressedWith.clear();
        ClickIntoField(*combo);
        hooks::DesktopType(c.typed);
        if (c.back)
            hooks::DesktopKey(VK_BACK);
        switch (c.finish) {
        case Finish::Tab: hooks::DesktopKey(VK_TAB); break;
        case Finish::Return:
        case Finish::ReturnToDefaultButton: hooks::DesktopKey(VK_RETURN); break;
        case Finish::Click: hooks::DesktopClick(*box, 8, box->Height() / 2); break;
        }
        hooks::ProcessDesktopEvents();
        EXPECT_EQ(combo->Text(), c.shown);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(selects, c.selects);
        EXPECT_EQ(pressedWith, c.finish == Finish::ReturnToDefaultButton ? Texts{c.shown} : Texts{});
        EXPECT_EQ(box->Checked(), c.finish != Finish::Click) << "a click reaches the box";
    }
    combo->OnSelect = nullptr;
    button->SetDefault(false);
    // The program turning the field off while the user edits it (a dialog at work)
    // ends no edit, so no handler runs inside that work; the edit ends when the user
    // leaves the field.
    combo->SetItemIndex(-1);
    changes.clear();
    ClickIntoField(*combo);
    hooks::DesktopType(u"Ba");
    combo->SetEnabled(false);
    combo->SetEnabled(true);
    hooks::ProcessDesktopEvents();
    EXPECT_EQ(changes, (Texts{u"B", u"Ba"}));
    combo->SetFocus();
    hooks::DesktopKey(VK_TAB);
    hooks::ProcessDesktopEvents();
    EXPECT_EQ(changes, (Texts{u"B", u"Ba", u"Bank"}));
    // An item picked from the list with the mouse is heard once; leaving the field
    // after it tells nothing more.
    changes.clear();
    hooks::DesktopPickItem(*combo, 2);
    ASSERT_TRUE(testing_support::PumpUntil(hooks::ProcessDesktopEvents, [&] { return !changes.empty(); }));
    hooks::DesktopKey(VK_TAB);
    hooks::ProcessDesktopEvents();
    EXPECT_EQ(combo->Text(), u"Savings");
    EXPECT_EQ(changes, Texts{u"Savings"});
}

// On a desktop, a list without an edit field drops down on Space, F4 and Alt+Down, as
// desktop lists do, and selects by typed letters: a Space typed within a run of letters
// continues the name (the type-ahead of desktop lists and views), one after a pause
// drops the list down. In a field with an edit, Space is a character of the text.
TEST_F(Events, OnTheDesktopAListWithoutAnEditFieldDropsDownOnSpace)
{
    testing_support::FixedTime time;
    form->SetBounds(100, 100, 320, 160);
    auto [combo, box] = ComboAndBox(form, u"Bank\nCash\nCredit card\nCredit union\nWallet");
    combo->OnDrawItem = [&](TWinControl*, int index, const TRect& r, TOwnerDrawState) {
        combo->Canvas()->TextOut(r.Left + 2, r.Top, combo->Items().Get(index));
    };
    // A text typed key by key (Space included); "|" is a pause longer than the
    // desktop's keyboard input interval.
    struct Key {
        WORD key;
        TShiftState shift;
    };
    const struct {
        const char* what;
        const char16_t* typed; // or, when empty, the key
        Key key;
        bool droppedDown;
        const char16_t* item; // the item shown at the end
    } cases[] = {
        {"Space", u"", {VK_SPACE, 0}, true, u"Bank"},
        {"F4", u"", {VK_F4, 0}, true, u"Bank"},
        {"Alt+Down", u"", {VK_DOWN, ssAlt}, true, u"Bank"},
        {"a letter", u"w", {}, false, u"Wallet"},
        {"a name with a Space typed without a pause", u"credit u", {}, false, u"Credit union"},
        {"a letter, a pause, Space", u"c| ", {}, true, u"Cash"},
        {"a letter, Space: no name begins so, the item stays", u"c ", {}, false, u"Cash"},
    };
    hooks::TDesktopSession desktop;
    ASSERT_TRUE(hooks::ShowOnDesktop(*form, testing_support::kGuardMs));
    const auto pump = [] { hooks::ProcessDesktopEvents(); };
    for (TComboBoxStyle style : {TComboBoxStyle::csDropDownList, TComboBoxStyle::csOwnerDrawFixed}) {
        combo->SetStyle(style);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (style == TComboBoxStyle::csDropDownList ? " (list)" : " (drawn)"));
            combo->SetItemIndex(0);
            combo->SetFocus();
            ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return combo->Focused(); }));
            time.Clock().Advance(5000);
            for (const char16_t* t = c.typed; *t; ++t) {
                if (*t == u'|')
                    time.Clock().Advance(5000);
                else
                    hooks::DesktopType(std::u16string(1, *t));
                pump();
            }
            if (!*c.typed)
                hooks::DesktopKey(c.key.key, c.key.shift);
            if (c.droppedDown) {
                EXPECT_TRUE(testing_support::PumpUntil(pump, [&] { return combo->DroppedDown(); }));
            }
            pump();
            EXPECT_EQ(combo->DroppedDown(), c.droppedDown);
            EXPECT_EQ(combo->Text(), c.item);
            if (combo->DroppedDown()) {
                hooks::DesktopKey(VK_ESCAPE);
                ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return !combo->DroppedDown(); }));
            }
            box->SetFocus();
        }
    }
    // With an edit field, Space is typed into it.
    combo->SetStyle(TComboBoxStyle::csDropDown);
    combo->SetText(u"");
    ClickIntoField(*combo);
    hooks::DesktopType(u"Cash ");
    pump();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->Text(), u"Cash ");
}

// A wait of a desktop test ends, failed, once nothing it waits for is on its way: the
// desktop has come to rest (nothing but timer ticks and repaints, no input, no queued
// call, no worker running) for a while since the wait began. So a desktop test that
// fails ends within seconds instead of spending the two-minute guard on every wait.
TEST_F(Events, OnTheDesktopAWaitForWhatDoesNotComeEndsWhenTheDesktopIsAtRest)
{
    class TWorker : public rtl::TThread {
    public:
        std::atomic<bool> go{false};

    protected:
        void Execute() override
        {
            while (!go.load())
                std::this_thread::yield();
        }
    };
    enum class Between { Nothing, AKey, AQueuedCall, AWorkerRunning };
    const struct {
        const char* what;
        Between between; // what happens between two rounds of the desktop's events
        bool atRest;
    } cases[] = {
        {"nothing but a caret blinking", Between::Nothing, true},
        {"a key typed", Between::AKey, false},
        {"a call queued", Between::AQueuedCall, false},
        {"a worker running", Between::AWorkerRunning, false},
    };
    form->SetBounds(100, 100, 320, 160);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 200, 25);
    {
        hooks::TDesktopSession desktop;
        ASSERT_TRUE(hooks::ShowOnDesktop(*form, testing_support::kGuardMs));
        edit->SetFocus();
        ASSERT_TRUE(testing_support::PumpUntil(hooks::ProcessDesktopEvents, [&] { return edit->Focused(); }));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            TWorker worker;
            if (c.between == Between::AWorkerRunning)
                worker.Start();
            const hooks::TDesktopRest rest;
            for (int round = 0; round < 3; ++round) {
                switch (c.between) {
                case Between::AKey: hooks::DesktopType(u"x"); break;
                case Between::AQueuedCall: rtl::QueueMainCall([] {}); break;
                default: break;
                }
                hooks::ProcessDesktopEvents();
            }
            EXPECT_EQ(rest.For(0), c.atRest);
            worker.go = true;
            worker.WaitFor();
            hooks::DrainMessages();
        }
        EXPECT_EQ(edit->Text(), u"xxx");

        // A wait for what never comes ends, and it is the rest that ends it.
        struct TSeen : testing_support::TWaitEnd {
            testing_support::TWaitEnd* fixture = testing_support::WaitEnd();
            bool ended = false;
            void Begin() override { fixture->Begin(); }
            bool NothingMoreComes() override { return ended = fixture->NothingMoreComes(); }
        } seen;
        ASSERT_NE(seen.fixture, nullptr);
        testing_support::WaitEnd() = &seen;
        EXPECT_FALSE(testing_support::PumpUntil(hooks::ProcessDesktopEvents, [] { return false; }));
        testing_support::WaitEnd() = seen.fixture;
        EXPECT_TRUE(seen.ended);
    }
    // Without a desktop session nothing is told to be at rest.
    const hooks::TDesktopRest rest;
    hooks::ProcessDesktopEvents();
    hooks::ProcessDesktopEvents();
    EXPECT_FALSE(rest.For(0));
}

TEST_F(Events, CheckBoxAndRadioButtonClicks)
{
    auto* check = new TCheckBox(form);
    check->SetParent(form);
    int clicks = 0;
    check->OnClick = [&](TObject*) { ++clicks; };
    check->SetChecked(true); // a new value clicks, as a user's click does
    check->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    check->Toggle();
    EXPECT_FALSE(check->Checked());
    EXPECT_EQ(clicks, 2);

    auto* r1 = new TRadioButton(form);
    auto* r2 = new TRadioButton(form);
    r1->SetParent(form);
    r2->SetParent(form);
    std::vector<int> radioClicks;
    r1->OnClick = [&](TObject*) { radioClicks.push_back(1); };
    r2->OnClick = [&](TObject*) { radioClicks.push_back(2); };
    r1->SetChecked(true);
    r2->SetChecked(true);
    EXPECT_FALSE(r1->Checked());
    EXPECT_TRUE(r2->Checked());
    r2->SetChecked(false);
    EXPECT_FALSE(r2->Checked());
    EXPECT_EQ(radioClicks, (std::vector<int>{1, 2}));
}

TEST_F(Events, ListBoxSelectionAndObjects)
{
    auto* list = new TListBox(form);
    list->SetParent(form);
    int clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    for (int i = 0; i < 5; ++i)
        list->Items().AddObject(u"Item " + std::u16string(1, char16_t(u'0' + i)), 100 + i);
    list->SetItemIndex(3);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(list->ItemIndex(), 3);
    hooks::ClickItem(*list, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->Items().Objects(1), 101u);

    list->SetMultiSelect(true);
    list->SetSelected(0, true);
    list->SetSelected(4, true);
    EXPECT_EQ(list->SelCount(), 3);
    EXPECT_TRUE(list->Selected(4));
    EXPECT_EQ(list->Items().IndexOfObject(104), 4);
}

TEST_F(Events, SpinEditAndDatePicker)
{
    auto* spin = new TSpinEdit(form);
    spin->SetParent(form);
    spin->SetMinValue(1);
    spin->SetMaxValue(10);
    int changes = 0;
    spin->OnChange = [&](TObject*) { ++changes; };
    spin->SetValue(5);
    spin->SetValue(5);
    spin->SetValue(50);
    EXPECT_EQ(spin->Value(), 10);
    EXPECT_EQ(changes, 2);

    auto* picker = new TDateTimePicker(form);
    picker->SetParent(form);
    int dateChanges = 0;
    picker->OnChange = [&](TObject*) { ++dateChanges; };
    picker->SetDate(45000); // 2023-03-15
    EXPECT_DOUBLE_EQ(picker->Date(), 45000);
    EXPECT_EQ(dateChanges, 0);

    // A month calendar keeps whole days and tells only of the user's picks.
    auto* calendar = new TMonthCalendar(form);
    calendar->SetParent(form);
    int picks = 0;
    calendar->OnClick = [&](TObject*) { ++picks; };
    calendar->SetDate(45000.75);
    EXPECT_DOUBLE_EQ(calendar->Date(), 45000);
    EXPECT_EQ(picks, 0);
    calendar->WidgetPicked();
    EXPECT_DOUBLE_EQ(calendar->Date(), 45000);
    EXPECT_EQ(picks, 1);
}

TEST_F(Events, KeysReachPreviewThenControl)
{
    form->SetKeyPreview(true);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    std::vector<std::string> order;
    form->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        order.push_back("form");
        if (key == VK_F5)
            key = 0; // eaten by the form
    };
    edit->OnKeyDown = [&](TObject*, WORD&, TShiftState) { order.push_back("edit"); };
    edit->OnKeyPress = [&](TObject*, char16_t& ch) {
        if (ch == u'x')
            ch = 0; // refused
        else if (ch == u'a')
            ch = u'b'; // replaced
    };
    hooks::PressKey(*edit, VK_F5);
    hooks::PressKey(*edit, 'A');
    hooks::PressKey(*edit, 'X');
    hooks::PressKey(*edit, 'C');
    EXPECT_EQ(order, (std::vector<std::string>{"form", "form", "edit", "form", "edit", "form", "edit"}));
    EXPECT_EQ(edit->Text(), u"bc");
}

TEST_F(Events, FocusFiresEnterAndExit)
{
    auto* a = new TEdit(form);
    auto* b = new TEdit(form);
    a->SetParent(form);
    b->SetParent(form);
    std::vector<std::string> order;
    a->OnEnter = [&](TObject*) { order.push_back("enter a"); };
    a->OnExit = [&](TObject*) { order.push_back("exit a"); };
    b->OnEnter = [&](TObject*) { order.push_back("enter b"); };
    a->SetFocus();
    b->SetFocus();
    b->SetFocus();
    EXPECT_EQ(order, (std::vector<std::string>{"enter a", "exit a", "enter b"}));
    EXPECT_TRUE(b->Focused());
    EXPECT_FALSE(a->Focused());
    EXPECT_EQ(form->ActiveControl(), b);
    // A destroyed active control is forgotten.
    b->Free();
    EXPECT_EQ(form->ActiveControl(), nullptr);
}

TEST_F(Events, OwnerDestroysWhatItOwns)
{
    auto* owner = new TComponent(nullptr);
    auto* panel = new TPanel(owner);
    panel->SetName(u"Panel1");
    auto* label = new TLabel(owner);
    label->SetParent(panel);
    auto* timer = new TTimer(owner);
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(owner->FindComponent(u"Panel1"), panel);
    // A child control freed with its parent leaves its owner's list.
    panel->Free();
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), timer);
    delete owner;
}

} // namespace
