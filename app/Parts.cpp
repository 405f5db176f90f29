#include "app/Parts.h"
#include "app/SyncChannel.h"
#include "directories/AccountEditors.h"
#include "directories/AccountsForm.h"
#include "directories/CurrenciesForm.h"
#include "directories/ExRatesDownload.h"
#include "directories/TypesForms.h"
#include "directories/UsersForm.h"
#include "editing/CustomFields.h"
#include "editing/EditorFields.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "reports/ReportsPage.h"
#include "shell/Calculator.h"
#include "storage/DataBase.h"
#include "transactions/ActionsFrame.h"
#include "transactions/FiltersFrame.h"
#include "transactions/TransactionsPage.h"

namespace {

// The runner of the start-up rate downloads, owned by the main window and stopped when
// the window is freed, which cancels a download still running and drops its reply.
class TStartupExRatesRunner : public vcl::TComponent {
public:
    explicit TStartupExRatesRunner(vcl::TComponent* owner) : TComponent(owner) { SetName(u"StartupExRatesRunner"); }
    kelbo::TRequestRunner runner;
};

void RunCurrenciesWindow(vcl::TForm* owner)
{
    vcl::TObjectPtr<TFormCurrencies> window(new TFormCurrencies(owner));
    window->Execute();
}

} // namespace

TMainFormParts ProgramParts()
{
    TMainFormParts parts;
    InstallEditorServices();
    // Every list made from now on carries the filter bar and the bulk-actions panel.
    listpanels::SetListPanelMakers({[](vcl::TWinControl* parent) -> listpanels::IListFilterBar* {
                                        return new TFrameFilters(parent);
                                    },
                                    [](vcl::TWinControl* parent) -> listpanels::IBulkActionsPanel* {
                                        return new TFrameActions(parent);
                                    }});
    parts.createSyncChannel = CreateSyncChannel;
    // The Reports page lists a report's rows in the transactions window's report mode;
    // that window is not built yet, so its Transactions command only rebuilds the report.
    SetReportRowsViewer(nullptr);
    parts.createPage = [](int page, vcl::TComponent* owner) -> TPageFrame* {
        switch (page) {
        case pgTransactions: return new TTransactionsViewFrame(owner);
        case pgReports: return new TFrameReportsView(owner);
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
    // The calculator of the Tools menu starts from 0; the account editor's from the
    // initial balance.
    parts.calculator = [](vcl::TForm* owner) {
        double value = 0;
        ShowCalculator(owner, value, 0);
    };
    AccountEditorServices().calculator = ShowCalculator;
    parts.currencies = RunCurrenciesWindow;
    AccountEditorServices().currencies = RunCurrenciesWindow;
    parts.extraFields = [](vcl::TForm* owner) {
        vcl::TObjectPtr<TCustomFieldsForm> dialog(new TCustomFieldsForm(owner));
        dialog->Execute();
    };
    parts.users = [](vcl::TForm* owner) {
        vcl::TObjectPtr<TFormUsers> window(new TFormUsers(owner));
        window->Execute();
    };
    parts.downloadExchangeRates = [](TFormMain& window) {
        auto* holder = dynamic_cast<TStartupExRatesRunner*>(window.FindComponent(u"StartupExRatesRunner"));
        if (!holder) {
            holder = new TStartupExRatesRunner(&window);
            // Its threads end before the window frees the database and the settings.
            window.OnDestroy = [holder, before = window.OnDestroy](vcl::TObject* sender) {
                holder->runner.Stop();
                if (before)
                    before(sender);
            };
        }
        KBUtils::StartStartupExRatesDownload(holder->runner, GetDatabase(), ReadExRatesService(),
                                             [&window] { window.RefreshCurrentView(); });
    };
    return parts;
}

TFormMain* MakeMainForm(TMainFormParts parts)
{
    auto* form = new TFormMain(nullptr, std::move(parts));
    SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    return form;
}
