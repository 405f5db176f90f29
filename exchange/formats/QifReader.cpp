#include "exchange/formats/QifReader.h"
#include "exchange/formats/TextLines.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "platform/rtl/FormatSettings.h"

#include <cmath>
#include <map>

namespace ExportUtils {
namespace {

enum class Section { Transactions, Accounts, Categories, Other };

// "[name]" without its first and last characters.
std::u16string Bracketed(std::u16string_view value)
{
    return value.size() >= 2 ? std::u16string(value.substr(1, value.size() - 2)) : std::u16string();
}

// Headers of the sections whose transactions move money of the account itself:
// bank, cash, credit card, other asset and other liability. Investment sections
// are not among them: their buys and sells are no cash transactions.
bool IsCashSection(const std::u16string& upperName)
{
    return upperName == u"TYPE:BANK" || upperName == u"TYPE:CASH" || upperName == u"TYPE:CCARD" ||
           upperName == u"TYPE:OTH A" || upperName == u"TYPE:OTH L";
}

bool IsAmountCode(char16_t code) { return code == u'T' || code == u'$' || code == u'%'; }

// An amount, or the sum of amounts, read at each of the two decimal marks: the
// survey compares a total with the sum of split lines before the file's mark is
// known.
struct TMarkSums {
    double at[2] = {0, 0};
    bool read[2] = {true, true};
    bool any = false;
    void Add(std::u16string_view text)
    {
        any = true;
        for (int k = 0; k < 2; ++k) {
            if (const std::optional<double> value = ReadImportAmount(text, k == 0 ? u'.' : u','))
                at[k] += *value;
            else
                read[k] = false;
        }
    }
    bool AnyRead() const { return any && (read[0] || read[1]); }
    TMarkSums Plus(const TMarkSums& other) const
    {
        TMarkSums sum;
        sum.any = any || other.any;
        for (int k = 0; k < 2; ++k) {
            sum.at[k] = at[k] + other.at[k];
            sum.read[k] = (!any || read[k]) && (!other.any || other.read[k]);
        }
        return sum;
    }
    // The same to the cent at one mark.
    bool Equals(const TMarkSums& other) const
    {
        for (int k = 0; k < 2; ++k)
            if (any && other.any && read[k] && other.read[k] && std::fabs(at[k] - other.at[k]) < 0.005)
                return true;
        return false;
    }
};

class TQifParser {
public:
    // With `survey`, the parser only notes the amounts the reading will read and
    // hands nothing over.
    TQifParser(const std::u16string& dateFormat, TImportAmounts& amounts, const RecordSink& records,
               const CategorySink& categories, TImportReport& report, bool survey = false)
        : dates_(dateFormat, rtl::UserFormatSettings()), amounts_(amounts), records_(records),
          categories_(categories), report_(report), survey_(survey), amountsAtEnd_(amounts)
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
        if (survey_) {
            EndRun();
            first_.SplitTitle(SmallLettersOfOthers());
            return;
        }
        // The end of the file ends the last record (and category entry) as "^" would.
        EndOpenEntries();
    }

    // Whether the text held anything of QIF: a header, a record or a category entry.
    bool FoundQif() const { return headerSeen_ || delivered_; }
    // The lines above the first header ("!") after the last "^" above it. Where
    // they give a date and an amount that read, they are a record whose "^" is
    // missing, read as any other. Else they are a title, a note or the remains of
    // a record another program put in front: they belong to no record and are
    // not read. The survey finds them.
    struct TAboveHeader {
        uint32_t from = 0;   // the line after the last "^" above the header
        uint32_t header = 0; // the line of the header; 0 when there is none
        std::u16string headerText;   // as written
        std::u16string date, amount; // the first date and amount among them that read, as written
        bool IsRecord() const { return !date.empty() && !amount.empty(); }
    };
    TAboveHeader AboveHeader() const { return {lastEnd_ + 1, firstHeader_, headerText_, runDate_, runAmount_}; }

