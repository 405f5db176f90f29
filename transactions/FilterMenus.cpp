// The selection menus of the filter bar: the account menu (rebuilt at every Reload),
// the five directory menus (built at their first drop-down after a Reload), what a
// click on their items does and the pickers their first items open.
#include "directories/SelectAccount.h"
#include "directories/TypesForms.h"
#include "model/ADate.h"
#include "platform/rtl/Text.h"
#include "storage/DataBase.h"
#include "transactions/FiltersFrame.h"

using namespace vcl;
using namespace listpanels;

uint64_t TFrameFilters::KindOfSlot(int slot) const
{
    switch (slot) {
    case fsCategory: return FCategoryKind;
    case fsFamilyMember: return kelbo::dkFamilyMembers;
    case fsPayee: return kelbo::dkPayees;
    case fsProject: return kelbo::dkProjects;
    case fsTag: return kelbo::dkTags;
    default: return 0;
    }
}

void TFrameFilters::BuildAccountMenu()
{
    FMenuMaps[fsAccount].clear();
    AccountsMenu->Items()->Clear();
    const TNotifyEvent click = [this](TObject* sender) {
        SelectionMenuItemClick(fsAccount, static_cast<TMenuItem*>(sender));
    };
    const TMenuDrawItemEvent draw = [this](TObject* sender, TCanvas* canvas, const TRect& rect, bool selected) {
        DrawEntryMenuItem(static_cast<TMenuItem*>(sender), canvas, rect, selected, FMenuMaps[fsAccount]);
    };

    // Every account the user may see, the ones marked hidden included, in his order.
    std::vector<kelbo::TAccount> accounts;
    if (FDatabase)
        FDatabase->GetAccountBalances(accounts, 1, 0, kelbo::ADate::Today(), false);

    auto* first = new TMenuItem(AccountsMenu);
    first->SetName(u"BtSelectAccounts");
    first->SetCaption(FPickerCaptions[fsAccount]);
    first->SetTag(0);
    first->OnClick = click;
    AccountsMenu->Items()->Add(first);
    auto* line = new TMenuItem(AccountsMenu);
    line->SetName(u"AccMenu_Separator");
    line->SetCaption(u"-");
    AccountsMenu->Items()->Add(line);
    int tag = 0;
    for (const kelbo::TAccount& account : accounts) {
        auto* item = new TMenuItem(AccountsMenu);
        item->SetName(u"Account_Item" + rtl::UIntToText(account.Id()));
        item->SetCaption(account.name);
        item->SetImageIndex(account.icon);
        item->SetTag(++tag);
        item->OnClick = click;
        item->OnDrawItem = draw;
        FMenuMaps[fsAccount][tag] = account.Id();
        AccountsMenu->Items()->Add(item);
    }
    // The directory menus are rebuilt at their next drop-down.
    for (int slot = fsCategory; slot < kSelectionSlots; ++slot)
        FMenuMaps[static_cast<size_t>(slot)].clear();
}

void TFrameFilters::DirectoryMenuPopup(int slot)
{
    if (!FBound || !FDatabase || slot <= fsAccount || slot >= kSelectionSlots)
        return;
    const TNotifyEvent click = [this, slot](TObject* sender) {
        SelectionMenuItemClick(slot, static_cast<TMenuItem*>(sender));
    };
    const TMenuDrawItemEvent draw = [this, slot](TObject* sender, TCanvas* canvas, const TRect& rect, bool selected) {
        DrawEntryMenuItem(static_cast<TMenuItem*>(sender), canvas, rect, selected,
                          FMenuMaps[static_cast<size_t>(slot)]);
    };
    BuildEntryMenu(false, *FDatabase, KindOfSlot(slot), SelectionMenu(slot), click,
                   FPickerCaptions[static_cast<size_t>(slot)], FMenuMaps[static_cast<size_t>(slot)], draw);
}

bool TFrameFilters::IsEntryOfSlot(int slot, uint64_t id) const
{
    if (!FDatabase || id == 0)
        return false;
    const uint32_t code = slot == fsAccount ? kelbo::kAccountCode : kelbo::kCategoryCode;
    const kelbo::TBaseEntry* entry = FDatabase->FindEntry(id, FDatabase->GetPartitionOfCode(code));
    return entry && entry->ClassCode() == code;
}

void TFrameFilters::RunPicker(int slot)
{
    if (slot == fsAccount) {
        TObjectPtr<TFormSelectAccount> picker(new TFormSelectAccount(this));
        picker->SelectAccounts(FAccountSelection);
        return;
    }
    TObjectPtr<TFormSelectType> picker(new TFormSelectType(this));
    picker->SelectEntries(FSelections[static_cast<size_t>(slot)], KindOfSlot(slot));
}

void TFrameFilters::SelectionMenuItemClick(int slot, TMenuItem* item)
{
    // A sub-menu's own item only opens it: its entry is the sub-menu's first item.
    if (!item || item->Count() > 0 || slot < 0 || slot >= kSelectionSlots || !FBound)
        return;
    TEntryMenuMap& map = FMenuMaps[static_cast<size_t>(slot)];
    const uint64_t id = map[static_cast<int>(item->Tag())];
    if (IsEntryOfSlot(slot, id)) {
        if (slot == fsAccount)
            FAccountSelection = {id};
        else
            FSelections[static_cast<size_t>(slot)] = {id};
    } else {
        // The first item, or an entry deleted since the menu was built.
        RunPicker(slot);
    }
    UpdateCaptions();
    if (SelectionSize(slot) > 0) {
        FActive[static_cast<size_t>(slot)] = true;
        Button(slot)->SetDown(true);
    }
    if (FActive[static_cast<size_t>(slot)])
        NotifyChanged();
}
