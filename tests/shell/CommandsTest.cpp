// Pages, command enabling, the Edit menu with Undo and Redo, the other commands and
// the status bar of the main window.
#include "tests/shell/ShellTest.h"

#include "platform/rtl/Text.h"
#include "services/DatabaseFiles.h"
#include "services/SettingsStorage.h"

using namespace shell_test;
using namespace vcl;

namespace {

// Each test starts from a database file holding one user record, which the login tests open as
// "anna" through AnswerLogin(1, u"anna").
class Commands : public ShellTest {
protected:
    std::u16string path;

    void SetUp() override
    {
        ShellTest::SetUp();
        path = MakeDatabase("home.kbf", u"", {{u"Anna Smith", u"anna", u"her cat"}});
    }
    // The result is dereferenced without a check, so a page that is not a TEmptyPage would crash
    // the test instead of failing it.
    TEmptyPage* PageShown() const { return dynamic_cast<TEmptyPage*>(form->Page(form->CurrentPage)); }
    // An application settings dialog that counts its runs and is cancelled.
    int settingsShown = 0;
    // This must be called before Create, as both of its callers do. Returning false makes every
    // settings dialog count as cancelled.
    void CountSettingsDialogs()
    {
        parts.applicationSettings = [this](TForm*) {
            ++settingsShown;
            return false;
        };
    }
    // The Edit menu drops down: its captions are built.
    std::pair<std::u16string, std::u16string> EditMenu()
    {
        // The Undo and Redo captions are built when the Edit menu drops down, so each call clicks
        // BtEdit first to read captions that match the current undo state.
        form->BtEdit->Click();
        return {form->BtUndo->Caption(), form->BtRedo->Caption()};
    }
};

TEST_F(Commands, NothingWorksWithoutADatabase)
{
    Create();
    EXPECT_EQ(form->CurrentPage, pgNone);
    for (TToolButton* b : {form->BtToday, form->BtReports, form->BtCurrencies, form->BtAccounts, form->BtCategories,
                           form->BtUsers, form->BtSettings})
        EXPECT_FALSE(b->Enabled()) << rtl::ToUtf8(b->Name());
    for (TMenuItem* item : {form->BtEdit, form->BtViewMode, form->BtDirectories, form->BtTools, form->BtSave,
                            form->BtSaveAs, form->BtSetPassword, form->BtPrint, form->BtSynchronize})
        EXPECT_FALSE(item->Enabled()) << rtl::ToUtf8(item->Name());
    for (TMenuItem* item : {form->BtNewBase, form->BtOpenBase, form->BtDownloadFromCloud, form->BtReopenMenu,
                            form->BtExit, form->BtHelpMenu})
        EXPECT_TRUE(item->Enabled()) << rtl::ToUtf8(item->Name());
    // Handlers are called directly here, bypassing the disabled buttons, to show that they still
    // reach no page while no database is open.
    form->BtActivatePanelClick(form->BtBudget);
    form->ActionButtonClick(form->BtAddEntry);
    form->BtPrintClick();
    EXPECT_EQ(form->CurrentPage, pgNone);
    for (int page = 0; page < kPageCount; ++page) {
        auto* empty = dynamic_cast<TEmptyPage*>(form->Page(page));
        // Activations, prints and recorded actions are summed for every page, so any stray call on
        // any page would fail this check.
        EXPECT_EQ(empty->Activations + empty->Prints + static_cast<int>(empty->Actions.size()), 0);
    }
}

TEST_F(Commands, UsersAreForTheAdministratorOnly)
{
    Create();
    OpenAsAdministrator(path);
    EXPECT_TRUE(form->BtUsers->Enabled());
    EXPECT_TRUE(form->BtMenuUsers->Enabled());
    EXPECT_TRUE(form->BtEdit->Enabled());
    EXPECT_TRUE(form->BtTransactions->Enabled());

    AnswerLogin(1, u"anna");
    // Opening the same file as another user recomputes the command states. The ASSERT stops the
    // test if the login did not take, because the checks below would be meaningless.
    form->OpenDatabase(path, false);
    ASSERT_EQ(GetDatabase().CurrentUser() != 0, true);
    EXPECT_FALSE(form->BtUsers->Enabled());
    EXPECT_FALSE(form->BtMenuUsers->Enabled());
    EXPECT_TRUE(form->BtCurrencies->Enabled());
    EXPECT_TRUE(form->BtTools->Enabled());

    // Opening again as the administrator enables Users again, so nothing from the earlier login is
    // carried over.
    OpenAsAdministrator(path);
    EXPECT_TRUE(form->BtUsers->Enabled());
}

TEST_F(Commands, SwitchingPagesShowsOneAndRemembersIt)
{
    Create();
    OpenAsAdministrator(path);
    form->BtBudget->Click();
    EXPECT_EQ(form->CurrentPage, pgBudget);
    // The chosen page is written to the settings at once; -1 is returned only when no value has
    // been stored.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"MainSettings", u"ActivePanel", -1), pgBudget);
    // Exactly one page is visible and exactly one View item is checked, the one at the index of
    // the chosen page.
    for (int page = 0; page < kPageCount; ++page) {
        EXPECT_EQ(form->Page(page)->Visible(), page == pgBudget) << page;
        EXPECT_EQ(form->ViewItems[static_cast<size_t>(page)]->Checked(), page == pgBudget) << page;
    }
    EXPECT_TRUE(form->BtBudget->Down());
    EXPECT_FALSE(form->BtToday->Down());
    const int activations = PageShown()->Activations;
    // A refresh rebuilds only the current page: Today's single activation comes from before the
    // switch and does not grow.
    form->RefreshCurrentView();
    EXPECT_EQ(PageShown()->Activations, activations + 1);
    EXPECT_EQ(dynamic_cast<TEmptyPage*>(form->Page(pgToday))->Activations, 1) << "only the page shown rebuilds";

    // ViewItems is indexed by page number, and clicking an item switches pages in the same way as
    // the matching tool button.
    form->ViewItems[pgEvents]->Click();
    EXPECT_EQ(form->CurrentPage, pgEvents);
    EXPECT_TRUE(form->BtEvents->Down());
    EXPECT_EQ(form->ViewItems[pgEvents]->Caption(), u"Events and tasks");
    EXPECT_EQ(form->ViewItems[pgToday]->Caption(), u"Overview");
}

TEST_F(Commands, EditCommandsAndPrintGoToThePageShown)
{
    Create();
    OpenAsAdministrator(path);
    form->BtTransactions->Click();
    for (TMenuItem* item : {form->BtAddEntry, form->BtCopyEntry, form->BtEditEntry, form->BtDeleteEntry,
                            form->BtPreviousInterval, form->BtNextInterval, form->BtSearch})
        item->Click();
    // The seven commands are recorded on the page as codes 1 to 7, in the order their items were
    // clicked above.
    EXPECT_EQ(PageShown()->Actions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    hooks::PressKey(*form, VK_INSERT);
    EXPECT_EQ(PageShown()->Actions.back(), vcAdd) << "the shortcut reaches the page";
    form->BtPrint->Click();
    EXPECT_EQ(PageShown()->Prints, 1);
}

TEST_F(Commands, UndoAndRedoCaptionsFollowTheLastStep)
{
    Create();
    OpenAsAdministrator(path);
    TDataBase& db = GetDatabase();
    // With no undo step recorded, both captions are the plain words and both items are disabled.
    EXPECT_EQ(EditMenu(), std::pair(std::u16string(u"Undo"), std::u16string(u"Redo")));
    EXPECT_FALSE(form->BtUndo->Enabled());
    EXPECT_FALSE(form->BtRedo->Enabled());

    // Each BeginUndoStep kind is named in the Undo caption once a change has been made under it.
    db.BeginUndoStep(kelbo::ukAdd);
    const uint64_t id = AddTransaction(db, u"Groceries");
    EXPECT_EQ(EditMenu().first, u"Undo add");
    EXPECT_TRUE(form->BtUndo->Enabled());

    kelbo::TTransaction changed = *static_cast<const kelbo::TTransaction*>(db.FindEntry(id, kelbo::kPartTransactions));
    changed.LoadTexts(db);
    changed.description = u"Groceries and wine";
    // StoreEntry takes ownership through a unique_ptr to the base entry, so the edited copy is
    // wrapped before it is stored.
    std::unique_ptr<kelbo::TBaseEntry> entry = std::make_unique<kelbo::TTransaction>(changed);
    db.BeginUndoStep(kelbo::ukEdit);
    db.StoreEntry(entry, kelbo::CurrentStamp());
    EXPECT_EQ(EditMenu().first, u"Undo edit");

    db.BeginUndoStep(kelbo::ukDelete);
    db.RemoveEntry(kelbo::kPartTransactions, id);
    EXPECT_EQ(EditMenu(), std::pair(std::u16string(u"Undo delete"), std::u16string(u"Redo")));

    const int activations = PageShown()->Activations;
    // Undo restores the deleted entry and rebuilds the page that is shown. The delete step then
    // moves into the Redo caption and Undo names the edit step before it.
    form->BtUndo->Click();
    EXPECT_TRUE(db.EntryExists(id, kelbo::kPartTransactions));
    EXPECT_EQ(PageShown()->Activations, activations + 1);
    EXPECT_EQ(EditMenu(), std::pair(std::u16string(u"Undo edit"), std::u16string(u"Redo delete")));
    EXPECT_TRUE(form->BtRedo->Enabled());
    // Ctrl+Y through the menu's shortcut: the Edit menu updates before the item is checked.
    hooks::PressKey(*form, 'Y', ssCtrl);
    EXPECT_FALSE(db.EntryExists(id, kelbo::kPartTransactions));
    // Ctrl+Z undoes the redone delete again, so the entry is back in the database.
    hooks::PressKey(*form, 'Z', ssCtrl);
    EXPECT_TRUE(db.EntryExists(id, kelbo::kPartTransactions));
}

TEST_F(Commands, UndoKindTexts)
{
    Create();
    // Kind 9 has no text and maps to an empty string. The texts are checked after Localize.
    const std::pair<uint32_t, std::u16string> kinds[] = {
        {kelbo::ukImport, u"import"}, {kelbo::ukAdd, u"add"}, {kelbo::ukEdit, u"edit"},
        {kelbo::ukDelete, u"delete"}, {kelbo::ukReconciliation, u"reconciliation"}, {9, u""}};
    form->Localize();
    for (const auto& [kind, text] : kinds)
        EXPECT_EQ(form->UndoKindText(kind), text) << kind;
}

TEST_F(Commands, DirectoryCommandsOpenTheirWindowsOnTheRightKind)
{
    std::vector<uint64_t> kinds;
    int users = 0;
    // The callbacks are set before Create, so the form calls them in place of the real windows.
    parts.directories = [&](TForm*, uint64_t kind) { kinds.push_back(kind); };
    parts.users = [&](TForm*) { ++users; };
    Create();
    form->BtCategories->Click(); // nothing without a database
    EXPECT_TRUE(kinds.empty());
    OpenAsAdministrator(path);
    form->BtCategories->Click();
    form->BtMenuCategories->Click();
    form->BtMenuTags->Click();
    form->BtMenuFamily->Click();
    form->BtMenuPayee->Click();
    form->BtMenuProjects->Click();
    form->BtCategoriesClick(nullptr);
    // Each menu passes its own kind. The tool button, the Categories menu item and the direct
    // handler call with a null sender all pass the same kind.
    EXPECT_EQ(kinds, (std::vector<uint64_t>{4, 4, 5, 6, 7, 11, 4}));
    form->BtMenuUsers->Click();
    EXPECT_EQ(users, 1);
}

TEST_F(Commands, SettingsDialogTranslatesAgainOnlyAfterOk)
{
    int shown = 0;
    bool ok = false;
    parts.applicationSettings = [&](TForm*) {
        ++shown;
        return ok;
    };
    Create();
    OpenAsAdministrator(path);
    const int activations = PageShown()->Activations;
    form->BtSettings->Click();
    // A cancelled settings dialog leaves the page alone, while an OK rebuilds it once. Both the
    // tool button and the menu item open the same dialog.
    EXPECT_EQ(PageShown()->Activations, activations);
    ok = true;
    form->BtMenuSettings->Click();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(PageShown()->Activations, activations + 1);
}

TEST_F(Commands, ToolBarCaptionsFollowTheSetting)
{
    Create();
    form->Localize();
    EXPECT_TRUE(form->ToolBar1->ShowCaptions());
    EXPECT_EQ(form->BtTransactions->Caption(), u"Transactions");
    EXPECT_EQ(form->BtMenuCurrencies->Caption(), form->BtCurrencies->Caption());
    // Writing 0 to this setting turns tool-bar captions off, but only after the next Localize
    // reads the setting again.
    GetSettingsStorage().WriteInteger(u"Settings", u"ToolbarMenuCaptions", 0);
    form->Localize();
    EXPECT_FALSE(form->ToolBar1->ShowCaptions());
}

TEST_F(Commands, AtTheSmallestSizeTheToolBarOffersTheButtonsItLeavesOut)
{
    CountSettingsDialogs();
    Create();
    OpenAsAdministrator(path);
    // At 1600 pixels wide everything fits. 836 by 500 is the smallest size, matching the width
    // limit checked in WindowSizeIsLimitedAndStoredAtClose.
    form->SetBounds(0, 0, 1600, 700);
    EXPECT_TRUE(form->ToolBar1->OverflowButtons().empty());
    form->SetBounds(0, 0, 836, 500);
    std::vector<std::u16string> left;
    for (TToolButton* b : form->ToolBar1->OverflowButtons())
        left.push_back(b->Name());
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.back(), u"BtSettings") << "the last buttons go first";
    // Every button is shown or offered in the menu.
    TPopupMenu* menu = form->ToolBar1->OverflowMenu();
    // The overflow menu lists exactly the buttons left out, in the same order, and every entry has
    // a caption.
    ASSERT_EQ(menu->Items()->Count(), static_cast<int>(left.size()));
    for (int i = 0; i < menu->Items()->Count(); ++i) {
        EXPECT_EQ(menu->Items()->Items(i)->Name(), left[static_cast<size_t>(i)]);
        EXPECT_FALSE(menu->Items()->Items(i)->Caption().empty());
    }
    // Separators are skipped. Every other button must either be offered in the overflow menu or
    // end within the bar's client width.
    for (int i = 0; i < form->ToolBar1->ButtonCount(); ++i) {
        TToolButton* b = form->ToolBar1->Buttons(i);
        if (b->Style() == TToolButtonStyle::tbsSeparator)
            continue;
        const bool offered = std::find(left.begin(), left.end(), b->Name()) != left.end();
        EXPECT_TRUE(offered || b->BoundsRect().Right <= form->ToolBar1->ClientWidth()) << rtl::ToUtf8(b->Name());
    }
    // The queued pick is consumed by ShowOverflowMenu; choosing BtSettings runs the settings
    // callback exactly once.
    hooks::PickPopupItem(u"BtSettings");
    form->ToolBar1->ShowOverflowMenu();
    EXPECT_EQ(settingsShown, 1);
}

TEST_F(Commands, EveryMenuTitleAndItemHasItsOwnAcceleratorLetter)
{
    Create();
    OpenAsAdministrator(path);
    // The letter an item shows underlined, lower-cased (0: none).
    auto letter = [](const TMenuItem* item) -> char16_t {
        const std::u16string shown = item->DisplayCaption();
        for (size_t i = 0; i + 1 < shown.size(); ++i)
            if (shown[i] == u'&')
                return shown[i + 1] == u'&' ? (++i, char16_t(0)) : static_cast<char16_t>(std::tolower(shown[i + 1]));
        return 0;
    };
    // Letters have to be unique only among the siblings of one menu; separators and hidden items
    // are skipped. The check then recurses into each item's own submenu.
    std::function<void(TMenuItem*)> check = [&](TMenuItem* parent) {
        std::vector<char16_t> seen;
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem* item = parent->Items(i);
            if (item->IsLine() || !item->Visible())
                continue;
            SCOPED_TRACE(rtl::ToUtf8(item->Caption()));
            const char16_t c = letter(item);
            EXPECT_NE(c, 0);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0) << "one letter per item of a menu";
            seen.push_back(c);
            EXPECT_EQ(item->Caption().find(u'&'), std::u16string::npos) << "the caption itself stays plain";
            check(item);
        }
    };
    check(form->MainMenu1->Items());
    EXPECT_EQ(form->BtFile->DisplayCaption(), u"&File");
    EXPECT_EQ(form->BtEdit->DisplayCaption(), u"&Edit");
    // Letters are assigned first from the first letters of words and only then from inner letters,
    // so "Save as" gets the 'a' of its second word and "Tags" its first letter.
    EXPECT_EQ(form->BtSaveAs->DisplayCaption(), u"Save &as...") << "a word's first letter that is free";
    EXPECT_EQ(form->BtMenuTags->DisplayCaption(), u"&Tags") << "first letters go first, before inner ones";
    // Captions copied from the tool bar stay as they are shown there.
    EXPECT_EQ(form->BtMenuCurrencies->Caption(), form->BtCurrencies->Caption());
    // Pop-up menus keep their captions as they are (their letters go to type-ahead).
    TPopupMenu popup(nullptr);
    auto* item = new TMenuItem(&popup);
    item->SetCaption(u"Food");
    popup.Items()->Add(item);
    EXPECT_EQ(item->DisplayCaption(), u"Food");
}

