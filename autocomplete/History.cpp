// The description history: text rules, the eight lists, the loader and the search
// workers, and the registry that stops them when the database's store is reset.
#include "autocomplete/History.h"
#include "domain/KelboDB.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"

#include <algorithm>
#include <mutex>
#include <set>

using kelbo::TReadGuard;

// ---- Text rules ---------------------------------------------------------------------------

namespace {

// The fallback rules. Upper-casing is done by the library. Comparison is by plain code unit,
// reduced to -1, 0 or 1. Word characters are decimal digits and letters that are not white space.
// A code point above 0xFFFF is never a word character, so a word breaks at it.
THistoryTextRules SimpleRules()
{
    THistoryTextRules r;
    r.upper = [](std::u16string_view text) { return rtl::ToUpper(text); };
    r.compare = [](std::u16string_view a, std::u16string_view b) {
        const int c = a.compare(b);
        // Reduces any compare result to its sign, e.g. 5 gives 1 and -3 gives -1.
        return (c > 0) - (c < 0);
    };
    r.isWordCharacter = [](char32_t c) {
        if (c > 0xFFFF)
            return false;
        const auto unit = static_cast<char16_t>(c);
        return rtl::IsDecimalDigit(unit) || (rtl::IsLetter(unit) && !rtl::IsWhiteSpace(unit));
    };
    return r;
}

THistoryTextRules& InstalledRules()
{
    // Made from SimpleRules on first use; SetHistoryTextRules overwrites this one object in place.
    static THistoryTextRules rules = SimpleRules();
    return rules;
}

// Compares code units directly, not through the installed compare rule; an empty prefix matches
// any text.
bool StartsWith(const std::u16string& text, const std::u16string& prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

} // namespace

// Any rule left empty is taken from the simple rules, so the installed set never holds an empty
// function.
void SetHistoryTextRules(THistoryTextRules rules)
{
    const THistoryTextRules simple = SimpleRules();
    if (!rules.upper)
        rules.upper = simple.upper;
    if (!rules.compare)
        rules.compare = simple.compare;
    if (!rules.isWordCharacter)
        rules.isWordCharacter = simple.isWordCharacter;
    InstalledRules() = std::move(rules);
}

// Returns a copy. Each worker takes its copy when it is made, so a later SetHistoryTextRules
// leaves a running worker's rules as they were.
THistoryTextRules HistoryTextRules() { return InstalledRules(); }

std::u16string HistorySearchText(std::u16string_view text, const THistoryTextRules& rules)
{
    // Upper-cases first and then applies TrimControl to that result, so stored texts and typed
    // texts are normalised the same way.
    return std::u16string(rtl::TrimControl(rules.upper(text)));
}

// Splits a search text into runs of word characters, walking it one code point at a time. When
// more than one word exists, the whole text is also stored, so a typed prefix can match across the
// gap between words.
std::vector<std::u16string> HistoryWords(const std::u16string& searchText, const THistoryTextRules& rules)
{
    std::vector<std::u16string> words;
    std::u16string current;
    for (size_t i = 0; i < searchText.size();) {
        // One code point: a surrogate pair counts as one character.
        char32_t c = searchText[i];
        size_t units = 1;
        // A high surrogate followed by a low one is combined, e.g. D800 DC00 gives 0x10000; a lone
        // surrogate is tested as itself.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < searchText.size() && searchText[i + 1] >= 0xDC00 &&
            searchText[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (searchText[i + 1] - 0xDC00);
            units = 2;
        }
        if (rules.isWordCharacter(c)) {
            // The original code units are appended, so a pair stays two units long inside the
            // word.
            current.append(searchText, i, units);
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
        i += units;
    }
    // The whole text is inserted only after a word has already ended, between the earlier words
    // and the last one. So "AB CD" gives AB, "AB CD", CD, while a lone "AB" gives just AB.
    if (!words.empty())
        words.push_back(searchText);
    if (!current.empty())
        words.push_back(std::move(current));
    return words;
}

// ---- The lists ----------------------------------------------------------------------------

THistoryLoadThread::AutoCompleteItem::AutoCompleteItem(uint64_t entryId_, std::u16string text_, int32_t icon_,
                                                       int32_t resultKind_, bool header_)
    : entryId(entryId_), text(std::move(text_)), icon(icon_), resultKind(resultKind_), header(header_)
{
}

// Clears target first, so an empty source leaves an empty list. Each item gets resultKind 0, no
// header flag, and its search text and words precomputed with the given rules.
void StoreAutoCompleteList(const kelbo::TAutoCompleteItems& source, THistoryList& target,
                           const THistoryTextRules& rules)
{
    target.clear();
    target.reserve(source.size());
    for (const kelbo::AutoCompleteItem& raw : source) {
        THistoryItem item(raw.entryId, raw.text, raw.icon, 0, false);
        item.kind = raw.kind;
        item.secondId = raw.secondId;
        item.searchText = HistorySearchText(item.text, rules);
        item.words = HistoryWords(item.searchText, rules);
        target.push_back(std::move(item));
    }
}

std::array<THistoryList, kHistoryListCount>& AutoCompleteLists()
{
    // The shared lists. The loader replaces them, the searches read them and
    // ClearAutoCompleteLists empties them, each while holding HistoryLock.
    static std::array<THistoryList, kHistoryListCount> lists;
    return lists;
}

void ClearAutoCompleteLists()
{
    // Takes HistoryLock so that no worker is reading while the lists are emptied; shrink_to_fit
    // also releases their memory.
    std::lock_guard<std::mutex> hold(HistoryLock());
    for (THistoryList& list : AutoCompleteLists()) {
        list.clear();
        list.shrink_to_fit();
    }
}

// ---- The registry of workers ----------------------------------------------------------------

namespace {

// Kept apart from HistoryLock, so registering or unregistering never waits on a worker that holds
// HistoryLock for its whole run.
std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<rtl::TThread*>& Registry()
{
    static std::set<rtl::TThread*> workers;
    return workers;
}

} // namespace

void RegisterHistoryWorker(rtl::TThread* worker)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().insert(worker);
}

void UnregisterHistoryWorker(rtl::TThread* worker)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().erase(worker);
}

