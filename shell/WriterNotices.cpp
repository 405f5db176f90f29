/*
 * Turns the database's writer notices, entries whose saved version was settled against another
 * window's changes, into one message text. WriterNoticeText walks a fixed table of ten notice
 * kinds in order. Each kind that names entries gets its translated heading and up to ten entry
 * names. WriterNoticeEntryName describes one entry by its class: a dated line for transactions,
 * schedules, splits, events and exchange rates, and a quoted name for accounts, directory entries,
 * currencies and the others. Groups are separated by a blank line; an empty result means no notice
 * named an entry.
 */
#include "shell/WriterNotices.h"

#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"
#include "storage/DataBase.h"

#include <set>

using namespace kelbo;
using TNotice = TCoreDB::TWriterNotice;

namespace {

std::u16string DateText(ADate date)
{
    // Dates follow the user's short date format, so they read like the dates elsewhere in the
    // window.
    const rtl::TFormatSettings& fs = rtl::UserFormatSettings();
    return rtl::FormatDateTime(fs.shortDateFormat, date.ToDateTime(), fs);
}

std::u16string Quoted(const std::u16string& text) { return u"\u201C" + text + u"\u201D"; }

// A dated entry: its date, description (when it has one) and amount.
std::u16string Dated(const std::u16string& kind, ADate date, const std::u16string& text, const std::u16string& amount)
{
    // Example: kind "Transaction", description "Rent" and amount "500.00 EUR" give Transaction
    // <date> “Rent” 500.00 EUR. An empty description or amount drops that part and its space.
    std::u16string line = kind + u" " + DateText(date);
    if (!text.empty())
        line += u" " + Quoted(text);
    if (!amount.empty())
        line += u" " + amount;
    return line;
}

std::u16string Named(const std::u16string& kind, const std::u16string& name) { return kind + u" " + Quoted(name); }

// What a directory entry is called in the window that lists it: the directory its top
// entry names. An entry whose parents cannot be followed to a directory (one was
// removed) is a directory entry.
std::u16string DirectoryEntryKind(TDataBase& db, const TCategory& entry)
{
    // Climbs the parent chain to a directory root. The loop stops at the first id no greater than
    // dkProjects, which the switch below then reads.
    uint64_t parent = entry.parentId;
    // The 256-step cap ends a parent loop in damaged data. The id left over is still above
    // dkProjects, so the switch names the entry a directory entry.
    for (int depth = 0; depth < 256 && parent > dkProjects; ++depth) {
        const TBaseEntry* up = db.FindEntry(parent, kPartDirectories);
        // A missing parent, or one that is not a category, ends the climb as a plain directory
        // entry.
        if (!up || up->ClassCode() != kCategoryCode)
            return Translate(36009, u"Directory entry");
        parent = static_cast<const TCategory*>(up)->parentId;
    }
    // The root reached picks the word; the income, expense, transaction, loan, budget and event
    // roots all read as "Category".
    switch (parent) {
    case dkPayees: return Translate(36027, u"Payee");
    case dkFamilyMembers: return Translate(36028, u"Family member");
    case dkProjects: return Translate(36029, u"Project");
    case dkTags: return Translate(36030, u"Tag");
    case dkIncome:
    case dkExpense:
    case dkTransaction:
    case dkLoanCategories:
    case dkBudgetCategories:
    case dkEventCategories: return Translate(36031, u"Category");
    default: return Translate(36009, u"Directory entry");
    }
}

} // namespace

