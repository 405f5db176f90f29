// The remaining controls: page control, scroll box, buttoned edit, memo lines, menu
// editing, the main menu bar of a form and its client area, radio group, labelled edit,
// the default button of a message box; dates typed into a date picker and the first
// weekday of its calendar; pop-up menus that pass clicks.
#include "SampleForms.h"
#include "platform/rtl/Utf.h"
#include "platform/vcl/SysUtils.h"
#include "tests/support/UiTest.h"

#include <memory>

using namespace vcl;

namespace {

class Widgets : public testing_support::FormTest {};

TEST_F(Widgets, PageControlSwitchesOnTheUsersChoice)
{
    auto* pages = new TPageControl(form);
    pages->SetParent(form);
    pages->SetAlign(TAlign::alClient);
    TTabSheet* sheets[3];
    for (int i = 0; i < 3; ++i) {
        sheets[i] = new TTabSheet(form);
        sheets[i]->SetPageControl(pages);
        sheets[i]->SetCaption(i == 0 ? u"General" : i == 1 ? u"Backup" : u"Sync");
    }
    EXPECT_EQ(pages->PageCount(), 3);
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
    EXPECT_EQ(sheets[2]->PageIndex(), 2);
    // Sheets fill the page area below the tabs.
    EXPECT_EQ(sheets[1]->Width(), pages->ClientWidth());
    EXPECT_EQ(sheets[1]->Height(), pages->ClientHeight());

    int changes = 0;
    bool allow = false;
    pages->OnChange = [&](TObject*) { ++changes; };
    pages->OnChanging = [&](TObject*, bool& ok) { ok = allow; };
    pages->SetActivePageIndex(1); // by code: no events
    EXPECT_EQ(changes, 0);
    pages->UserSelected(2); // refused by OnChanging
    EXPECT_EQ(pages->ActivePage(), sheets[1]);
    allow = true;
    pages->UserSelected(2);
    EXPECT_EQ(pages->ActivePage(), sheets[2]);
    EXPECT_EQ(changes, 1);

    // A hidden tab is skipped by the tab positions; a freed sheet leaves the control.
    sheets[1]->SetTabVisible(false);
    pages->UserSelected(0);
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
    sheets[0]->Free();
    EXPECT_EQ(pages->PageCount(), 2);
    EXPECT_NE(pages->ActivePage(), nullptr);
}

TEST_F(Widgets, ScrollBoxGrowsItsAreaToItsChildren)
{
    auto* box = new TScrollBox(form);
    box->SetParent(form);
    box->SetBounds(0, 0, 200, 100);
    auto* top = new TPanel(form);
    top->SetParent(box);
    top->SetAlign(TAlign::alTop);
    auto* far = new TPanel(form);
    far->SetParent(box);
    far->SetBounds(10, 300, 50, 50);
    EXPECT_EQ(top->Width(), box->ClientWidth());
    EXPECT_LE(box->ClientWidth(), 200);
    box->ScrollInView(far);
}

TEST_F(Widgets, ButtonedEditButtons)
{
    auto* images = new TImageList(form, 16, 16);
    images->LoadIconSet(u"SearchIcon");
    auto* search = new TButtonedEdit(form);
    search->SetParent(form);
    search->SetImages(images);
    search->SetTextHint(u"Search");
    int left = 0, right = 0;
    search->OnLeftButtonClick = [&](TObject*) { ++left; };
    search->OnRightButtonClick = [&](TObject*) {
        ++right;
        search->Clear();
    };
    search->SetLeftButton({true, true, 1, u""});
    search->ClickRightButton(); // invisible: nothing
    search->SetRightButton({true, true, 0, u"Clear"});
    hooks::TypeText(*search, u"rent");
    search->ClickLeftButton();
    search->ClickRightButton();
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(search->Text(), u"");
}

TEST_F(Widgets, TabOrderFollowsCreationUntilSet)
{
    auto* a = new TEdit(form);
    auto* b = new TEdit(form);
    auto* c = new TButton(form);
    for (TWinControl* w : {static_cast<TWinControl*>(a), static_cast<TWinControl*>(b), static_cast<TWinControl*>(c)})
        w->SetParent(form);
    EXPECT_EQ(a->TabOrder(), 0);
    EXPECT_EQ(c->TabOrder(), 2);
    c->SetTabOrder(0);
    EXPECT_EQ(form->TabList(), (std::vector<TWinControl*>{c, a, b}));
    b->SetTabStop(false);
    EXPECT_FALSE(b->TabStop());
}

TEST_F(Widgets, MemoLinesAndText)
{
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    memo->Lines().Add(u"first");
    memo->Lines().Add(u"second");
    memo->Lines().Insert(1, u"middle");
    EXPECT_EQ(memo->Text(), u"first\nmiddle\nsecond");
    EXPECT_EQ(memo->Lines().Count(), 3);
    memo->Lines().Delete(0);
    EXPECT_EQ(memo->Lines()[0], u"middle");
    memo->SetMaxLength(6); // limits later changes
    memo->SetText(u"middle and more");
    EXPECT_EQ(memo->Text(), u"middle");
    memo->Lines().Clear();
    EXPECT_EQ(memo->Lines().Count(), 0);
    EXPECT_EQ(changes, 6);
    // Enter makes a new line in a memo instead of clicking the default button.
    EXPECT_TRUE(memo->WantsKey(VK_RETURN, 0));
}

TEST_F(Widgets, MenusAreEditedLikeLists)
{
    auto* menu = new TPopupMenu(form);
    TMenuItem* root = menu->Items();
    auto make = [&](const std::u16string& caption) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        return item;
    };
    TMenuItem* a = make(u"&Alpha");
    TMenuItem* c = make(u"Gamma");
    root->Add(a);
    root->Add(c);
    root->Insert(1, make(u"Beta"));
    ASSERT_EQ(root->Count(), 3);
    EXPECT_EQ(root->Items(1)->Caption(), u"Beta");
    EXPECT_EQ(root->Find(u"Alpha"), a);
    EXPECT_EQ(root->IndexOf(c), 2);
    EXPECT_EQ(a->GetParentMenu(), menu);
    root->Delete(0); // taken out, still owned by the form
    EXPECT_EQ(root->Count(), 2);
    EXPECT_EQ(a->Parent(), nullptr);
    c->Add(make(u"Sub"));
    EXPECT_EQ(c->Count(), 1);
    root->Clear(); // frees the items and their sub-items
    EXPECT_EQ(root->Count(), 0);
    a->Free();
    const int owned = form->ComponentCount();
    EXPECT_EQ(owned, 1); // only the menu is left
}

