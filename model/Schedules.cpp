/*
 * Writes a scheduled transaction's body as its recurrence rule, classification block and
 * transaction block, reads it from three layouts, and copies content between the schedule and a
 * transaction through AssignContent.
 */
#include "model/Schedules.h"

namespace kelbo {

bool TScheduledTransaction::WriteBody(IOutputStream& out)
{
    BodyWriter w(kBodySize);
    rule.Write(w);
    tags.WriteBlock(w);
    WriteBlock(w);
    return w.WriteTo(out);
}

bool TScheduledTransaction::ReadBody(IInputStream& in, uint32_t version)
{
    switch (version) {
    case kVersion:
    // Versions 2 and 1 share one layout except for the 36-byte legacy rule: 204 = 208 - 4.
    case 1: {
        BodyReader r(in, version == kVersion ? kBodySize : kVersion1Size);
        if (!r.Ok())
            return false;
        rule.Read(r, version != kVersion);
        tags.ReadBlock(r);
        ReadBlock(r);
        return true;
    }
    case 0: {
        BodyReader r(in, kVersion0Size);
        if (!r.Ok())
            return false;
        // Version 0 also has the legacy rule; ReadVersion0Block reads its other fields.
        rule.Read(r, true);
        ReadVersion0Block(r, tags);
        return true;
    }
    default:
        return false;
    }
}

void TScheduledTransaction::ToTransaction(const TScheduledTransaction& s, TTransaction& t, bool keepTexts)
{
    t.AssignContent(s);
    if (!keepTexts)
        t.ClearTextIds();
    t.scheduledId = s.Id();
    t.virtualFlag = s.rule.virtualFlag;
    t.SetAccess(s.ReadOnly(), s.Hidden(), s.Owner());
}

void TScheduledTransaction::AssignTransaction(TScheduledTransaction& s, const TTransaction& t)
{
    s.AssignContent(t);
    s.SetAccess(t.ReadOnly(), t.Hidden(), t.Owner());
}

} // namespace kelbo
