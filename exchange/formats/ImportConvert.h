#pragma once
// From import records to candidate transactions of a chosen account, the
// duplicate test against the stored transactions, and the commit of the kept
// candidates. The import dialogs call these between reading a file and showing
// the preview, and after the preview was accepted.
#include "exchange/formats/ImportRecord.h"
#include "exchange/formats/QifReader.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace ExportUtils {

// Where a text of a record goes on a candidate (the routing lists of the dialogs).
enum ImportTarget : int {
    itNone = 0,
    itCustom1 = 1,     // first text custom field
    itCustom2 = 2,     // second text custom field
    itDescription = 3,
    itComment = 4,
    itPayee = 5,       // the payee entry of the path, found or created
};

// The accounts an import may use: those the current user sees and that are
// shown, in their order.
std::vector<kelbo::TAccount> ImportAccounts(kelbo::TKelboDB& db);
// The first of the accounts whose name equals the text, letter case ignored; 0
// for an empty text or none.
uint64_t FindAccountByName(const std::vector<kelbo::TAccount>& accounts, const std::u16string& name);

struct TOfxImportOptions {
    uint64_t accountId = 0;
    int memo = itDescription;       // MEMO
    int transactionId = itCustom1;  // FITID
    int checkNumber = itCustom2;    // CHECKNUM
    int payee = itPayee;            // NAME
    // Where entries that no row has yet wait for the commit (null: made at once).
    TNewEntries* newEntries = nullptr;
};

struct TQifImportOptions {
    uint64_t accountId = 0;
    int checkNumber = itCustom2;
    int payee = itPayee;
    bool skipOpeningBalance = true;
    // The description of the opening-balance record; empty: the translated
    // "Opening balance".
    std::u16string openingBalanceText;
    // Accounts that transfers may name; empty: ImportAccounts.
    std::vector<kelbo::TAccount> accounts;
    // Where entries that no row has yet wait for the commit (null: made at once).
    TNewEntries* newEntries = nullptr;
};

struct TCsvImportOptions {
    uint64_t defaultAccountId = 0;
    // Accounts that records may name; empty: ImportAccounts.
    std::vector<kelbo::TAccount> accounts;
    // Where entries that no row has yet wait for the commit (null: made at once).
    TNewEntries* newEntries = nullptr;
};

// Candidates one record at a time (for a file read through a RecordSink); each
// keeps the directory answers it found and, for CSV, the default account a record
// named.
class TOfxCandidateBuilder {
public:
    TOfxCandidateBuilder(kelbo::TKelboDB& db, const TOfxImportOptions& options);
    kelbo::TTransaction Build(const ImportTransactionInfo& record);

private:
    TOfxImportOptions options_;
    TDirectoryResolver resolver_;
};

class TQifCandidateBuilder {
public:
    TQifCandidateBuilder(kelbo::TKelboDB& db, const TQifImportOptions& options, TImportReport& report);
    // Creates an entry of a category list (and its missing levels) below its root,
    // at once: the list is the file's own, not a row's need.
    void AddCategory(const QifCategory& entry);
    // False for an opening balance that is skipped.
    bool Build(const ImportTransactionInfo& record, kelbo::TTransaction& out);

private:
    kelbo::TKelboDB& db_;
    TQifImportOptions options_;
    TImportReport& report_;
    TDirectoryResolver resolver_;
    std::u16string openingText_;
};

class TCsvCandidateBuilder {
public:
    TCsvCandidateBuilder(kelbo::TKelboDB& db, const TCsvImportOptions& options);
    kelbo::TTransaction Build(const ImportTransactionInfo& record);

private:
    kelbo::TKelboDB& db_;
    TCsvImportOptions options_;
    TDirectoryResolver resolver_;
    uint64_t defaultAccount_;
};

// One candidate per record, kept flag 1 (0 for a record of which nothing could be
// read, whose amount or date could not, or that gives no amount or no date),
// appended to the candidates (emptied first).
// Directory entries named by the records are found, and missing ones made at once
// (they join the undo step that is open) or, with new entries in the options,
// held there for the commit.
void OfxRecordsToCandidates(kelbo::TKelboDB& db, const ImportRecords& records, const TOfxImportOptions& options,
                            kelbo::TTransactions& candidates);
// The entries of the file's category lists are created first. A split line
// carries its split-group number as parent id until the commit. A transfer that
// names no account of the list becomes an expense or income of the chosen
// account, noted in the report.
void QifRecordsToCandidates(kelbo::TKelboDB& db, const ImportRecords& records,
                            const QifCategories& categories, const TQifImportOptions& options,
                            kelbo::TTransactions& candidates, TImportReport& report);
void CsvRecordsToCandidates(kelbo::TKelboDB& db, const ImportRecords& records, const TCsvImportOptions& options,
                            kelbo::TTransactions& candidates);

// Whether a stored transaction is a likely copy of the candidate: the same day,
// the same accounts, amounts within 0.0001 on the candidate's sides, and every
// directory entry and text the candidate has equal.
bool IsDuplicate(const kelbo::TTransaction& candidate, const kelbo::TTransaction& stored);
// Clears the kept flag of every candidate that a stored transaction (or coming
// occurrence) the user sees duplicates and sets it on the others; one register
// query for the days the candidates span. One stored transaction stands for one
// candidate at most: of two equal candidates and one stored copy, one is kept.
// Rows that come unticked (nothing of their record could be read) stay so and
// are not paired.
void MarkDuplicates(kelbo::TKelboDB& db, kelbo::TTransactions& candidates);

// MarkDuplicates in steps, for a window that stays responsive between them: each
// step takes the next run of whole days of the candidates, queries the register
// for those days only and pairs their candidates, so that the steps together mark
// exactly what MarkDuplicates marks. The candidates must not change meanwhile.
class TDuplicateMarker {
public:
    TDuplicateMarker(kelbo::TKelboDB& db, kelbo::TTransactions& candidates);
    // Marks the days of at least one and about `count` more candidates (whole days);
    // false once every candidate is marked.
    bool Step(size_t count);
    size_t Marked() const { return next_; }
    size_t Total() const { return order_.size(); }

private:
    kelbo::TKelboDB& db_;
    std::vector<kelbo::TTransaction*> order_; // the candidates by day, list order within a day
    // The accounts of the candidates: a stored copy has the same ones, so the
    // register of these alone holds every copy.
    std::set<uint64_t> accounts_;
    size_t next_ = 0;
};

struct TImportCounts {
    size_t candidates = 0; // all of them, kept or not
    size_t imported = 0;   // stored
    size_t refused = 0;    // kept, but the store refused them
    bool idsUsedUp = false; // the database has used up its ids (TCoreDB::IdsUsedUp)
};
// Stores a copy of every kept candidate in list order, each under a stamp of its
// own, inside the undo step that is open; the new entries the kept rows name are
// made first (in list order), those of the other rows never.
TImportCounts CommitCandidates(kelbo::TKelboDB& db, const kelbo::TTransactions& candidates,
                               TNewEntries* newEntries = nullptr);
// The same for QIF candidates: the plain ones first, then the kept lines of each
// split group as one split transaction dated and cleared like its last line, with
// the custom texts of its last line. Its description: the record's memo (the
// comment of its lines) when the payee went to the payee entry, else the last
// line's description and comment.
TImportCounts CommitQifCandidates(kelbo::TKelboDB& db, const kelbo::TTransactions& candidates, int payeeTarget,
                                  TNewEntries* newEntries = nullptr);

} // namespace ExportUtils
