#include "app/Parts.h"
#include "app/SyncChannel.h"
#include "directories/AccountsForm.h"
#include "directories/TypesForms.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "shell/TransactionsWindow.h"
#include "today/TodayPage.h"
#include "transactions/ActionsFrame.h"
#include "transactions/FiltersFrame.h"
#include "transactions/ReconciliationForm.h"
#include "transactions/TransactionsForm.h"
#include "transactions/TransactionsPage.h"

TMainFormParts ProgramParts()
{
    TMainFormParts parts;
    // Every list made from now on carries the filter bar and the bulk-actions panel.
    listpanels::SetListPanelMakers({[](vcl::TWinControl* parent) -> listpanels::IListFilterBar* {
                                        return new TFrameFilters(parent);
                                    },
                                    [](vcl::TWinControl* parent) -> listpanels::IBulkActionsPanel* {
                                        return new TFrameActions(parent);
                                    }});
    parts.createSyncChannel = CreateSyncChannel;
    parts.createPage = [](int page, vcl::TComponent* owner) -> TPageFrame* {
        switch (page) {
        case pgToday: return new TTodayViewFrame(owner);
        case pgTransactions: return new TTransactionsViewFrame(owner);
        default: return nullptr; // still empty
        }
    };
    parts.accounts = [](vcl::TForm* owner) {
        vcl::TObjectPtr<TFormAccounts> window(new TFormAccounts(owner));
        window->Execute();
    };
    parts.directories = [](vcl::TForm* owner, uint64_t kind) {
        vcl::TObjectPtr<TFormTypes> window(new TFormTypes(owner));
        window->Execute(kind);
    };
    parts.reconciliation = [](vcl::TForm* owner) {
        vcl::TObjectPtr<TFormReconciliation> dialog(new TFormReconciliation(owner));
        dialog->Execute();
    };
    // The drill-downs of the calendar, budget and reports pages.
    TTransactionsWindowOpeners& transactionsWindow = TransactionsWindow();
    transactionsWindow.withFilter = [](vcl::TForm* owner, kelbo::ADate from, kelbo::ADate to,
                                       const std::set<uint64_t>& accounts, uint64_t currency) {
        vcl::TObjectPtr<TFormTransactions> window(new TFormTransactions(owner));
        return window->ExecuteWithFilter(from, to, accounts, currency);
    };
    transactionsWindow.withList = [](vcl::TForm* owner, const kelbo::TTransactions& rows, bool progress,
                                     uint64_t currency) {
        vcl::TObjectPtr<TFormTransactions> window(new TFormTransactions(owner));
        return window->ExecuteWithList(rows, progress, currency);
    };
    transactionsWindow.withReportList = [](vcl::TForm* owner, const kelbo::TTransactions& rows, int32_t grouping,
                                           uint64_t currency) {
        vcl::TObjectPtr<TFormTransactions> window(new TFormTransactions(owner));
        return window->ExecuteWithReportList(rows, grouping, currency);
    };
    // The month calendar and the events list of the Today page, the transaction
    // editor of the reconciliation's adjustment (transactions/EditorServices.h) and the
    // calculator (directories/AccountEditors.h) are set here once they exist.
    return parts;
}

TFormMain* MakeMainForm(TMainFormParts parts)
{
    auto* form = new TFormMain(nullptr, std::move(parts));
    SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    return form;
}
