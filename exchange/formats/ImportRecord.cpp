#include "exchange/formats/ImportRecord.h"
#include "platform/rtl/Text.h"
#include "services/Parsing.h"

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

namespace {

std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

} // namespace

void TImportReport::BadDate(uint32_t line, std::u16string_view text)
{
    Problem(line, u"The date " + Quoted(text) + u" cannot be read; today's date is used.");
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
    const std::u16string wanted = rtl::ToUpper(head);
    for (const TCategory& c : candidates)
        if (rtl::ToUpper(c.name) == wanted)
            return c.Id();
    if (!create)
        return 0;
    auto entry = std::make_unique<TCategory>();
    entry->name = head;
    entry->parentId = parent;
    std::unique_ptr<TBaseEntry> owned = std::move(entry);
    return db.AddEntry(owned, 0, CurrentStamp());
}

} // namespace

uint64_t FindOrCreateCategory(uint64_t parent, const std::u16string& path, const std::u16string& separator,
                              bool create, kelbo::TKelboDB& database)
{
    // Level by level from the top; the deepest level found is the answer.
    uint64_t found = 0;
    std::u16string rest = path;
    while (!rest.empty()) {
        const size_t cut = separator.empty() ? std::u16string::npos : rest.find(separator);
        const bool lastLevel = cut == std::u16string::npos;
        const std::u16string head = lastLevel ? rest : rest.substr(0, cut);
        const uint64_t id = FindOrCreateLevel(parent, head, lastLevel, create, database);
        if (id == 0)
            break;
        found = id;
        parent = id;
        rest = lastLevel ? std::u16string() : rest.substr(cut + separator.size());
    }
    return found;
}

uint64_t TDirectoryResolver::Resolve(uint64_t parent, const std::u16string& path)
{
    if (path.empty())
        return 0;
    std::map<std::u16string, uint64_t>& paths = known_[parent];
    if (auto it = paths.find(path); it != paths.end())
        return it->second;
    const uint64_t id = FindOrCreateCategory(parent, path, u":", true, db_);
    paths.emplace(path, id);
    return id;
}

} // namespace ExportUtils
