#include "transactions/TransactionsPage.h"

#include "listview/VTPrint.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Printers.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

using namespace vcl;

TTransactionsViewFrame::TTransactionsViewFrame(TComponent* owner) : TPageFrame(owner, pgTransactions)
{
    SetName(u"TransactionsViewFrame");
    SetPadding(6, 6, 6, 6);
    TransactionsFrame1 = new TTransactionsFrame(this);
    TransactionsFrame1->SetParent(this);
    TransactionsFrame1->SetAlign(TAlign::alClient);
}

void TTransactionsViewFrame::Init()
{
    if (initialized_)
        return;
    initialized_ = true;
    TTransactionsFrame& list = *TransactionsFrame1;
    list.Init(Handle(), u"TransactionsFrame", false, false, false, false);
    list.SetGroupRows(false, true, true, true, true, true);
    list.SetGrouping(true, false, false, false, false, false);
}

void TTransactionsViewFrame::Localize() { TransactionsFrame1->Localize(); }

void TTransactionsViewFrame::Activate()
{
    Init();
    TDataBase& db = GetDatabase();
    if (!db.IsOpen())
        return;
    SeedFirstLayout(TransactionsFrame1->ColumnSection());
    TransactionsFrame1->ReloadFromFilters({}, false, db.PeriodFrom, db.PeriodTo, db.DefaultCurrencyId, 0);
    // The first time, every group is open; afterwards the rows keep what the user did.
    if (!expanded_) {
        expanded_ = true;
        TransactionsFrame1->TransactionsTreeView->FullExpand(nullptr);
    }
}

// Until the page has its View menu, a database's first layout reads as a register:
// newest first, the balance beside the amount, the Name column wider, and without the
// family member and project columns. A layout the user changed is left alone.
void TTransactionsViewFrame::SeedFirstLayout(const std::u16string& section)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    if (!settings.ReadString(section, u"ShowColumns_16", u"").empty())
        return;
    settings.WriteInteger(section, u"ShowColumns_16", 1);
    settings.WriteInteger(section, u"ShowColumns_5", 0);
    settings.WriteInteger(section, u"ShowColumns_7", 0);
    settings.WriteInteger(section, u"ColumnWidth_0", 240);
    int order = 0;
    for (int32_t id : {0, 1, 2, 3, 16})
        settings.WriteInteger(section, u"ColumnsOrder_" + rtl::IntToText(id), order++);
    for (int32_t id = 4; id < 30; ++id)
        if (id != 16)
            settings.WriteInteger(section, u"ColumnsOrder_" + rtl::IntToText(id), order++);
    settings.WriteInteger(section, u"SortIndex", 2);
    settings.WriteInteger(section, u"SortOrder", 0);
}

void TTransactionsViewFrame::HandleAction(int command)
{
    if (command >= vcAdd && command <= vcDelete)
        TransactionsFrame1->ExecuteCommand(command);
}

void TTransactionsViewFrame::Print()
{
    TObjectPtr<TPrintDialog> dialog(new TPrintDialog(this));
    if (!dialog->Execute())
        return;
    TPrinter* printer = Printer();
    printer->SetTitle(PageCaption(pgTransactions));
    if (!printer->BeginDoc())
        return;
    TCanvas& canvas = printer->Canvas();
    canvas.Font().SetName(TransactionsFrame1->TransactionsTreeView->Font().Name());
    canvas.Font().SetSize(8);
    canvas.Font().SetStyle(0);
    canvas.Font().SetColor(clBlack);
    const int m = canvas.TextHeight(u"T");
    int y = m;
    VTUtils::VTPrintTitle(y, m);
    TransactionsFrame1->PrintList(y, m);
    VTUtils::VTPrintPageFooter(m);
    printer->EndDoc();
}

void TTransactionsViewFrame::SaveSettings() { TransactionsFrame1->Detach(); }

void TTransactionsViewFrame::Dispatch(TMessage& message)
{
    if (message.Msg == UM_REFRESH) {
        if (Visible())
            Activate();
        return;
    }
    TPageFrame::Dispatch(message);
}
