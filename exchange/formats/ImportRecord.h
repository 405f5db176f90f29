#pragma once
// The import record that every file reader fills (one per transaction or split
// line), the problems a reader notes by line, the encodings of the readers and
// writers, and the resolution of directory paths such as "Food:Groceries" into
// directory entries.
#include "domain/KelboDB.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ExportUtils {

// Encodings of the readers; any value outside 1..4 reads as 0.
enum ImportEncoding : int {
    // A byte-order mark (UTF-8, UTF-16 LE or BE); else an XML declaration in UTF-16
    // names its byte order; else bytes that are valid UTF-8 with at least one
    // multi-byte sequence are UTF-8, whatever the file's header declares; else ANSI.
    ieAuto = 0,
    ieAnsi = 1,    // Windows-1252, no mark looked for
    ieUtf16Le = 2, // a leading FF FE is skipped
    ieUtf16Be = 3, // a leading FE FF is skipped
    ieUtf8 = 4,    // a leading EF BB BF is skipped
};

// Encodings of the writers: ANSI without a mark, the others with their mark.
enum ExportEncoding : int {
    eeAnsi = 0,
    eeUtf16Le = 1,
    eeUtf16Be = 2,
    eeUtf8 = 3,
};

// Record kinds.
enum ImportKind : int8_t {
    ikExpense = 0,
    ikIncome = 1,
    ikTransfer = 2,
};

struct ImportTransactionInfo {
    uint64_t SplitGroup = 0; // lines of one split share a non-zero number
    int8_t Kind = ikExpense;
    uint8_t HasAmount = 0;
    uint8_t HasDebit = 0;
    uint8_t HasCredit = 0;
    uint8_t HasPrice = 0;
    uint8_t HasQuantity = 0;
    uint8_t HasTax = 0;
    uint8_t HasAmountWoTax = 0;
    double Date = 0;     // date-time value; readers start it at today
    int32_t TimeMs = 0;  // time of day
    double Amount = 0;   // signed as read
    double Debit = 0;
    double Credit = 0;
    double Quantity = 1.0;
    double Price = 0;
    double Tax = 0;
    double AmountWoTax = 0;
    uint8_t Status = 1; // 0 uncleared, 1 cleared, 2 reconciled
    std::u16string Account;
    std::u16string WithdrawAccount;
    std::u16string TargetAccount;
    std::u16string Name;
    std::u16string Comment;
    std::u16string Category; // path, levels joined by ":"
    std::u16string Member;
    std::u16string Payee;
    std::u16string Project;
    std::vector<std::u16string> Tags;
    std::u16string Number;
    std::u16string TransactionId;
    std::u16string Custom1;
    uint8_t CustomFlag = 0;
    std::u16string Custom2;
    // The line of the file where the record begins (1 for the first line), so that
    // later steps can point at it; 0 when unknown.
    uint32_t Line = 0;
    // Set by a reader that read neither a date nor an amount of the record (a line
    // of some other text, say): it makes no transaction, and its candidate comes
    // unticked.
    uint8_t NothingRead = 0;
    // Set by a reader that could not read an amount the record gives (or, in a CSV
    // row, found every amount column empty): the amount is 0, the problem is
    // named, and the record's candidate comes unticked.
    uint8_t AmountUnread = 0;
    // Set by a reader that could not read a date the record gives (or, in a CSV
    // row, the date it carries from the row above): the date is today, the
    // problem is named, and the record's candidate comes unticked.
    uint8_t DateUnread = 0;
    // Set by a reader that found no date for a record of which it read something:
    // a QIF record without a "D" line, an OFX transaction with neither DTPOSTED
    // nor DTUSER, a CSV row with an empty date cell below no dated row (or of a
    // mapping without a date column). The date is today, which the file never
    // gave: the problem is named and the record's candidate comes unticked, as for
    // a date that does not read.
    uint8_t DateMissing = 0;
    // Set by a reader that found no amount for a record of which it read something:
    // a QIF record without a "T" line (a line of a split without "$", or with a "%"
    // of no total), an OFX transaction without TRNAMT, every row of a CSV mapping
    // without an amount column. The amount is 0, which the file never gave: the
    // problem is named and the record's candidate comes unticked, as for an amount
    // that does not read.
    uint8_t AmountMissing = 0;

