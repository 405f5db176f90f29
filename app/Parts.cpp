/*
 * Builds the table of callbacks the main window uses to open its pages, dialogs and tools. It also
 * installs the process-wide makers and hooks that other modules call: list and calendar panels,
 * the event editor, the report viewer, the transactions window, the transaction and split editors
 * and the account editor's services. ProgramParts has to run before the main window is made,
 * because it fills both the returned TMainFormParts and those global registries. Most dialog
 * callbacks make a window owned by the caller's form, hold it in a TObjectPtr and return the
 * result of its Execute call. MakeMainForm then builds the window from the parts and shares its
 * category icon lists with the lists.
 */
#include "app/Parts.h"
#include "app/SyncChannel.h"
#include "budgets/BudgetPage.h"
#include "calendar/CalendarFrame.h"
#include "calendar/CalendarPage.h"
#include "calendar/SchedulerPage.h"
#include "directories/AccountEditors.h"
#include "directories/AccountsForm.h"
#include "directories/CurrenciesForm.h"
#include "directories/ExRatesDownload.h"
#include "directories/TypesForms.h"
#include "directories/UsersForm.h"
#include "editing/CustomFields.h"
#include "editing/EditorFields.h"
#include "editing/SplitEditor.h"
#include "editing/TransactionForm.h"
#include "events/EditEvent.h"
#include "events/EventsPage.h"
#include "exchange/dialogs/ExportDialogs.h"
#include "listview/CalendarPanels.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "loans/LoansPage.h"
#include "reports/ReportsPage.h"
#include "shell/Calculator.h"
#include "shell/ShellDialogs.h"
#include "shell/TransactionsWindow.h"
#include "storage/DataBase.h"
#include "sync/dialogs/SyncDialogs.h"
#include "today/TodayPage.h"
#include "transactions/ActionsFrame.h"
#include "transactions/EditorServices.h"
#include "transactions/FiltersFrame.h"
#include "transactions/ReconciliationForm.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/TransactionsForm.h"
#include "transactions/TransactionsPage.h"

