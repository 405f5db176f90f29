#include "exchange/formats/ImportRecord.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"
#include "services/Parsing.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace ExportUtils {

double TodayDateTime() { return kelbo::ADate::Today().ToDateTime(); }

ImportTransactionInfo ImportTransactionInfo::Start()
{
    ImportTransactionInfo r;
    r.Date = TodayDateTime();
    return r;
}

std::optional<double> ReadImportAmount(std::u16string_view text, char16_t decimalSeparator)
{
    return TryParseWrittenAmount(text, decimalSeparator);
}

std::u16string ImportAmountText(double value)
{
    char buffer[64];
    // Six decimals, then trailing zeros are cut while more than two digits follow the point: 1.5
    // prints "1.500000" and becomes "1.50", while 1.2345 becomes "1.2345".
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string text = buffer;
    const size_t point = text.find('.');
    while (point != std::string::npos && text.size() > point + 3 && text.back() == '0')
        text.pop_back();
    return rtl::Ascii(text);
}

namespace {

std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

} // namespace

// Only "." and "," have an opposite; any other mark leaves other_ at 0, which turns off both the
// survey and the cross-check in Read.
TImportAmounts::TImportAmounts(char16_t decimalMark)
    : mark_(decimalMark), other_(decimalMark == u'.' ? u',' : decimalMark == u',' ? u'.' : 0)
{
}

void TImportAmounts::Survey(std::u16string_view text)
{
    // Once an amount reads only at the other mark, the answer is settled and the rest of the
    // survey changes nothing.
    if (otherSeen_ || other_ == 0)
        return;
    // A text that reads at both marks, or at neither, decides nothing. Only a one-sided reading
    // sets otherSeen_ or markSeen_, and markSeen_ stays set once set.
    const bool atMark = ReadImportAmount(text, mark_).has_value();
    const bool atOther = ReadImportAmount(text, other_).has_value();
    otherSeen_ = !atMark && atOther;
    markSeen_ = markSeen_ || (atMark && !atOther);
}

std::optional<double> TImportAmounts::Read(std::u16string_view text, uint32_t line, TImportReport& report)
{
    const std::optional<double> value = ReadImportAmount(text, mark_);
    if (!value) {
        report.BadAmount(line, text, mark_);
        return value;
    }
    // Only where the file shows the other mark, or shows neither, does a text that
    // reads as another number there say anything.
    if (other_ == 0 || !(otherSeen_ || (!markSeen_ && !undecidedNamed_)))
        return value;
    // Reached when the file shows the other mark, or shows neither mark and has not been named
    // yet. A text that reads the same at both marks ("5") is no conflict.
    const std::optional<double> other = ReadImportAmount(text, other_);
    if (!other || *other == *value)
        return value;
    const std::u16string_view mark(&mark_, 1), otherMark(&other_, 1);
    // The nullopt makes the caller use 0 for the row, as the message says, even though the text
    // reads at the chosen mark.
    if (otherSeen_) {
        report.Problem(line, u"The amount " + Quoted(text) + u" is " + ImportAmountText(*value) + u" with " +
                                 Quoted(mark) + u" as the decimal mark, but " + ImportAmountText(*other) + u" with " +
                                 Quoted(otherMark) +
                                 u", the mark other amounts of the file are written with; 0 is used and the "
                                 u"row is not ticked.");
        return std::nullopt;
    }
    // Nothing in the file tells which mark it writes: the rows stay as read at
    // the mark chosen, and the file is named once, so that the user looks first.
    undecidedNamed_ = true;
    report.Problem(0, rtl::FillMarks(Translate(19072, u"No amount of the file shows which decimal mark it is written "
                                                      u"with: amounts such as \"%1\" read at both marks as different "
                                                      u"numbers (%2 with \"%3\", %4 with \"%5\"). Every amount is read "
                                                      u"with \"%6\", the mark chosen; if the file means \"%7\", choose "
                                                      u"that decimal mark and import the file again."),
                                     {text, ImportAmountText(*value), mark, ImportAmountText(*other), otherMark, mark,
                                      otherMark}));
    return value;
}