size_t HistoryWorkerCount()
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return Registry().size();
}

void StopHistoryWorkers()
{
    // Workers are freed only on the main thread, which is here: none goes meanwhile.
    std::vector<rtl::TThread*> workers;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        // The set is copied under the mutex and the work is done on the copy, because each
        // worker's destructor erases itself from the set under this same mutex.
        workers.assign(Registry().begin(), Registry().end());
    }
    // Every worker is detached and asked to stop before any is waited for, so they wind down
    // together rather than one after another.
    for (rtl::TThread* w : workers) {
        w->DetachOnTerminate();
        w->Terminate();
    }
    for (rtl::TThread* w : workers)
        w->WaitFor();
}

void ConnectHistory(kelbo::TKelboDB& db)
{
    // Each worker constructor calls this. On a store reset, all workers are stopped before the
    // lists are emptied, so no reader is mid-list during the clear.
    db.SetResetListener(&HistoryLock(), [] {
        StopHistoryWorkers();
        ClearAutoCompleteLists();
    });
}

// ---- The loader ----------------------------------------------------------------------------------

THistoryLoadThread::THistoryLoadThread(kelbo::TKelboDB& db) : db_(db), rules_(HistoryTextRules())
{
    // The loader frees itself when done, which is why StartHistoryLoader keeps no pointer to it.
    FreeOnTerminate = true;
    HistoryLock();
    ConnectHistory(db);
    RegisterHistoryWorker(this);
}

THistoryLoadThread::~THistoryLoadThread()
{
    StopAndWait();
    UnregisterHistoryWorker(this);
}

void THistoryLoadThread::Execute()
{
    std::lock_guard<std::mutex> hold(HistoryLock());
    if (Terminated())
        return;
    // The database read lock is taken inside HistoryLock, the same order the search uses.
    TReadGuard read(db_.DatabaseLock());
    // The roots of lists 1 to 7.
    static constexpr uint64_t kRoots[] = {kelbo::dkTransaction, kelbo::dkIncome, kelbo::dkExpense,
                                          kelbo::dkFamilyMembers, kelbo::dkPayees, kelbo::dkProjects,
                                          kelbo::dkTags};
    // Built apart from the shared lists, so a stop request in mid-load returns early and leaves
    // the old lists untouched.
    std::array<THistoryList, kHistoryListCount> fresh;
    kelbo::TAutoCompleteItems raw;
    db_.LoadAutoComplete(raw);
    // The descriptions list comes from LoadAutoComplete. List i+1 comes from SearchHistory on
    // kRoots[i], e.g. kRoots[2] fills list 3.
    StoreAutoCompleteList(raw, fresh[kDescriptionsList], rules_);
    for (size_t i = 0; i < std::size(kRoots); ++i) {
        if (Terminated())
            return;
        db_.SearchHistory(kRoots[i], raw);
        StoreAutoCompleteList(raw, fresh[i + 1], rules_);
    }
    if (Terminated())
        return;
    // All eight at once: a search sees the old set or the new one, never a mix.
    AutoCompleteLists().swap(fresh);
}