    // Takes what the survey found of the file before any record is read: the
    // lines above the first header that are no record, the lines at the top of
    // the file above the first record's date where the file's other records
    // begin with their date, and the lines where a record begins without a "^"
    // before it.
    void Plan(const TQifParser& survey)
    {
        const TAboveHeader above = survey.AboveHeader();
        headerBelow_ = above.header != 0;
        starts_ = survey.starts_;
        if (above.header != 0 && !above.IsRecord())
            notes_.push_back({above.from, above.header, NoteOfLinesAboveHeader(above), true});
        // The first record of the file, above its first header (or of a file
        // without one), where its lines are read.
        const TRun& first = survey.first_;
        if (first.line == 0 || !first.dateOrAmount || (above.header != 0 && first.line >= above.header) ||
            (above.header != 0 && !above.IsRecord() && first.line >= above.from))
            return;
        const char16_t lead = survey.OthersLead();
        if (lead == u'D' && first.dateLine > first.line && !first.amountBeforeDate && first.titleLine != 0) {
            // A title or a note above the record: no line of it, down to the last
            // line that reads as text rather than as a line of the record.
            const bool whole = first.keptLine == 0;
            std::u16string text;
            if (whole)
                text = rtl::FillMarks(Translate(19079, u"The lines from here to the first record's date \"%1\" "
                                                       u"(line %2) are no part of it, as the file's other records "
                                                       u"begin with their date: they are not read."),
                                      {first.date, rtl::UIntToText(first.dateLine)});
            else if (first.titleLine == first.line)
                text = rtl::FillMarks(Translate(19084, u"This line is no part of the first record, whose date "
                                                       u"\"%1\" stands at line %2, as the file's other records "
                                                       u"begin with their date: it is not read."),
                                      {first.date, rtl::UIntToText(first.dateLine)});
            else
                text = rtl::FillMarks(Translate(19083, u"The lines from here to line %1 are no part of the first "
                                                       u"record, whose date \"%2\" stands at line %3, as the file's "
                                                       u"other records begin with their date: they are not read."),
                                      {rtl::UIntToText(first.titleLine), first.date,
                                       rtl::UIntToText(first.dateLine)});
            notes_.push_back({first.line, whole ? first.dateLine : first.keptLine, std::move(text), true});
            // The record's own lines below it are read, as those of a record
            // without a title above it are.
            if (!whole && !first.OpeningKept())
                notes_.push_back({first.keptLine, first.keptLine + 1, FirstLineNote(first.keptText, lead), false});
        } else if (lead != 0 && first.letter != lead && !IsValueCode(first.letter) &&
                   !(lead == u'D' && first.OpeningKept())) {
            // Read as the record's text, but not without a word. Where the other
            // records begin with their date, these are lines of the record above
            // its date (its payee, number, status, category...): they are its own,
            // as no record before it can hold them. The lines of the opening
            // balance are no title, and are not named as one.
            notes_.push_back({first.line, first.line + 1, FirstLineNote(first.text, lead), false});
        } else if (survey.others_ == 0 && first.dateLine > first.line && !IsValueCode(first.letter)) {
            // No other record tells how the file's records begin.
            notes_.push_back(
                {first.line, first.line + 1,
                 rtl::FillMarks(Translate(19081, u"The only record of the file begins here with the line \"%1\", "
                                                 u"which is read as part of it, before its date: if the line is a "
                                                 u"title, correct the row or leave it out."),
                                {first.text}),
                 false});
        }
    }

private:
    static std::u16string FirstLineNote(const std::u16string& text, char16_t lead)
    {
        return rtl::FillMarks(Translate(19080, u"The first record begins here with the line \"%1\", which is read as "
                                               u"part of it, while the file's other records begin with their \"%2\" "
                                               u"line: if the line is a title, correct the row or leave it out."),
                              {text, std::u16string(1, lead)});
    }

    void Line(std::u16string_view text)
    {
        // Comment lines ("### written by ...") carry nothing, also not where a
        // record begins.
        if (text.empty() || text.front() == u'#')
            return;
        // Lines named before they are read, or named and not read; each range
        // is named once, at its first line that holds anything.
        for (TLineNote& note : notes_) {
            if (line_ < note.from || line_ >= note.to)
                continue;
            if (!note.named) {
                note.named = true;
                report_.Problem(line_, note.text);
            }
            if (note.skip)
                return;
        }
        const char16_t code = text.front();
        const std::u16string_view value = text.substr(1);
        if (!headerSeen_ && survey_)
            AboveHeaderLine(code, value);
        if (code == u'^' && !headerSeen_)
            lastEnd_ = line_;
        if (code == u'!') {
            if (!headerSeen_)
                FirstHeader(text);
            headerSeen_ = true;
            // A header ends the record (and category entry) it finds open, as "^"
            // would: a record never runs on into another section.
            if (survey_)
                EndRun();
            else
                EndOpenEntries();
            Header(value);
            return;
        }
        if (survey_) {
            if (section_ == Section::Transactions) {
                if (IsAmountCode(code) && !value.empty())
                    amounts_.Survey(value);
                RunLine(code, value);
            } else if (section_ == Section::Accounts) {
                AccountLine(code, value); // which sections are read depends on it
            }
            return;
        }
        switch (section_) {
        case Section::Transactions: TransactionLine(code, value); break;
        case Section::Categories: CategoryLine(code, value); break;
        case Section::Accounts: AccountLine(code, value); break;
        default:
            // A section that is left out is named once, at its first line of data.
            if (!leftOut_.empty()) {
                report_.Problem(leftOutLine_, std::move(leftOut_));
                leftOut_.clear();
            }
            break;
        }
    }

    // The survey of the lines above the first header: where the last record above
    // it ended, and what the lines after it give that reads.
    void AboveHeaderLine(char16_t code, std::u16string_view value)
    {
        if (code == u'^') {
            amountsAtEnd_ = amounts_;
            runDate_.clear();
            runAmount_.clear();
        } else if (code == u'D' && runDate_.empty() && !value.empty()) {
            if (dates_.Read(std::u16string(value)))
                runDate_ = value;
        } else if ((code == u'T' || code == u'$') && runAmount_.empty() && ReadsAtEitherMark(value)) {
            runAmount_ = value;
        }
    }

    bool ReadsAtEitherMark(std::u16string_view value) const
    {
        const char16_t mark = amounts_.Mark();
        return !value.empty() && (ReadImportAmount(value, mark).has_value() ||
                                  (mark != u'.' && ReadImportAmount(value, u'.').has_value()) ||
                                  (mark != u',' && ReadImportAmount(value, u',').has_value()));
    }

    void FirstHeader(std::u16string_view text)
    {
        firstHeader_ = line_;
        headerText_ = text;
        // Amounts surveyed after the last record above it belong to none, unless
        // those lines are a record themselves.
        if (survey_ && !AboveHeader().IsRecord())
            amounts_ = amountsAtEnd_;
    }

