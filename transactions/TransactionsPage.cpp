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
    // Until the page has its View menu, a database's first layout shows the running
    // balance and a wider Name column.
    const std::u16string section = TransactionsFrame1->ColumnSection();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    if (settings.ReadString(section, u"ShowColumns_16", u"").empty())
        settings.WriteInteger(section, u"ShowColumns_16", 1);
    if (settings.ReadString(section, u"ColumnWidth_0", u"").empty())
        settings.WriteInteger(section, u"ColumnWidth_0", 240);
    TransactionsFrame1->ReloadFromFilters({}, false, db.PeriodFrom, db.PeriodTo, db.DefaultCurrencyId, 0);
    // The first time, every group is open; afterwards the rows keep what the user did.
    if (!expanded_) {
        expanded_ = true;
        TransactionsFrame1->TransactionsTreeView->FullExpand(nullptr);
    }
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
