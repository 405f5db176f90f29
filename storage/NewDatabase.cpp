// New database files: an empty one, or one built from the open database keeping
// the parts the user chose; either gets a database id of its own.
#include "storage/DataBase.h"

#include "model/Directory.h"
#include "platform/rtl/FormatSettings.h"
#include "services/Localization.h"

#include <utility>
#include <vector>

using namespace kelbo;

namespace {

// The currency id an account of a new, empty database refers to.
constexpr uint64_t kNewDatabaseCurrencyId = 100000;

bool Dropped(uint32_t classCode, const TDatabaseParts& drop)
{
    switch (classCode) {
    case kCurrencyCode:
    case kExRateCode: return false;
    case kAccountCode:
    case kAccGroupCode: return drop.accounts;
    case kCategoryCode: return drop.categories;
    case kUserCode: return drop.users;
    case kTransactionCode:
    case kSplitCode: return drop.transactions || drop.accounts;
    case kScheduledTransactionCode: return drop.schedules || drop.accounts;
    case kEventCode:
    case kScheduledEventCode: return drop.events;
    case kLoanCode: return drop.loans;
    case kBudgetCode:
    case kBudgetFilterCode: return drop.budgets;
    default: return true; // tag links, sort orders and anything unknown
    }
}

// Cleared balance of an account today: its initial balance plus the cleared and
// reconciled transactions dated today or earlier.
double ClearedBalance(TKelboDB& db, const TAccount& account)
{
    double balance = account.initialBalance;
    const ADate today = ADate::Today();
    for (const auto& [id, e] : db.PartitionEntries(kPartTransactions)) {
        if (e->ClassCode() != kTransactionCode)
            continue;
        const auto* t = static_cast<const TTransaction*>(e.get());
        if (t->status == tsUncleared || t->date > today)
            continue;
        if (t->targetAccountId == account.Id())
            balance += t->targetAmount;
        if (t->sourceAccountId == account.Id())
            balance -= t->sourceAmount;
    }
    return balance;
}

} // namespace

void TDataBase::ResetDatabase(const TDatabaseParts& drop)
{
    if (CurrentUser() != 0)
        return;
    InitDatabaseHeader(header);
    header.databaseId = NewId();
    header.counter = 10000;

    std::vector<std::pair<int, uint64_t>> removals;
    for (int p = 0; p < kPartitionCount; ++p) {
        for (const auto& [id, entry] : PartitionEntries(p)) {
            if (entry->ClassCode() == kStringEntryCode)
                continue;
            if (drop.users)
                ChangeInPlace(id, p, [](TBaseEntry& e) { e.SetAccess(0, 0, 0); });
            if (Dropped(entry->ClassCode(), drop))
                removals.emplace_back(p, id);
        }
    }
    for (const auto& [p, id] : removals)
        RemoveEntry(p, id);
    ClearUndoHistory();
    journal.clear();
    ClearTombstones();
}

uint64_t TDataBase::NewDatabaseCurrency()
{
    // The "Main" account needs a currency that exists in the new database: the
    // default one, else any currency kept, else a new one of the user's locale.
    auto isCurrency = [&](uint64_t id) {
        const TBaseEntry* e = FindEntry(id, kPartDirectories);
        return e && e->ClassCode() == kCurrencyCode;
    };
    if (isCurrency(DefaultCurrencyId))
        return DefaultCurrencyId;
    for (const auto& [id, e] : PartitionEntries(kPartDirectories))
        if (e->ClassCode() == kCurrencyCode)
            return id;
    const rtl::TLocaleInfo locale = rtl::UserLocaleInfo();
    auto currency = std::make_unique<TCurrency>();
    std::u16string code = locale.currencyCode;
    if (code.size() != 3)
        code = u"USD";
    currency->SetCode(code);
    currency->name = code;
    currency->symbol = locale.format.currencyString.empty() ? code : locale.format.currencyString;
    currency->symbolPosition = (locale.format.currencyFormat == 1 || locale.format.currencyFormat == 3) ? 1 : 0;
    currency->decimals = static_cast<uint8_t>(std::min<int>(locale.format.currencyDecimals, 4));
    std::unique_ptr<TBaseEntry> entry = std::move(currency);
    const uint64_t id = AddEntry(entry, kNewDatabaseCurrencyId, CurrentStamp());
    if (DefaultCurrencyId == 0 || !isCurrency(DefaultCurrencyId))
        DefaultCurrencyId = id;
    return id;
}

uint8_t TDataBase::NewDatabaseFirstDayOfWeek()
{
    return static_cast<uint8_t>(rtl::UserLocaleInfo().firstDayOfWeek);
}

int TDataBase::InitNewDatabase(const std::u16string& path, const TDatabaseParts& keep)
{
    if (!isOpen)
        return drCannotOpen;
    // Only the administrator may make a new database of this one's structure;
    // anyone else would write a second copy of the whole database.
    if (CurrentUser() != 0)
        return drNotAdministrator;

    if (keep.accounts && !keep.transactions) {
        std::vector<std::unique_ptr<TAccount>> accounts;
        for (const auto& [id, e] : PartitionEntries(kPartDirectories))
            if (e->ClassCode() == kAccountCode)
                accounts.push_back(std::make_unique<TAccount>(*static_cast<const TAccount*>(e.get())));
        for (auto& account : accounts) {
            account->LoadTexts(*this);
            account->initialBalance = ClearedBalance(*this, *account);
            std::unique_ptr<TBaseEntry> entry = std::move(account);
            StoreEntry(entry, CurrentStamp());
        }
    }
    ResetDatabase(keep.Negated());
    header.firstDayOfWeek = NewDatabaseFirstDayOfWeek();

    FocusedAccountId = 0;
    const ADate today = ADate::Today();
    PeriodFrom = ADate::FromYmd(static_cast<uint16_t>(today.Year()), static_cast<uint16_t>(today.Month()), 1);
    PeriodTo = ADate(PeriodFrom + ADate::DaysInMonth(today.Year(), today.Month()) - 1);

    SetStringProperty(0, Translate(16007, u"Custom field #1"));
    SetStringProperty(1, Translate(16008, u"Custom field #2"));
    SetStringProperty(2, Translate(16009, u"Custom field #3"));
    SetStringProperty(4, u"");
    SetStringProperty(3, u"");

    if (!keep.accounts) {
        auto main = std::make_unique<TAccount>();
        main->name = u"Main";
        main->currencyId = NewDatabaseCurrency();
        std::unique_ptr<TBaseEntry> entry = std::move(main);
        FocusedAccountId = AddEntry(entry, 0, CurrentStamp());
    }
    // The steps above must not travel as changes of the new database.
    ClearUndoHistory();
    journal.clear();

    // A new file: whatever the open one was opened from does not bind it.
    fileName = path;
    AcceptDamage();
    const int result = Save();
    Close();
    return result == drDone ? drDone : drCannotOpen;
}

int TDataBase::CreateNew(const std::u16string& path)
{
    Close();
    fileName = path;
    isOpen = 1;
    // A fresh store: the administrator makes it.
    SetCurrentUser(0);
    return InitNewDatabase(path, TDatabaseParts());
}
