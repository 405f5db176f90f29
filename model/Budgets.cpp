/*
 * Stores budgets and their filters in the core database and derives each budget's run of periods.
 * A budget's body has a fixed size and two layouts, version 0 and the current one. Its filters are
 * kept as linked entries that SaveLinks rewrites and LoadLinks reads back. LoadLinks fills the
 * missing start and end days and the first weekday, then calls BuildPeriods. BuildPeriods steps
 * back and forward from today through ComputePeriodBounds and MakePeriod.
 */
#include "model/Budgets.h"
#include "model/StoredParts.h"

#include "storage/CoreDB.h"

#include "platform/rtl/Calendar.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <limits>

namespace kelbo {

// ---- Filter ----

bool TBudgetFilter::WriteBody(IOutputStream& out)
{
    return BodyWriter(kBodySize).U64(budgetId).U64(entryId).U8(mode).U8(kind)
        .Bytes(reserved18.data(), reserved18.size()).WriteTo(out);
}

bool TBudgetFilter::ReadBody(IInputStream& in, uint32_t version)
{
    // Only the current layout is read; any other version fails the whole read.
    if (version != kVersion)
        return false;
    BodyReader r(in, kBodySize);
    if (!r.Ok())
        return false;
    budgetId = r.U64();
    entryId = r.U64();
    mode = r.U8();
    kind = r.U8();
    r.Bytes(reserved18.data(), reserved18.size());
    return true;
}

// ---- Budget ----

TBudget::TBudget() : TClassifiedEntry(kBudgetCode, kVersion, kBodySize)
{
    // A new budget covers today and the 30 days after it.
    startDay = ADate::Today();
    endDay = ADate(startDay.value + 30);
}

void TBudget::SaveLinks(TCoreDB& db)
{
    TClassifiedEntry::SaveLinks(db);
    TCoreDB::TOwnedList links;
    for (TBudgetFilter& f : filters) {
        // Each filter is stamped with this budget's id before being stored, so filters copied from
        // another budget link here.
        f.budgetId = Id();
        links.push_back(f.Clone());
    }
    db.ReplaceLinkedEntries(Id(), kBudgetFilterCode, links);
}

void TBudget::TakeStoredLinks(const TEntryWithTexts& loaded, const TEntryWithTexts& stored)
{
    TClassifiedEntry::TakeStoredLinks(loaded, stored);
    const auto* was = dynamic_cast<const TBudget*>(&loaded);
    const auto* now = dynamic_cast<const TBudget*>(&stored);
    if (!was || !now)
        return;
    const auto entry = [](const TBudgetFilter& f) { return f.entryId; };
    const auto same = [](const TBudgetFilter& a, const TBudgetFilter& b) { return SameContent(a, b); };
    const auto take = [](TBudgetFilter& f, const TBudgetFilter& asLoaded, const TBudgetFilter& asStored) {
        f.TakeStoredChanges(asLoaded, asStored);
    };
    // Merges three filter lists: the one loaded earlier, the one edited here and the one now
    // stored. Filters are matched by entryId and compared with SameContent.
    filters = TakeStoredParts(was->filters, filters, now->filters, entry, same, take);
}

void TBudget::RemoveLinks(TCoreDB& db)
{
    TClassifiedEntry::RemoveLinks(db);
    TCoreDB::TOwnedList none;
    // Replacing with an empty list deletes every stored filter of this budget.
    db.ReplaceLinkedEntries(Id(), kBudgetFilterCode, none);
}

void TBudget::ClearLinks()
{
    TClassifiedEntry::ClearLinks();
    filters.clear();
    // The period lists are derived, so they are dropped with the links and rebuilt by LoadLinks.
    pastPeriods.clear();
    comingPeriods.clear();
}

bool TBudget::WriteBody(IOutputStream& out)
{
    BodyWriter w(kBodySize);
    tags.WriteBlock(w);
    // The amount is a figure in the budget's currency: the two merge as one.
    w.U64(nameId).U64(commentId).Linked(lgBudgetAmount).U64(currencyId).F64(amount).Linked(lgAlone);
    w.I32(periodKind);
    w.U8(hasStart).U8(periodDatesMarker).U16(reserved70).Date(startDay);
    w.U8(hasEnd).U8(reserved77).U16(reserved78).Date(endDay);
    w.U8(accumulate).U8(reserved85).U16(reserved86).U32(reserved88);
    w.U8(countIncomes).U8(countExpenses).U8(includeTransfers).U8(includeLoans);
    w.U8(reserved96).U8(excludeUncleared).U8(includeCustom).U8(excludeCustom).U32(reserved100);
    return w.WriteTo(out);
}

void TBudget::ReadSwitches(BodyReader& r)
{
    countIncomes = r.U8();
    countExpenses = r.U8();
    includeTransfers = r.U8();
    includeLoans = r.U8();
    reserved96 = r.U8();
    excludeUncleared = r.U8();
    includeCustom = r.U8();
    excludeCustom = r.U8();
}

bool TBudget::ReadBody(IInputStream& in, uint32_t version)
{
    // The current layout starts with the tags block; a body that already carries the marker is
    // taken as it is.
    if (version == kVersion) {
        BodyReader r(in, kBodySize);
        if (!r.Ok())
            return false;
        tags.ReadBlock(r);
        nameId = r.U64();
        commentId = r.U64();
        currencyId = r.U64();
        amount = r.F64();
        periodKind = r.I32();
        hasStart = r.U8();
        periodDatesMarker = r.U8();
        reserved70 = r.U16();
        startDay = r.Date();
        hasEnd = r.U8();
        reserved77 = r.U8();
        reserved78 = r.U16();
        endDay = r.Date();
        accumulate = r.U8();
        reserved85 = r.U8();
        reserved86 = r.U16();
        reserved88 = r.U32();
        ReadSwitches(r);
        reserved100 = r.U32();
        if (periodDatesMarker != 0)
            return true;
    } else if (version == 0) {
        // The version 0 layout has no tags block: category, family member and payee follow the
        // amount's currency, and the padding after each flag is skipped. There is no project, so
        // it is set to 0.
        BodyReader r(in, kVersion0Size);
        if (!r.Ok())
            return false;
        nameId = r.U64();
        commentId = r.U64();
        currencyId = r.U64();
        tags.categoryId = r.U64();
        tags.familyMemberId = r.U64();
        tags.payeeId = r.U64();
        amount = r.F64();
        periodKind = r.I32();
        hasStart = r.U8();
        r.Skip(3);
        startDay = r.Date();
        hasEnd = r.U8();
        r.Skip(3);
        endDay = r.Date();
        accumulate = r.U8();
        r.Skip(3);
        reserved88 = r.U32();
        ReadSwitches(r);
        tags.projectId = 0;
        reserved100 = 0;
    } else {
        return false;
    }
    // Bodies written before the marker existed: a budget with periods drops its
    // start and end restrictions once.
    if (periodKind != bpNone) {
        hasStart = 0;
        hasEnd = 0;
    }
    // Setting the marker means the next write records that the dates were already adjusted, so
    // they are not dropped again on a later read.
    periodDatesMarker = 1;
    return true;
}

bool TBudget::SameLinksAs(const TEntryWithTexts& other) const
{
    const auto* budget = dynamic_cast<const TBudget*>(&other);
    if (!budget || !TClassifiedEntry::SameLinksAs(other))
        return false;
    const auto keys = [](const std::vector<TBudgetFilter>& list) {
        // A multiset makes the comparison ignore order but count duplicates; budgetId is left out,
        // so the same filters under another budget still match.
        std::multiset<std::tuple<uint64_t, uint8_t, uint8_t>> out;
        for (const TBudgetFilter& f : list)
            out.emplace(f.entryId, f.mode, f.kind);
        return out;
    };
    return keys(filters) == keys(budget->filters);
}

void TBudget::LoadLinks(TCoreDB& db)
{
    TClassifiedEntry::LoadLinks(db);

    filters.clear();
    TCoreDB::TEntryList links;
    db.GetLinkedEntries(Id(), kBudgetFilterCode, links);
    for (const TBaseEntry* link : links) {
        const auto& filter = static_cast<const TBudgetFilter&>(*link);
        // Accounts and directory entries both live in the directories partition.
        if (db.EntryExists(filter.entryId, kPartDirectories))
            filters.push_back(filter);
    }

    // Without its own bounds, a budget runs from the first transaction's date to today; both are
    // needed before BuildPeriods.
    if (!hasStart)
        startDay = db.GetFirstTransactionDate();
    if (!hasEnd)
        endDay = ADate::Today();
    // A stored first weekday outside 0..6 falls back to Monday.
    firstDayOfWeek = db.header.firstDayOfWeek <= 6 ? db.header.firstDayOfWeek : 0;
    BuildPeriods(ADate::Today());
}

namespace {

// The day on or before d that falls on the first day of the week.
int64_t WeekStart(int64_t d, int firstDay) { return d - rtl::FloorMod(rtl::WeekdayFromDays(d) - firstDay, 7); }

} // namespace

void TBudget::ComputePeriodBounds(ADate day, ADate& start, ADate& end) const
{
    const int64_t d = day.value;
    const int f = firstDayOfWeek <= 6 ? firstDayOfWeek : 0;
    int64_t s = d;
    int64_t e = d;
    switch (periodKind) {
    case bpDay:
        break;
    case bpWeek:
        s = WeekStart(d, f);
        e = s + 6;
        break;
    case bpMonth:
    case bpQuarter:
    case bpYear: {
        const rtl::CivilDate c = rtl::CivilFromDays(d);
        int firstMonth = 1, months = 12;
        if (periodKind == bpMonth) {
            firstMonth = c.month;
            months = 1;
        } else if (periodKind == bpQuarter) {
            // Rounds the month down to its quarter's first month: August (8) gives 8 - 7 % 3 = 7,
            // so the period is July to September.
            firstMonth = c.month - (c.month - 1) % 3;
            months = 3;
        }
        s = rtl::DaysFromCivil(c.year, firstMonth, 1);
        const int lastMonth = firstMonth + months - 1;
        e = rtl::DaysFromCivil(c.year, lastMonth, rtl::DaysInMonth(c.year, lastMonth));
        break;
    }
    case bpTwoWeeksOdd:
    case bpTwoWeeksEven: {
        // Week parity counts from a fixed week, so it never restarts at New Year.
        const int64_t week = WeekStart(d, f);
        // Weeks are numbered from the week holding day 0 (1970-01-01, a Thursday; with Monday
        // first that week starts at day -3), so the fortnights keep the same phase across years.
        const int64_t index = rtl::FloorDiv(week - WeekStart(0, f), 7);
        // An odd-week budget starts its fortnight on an even week index and an even-week budget on
        // an odd one; otherwise the fortnight began the week before.
        const bool startsHere = (rtl::FloorMod(index, 2) == 0) == (periodKind == bpTwoWeeksOdd);
        s = startsHere ? week : week - 7;
        e = s + 13;
        break;
    }
    default:
        // Other kinds have one period, the budget's own start and end days.
        s = startDay.value;
        e = endDay.value;
        break;
    }
    // Clamping keeps s + 6 or s + 13 from overflowing the 32-bit day range.
    start = ADate::Clamped(s);
    end = ADate::Clamped(e);
}

TBudget::TBudgetHistory TBudget::MakePeriod(ADate start, ADate end) const
{
    TBudgetHistory h;
    h.start = start;
    h.end = end;
    // When only expenses are counted, the target is negated, since expenses are negative amounts.
    h.target = countExpenses == 1 && countIncomes == 0 ? -amount : amount;
    // A non-periodic budget is always in range; otherwise the period must overlap
    // startDay..endDay.
    h.inRange = periodKind == bpNone || (end >= startDay && endDay >= start) ? 1 : 0;
    return h;
}

void TBudget::BuildPeriods(ADate today)
{
    const int64_t first = startDay.value;
    const int64_t last = endDay.value;
    pastPeriods.clear();
    comingPeriods.clear();
    ADate s, e;

    // Back from today: each period ends the day before the next one starts.
    int64_t d = today.value;
    // Today's period is stored in both lists, since both loops start from today. The do-while
    // always yields one period even when today is outside the budget's days. Example: monthly,
    // today 15 March, startDay 10 January: March, February and January are stored, then 31
    // December is before startDay and the loop stops.
    do {
        ComputePeriodBounds(ADate::Clamped(d), s, e);
        pastPeriods.push_back(MakePeriod(s, e));
        firstPeriodStart = s;
        d = static_cast<int64_t>(s.value) - 1;
    } while (d >= first && d >= ADate::kMinValue && pastPeriods.size() < kMaxBudgetPeriods);

    // On from today.
    d = today.value;
    do {
        ComputePeriodBounds(ADate::Clamped(d), s, e);
        comingPeriods.push_back(MakePeriod(s, e));
        lastPeriodEnd = e;
        d = static_cast<int64_t>(e.value) + 1;
    } while (d <= last && d <= ADate::kMaxValue && comingPeriods.size() < kMaxBudgetPeriods);

    // Stated bounds override the period edges: in the example above firstPeriodStart becomes 10
    // January instead of 1 January.
    if (hasStart)
        firstPeriodStart = startDay;
    if (hasEnd)
        lastPeriodEnd = endDay;
}

} // namespace kelbo