TEST_F(Widgets, MainMenuBarTakesRoomAboveTheClientArea)
{
    sample::TSampleMainForm main(nullptr);
    main.SetBounds(0, 0, 800, 500);
    EXPECT_LT(main.ClientHeight(), 500);
    EXPECT_EQ(main.ClientWidth(), 800);
    EXPECT_EQ(main.StatusBar1->Top() + main.StatusBar1->Height(), main.ClientHeight());
    // A hidden top-level menu leaves the bar; a freed menu takes the bar away.
    main.MainMenu1->Items()->Items(3)->SetVisible(false);
    main.MainMenu1->Free();
    EXPECT_EQ(main.Menu(), nullptr);
    EXPECT_EQ(main.ClientHeight(), 500);
    EXPECT_EQ(main.StatusBar1->Top() + main.StatusBar1->Height(), 500);
}

TEST_F(Widgets, FormClosesWithItsActions)
{
    auto* child = new TForm(form);
    std::vector<std::string> events;
    child->OnShow = [&](TObject*) { events.push_back("show"); };
    child->OnHide = [&](TObject*) { events.push_back("hide"); };
    child->OnDestroy = [&](TObject*) { events.push_back("destroy"); };
    bool mayClose = false;
    child->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = mayClose; };
    child->OnClose = [&](TObject*, TCloseAction& action) { action = TCloseAction::caFree; };
    child->Show();
    EXPECT_TRUE(child->Visible());
    child->Close(); // refused
    EXPECT_TRUE(child->Visible());
    mayClose = true;
    child->Close(); // hidden now, freed once the queue runs
    EXPECT_EQ(form->ComponentCount(), 1);
    hooks::DrainMessages();
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"show", "hide", "destroy"}));

    // The main form's close ends the application's run.
    Application->SetMainForm(form);
    form->Close();
    EXPECT_TRUE(Application->Terminated());
    Application->SetMainForm(nullptr);
}

} // namespace