    // What the lines above the first header that are not read held, so that a
    // record that lost its date or its amount is not hidden as a title.
    static std::u16string NoteOfLinesAboveHeader(const TAboveHeader& lines)
    {
        const std::u16string at = rtl::UIntToText(lines.header);
        if (!lines.date.empty())
            return rtl::FillMarks(Translate(19075, u"The lines from here to the file's first header \"%1\" (line %2) "
                                                   u"give the date \"%3\" but no amount that reads: they are no "
                                                   u"transaction and are not read."),
                                  {lines.headerText, at, lines.date});
        if (!lines.amount.empty())
            return rtl::FillMarks(Translate(19076, u"The lines from here to the file's first header \"%1\" (line %2) "
                                                   u"give the amount \"%3\" but no date that reads: they are no "
                                                   u"transaction and are not read."),
                                  {lines.headerText, at, lines.amount});
        return rtl::FillMarks(Translate(19071, u"The lines from here to the file's first header \"%1\" (line %2) "
                                               u"belong to no record; they are not read."),
                              {lines.headerText, at});
    }

    // The survey of the records of transaction sections (and of the lines
    // before any header): where each begins, with which letter, and the lines
    // where a record begins without a "^" before it. A record has one date: a
    // "D" line in a record that already gives a date and an amount (whether they
    // read or not) is the next record's date when an amount follows it before
    // the record ends ("^", a header, the end of the file), and then the last
    // such "D" above that amount begins the next record; a "D" that no amount
    // follows is a further date of the record, named and ignored (a "U" line
    // counts as an amount here: the next record's, which gives no "T"). Among or after
    // the lines of a split (a split is one transaction of one day) a "T" line
    // makes it the next record's, as a further split line of a split that gave
    // no total makes it the split's, and a "T" of a split that gave no total yet,
    // which its lines add up to, is the split's own total. After the amount of a plain record a "$"
    // line does too (a split of the next record that gives no total), and so do
    // "$" lines after a further date of a record that gave its total "T", plain
    // or split, unless they make that total with the record's split lines above
    // the date: then they are the record's own split lines. The record's end, a
    // "T" or a further "D" tells.
    void RunLine(char16_t code, std::u16string_view value)
    {
        if (code == u'^') {
            EndRun();
            return;
        }
        if (value.empty() && code != u'S' && code != u'C')
            return;
        const bool splitCode = code == u'S' || code == u'E' || code == u'$' || code == u'%';
        if (code == u'D' && run_.linesAfterFurther)
            SettleFurtherDate();
        if (code == u'D' && run_.dateGiven && run_.amountGiven) {
            run_.pending = line_;
            run_.pendingDate = value;
            run_.pendingRead = dates_.Read(std::u16string(value)).has_value();
            run_.pendingSplit = run_.split;
            return;
        }
        if (run_.pending != 0) {
            if (code == u'U' && !run_.pendingSplit) {
                BeginAtFurtherDate(); // the next record's amount, written only in its "U" line
            } else if (code == u'T') {
                TMarkSums total;
                total.Add(value);
                if (!run_.linesAfterFurther && run_.pendingSplit && !run_.totalGiven && total.Equals(run_.splitLines))
                    run_.pending = 0; // the split's total, after a further date of it
                else
                    BeginAtFurtherDate();
            } else if (code == u'$' && (!run_.pendingSplit || run_.totalGiven)) {
                if (run_.totalGiven)
                    run_.linesAfterFurther = true; // the record's lines or the next record's: settled later
                else
                    BeginAtFurtherDate();
            } else if (splitCode && run_.pendingSplit && !(run_.totalGiven && (code == u'S' || code == u'E'))) {
                run_.pending = 0; // a further date of the split
                run_.linesAfterFurther = false;
            }
        }
        if (run_.line == 0) {
            run_.line = line_;
            run_.letter = code;
            run_.text = std::u16string(1, code) + std::u16string(value);
        }
        if (code == u'D') {
            run_.dateOrAmount = true;
            run_.dateGiven = true;
            if (!run_.dateRead && dates_.Read(std::u16string(value))) {
                run_.dateRead = true;
                run_.dateLine = line_;
                run_.date = value;
            }
        } else if (code == u'T' || code == u'$' || code == u'%') {
            run_.dateOrAmount = true;
            run_.amountGiven = run_.amountGiven || code != u'%';
            if (code == u'T' && !run_.totalGiven) {
                run_.totalGiven = true;
                run_.total.Add(value);
            } else if (code == u'$') {
                (run_.linesAfterFurther ? run_.furtherLines : run_.splitLines).Add(value);
            }
            if (code != u'%' && !run_.amountRead && ReadsAtEitherMark(value)) {
                run_.amountRead = true;
                run_.amountBeforeDate = !run_.dateRead;
            }
        } else if (code == u'U') {
            run_.amountGiven = true; // a record whose amount stands in its "U" line alone is complete too
        }
        // The lines of the file's first record above its date, and the letters of
        // its lines below it: they tell a title above the record from its own lines.
        // A line of a letter of kSmallLetters whose value begins in small letters
        // is a title's, unless the file's other records write most of their lines
        // of that letter so.
        const size_t small = kSmallLetters.find(code);
        if (first_.line == 0) {
            const size_t at = kOnceLetters.find(code);
            if (code == u'$' || code == u'%')
                run_.splitOpen = {}; // the split line above has its amount
            else if (code == u'S' && run_.dateRead)
                run_.SplitLineWithoutAmount();
            if (!run_.dateRead) {
                const bool text = ReadsAsText(code, value) && !IsOpeningBalance(code, value);
                run_.AboveDate(line_, code, value, at, text, IsOpeningBalance(code, value),
                               text ? small : std::u16string_view::npos);
            } else if (at != std::u16string_view::npos) {
                run_.lettersBelow |= 1u << at;
            }
        } else if (small != std::u16string_view::npos && !value.empty()) {
            ++othersLines_[small];
            if (ReadsAsText(code, value))
                ++othersSmall_[small];
        }
        run_.split = run_.split || splitCode;
    }

