#pragma once
// The description history of the editors: eight process-wide lists of prepared items
// (earlier descriptions and the directories' entries), the worker that rebuilds them
// from the open database and the worker that searches them while the user types.
//
// The workers never touch a window and never write the database. Each holds
// HistoryLock() for the whole of its work (so searches and rebuilds never overlap)
// and reads the database only under its shared lock (kelbo::TReadGuard on
// DatabaseLock()), so it never reads while the main thread changes the store. The
// main thread never reads the lists; it only starts workers and takes their results
// in their end handlers. When the database closes or another user logs in, every
// autocomplete worker is stopped and joined and the lists are emptied (the store's
// reset listener, set by the first worker made for that database).
//
// A search from an editor's description field:
//
//     searchThread_ = new TSearchHistoryThread(GetDatabase(), text, ++searchCount_, categoryId,
//                                              sourceAccountId, targetAccountId);
//     searchThread_->FreeOnTerminate = true;
//     searchThread_->SetOnTerminate(CallToken(), [this](rtl::TThread& t) {
//         ShowHistory(static_cast<TSearchHistoryThread&>(t));   // reads Result()
//     });
//     searchThread_->Start();
//     ...
//     searchThread_->DetachOnTerminate();   // typing again: the old search never reports
//     searchThread_->Terminate();
#include "autocomplete/AccountsLoadThread.h"
#include "domain/History.h"
#include "platform/rtl/Thread.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelbo {
class TKelboDB;
}

// ---- The text rules ----------------------------------------------------------------------
// How descriptions are upper-cased, compared and split into words: by the rules of the
// user's locale once the program hands them in (vcl::AnsiUpperCase, vcl::AnsiCompareStr,
// vcl::IsLetterOrDecimalDigit); until then by the simple rules of platform/rtl. Each
// worker takes a copy when it is made, so the rules may change only between workers.
struct THistoryTextRules {
    std::function<std::u16string(std::u16string_view)> upper;
    // Case-sensitive: below 0 when a sorts first, 0 only for texts that cannot be told apart.
    std::function<int(std::u16string_view, std::u16string_view)> compare;
    // Letters (Lu, Ll, Lt, Lm, Lo) and decimal digits (Nd) make words.
    std::function<bool(char32_t)> isWordCharacter;
};
// Main thread: replaces the rules (empty members keep the simple ones).
void SetHistoryTextRules(THistoryTextRules rules);
THistoryTextRules HistoryTextRules();

// The text upper-cased, then trimmed of characters up to U+0020 at both ends.
std::u16string HistorySearchText(std::u16string_view text, const THistoryTextRules& rules);
// The words of a search text: each run of word characters, and, when there are two
// or more runs or a separator follows the first, the whole text as well, after the
// runs that end before the text's end ("COFFEE SHOP": COFFEE, COFFEE SHOP, SHOP;
// "RENT.": RENT, RENT.; "FUEL": FUEL; no letters or digits: none).
std::vector<std::u16string> HistoryWords(const std::u16string& searchText, const THistoryTextRules& rules);

// ---- The lists ---------------------------------------------------------------------------

class THistoryLoadThread;

// The lists of AutoCompleteLists() by index.
enum : size_t {
    kDescriptionsList = 0,    // descriptions of transactions and scheduled transactions
    kAllCategoriesList = 1,   // every transaction category (below 4, 2 and 3)
    kIncomeCategoriesList = 2,
    kExpenseCategoriesList = 3,
    kFamilyMembersList = 4,
    kPayeesList = 5,
    kProjectsList = 6,
    kTagsList = 7,
    kHistoryListCount = 8,
};

class THistoryLoadThread : public rtl::TThread {
public:
    // One prepared item of the lists and of a search's result.
    struct AutoCompleteItem {
        AutoCompleteItem() = default;
        AutoCompleteItem(uint64_t entryId, std::u16string text, int32_t icon, int32_t resultKind, bool header);

        int32_t kind = 0;      // the raw item's kind (0..2 descriptions, 3 directory entries)
        uint64_t entryId = 0;  // the transaction, scheduled transaction or directory entry
        uint64_t secondId = 0; // a description's category; a directory entry's parent
        std::u16string text;   // as stored
        std::u16string searchText;
        std::u16string note; // a result: the description's category name, a header's caption
        std::vector<std::u16string> words;
        int32_t icon = 0;
        int32_t resultKind = 0; // a result: 1 description, 2 directory entry; 0 header
        bool header = false;
    };