namespace {

TEST_F(Widgets, FormPlacementAndState)
{
    auto* dialog = new TForm(form);
    dialog->SetBounds(0, 0, 200, 100);
    dialog->SetPosition(TPosition::poScreenCenter);
    dialog->SetWindowState(TWindowState::wsMaximized);
    dialog->Show();
    const TRect area = Screen->WorkAreaRect();
    EXPECT_EQ(dialog->Left(), area.Left + (area.Width() - 200) / 2);
    EXPECT_EQ(dialog->Top(), area.Top + (area.Height() - 100) / 2);
    EXPECT_EQ(dialog->WindowState(), TWindowState::wsMaximized);
    EXPECT_EQ(dialog->Width(), 200); // test mode keeps the size for stable pictures
    dialog->Hide();

    // Centred over its owner form.
    form->SetBounds(100, 50, 400, 300);
    form->Show();
    auto* child = new TForm(form);
    child->SetBounds(0, 0, 100, 60);
    child->SetPosition(TPosition::poOwnerFormCenter);
    child->Show();
    EXPECT_EQ(child->Left(), 100 + (400 - 100) / 2);
    EXPECT_EQ(child->Top(), 50 + (300 - 60) / 2);
    child->Hide();
    form->Hide();

    const std::string failure = ExpectHookFailure([] { Application->Run(); });
    EXPECT_NE(failure.find("Run"), std::string::npos);
}

// A window larger than the screen (a dialog made for a larger screen, a minimum size
// above a small screen's height) is shrunk to the work area when shown, and a window
// centred over a smaller owner keeps its title bar on the screen: its buttons at the
// bottom and its title can always be reached. (Windows of the offscreen platform have
// no frame: the window itself fits the work area.)
TEST_F(Widgets, FormsFitTheScreensWorkArea)
{
    const TRect area = Screen->WorkAreaRect();
    struct Case {
        const char* name;
        int width, height, minWidth, minHeight;
        bool fits;
    } const cases[] = {
        {"larger than the screen", area.Width() + 200, area.Height() + 300, 0, 0, false},
        {"minimum larger than the screen", 300, 200, area.Width() + 50, area.Height() + 100, false},
        {"just the screen's size", area.Width(), area.Height(), 0, area.Height(), false},
        {"small", 300, 200, 250, 150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool modal : {false, true}) {
            auto* dialog = new TForm(form);
            dialog->SetPosition(TPosition::poScreenCenter);
            dialog->SetConstraints(c.minWidth, c.minHeight);
            dialog->SetBounds(0, 0, c.width, c.height);
            const int width = dialog->Width(), height = dialog->Height();
            auto check = [&](TForm& f) {
                EXPECT_GE(f.Top(), area.Top);
                EXPECT_GE(f.Left(), area.Left);
                EXPECT_LE(f.Left() + f.Width(), area.Right);
                EXPECT_LE(f.Top() + f.Height(), area.Bottom);
                EXPECT_LE(f.Constraints().MinWidth, f.Width());
                EXPECT_LE(f.Constraints().MinHeight, f.Height());
                if (c.fits) {
                    EXPECT_EQ(f.Width(), width);
                    EXPECT_EQ(f.Height(), height);
                    EXPECT_EQ(f.Constraints().MinWidth, c.minWidth);
                    EXPECT_EQ(f.Constraints().MinHeight, c.minHeight);
                }
            };
            if (modal) {
                hooks::AnswerModal([&](TForm& f) {
                    check(f);
                    f.SetModalResult(mrOk);
                });
                dialog->ShowModal();
            } else {
                dialog->Show();
                check(*dialog);
                dialog->Hide();
            }
            dialog->Free();
        }
    }

    // Centred over an owner at the top of the screen: moved down to the screen's top (below
    // the frame's top edge, a few pixels).
    form->SetBounds(area.Left, area.Top, 400, 100);
    form->Show();
    auto* child = new TForm(form);
    child->SetBounds(0, 0, 300, 400);
    child->SetPosition(TPosition::poOwnerFormCenter);
    child->Show();
    EXPECT_GE(child->Top(), area.Top);
    EXPECT_LE(child->Top(), area.Top + 40);
    EXPECT_EQ(child->Left(), area.Left + (400 - 300) / 2);
    EXPECT_EQ(child->Height(), 400);
    child->Hide();
    form->Hide();
}

} // namespace

