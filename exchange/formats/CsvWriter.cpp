/*
 * Turns register rows into delimited text lines: a header of column captions, then one line per
 * row. TCsvWriter::Run walks the chosen columns for each row, Cell formats a cell by its column
 * id, GuardFormula prefixes an apostrophe to text that a spreadsheet would take as a formula, and
 * QuoteCsvField wraps the result. Numbers use invariant settings with the request's decimal
 * separator and no thousands separator. They take the decimals of the currency of the single
 * requested account, or of the default currency. WriteCsv hands each line to a callback, and
 * WriteCsvFile sends those lines to a text file writer.
 */
#include "exchange/formats/CsvWriter.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"
#include "services/Parsing.h"

namespace ExportUtils {

using namespace kelbo;

// Quotes are doubled as they are copied, and a quote, the delimiter, LF or CR marks the field for
// wrapping. Example with ';': say "hi" becomes "say ""hi""", a;b becomes "a;b", and abc stays abc.
std::u16string QuoteCsvField(std::u16string_view text, char16_t delimiter)
{
    std::u16string out;
    out.reserve(text.size() + 2);
    bool wrap = false;
    for (char16_t c : text) {
        if (c == u'"') {
            out += u"\"\"";
            wrap = true;
        } else {
            out += c;
            // A carriage return alone breaks a line as well, for every reader.
            wrap = wrap || c == delimiter || c == u'\n' || c == u'\r';
        }
    }
    return wrap ? u"\"" + out + u"\"" : out;
}

// Custom column ids read their caption from the database, and listed ids use their translated text
// with the English fallback. Any other id becomes "Column #" and its number.
std::u16string ExportColumnTitle(TKelboDB& db, uint32_t id)
{
    struct TTitle {
        uint32_t id;
        uint32_t textId;
        const char16_t* english;
    };
    static constexpr TTitle kTitles[] = {
        {0, 401, u"Name"},       {1, 405, u"Comment"},          {2, 400, u"Date"},
        {3, 403, u"Amount"},     {4, 406, u"Category"},         {5, 407, u"Family member"},
        {6, 33107, u"Payee"},    {7, 427, u"Project"},          {8, 408, u"Tags"},
        {9, 409, u"Account"},    {10, 423, u"Withdraw account"}, {11, 424, u"Target account"},
        {12, 421, u"Debit"},     {13, 422, u"Credit"},          {14, 404, u"Price"},
        {15, 402, u"Quantity"},  {16, 5002, u"Balance"},        {17, 425, u"Tax/Discount"},
        {18, 426, u"Amount (wo tax/discount)"},                 {22, 414, u"Status"},
        {24, 429, u"Time"},      {25, 415, u"Loan"},            {26, 416, u"Files"},
        {27, 28, u"Read only"},  {28, 31, u"Hidden"},           {29, 33, u"Owner"},
        {32, 93, u"Unique ID"},  {33, 94, u"Timestamp"},
    };
    // The property index counts from ccCustom1, so the first custom column reads property 0.
    if (id >= ccCustom1 && id <= ccCustom2)
        return db.GetStringProperty(static_cast<int>(id - ccCustom1));
    for (const TTitle& t : kTitles)
        if (t.id == id)
            return Translate(t.textId, t.english);
    return u"Column #" + rtl::UIntToText(id);
}

namespace {

// A text cell that a spreadsheet would take as a formula is written with a
// leading apostrophe; plain numbers such as "-5" stay as they are.
std::u16string GuardFormula(std::u16string text)
{
    // Only text starting with =, +, - or @ is examined, and everything else is returned unchanged.
    if (text.empty() || (text[0] != u'=' && text[0] != u'+' && text[0] != u'-' && text[0] != u'@'))
        return text;
    // A leading sign is skipped so that the remaining text can be tested as a plain number.
    size_t i = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    size_t digits = 0, points = 0;
    // When the text is only a sign, the loop never runs and the text is guarded.
    bool number = i < text.size();
    // The text must be digits with at most one '.' or ',', and that separator must come after a
    // digit.
    for (; number && i < text.size(); ++i) {
        if (rtl::IsAsciiDigit(text[i]))
            ++digits;
        else if ((text[i] == u'.' || text[i] == u',') && points == 0 && digits > 0)
            ++points;
        else
            number = false;
    }
    // A number must also end with a digit. Example: "-5" and "+1,5" stay as they are, while "-1.",
    // "-", "=1" and "@x" gain a leading apostrophe.
    if (number && digits > 0 && rtl::IsAsciiDigit(text.back()))
        return text;
    return u"'" + text;
}

class TCsvWriter {
public:
    TCsvWriter(TDataBase& db, const CsvExportRequest& request) : db_(db), r_(request)
    {
        numbers_ = rtl::InvariantFormatSettings();
        numbers_.decimalSeparator = request.DecimalSeparator;
        numbers_.thousandSeparator = 0;
        // With exactly one requested account, that account's currency sets the decimals. Otherwise
        // the default currency does.
        const uint64_t currency =
            request.AccountIds.size() == 1 ? db.GetAccountCurrency(*request.AccountIds.begin()) : db.DefaultCurrencyId;
        const TBaseEntry* e = db.FindEntry(currency, kPartDirectories);
        // If the entry is missing or is not a currency, 2 decimals are used.
        digits_ = e && e->ClassCode() == kCurrencyCode ? static_cast<const TCurrency*>(e)->decimals : 2;
    }

