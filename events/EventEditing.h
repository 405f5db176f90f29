#pragma once
// The one way by which the events list opens the event editor. The program sets the
// editor once at start-up (SetEventEditor); while none is set, Add, Copy and Edit do
// nothing. The editor returns the id of the entry it stored, 0 when nothing was stored
// (cancelled, refused, or an id that names no entry of its class).
#include "platform/vcl/Classes.h"

#include <cstdint>
#include <functional>

struct TEventEditRequest {
    enum TKind : uint8_t {
        ekAdd,     // a new entry on the date; `scheduled`: always a scheduled event
        ekEdit,    // the entry of `id`; `scheduled`: the id names a scheduled event
        ekAddLike, // a new entry copied from `id` (a scheduled event when `scheduled`), or,
                   // with id 0, a new entry in the four classification ids
    };
    TKind kind = ekAdd;
    bool scheduled = false;
    uint64_t id = 0;
    double date = 0; // date-time value (whole days)
    uint64_t categoryId = 0;
    uint64_t familyMemberId = 0;
    uint64_t payeeId = 0;
    uint64_t projectId = 0;
};

// Runs the editor with the owner given (the list); the stored entry's id or 0.
using TEventEditor = std::function<uint64_t(vcl::TComponent* owner, const TEventEditRequest& request)>;

void SetEventEditor(TEventEditor editor);
// The editor's answer; 0 while no editor is set.
uint64_t RunEventEditor(vcl::TComponent* owner, const TEventEditRequest& request);