    // A record with the start values: dated today, no time.
    static ImportTransactionInfo Start();
};

using ImportRecords = std::vector<ImportTransactionInfo>;
// Takes the records of a reader one at a time, so that a large file need not be
// held as records at all (the import converts each into a candidate at once).
using RecordSink = std::function<void(ImportTransactionInfo&&)>;

// A sink that appends to the records.
inline RecordSink CollectInto(ImportRecords& records)
{
    return [&records](ImportTransactionInfo&& r) { records.push_back(std::move(r)); };
}

struct TImportReport;
// Runs a reader into fresh records, which then replace the caller's, unless the
// file was missing (the records stay as they were). The reader's result.
bool CollectRecords(ImportRecords& records, TImportReport& report,
                    const std::function<bool(const RecordSink&)>& read);

// Something a reader could not take as written; the line counts from 1 (0: the
// file as a whole).
struct ImportProblem {
    uint32_t line = 0;
    std::u16string text;
};
using ImportProblems = std::vector<ImportProblem>;

// What became of reading a file besides its records.
struct TImportReport {
    bool missing = false;  // no file at the path
    std::u16string error;  // why the file could not be read (empty when it was)
    ImportProblems problems;
    // When set, the bytes of the file read so far, kept up to date while the file
    // is read (a reader on a worker thread tells the window its progress).
    std::atomic<uint64_t>* bytesRead = nullptr;

    void Problem(uint32_t line, std::u16string text) { problems.push_back({line, std::move(text)}); }
    // The usual ones: a date read as today (the row not ticked), an amount read as
    // 0, a time as midnight.
    void BadDate(uint32_t line, std::u16string_view text);
    // A transaction (a QIF record, an OFX transaction) that begins at the line and
    // gives no date: today's date, and the row comes unticked.
    void NoDate(uint32_t line);
    // A transaction, or the line of a split, that begins at the line and gives no
    // amount: 0, and the row comes unticked.
    void NoAmount(uint32_t line, bool splitLine = false);
    // An amount that does not read with the decimal mark chosen: 0, and the row
    // comes unticked.
    void BadAmount(uint32_t line, std::u16string_view text, char16_t decimalMark);
    void BadTime(uint32_t line, std::u16string_view text);
};

// Today as a date-time value without time.
double TodayDateTime();

// An amount of an imported file with a known decimal mark, by the rule of typed
// amounts (TryParseWrittenAmount): nullopt for a text that does not read under it.
std::optional<double> ReadImportAmount(std::u16string_view text, char16_t decimalSeparator);

// The amounts of one file read at the decimal mark chosen, knowing how the file
// writes its other amounts. Some texts read at both "." and "," as different
// numbers ("-1.500" and "2.000" are -1.5 and 2 at ".", -1500 and 2000 at ","; so is
// "-12.500" at ","). Where any amount of the file reads only at the other of the
// two marks ("-10,7" where "." is chosen), the file writes that mark, and such a
// text is no amount of its row either: named, 0, and the row comes unticked. Where
// an amount reads only at the mark chosen ("-10.75"), the file writes that mark and
// such texts read at it. Where no amount of the file decides either way, they are
// read at the mark chosen and the file is named once (line 0): the mark used and
// how the first such text reads at each, so that the user looks before importing.
// A reader surveys every amount it will read first, then reads them.
class TImportAmounts {
public:
    explicit TImportAmounts(char16_t decimalMark);
    // Notes an amount of the file before any is read.
    void Survey(std::u16string_view text);
    // Whether an amount surveyed reads only at the other mark (the survey may stop).
    bool OtherMarkSeen() const { return otherSeen_; }
    // The amount of the text; nullopt, named in the report at the line, for a
    // text that does not read at the mark, or that reads as another number at the
    // other mark the file shows.
    std::optional<double> Read(std::u16string_view text, uint32_t line, TImportReport& report);
    char16_t Mark() const { return mark_; }

private:
    char16_t mark_;
    char16_t other_; // 0 when the mark is neither "." nor ","
    bool otherSeen_ = false;
    bool markSeen_ = false;       // an amount surveyed reads only at the mark chosen
    bool undecidedNamed_ = false; // the file whose amounts decide nothing is named
};

