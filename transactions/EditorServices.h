#pragma once
// The transaction editor as the windows of this folder reach it: the program sets the
// function at start-up (app/Parts.cpp) once the editor exists; while it is unset the
// windows offer nothing that needs it.
#include "platform/vcl/Forms.h"

#include <cstdint>
#include <functional>
#include <string>

// A new transaction preset for the editor.
struct TPrefilledTransaction {
    bool scheduled = false;
    std::u16string description;
    uint64_t copyId = 0;   // an entry to copy, 0 none
    double date = 0;       // date-time value
    uint64_t sourceAccountId = 0;
    uint64_t targetAccountId = 0;
    uint64_t categoryId = 0;
    uint64_t familyMemberId = 0;
    uint64_t payeeId = 0;
    double amount = 0;     // positive: the target amount; negative: its magnitude is the source amount
};

// What a new entry starts from (the editor's ExecuteNew): the account on the withdraw
// side (accountIsSource) or the target side, 0 for none; the date (whole days of a
// date-time value); the loan it repays or receives, whose family member, payee and
// project the editor presets; amount > 0 presets the target amount, < 0 the source
// amount (its magnitude), 0 neither.
struct TNewTransaction {
    bool scheduled = false;
    bool accountIsSource = true;
    uint64_t accountId = 0;
    double date = 0;
    uint64_t loanId = 0;
    double amount = 0;
};

struct TTransactionEditorServices {
    // Opens the editor on the preset transaction; on OK it is added in an undo step of
    // its own (kind 2). The id of the new transaction, 0 when cancelled.
    std::function<uint64_t(vcl::TForm* owner, const TPrefilledTransaction& preset)> executePrefilled;
    // Opens the editor on a new entry; on OK it is added in an undo step of its own
    // (kind 2). The id of the new entry, 0 when nothing was stored (cancelled, or no
    // account to offer: then no window is shown).
    std::function<uint64_t(vcl::TComponent* owner, const TNewTransaction& preset)> executeNew;
};
TTransactionEditorServices& TransactionEditorServices();
