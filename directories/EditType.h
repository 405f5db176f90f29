#pragma once
// TFormEditType: the modal editor of one directory entry of any kind (category, tag,
// family member, payee, project): name, notes, icon, access restrictions and, for a
// top-level transaction category, whether it serves income, expenses or both. It
// stores the entry itself in an undo step (kind 2 for a new entry, 3 for an edit).
//
//     vcl::TObjectPtr<TFormEditType> editor(new TFormEditType(this));
//     uint64_t id = editor->Execute(0, kelbo::dkPayees); // new payee; 0 when cancelled
#include "directories/AccessRestrictions.h"
#include "model/Directory.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>

class TFormEditType : public vcl::TForm {
public:
    explicit TFormEditType(vcl::TComponent* owner);

    // Edits the stored entry of the id (the parent is not used), or with id 0 adds a
    // new entry under the parent (a DirectoryKind or an entry id). Returns the id of
    // the stored entry, 0 when cancelled, when the id names no entry or when the store
    // was refused.
    uint64_t Execute(uint64_t id, uint64_t parentId);

    // The edited entry as the form holds it.
    const kelbo::TCategory& Entry() const { return entry_; }

    // Handlers.
    void BtIconClick();
    void BtAllClick();
    void BtIncomeClick();
    void BtExpensesClick();
    void UpdateScopeImage();

    vcl::TBitBtn* BtIcon = nullptr;
    vcl::TLabel* LbName = nullptr;
    vcl::TButtonedEdit* EdName = nullptr;
    vcl::TLabel* LbComment = nullptr;
    vcl::TMemo* EdComment = nullptr;
    TFrameAccessRestrictions* FrameAccessRestrictions1 = nullptr;
    vcl::TPopupMenu* TypeMenu = nullptr;
    vcl::TMenuItem* BtAll = nullptr;
    vcl::TMenuItem* BtIncome = nullptr;
    vcl::TMenuItem* BtExpenses = nullptr;
    vcl::TImageList* TypeIcon = nullptr;

private:
    void SetScope(uint64_t parentId);
    kelbo::TCategory entry_;
};