    void Run(const std::function<void(std::u16string_view)>& line)
    {
        static const std::vector<Settings::TColumn> kNoColumns;
        static const TTransactions kNoRows;
        // A null column list or row list counts as empty. The header line is still written, and it
        // is empty when there are no columns.
        const std::vector<Settings::TColumn>& columns = r_.Columns ? *r_.Columns : kNoColumns;
        const TTransactions& rows = r_.Transactions ? *r_.Transactions : kNoRows;
        std::u16string text;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                text += r_.Delimiter;
            // Captions are guarded here. Cell guards its own text cells, so row cells are only
            // quoted.
            text += QuoteCsvField(GuardFormula(columns[c].Caption), r_.Delimiter);
        }
        line(text);
        for (const TTransaction& row : rows) {
            text.clear();
            for (size_t c = 0; c < columns.size(); ++c) {
                if (c > 0)
                    text += r_.Delimiter;
                text += QuoteCsvField(Cell(row, columns[c].Id), r_.Delimiter);
            }
            line(text);
        }
    }

private:
    std::u16string Number(double value) const
    {
        // The value is formatted in fixed notation with digits_ decimals.
        std::u16string text = rtl::FloatToStrF(value, rtl::TFloatFormat::Fixed, 15, digits_, numbers_);
        // A value that rounds to zero, such as -0.001 at 2 decimals, can come out as "-0.00". With
        // no digit from 1 to 9 in the text, the sign is dropped, giving "0.00".
        if (!text.empty() && text[0] == u'-' && text.find_first_of(u"123456789") == std::u16string::npos)
            text.erase(0, 1); // no sign before a zero
        return text;
    }

    // Entries hidden from the user are written without their names, as the lists
    // leave them out.
    std::u16string Path(uint64_t id)
    {
        // Id 0 and hidden entries give an empty cell. Any other entry gives its path with levels
        // joined by ':'.
        return id && !db_.IsEntryIdHidden(id) ? db_.GetCategoryPath(id, u":") : std::u16string();
    }
    std::u16string AccountName(uint64_t id)
    {
        return id && !db_.IsEntryIdHidden(id) ? db_.GetAccountName(id) : std::u16string();
    }
    std::u16string When(const TTransaction& row, const std::u16string& format) const
    {
        // The day and the time of day are combined into one value, so the date and time columns
        // differ only in the format they use.
        return FormatDateAs(row.date.ToDateTime() + ADate::MsToDayFraction(row.timeOfDay), format);
    }
    bool TargetOutsideTransfer(const TTransaction& row) const
    {
        // This is a transfer whose target account is not among the requested accounts. Such a row
        // writes no tax, and its full amount counts as the amount without tax.
        return row.IsTransfer() && !r_.AccountIds.count(row.targetAccountId);
    }

    template <class T>
    const T* Stored(uint64_t id, int partition, uint32_t classCode) const
    {
        // Yields a typed pointer only when the entry exists and has the expected class code. Id 0
        // gives null without a lookup.
        const TBaseEntry* e = id ? db_.FindEntry(id, partition) : nullptr;
        return e && e->ClassCode() == classCode ? static_cast<const T*>(e) : nullptr;
    }