    static bool IsOpeningBalance(char16_t code, std::u16string_view value)
    {
        return code == u'P' && rtl::ToUpper(value) == u"OPENING BALANCE";
    }

    // Whether a line above a record's date reads as text another program wrote (a
    // title, a note) rather than as a line of the record: a date or an amount that
    // does not read, a status other than a mark, a letter no record line has, or a
    // letter whose value goes on as a word in small letters or after a blank, as
    // a title's first word does ("Payments", "Lloyds export", "Number of rows").
    bool ReadsAsText(char16_t code, std::u16string_view value) const
    {
        switch (code) {
        case u'D': return !dates_.Read(std::u16string(value)).has_value();
        case u'T':
        case u'$':
        case u'%':
        case u'U': return !ReadsAtEitherMark(value);
        case u'C': return value.size() > 1;
        case u'P':
        case u'M':
        case u'N':
        case u'L':
        case u'A':
        case u'S':
        case u'E':
            return !value.empty() && (value.front() == u' ' || rtl::ToUpperCase(value.front()) != value.front());
        default: return true;
        }
    }

    // The letters a record gives once: its payee, memo, number, category and status.
    static constexpr std::u16string_view kOnceLetters = u"PMNLC";
    // The letters whose value reads as a title's words where it begins in small
    // letters or with a blank; the first four are those of kOnceLetters.
    static constexpr std::u16string_view kSmallLetters = u"PMNLASE";

    // The letters of kSmallLetters that most lines of the records after the
    // first write in small letters (or after a blank), as bits.
    uint32_t SmallLettersOfOthers() const
    {
        uint32_t bits = 0;
        for (size_t k = 0; k < kSmallLetters.size(); ++k)
            if (othersLines_[k] != 0 && othersSmall_[k] * 2 >= othersLines_[k])
                bits |= 1u << k;
        return bits;
    }

    // The "$" lines after a further date of a record that gave its total: the
    // record's own split lines where they make its total with its lines above the
    // date, else the lines of the next record, which the further date begins.
    void SettleFurtherDate()
    {
        if (run_.splitLines.Plus(run_.furtherLines).Equals(run_.total)) {
            run_.linesAfterFurther = false;
            run_.pending = 0;
        } else {
            BeginAtFurtherDate();
        }
    }

    // The next record begins at the record's further date: it has that date and
    // the split lines after it that the survey settled.
    void BeginAtFurtherDate()
    {
        const uint32_t at = run_.pending;
        const bool read = run_.pendingRead;
        std::u16string date = std::move(run_.pendingDate);
        const bool lines = run_.linesAfterFurther;
        TMarkSums sums = run_.furtherLines;
        starts_.push_back(at);
        run_.linesAfterFurther = false;
        EndRun();
        run_.line = at;
        run_.letter = u'D';
        run_.text = u"D" + date;
        run_.dateOrAmount = true;
        run_.dateGiven = true;
        run_.dateRead = read;
        if (read) {
            run_.dateLine = at;
            run_.date = std::move(date);
        }
        if (lines) {
            run_.split = true;
            run_.amountGiven = true;
            run_.amountRead = sums.AnyRead();
            run_.splitLines = sums;
        }
    }

    void EndRun()
    {
        if (run_.linesAfterFurther)
            SettleFurtherDate();
        if (run_.line != 0) {
            if (first_.line == 0) {
                first_ = std::move(run_);
            } else if (run_.dateOrAmount) {
                ++others_;
                ++leads_[run_.letter];
            }
        }
        run_ = TRun();
    }

    // The letter that nine in ten of the records after the first begin with or
    // more (records that give a date or an amount line); 0 when they do not agree
    // or there are none.
    char16_t OthersLead() const
    {
        for (const auto& [letter, count] : leads_)
            if (count * 10 >= others_ * 9)
                return letter;
        return 0;
    }

    // Letters whose value is a date or an amount, which the reading names where it
    // does not read.
    static bool IsValueCode(char16_t code) { return code == u'D' || code == u'U' || IsAmountCode(code); }

    void Header(std::u16string_view written)
    {
        const std::u16string name = rtl::ToUpper(written);
        leftOut_.clear();
        leftOutLine_ = line_;
        listHeader_ = u"!" + std::u16string(written);
        if (IsCashSection(name)) {
            // The account of the file is the one its first transaction section
            // belongs to; the transactions of any other account are not the chosen
            // account's. A section before any account is named belongs to the file's.
            if (fileAccount_.empty())
                fileAccount_ = account_;
            if (account_.empty() || rtl::ToUpper(account_) == rtl::ToUpper(fileAccount_)) {
                section_ = Section::Transactions;
            } else {
                section_ = Section::Other;
                leftOut_ = u"The section \"!" + std::u16string(written) + u"\" of the account \"" + account_ +
                           u"\" is left out: only the transactions of \"" + fileAccount_ +
                           u"\", the first account of the file, are imported.";
            }
        } else if (name == u"ACCOUNT") {
            section_ = Section::Accounts;
        } else if (name == u"TYPE:CAT") {
            section_ = Section::Categories;
        } else {
            // Investment transactions, memorized transactions, classes, securities,
            // prices and options.
            if (name == u"OPTION:AUTOSWITCH")
                accountList_ = true;
            else if (name == u"CLEAR:AUTOSWITCH")
                accountList_ = false;
            section_ = Section::Other;
            leftOut_ = u"The section \"!" + std::u16string(written) +
                       u"\" is left out: it holds no bank, cash, card, asset or liability transactions.";
        }
    }

