#pragma once
// What the pages that show the transactions list or an events list in one place (the
// Today and Scheduler pages) do alike: the messages of their tool bar, the focus, the
// commands and printing of the list shown.
#include "listview/CalendarPanels.h"
#include "platform/vcl/Forms.h"
#include "transactions/TransactionsFrame.h"

#include <functional>
#include <string>

namespace listspage {

// The two lists and which one is shown: the transactions list while transactionsView
// answers true, else the events list (where there is one). Asked only for the messages
// below.
struct TLists {
    std::function<bool()> transactionsView;
    TTransactionsFrame* transactions = nullptr;
    calendarpanels::IEventsList* events = nullptr;
};

// UM_CUSTOMIZE_COLUMNS (only once the page is bound) opens the columns dialog of the
// list shown; UM_SHOW_FILTERS shows (parameter 1) or hides its filter bar and has the
// page refresh; UM_SHOW_ACTIONS shows or hides the action buttons of both lists. False
// for any other message.
bool HandleToolBarMessage(vcl::TFrame& page, const vcl::TMessage& message, bool bound, const TLists& lists);

// Puts the focus in the list shown (the transactions tree only where it can take it).
void FocusShownList(const TLists& lists);
// Runs a command (1 add, 2 copy, 3 edit, 4 delete, ...) in the list shown.
void RunInShownList(const TLists& lists, int command);
// Asks for a printer and prints the title line, then the list shown.
void PrintShownList(vcl::TComponent* owner, const std::u16string& title, const std::u16string& fontName,
                    const TLists& lists);

} // namespace listspage