    std::u16string Cell(const TTransaction& row, int32_t id)
    {
        switch (id) {
        case ccName: return GuardFormula(row.description);
        case ccComment: return GuardFormula(row.comment);
        case ccDate: return When(row, r_.DateFormat);
        case ccAmount: return Number(row.displayAmount);
        case ccCategory: return GuardFormula(Path(row.tags.categoryId));
        case ccFamilyMember: return GuardFormula(Path(row.tags.familyMemberId));
        case ccPayee: return GuardFormula(Path(row.tags.payeeId));
        case ccProject: return GuardFormula(Path(row.tags.projectId));
        case ccTags: {
            std::u16string cell;
            // Visible tag paths are joined by line feeds, which makes QuoteCsvField wrap the cell.
            // Hidden tags are skipped.
            for (uint64_t tag : row.tags.tagIds) {
                const std::u16string path = Path(tag);
                if (path.empty())
                    continue;
                if (!cell.empty())
                    cell += u'\n';
                cell += path;
            }
            return GuardFormula(std::move(cell));
        }
        // Source and target names are joined as source:target, the form the CSV candidate builder
        // splits at its first colon.
        case ccAccount: {
            std::u16string cell = AccountName(row.sourceAccountId);
            if (const std::u16string target = AccountName(row.targetAccountId); !target.empty()) {
                if (!cell.empty())
                    cell += u':';
                cell += target;
            }
            return GuardFormula(std::move(cell));
        }
        case ccWithdrawAccount: return GuardFormula(AccountName(row.sourceAccountId));
        case ccTargetAccount: return GuardFormula(AccountName(row.targetAccountId));
        // Debit and Credit are empty when the row has no account on that side.
        case ccDebit: return row.sourceAccountId ? Number(row.sourceAmount) : std::u16string();
        case ccCredit: return row.targetAccountId ? Number(row.targetAmount) : std::u16string();
        case ccPrice: return Number(row.GetPrice());
        case ccQuantity: {
            std::u16string text = rtl::FloatToStrF(row.quantity, rtl::TFloatFormat::General, 3, 0, numbers_);
            return text;
        }
        case ccBalance: return Number(row.runningBalance);
        case ccTax: return Number(TargetOutsideTransfer(row) ? 0.0 : row.tax);
        case ccAmountWoTax:
            if (TargetOutsideTransfer(row))
                return Number(row.displayAmount);
            // Money coming into a target account drops the tax, and outgoing money adds it.
            // Example: an amount of 110 with tax 10 gives 100 with a target account and 120
            // without one.
            return Number(row.targetAccountId ? row.displayAmount - row.tax : row.displayAmount + row.tax);
        case ccCustom1: return GuardFormula(row.customText1);
        case ccCustomFlag: return row.customCheck ? u"+" : u"";
        case ccCustom2: return GuardFormula(row.customText3);
        case ccStatus: return row.status == tsReconciled ? u"R" : row.status == tsCleared ? u"C" : u"";
        case ccTime: return When(row, r_.TimeFormat);
        case ccLoan:
            if (const TLoan* loan = Stored<TLoan>(row.loanId, kPartDirectories, kLoanCode);
                loan && !db_.IsEntryIdHidden(row.loanId)) {
                // LoadTexts runs on a copy because Stored yields a const entry.
                TLoan copy = *loan;
                copy.LoadTexts(db_);
                return GuardFormula(copy.name);
            }
            return {};
        case ccFiles: return GuardFormula(row.files);
        case ccReadOnly: return row.ReadOnly() ? u"X" : u"";
        case ccHidden: return row.Hidden() ? u"X" : u"";
        case ccOwner:
            if (const TUser* user = Stored<TUser>(row.Owner(), kPartUsers, kUserCode)) {
                TUser copy = *user;
                copy.LoadTexts(db_);
                return GuardFormula(copy.name);
            }
            // A row whose owner is not a stored user is written as the translated Administrator.
            return Translate(26, u"Administrator");
        // Scheduled rows, those with a nonzero scheduledId, write no id or timestamp.
        case ccUniqueId: return row.scheduledId ? std::u16string() : rtl::UIntToText(row.Id());
        case ccTimestamp: return row.scheduledId ? std::u16string() : rtl::UIntToText(row.Stamp());
        default: return {};
        }
    }

    TDataBase& db_;
    const CsvExportRequest& r_;
    rtl::TFormatSettings numbers_;
    int digits_ = 2;
};

} // namespace

void WriteCsv(TDataBase& db, const CsvExportRequest& request, const std::function<void(std::u16string_view)>& line)
{
    // A new writer is built for each call. It holds the request by reference, so the request must
    // outlive the call.
    TCsvWriter(db, request).Run(line);
}

bool WriteCsvFile(TDataBase& db, CsvExportRequest request, std::u16string* error)
{
    // Each line from WriteCsv goes to out.Line, and the lambda captures the by-value request by
    // reference.
    return WriteTextFile(
        request.FileName, request.Encoding,
        [&](TTextWriter& out) { WriteCsv(db, request, [&](std::u16string_view text) { out.Line(text); }); }, error);
}

} // namespace ExportUtils
