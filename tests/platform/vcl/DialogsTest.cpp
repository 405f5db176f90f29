// Driving dialogs without an event loop: modal answers, default and cancel buttons,
// message boxes, pop-up menus picked by name, file and folder dialogs; and a window
// that waits for an answer nobody queued fails the test instead of hanging.
#include "SampleForms.h"
#include "platform/rtl/Utf.h"
#include "tests/support/UiTest.h"

#include <memory>

using namespace vcl;
using sample::TSampleDialog;

namespace {

// All tests here run under the testing_support::UiTest fixture, which supplies the
// ExpectHookFailure used below.
class Dialogs : public testing_support::UiTest {};

TEST_F(Dialogs, AnswerFillsTheFormAndClicksOk)
{
    auto owner = std::make_unique<TForm>(nullptr);
    int activations = 0;
    // Counting activations checks two things: ShowForm activates the owner once, and closing the
    // modal dialog hands activation back, which raises the count to 2.
    owner->OnActivate = [&](TObject*) { ++activations; };
    owner->ShowForm();
    EXPECT_EQ(activations, 1);

    auto dlg = std::make_unique<TSampleDialog>(owner.get());
    int shows = 0;
    dlg->OnShow = [&](TObject*) { ++shows; };
    // The queued answer runs while ShowModal is in progress, with the dialog as its form; clicking
    // BtOk is what makes ShowModal return mrOk.
    hooks::AnswerModal([](TForm& form) {
        auto& d = static_cast<TSampleDialog&>(form);
        EXPECT_TRUE(d.EdPassword->Focused()); // OnActivate put the focus there
        // ChooseItem selects by index, so the name read back after ShowModal depends on the item
        // order of TSampleDialog's user list.
        hooks::ChooseItem(*d.CBUser, 2);
        hooks::TypeText(*d.EdPassword, u"secret");
        d.BtOk->Click();
    });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(dlg->CBUser->Text(), u"Peter");
    EXPECT_EQ(shows, 1);
    // ShowModal hides the dialog again before it returns.
    EXPECT_FALSE(dlg->Visible());
    // The owner gets the activation back when the dialog closes.
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(Screen->ActiveForm(), owner.get());
}

TEST_F(Dialogs, WrongPasswordWarnsAndStaysOpenUntilTheNextAnswer)
{
    TSampleDialog dlg(nullptr);
    // The first attempt raises the warning, clears the box and leaves ModalResult at mrNone, so
    // the dialog stays open and the second queued modal answer is taken.
    hooks::AnswerModal([](TForm& form) {
        auto& d = static_cast<TSampleDialog&>(form);
        hooks::TypeText(*d.EdPassword, u"Secret"); // letter case matters
        hooks::PressKey(*d.EdPassword, VK_RETURN); // Enter clicks the default button
        EXPECT_EQ(d.EdPassword->Text(), u"");
        EXPECT_EQ(d.ModalResult(), mrNone);
    });
    // Consumed by the warning box that the wrong attempt raises inside the first answer.
    hooks::AnswerMessage(mrOk);
    hooks::AnswerModal([](TForm& form) {
        auto& d = static_cast<TSampleDialog&>(form);
        hooks::TypeText(*d.EdPassword, u"secret");
        hooks::PressKey(*d.EdPassword, VK_RETURN);
    });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    // The single recorded box shows that the correct password raised no second warning.
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    EXPECT_EQ(hooks::ShownMessages()[0].Text, u"Invalid password!");
    EXPECT_EQ(hooks::ShownMessages()[0].Buttons, uint32_t(mbOK));
}

TEST_F(Dialogs, EscapeClicksTheCancelButton)
{
    TSampleDialog dlg(nullptr);
    // Escape pressed in any control of the dialog, here the combo box, clicks its cancel button.
    hooks::AnswerModal([](TForm& form) { hooks::PressKey(*static_cast<TSampleDialog&>(form).CBUser, VK_ESCAPE); });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);

    // The dialog can be shown again; closing it counts as Cancel.
    hooks::AnswerModal([](TForm& form) { form.Close(); });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
}

