// The database object itself, its users and passwords, the add and update
// operations of the editors, and the amount formatting and name lookups.
#include "storage/DataBase.h"

#include "model/Directory.h"
#include "services/SettingsStorage.h"
#include "storage/Passwords.h"
#include "storage/RenamedIds.h"

#include <filesystem>
#include <memory>
#include <set>

using namespace kelbo;

TDataBase::TDataBase()
{
    SetIdLaneClaims({[this](uint64_t lane) { return ClaimIdLane(lane); }, [this] { laneClaim_.Release(); }});
}

TDataBase::~TDataBase()
{
    Close();
    // The claims reach into this object, which the store's own end outlives.
    ClaimNoIdLanes();
}

void TDataBase::ClaimNoIdLanes() { SetIdLaneClaims({}); }

bool TDataBase::ClaimIdLane(uint64_t lane)
{
    // A store without a file has nobody to share its lanes with.
    if (fileName.empty()) {
        laneClaim_.Release();
        return true;
    }
    return laneClaim_.Claim(std::filesystem::path(fileName), kLanesFileSuffix, lane) !=
           rtl::TByteClaim::State::HeldByAnother;
}

void TDataBase::Close()
{
    if (!isOpen)
        return;
    administrator = TUser();
    Clear();
    isOpen = 0;
    fileName.clear();
    savedPath_.clear();
    savedStamp_ = 0;
    firstDayChange_ = defaultCurrencyChange_ = {};
    damaged_ = false;
    damagedRecords_ = 0;
}

void TDataBase::FillAdministrator()
{
    administrator = TUser();
    administrator.passwordHint = GetStringProperty(4);
    administrator.icon = 0;
    administrator.defaultCurrencyId = header.defaultCurrency;
    administrator.focusedAccountId = header.focusedAccount;
    administrator.periodFrom = header.periodFrom;
    administrator.periodTo = header.periodTo;
}

// ---- Users, login and passwords ----

bool TDataBase::GetUsers(std::vector<TUser>& out, bool loadTexts)
{
    out.clear();
    TEntryList users;
    if (!GetEntries(kUserCode, kPartUsers, users))
        return false;
    // Stored passwords (hashes, or older plain ones) go only to the administrator
    // once logged in: before a login nobody is, and a user reads no one's.
    const bool withPasswords = IsUnlocked() && CurrentUser() == 0;
    for (const TBaseEntry* e : users) {
        out.push_back(*static_cast<const TUser*>(e));
        if (loadTexts)
            out.back().LoadTexts(*this);
        if (!withPasswords) {
            // Neither the stored text nor the id that finds it leaves the data layer.
            out.back().password.clear();
            out.back().passwordId = 0;
        }
    }
    return true;
}

void TDataBase::ListUsers(std::vector<TUser>& out, bool withAdministrator)
{
    std::vector<TUser> users;
    GetUsers(users, true);
    out.clear();
    if (withAdministrator)
        out.push_back(administrator);
    for (TUser& user : users) {
        // Lists show people, not their stored password hashes.
        user.password.clear();
        out.push_back(std::move(user));
    }
}

TUser* TDataBase::StoredUser(uint64_t userId)
{
    TBaseEntry* e = FindEntryForChange(userId, kPartUsers);
    return e && e->ClassCode() == kUserCode ? static_cast<TUser*>(e) : nullptr;
}

bool TDataBase::Login(uint64_t userId)
{
    const TUser* user = userId == 0 ? nullptr : StoredUser(userId);
    if (userId != 0 && !user)
        return false;
    const uint64_t userCurrency = user ? user->defaultCurrencyId : 0;
    SetCurrentUser(userId);
    RebuildExRateCache();
    PostDueScheduledEntries();
    SortOrderCache.Clear();
    DefaultCurrencyId = header.defaultCurrency;
    FocusedAccountId = header.focusedAccount;
    PeriodFrom = header.periodFrom;
    PeriodTo = header.periodTo;
    if (userId != 0)
        DefaultCurrencyId = userCurrency;
    return true;
}

bool TDataBase::CheckPassword(uint64_t userId, const std::u16string& typed)
{
    if (userId == 0)
        return PasswordMatches(header.PasswordText(), typed);
    const TUser* user = StoredUser(userId);
    if (!user)
        return false;
    return PasswordMatches(GetEntryText(user->passwordId), typed);
}