    // An account block names the account whose transactions follow, unless it is
    // part of a list of accounts (between "!Option:AutoSwitch" and
    // "!Clear:AutoSwitch").
    void AccountLine(char16_t code, std::u16string_view value)
    {
        if (code == u'N' && !accountList_)
            account_ = rtl::TrimControl(value);
        if (!survey_)
            ListEntryLine(code, value);
    }

    // An entry of an account or category list that has no name but gives a date
    // and an amount that read is a transaction whose section header was lost: it
    // is not read as an entry of the list, nor as a transaction of an account the
    // file does not name, and is named rather than dropped without a word.
    void ListEntryLine(char16_t code, std::u16string_view value)
    {
        if (code == u'^') {
            EndListEntry();
            return;
        }
        if (listEntry_.line == 0)
            listEntry_.line = line_;
        if (code == u'N' && !rtl::TrimControl(value).empty())
            listEntry_.named = true;
        else if (code == u'D' && listEntry_.date.empty() && !value.empty() && dates_.Read(std::u16string(value)))
            listEntry_.date = value;
        else if ((code == u'T' || code == u'$') && listEntry_.amount.empty() && ReadsAtEitherMark(value))
            listEntry_.amount = value;
    }

    void EndListEntry()
    {
        if (!listEntry_.named && !listEntry_.date.empty() && !listEntry_.amount.empty())
            report_.Problem(listEntry_.line,
                            rtl::FillMarks(Translate(19082, u"The lines from here give the date \"%1\" and the amount "
                                                            u"\"%2\" as a transaction does, but they stand in the "
                                                            u"list under the header \"%3\" (line %4), not under a "
                                                            u"transaction header such as \"!Type:Bank\": they are "
                                                            u"not imported."),
                                           {listEntry_.date, listEntry_.amount, listHeader_,
                                            rtl::UIntToText(leftOutLine_)}));
        listEntry_ = TListEntry();
    }

    void TransactionLine(char16_t code, std::u16string_view value)
    {
        if (code == u'^') {
            EndRecord();
            return;
        }
        // A "D" line where the survey found the next record to begin.
        while (nextStart_ < starts_.size() && starts_[nextStart_] < line_)
            ++nextStart_;
        if (code == u'D' && nextStart_ < starts_.size() && starts_[nextStart_] == line_) {
            ++nextStart_;
            EndRecord();
        }
        // An empty "S" begins a split line without category and an empty "C" (a
        // blank status) is uncleared; other empty lines say nothing.
        if (value.empty() && code != u'S' && code != u'C')
            return;
        if (recordLine_ == 0)
            recordLine_ = line_;
        if (std::u16string_view(u"DTCPMNLSE$%").find(code) != std::u16string_view::npos)
            hasData_ = true;
        if (IsAmountCode(code) && !value.empty())
            amountGiven_ = true;
        switch (code) {
        case u'D': Date(value); break;
        case u'T':
            // A second total replaces the first, named: the record keeps one amount.
            if (hasTotal_)
                report_.Problem(line_, u"The record already has the amount \"" + totalText_ +
                                           u"\"; the further amount \"" + std::u16string(value) + u"\" replaces it.");
            totalText_ = value;
            amount_ = Amount(value, amountRead_, amountBad_);
            hasTotal_ = true;
            break;
        case u'C': {
            // Without a "C" line a record is cleared.
            const std::u16string upper = rtl::ToUpper(value);
            status_ = (upper == u"R" || upper == u"X") ? 2 : (value == u"*" || upper == u"C") ? 1 : 0;
            break;
        }
        case u'P':
            // The opening balance's "L[account]" names its own account, also where it
            // stands before the payee: no transfer.
            if (IsOpeningBalance(code, value)) {
                memo_ = kOpeningBalanceMarker;
                transfer_.clear();
            } else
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
            if (!value.empty() && value.front() == u'[')
                split_.transfer = Bracketed(value);
            else
                split_.category = value;
            break;
        case u'E':
            SplitStep(1);
            split_.memo = value;
            break;
        case u'$':
            SplitStep(2);
            split_.amount = Amount(value, split_.amountRead, split_.amountBad);
            split_.amountGiven = true;
            break;
        case u'%':
            SplitStep(3);
            split_.amount = Amount(value, split_.amountRead, split_.amountBad) * amount_ * 0.01;
            // A share of a total that does not read is no amount either, nor is a
            // share of a total not given (yet).
            split_.amountBad = split_.amountBad || amountBad_;
            split_.amountGiven = hasTotal_;
            split_.amountRead = split_.amountRead && hasTotal_;
            if (!hasTotal_)
                split_.amount = 0;
            break;
        default: break; // other letters carry nothing the import uses
        }
    }

    // The first "D" of a record is its date: a split is one transaction of one
    // day, so a later "D" (among the split lines, say) cannot move it.
    void Date(std::u16string_view value)
    {
        if (hasDate_) {
            report_.Problem(line_, u"The record already has the date \"" + dateText_ + u"\"; the further date \"" +
                                       std::u16string(value) + u"\" is ignored.");
            return;
        }
        hasDate_ = true;
        dateText_ = value;
        if (std::optional<double> date = dates_.Read(dateText_)) {
            date_ = *date;
            dateRead_ = true;
        } else {
            date_ = TodayDateTime();
            report_.BadDate(line_, value);
        }
    }