TEST_F(Dialogs, CloseQueryCanKeepAModalFormOpen)
{
    TForm form(nullptr);
    int asked = 0;
    // canClose is false on the first query (asked becomes 1) and true from the second on, so the
    // mrOk answer is refused and the form stays modal until the mrYes answer.
    form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    std::vector<TCloseAction> closes;
    form.OnClose = [&](TObject*, TCloseAction& action) { closes.push_back(action); };
    hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrOk); });  // refused by OnCloseQuery
    hooks::AnswerModal([](TForm& f) { f.SetModalResult(mrYes); }); // accepted
    EXPECT_EQ(form.ShowModal(), mrYes);
    EXPECT_EQ(asked, 2);
    // OnClose fires only for the accepted close, and for a modal form its default action is
    // caHide.
    EXPECT_EQ(closes, std::vector<TCloseAction>{TCloseAction::caHide});
}

TEST_F(Dialogs, MissingAnswersFailClearly)
{
    TSampleDialog dlg(nullptr);
    // With no answer queued, ShowModal fails and the message names the dialog by its caption; the
    // dialog is left hidden and not modal.
    std::string failure = ExpectHookFailure([&] { dlg.ShowModal(); });
    EXPECT_NE(failure.find("Password Check"), std::string::npos) << failure;
    EXPECT_FALSE(dlg.Visible());
    EXPECT_FALSE(dlg.Modal());

    failure = ExpectHookFailure([] { MessageDlg(u"Delete it?", TMsgDlgType::mtConfirmation, mbYesNo); });
    EXPECT_NE(failure.find("Delete it?"), std::string::npos) << failure;

    // An answer the box does not offer is a test mistake too.
    hooks::AnswerMessage(mrOk);
    failure = ExpectHookFailure([] { MessageDlg(u"Delete it?", TMsgDlgType::mtConfirmation, mbYesNo); });
    // mrOk is rejected because an mbYesNo box has no OK button.
    EXPECT_NE(failure.find("no button"), std::string::npos) << failure;

    TOpenDialog open(nullptr);
    open.Title = u"Open database";
    // File dialogs are named by their Title in the failure, pop-up menus by their component name.
    failure = ExpectHookFailure([&] { open.Execute(); });
    EXPECT_NE(failure.find("Open database"), std::string::npos) << failure;

    TPopupMenu menu(nullptr);
    menu.SetName(u"AccessMenu");
    failure = ExpectHookFailure([&] { menu.Popup(0, 0); });
    EXPECT_NE(failure.find("AccessMenu"), std::string::npos) << failure;
}

