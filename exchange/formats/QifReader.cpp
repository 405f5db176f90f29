#include "exchange/formats/QifReader.h"
#include "exchange/formats/TextLines.h"
#include "platform/rtl/Text.h"
#include "services/Parsing.h"
#include "platform/rtl/FormatSettings.h"

namespace ExportUtils {
namespace {

enum class Section { Transactions, Accounts, Categories, Other };

// "[name]" without its first and last characters.
std::u16string Bracketed(std::u16string_view value)
{
    return value.size() >= 2 ? std::u16string(value.substr(1, value.size() - 2)) : std::u16string();
}

class TQifParser {
public:
    TQifParser(const std::u16string& dateFormat, char16_t separator, const RecordSink& records,
               const CategorySink& categories, TImportReport& report)
        : dates_(dateFormat, rtl::UserFormatSettings()), separator_(separator), records_(records),
          categories_(categories), report_(report)
    {
        ResetTransaction();
    }

    void Run(TTextLines& lines)
    {
        std::u16string text;
        while (lines.Next(text, report_)) {
            line_ = lines.LineNumber();
            Line(rtl::TrimControl(text));
        }
        if (recordLine_ != 0)
            report_.Problem(recordLine_, u"The transaction that begins here is not ended by \"^\"; it is left out.");
        if (!entryName_.empty())
            report_.Problem(entryLine_, u"The category that begins here is not ended by \"^\"; it is left out.");
    }

private:
    void Line(std::u16string_view text)
    {
        if (text.empty())
            return;
        const char16_t code = text.front();
        const std::u16string_view value = text.substr(1);
        if (code == u'!') {
            Header(rtl::ToUpper(value));
            return;
        }
        switch (section_) {
        case Section::Transactions: TransactionLine(code, value); break;
        case Section::Categories: CategoryLine(code, value); break;
        default: break; // account lists and other sections are skipped
        }
    }

    void Header(const std::u16string& name)
    {
        if (name == u"TYPE:BANK" || name == u"TYPE:CASH" || name == u"TYPE:CCARD" || name == u"TYPE:INVST" ||
            name == u"TYPE:OTH A" || name == u"TYPE:OTH L")
            section_ = Section::Transactions;
        else if (name == u"ACCOUNT")
            section_ = Section::Accounts;
        else if (name == u"TYPE:CAT")
            section_ = Section::Categories;
        else
            section_ = Section::Other;
    }

    void TransactionLine(char16_t code, std::u16string_view value)
    {
        if (code == u'^') {
            EndRecord();
            return;
        }
        if (value.empty())
            return;
        if (recordLine_ == 0)
            recordLine_ = line_;
        switch (code) {
        case u'D':
            if (std::optional<double> date = dates_.Read(std::u16string(value))) {
                date_ = *date;
            } else {
                date_ = TodayDateTime();
                report_.BadDate(line_, value);
            }
            break;
        case u'T': amount_ = Amount(value); break;
        case u'C': {
            const std::u16string upper = rtl::ToUpper(value);
            status_ = (upper == u"R" || upper == u"X") ? 2 : (value == u"*" || upper == u"C") ? 1 : 0;
            break;
        }
        case u'P':
            if (rtl::ToUpper(value) == u"OPENING BALANCE")
                memo_ = kOpeningBalanceMarker;
            else
                payee_ = value;
            break;
        case u'M': memo_ = value; break;
        case u'N': number_ = value; break;
        case u'L':
            if (value.front() == u'[') {
                if (memo_ != kOpeningBalanceMarker)
                    transfer_ = Bracketed(value);
            } else {
                category_ = value;
            }
            break;
        case u'S':
            SplitStep(0);
            if (value.front() == u'[')
                splitTransfer_ = Bracketed(value);
            else
                splitCategory_ = value;
            break;
        case u'E':
            SplitStep(1);
            splitMemo_ = value;
            break;
        case u'$':
            SplitStep(2);
            splitAmount_ = Amount(value);
            break;
        case u'%':
            SplitStep(3);
            splitAmount_ = Amount(value) * amount_ * 0.01;
            break;
        default: break; // other letters carry nothing the import uses
        }
    }

    double Amount(std::u16string_view value)
    {
        if (std::optional<double> amount = ReadImportAmount(value, separator_))
            return *amount;
        report_.BadAmount(line_, value);
        return 0.0;
    }

    // A split letter that was seen already in the current split line begins the
    // next one.
    void SplitStep(int letter)
    {
        if (!hasSplits_) {
            hasSplits_ = true;
            group_ = ++groups_;
        }
        if (seen_[letter]) {
            DeliverSplitLine();
            ClearSplitLine();
        }
        if (splitLine_ == 0)
            splitLine_ = line_;
        seen_[letter] = true;
    }

