// The main window's pages, commands, Edit menu and status bar.
#include "shell/MainForm.h"

#include "model/Users.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Text.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "shell/LoginForms.h"
#include "shell/WriterNotices.h"
#include "storage/DataBase.h"

#include <cmath>

using namespace vcl;

// ---- Pages ---------------------------------------------------------------------------

void TFormMain::ShowView(int page)
{
    CurrentPage = page;
    if (page >= 0)
        GetSettingsStorage().WriteInteger(section_, u"ActivePanel", page);
    for (int i = 0; i < kPageCount; ++i)
        ViewItems[static_cast<size_t>(i)]->SetChecked(i == page);
    for (TToolButton* b : {BtToday, BtTransactions, BtCalendar, BtScheduler, BtEvents, BtBudget, BtLoans, BtReports})
        b->SetDown(b->Tag() == page);
    for (int i = 0; i < kPageCount; ++i)
        Page(i)->SetVisible(i == page);
    if (TPageFrame* shown = Page(page))
        shown->Activate();
}

void TFormMain::RefreshCurrentView()
{
    // The page shows what changed (another window's save taken in, an undo, a dialog's
    // work), while the keyboard focus stays where the user has it, in the search box
    // being typed into or the accounts tree: only a page the user turns to gives its
    // list the focus.
    const TKeepFocus keep(*this);
    ShowView(CurrentPage);
}

void TFormMain::TakeInOtherWriters()
{
    TDataBase& db = GetDatabase();
    if (!db.IsOpen())
        return;
    // The version stamp of the file merged whole: the next save need not merge it
    // again. Every save of another copy changes it, also one that leaves the file's
    // time as it was.
    int64_t merged = 0;
    if (sync_) {
        merged = sync_->TakeInSavedFile();
    } else {
        const int64_t stamp = GetFileStamp(db.FileName());
        if (stamp != 0 && stamp != DatabaseFileStamp && db.MergeFile(db.FileName()) == drDone)
            merged = stamp;
    }
    if (merged != 0 && DatabaseFileStamp != merged)
        DatabaseFileStamp = merged;
    // The command at hand goes on with what it read: the page follows once it is over.
    if (merged != 0)
        rtl::QueueMainCall(CallToken(), [this] {
            if (GetDatabase().IsOpen())
                RefreshCurrentView();
        });
}

void TFormMain::TakeInPutOff()
{
    if (!takeInPutOff_ || !GetDatabase().IsOpen())
        return;
    // A window open over this one (an editor, a dialog, a question) belongs to a
    // command that may hold ids: this window's activation takes the file in then.
    if (GetDatabase().RenamesPutOff())
        return;
    takeInPutOff_ = false;
    // No change of the user's is under way: the merge may give entries new ids, and
    // the views follow (the page is shown again, the selection follows).
    GetDatabase().TakeInOtherWriters(false);
    // An automatic save that found the same and saved nothing.
    if (autoSavePutOff_) {
        autoSavePutOff_ = false;
        AutoSaveTimerTimer();
    }
}

void TFormMain::ShowWriterNotices(const std::vector<kelbo::TCoreDB::TWriterNotice>& notices)
{
    writerNotices_.insert(writerNotices_.end(), notices.begin(), notices.end());
    QueueWriterNotices();
}

void TFormMain::QueueWriterNotices()
{
    if (writerNotices_.empty() || writerNoticesQueued_)
        return;
    writerNoticesQueued_ = true;
    rtl::QueueMainCall(CallToken(), [this] {
        writerNoticesQueued_ = false;
        // Said in the window the user works in: a window in the background (or one with
        // an editor open over it) keeps what it has to say until the user turns to it,
        // so that its message takes no keys meant for another window.
        if (!Active())
            return;
        std::vector<kelbo::TCoreDB::TWriterNotice> notices = std::move(writerNotices_);
        writerNotices_.clear();
        if (!GetDatabase().IsOpen() || notices.empty())
            return;
        MessageDlg(WriterNoticeText(GetDatabase(), notices), TMsgDlgType::mtWarning, mbOK);
        RefreshCurrentView();
    });
}