TEST_F(Dialogs, MessageBoxesReturnTheQueuedAnswers)
{
    // The application title becomes the caption of MessageDlg boxes, while Application->MessageBox
    // uses the caption passed to it.
    Application->SetTitle(u"Kelbo Finance");
    hooks::AnswerMessage(mrNo);
    hooks::AnswerMessage(mrYes);
    // Each answer goes to the next box shown, whichever function shows it; IDCANCEL is taken by
    // the MessageBox call.
    hooks::AnswerMessage(IDCANCEL);
    EXPECT_EQ(MessageDlg(u"Close anyway?", TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(MessageDlg(u"Close anyway?", TMsgDlgType::mtConfirmation, mbYesNo), mrYes);
    EXPECT_EQ(Application->MessageBox(u"Retry?", u"Sync", MB_OKCANCEL | MB_ICONWARNING), IDCANCEL);
    const auto& shown = hooks::ShownMessages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Caption, u"Kelbo Finance");
    EXPECT_EQ(shown[1].Result, mrYes);
    EXPECT_EQ(shown[2].Caption, u"Sync");
    // The MB_OKCANCEL flags are recorded as the matching mbOK | mbCancel button set.
    EXPECT_EQ(shown[2].Buttons, uint32_t(mbOK | mbCancel));
}

TEST_F(Dialogs, PopupMenuItemsArePickedByName)
{
    TForm form(nullptr);
    auto* menu = new TPopupMenu(&form);
    std::vector<std::u16string> clicked;
    int popups = 0;
    menu->OnPopup = [&](TObject*) { ++popups; };
    auto add = [&](TMenuItem* parent, const std::u16string& name) {
        auto* item = new TMenuItem(&form);
        item->SetName(name);
        item->SetCaption(name);
        // name is captured by value so each handler records its own item.
        item->OnClick = [&clicked, name](TObject*) { clicked.push_back(name); };
        parent->Add(item);
        return item;
    };
    add(menu->Items(), u"BtReadOnly")->SetAutoCheck(true);
    TMenuItem* owner = add(menu->Items(), u"BtOwner");
    TMenuItem* u0 = add(owner, u"UsersMenuItem_0");
    TMenuItem* u1 = add(owner, u"UsersMenuItem_1");
    // Two radio items share GroupIndex 1 with AutoCheck on, so picking one checks it and unchecks
    // the other.
    for (TMenuItem* u : {u0, u1}) {
        u->SetRadioItem(true);
        u->SetGroupIndex(1);
        u->SetAutoCheck(true);
    }
    u0->SetChecked(true);

    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->SetPopupMenu(menu);
    // Three picks serve the three Popup calls in order: an item in a sub-menu, a top-level item,
    // and an empty name that closes the menu without a click.
    hooks::PickPopupItem(u"UsersMenuItem_1");
    hooks::PickPopupItem(u"BtReadOnly");
    hooks::PickPopupItem(u""); // dismissed
    menu->Popup(10, 10);
    menu->Popup(10, 10);
    menu->Popup(10, 10);
    EXPECT_EQ(popups, 3);
    // Opening the sub-menu clicks its parent item first.
    EXPECT_EQ(clicked, (std::vector<std::u16string>{u"BtOwner", u"UsersMenuItem_1", u"BtReadOnly"}));
    EXPECT_TRUE(u1->Checked());
    EXPECT_FALSE(u0->Checked());
    // AutoCheck turned the unchecked BtReadOnly item to checked when it was picked.
    EXPECT_TRUE(menu->FindItem(u"BtReadOnly")->Checked());

    // Disabled items cannot be picked.
    u0->SetEnabled(false);
    hooks::PickPopupItem(u"UsersMenuItem_0");
    // Picking a disabled item fails the test, and the failure names the item.
    const std::string failure = ExpectHookFailure([&] { menu->Popup(0, 0); });
    EXPECT_NE(failure.find("UsersMenuItem_0"), std::string::npos);

    // A split button drops its menu down through the same hook.
    button->SetStyle(TButtonStyle::bsSplitButton);
    button->SetDropDownMenu(menu);
    hooks::PickPopupItem(u"BtReadOnly");
    button->DropDown();
    EXPECT_EQ(clicked.back(), u"BtReadOnly");
    // The menu goes away before the button: the button forgets it.
    menu->Free();
    EXPECT_EQ(button->DropDownMenu(), nullptr);
    EXPECT_EQ(button->PopupMenu(), nullptr);
}

TEST_F(Dialogs, MenuShortcutsComeBeforeTheControl)
{
    sample::TSampleMainForm main(nullptr);
    int saves = 0, undos = 0, editOpened = 0;
    main.BtSave->OnClick = [&](TObject*) { ++saves; };
    main.BtUndo->OnClick = [&](TObject*) { ++undos; };
    bool canUndo = false;
    // The Edit menu's own click updates its items before a shortcut is checked.
    main.BtEdit->OnClick = [&](TObject*) {
        ++editOpened;
        main.BtUndo->SetEnabled(canUndo);
    };
    auto* edit = new TEdit(&main);
    edit->SetParent(main.Page);
    int editKeys = 0;
    // Counts only keys that reach the edit; a key taken by a menu shortcut never does.
    edit->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++editKeys; };

    // Ctrl+S matches BtSave's shortcut and runs its OnClick without the edit seeing the key.
    hooks::PressKey(*edit, 'S', ssCtrl);
    EXPECT_EQ(saves, 1);
    hooks::PressKey(*edit, 'Z', ssCtrl);
    EXPECT_EQ(undos, 0); // disabled by the Edit menu's click
    canUndo = true;
    hooks::PressKey(*edit, 'Z', ssCtrl);
    EXPECT_EQ(undos, 1);
    // The Edit menu click ran once for each Ctrl+Z press and not for Ctrl+S.
    EXPECT_EQ(editOpened, 2);
    EXPECT_EQ(editKeys, 1); // only the Ctrl+Z that no enabled item took
    EXPECT_EQ(ShortCutToText(main.BtSave->ShortCut()), u"Ctrl+S");
    // TextToShortCut parses modifier and key names into the same value ShortCut builds.
    EXPECT_EQ(TextToShortCut(u"Alt+F4"), ShortCut(VK_F4, ssAlt));
}