namespace {

// A frame with its own controls, menu and timer, as the pages of the main window are.
class TPageFrame : public TFrame {
public:
    explicit TPageFrame(TComponent* owner) : TFrame(owner)
    {
        Menu = new TPopupMenu(this);
        auto* item = new TMenuItem(this);
        item->SetName(u"Refresh");
        item->SetCaption(u"Refresh");
        Menu->Items()->Add(item);
        Edit = new TEdit(this);
        Edit->SetParent(this);
        Edit->SetPopupMenu(Menu);
        Timer = new TTimer(this);
        Timer->OnTimer = [this](TObject*) { Edit->SetText(u"tick"); };
    }
    TPopupMenu* Menu;
    TEdit* Edit;
    TTimer* Timer;
};

TEST_F(Widgets, WindowsComeApartInAnyOrder)
{
    auto* images = new TImageList(form);
    auto* shared = new TPopupMenu(form);
    shared->SetImages(images);
    for (int round = 0; round < 3; ++round) {
        auto* page = new TPageFrame(form);
        page->SetParent(form);
        page->SetAlign(TAlign::alClient);
        page->Edit->SetText(u"x");
        auto* button = new TButton(page);
        button->SetParent(page);
        button->SetImages(images);
        button->SetDropDownMenu(shared);
        ASSERT_TRUE(hooks::FireTimer(*page->Timer));
        PostMessage(page->Handle(), WM_USER, 0, 0);
        switch (round) {
        case 0: page->Free(); break;            // the frame alone
        case 1: delete page->Menu; page->Free(); break; // its menu first
        default: page->SetParent(nullptr); page->Free(); break;
        }
    }
    hooks::DrainMessages();
    images->Free(); // the menu forgets its pictures
    EXPECT_EQ(shared->Images(), nullptr);
    EXPECT_EQ(form->ComponentCount(), 1);
}

} // namespace

namespace {

TEST_F(Widgets, SpeedButtonsInAGroup)
{
    TSpeedButton* buttons[3];
    int clicks = 0;
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new TSpeedButton(form);
        buttons[i]->SetParent(form);
        buttons[i]->SetGroupIndex(1);
        buttons[i]->OnClick = [&](TObject*) { ++clicks; };
    }
    buttons[0]->SetDown(true);
    buttons[2]->Click();
    EXPECT_FALSE(buttons[0]->Down());
    EXPECT_TRUE(buttons[2]->Down());
    buttons[2]->Click(); // stays down without AllowAllUp
    EXPECT_TRUE(buttons[2]->Down());
    buttons[2]->SetAllowAllUp(true);
    buttons[2]->Click();
    EXPECT_FALSE(buttons[2]->Down());
    EXPECT_EQ(clicks, 3);
}

TEST_F(Widgets, UpDownStepsItsEdit)
{
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 60, 23);
    auto* updown = new TUpDown(form);
    updown->SetMin(1);
    updown->SetMax(10000);
    updown->SetAssociate(edit);
    EXPECT_EQ(updown->Left(), 70);
    EXPECT_EQ(updown->Height(), 23);
    EXPECT_EQ(edit->Text(), u"1");
    updown->ClickButton(TUDBtnType::btNext);
    EXPECT_EQ(edit->Text(), u"2");
    edit->SetText(u"9999"); // typed by the user: the next step starts there
    updown->ClickButton(TUDBtnType::btNext);
    updown->ClickButton(TUDBtnType::btNext);
    EXPECT_EQ(updown->Position(), 10000);
    EXPECT_EQ(edit->Text(), u"10000");
    edit->Free(); // the arrows forget their edit
    EXPECT_EQ(updown->Associate(), nullptr);
    updown->ClickButton(TUDBtnType::btPrev);
    EXPECT_EQ(updown->Position(), 9999);
}