bool TDataBase::HasPassword(uint64_t userId)
{
    if (userId == 0)
        return header.passwordLength != 0;
    const TUser* user = StoredUser(userId);
    return user && user->passwordId != 0 && !GetEntryText(user->passwordId).empty();
}

std::u16string TDataBase::GetPasswordHint(uint64_t userId)
{
    if (userId == 0)
        return GetStringProperty(4);
    const TUser* user = StoredUser(userId);
    return user ? GetEntryText(user->passwordHintId) : std::u16string();
}

void TDataBase::UpgradeStoredPassword(uint64_t userId, const std::u16string& typed)
{
    if (userId == 0) {
        const std::u16string stored = header.PasswordText();
        if (stored.empty() || IsPasswordHash(stored))
            return;
        header.SetPasswordText(HashPassword(typed));
        header.passwordStamp = std::max(header.passwordStamp + 1, CurrentStamp());
        return;
    }
    const TUser* user = StoredUser(userId);
    if (!user)
        return;
    const std::u16string stored = GetEntryText(user->passwordId);
    if (stored.empty() || IsPasswordHash(stored))
        return;
    auto copy = std::make_unique<TUser>(*user);
    copy->LoadTexts(*this);
    copy->password = typed; // stored as its hash
    std::unique_ptr<TBaseEntry> entry = std::move(copy);
    const TTakeInHeld held(*this);
    BeginUndoStep(ukEdit);
    StoreEntry(entry, CurrentStamp());
    DropUndoStep();
}

bool TDataBase::LoginWithPassword(uint64_t userId, const std::u16string& typed)
{
    if (!CheckPassword(userId, typed))
        return false;
    if (!Login(userId))
        return false;
    UpgradeStoredPassword(userId, typed);
    return true;
}

bool TDataBase::SetPassword(const std::u16string& password, const std::u16string& hint)
{
    if (!isOpen)
        return false;
    if (CurrentUser() == 0) {
        header.SetPasswordText(HashPassword(password));
        // A newer stamp carries the new password to the other copies.
        header.passwordStamp = std::max(header.passwordStamp + 1, CurrentStamp());
        administrator.passwordHint = hint;
        // A hint as stored is not stamped again.
        if (GetStringProperty(4) != hint)
            SetStringProperty(4, hint);
        return true;
    }
    const TUser* user = StoredUser(CurrentUser());
    if (!user)
        return false;
    auto copy = std::make_unique<TUser>(*user);
    copy->LoadTexts(*this);
    copy->password = password;
    copy->passwordHint = hint;
    std::unique_ptr<TBaseEntry> entry = std::move(copy);
    return StoreEntry(entry, CurrentStamp()) != 0;
}

bool TDataBase::SetPasswordHint(const std::u16string& hint)
{
    if (!isOpen)
        return false;
    if (CurrentUser() == 0) {
        administrator.passwordHint = hint;
        return SetStringProperty(4, hint);
    }
    const TUser* user = StoredUser(CurrentUser());
    if (!user)
        return false;
    auto copy = std::make_unique<TUser>(*user);
    copy->LoadTexts(*this);
    copy->passwordHint = hint; // the stored password (a hash) is kept as it is
    std::unique_ptr<TBaseEntry> entry = std::move(copy);
    return StoreEntry(entry, CurrentStamp()) != 0;
}

void TDataBase::SetFirstDayOfWeek(uint8_t day)
{
    // The header's stamp covers the default currency too: a stamp on a header that
    // missed another writer's save would carry this store's older values over theirs.
    TakeInOtherWriters();
    if (header.firstDayOfWeek == day)
        return;
    firstDayChange_.Note(header.firstDayOfWeek);
    header.firstDayOfWeek = day;
    header.headerStamp = std::max(header.headerStamp + 1, CurrentStamp());
}

void TDataBase::SetDefaultCurrency(uint64_t currencyId)
{
    if (!isOpen || currencyId == 0)
        return;
    // The take-in may give this store's currency a new id.
    const TRenamedIds renamed(*this);
    TakeInOtherWriters();
    DefaultCurrencyId = renamed.Follow(currencyId);
    ChangeOutsideUndo([this] { StoreDefaultCurrency(); });
}