    // The amount of the value; `read` tells whether it could be read, `bad` that
    // it could not (a problem of the record, which comes unticked).
    double Amount(std::u16string_view value, bool& read, bool& bad)
    {
        const std::optional<double> amount = amounts_.Read(value, line_, report_);
        read = amount.has_value();
        bad = !read;
        return amount.value_or(0.0);
    }

    // A split letter that was seen already in the current split line begins the
    // next one. The lines are held until the record ends: the date, payee, memo and
    // the rest of the record may stand after them.
    void SplitStep(int letter)
    {
        if (!hasSplits_) {
            hasSplits_ = true;
            group_ = ++groups_;
        }
        if (seen_[letter]) {
            splits_.push_back(std::move(split_));
            ClearSplitLine();
        }
        if (split_.line == 0)
            split_.line = line_;
        seen_[letter] = true;
    }

    // A record of the values read; a plain transaction carries no comment and no
    // split group. True when the record is dated today for want of a "D" line. A
    // record (or split line) that gives no amount is named here, at its own line.
    bool Deliver(uint64_t group, double amount, bool amountRead, bool amountBad, bool amountGiven,
                 const std::u16string& transfer, const std::u16string& memo, const std::u16string& comment,
                 const std::u16string& category, uint32_t line)
    {
        ImportTransactionInfo r = ImportTransactionInfo::Start();
        r.NothingRead = !dateRead_ && !amountRead;
        r.AmountUnread = amountBad ? 1 : 0;
        r.AmountMissing = !amountGiven && !amountBad && !r.NothingRead ? 1 : 0;
        r.DateUnread = hasDate_ && !dateRead_ ? 1 : 0;
        r.DateMissing = !hasDate_ && !r.NothingRead ? 1 : 0;
        const bool undated = r.DateMissing != 0;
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
        if (r.AmountMissing)
            report_.NoAmount(r.Line, group != 0);
        delivered_ = true;
        records_(std::move(r));
        return undated;
    }

    void EndRecord()
    {
        const uint32_t firstLine = recordLine_ ? recordLine_ : line_;
        const bool nothingGiven = !hasDate_ && !amountGiven_;
        if (nothingGiven && !headerSeen_ && headerBelow_) {
            // Lines above the first header ended by "^" that give neither a date
            // nor an amount (a title, a note) are no record.
            if (recordLine_ != 0)
                report_.Problem(recordLine_,
                                rtl::FillMarks(Translate(19077, u"The lines from here to the \"^\" at line %1 give "
                                                                u"neither a date nor an amount: they are no "
                                                                u"transaction and are not read."),
                                               {rtl::UIntToText(line_)}));
            ResetTransaction();
            return;
        }
        const bool opening = memo_ == kOpeningBalanceMarker;
        // A record without a "D" line is named once, the lines of a split together.
        bool undated = false;
        if (hasSplits_) {
            // Every line carries the record's memo, its date, payee and the rest,
            // wherever they stood; the "T" amount and the "L" line are not delivered.
            // The lines of an opening balance are each the opening balance, the
            // line's own memo their comment (the marker is no text to show).
            splits_.push_back(std::move(split_));
            double sum = 0;
            for (const TSplitLine& l : splits_) {
                sum += l.amount;
                undated = Deliver(group_, l.amount, l.amountRead, l.amountBad, l.amountGiven, l.transfer,
                                  opening ? memo_ : l.memo, opening ? l.memo : memo_, l.category, l.line) ||
                          undated;
            }
            if (undated)
                report_.NoDate(firstLine);
            // The lines are what is imported; a total they do not make is shown.
            if (hasTotal_ && !amountBad_ && std::fabs(sum - amount_) > 0.005)
                report_.Problem(recordLine_, u"The split lines add up to " + ImportAmountText(sum) +
                                                 u", not to the total " + ImportAmountText(amount_) +
                                                 u"; the lines are imported as they are.");
        } else if (Deliver(0, amount_, amountRead_, amountBad_, hasTotal_, transfer_, memo_, std::u16string(),
                           category_, recordLine_)) {
            report_.NoDate(firstLine);
        }
        // Its row is unticked as one of which nothing was read, and named for it.
        if (nothingGiven)
            report_.Problem(firstLine, Translate(19078, u"The record that begins here gives neither a date nor an "
                                                        u"amount: it is no transaction, and its row (dated today, "
                                                        u"0) is not ticked."));
        ResetTransaction();
    }

    // The record and the category entry still open, ended as "^" ends them.
    void EndOpenEntries()
    {
        if (hasData_)
            EndRecord();
        EndCategory();
        EndListEntry();
    }

    void ClearSplitLine()
    {
        split_ = TSplitLine();
        seen_[0] = seen_[1] = seen_[2] = seen_[3] = false;
    }

    void ResetTransaction()
    {
        date_ = TodayDateTime();
        hasDate_ = false;
        dateRead_ = false;
        dateText_.clear();
        totalText_.clear();
        amount_ = 0;
        amountRead_ = false;
        amountBad_ = false;
        status_ = 1;
        memo_.clear();
        payee_.clear();
        number_.clear();
        category_.clear();
        transfer_.clear();
        hasSplits_ = false;
        hasTotal_ = false;
        hasData_ = false;
        amountGiven_ = false;
        recordLine_ = 0;
        splits_.clear();
        ClearSplitLine();
    }

    // "N" names the entry, "I" makes it an income and "E" an expense category;
    // descriptions, tax and budget lines are not imported.
    void CategoryLine(char16_t code, std::u16string_view value)
    {
        ListEntryLine(code, value);
        switch (code) {
        case u'N': entry_.path = rtl::TrimControl(value); break;
        case u'I': entry_.root = kelbo::dkIncome; break;
        case u'E': entry_.root = kelbo::dkExpense; break;
        case u'^': EndCategory(); break;
        default: break;
        }
    }