// An amount for a message: at least two decimals, more when it has them.
std::u16string ImportAmountText(double value);

// The id of the directory entry that the path names below the parent (a root of
// DirectoryKind or an entry), creating missing levels when asked; 0 for an empty
// path or when nothing is found. A single name is looked for at any depth, a
// path level by level from the top, its last level again at any depth below the
// level above. Names compare in upper case, untrimmed. Created entries join the
// undo step that is open.
uint64_t FindOrCreateCategory(uint64_t parent, const std::u16string& path, const std::u16string& separator,
                              bool create, kelbo::TKelboDB& database);

// The directory entries that an import's rows name and the database does not
// hold yet. While the candidates are built and shown, each such path stands for
// itself by a stand-in id (never an id the database holds); the commit makes the
// entries of the rows it stores, inside the import's undo step, so that rows left
// out (unticked, or all of them when nothing is imported) leave nothing behind.
class TNewEntries {
public:
    explicit TNewEntries(kelbo::TKelboDB& database) : db_(database) {}
    // The stand-in id of the path below the parent, the same for the same path.
    uint64_t StandIn(uint64_t parent, const std::u16string& path);
    // The name a stand-in id shows: the last level of its path; null for any other id.
    const std::u16string* NameOf(uint64_t id) const;
    // The path of a stand-in id as the rows named it; null for any other id.
    const std::u16string* PathOf(uint64_t id) const;
    // The entry of a stand-in id, made now with its missing levels as
    // FindOrCreateCategory makes them (once: a later call gives the same entry);
    // any other id as it is.
    uint64_t Make(uint64_t id);
    // Replaces each stand-in id among the candidate's directory entries (category,
    // family member, payee, project, tags) by its entry, made now.
    void MakeEntriesOf(kelbo::TTransaction& candidate);
    size_t Count() const { return paths_.size(); }

private:
    struct TPath {
        uint64_t parent = 0;
        std::u16string path;
        std::u16string name;
        uint64_t made = 0;
    };
    const TPath* Find(uint64_t id) const;

    kelbo::TKelboDB& db_;
    std::vector<TPath> paths_;
    std::vector<uint64_t> ids_; // the stand-in id of each path
    std::map<std::pair<uint64_t, std::u16string>, size_t> byPath_;
    uint64_t next_ = kFirstStandIn;
    static constexpr uint64_t kFirstStandIn = 0xFFFFFF0000000000ull;
};

// FindOrCreateCategory with the answers remembered for one import, so that a
// file naming the same payee a thousand times looks it up once. Valid while only
// the resolver itself adds directory entries. With new entries given, a path
// that is not found whole is made no entry but gets a stand-in id there.
class TDirectoryResolver {
public:
    explicit TDirectoryResolver(kelbo::TKelboDB& database, TNewEntries* newEntries = nullptr)
        : db_(database), newEntries_(newEntries)
    {
    }
    uint64_t Resolve(uint64_t parent, const std::u16string& path);

private:
    kelbo::TKelboDB& db_;
    TNewEntries* newEntries_;
    std::map<uint64_t, std::map<std::u16string, uint64_t>> known_; // by parent, then path
};

} // namespace ExportUtils