TEST_F(Widgets, CheckListBoxReportsTheUsersChecks)
{
    auto* list = new TCheckListBox(form);
    list->SetParent(form);
    list->Items().SetText(u"Income\nExpense\nBalance");
    int clicks = 0;
    list->OnClickCheck = [&](TObject*) { ++clicks; };
    list->SetChecked(1, true); // by code: no event
    EXPECT_TRUE(list->Checked(1));
    EXPECT_EQ(clicks, 0);
    hooks::ClickCheck(*list, 2);
    EXPECT_TRUE(list->Checked(2));
    EXPECT_EQ(clicks, 1);
    list->Items().Put(2, u"Net balance"); // renaming is no check
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, RadioGroupOneButtonPerItem)
{
    auto* group = new TRadioGroup(form);
    group->SetParent(form);
    group->SetBounds(10, 10, 200, 90);
    std::vector<int> clicks;
    group->OnClick = [&](TObject*) { clicks.push_back(group->ItemIndex()); };
    group->Items().Add(u"Left");
    group->Items().Add(u"Right");
    group->Items().Add(u"Centre");
    EXPECT_EQ(group->ItemIndex(), -1);
    ASSERT_NE(group->Buttons(2), nullptr);
    EXPECT_EQ(group->Buttons(1)->Caption(), u"Right");
    // The buttons stand one below the other inside the frame.
    EXPECT_LT(group->Buttons(0)->Top(), group->Buttons(1)->Top());
    EXPECT_LE(group->Buttons(2)->Top() + group->Buttons(2)->Height(), group->ClientHeight());

    group->SetItemIndex(1);
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_TRUE(group->Buttons(1)->Checked());
    hooks::MouseClick(*group->Buttons(0), 8, 8); // the user's click
    EXPECT_FALSE(group->Buttons(1)->Checked());
    group->SetItemIndex(0);     // no change: no event
    EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
    group->SetItemIndex(7);     // past the items: none
    EXPECT_EQ(group->ItemIndex(), -1);
    EXPECT_FALSE(group->Buttons(0)->Checked());

    group->SetColumns(2);
    EXPECT_EQ(group->Buttons(0)->Left(), group->Buttons(1)->Left());
    EXPECT_GT(group->Buttons(2)->Left(), group->Buttons(0)->Left());
    group->Items().Delete(2);
    EXPECT_EQ(group->Buttons(2), nullptr);
    group->SetItemIndex(1);
    group->Items().Clear();
    EXPECT_EQ(group->ItemIndex(), -1);
}

TEST_F(Widgets, LabeledEditCarriesItsLabel)
{
    auto* edit = new TLabeledEdit(form);
    edit->SetParent(form);
    edit->SetBounds(20, 60, 150, 25);
    edit->EditLabel()->SetCaption(u"Code");
    TLabel* label = edit->EditLabel();
    EXPECT_EQ(label->Parent(), form);
    EXPECT_EQ(label->Left(), 20);
    EXPECT_EQ(label->Top() + label->Height() + edit->LabelSpacing(), 60);
    edit->SetBounds(40, 100, 150, 25);
    EXPECT_EQ(label->Left(), 40);
    EXPECT_EQ(label->Top() + label->Height() + edit->LabelSpacing(), 100);
    edit->SetEnabled(false);
    EXPECT_FALSE(label->Enabled());
    edit->Hide();
    EXPECT_FALSE(label->Visible());
    EXPECT_EQ(label->FocusControl(), edit);
}

TEST_F(Widgets, MessageBoxTellsItsDefaultButton)
{
    hooks::AnswerMessage(mrNo);
    EXPECT_EQ(MessageDlg(u"Delete?", TMsgDlgType::mtConfirmation, mbYesNo, mbNo), mrNo);
    ASSERT_FALSE(hooks::ShownMessages().empty());
    EXPECT_EQ(hooks::ShownMessages().back().DefaultButton, static_cast<uint32_t>(mbNo));
    hooks::AnswerMessage(mrOk);
    MessageDlg(u"Done", TMsgDlgType::mtInformation, mbOK);
    EXPECT_EQ(hooks::ShownMessages().back().DefaultButton, 0u);
}

