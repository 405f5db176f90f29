/*
 * Carries out what a page showing either the transactions list or an events list does alike. Each
 * function asks TLists::transactionsView at the moment of the call which list is shown, and it
 * falls back to the events list only when one is set, so a page without events lists simply does
 * nothing there.
 */
#include "transactions/ListsPage.h"

#include "listview/VTPrint.h"
#include "platform/vcl/Dialogs.h"
#include "shell/WindowMessages.h"

namespace listspage {

// Returns true for the three tool-bar messages it owns, so the caller stops dispatching them, and
// false otherwise.
bool HandleToolBarMessage(vcl::TFrame& page, const vcl::TMessage& message, bool bound, const TLists& lists)
{
    switch (message.Msg) {
    case UM_CUSTOMIZE_COLUMNS:
        // An unbound page still consumes the message, but it opens no dialog.
        if (!bound)
            return true;
        if (lists.transactionsView())
            lists.transactions->CustomizeColumns();
        else if (lists.events)
            lists.events->CustomizeColumns();
        return true;
    case UM_SHOW_FILTERS:
        if (lists.transactionsView())
            lists.transactions->ShowFilterPanel(message.LParam == 1);
        else if (lists.events)
            lists.events->ShowFilterPanel(message.LParam == 1);
        // The page refreshes even when neither list took the change, so its layout follows the new
        // filter bar state.
        vcl::PostMessage(page.Handle(), UM_REFRESH, 0, 0);
        return true;
    case UM_SHOW_ACTIONS:
        lists.transactions->ShowButtonsPanel(message.LParam == 1);
        if (lists.events)
            lists.events->ShowActionsPanel(message.LParam == 1);
        return true;
    default: return false;
    }
}

void FocusShownList(const TLists& lists)
{
    if (lists.transactionsView()) {
        // The tree is focused only when it can take the focus, for example when the page is
        // visible and enabled.
        if (lists.transactions->TransactionsTreeView->CanFocus())
            lists.transactions->TransactionsTreeView->SetFocus();
    } else if (lists.events) {
        lists.events->FocusList();
    }
}

void RunInShownList(const TLists& lists, int command)
{
    if (lists.transactionsView())
        lists.transactions->ExecuteCommand(command);
    else if (lists.events)
        lists.events->HandleAction(command);
}

void PrintShownList(vcl::TComponent* owner, const std::u16string& title, const std::u16string& fontName,
                    const TLists& lists)
{
    vcl::TObjectPtr<vcl::TPrintDialog> dialog(new vcl::TPrintDialog(owner));
    if (!dialog->Execute())
        return;
    // The callback gets the running vertical position y and the value m, and the list shown prints
    // itself from y onward.
    VTUtils::VTPrintDocument(title, fontName, true, [&lists](int& y, int m) {
        if (lists.transactionsView())
            lists.transactions->PrintList(y, m);
        else if (lists.events)
            lists.events->Print(y, m);
    });
}

} // namespace listspage