    // Made on the main thread; FreeOnTerminate is set, nobody watches its end.
    explicit THistoryLoadThread(kelbo::TKelboDB& db);
    ~THistoryLoadThread() override;

protected:
    // Rebuilds all eight lists from the database within one hold of HistoryLock (a
    // stopped rebuild leaves the lists as they were).
    void Execute() override;

private:
    kelbo::TKelboDB& db_;
    THistoryTextRules rules_;
};

using THistoryItem = THistoryLoadThread::AutoCompleteItem;
using THistoryList = std::vector<THistoryItem>;

// Replaces the whole target with one prepared item per source item, in source order.
// The caller holds HistoryLock when the target is one of AutoCompleteLists().
void StoreAutoCompleteList(const kelbo::TAutoCompleteItems& source, THistoryList& target,
                           const THistoryTextRules& rules);
// The eight process-wide lists: read and written only while HistoryLock is held.
std::array<THistoryList, kHistoryListCount>& AutoCompleteLists();

// Main thread: the start of the editors' one-time set-up, which rebuilds the lists.
void StartHistoryLoader(kelbo::TKelboDB& db);

// ---- The search --------------------------------------------------------------------------

class TSearchHistoryThread : public rtl::TThread {
public:
    // Main thread. The text as typed (normalised like the lists' search texts), the
    // caller's request number, the category chosen in the editor (0: none) and the
    // editor's accounts, which give the kind of transaction searched for. The group
    // captions are translated here. The caller sets FreeOnTerminate and its end
    // handler, then calls Start.
    TSearchHistoryThread(kelbo::TKelboDB& db, const std::u16string& text, int32_t requestNumber, uint64_t categoryId,
                         uint64_t sourceAccountId, uint64_t targetAccountId);
    ~TSearchHistoryThread() override;

    // The pause before a search starts, which absorbs fast typing (tests and the
    // benchmark set it to 0).
    static std::atomic<int> PauseMs;

    // Complete once Execute has returned (read it in the end handler): the earlier
    // descriptions, then, for a text that is not empty, the directory groups, each a
    // header followed by its entries.
    const THistoryList& Result() const { return result_; }
    int32_t RequestNumber() const { return requestNumber_; }
    const std::u16string& SearchText() const { return searchText_; }
    int32_t Kind() const { return kind_; }
    uint64_t CategoryId() const { return categoryId_; }

protected:
    void Execute() override;

private:
    // Appends one directory group (header and matches) when something matches.
    void AddDirectorySearchResults(const std::u16string& caption, const THistoryList& list);
    // Sorts by search text; equal ones in the reverse of their order before.
    void SortBySearchText(THistoryList& list) const;

    kelbo::TKelboDB& db_;
    THistoryTextRules rules_;
    std::u16string searchText_;
    int32_t kind_ = 0;
    uint64_t categoryId_ = 0;
    int32_t requestNumber_ = 0;
    std::array<std::u16string, 5> captions_;
    THistoryList result_;
};

// Main thread, an editor's description search: lets the running one go (it is told to
// stop and never reports) and forgets it.
void CancelHistorySearch(rtl::TThreadRef<TSearchHistoryThread>& running);
// Main thread: cancels the running search, then starts one whose end handler, bound to
// the token, gets the finished search; the reference remembers it.
void StartHistorySearch(rtl::TThreadRef<TSearchHistoryThread>& running, kelbo::TKelboDB& db,
                        const std::u16string& text, int32_t requestNumber, uint64_t categoryId,
                        uint64_t sourceAccountId, uint64_t targetAccountId, const rtl::TCallToken& token,
                        std::function<void(TSearchHistoryThread&)> onEnd);

// ---- Stopping ------------------------------------------------------------------------------

// Main thread: every autocomplete worker alive (loader, search, balances) is asked to
// stop, loses its end handler and is waited for; each still frees itself.
void StopHistoryWorkers();
// Main thread: empties the eight lists (stop the workers first).
void ClearAutoCompleteLists();
// Main thread: on every reset of the database's store (closing, another user logging
// in, the object going) the workers are stopped and the lists emptied. Each worker
// calls it when it is made.
void ConnectHistory(kelbo::TKelboDB& db);

// The workers register themselves while they exist (made and freed on the main thread).
void RegisterHistoryWorker(rtl::TThread* worker);
void UnregisterHistoryWorker(rtl::TThread* worker);
// Autocomplete workers alive (started or not).
size_t HistoryWorkerCount();
