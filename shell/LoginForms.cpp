/*
 * Provides three modal password dialogs over the database: a login with a user picker, a prompt
 * for one user's password, and a form that sets the current user's password and hint. Each
 * constructor lays out its controls with the shared dialog helpers and wires the handlers. Execute
 * fills the captions and data, then shows the form modally. The OK handler sets mrOk only on
 * success, because the OK button's own modal result is mrNone, so a wrong password keeps the
 * dialog open.
 */
#include "shell/LoginForms.h"

#include "services/Clamp.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/DialogParts.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"

using namespace vcl;

namespace {

void WarnInvalidPassword(TEdit& edit, const std::u16string& text)
{
    // The password field is emptied before the warning, so the user has to retype it.
    edit.Clear();
    MessageDlg(text, TMsgDlgType::mtWarning, mbOK);
}

// This is the settings section where the login form remembers the last chosen user.
const std::u16string kLoginSection = u"LoginFrom";

} // namespace

// ---- Login ---------------------------------------------------------------------------

TFormLogin::TFormLogin(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormLogin", 380, 178);
    LbUser = AddLabel(*this, u"LbUser", 16, 20);
    CBUser = new TComboBox(this);
    CBUser->SetName(u"CBUser");
    CBUser->SetParent(this);
    // Fixed 24-pixel owner-drawn items leave room for each user's picture.
    CBUser->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    CBUser->SetItemHeight(24);
    CBUser->SetBounds(120, 14, 244, 30);
    CBUser->OnChange = [this](TObject*) { CBUserChange(); };
    CBUser->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState s) { CBUserDrawItem(c, i, r, s); };
    LbUser->SetFocusControl(CBUser);
    LbPassword = AddLabel(*this, u"LbPassword", 16, 60);
    EdPassword = AddEdit(*this, u"EdPassword", 120, 56, 244, true);
    LbPassword->SetFocusControl(EdPassword);
    LbHint = AddLabel(*this, u"LbHint", 120, 88);
    LbHint->Font().SetColor(clGrayText);
    AddButtons(*this, BtOk, BtCancel);
    BtOk->OnClick = [this](TObject*) { BtOkClick(); };
    // Focus moves to the password field each time the form activates.
    OnActivate = [this](TObject*) { EdPassword->SetFocus(); };
}

bool TFormLogin::Execute()
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    SetCaption(Translate(16002, u"Password Check"));
    LbUser->SetCaption(Translate(45, u"User"));
    LbPassword->SetCaption(Translate(15001, u"Password"));
    administratorName_ = Translate(26, u"Administrator");
    failureText_ = Translate(1058, u"Invalid password!");

    TDataBase& db = GetDatabase();
    CBUser->Clear();
    // users_ is kept so that combo index i stands for users_[i]; the user with id 0 is listed
    // under the translated administrator name.
    db.ListUsers(users_, true);
    for (const kelbo::TUser& user : users_)
        CBUser->Items().Add(user.Id() == 0 ? administratorName_ : user.name);
    const int count = static_cast<int>(users_.size());
    // The remembered index is clamped into the list; for example, with 3 users a stored 5 becomes
    // 2.
    CBUser->SetItemIndex(Clamp(GetSettingsStorage().ReadInteger(kLoginSection, u"User", 0), 0, count - 1));
    // This is called directly so the hint matches the preselected user.
    CBUserChange();
    return ShowModal() == mrOk;
}

void TFormLogin::CBUserChange()
{
    const int index = CBUser->ItemIndex();
    // With no valid selection the hint is empty.
    LbHint->SetCaption(index >= 0 && index < static_cast<int>(users_.size())
                           ? GetDatabase().GetPasswordHint(users_[static_cast<size_t>(index)].Id())
                           : std::u16string());
}

void TFormLogin::BtOkClick()
{
    const int index = CBUser->ItemIndex();
    // With no user chosen, the click does nothing and the dialog stays open.
    if (index < 0 || index >= static_cast<int>(users_.size()))
        return;
    if (GetDatabase().LoginWithPassword(users_[static_cast<size_t>(index)].Id(), EdPassword->Text())) {
        // The chosen index is remembered only after a successful login.
        GetSettingsStorage().WriteInteger(kLoginSection, u"User", index);
        SetModalResult(mrOk);
        return;
    }
    WarnInvalidPassword(*EdPassword, failureText_);
}

void TFormLogin::CBUserDrawItem(TWinControl* control, int index, const TRect& rect, TOwnerDrawState state)
{
    if (index < 0 || index >= static_cast<int>(users_.size()))
        return;
    const kelbo::TUser& user = users_[static_cast<size_t>(index)];
    TCanvas* c = control->Canvas();
    const bool selected = (state & odSelected) != 0;
    c->Brush().SetStyle(TBrushStyle::bsSolid);
    c->Brush().SetColor(selected ? RGB(0x66, 0xA7, 0xE8) : clWhite);
    c->Font().SetColor(selected ? clWhite : clBlack);
    c->FillRect(rect);
    DrawEntryIconText(*c, rect.Left + 4, rect.Top, rect.Right + 4, rect.Bottom, user.icon, user.name, user.Id(), true);
    c->Brush().SetStyle(TBrushStyle::bsClear);
    const std::u16string text = CBUser->Items()[index];
    // The text starts at 24 for users who have a badge. The user with id 0 has no badge without an
    // icon, so its text starts at 4.
    const int x = rect.Left + (user.Id() != 0 ? 24 : 4);
    c->TextOut(x, rect.Top + (rect.Height() - c->TextHeight(text)) / 2, text);
}

