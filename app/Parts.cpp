#include "app/Parts.h"
#include "app/SyncChannel.h"
#include "directories/AccountsForm.h"
#include "directories/TypesForms.h"
#include "events/EventsPage.h"
#include "listview/EventsList.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "reports/ReportsPage.h"
#include "transactions/ActionsFrame.h"
#include "transactions/FiltersFrame.h"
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
    // The events list and window for the pages that embed or open them.
    eventslist::SetEventsMakers({[](vcl::TWinControl* parent) -> eventslist::IEventsList* {
                                     auto* list = new TEventsFrame(parent);
                                     list->SetParent(parent);
                                     return list;
                                 },
                                 [](vcl::TComponent* owner, kelbo::ADate first, kelbo::ADate last) {
                                     vcl::TObjectPtr<TFormEvents> window(new TFormEvents(owner));
                                     window->Execute(first, last);
                                 }});
    parts.createSyncChannel = CreateSyncChannel;
    // The Reports page lists a report's rows in the transactions window's report mode;
    // that window is not built yet, so its Transactions command only rebuilds the report.
    SetReportRowsViewer(nullptr);
    parts.createPage = [](int page, vcl::TComponent* owner) -> TPageFrame* {
        switch (page) {
        case pgTransactions: return new TTransactionsViewFrame(owner);
        case pgReports: return new TFrameReportsView(owner);
        case pgEvents: return new TEventsViewFrame(owner);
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
    return parts;
}

TFormMain* MakeMainForm(TMainFormParts parts)
{
    auto* form = new TFormMain(nullptr, std::move(parts));
    SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    return form;
}