TEST_F(Widgets, ImagePlacesItsPicture)
{
    auto* image = new TImage(form);
    image->SetParent(form);
    image->SetBounds(0, 0, 100, 50);
    image->Picture().SetSize(40, 20);
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 40, 20));
    image->SetCenter(true);
    EXPECT_EQ(image->DestRect(), Bounds(30, 15, 40, 20));
    image->SetStretch(true);
    image->SetProportional(true);
    EXPECT_EQ(image->DestRect(), Bounds(0, 0, 100, 50));
    image->Picture().SetSize(20, 20);
    EXPECT_EQ(image->DestRect(), Bounds(25, 0, 50, 50));
}

TEST(SysUtils, LocaleTextRules)
{
    struct Case {
        char32_t c;
        bool wordCharacter;
    };
    for (const Case& c : std::initializer_list<Case>{{U'a', true},
                                                    {U'Z', true},
                                                    {U'\u00e9', true},  // é
                                                    {U'\u0416', true},  // Cyrillic Zhe
                                                    {U'\u4e2d', true},  // a CJK ideograph (Lo)
                                                    {U'\u02b0', true},  // a modifier letter (Lm)
                                                    {U'7', true},
                                                    {U'\u0663', true},  // Arabic-Indic three (Nd)
                                                    {U'\u00bd', false}, // one half (No)
                                                    {U'\u2163', false}, // Roman numeral four (Nl)
                                                    {U' ', false},
                                                    {U'-', false},
                                                    {U'.', false},
                                                    {U'\u20ac', false}, // euro sign
                                                    {U'\U0001d400', true}, // a mathematical capital (Lu, beyond 16 bits)
                                                    {U'\U0001f600', false}}) // an emoji
        EXPECT_EQ(IsLetterOrDecimalDigit(c.c), c.wordCharacter) << static_cast<uint32_t>(c.c);
    EXPECT_EQ(AnsiUpperCase(u"straße café"), u"STRASSE CAFÉ");
    EXPECT_LT(AnsiCompareStr(u"Coffee", u"coffee s"), 0);
    EXPECT_EQ(AnsiCompareText(u"COFFEE", u"coffee"), 0);
    // Texts alike up to two different digits, and texts that only look so: the order
    // of the locale (the case-blind comparison asks the collator for every pair, and
    // these differ before any letter case counts).
    struct Pair {
        const char16_t* a;
        const char16_t* b;
        int order;
    };
    for (const Pair& p : std::initializer_list<Pair>{{u"Payment 1041", u"Payment 1187", -1},
                                                    {u"Event 9", u"Event 10", 1},
                                                    {u"Item 2b", u"Item 10a", 1},
                                                    {u"1", u"2", -1},
                                                    {u"café 7", u"café 3", 1},
                                                    {u"é 1", u"é 2", -1}, // a combining accent before
                                                    {u"Rent 5", u"Rent 5a", -1},
                                                    {u"Rent 5", u"Rent", 1},
                                                    {u"x 5", u"x a", -1},
                                                    {u"x ٥", u"x 4", 1}}) { // an Arabic-Indic five
        SCOPED_TRACE(testing::Message() << rtl::ToUtf8(p.a) << " / " << rtl::ToUtf8(p.b));
        EXPECT_EQ(AnsiCompareStr(p.a, p.b), p.order);
        EXPECT_EQ(AnsiCompareStr(p.b, p.a), -p.order);
        EXPECT_EQ(AnsiCompareText(p.a, p.b), p.order);
    }
}

} // namespace

// ---- the date picker: typing a whole date, dates that are none -----------------------

class DatePicker : public Widgets {
protected:
    TDateTimePicker* picker = nullptr;
    int changes = 0;
    // 10 February 2026 (days since 1899-12-30).
    static constexpr double kFeb10 = 46063;