// ---- Password prompt -----------------------------------------------------------------

TFormPasswordCheck::TFormPasswordCheck(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormPasswordCheck", 360, 136);
    LbPassword = AddLabel(*this, u"LbPassword", 16, 20);
    EdPassword = AddEdit(*this, u"EdPassword", 110, 16, 234, true);
    LbPassword->SetFocusControl(EdPassword);
    LbHint = AddLabel(*this, u"LbHint", 110, 48);
    LbHint->Font().SetColor(clGrayText);
    AddButtons(*this, BtOk, BtCancel);
    BtOk->OnClick = [this](TObject*) { BtOkClick(); };
    OnActivate = [this](TObject*) { EdPassword->SetFocus(); };
}

bool TFormPasswordCheck::Execute(TDataBase& db, uint64_t userId)
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    // A user without a password passes without the dialog being shown.
    if (!db.HasPassword(userId))
        return true;
    SetCaption(Translate(15000, u"Password check"));
    LbPassword->SetCaption(Translate(15001, u"Password"));
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    failureText_ = Translate(1058, u"Invalid password!");
    LbHint->SetCaption(db.GetPasswordHint(userId));
    // The database and user are kept for BtOkClick's check.
    db_ = &db;
    userId_ = userId;
    return ShowModal() == mrOk;
}

void TFormPasswordCheck::BtOkClick()
{
    if (db_ && db_->CheckPassword(userId_, EdPassword->Text())) {
        SetModalResult(mrOk);
        return;
    }
    WarnInvalidPassword(*EdPassword, failureText_);
}

// ---- Set password --------------------------------------------------------------------

TSetPasswordForm::TSetPasswordForm(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"SetPasswordForm", 380, 172);
    LbPassword = AddLabel(*this, u"LbPassword", 16, 20);
    EdPassword = AddEdit(*this, u"EdPassword", 130, 16, 234, true);
    LbConfirm = AddLabel(*this, u"LbConfirm", 16, 52);
    EdConfirm = AddEdit(*this, u"EdConfirm", 130, 48, 234, true);
    LbHint = AddLabel(*this, u"LbHint", 16, 84);
    EdHint = AddEdit(*this, u"EdHint", 130, 80, 234, false);
    LbPassword->SetFocusControl(EdPassword);
    LbConfirm->SetFocusControl(EdConfirm);
    LbHint->SetFocusControl(EdHint);
    // The password fields accept up to 59 characters.
    EdPassword->SetMaxLength(59);
    EdConfirm->SetMaxLength(59);
    EdHint->SetMaxLength(65535);
    // The filling_ guard keeps Execute's own clears from counting as edits. Only typing in the
    // password or confirmation fields sets edited_; the hint does not.
    auto edited = [this](TObject*) {
        if (!filling_)
            edited_ = true;
    };
    EdPassword->OnChange = edited;
    EdConfirm->OnChange = edited;
    AddButtons(*this, BtOk, BtCancel);
    BtOk->OnClick = [this](TObject*) { BtOkClick(); };
    OnActivate = [this](TObject*) { EdPassword->SetFocus(); };
}

void TSetPasswordForm::Execute()
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    SetCaption(Translate(1094, u"Set password"));
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    LbPassword->SetCaption(Translate(16004, u"Password"));
    LbConfirm->SetCaption(Translate(16005, u"Confirmation"));
    LbHint->SetCaption(Translate(15002, u"Password hint"));
    mismatchText_ = Translate(16006, u"Password and Confirm not equal!");

    TDataBase& db = GetDatabase();
    const uint64_t user = db.CurrentUser();
    filling_ = true;
    EdPassword->Clear();
    EdConfirm->Clear();
    // The stored password is never shown; empty fields keep it.
    const std::u16string unchanged = db.HasPassword(user) ? Translate(9108, u"(unchanged)") : std::u16string();
    // When a password exists, the empty fields show "(unchanged)" as a grey text hint.
    EdPassword->SetTextHint(unchanged);
    EdConfirm->SetTextHint(unchanged);
    // The hint as shown is remembered, to tell later whether the user changed it.
    hintShown_ = db.GetPasswordHint(user);
    EdHint->SetText(hintShown_);
    filling_ = false;
    // Resetting edited_ here discards any change events raised while the fields were being filled.
    edited_ = false;
    ShowModal();
}

void TSetPasswordForm::BtOkClick()
{
    // On a mismatch the message is shown and the dialog stays open.
    if (EdPassword->Text() != EdConfirm->Text()) {
        ShowMessage(mismatchText_);
        return;
    }
    TDataBase& db = GetDatabase();
    // The step takes in what other windows saved first: a hint the user left as shown
    // is the one stored now (another window's change of it stays), and an unchanged
    // hint is not stored again.
    db.BeginUndoStep(kelbo::ukEdit);
    const std::u16string stored = db.GetPasswordHint(db.CurrentUser());
    // If "a" was shown, another window stored "b", and the user left "a", then hint is "b" and
    // nothing is written. If the user typed "c", hint is "c".
    const std::u16string hint = EdHint->Text() != hintShown_ ? EdHint->Text() : stored;
    // Once either password field was typed in, the password is stored as typed, together with the
    // chosen hint.
    if (edited_)
        db.SetPassword(EdPassword->Text(), hint);
    else if (hint != stored)
        db.SetPasswordHint(hint);
    // The form closes with mrOk even when nothing needed storing.
    SetModalResult(mrOk);
}