void TFormMain::SayWriterNoticesBeforeClosing()
{
    if (writerNotices_.empty())
        return;
    std::vector<kelbo::TCoreDB::TWriterNotice> notices = std::move(writerNotices_);
    writerNotices_.clear();
    if (!GetDatabase().IsOpen() || Application->SessionEnding())
        return;
    if (Visible() && !Active())
        Show();
    MessageDlg(WriterNoticeText(GetDatabase(), notices), TMsgDlgType::mtWarning, mbOK);
}

void TFormMain::EnableCommands(bool open)
{
    for (TToolButton* b : {BtToday, BtTransactions, BtCalendar, BtScheduler, BtEvents, BtBudget, BtLoans, BtReports,
                           BtCurrencies, BtAccounts, BtCategories, BtSettings})
        b->SetEnabled(open);
    for (TMenuItem* item : {BtEdit, BtViewMode, BtDirectories, BtTools, BtSave, BtSaveAs, BtSetPassword, BtPrint,
                            BtSynchronize})
        item->SetEnabled(open);
    const bool administrator = open && GetDatabase().CurrentUser() == 0;
    BtUsers->SetEnabled(administrator);
    BtMenuUsers->SetEnabled(administrator);
}

void TFormMain::BtActivatePanelClick(TObject* sender)
{
    auto* component = dynamic_cast<TComponent*>(sender);
    if (GetDatabase().IsOpen() && component)
        ShowView(static_cast<int>(component->Tag()));
}

void TFormMain::ActionButtonClick(TObject* sender)
{
    auto* component = dynamic_cast<TComponent*>(sender);
    if (TPageFrame* page = Page(CurrentPage); page && component)
        page->HandleAction(static_cast<int>(component->Tag()));
}

void TFormMain::BtPrintClick()
{
    if (TPageFrame* page = Page(CurrentPage))
        page->Print();
}

// ---- Edit menu -----------------------------------------------------------------------

std::u16string TFormMain::UndoKindText(uint32_t kind) const
{
    switch (kind) {
    case kelbo::ukImport: return textImport_;
    case kelbo::ukAdd: return textAdd_;
    case kelbo::ukEdit: return textEdit_;
    case kelbo::ukDelete: return textDelete_;
    case kelbo::ukReconciliation: return textReconciliation_;
    default: return std::u16string();
    }
}

void TFormMain::BtEditClick()
{
    TDataBase& db = GetDatabase();
    const uint32_t undo = db.IsOpen() ? db.CanUndo() : 0;
    BtUndo->SetCaption(undo ? textUndo_ + u" " + UndoKindText(undo) : textUndo_);
    BtUndo->SetEnabled(undo != 0);
    const uint32_t redo = db.IsOpen() ? db.CanRedo() : 0;
    BtRedo->SetCaption(redo ? textRedo_ + u" " + UndoKindText(redo) : textRedo_);
    BtRedo->SetEnabled(redo != 0);
}

void TFormMain::BtUndoClick()
{
    GetDatabase().Undo();
    RefreshCurrentView();
}

void TFormMain::BtRedoClick()
{
    GetDatabase().Redo();
    RefreshCurrentView();
}

// ---- Dialogs and tools ---------------------------------------------------------------

void TFormMain::RunDialog(const std::function<void(TForm*)>& dialog, bool refresh)
{
    // The windows that change data (and refresh the page afterwards) need a database.
    if (!dialog || (refresh && !GetDatabase().IsOpen()))
        return;
    dialog(this);
    if (refresh)
        RefreshCurrentView();
}

void TFormMain::BtCategoriesClick(TObject* sender)
{
    if (!GetDatabase().IsOpen() || !parts_.directories)
        return;
    auto* component = dynamic_cast<TComponent*>(sender);
    parts_.directories(this, component ? static_cast<uint64_t>(component->Tag()) : 4);
    RefreshCurrentView();
}

void TFormMain::BtSettingsClick()
{
    if (parts_.applicationSettings && parts_.applicationSettings(this)) {
        Localize();
        RefreshCurrentView();
    }
    if (sync_)
        sync_->SettingsChanged();
    UpdateStatusBar();
}

void TFormMain::BtSetPasswordClick()
{
    if (!GetDatabase().IsOpen())
        return;
    TObjectPtr<TSetPasswordForm> form(new TSetPasswordForm(this));
    form->Execute();
}

