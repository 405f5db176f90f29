// The split editor's use of the description history: the autofill menu of the grid's
// header and the description edit of the line editor.
#include "editing/SplitEditor.h"

using namespace vcl;

void TFormBatchTransactions::ShowAutoFillMenu(TPoint at)
{
    AutoFillMenu->Items()->Clear();
    MenuEntryIds.clear();
    MenuIconEntryIds.clear();
    auto* none = new TMenuItem(AutoFillMenu);
    none->SetName(u"QExpence_none");
    none->SetCaption(NoneText);
    none->SetEnabled(false);
    AutoFillMenu->Items()->Add(none);
    PopupAt(AutoFillMenu, at);
}

void TFormBatchTransactions::EdNameChange()
{
    if (TextSetByProgram)
        return;
    if (kelbo::TTransaction* line = Model.LineOfRow(SelectedRow())) {
        line->description = EdTransactionName->Text();
        TransactionsGrid->InvalidateRow(SelectedRow());
    }
}

void TFormBatchTransactions::EdDescriptionRightButtonClick() {}