namespace {

// The runner of the start-up rate downloads, owned by the main window and stopped when
// the window is freed, which cancels a download still running and drops its reply.
class TStartupExRatesRunner : public vcl::TComponent {
public:
    // The fixed name is what downloadExchangeRates looks up with FindComponent, so each window
    // gets at most one runner.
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
    // Runs before executePrefilled and executeNew are assigned further down, so the assignments
    // below are the ones that stay in TransactionEditorServices().
    InstallEditorServices();
    // Every list made from now on carries the filter bar and the bulk-actions panel.
    listpanels::SetListPanelMakers({[](vcl::TWinControl* parent) -> listpanels::IListFilterBar* {
                                        return new TFrameFilters(parent);
                                    },
                                    [](vcl::TWinControl* parent) -> listpanels::IBulkActionsPanel* {
                                        return new TFrameActions(parent);
                                    }});
    // Add, Copy and Edit of the events list open the event editor.
    SetEventEditor([](vcl::TComponent* owner, const TEventEditRequest& r) -> uint64_t {
        vcl::TObjectPtr<TFormEditEvent> editor(new TFormEditEvent(owner));
        // Each request kind maps to one editor call, and the caller receives whatever id that call
        // returns.
        switch (r.kind) {
        case TEventEditRequest::ekAdd: return editor->AddEvent(r.scheduled, r.date);
        case TEventEditRequest::ekEdit: return editor->EditEvent(r.scheduled, r.id);
        case TEventEditRequest::ekAddLike:
            return editor->AddEventLike(r.scheduled, r.id, r.date, r.categoryId, r.familyMemberId, r.payeeId,
                                        r.projectId);
        }
        // Reached only for a kind outside the three cases, which then yields 0.
        return 0;
    });
    // The month grid, the events list and the events window for the pages that embed
    // or open them.
    calendarpanels::SetCalendarPanelMakers({[](vcl::TWinControl* parent) -> calendarpanels::IMonthCalendar* {
                                                auto* grid = new TCalendarFrame(parent);
                                                // The frame is both owned by parent and placed
                                                // inside it, so it shows in the page that asked for
                                                // it.
                                                grid->SetParent(parent);
                                                return grid;
                                            },
                                            [](vcl::TWinControl* parent) -> calendarpanels::IEventsList* {
                                                auto* list = new TEventsFrame(parent);
                                                list->SetParent(parent);
                                                return list;
                                            },
                                            [](vcl::TComponent* owner, kelbo::ADate first, kelbo::ADate last) {
                                                vcl::TObjectPtr<TFormEvents> window(new TFormEvents(owner));
                                                window->Execute(first, last);
                                            }});
    // Only the factory is stored; CreateSyncChannel takes the window itself, because the channel's
    // callbacks refresh that window.
    parts.createSyncChannel = CreateSyncChannel;
    // The first-run chooser, the new-database wizard, the settings dialog and About.
    AddShellDialogs(parts);
    // The synchronisation dialogs: File > Download from cloud (and the chooser's
    // download), and the cloud sign-in and Dropbox authorisation of the settings dialog.
    parts.downloadFromCloud = [](vcl::TForm* owner, std::u16string& path) {
        vcl::TObjectPtr<TDownloadFromCloud> dialog(new TDownloadFromCloud(owner));
        // A cancelled dialog leaves path untouched and returns false.
        if (!dialog->Execute())
            return false;
        path = dialog->DownloadedFile();
        return true;
    };
    parts.cloudLogin = [](vcl::TForm* owner) {
        vcl::TObjectPtr<TFormLoginToCloud> dialog(new TFormLoginToCloud(owner));
        return dialog->Execute();
    };
    parts.dropboxAuthorisation = [](vcl::TForm* owner, kelbo::TStoredCredentials& credentials) {
        vcl::TObjectPtr<TFormAutoSynchronize> dialog(new TFormAutoSynchronize(owner));
        if (!dialog->Execute())
            return false;
        // The caller's credentials are overwritten only after a confirmed dialog; on cancel they
        // keep their earlier value.
        credentials = {kelbo::TSyncChannel::Dropbox, dialog->Account, dialog->Token, dialog->RefreshToken};
        return true;
    };
    // The Reports page lists a report's rows in the transactions window's report mode.
    SetReportRowsViewer([](vcl::TComponent* owner, const kelbo::TTransactions& rows, int32_t groupMode,
                           uint64_t currencyId) {
        vcl::TObjectPtr<TFormTransactions> window(new TFormTransactions(owner));
        window->ExecuteWithReportList(rows, groupMode, currencyId);
    });
    // Maps a page number to a new frame owned by owner; any number not listed yields nullptr, and
    // the caller must handle that.
    parts.createPage = [](int page, vcl::TComponent* owner) -> TPageFrame* {
        switch (page) {
        case pgToday: return new TTodayViewFrame(owner);
        case pgTransactions: return new TTransactionsViewFrame(owner);
        case pgCalendar: return new TCalendarViewFrame(owner);
        case pgScheduler: return new TSchedulerViewFrame(owner);
        case pgBudget: return new TFrameBudgetView(owner);
        case pgLoans: return new TFrameLoansView(owner);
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
    // The calculator of the Tools menu starts from 0; the account editor's from the
    // initial balance.
    parts.calculator = [](vcl::TForm* owner) {
        // A local starting value of 0; whatever the calculator leaves in it is not used after the
        // call.
        double value = 0;
        ShowCalculator(owner, value, 0);
    };
    // The account editor receives ShowCalculator itself rather than a wrapper, so it chooses its
    // own starting value.
    AccountEditorServices().calculator = ShowCalculator;
    parts.importFile = ImportFileOfType;
    parts.exportFile = ExportFileOfType;
    // The Tools entry and the account editor open the same currencies window through one function.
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
        // The runner lives as a named component of the window. The first call creates it and wraps
        // OnDestroy; later calls find it by name and reuse it, so OnDestroy is wrapped only once.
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
        // The refresh and apply callbacks capture the window by reference. They rely on the runner
        // being stopped in the OnDestroy handler above before the window goes. Changes to data are
        // handed to RunOutsideImportSteps rather than applied here.
        KBUtils::StartStartupExRatesDownload(
            holder->runner, GetDatabase(), ReadExRatesService(), [&window] { window.RefreshCurrentView(); },
            [&window](std::function<void()> apply) { window.RunOutsideImportSteps(std::move(apply)); });
    };
    parts.reconciliation = [](vcl::TForm* owner) {
        vcl::TObjectPtr<TFormReconciliation> dialog(new TFormReconciliation(owner));
        dialog->Execute();
    };
    // The drill-downs of the calendar, budget and reports pages.
    TTransactionsWindowOpeners& transactionsWindow = TransactionsWindow();
    // Each opener makes a new transactions window owned by owner and returns the result of the
    // matching Execute call.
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
    // The reconciliation's adjustment opens the transaction editor on a preset entry.
    TransactionEditorServices().executePrefilled = [](vcl::TForm* owner, const TPrefilledTransaction& preset) {
        vcl::TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
        return editor->ExecutePrefilled(preset.scheduled, preset.description, preset.copyId, preset.date,
                                        preset.sourceAccountId, preset.targetAccountId, preset.categoryId,
                                        preset.familyMemberId, preset.payeeId, preset.amount);
    };
    // The register's Add split, and Copy and Edit of a split or of one of its lines.
    SplitEditor() = [](vcl::TComponent* owner, bool copy, double date, uint64_t lineId, uint64_t splitId,
                       uint64_t accountId) {
        vcl::TObjectPtr<TFormBatchTransactions> editor(new TFormBatchTransactions(owner));
        // The hook's arguments come in a different order from Execute's: date moves last and the
        // three ids are reversed, giving (copy, accountId, splitId, lineId, date).
        return editor->Execute(copy, accountId, splitId, lineId, date);
    };
    // The Loans page's repayment button opens the editor on a new transaction linked to
    // the loan.
    TransactionEditorServices().executeNew = [](vcl::TComponent* owner, const TNewTransaction& preset) {
        vcl::TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
        return editor->ExecuteNew(preset.scheduled, preset.accountIsSource, preset.accountId, preset.date,
                                  preset.loanId, preset.amount);
    };
    // Returned by value, so the caller can still set members such as arguments before the window
    // is made.
    return parts;
}

TFormMain* MakeMainForm(TMainFormParts parts)
{
    // The form has no owner, so whoever calls this frees it; RunApplication does so after the
    // loop.
    auto* form = new TFormMain(nullptr, std::move(parts));
    // Both category icon lists of the form become the shared entry icons; main clears them again
    // once the window is gone.
    SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    return form;
}