// ---- Adding and updating entries ----

namespace {

template <class T>
uint64_t AddCopy(TDataBase& db, const T& entry)
{
    std::unique_ptr<TBaseEntry> copy = std::make_unique<T>(entry);
    return db.AddEntry(copy, 0, CurrentStamp());
}

template <class T>
bool StoreCopy(TDataBase& db, const T& entry)
{
    std::unique_ptr<TBaseEntry> copy = std::make_unique<T>(entry);
    return db.StoreEntry(copy, CurrentStamp()) != 0;
}

} // namespace

uint64_t TDataBase::AddTransaction(const TTransaction& entry) { return AddCopy(*this, entry); }
uint64_t TDataBase::AddScheduledTransaction(const TScheduledTransaction& entry) { return AddCopy(*this, entry); }
uint64_t TDataBase::AddEvent(const TEvent& entry) { return AddCopy(*this, entry); }
uint64_t TDataBase::AddScheduledEvent(const TScheduledEvent& entry) { return AddCopy(*this, entry); }
uint64_t TDataBase::AddBudget(const TBudget& entry) { return AddCopy(*this, entry); }
uint64_t TDataBase::AddLoan(const TLoan& entry) { return AddCopy(*this, entry); }
bool TDataBase::UpdateEvent(const TEvent& entry) { return StoreCopy(*this, entry); }
bool TDataBase::UpdateScheduledEvent(const TScheduledEvent& entry) { return StoreCopy(*this, entry); }
bool TDataBase::UpdateBudget(const TBudget& entry) { return StoreCopy(*this, entry); }
bool TDataBase::UpdateLoan(const TLoan& entry) { return StoreCopy(*this, entry); }

// ---- Amount formatting and name lookups ----

namespace {

// A copy of the stored entry of that class with its texts, or a default object.
template <class T>
T Lookup(TDataBase& db, uint64_t id, uint32_t classCode)
{
    T result;
    const TBaseEntry* e = db.FindEntry(id, kPartDirectories);
    if (e && e->ClassCode() == classCode) {
        result = *static_cast<const T*>(e);
        result.LoadTexts(db);
    }
    return result;
}

} // namespace

std::u16string TDataBase::FormatAmount(double amount, uint64_t currencyId, bool withSymbol)
{
    const TCurrency currency = Lookup<TCurrency>(*this, currencyId, kCurrencyCode);
    const std::u16string number = GetSettingsStorage().FormatNumber(amount, currency.decimals);
    if (!withSymbol || currency.symbol.empty())
        return number;
    return currency.symbolPosition != 0 ? number + currency.symbol : currency.symbol + number;
}

std::u16string TDataBase::FormatAccountAmount(double amount, uint64_t accountId, bool withSymbol)
{
    return FormatAmount(amount, GetAccountCurrency(accountId), withSymbol);
}

std::u16string TDataBase::GetAccountName(uint64_t accountId)
{
    return Lookup<TAccount>(*this, accountId, kAccountCode).name;
}

std::u16string TDataBase::GetCategoryName(uint64_t categoryId)
{
    return Lookup<TCategory>(*this, categoryId, kCategoryCode).name;
}

std::u16string TDataBase::GetCategoryPath(uint64_t categoryId, const std::u16string& separator)
{
    std::u16string path;
    std::set<uint64_t> seen;
    // The walk ends at the directory root, at a missing parent, or where a chain
    // of parents returns to a category already passed.
    while (categoryId != 0 && seen.insert(categoryId).second) {
        const TBaseEntry* e = FindEntry(categoryId, kPartDirectories);
        if (!e || e->ClassCode() != kCategoryCode)
            break;
        const auto* category = static_cast<const TCategory*>(e);
        const std::u16string name = GetEntryText(category->nameId);
        path = path.empty() ? name : name + separator + path;
        categoryId = category->parentId;
    }
    return path;
}

// ---- The one instance ----

namespace {
std::unique_ptr<TDataBase> g_database;
}

TDataBase& GetDatabase()
{
    if (!g_database)
        g_database = std::make_unique<TDataBase>();
    return *g_database;
}

TDataBase& CreateDatabase()
{
    g_database.reset();
    g_database = std::make_unique<TDataBase>();
    return *g_database;
}

void FreeDatabase() { g_database.reset(); }