TEST_F(Dialogs, ActionShortcutsOfAWindowWithoutMenu)
{
    TObjectPtr<TForm> window(new TForm(nullptr));
    TForm* form = window.get();
    auto* list = new TActionList(form);
    std::vector<std::u16string> ran;
    auto action = [&](const std::u16string& name, WORD key, TShiftState shift) {
        TAction* a = new TAction(list);
        a->SetCaption(name);
        a->SetShortCut(ShortCut(key, shift));
        // a is captured by value so each handler checks that the sender is its own action.
        a->OnExecute = [&ran, a](TObject* sender) {
            EXPECT_EQ(sender, a);
            ran.push_back(a->Caption());
        };
        return a;
    };
    action(u"Add", VK_INSERT, 0);
    TAction* next = action(u"Next", VK_RIGHT, ssAlt);
    TAction* edit = action(u"Edit", VK_RETURN, 0);
    EXPECT_EQ(list->ActionCount(), 3);
    auto* box = new TEdit(form);
    box->SetParent(form);
    int boxKeys = 0;
    box->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++boxKeys; };

    // Of the five presses, Insert, Alt+Right and Enter run actions. Plain Right and the Alt+Right
    // after Next is disabled reach the edit, which makes boxKeys 2.
    hooks::PressKey(*box, VK_INSERT);
    hooks::PressKey(*box, VK_RIGHT, ssAlt);
    hooks::PressKey(*box, VK_RIGHT); // no action: the edit gets it
    next->SetEnabled(false);
    hooks::PressKey(*box, VK_RIGHT, ssAlt); // a disabled action passes the key on
    hooks::PressKey(*box, VK_RETURN);
    EXPECT_EQ(ran, (std::vector<std::u16string>{u"Add", u"Next", u"Edit"}));
    EXPECT_EQ(boxKeys, 2);

    // An action freed before its list leaves it; a list freed first lets its actions go.
    edit->Free();
    EXPECT_EQ(list->ActionCount(), 2);
    // An action owned by the form can join a list later, raising the count from 2 to 3.
    auto* loose = new TAction(form);
    loose->SetActionList(list);
    EXPECT_EQ(list->ActionCount(), 3);
    list->Free();
    EXPECT_EQ(loose->ActionList(), nullptr);
    // With the list freed, its shortcuts no longer match, so Insert runs nothing and ran keeps 3
    // entries.
    hooks::PressKey(*box, VK_INSERT);
    EXPECT_EQ(ran.size(), 3u);
}

// The type list of a file dialog names each type once: a name that already ends with
// its patterns is not given them a second time.
TEST_F(Dialogs, FileTypesNameTheirPatternsOnce)
{
    // Each filter is a sequence of name|patterns pairs. For "Quicken files|*.qif" the name lacks
    // its patterns, so " (*.qif)" is appended; ';' between patterns is shown as a space.
    const struct {
        const char16_t* filter;
        std::vector<std::u16string> shown;
    } cases[] = {
        {u"Kelbo Finance database (*.kbf)|*.kbf|All files (*.*)|*.*",
         {u"Kelbo Finance database (*.kbf)", u"All files (*.*)"}},
        {u"Quicken files|*.qif", {u"Quicken files (*.qif)"}},
        {u"Statements (*.ofx;*.qfx)|*.ofx;*.qfx", {u"Statements (*.ofx *.qfx)"}},
        // Brackets that are not the patterns stay part of the name.
        {u"Text (tab separated)|*.txt", {u"Text (tab separated) (*.txt)"}},
        {u"Spreadsheet (*.csv)|*.txt", {u"Spreadsheet (*.csv) (*.txt)"}},
    };
    // A fresh dialog and a queued file answer per case let Execute succeed, so LastFileDialogTypes
    // holds this call's list.
    for (const auto& c : cases) {
        TOpenDialog open(nullptr);
        open.Filter = c.filter;
        hooks::AnswerFileDialog(u"/tmp/a");
        EXPECT_TRUE(open.Execute());
        EXPECT_EQ(hooks::LastFileDialogTypes(), c.shown) << rtl::ToUtf8(c.filter);
    }
}

