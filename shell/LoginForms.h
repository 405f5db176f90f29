#pragma once
// The three small dialogs that guard a database with its users' passwords: the
// login dialog, the password prompt and the set-password dialog. Each is created by
// its caller with the caller's window as owner, executed once and destroyed.
//
// Passwords are checked by the database (stored as salted hashes); no dialog ever
// holds a stored password.
#include "model/Users.h"
#include "platform/vcl/Vcl.h"

#include <cstdint>
#include <string>
#include <vector>

class TDataBase;

// Picks a user of the open database and checks that user's password; on success
// the user is logged in (the current user of the database).
class TFormLogin : public vcl::TForm {
public:
    explicit TFormLogin(vcl::TComponent* owner);
    // True when a user logged in; false when the person cancelled.
    bool Execute();

    void BtOkClick();
    void CBUserChange();
    void CBUserDrawItem(vcl::TWinControl* control, int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);
    const std::vector<kelbo::TUser>& Users() const { return users_; }

    vcl::TLabel* LbUser;
    vcl::TComboBox* CBUser;
    vcl::TLabel* LbPassword;
    vcl::TEdit* EdPassword;
    vcl::TLabel* LbHint;
    vcl::TButton* BtOk;
    vcl::TButton* BtCancel;

private:
    std::vector<kelbo::TUser> users_; // the administrator first: item i of CBUser
    std::u16string administratorName_;
    std::u16string failureText_;
};

// Asks once for the password of a user of a database (the administrator of another
// database file whose records are merged in).
class TFormPasswordCheck : public vcl::TForm {
public:
    explicit TFormPasswordCheck(vcl::TComponent* owner);
    // True at once when the user has no password, or when the person typed it;
    // false on Cancel. The database is only asked, never changed.
    bool Execute(TDataBase& db, uint64_t userId);

    void BtOkClick();

    vcl::TLabel* LbPassword;
    vcl::TEdit* EdPassword;
    vcl::TLabel* LbHint;
    vcl::TButton* BtOk;
    vcl::TButton* BtCancel;

private:
    TDataBase* db_ = nullptr;
    uint64_t userId_ = 0;
    std::u16string failureText_;
};

// Lets the current user change their password and its hint. The password fields
// start empty; left untouched, the password stays as it is and only the hint is
// stored.
class TSetPasswordForm : public vcl::TForm {
public:
    explicit TSetPasswordForm(vcl::TComponent* owner);
    void Execute();

    void BtOkClick();
    bool PasswordEdited() const { return edited_; }

    vcl::TLabel* LbPassword;
    vcl::TEdit* EdPassword;
    vcl::TLabel* LbConfirm;
    vcl::TEdit* EdConfirm;
    vcl::TLabel* LbHint;
    vcl::TEdit* EdHint;
    vcl::TButton* BtOk;
    vcl::TButton* BtCancel;

private:
    bool filling_ = false;
    bool edited_ = false;
    std::u16string hintShown_; // the hint as the dialog showed it
    std::u16string mismatchText_;
};
