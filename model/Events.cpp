/*
 * Lays events and scheduled events out as fixed-size bodies and reads them back, and copies
 * content between a schedule and its events. An event's body is its classification block, then the
 * 40-byte TEventBlock; a scheduled event puts its recurrence rule before both. Copies in either
 * direction go through AssignContent, so ids and stamps never cross.
 */
#include "model/Events.h"

namespace kelbo {

// The order is the layout, and ReadBlock takes the same order: three text ids, the date, the
// reserved flag and 3 pad bytes, the second date, then task, status, priority and a pad byte, 40
// bytes in all.
void TEventBlock::WriteBlock(BodyWriter& w) const
{
    // The second date is kept equal to the date: the two merge as one.
    w.U64(nameId).U64(commentId).U64(filesId).Linked(lgEventDay).Date(date).Linked(lgAlone);
    w.U8(reservedFlag).Skip(3).Linked(lgEventDay).Date(secondDate).Linked(lgAlone);
    w.U8(task).U8(status).U8(priority).Skip(1);
}

void TEventBlock::ReadBlock(BodyReader& r)
{
    nameId = r.U64();
    commentId = r.U64();
    filesId = r.U64();
    date = r.Date();
    reservedFlag = r.U8();
    r.Skip(3);
    secondDate = r.Date();
    task = r.U8();
    status = r.U8();
    priority = r.U8();
    r.Skip(1);
}

TEvent::TEvent(uint32_t classCode, uint32_t version, uint32_t bodySize)
    : TClassifiedEntry(classCode, version, bodySize)
{
    // New events start dated today, with both dates equal.
    Reset();
}

void TEvent::Reset()
{
    tags.ClearIds();
    static_cast<TEventBlock&>(*this) = TEventBlock();
    date = ADate::Today();
    secondDate = date;
    occurrence = 0;
    scheduledId = 0;
    virtualFlag = 0;
}

bool TEvent::WriteBody(IOutputStream& out)
{
    BodyWriter w(kBodySize);
    tags.WriteBlock(w);
    WriteBlock(w);
    return w.WriteTo(out);
}

bool TEvent::ReadBody(IInputStream& in, uint32_t version)
{
    if (version == kVersion) {
        BodyReader r(in, kBodySize);
        if (!r.Ok())
            return false;
        tags.ReadBlock(r);
        ReadBlock(r);
        return true;
    }
    if (version == 0) {
        BodyReader r(in, kVersion0Size);
        if (!r.Ok())
            return false;
        nameId = r.U64();
        commentId = r.U64();
        tags.categoryId = r.U64();
        tags.familyMemberId = r.U64();
        tags.payeeId = r.U64();
        date = r.Date();
        secondDate = date;
        r.Skip(4);
        // The oldest layout's done flag: nonzero becomes completed, 0 in progress.
        status = r.U8() != 0 ? esCompleted : esInProgress;
        // What the oldest layout does not carry takes the defaults: every such
        // entry becomes a task of medium priority.
        filesId = 0;
        tags.projectId = 0;
        reservedFlag = 0;
        task = 1;
        priority = epMedium;
        return true;
    }
    return false;
}

void TEvent::AssignContent(const TEvent& from)
{
    static_cast<TEventBlock&>(*this) = from;
    tags.AssignFrom(from.tags);
    name = from.name;
    comment = from.comment;
    files = from.files;
}

// ---- Scheduled event ----

bool TScheduledEvent::WriteBody(IOutputStream& out)
{
    BodyWriter w(kBodySize);
    rule.Write(w);
    tags.WriteBlock(w);
    WriteBlock(w);
    return w.WriteTo(out);
}

bool TScheduledEvent::ReadBody(IInputStream& in, uint32_t version)
{
    // A schedule's version 0 differs only by the 36-byte rule without the virtual flag (108 = 112
    // - 4); the tag and event blocks follow unchanged.
    if (version != kVersion && version != 0)
        return false;
    BodyReader r(in, version == kVersion ? kBodySize : kVersion0Size);
    if (!r.Ok())
        return false;
    rule.Read(r, version == 0);
    tags.ReadBlock(r);
    ReadBlock(r);
    return true;
}

void TScheduledEvent::ToEvent(const TScheduledEvent& s, TEvent& e, bool keepTexts)
{
    e.AssignContent(s);
    // Text ids are kept only with keepTexts; the texts themselves were copied either way.
    if (!keepTexts)
        e.ClearTextIds();
    e.scheduledId = s.Id();
    e.virtualFlag = s.rule.virtualFlag;
    e.SetAccess(s.ReadOnly(), s.Hidden(), s.Owner());
}

void TScheduledEvent::AssignEvent(TScheduledEvent& s, const TEvent& e)
{
    s.AssignContent(e);
    s.SetAccess(e.ReadOnly(), e.Hidden(), e.Owner());
}

} // namespace kelbo