TEST_F(Dialogs, FileAndFolderDialogs)
{
    TSaveDialog save(nullptr);
    save.Filter = u"Kelbo Finance database (*.kbf)|*.kbf";
    save.DefaultExt = u"kbf";
    save.Title = u"Save as";
    // The two answers serve the two Execute calls in order: a name, then a cancel. DefaultExt is
    // appended to the answered name, giving /tmp/family.kbf.
    hooks::AnswerFileDialog(u"/tmp/family");
    hooks::CancelFileDialog();
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, u"/tmp/family.kbf");
    EXPECT_FALSE(save.Execute());

    TSaveTextFileDialog exportDialog(nullptr);
    exportDialog.Encodings = {u"ANSI", u"Unicode", u"Big Endian Unicode", u"UTF-8"};
    // The extra arguments answer the filter index 2 and the encoding index 3.
    hooks::AnswerFileDialog(u"/tmp/out.csv", 2, 3);
    EXPECT_TRUE(exportDialog.Execute());
    EXPECT_EQ(exportDialog.FilterIndex, 2);
    EXPECT_EQ(exportDialog.EncodingIndex, 3);

    std::u16string folder = u"/tmp";
    hooks::AnswerFolderDialog(u"/srv/backup");
    // SelectDirectory writes the answered folder back through its reference argument; on cancel it
    // returns false and leaves the earlier value.
    EXPECT_TRUE(SelectDirectory(u"Backup folder", folder));
    EXPECT_EQ(folder, u"/srv/backup");
    hooks::CancelFolderDialog();
    EXPECT_FALSE(SelectDirectory(u"Backup folder", folder));
    EXPECT_EQ(folder, u"/srv/backup");

    TPrintDialog print(nullptr);
    // A print dialog answered false makes Execute return false, and ShownDialogs records it under
    // the name Print.
    hooks::AnswerPrintDialog(false);
    EXPECT_FALSE(print.Execute());
    EXPECT_EQ(hooks::ShownDialogs().back(), u"Print");
}

} // namespace

namespace {

TEST_F(Dialogs, NestedDialogsTakeTheAnswersInOrder)
{
    TForm outer(nullptr);
    outer.SetCaption(u"Accounts");
    auto* add = new TButton(&outer);
    add->SetParent(&outer);
    int innerResult = -1;
    add->OnClick = [&](TObject*) {
        TSampleDialog inner(&outer);
        innerResult = inner.ShowModal();
    };
    // The outer form takes the first answer. The inner dialog, opened from its button, takes the
    // second while the first is still running.
    hooks::AnswerModal([&](TForm& f) {
        EXPECT_EQ(f.Caption(), u"Accounts");
        add->Click(); // opens the inner dialog, which takes the next answer
        EXPECT_EQ(innerResult, mrCancel);
        EXPECT_EQ(Screen->ActiveForm(), &outer); // back to the outer dialog
        f.SetModalResult(mrOk);
    });
    hooks::AnswerModal([](TForm& f) {
        EXPECT_EQ(f.Caption(), u"Password Check");
        // Closing makes the inner ShowModal return mrCancel, which the outer answer checks before
        // ending with mrOk.
        f.Close();
    });
    EXPECT_EQ(outer.ShowModal(), mrOk);
}

} // namespace