void StartHistoryLoader(kelbo::TKelboDB& db) { (new THistoryLoadThread(db))->Start(); }

// ---- The search -----------------------------------------------------------------------------------

std::atomic<int> TSearchHistoryThread::PauseMs{200};

// The search text, transaction kind and group captions are fixed here on the calling thread, so
// Execute reads only its own members, the lists and the database.
TSearchHistoryThread::TSearchHistoryThread(kelbo::TKelboDB& db, const std::u16string& text, int32_t requestNumber,
                                           uint64_t categoryId, uint64_t sourceAccountId, uint64_t targetAccountId)
    : db_(db), rules_(HistoryTextRules()), searchText_(HistorySearchText(text, rules_)),
      kind_(kelbo::TransactionKindOf(sourceAccountId, targetAccountId)), categoryId_(categoryId),
      requestNumber_(requestNumber),
      captions_{Translate(1007, u"Categories"), Translate(7005, u"Family members"), Translate(33004, u"Payee"),
                Translate(57, u"Projects"), Translate(408, u"Tags")}
{
    HistoryLock();
    ConnectHistory(db);
    RegisterHistoryWorker(this);
}

TSearchHistoryThread::~TSearchHistoryThread()
{
    StopAndWait();
    UnregisterHistoryWorker(this);
}

void TSearchHistoryThread::SortBySearchText(THistoryList& list) const
{
    // Reversing before the stable sort makes items with equal search text end up in reverse list
    // order. For example, A1 then A2 becomes A2 then A1, which puts the one that came first in the
    // list at the end of its run.
    std::reverse(list.begin(), list.end());
    std::stable_sort(list.begin(), list.end(), [this](const THistoryItem& a, const THistoryItem& b) {
        return rules_.compare(a.searchText, b.searchText) < 0;
    });
}

void TSearchHistoryThread::Execute()
{
    // A request replaced within the pause never takes the lock.
    if (!Pause(PauseMs.load()) || Terminated())
        return;
    std::lock_guard<std::mutex> hold(HistoryLock());
    TReadGuard read(db_.DatabaseLock());
    // Cleared at the start of each run, so a stopped run leaves only a partial result.
    result_.clear();
    const auto& lists = AutoCompleteLists();

    // Earlier descriptions of the kind (under the category), at their first word that
    // begins with the text; the empty text matches every item that has a word.
    uint64_t lastCategory = 0;
    std::u16string lastText;
    for (const THistoryItem& item : lists[kDescriptionsList]) {
        if (item.kind != kind_)
            continue;
        // With a category given, only descriptions whose secondId lies under it are kept; 0 means
        // any category.
        if (categoryId_ != 0 && !db_.IsCategoryUnder(categoryId_, item.secondId))
            continue;
        if (item.secondId == lastCategory && rules_.compare(item.searchText, lastText) == 0)
            continue;
        bool match = false;
        for (const std::u16string& word : item.words) {
            // Checking for a stop on every word lets a replaced search leave a long scan early.
            if (Terminated())
                return;
            if (searchText_.empty() || StartsWith(word, searchText_)) {
                match = true;
                break;
            }
        }
        if (!match)
            continue;
        // The copy drops its words and gets resultKind 1. When secondId names a category it also
        // gets that category's name as note and its icon; otherwise the note stays empty and the
        // icon stays 0.
        THistoryItem found = item;
        found.words.clear();
        found.resultKind = 1;
        found.header = false;
        found.note.clear();
        found.icon = 0;
        const kelbo::TBaseEntry* e = db_.FindEntry(item.secondId, kelbo::kPartDirectories);
        if (e && e->ClassCode() == kelbo::kCategoryCode) {
            kelbo::TCategory category = *static_cast<const kelbo::TCategory*>(e);
            category.LoadTexts(db_);
            found.note = category.name;
            found.icon = category.icon;
        }
        lastCategory = item.secondId;
        lastText = item.searchText;
        result_.push_back(std::move(found));
    }
    SortBySearchText(result_);
    // Of neighbours with the same category and search text only the last stays: the
    // one that came first in the list.
    THistoryList kept;
    kept.reserve(result_.size());
    for (size_t i = 0; i < result_.size(); ++i) {
        if (Terminated())
            return;
        if (i + 1 < result_.size() && result_[i].secondId == result_[i + 1].secondId &&
            result_[i].searchText == result_[i + 1].searchText)
            continue;
        kept.push_back(std::move(result_[i]));
    }
    result_ = std::move(kept);
    // An empty text ends after the descriptions. The directory groups are searched only for a
    // typed text, since an empty prefix would match every directory item.
    if (searchText_.empty())
        return;

    // The directory groups.
    if (categoryId_ != 0) {
        // With a category, its group comes from a fresh SearchHistory under that category instead
        // of a stored list.
        kelbo::TAutoCompleteItems raw;
        db_.SearchHistory(categoryId_, raw);
        THistoryList below;
        StoreAutoCompleteList(raw, below, rules_);
        AddDirectorySearchResults(captions_[0], below);
    } else {
        // Without a category, the kind picks the list: income categories, expense categories, or
        // all categories for any other kind.
        const size_t list = kind_ == kelbo::kHistoryIncome    ? kIncomeCategoriesList
                            : kind_ == kelbo::kHistoryExpense ? kExpenseCategoriesList
                                                              : kAllCategoriesList;
        AddDirectorySearchResults(captions_[0], lists[list]);
    }
    AddDirectorySearchResults(captions_[1], lists[kFamilyMembersList]);
    AddDirectorySearchResults(captions_[2], lists[kPayeesList]);
    AddDirectorySearchResults(captions_[3], lists[kProjectsList]);
    AddDirectorySearchResults(captions_[4], lists[kTagsList]);
}

