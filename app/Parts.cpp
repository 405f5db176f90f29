#include "app/Parts.h"
#include "app/SyncChannel.h"
#include "directories/AccountEditors.h"
#include "directories/AccountsForm.h"
#include "directories/TypesForms.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "shell/Calculator.h"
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
    parts.createSyncChannel = CreateSyncChannel;
    parts.createPage = [](int page, vcl::TComponent* owner) -> TPageFrame* {
        switch (page) {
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
    // The calculator of the Tools menu starts from 0; the account editor's from the
    // initial balance.
    parts.calculator = [](vcl::TForm* owner) {
        double value = 0;
        ShowCalculator(owner, value, 0);
    };
    AccountEditorServices().calculator = ShowCalculator;
    return parts;
}

TFormMain* MakeMainForm(TMainFormParts parts)
{
    auto* form = new TFormMain(nullptr, std::move(parts));
    SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    return form;
}
