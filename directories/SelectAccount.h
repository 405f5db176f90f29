#pragma once
// TFormSelectAccount: the modal dialog in which the user picks several accounts at
// once from the accounts he may see (the filter bar's "Select accounts..."). It
// changes nothing in the database.
//
//     vcl::TObjectPtr<TFormSelectAccount> picker(new TFormSelectAccount(this));
//     if (picker->SelectAccounts(accountIds)) ...
#include "model/Directory.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <set>
#include <vector>

class TFormSelectAccount : public vcl::TForm {
public:
    explicit TFormSelectAccount(vcl::TComponent* owner);

    // True after OK with the set replaced by the selected accounts' ids (ids of
    // accounts that are not listed drop out); false after Cancel, or at once when
    // there is no account to show, with the set unchanged.
    bool SelectAccounts(std::set<uint64_t>& ids);

    void LBAccountsDrawItem(int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);
    void LBAccountsDblClick();

    const std::vector<kelbo::TAccount>& Accounts() const { return accounts_; }

    vcl::TListBox* LBAccounts = nullptr;
    vcl::TButton* BtOK = nullptr;
    vcl::TButton* BtCancel = nullptr;

private:
    std::vector<kelbo::TAccount> accounts_;
};