    void SetUp() override
    {
        Widgets::SetUp();
        picker = new TDateTimePicker(form);
        picker->SetParent(form);
        picker->SetBounds(10, 10, 220, 25);
        picker->SetFormat(u"dd.MM.yyyy");
        picker->SetDateTime(kFeb10 + 0.25); // with a time of day, which typing keeps
        picker->OnChange = [this](TObject*) { ++changes; };
    }
};

TEST_F(DatePicker, AWholeDateTypedOverTheSelectionReplacesIt)
{
    ASSERT_EQ(picker->Text(), u"10.02.2026");
    const struct {
        std::u16string typed;
        double date;
    } cases[] = {
        {u"15.01.2027", kFeb10 + 339}, {u"3.4.2026", kFeb10 + 52}, {u"3/4/26", kFeb10 + 52}, {u" 3 4 2026 ", kFeb10 + 52},
        {u"28.02", kFeb10 + 18},       {u"01032026", kFeb10 + 19}, {u"290228", kFeb10 + 749},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.typed));
        picker->SetDate(kFeb10);
        changes = 0;
        TypeOver(*picker, c.typed);
        EXPECT_EQ(picker->Text(), c.typed) << "the text stays as typed while the field has the focus";
        EXPECT_TRUE(picker->TextReadable());
        EXPECT_DOUBLE_EQ(picker->Date(), c.date);
        EXPECT_DOUBLE_EQ(picker->DateTime() - picker->Date(), 0.25) << "the time of day stays";
        EXPECT_GE(changes, 1);
    }
    // Set by the program, the field shows its format again.
    picker->SetDate(kFeb10);
    EXPECT_EQ(picker->Text(), u"10.02.2026");
}

TEST_F(DatePicker, ADateThatIsNoneIsMarkedAndKeepsTheLastDate)
{
    // No beginning of these reads as a date either, so the date never moves.
    for (const std::u16string typed : {u"31.02.2026", u"abc", u"0.0.2026", u"32.01.2026", u"31.04"}) {
        SCOPED_TRACE(rtl::ToUtf8(typed));
        picker->SetDate(kFeb10);
        changes = 0;
        TypeOver(*picker, typed);
        EXPECT_FALSE(picker->TextReadable());
        EXPECT_EQ(picker->Text(), typed) << "never corrected to another date";
        EXPECT_DOUBLE_EQ(picker->Date(), kFeb10);
        EXPECT_EQ(changes, 0);
    }
    // A date that reads on the way keeps its value when the rest reads as none.
    TypeOver(*picker, u"15.01.2026x");
    EXPECT_FALSE(picker->TextReadable());
    EXPECT_DOUBLE_EQ(picker->Date(), kFeb10 - 26);
    // Mended, it reads again.
    hooks::PressKey(*picker, VK_BACK);
    EXPECT_TRUE(picker->TextReadable());
    EXPECT_EQ(picker->Text(), u"15.01.2026");
}

TEST_F(DatePicker, APartTypedOverIsNotCorrected)
{
    // 31 January, then the month typed over: 31 February is no date, not the 28th.
    TypeOver(*picker, u"31.01.2026");
    ASSERT_DOUBLE_EQ(picker->Date(), kFeb10 - 10);
    hooks::PressKey(*picker, VK_HOME);
    for (int i = 0; i < 3; ++i)
        hooks::PressKey(*picker, VK_RIGHT);
    hooks::PressKey(*picker, VK_DELETE);
    hooks::PressKey(*picker, VK_DELETE);
    hooks::TypeText(*picker, u"02");
    EXPECT_EQ(picker->Text(), u"31.02.2026");
    EXPECT_FALSE(picker->TextReadable());
    EXPECT_DOUBLE_EQ(picker->Date(), kFeb10 - 10) << "the last date that read";
}

TEST_F(DatePicker, TheLongFormatReadsBackWithAnyWeekday)
{
    picker->SetFormat(u"dddd, d MMMM yyyy");
    ASSERT_EQ(picker->Text(), u"Tuesday, 10 February 2026");
    // The year typed over: the weekday shown no longer fits, the date still reads.
    hooks::PressKey(*picker, VK_END);
    for (int i = 0; i < 4; ++i)
        hooks::PressKey(*picker, VK_BACK);
    hooks::TypeText(*picker, u"2027");
    EXPECT_TRUE(picker->TextReadable());
    EXPECT_DOUBLE_EQ(picker->Date(), kFeb10 + 365);
    TypeOver(*picker, u"1.3.2026");
    EXPECT_DOUBLE_EQ(picker->Date(), kFeb10 + 19);
}

