#include "app/Parts.h"
#include "app/SyncChannel.h"
#include "directories/AccountsForm.h"
#include "directories/TypesForms.h"
#include "listview/SharedImages.h"
#include "transactions/TransactionsPage.h"

TMainFormParts ProgramParts()
{
    TMainFormParts parts;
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
    return parts;
}

TFormMain* MakeMainForm(TMainFormParts parts)
{
    auto* form = new TFormMain(nullptr, std::move(parts));
    SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    return form;
}
