#pragma once
// Calendar events and tasks (partition 2) and scheduled events (partition 0).
#include "model/Entry.h"
#include "model/ScheduleRule.h"
#include "model/Tags.h"
#include "model/TextFields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelbo {

enum EventStatus : uint8_t {
    esFailed = 0,
    esInProgress = 1,
    esCompleted = 2,
};

enum EventPriority : uint8_t {
    epVeryLow = 0,
    epLow = 1,
    epMedium = 2,
    epHigh = 3,
    epVeryHigh = 4,
};

// The stored fields of an event after its classification block (40 bytes).
struct TEventBlock {
    static constexpr size_t kSize = 40;
    // The oldest layout: texts, three classification ids, date and a done flag.
    static constexpr size_t kVersion0Size = 56;

    uint64_t nameId = 0;
    uint64_t commentId = 0;
    uint64_t filesId = 0;
    ADate date;
    uint8_t reservedFlag = 0;
    ADate secondDate; // kept equal to the date
    uint8_t task = 1;
    uint8_t status = esInProgress;
    uint8_t priority = epMedium;

    void WriteBlock(BodyWriter& w) const;
    void ReadBlock(BodyReader& r);
};

class TEvent : public TClassifiedEntry, public TEventBlock {
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kBodySize = 72;

    TEvent() : TEvent(kEventCode, kVersion, kBodySize) {}

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    int GetPartition() const override { return kPartEvents; }
    KELBO_ENTRY_CLONE(TEvent)
    void VisitIdFields(const TIdVisitor& visit) override
    {
        TClassifiedEntry::VisitIdFields(visit);
        visit(scheduledId);
    }

    // Every stored and memory-only field to its default; texts and tag ids stay.
    void Reset();
    // The tag step of LoadTexts alone.
    void LoadOccurrenceTags(TCoreDB& db) { LoadLinks(db); }

    std::u16string name;
    std::u16string comment;
    std::u16string files;

    // Memory only.
    uint8_t occurrence = 0;
    uint64_t scheduledId = 0;
    uint8_t virtualFlag = 0;

protected:
    TEvent(uint32_t classCode, uint32_t version, uint32_t bodySize);
    TTextFieldList Texts() override { return {{&nameId, &name}, {&commentId, &comment}, {&filesId, &files}}; }
    // An occurrence copy shows the tags of its schedule.
    uint64_t TagOwnerId() const override { return occurrence ? scheduledId : Id(); }
    // Copies the stored event fields, classification, tag ids and texts.
    void AssignContent(const TEvent& from);

    friend class TScheduledEvent;
};

using TEvents = std::vector<TEvent>;

class TScheduledEvent : public TEvent {
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kBodySize = 112;
    static constexpr uint32_t kVersion0Size = 108;

    TScheduledEvent() : TEvent(kScheduledEventCode, kVersion, kBodySize) {}

    bool WriteBody(IOutputStream& out) override;
    bool ReadBody(IInputStream& in, uint32_t version) override;
    int GetPartition() const override { return kPartDirectories; }
    KELBO_ENTRY_CLONE(TScheduledEvent)

    // Makes e a copy of the schedule's event linked to the schedule; e keeps its id,
    // stamp, tags-loaded flag and occurrence flag.
    static void ToEvent(const TScheduledEvent& s, TEvent& e, bool keepTexts);
    // Copies an event's content into the schedule; the rule, id and stamp stay.
    static void AssignEvent(TScheduledEvent& s, const TEvent& e);

    TScheduleRule rule;
};

} // namespace kelbo
