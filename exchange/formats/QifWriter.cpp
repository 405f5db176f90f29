#include "exchange/formats/QifWriter.h"
#include "platform/rtl/NumberFormat.h"
#include "services/Parsing.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace ExportUtils {

using namespace kelbo;

namespace {

// "0.00" with "." whatever the user's settings; no "-" before a zero.
std::u16string Amount(double value)
{
    static const rtl::TFormatSettings kInvariant = rtl::InvariantFormatSettings();
    std::u16string text = rtl::FloatToStrF(value, rtl::TFloatFormat::Fixed, 15, 2, kInvariant);
    if (text == u"-0.00")
        text = u"0.00";
    return text;
}

// A value stays on its line: a line break in a text would end the line and let
// the rest of the text be read as further code lines.
std::u16string OneLine(std::u16string text)
{
    for (char16_t& c : text)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

// The kind line of a category record: "I" below the income root, "E" below the
// expense root, none for the categories of income and expenses alike (a reader
// that needs a kind takes an unmarked category for an expense).
std::u16string KindMarker(uint64_t root)
{
    return root == dkIncome ? u"I" : root == dkExpense ? u"E" : u"";
}

// The records of the categories below the parent, depth first; root is the
// category root the parent lies under (the children of a root name theirs).
void CategoryTree(TDataBase& db, const std::function<void(std::u16string_view)>& line,
                  const std::u16string& separator, uint64_t parent, uint64_t root, std::set<uint64_t>& visited)
{
    TCategories children;
    db.GetChildCategories(parent, children, true);
    for (const TCategory& child : children) {
        if (!visited.insert(child.Id()).second)
            continue;
        const uint64_t kind =
            child.parentId == dkIncome || child.parentId == dkExpense || child.parentId == dkTransaction
                ? child.parentId
                : root;
        const std::u16string path = OneLine(db.GetCategoryPath(child.Id(), separator));
        if (!path.empty()) {
            line(u"N" + path);
            if (const std::u16string marker = KindMarker(kind); !marker.empty())
                line(marker);
            line(u"^");
        }
        CategoryTree(db, line, separator, child.Id(), kind, visited);
    }
}

// The amount of a row for the exported account and the account on the other side.
struct TSide {
    bool has = false;
    double amount = 0;
    uint64_t other = 0;
};

TSide SideOf(const TTransaction& row, uint64_t account)
{
    if (row.sourceAccountId == account)
        return {true, -row.sourceAmount, row.targetAccountId};
    if (row.targetAccountId == account)
        return {true, row.targetAmount, row.sourceAccountId};
    return {};
}

class TQifWriter {
public:
    TQifWriter(TDataBase& db, const TQifExport& options, const std::function<void(std::u16string_view)>& line)
        : db_(db), o_(options), line_(line)
    {
    }

    void Run(const TTransactions& rows)
    {
        if (o_.exportCategories) {
            line_(u"!Type:Cat");
            std::set<uint64_t> visited;
            CategoryTree(db_, line_, u":", dkTransaction, dkTransaction, visited);
        }
        if (!o_.exportTransactions)
            return;
        line_(u"!Type:" + QifAccountType(db_, o_.accountId));
        line_(u"D" + Date(o_.firstDay));
        line_(u"T" + Amount(o_.openingBalance));
        line_(u"POpening balance");
        line_(u"CX");
        line_(u"L[" + OneLine(AccountName(o_.accountId)) + u"]");
        line_(u"^");
        std::set<uint64_t> written;
        for (const TTransaction& row : rows) {
            if (row.parentId == 0)
                Plain(row);
            else if (!written.count(row.parentId) && Split(row.parentId))
                written.insert(row.parentId);
        }
    }

private:
    std::u16string Date(ADate day) const { return FormatDateAs(day.ToDateTime(), o_.dateFormat); }

    // An uncleared row has a blank status, as QIF writes it; without a "C" line
    // a reader takes the row for cleared.
    void Status(uint8_t status)
    {
        if (status == tsReconciled)
            line_(u"CX");
        else if (status == tsCleared)
            line_(u"C*");
        else if (status == tsUncleared)
            line_(u"C");
    }

    void CheckNumber(const std::u16string& custom1, const std::u16string& custom2)
    {
        const std::u16string* number = o_.checkNumberSource == 1 ? &custom1
                                       : o_.checkNumberSource == 2 ? &custom2
                                                                   : nullptr;
        if (number && !number->empty())
            line_(u"N" + OneLine(*number));
    }

    // Names of entries hidden from the user are never written.
    std::u16string AccountName(uint64_t id) { return db_.IsEntryIdHidden(id) ? u"" : db_.GetAccountName(id); }
    std::u16string Path(uint64_t id)
    {
        return id == 0 || db_.IsEntryIdHidden(id) ? u"" : OneLine(db_.GetCategoryPath(id, u":"));
    }

    // "[other account]" for a transfer, else the category's path.
    std::u16string Target(const TTransaction& row, uint64_t other)
    {
        if (other != 0) {
            const std::u16string name = AccountName(other);
            if (!name.empty())
                return u"[" + OneLine(name) + u"]";
        }
        return Path(row.tags.categoryId);
    }

    void Plain(const TTransaction& row)
    {
        const TSide side = SideOf(row, o_.accountId);
        line_(u"D" + Date(row.date));
        if (side.has)
            line_(u"T" + Amount(side.amount));
        Status(row.status);
        if (const std::u16string payee = Path(row.tags.payeeId); !payee.empty())
            line_(u"P" + payee);
        CheckNumber(row.customText1, row.customText3);
        if (const std::u16string target = Target(row, side.other); !target.empty())
            line_(u"L" + target);
        if (!row.description.empty())
            line_(u"M" + OneLine(row.description));
        line_(u"^");
    }

    bool Split(uint64_t splitId)
    {
        const TBaseEntry* stored = db_.FindEntry(splitId, kPartDirectories);
        if (!stored || stored->ClassCode() != kSplitCode)
            return false;
        TSplit split = static_cast<const TSplit&>(*stored);
        split.LoadTexts(db_);
        TTransactions lines;
        db_.GetLinkedTransactions(splitId, lines, true);
        if (lines.empty())
            return false;
        // Every line begins with its "S" line, an empty one for a line without
        // category or transfer: a reader starts a new line at each "S", so no
        // amount or memo can join the line before or after it.
        std::vector<std::u16string> body;
        double total = 0;
        std::u16string payee;
        for (const TTransaction& l : lines) {
            const TSide side = SideOf(l, o_.accountId);
            total += side.amount;
            body.push_back(u"S" + Target(l, side.other));
            if (!l.description.empty())
                body.push_back(u"E" + OneLine(l.description));
            body.push_back(u"$" + Amount(side.amount));
            // A record has one payee: that of the first line naming one.
            if (payee.empty())
                payee = Path(l.tags.payeeId);
        }
        line_(u"D" + Date(split.date));
        line_(u"T" + Amount(total));
        Status(split.status);
        if (!payee.empty())
            line_(u"P" + payee);
        CheckNumber(split.customText1, split.customText3);
        for (const std::u16string& text : body)
            line_(text);
        if (!split.description.empty())
            line_(u"M" + OneLine(split.description));
        line_(u"^");
        return true;
    }

    TDataBase& db_;
    const TQifExport& o_;
    const std::function<void(std::u16string_view)>& line_;
};

} // namespace

void QueryQifExportRows(TDataBase& db, uint64_t accountId, ADate firstDay, ADate lastDay, TTransactions& rows)
{
    db.QueryTransactions(rows, db.GetAccountCurrency(accountId), firstDay, lastDay, {accountId}, {}, {}, {}, {}, {},
                         0, 0, 0, 0, 0, 0, 0);
}

double QifOpeningBalance(TDataBase& db, uint64_t accountId, ADate firstDay)
{
    const ADate dayBefore = firstDay - 1;
    TDayBalances days;
    db.GetDailyBalances({accountId}, db.GetAccountCurrency(accountId), dayBefore, dayBefore, days, 1, 1, 1);
    const auto it = days.find(dayBefore);
    return it == days.end() ? 0.0 : it->second.balance;
}

void WriteQif(TDataBase& db, const TTransactions& rows, const TQifExport& options,
              const std::function<void(std::u16string_view)>& line)
{
    TQifWriter(db, options, line).Run(rows);
}

bool WriteQifFile(TDataBase& db, const std::u16string& fileName, int encoding, const TTransactions& rows,
                  const TQifExport& options, std::u16string* error)
{
    return WriteTextFile(
        fileName, encoding,
        [&](TTextWriter& out) { WriteQif(db, rows, options, [&](std::u16string_view text) { out.Line(text); }); },
        error);
}

std::u16string QifAccountType(TDataBase& db, uint64_t accountId)
{
    // The account knows no kind but the picture it was given: the entry-icon
    // catalogue's credit card, or its banknotes, coin and purse.
    constexpr int32_t kCreditCard = 175;
    constexpr int32_t kCash[] = {176, 177, 178, 644, 857, 1459};
    const TBaseEntry* e = db.FindEntry(accountId, kPartDirectories);
    if (!e || e->ClassCode() != kAccountCode)
        return u"Bank";
    const int32_t icon = static_cast<const TAccount*>(e)->icon;
    if (icon == kCreditCard)
        return u"CCard";
    return std::find(std::begin(kCash), std::end(kCash), icon) != std::end(kCash) ? u"Cash" : u"Bank";
}

void WriteQifCategoryTree(TDataBase& db, std::vector<std::u16string>& lines, const std::u16string& separator,
                          uint64_t parent)
{
    std::set<uint64_t> visited;
    CategoryTree(db, [&](std::u16string_view text) { lines.emplace_back(text); }, separator, parent, parent,
                 visited);
}

} // namespace ExportUtils