// Collects the items that have any word starting with the search text as resultKind 2, sorted by
// search text. A non-empty group is preceded by a header item whose text is "-" and whose note is
// the caption; an empty group adds nothing.
void TSearchHistoryThread::AddDirectorySearchResults(const std::u16string& caption, const THistoryList& list)
{
    THistoryList group;
    for (const THistoryItem& item : list) {
        const bool match = std::any_of(item.words.begin(), item.words.end(),
                                       [this](const std::u16string& word) { return StartsWith(word, searchText_); });
        if (!match)
            continue;
        THistoryItem found(item.entryId, item.text, item.icon, 2, false);
        found.searchText = item.searchText;
        group.push_back(std::move(found));
    }
    if (group.empty())
        return;
    SortBySearchText(group);
    THistoryItem header(0, u"-", 0, 0, true);
    header.note = caption;
    result_.push_back(std::move(header));
    for (THistoryItem& item : group)
        result_.push_back(std::move(item));
}

// Detaches the end handler before asking the thread to stop, so a replaced search never reports.
// The reference is reset even when no search was running.
void CancelHistorySearch(rtl::TThreadRef<TSearchHistoryThread>& running)
{
    if (TSearchHistoryThread* search = running.Get()) {
        search->DetachOnTerminate();
        search->Terminate();
    }
    running.Reset();
}

void StartHistorySearch(rtl::TThreadRef<TSearchHistoryThread>& running, kelbo::TKelboDB& db,
                        const std::u16string& text, int32_t requestNumber, uint64_t categoryId,
                        uint64_t sourceAccountId, uint64_t targetAccountId, const rtl::TCallToken& token,
                        std::function<void(TSearchHistoryThread&)> onEnd)
{
    // Any earlier search on this reference is cancelled first, so at most one search per reference
    // can report back.
    CancelHistorySearch(running);
    auto* search = new TSearchHistoryThread(db, text, requestNumber, categoryId, sourceAccountId, targetAccountId);
    search->FreeOnTerminate = true;
    // The handler is bound to token and casts the finished thread back to the search type for
    // onEnd.
    search->SetOnTerminate(token, [onEnd = std::move(onEnd)](rtl::TThread& t) {
        onEnd(static_cast<TSearchHistoryThread&>(t));
    });
    // Assigned before Start, so running already holds the thread before it can end and free
    // itself.
    running = search;
    search->Start();
}