void TImportReport::BadDate(uint32_t line, std::u16string_view text)
{
    Problem(line, u"The date " + Quoted(text) + u" cannot be read; today's date is used and the row is not ticked.");
}

void TImportReport::NoDate(uint32_t line)
{
    Problem(line, Translate(19053, u"The transaction that begins here gives no date; today's date is used and the "
                                   u"row is not ticked."));
}

void TImportReport::NoAmount(uint32_t line, bool splitLine)
{
    Problem(line, splitLine ? Translate(19057, u"The split line that begins here gives no amount; 0 is used and the "
                                               u"row is not ticked.")
                            : Translate(19056, u"The transaction that begins here gives no amount; 0 is used and the "
                                               u"row is not ticked."));
}

void TImportReport::BadAmount(uint32_t line, std::u16string_view text, char16_t decimalMark)
{
    Problem(line, u"The amount " + Quoted(text) + u" is not a number with " + Quoted(std::u16string_view(&decimalMark, 1)) +
                      u" as the decimal mark; 0 is used and the row is not ticked.");
}

void TImportReport::BadTime(uint32_t line, std::u16string_view text)
{
    Problem(line, u"The time " + Quoted(text) + u" cannot be read; midnight is used.");
}

bool CollectRecords(ImportRecords& records, TImportReport& report,
                    const std::function<bool(const RecordSink&)>& read)
{
    // Reading into fresh records keeps the caller's records when the file is missing. In every
    // other case, even a failed read, the records read so far replace them.
    ImportRecords fresh;
    const bool ok = read(CollectInto(fresh));
    if (ok || !report.missing)
        records = std::move(fresh);
    return ok;
}

namespace {

using namespace kelbo;

// The candidates of one level: any depth below the parent for the last level, the
// direct children in the user's order otherwise.
uint64_t FindOrCreateLevel(uint64_t parent, const std::u16string& head, bool lastLevel, bool create,
                           TKelboDB& db)
{
    TCategories candidates;
    if (lastLevel)
        db.GetDescendantCategories(parent, candidates);
    else
        db.GetChildCategories(parent, candidates, true);
    // The first candidate whose upper-case name matches wins. For the last level, that candidate
    // may lie at any depth below the parent.
    const std::u16string wanted = rtl::ToUpper(head);
    for (const TCategory& c : candidates)
        if (rtl::ToUpper(c.name) == wanted)
            return c.Id();
    if (!create)
        return 0;
    // A new entry always goes directly under the parent, even for a last level that was looked for
    // at any depth.
    auto entry = std::make_unique<TCategory>();
    entry->name = head;
    entry->parentId = parent;
    std::unique_ptr<TBaseEntry> owned = std::move(entry);
    return db.AddEntry(owned, 0, CurrentStamp());
}

} // namespace

namespace {

// The resolution of a path level by level from the top; the deepest level found
// is the answer. `whole` tells whether every level was found (or made).
uint64_t ResolvePath(uint64_t parent, const std::u16string& path, const std::u16string& separator, bool create,
                     kelbo::TKelboDB& database, bool& whole)
{
    // For "Food:Groceries", "Food" is looked for among the parent's direct children and
    // "Groceries" at any depth below Food. A single name, or any path when the separator is empty,
    // is one last level looked for at any depth. An empty path returns 0 with whole false.
    uint64_t found = 0;
    std::u16string rest = path;
    whole = !rest.empty();
    while (!rest.empty()) {
        const size_t cut = separator.empty() ? std::u16string::npos : rest.find(separator);
        const bool lastLevel = cut == std::u16string::npos;
        const std::u16string head = lastLevel ? rest : rest.substr(0, cut);
        const uint64_t id = FindOrCreateLevel(parent, head, lastLevel, create, database);
        // Without create, a missing level ends the walk. The deepest level found is returned, and
        // whole tells the caller the path was not matched completely.
        if (id == 0) {
            whole = false;
            break;
        }
        found = id;
        parent = id;
        rest = lastLevel ? std::u16string() : rest.substr(cut + separator.size());
    }
    return found;
}

} // namespace