    // A record of the values read; a plain transaction carries no comment and no
    // split group.
    void Deliver(uint64_t group, double amount, const std::u16string& transfer, const std::u16string& memo,
                 const std::u16string& comment, const std::u16string& category, uint32_t line)
    {
        ImportTransactionInfo r = ImportTransactionInfo::Start();
        r.SplitGroup = group;
        r.Kind = !transfer.empty() ? ikTransfer : amount >= 0 ? ikIncome : ikExpense;
        r.Date = date_;
        r.Amount = amount;
        r.Status = status_;
        r.Account = transfer;
        r.Name = memo;
        r.Comment = comment;
        r.Category = category;
        r.Payee = payee_;
        r.Number = number_;
        r.Line = line ? line : line_;
        records_(std::move(r));
    }

    void DeliverSplitLine()
    {
        Deliver(group_, splitAmount_, splitTransfer_, splitMemo_, memo_, splitCategory_, splitLine_);
    }

    void EndRecord()
    {
        if (hasSplits_)
            DeliverSplitLine();
        else
            Deliver(0, amount_, transfer_, memo_, std::u16string(), category_, recordLine_);
        ResetTransaction();
    }

    void ClearSplitLine()
    {
        splitAmount_ = 0;
        splitCategory_.clear();
        splitTransfer_.clear();
        splitMemo_.clear();
        seen_[0] = seen_[1] = seen_[2] = seen_[3] = false;
        splitLine_ = 0;
    }

    void ResetTransaction()
    {
        date_ = TodayDateTime();
        amount_ = 0;
        status_ = 1;
        memo_.clear();
        payee_.clear();
        number_.clear();
        category_.clear();
        transfer_.clear();
        hasSplits_ = false;
        recordLine_ = 0;
        ClearSplitLine();
    }

    void CategoryLine(char16_t code, std::u16string_view value)
    {
        if (code == u'N') {
            entryName_ = rtl::TrimControl(value);
            entryLine_ = line_;
        } else if (code == u'^') {
            if (!entryName_.empty())
                categories_(entryName_);
            entryName_.clear();
        }
    }

    TDateFormatReader dates_;
    char16_t separator_;
    const RecordSink& records_;
    const CategorySink& categories_;
    TImportReport& report_;
    uint32_t line_ = 0;
    Section section_ = Section::Transactions;

    double date_ = 0;
    double amount_ = 0;
    uint8_t status_ = 1;
    std::u16string memo_, payee_, number_, category_, transfer_;
    uint32_t recordLine_ = 0;

    bool hasSplits_ = false;
    uint64_t groups_ = 0; // never reset within a file
    uint64_t group_ = 0;
    double splitAmount_ = 0;
    std::u16string splitCategory_, splitTransfer_, splitMemo_;
    bool seen_[4] = {false, false, false, false};
    uint32_t splitLine_ = 0;

    std::u16string entryName_;
    uint32_t entryLine_ = 0;
};

} // namespace

namespace {

bool ReadQif(const TTextSource& source, const std::u16string& dateFormat, char16_t separator, int encoding,
             const RecordSink& records, const CategorySink& categories, TImportReport& report)
{
    TTextLines lines;
    if (!source.Open(lines, encoding, report))
        return false;
    TQifParser(dateFormat, separator, records, categories, report).Run(lines);
    return true;
}

// Records and category paths into lists, which replace the caller's unless the
// file was missing.
bool ReadQifLists(const TTextSource& source, const std::u16string& dateFormat, char16_t separator, int encoding,
                  ImportRecords& records, std::vector<std::u16string>& categoryPaths, TImportReport& report)
{
    std::vector<std::u16string> paths;
    const bool ok = CollectRecords(records, report, [&](const RecordSink& sink) {
        return ReadQif(source, dateFormat, separator, encoding, sink,
                       [&paths](const std::u16string& path) { paths.push_back(path); }, report);
    });
    if (ok || !report.missing)
        categoryPaths = std::move(paths);
    return ok;
}

} // namespace

bool ReadQifFile(const std::u16string& path, const std::u16string& dateFormat, char16_t decimalSeparator,
                 int encoding, const RecordSink& records, const CategorySink& categories, TImportReport& report)
{
    return ReadQif(TTextSource::File(path), dateFormat, decimalSeparator, encoding, records, categories, report);
}

bool ReadQifBytes(const uint8_t* data, size_t size, const std::u16string& dateFormat, char16_t decimalSeparator,
                  int encoding, const RecordSink& records, const CategorySink& categories, TImportReport& report)
{
    return ReadQif(TTextSource::Bytes(data, size), dateFormat, decimalSeparator, encoding, records, categories,
                   report);
}

bool ReadQifFile(const std::u16string& path, const std::u16string& dateFormat, char16_t decimalSeparator,
                 int encoding, ImportRecords& records, std::vector<std::u16string>& categoryPaths,
                 TImportReport& report)
{
    return ReadQifLists(TTextSource::File(path), dateFormat, decimalSeparator, encoding, records, categoryPaths,
                        report);
}

bool ReadQifBytes(const uint8_t* data, size_t size, const std::u16string& dateFormat, char16_t decimalSeparator,
                  int encoding, ImportRecords& records, std::vector<std::u16string>& categoryPaths,
                  TImportReport& report)
{
    return ReadQifLists(TTextSource::Bytes(data, size), dateFormat, decimalSeparator, encoding, records,
                        categoryPaths, report);
}

} // namespace ExportUtils