TEST_F(Commands, WhatTheDesktopCannotOpenIsNamedInAMessage)
{
    Create();
    std::vector<std::u16string> asked;
    // The opener records every target and reports failure, so each click below has to end in a
    // message naming what could not be opened.
    SetDocumentOpener([&](const std::u16string& target) {
        asked.push_back(target);
        return false; // no browser, no handler
    });
    struct Case {
        TMenuItem* item;
        std::u16string target;
        std::u16string said; // what the message names
    } cases[] = {
        // No help file comes with the program: the message names the file not found.
        {form->BtHelp, GetHelpFilePath(), u"\"help_en.chm\" was not found beside the program"},
        {form->BtOpenHelpPage, GetSupportPageAddress(), GetSupportPageAddress()},
        {form->BtOpenHomePage, GetHomePageAddress(), GetHomePageAddress()},
    };
    for (const Case& c : cases) {
        // Each click shows one message, so an OK answer is queued for every one of them before the
        // click.
        hooks::AnswerMessage(mrOk);
        c.item->Click();
        EXPECT_EQ(asked.back(), c.target);
        EXPECT_NE(LastMessage().find(c.said), std::u16string::npos) << rtl::ToUtf8(LastMessage());
    }
    // The update reminder's Yes, too.
    hooks::AnswerMessage(mrYes);
    hooks::AnswerMessage(mrOk);
    form->BtOpenUpdatesPage->Click();
    EXPECT_NE(LastMessage().find(GetUpdatePageAddress()), std::u16string::npos);
    // The opener is reset so that the failing replacement does not stay in place for later code.
    SetDocumentOpener(nullptr);
    // The window gone, nobody is told any more (and nothing is shown).
    vcl::FreeAndNil(form);
    const size_t shown = MessageCount();
    SetDocumentOpener([](const std::u16string&) { return false; });
    // Once the form is gone, OpenHomePage still reports failure but shows no message, so the
    // message count stays the same.
    EXPECT_FALSE(OpenHomePage());
    EXPECT_EQ(MessageCount(), shown);
    SetDocumentOpener(nullptr);
}