    void EndCategory()
    {
        if (!entry_.path.empty()) {
            delivered_ = true;
            categories_(entry_);
        }
        entry_ = QifCategory();
    }

    TDateFormatReader dates_;
    TImportAmounts& amounts_;
    const RecordSink& records_;
    const CategorySink& categories_;
    TImportReport& report_;
    bool survey_;
    bool headerSeen_ = false; // a "!" line
    uint32_t firstHeader_ = 0;    // the line of the first
    uint32_t lastEnd_ = 0;        // the line of the last "^" above it
    TImportAmounts amountsAtEnd_; // the survey as of that line
    std::u16string headerText_;   // the first header as written
    std::u16string runDate_, runAmount_; // the first date and amount after it that read

    // The survey's records.
    struct TRun {
        uint32_t line = 0;   // its first line that holds anything
        char16_t letter = 0; // ... the code letter of that line
        std::u16string text; // ... that line
        uint32_t dateLine = 0; // its first "D" line whose date reads
        std::u16string date;   // ... as written
        bool amountBeforeDate = false; // an amount that reads stands before it
        bool dateOrAmount = false;     // a "D", "T", "$" or "%" line with a value
        bool dateRead = false, amountRead = false, split = false;
        bool dateGiven = false, amountGiven = false; // a "D" line; a "T" or "$" line (read or not)
        bool totalGiven = false; // a "T" line
        TMarkSums total;         // ... its amount
        TMarkSums splitLines;    // the sum of its "$" lines (those after a further date left out)
        uint32_t pending = 0; // the last further "D", until an amount follows it
        std::u16string pendingDate; // ... as written
        bool pendingRead = false;   // ... it reads
        bool pendingSplit = false;  // ... it stands among or after split lines
        bool linesAfterFurther = false; // "$" lines follow it in a plain record that gave its total
        TMarkSums furtherLines;         // ... their sum
        // Of the first record of the file, the lines above its date that may be
        // the last of a title: the last that reads as text, and the last of each
        // letter of kOnceLetters, which is a title's where the record gives that
        // letter again below its date (a record has one payee); each with the line
        // after it. And the letters of its lines below its date.
        struct TTitleEnd {
            uint32_t line = 0;
            uint32_t next = 0;       // the line after it above the date
            std::u16string nextText; // ... as written
        };
        TTitleEnd textEnd, letterEnd[5];
        TTitleEnd smallEnd[7]; // the last line of each letter of kSmallLetters that is text by its small letters
        TTitleEnd splitOpen;   // the last line of a split line ("S", "E") above the date, until its amount comes
        TTitleEnd splitEnd;    // the last line of the last split line above the date that no amount followed
        uint32_t lettersBelow = 0;
        uint32_t titleLine = 0;  // the last line above the date that is no line of the record
        uint32_t keptLine = 0;   // the first line after it above the date
        std::u16string keptText; // ... as written
        uint32_t openingLine = 0; // the last payee "Opening Balance" above the date

        // A line above the date, with the index of its letter in kOnceLetters,
        // and in kSmallLetters where it reads as text by its small letters alone.
        void AboveDate(uint32_t at, char16_t code, std::u16string_view value, size_t letter, bool text, bool opening,
                       size_t small)
        {
            auto follow = [&](TTitleEnd& end) {
                if (end.line != 0 && end.next == 0) {
                    end.next = at;
                    end.nextText = std::u16string(1, code) + std::u16string(value);
                }
            };
            follow(textEnd);
            for (TTitleEnd& end : letterEnd)
                follow(end);
            for (TTitleEnd& end : smallEnd)
                follow(end);
            follow(splitOpen);
            if (opening)
                openingLine = at;
            // A split line above the date that no "$" or "%" line follows is a
            // title's ("STATEMENT OF ACCOUNT", "SAVINGS", "EXPORTED ..." in
            // capitals), never a line of the record's split without an amount.
            if (code == u'S' || code == u'E') {
                if (code == u'S')
                    SplitLineWithoutAmount();
                splitOpen = {at, 0, {}};
                if (!text)
                    return;
            }
            if (small != std::u16string_view::npos)
                smallEnd[small] = {at, 0, {}};
            else if (text)
                textEnd = {at, 0, {}};
            else if (letter != std::u16string_view::npos && !opening)
                letterEnd[letter] = {at, 0, {}};
        }

        // The split line above the date that is open has no amount.
        void SplitLineWithoutAmount()
        {
            if (splitOpen.line != 0)
                splitEnd = splitOpen;
            splitOpen = {};
        }

        // The last line above the date that is no line of the record, and the
        // first line after it. A line in small letters of a letter the other
        // records write so (`smallOfOthers`) is a line of the record, as a line of
        // its letter written otherwise would be.
        void SplitTitle(uint32_t smallOfOthers)
        {
            SplitLineWithoutAmount();
            const TTitleEnd* last = splitEnd.line > textEnd.line ? &splitEnd : &textEnd;
            for (size_t k = 0; k < 7; ++k)
                if ((smallOfOthers & (1u << k)) == 0 && smallEnd[k].line > last->line)
                    last = &smallEnd[k];
            for (size_t k = 0; k < 5; ++k) {
                if ((lettersBelow & (1u << k)) == 0)
                    continue;
                if (letterEnd[k].line > last->line)
                    last = &letterEnd[k];
                if (k < 4 && (smallOfOthers & (1u << k)) != 0 && smallEnd[k].line > last->line)
                    last = &smallEnd[k];
            }
            titleLine = last->line;
            keptLine = last->next;
            keptText = last->nextText;
        }