void TFormMain::BtSynchronizeClick()
{
    if (!GetDatabase().IsOpen())
        return;
    if (sync_)
        sync_->SyncNow();
    else
        SyncNotLinked();
}

void TFormMain::SyncNotLinked()
{
    if (parts_.applicationSettings) {
        BtSettingsClick();
        return;
    }
    MessageDlg(Translate(35403, u"This database is not linked to the cloud service or to Dropbox, so there is "
                                u"nothing to synchronise. A database is linked in the application settings."),
               TMsgDlgType::mtInformation, mbOK);
}

void TFormMain::BtOpenUpdatesPageClick()
{
    // Stored before the question, so that No also postpones the next reminder.
    GetSettingsStorage().SetLastUpdatesCheck(std::floor(rtl::NowDateTime()));
    if (MessageDlg(textUpdates_, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes)
        OpenUpdatePage();
}

// ---- Status bar ----------------------------------------------------------------------

void TFormMain::UpdateStatusBar()
{
    TDataBase& db = GetDatabase();
    if (!db.IsOpen()) {
        for (int i = 0; i < 3; ++i)
            StatusBar1->SetPanelText(i, std::u16string());
        return;
    }
    TCanvas* canvas = StatusBar1->Canvas();
    canvas->Font().Assign(StatusBar1->Font());
    std::u16string user = textAdministrator_;
    const kelbo::TBaseEntry* stored = db.FindEntry(db.CurrentUser(), kelbo::kPartUsers);
    if (stored && stored->ClassCode() == kelbo::kUserCode) {
        kelbo::TUser copy = *static_cast<const kelbo::TUser*>(stored);
        copy.LoadTexts(db);
        user = copy.name;
    }
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    const int32_t lastSync = settings.ReadInteger(rtl::UIntToText(db.header.databaseId), u"LastSyncDate", 0);
    std::u16string sync;
    if (lastSync != 0) {
        const double when = lastSync * 0.0001;
        sync = Translate(1209, u"Last sync") + u": " + settings.FormatDate(when) + u" " +
               settings.FormatTime(kelbo::ADate::MsOfDay(when));
    }
    StatusBar1->SetPanelText(0, db.FileName());
    StatusBar1->SetPanelText(1, user);
    StatusBar1->SetPanelText(2, sync);
    StatusBar1->SetPanelWidth(0, canvas->TextWidth(db.FileName()) + 28);
    StatusBar1->SetPanelWidth(1, canvas->TextWidth(user) + 31);
    StatusBar1->SetPanelWidth(2, canvas->TextWidth(sync) + 12);
}

void TFormMain::StatusBar1DrawPanel(TStatusBar* bar, int panel, const TRect& rect)
{
    TCanvas* c = bar->Canvas();
    c->Brush().SetStyle(TBrushStyle::bsSolid);
    c->Brush().SetColor(clBtnFace);
    c->FillRect(rect);
    TDataBase& db = GetDatabase();
    if (!db.IsOpen() || !db.IsUnlocked())
        return;
    c->Font().Assign(bar->Font());
    if (panel == 0) {
        MainMenuIcons->Draw(*c, rect.Left + 2, rect.Top + 1, 57);
        c->Brush().SetStyle(TBrushStyle::bsClear);
        c->TextOut(rect.Left + 20, rect.Top + 2, bar->Panel(0).Text);
    } else if (panel == 1) {
        const kelbo::TBaseEntry* stored = db.FindEntry(db.CurrentUser(), kelbo::kPartUsers);
        if (stored && stored->ClassCode() == kelbo::kUserCode) {
            kelbo::TUser user = *static_cast<const kelbo::TUser*>(stored);
            user.LoadTexts(db);
            DrawEntryIconText(*c, rect.Left, rect.Top, rect.Right, rect.Bottom, user.icon, user.name, user.Id(), true);
        } else {
            MainMenuIcons->Draw(*c, rect.Left + 2, rect.Top + 1, 38);
        }
        c->Brush().SetStyle(TBrushStyle::bsClear);
        c->TextOut(rect.Left + 22, rect.Top + 2, bar->Panel(1).Text);
    }
}