TEST_F(Commands, SyncNowWithNothingLinkedSaysSoOrOpensTheSettings)
{
    Create();
    OpenAsAdministrator(path);
    const size_t shown = MessageCount();
    hooks::AnswerMessage(mrOk);
    // With nothing linked, Sync Now shows one message that contains "not linked".
    form->BtSynchronize->Click();
    ASSERT_EQ(MessageCount(), shown + 1);
    EXPECT_NE(LastMessage().find(u"not linked"), std::u16string::npos);
    // With the settings dialog, that is where it leads.
    vcl::FreeAndNil(form);
    // The form is freed and created again after CountSettingsDialogs sets the callback, so this
    // time Sync Now opens the settings dialog instead of the message.
    CountSettingsDialogs();
    Create();
    OpenAsAdministrator(path);
    form->BtSynchronize->Click();
    EXPECT_EQ(settingsShown, 1);
}

TEST_F(Commands, WindowSizeIsLimitedAndStoredAtClose)
{
    Create();
    // A stored width of 5000 is cut to max(836, screen width), and a height of 0 is raised to 500,
    // when the next form reads them.
    GetSettingsStorage().SetWindowWidth(5000);
    GetSettingsStorage().SetWindowHeight(0);
    vcl::FreeAndNil(form);
    form = new TFormMain(nullptr, parts);
    EXPECT_EQ(form->Width(), std::max(836, Screen->Width()));
    EXPECT_EQ(form->Height(), 500);
    form->SetWindowState(TWindowState::wsNormal);
    form->SetBounds(0, 0, 900, 600);
    bool canClose = true;
    // FormCloseQuery stores the window state as not maximised and the normal size of 900 by 600.
    form->FormCloseQuery(canClose);
    EXPECT_FALSE(GetSettingsStorage().GetWindowMaximized(true));
    EXPECT_EQ(GetSettingsStorage().GetWindowWidth(0), 900);
    EXPECT_EQ(GetSettingsStorage().GetWindowHeight(0), 600);
}