        // The record's lines above its date give the opening balance.
        bool OpeningKept() const { return openingLine > titleLine; }
    };
    TRun run_;   // the record being surveyed
    TRun first_; // the first record of transactions
    size_t others_ = 0;                 // the records after it that give a date or an amount line
    size_t othersLines_[7] = {};        // ... their lines of each letter of kSmallLetters
    size_t othersSmall_[7] = {};        // ... of those, the lines in small letters
    std::map<char16_t, size_t> leads_;  // ... by the letter they begin with
    std::vector<uint32_t> starts_;      // the "D" lines where a record begins without "^"
    size_t nextStart_ = 0;

    // Lines of the reading named before they are read, or named and not read.
    struct TLineNote {
        uint32_t from = 0, to = 0; // the lines from, up to before to
        std::u16string text;
        bool skip = false;
        bool named = false;
    };
    std::vector<TLineNote> notes_;
    bool headerBelow_ = false; // the file has a header (the survey found it)
    bool delivered_ = false;  // a record or a category entry
    uint32_t line_ = 0;
    Section section_ = Section::Transactions;

    double date_ = 0;
    bool hasDate_ = false;  // a "D" line was read
    bool dateRead_ = false; // ... and its date as written
    std::u16string dateText_; // as written, for a further date's note
    std::u16string totalText_; // the "T" amount as written, for a further total's note
    double amount_ = 0;
    bool amountRead_ = false; // the "T" amount as written
    bool amountBad_ = false;  // a "T" amount that does not read
    uint8_t status_ = 1;
    std::u16string memo_, payee_, number_, category_, transfer_;
    uint32_t recordLine_ = 0;
    bool hasTotal_ = false; // a "T" line was read
    bool hasData_ = false;  // a line the import uses was read since the last "^"
    bool amountGiven_ = false; // a "T", "$" or "%" line with a value

    bool hasSplits_ = false;
    uint64_t groups_ = 0; // never reset within a file
    uint64_t group_ = 0;
    struct TSplitLine {
        double amount = 0;
        bool amountRead = false; // its "$" or "%" as written
        bool amountBad = false;  // ... or one that does not read
        bool amountGiven = false; // a "$", or a "%" of a "T" read before it
        std::u16string category, transfer, memo;
        uint32_t line = 0; // where it begins
    };
    TSplitLine split_;               // the line being read
    std::vector<TSplitLine> splits_; // the lines before it
    bool seen_[4] = {false, false, false, false};

    QifCategory entry_; // of the category list
    struct TListEntry {     // of the account or category list being read
        uint32_t line = 0;  // its first line
        bool named = false; // an "N" line with a name
        std::u16string date, amount; // its first date and amount that read, as written
    };
    TListEntry listEntry_;
    std::u16string listHeader_; // the last header, as written

    std::u16string account_;     // named by the last account block
    std::u16string fileAccount_; // the account of the first transaction section
    bool accountList_ = false;   // account blocks list accounts, they name none
    std::u16string leftOut_;     // the note of a section left out, until its first data
    uint32_t leftOutLine_ = 0;
};

} // namespace

namespace {

bool ReadQif(const TTextSource& source, const std::u16string& dateFormat, char16_t separator, int encoding,
             const RecordSink& records, const CategorySink& categories, TImportReport& report)
{
    TTextLines lines;
    if (!source.Open(lines, encoding, report))
        return false;
    // The amounts, and where the first header stands, are looked at once before
    // any record is handed over: a record read before the file shows its decimal
    // mark could not be taken back, nor could lines read above the header.
    TImportAmounts amounts(separator);
    TQifParser parser(dateFormat, amounts, records, categories, report);
    {
        TTextLines ahead;
        TImportReport ignored;
        if (source.Open(ahead, encoding, ignored)) {
            TQifParser survey(dateFormat, amounts, {}, {}, ignored, true);
            survey.Run(ahead);
            parser.Plan(survey);
        }
    }
    parser.Run(lines);
    if (!parser.FoundQif()) {
        // Text of another kind (a table of a bank, a note): rather than an empty
        // import without a word.
        report.error = Translate(19052, u"No QIF records were found in the file: nothing was imported.");
        return false;
    }
    return true;
}

// Records and category entries into lists, which replace the caller's unless the
// file was missing.
bool ReadQifLists(const TTextSource& source, const std::u16string& dateFormat, char16_t separator, int encoding,
                  ImportRecords& records, QifCategories& categories, TImportReport& report)
{
    QifCategories entries;
    const bool ok = CollectRecords(records, report, [&](const RecordSink& sink) {
        return ReadQif(source, dateFormat, separator, encoding, sink,
                       [&entries](const QifCategory& entry) { entries.push_back(entry); }, report);
    });
    if (ok || !report.missing)
        categories = std::move(entries);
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
                 int encoding, ImportRecords& records, QifCategories& categories, TImportReport& report)
{
    return ReadQifLists(TTextSource::File(path), dateFormat, decimalSeparator, encoding, records, categories, report);
}

bool ReadQifBytes(const uint8_t* data, size_t size, const std::u16string& dateFormat, char16_t decimalSeparator,
                  int encoding, ImportRecords& records, QifCategories& categories, TImportReport& report)
{
    return ReadQifLists(TTextSource::Bytes(data, size), dateFormat, decimalSeparator, encoding, records, categories,
                        report);
}

} // namespace ExportUtils