uint64_t FindOrCreateCategory(uint64_t parent, const std::u16string& path, const std::u16string& separator,
                              bool create, kelbo::TKelboDB& database)
{
    bool whole = false;
    return ResolvePath(parent, path, separator, create, database, whole);
}

uint64_t TNewEntries::StandIn(uint64_t parent, const std::u16string& path)
{
    const auto key = std::make_pair(parent, path);
    if (auto it = byPath_.find(key); it != byPath_.end())
        return ids_[it->second];
    // Past any id the database holds (a damaged file may hold any).
    while (db_.FindEntry(next_, kelbo::kPartDirectories) != nullptr)
        ++next_;
    TPath p;
    p.parent = parent;
    p.path = path;
    const size_t colon = path.rfind(u':');
    // The name is whatever follows the last ":", so "Food:Groceries" shows as "Groceries".
    p.name = colon == std::u16string::npos ? path : path.substr(colon + 1);
    byPath_.emplace(key, paths_.size());
    paths_.push_back(std::move(p));
    ids_.push_back(next_);
    return next_++;
}

const TNewEntries::TPath* TNewEntries::Find(uint64_t id) const
{
    if (id < kFirstStandIn || ids_.empty() || id > ids_.back())
        return nullptr;
    const auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    return it != ids_.end() && *it == id ? &paths_[static_cast<size_t>(it - ids_.begin())] : nullptr;
}

const std::u16string* TNewEntries::NameOf(uint64_t id) const
{
    const TPath* p = Find(id);
    return p ? &p->name : nullptr;
}

const std::u16string* TNewEntries::PathOf(uint64_t id) const
{
    const TPath* p = Find(id);
    return p ? &p->path : nullptr;
}

uint64_t TNewEntries::Make(uint64_t id)
{
    // Find gives a const pointer into paths_ of this non-const object; casting the const away lets
    // the made entry be remembered.
    TPath* p = const_cast<TPath*>(Find(id));
    if (!p)
        return id;
    // A result of 0 is not remembered, so a later call tries to make the entry again.
    if (p->made == 0)
        p->made = FindOrCreateCategory(p->parent, p->path, u":", true, db_);
    return p->made;
}

void TNewEntries::MakeEntriesOf(kelbo::TTransaction& candidate)
{
    if (paths_.empty())
        return;
    kelbo::TTaggedEntry& tags = candidate.tags;
    for (uint64_t* id : {&tags.categoryId, &tags.familyMemberId, &tags.payeeId, &tags.projectId})
        *id = Make(*id);
    std::vector<uint64_t> made;
    // Make returns 0 for a tag id of 0, which drops it. Duplicates among real ids are dropped as
    // well.
    for (uint64_t id : tags.tagIds)
        if (const uint64_t entry = Make(id); entry != 0 && std::find(made.begin(), made.end(), entry) == made.end())
            made.push_back(entry); // two paths may turn out one entry ("Food" and "FOOD")
    tags.tagIds = std::move(made);
}

uint64_t TDirectoryResolver::Resolve(uint64_t parent, const std::u16string& path)
{
    if (path.empty())
        return 0;
    // Answers are kept per parent, then per path, so the same path under another parent is
    // resolved afresh. An answer of 0 is remembered too.
    std::map<std::u16string, uint64_t>& paths = known_[parent];
    if (auto it = paths.find(path); it != paths.end())
        return it->second;
    uint64_t id = 0;
    if (newEntries_) {
        bool whole = false;
        id = ResolvePath(parent, path, u":", false, db_, whole);
        if (!whole)
            id = newEntries_->StandIn(parent, path);
    } else {
        id = FindOrCreateCategory(parent, path, u":", true, db_);
    }
    paths.emplace(path, id);
    return id;
}

} // namespace ExportUtils