std::u16string WriterNoticeEntryName(TDataBase& db, const TBaseEntry& entry)
{
    switch (entry.ClassCode()) {
    case kTransactionCode: {
        const auto& t = static_cast<const TTransaction&>(entry);
        // The source side is used when it has an account, else the target side, and the amount is
        // formatted in that account's currency. A transaction with only a target account shows its
        // target amount.
        const uint64_t account = t.sourceAccountId != 0 ? t.sourceAccountId : t.targetAccountId;
        const double amount = t.sourceAccountId != 0 ? t.sourceAmount : t.targetAmount;
        // A non-zero parentId marks a line of a split transaction.
        const std::u16string kind = t.parentId != 0 ? Translate(36001, u"Line of a split transaction")
                                                    : Translate(36002, u"Transaction");
        return Dated(kind, t.date, t.description, db.FormatAmount(amount, db.GetAccountCurrency(account), true));
    }
    case kScheduledTransactionCode: {
        const auto& t = static_cast<const TScheduledTransaction&>(entry);
        const uint64_t account = t.sourceAccountId != 0 ? t.sourceAccountId : t.targetAccountId;
        const double amount = t.sourceAccountId != 0 ? t.sourceAmount : t.targetAmount;
        // A scheduled transaction is dated by its rule's start day, not by a next occurrence.
        return Dated(Translate(36003, u"Scheduled transaction"), t.rule.startDay, t.description,
                     db.FormatAmount(amount, db.GetAccountCurrency(account), true));
    }
    case kSplitCode: {
        const auto& s = static_cast<const TSplit&>(entry);
        return Dated(Translate(36004, u"Split transaction"), s.date, s.description, {});
    }
    case kEventCode: {
        const auto& e = static_cast<const TEvent&>(entry);
        return Dated(Translate(36005, u"Event or task"), e.date, e.name, {});
    }
    case kScheduledEventCode: {
        const auto& e = static_cast<const TScheduledEvent&>(entry);
        return Dated(Translate(36006, u"Recurring event"), e.rule.startDay, e.name, {});
    }
    case kAccountCode: return Named(Translate(36007, u"Account"), static_cast<const TAccount&>(entry).name);
    case kAccGroupCode: return Named(Translate(36008, u"Account group"), static_cast<const TAccGroup&>(entry).name);
    case kCategoryCode: return Named(DirectoryEntryKind(db, static_cast<const TCategory&>(entry)),
                                     static_cast<const TCategory&>(entry).name);
    case kCurrencyCode: {
        const auto& c = static_cast<const TCurrency&>(entry);
        // The currency's code, then its name after a space when it has one.
        return Named(Translate(36010, u"Currency"), c.GetCode() + (c.name.empty() ? u"" : u" " + c.name));
    }
    case kBudgetCode: return Named(Translate(36011, u"Budget"), static_cast<const TBudget&>(entry).name);
    case kLoanCode: return Named(Translate(36012, u"Loan"), static_cast<const TLoan&>(entry).name);
    case kUserCode: return Named(Translate(36013, u"User"), static_cast<const TUser&>(entry).name);
    case kExRateCode: {
        const auto& r = static_cast<const TExRate&>(entry);
        // The id is looked up among the directories; a missing entry or one that is not a currency
        // gives an empty code, so the pair can read as "/USD".
        const auto code = [&db](uint64_t id) {
            const TBaseEntry* c = db.FindEntry(id, kPartDirectories);
            return c && c->ClassCode() == kCurrencyCode ? static_cast<const TCurrency*>(c)->GetCode() : std::u16string();
        };
        return Dated(Translate(36014, u"Exchange rate"), r.date, code(r.fromCurrencyId) + u"/" + code(r.toCurrencyId),
                     {});
    }
    // Any other class is named by the word "Entry" and its numeric id.
    default: return Translate(36015, u"Entry") + u" " + rtl::IntToText(static_cast<int64_t>(entry.Id()));
    }
}

