#include "model/ScheduleRule.h"

namespace kelbo {

TScheduleRule::TScheduleRule()
{
    startDay = ADate::Today();
    endDay = ADate(startDay.value + 30);
    weekdays.fill(1);
    months.fill(1);
}

void TScheduleRule::Write(BodyWriter& w) const
{
    // The kind and the values that say which days of it are occurrences make one
    // recurrence and merge as one; the start (which posting moves on), the end and the
    // virtual flag stand alone.
    w.Linked(lgRecurrence).U8(kind).Linked(lgAlone).Skip(3).Date(startDay).Date(endDay).U8(hasEnd).Skip(1);
    w.Linked(lgRecurrence).U16(intervalOrDay).Bytes(weekdays.data(), weekdays.size()).U8(weekSelector);
    w.Bytes(months.data(), months.size()).Linked(lgAlone).U8(virtualFlag).Skip(3);
}

void TScheduleRule::Read(BodyReader& r, bool legacy)
{
    kind = r.U8();
    r.Skip(3);
    startDay = r.Date();
    endDay = r.Date();
    hasEnd = r.U8();
    r.Skip(1);
    intervalOrDay = r.U16();
    r.Bytes(weekdays.data(), weekdays.size());
    weekSelector = r.U8();
    r.Bytes(months.data(), months.size());
    virtualFlag = legacy ? 0 : r.U8();
    if (!legacy)
        r.Skip(3);
}

} // namespace kelbo