// ---- Status bar ----------------------------------------------------------------------

TEST_F(Commands, StatusBarNamesTheFileTheUserAndTheLastSync)
{
    Create();
    OpenAsAdministrator(path);
    TStatusBar* bar = form->StatusBar1;
    EXPECT_EQ(bar->Panel(0).Text, path);
    EXPECT_EQ(bar->Panel(1).Text, u"Administrator");
    EXPECT_EQ(bar->Panel(2).Text, u"") << "never synchronised";
    TCanvas* canvas = bar->Canvas();
    canvas->Font().Assign(bar->Font());
    // The canvas gets the bar's font first, so the measured widths match how the panels size
    // themselves: text width plus 28, 31 and 12 for the three panels.
    EXPECT_EQ(bar->Panel(0).Width, canvas->TextWidth(path) + 28);
    EXPECT_EQ(bar->Panel(1).Width, canvas->TextWidth(u"Administrator") + 31);

    // The last sync is stored under a section named by the database id, as a date-time times 10000
    // truncated to an int32. One unit of that is 8.64 seconds. The extra 0.0004 of a day keeps a
    // rounding error at exactly 0.5 from truncating to 11:59; 0.5004 of a day is 12:00:34.56,
    // which is shown as "12:00".
    const std::u16string section = rtl::UIntToText(GetDatabase().header.databaseId);
    GetSettingsStorage().WriteInteger(section, u"LastSyncDate",
                                      static_cast<int32_t>((kelbo::ADate::FromYmd(2024, 2, 14).ToDateTime() + 0.5004) * 10000));
    form->UpdateStatusBar();
    EXPECT_EQ(bar->Panel(2).Text.rfind(u"Last sync: ", 0), 0u) << rtl::ToUtf8(bar->Panel(2).Text);
    EXPECT_NE(bar->Panel(2).Text.find(u"12:00"), std::u16string::npos) << rtl::ToUtf8(bar->Panel(2).Text);
    EXPECT_EQ(bar->Panel(2).Width, canvas->TextWidth(bar->Panel(2).Text) + 12);

    AnswerLogin(1, u"anna");
    form->OpenDatabase(path, false);
    // Logged in as anna, the user panel shows the full name from her record instead of the login.
    EXPECT_EQ(bar->Panel(1).Text, u"Anna Smith");

    bool canClose = true;
    // After a close query and a refresh, all three panels are empty.
    form->FormCloseQuery(canClose);
    form->UpdateStatusBar();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar->Panel(i).Text, u"");
}

TEST_F(Commands, StatusBarAfterAFailedOpenIsEmpty)
{
    Create();
    OpenAsAdministrator(path);
    hooks::AnswerMessage(mrOk);
    // The failed open is answered with OK. It leaves the status bar empty and the auto-save timer
    // stopped, although a database had been open before.
    form->OpenDatabase(Path("missing.kbf"), false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form->StatusBar1->Panel(i).Text, u"");
    EXPECT_FALSE(form->AutoSaveTimer->Enabled());
}

} // namespace
