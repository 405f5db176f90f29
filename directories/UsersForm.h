#pragma once
// The users of a database, for the administrator only.
//
// - TFormUsers lists the stored users (not the administrator) with their icons, names
//   and comments and adds, edits and deletes them, each change in an undo step of its
//   own. For anyone but the administrator Execute returns at once: no window, no
//   settings written.
// - TFormEditUser adds (id 0) or edits one user. The stored password is never shown:
//   the password field starts empty, or with a fixed placeholder when the user has a
//   password. Left untouched the stored password stays; a typed one is stored as its
//   hash; an emptied one removes the password. Execute returns the stored id, 0 on
//   Cancel, for an id that names no user, or when the current user is not the
//   administrator.
//
//     vcl::TObjectPtr<TFormUsers> window(new TFormUsers(owner));
//     window->Execute();
#include "model/Users.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <string>
#include <vector>

class TDataBase;

class TFormUsers : public vcl::TForm {
public:
    explicit TFormUsers(vcl::TComponent* owner);

    void Execute();
    // Reloads the users and the list; no row is selected afterwards.
    void FillList();
    const std::vector<kelbo::TUser>& Users() const { return users_; }

    // Handlers.
    void UsersListClick();
    void UsersListDrawItem(int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);
    void BtAddClick();
    void BtEditClick();
    void BtDelClick();

    vcl::TListBox* UsersList = nullptr;
    vcl::TPanel* ButtonsPanel = nullptr;
    vcl::TBitBtn* BtAdd = nullptr;
    vcl::TBitBtn* BtEdit = nullptr;
    vcl::TBitBtn* BtDel = nullptr;
    vcl::TBitBtn* BtExit = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;

private:
    const kelbo::TUser* Selected() const;
    void LayoutButtons();

    TDataBase* db_ = nullptr;
    std::vector<kelbo::TUser> users_; // their passwords are never loaded into the list
    std::u16string deleteText_;
};

class TFormEditUser : public vcl::TForm {
public:
    explicit TFormEditUser(vcl::TComponent* owner);

    uint64_t Execute(uint64_t userId);
    // The text the password field shows for a stored password (never the password).
    static const std::u16string& PasswordPlaceholder();

    // Handlers.
    void FormActivate();
    void BtIconClick();

    vcl::TBitBtn* BtIcon = nullptr;
    vcl::TLabel* LbName = nullptr;
    vcl::TEdit* EdName = nullptr;
    vcl::TLabel* LbComment = nullptr;
    vcl::TMemo* EdComment = nullptr;
    vcl::TLabel* LbPassword = nullptr;
    vcl::TEdit* EdPassword = nullptr;
    vcl::TLabel* LbHint = nullptr;
    vcl::TEdit* EdHint = nullptr;
    vcl::TBitBtn* BtOk = nullptr;
    vcl::TBitBtn* BtCancel = nullptr;

private:
    int32_t icon_ = 0;
    bool passwordTouched_ = false;
};