std::u16string WriterNoticeText(TDataBase& db, const std::vector<TNotice>& notices)
{
    struct TGroup {
        TNotice::TKind kind;
        std::u16string heading;
    };
    // The order of this table is the order of the groups in the text; a notice whose kind is not
    // listed here is not shown.
    const TGroup groups[] = {
        {TNotice::TKind::ChangeYielded,
         Translate(36020, u"Another window changed these entries too, before it had seen a change you had made to "
                          u"them. Its version is newer and was kept whole; that change of yours is not in it:")},
        {TNotice::TKind::ChangeRemoved,
         Translate(36021, u"Another window removed these entries after you had changed them. The removal is newer "
                          u"and was kept; your change of them is gone with them:")},
        {TNotice::TKind::RemovalYielded,
         Translate(36022, u"Another window changed these entries after you had removed them. Its version is newer "
                          u"and was kept; the entries are back:")},
        {TNotice::TKind::StoredAgain,
         Translate(36023, u"These entries had been removed in another window while you edited them. They are stored "
                          u"again as you saved them, with their texts, tags, a split's lines and their place in "
                          u"their list; what was removed with them elsewhere (an account's transactions, a "
                          u"category's subcategories and the references to it) does not come back:")},
        {TNotice::TKind::OverrodeOther,
         Translate(36026, u"Another window had changed these entries while you edited them. Where you changed the "
                          u"same values, or values worked out together with them (a loan's terms, a schedule, an "
                          u"amount with its second currency), your values were stored and its change of them is "
                          u"not:")},
        {TNotice::TKind::OccurrencesLeftDue,
         Translate(36032, u"The database has used up its range of entry ids, so no more entries can be added to it. "
                          u"The due occurrences of these scheduled items were not entered from the day shown on; "
                          u"they stay due, and none was skipped:")},
        {TNotice::TKind::UndoLeftOther,
         Translate(36033, u"Another window changed these entries since your change. Undo left that window's version "
                          u"where it changed them, and also where it changed a value worked out together with one "
                          u"of yours (an amount with its currency, a loan's terms, a schedule): these entries are "
                          u"not as they were before your change:")},
        {TNotice::TKind::RedoLeftOther,
         Translate(36034, u"Another window changed these entries since you undid your change. Redo left that "
                          u"window's version where it changed them, and also where it changed a value worked out "
                          u"together with one of yours (an amount with its currency, a loan's terms, a schedule): "
                          u"these entries are not as your change had left them:")},
        {TNotice::TKind::KeptOverOther,
         Translate(36040, u"Another window had saved a change of these entries that could not be taken in before "
                          u"you changed them (it had saved entries of its own under the ids of entries made here). "
                          u"Your version is newer and was kept whole; that window's change of them is not in it:")},
        {TNotice::TKind::TakenOverUnseen,
         Translate(36041, u"These entries of yours had been written out (to the synchronisation folder or a copy) "
                          u"but not saved when another window or installation saved records under their ids, and "
                          u"nothing in its file shows that it had taken your entries in. If it changed or removed "
                          u"them, its version was kept; if it added entries of its own under the same ids, its "
                          u"entries took their place and these are lost. Check them and enter again what is "
                          u"missing:")},
    };
    // At most ten names are listed per group; the rest are only counted.
    constexpr size_t kNamed = 10;
    std::u16string text;
    for (const TGroup& group : groups) {
        // A split's lines go with the split when it is named itself.
        std::set<uint64_t> splits;
        // First pass: collect the ids of the splits this group names, so the second pass can leave
        // out their lines.
        for (const TNotice& notice : notices)
            if (notice.kind == group.kind && notice.entry && notice.entry->ClassCode() == kSplitCode)
                splits.insert(notice.entry->Id());
        std::vector<std::u16string> names;
        std::set<uint64_t> named;
        for (const TNotice& notice : notices) {
            // An entry noticed twice in the same group is named once, since the set is per group;
            // notices without an entry are skipped.
            if (notice.kind != group.kind || !notice.entry || !named.insert(notice.entry->Id()).second)
                continue;
            if (notice.entry->ClassCode() == kTransactionCode &&
                splits.count(static_cast<const TTransaction&>(*notice.entry).parentId))
                continue;
            names.push_back(WriterNoticeEntryName(db, *notice.entry));
        }
        // A group with no names gets no heading at all.
        if (names.empty())
            continue;
        // A blank line separates groups; there is none before the first.
        if (!text.empty())
            text += u"\n\n";
        text += group.heading;
        for (size_t i = 0; i < names.size() && i < kNamed; ++i)
            text += u"\n" + names[i];
        // Example: 13 names list the first ten, then "and 3 more", with %1 filled by 13 - 10.
        if (names.size() > kNamed)
            text += u"\n" + rtl::FillMarks(Translate(36025, u"and %1 more"),
                                          {rtl::IntToText(static_cast<int64_t>(names.size() - kNamed))});
    }
    return text;
}
