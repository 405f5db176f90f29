/*
 * Lets the user pick a set of accounts from a multi-select list of the accounts that the
 * database's balance query returns. SelectAccounts fills accounts_ and the list box in the same
 * order, so row i stands for accounts_[i]. Rows whose ids are in the given set start selected, and
 * after OK the set is replaced by the ids of the selected rows. Rows are drawn through the shared
 * account drawing with the small entry icons.
 */
#include "directories/SelectAccount.h"
#include "directories/WindowSettings.h"
#include "platform/rtl/Clock.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"

using namespace vcl;

namespace {
const std::u16string kSelectorSection = u"SelectAccountWindow";
}

TFormSelectAccount::TFormSelectAccount(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormSelectAccount", 420, 460, 234, 296);

    LBAccounts = new TListBox(this);
    LBAccounts->SetName(u"LBAccounts");
    LBAccounts->SetParent(this);
    LBAccounts->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    LBAccounts->SetItemHeight(29);
    LBAccounts->SetMultiSelect(true);
    // Below the list are an 8-pixel gap, the 26-pixel button row and an 8-pixel margin.
    LBAccounts->SetBounds(8, 8, ClientWidth() - 16, ClientHeight() - 16 - 8 - 26);
    LBAccounts->SetAnchors(akAll);
    LBAccounts->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
        LBAccountsDrawItem(index, rect, state);
    };
    LBAccounts->OnDblClick = [this](TObject*) { LBAccountsDblClick(); };

    BtCancel = new TButton(this);
    BtCancel->SetName(u"BtCancel");
    BtCancel->SetParent(this);
    BtCancel->SetBounds(ClientWidth() - 8 - 100, ClientHeight() - 8 - 26, 100, 26);
    BtCancel->SetAnchors(akRight | akBottom);
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(mrCancel);
    BtOK = new TButton(this);
    BtOK->SetName(u"BtOK");
    BtOK->SetParent(this);
    BtOK->SetBounds(BtCancel->Left() - 6 - 100, BtCancel->Top(), 100, 26);
    BtOK->SetAnchors(akRight | akBottom);
    BtOK->SetDefault(true);
    BtOK->SetModalResult(mrOk);
}

bool TFormSelectAccount::SelectAccounts(std::set<uint64_t>& ids)
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    // 950 by 500 is the size passed as the fallback when no size has been saved.
    ReadWindowSettings(*this, kSelectorSection, 950, 500);
    SetCaption(Translate(21021, u"Select accounts..."));
    BtOK->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));

    TDataBase& db = GetDatabase();
    accounts_.clear();
    db.GetAccountBalances(accounts_, 1, 0, kelbo::ADate(rtl::TodayDays()), false);
    // With no accounts the dialog is never shown, and ids stay as they were.
    if (accounts_.empty())
        return false;
    LBAccounts->Clear();
    for (size_t i = 0; i < accounts_.size(); ++i) {
        LBAccounts->Items().Add(accounts_[i].name);
        if (ids.count(accounts_[i].Id()))
            LBAccounts->SetSelected(static_cast<int>(i), true);
    }
    if (ShowModal() != mrOk)
        return false;
    // ids is cleared only after OK; on Cancel the caller's set is untouched.
    ids.clear();
    // Only rows that have a matching entry in accounts_ are read.
    const int count = std::min(static_cast<int>(accounts_.size()), LBAccounts->Items().Count());
    for (int i = 0; i < count; ++i)
        if (LBAccounts->Selected(i))
            ids.insert(accounts_[static_cast<size_t>(i)].Id());
    // Here the window size is saved only after OK.
    WriteWindowSettings(*this, kSelectorSection);
    return true;
}

void TFormSelectAccount::LBAccountsDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    if (index < 0 || index >= static_cast<int>(accounts_.size()))
        return;
    DrawAccountComboItem(*LBAccounts->Canvas(), index, rect, state, accounts_[static_cast<size_t>(index)],
                         SmallEntryIcons(), false);
}

// Closes as OK; the ids are then read from whatever rows are selected at that moment.
void TFormSelectAccount::LBAccountsDblClick() { SetModalResult(mrOk); }