TEST_F(DatePicker, CalendarsStartOnTheFirstDayOfTheWeekAsked)
{
    int firstDay = 6; // Sunday
    SetFirstDayOfWeekSource([&firstDay] { return firstDay; });
    EXPECT_EQ(picker->CalendarFirstDayOfWeek(), 6);
    firstDay = 0; // asked each time a calendar shows
    EXPECT_EQ(picker->CalendarFirstDayOfWeek(), 0);
    firstDay = 2;
    auto* calendar = new TMonthCalendar(form);
    calendar->SetParent(form);
    EXPECT_EQ(calendar->FirstDayOfWeek(), 2);
    SetFirstDayOfWeekSource(nullptr);
}

// A click on a shown field, sent as the window system sends it, anywhere but on its
// drop-down button: on the frame's rows at the top and the bottom (where the toolkit
// found its step-up arrow) and in the middle. It places the caret and nothing more.
TEST_F(DatePicker, AClickOnTheFieldOnlyPlacesTheCaret)
{
    hooks::TDesktopSession desktop;
    ASSERT_TRUE(hooks::ShowOnDesktop(*form, testing_support::kGuardMs));
    const int h = picker->Height();
    for (int y : {0, 1, 2, h / 2, h - 3, h - 2, h - 1}) {
        for (int x : {3, 40, 120}) {
            SCOPED_TRACE("x " + std::to_string(x) + ", y " + std::to_string(y));
            hooks::DesktopClick(*picker, x, y);
            hooks::ProcessDesktopEvents();
            EXPECT_DOUBLE_EQ(picker->DateTime(), kFeb10 + 0.25);
            EXPECT_EQ(picker->Text(), u"10.02.2026");
            EXPECT_EQ(changes, 0);
            EXPECT_TRUE(picker->Focused());
        }
    }
    // The field still takes the keys it steps with.
    hooks::DesktopClick(*picker, 3, h / 2);
    hooks::DesktopKey(VK_UP);
    hooks::ProcessDesktopEvents();
    EXPECT_DOUBLE_EQ(picker->Date(), kFeb10 + 1);
}

// ---- pop-up menus that pass clicks ----------------------------------------------------

TEST_F(Widgets, AClickBesideAPopUpThatPassesClicksReachesTheControl)
{
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 60, 100, 23);
    int presses = 0;
    edit->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
    auto* menu = new TPopupMenu(form);
    auto* item = new TMenuItem(menu);
    item->SetCaption(u"Bread");
    menu->Items()->Add(item);

    hooks::ClickOutsidePopupMenu(*edit, 5, 5);
    menu->Popup(0, 0);
    EXPECT_EQ(presses, 0) << "an ordinary menu only closes";

    menu->SetPassesClicks(true);
    hooks::ClickOutsidePopupMenu(*edit, 5, 5);
    menu->Popup(0, 0);
    EXPECT_EQ(presses, 1) << "the click goes on to the control";
}

namespace {

// The title bar names the program once: after a dialog's caption, never twice in the
// main window's caption that starts with it.
TEST_F(Widgets, TitleBarsNameTheProgramOnce)
{
    const std::u16string before = Application->Title();
    Application->SetTitle(u"Kelbo Finance");
    const struct {
        const char16_t* caption;
        const char16_t* shown;
    } cases[] = {
        {u"Kelbo Finance 1.0", u"Kelbo Finance 1.0"},
        {u"Application settings", u"Application settings \u2014 Kelbo Finance"},
        {u"", u"Kelbo Finance"},
    };
    for (const auto& c : cases) {
        form->SetCaption(c.caption);
        EXPECT_EQ(hooks::WindowTitle(*form), c.shown) << rtl::ToUtf8(c.caption);
    }
    Application->SetTitle(before);
}

} // namespace
