#include "domain/KelboDB.h"

namespace kelbo {

void TKelboDB::ExpandScheduledTransactions(ADate, std::vector<TTransaction>&, bool) {}

void TKelboDB::ExpandScheduledEvents(ADate, std::vector<TEvent>&, bool) {}

void TKelboDB::PostDueScheduledEntries()
{
    std::vector<TTransaction> transactions;
    ExpandScheduledTransactions(ADate::Today(), transactions, true);
    std::vector<TEvent> events;
    ExpandScheduledEvents(ADate::Today(), events, true);
}

} // namespace kelbo
