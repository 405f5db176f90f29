// Every class's stored body, byte by byte: what each layout (current and older)
// reads into, what it is written back as, and which versions and sizes are refused.
#include "domain/KelboDB.h"
#include "model/Budgets.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Loans.h"
#include "model/Schedules.h"
#include "model/StringEntry.h"
#include "model/Tags.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "tests/support/FixedTime.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kelbo;
using testing_support::FromHex;
using testing_support::ToHex;
namespace le = testing_support::le;

namespace {

// The fixed clock of these tests: 2024-03-15 10:00:00.
constexpr int32_t kToday = 19797;
// Layouts that carry no time of day read as this default, as the v0 transaction shows.
constexpr uint32_t kNowMs = 10u * 3600 * 1000;

// Views a read entry as its concrete class. dynamic_cast throws std::bad_cast if CreateEntry built
// another class, and that fails the case.
template <class T>
const T& As(const TBaseEntry& e)
{
    return dynamic_cast<const T&>(e);
}

// ---- Bodies of the current layouts, with a distinct value in every field ----

std::string Classification(uint64_t category, uint64_t family, uint64_t payee, uint64_t project)
{
    // The classification block: four little-endian 8-byte ids (32 bytes) in the order category,
    // family member, payee, project.
    return le::U64(category) + le::U64(family) + le::U64(payee) + le::U64(project);
}

// Rule of the current layout (40 bytes) or the legacy one (36 bytes).
std::string Rule(bool legacy, uint8_t virtualFlag = 1, uint8_t padding = 0)
{
    // Kind 3 (srWeekly) and three padding bytes, then the start and end day, hasEnd and one
    // padding byte, interval 14, seven weekday bytes, selector 2 (wsEvenWeeks) and twelve month
    // bytes: 1+3+4+4+1+1+2+7+1+12 = 36 bytes. The current layout adds virtualFlag and three more
    // padding bytes, for 40. Non-zero padding shows that padding is not kept.
    std::string hex = le::U8(3) + le::Fill(3, padding) + le::I32(19700) + le::I32(19900) + le::U8(1) +
                      le::Fill(1, padding) + le::U16(14) + "01 00 01 00 01 00 00 " + le::U8(2) +
                      "01 01 00 01 01 01 01 01 01 01 01 00 ";
    if (!legacy)
        hex += le::U8(virtualFlag) + le::Fill(3, padding);
    return hex;
}
// The form a rule is written back in: the 40-byte current layout with zero padding, whatever
// layout was read.
std::string RuleWritten(uint8_t virtualFlag) { return Rule(false, virtualFlag); }

// Ten 8-byte ids, then the date and time of day, source and target amount and quantity, status 2
// and custom check 1. Six reserved bytes, currency amount and tax follow, for 136 bytes after the
// 32-byte classification. With reserved false the six bytes are zero, which is how older layouts
// are written back.
std::string TransactionBlock(uint32_t time = 45000000, bool reserved = true)
{
    return le::U64(0xA5) + le::U64(0xA6) + le::U64(0xA7) + le::U64(0xA8) + le::U64(0xA9) + le::U64(0xAA) +
           le::U64(0xAB) + le::U64(0xAC) + le::U64(0xAD) + le::U64(0xAE) + le::I32(19800) + le::U32(time) +
           le::F64(100.5) + le::F64(200.25) + le::F64(4) + le::U8(2) + le::U8(1) +
           (reserved ? le::U8(0x11) + le::U8(0x12) + le::U32(0x13141516) : le::Zeros(6)) + le::F64(150.75) +
           le::F64(3.5);
}
// The oldest transaction block: family member 7 and category 9 in front of the payee.
std::string TransactionBlockV0()
{
    // Same values as the current block, with three differences. Family member and category sit
    // inline among the ids next to the payee, and there is no project. The time and reserved bytes
    // are filled with 0xff, which reading must ignore, giving kNowMs and zeros.
    return le::U64(0xA5) + le::U64(0xA6) + le::U64(0xA7) + le::U64(0xA8) + le::U64(7) + le::U64(9) + le::U64(0xA3) +
           le::U64(0xA9) + le::U64(0xAA) + le::U64(0xAB) + le::U64(0xAC) + le::U64(0xAD) + le::U64(0xAE) +
           le::I32(19800) + le::Fill(4, 0xff) + le::F64(100.5) + le::F64(200.25) + le::F64(4) + le::U8(2) +
           le::U8(1) + le::Fill(6, 0xff) + le::F64(150.75) + le::F64(3.5);
}
const std::string kTxClassification = Classification(0xA1, 0xA2, 0xA3, 0xA4);
// The v0 body as written back. The classification is reordered to category 9, family 7, payee 0xA3
// and project 0. The current block follows, with the default time and zero reserved bytes.
const std::string kTxV0Written = Classification(9, 7, 0xA3, 0) + TransactionBlock(kNowMs, false);

// Name, comment and files ids, the date, a reserved flag with three zero bytes, the second date,
// task 1, status, priority and one zero byte: 40 bytes. The defaults 0 and 4 read as esFailed and
// epVeryHigh, per the "event" case.
std::string EventBlock(uint8_t status = 0, uint8_t priority = 4, uint64_t files = 0xC7)
{
    return le::U64(0xC5) + le::U64(0xC6) + le::U64(files) + le::I32(19810) + le::U8(0) + le::Zeros(3) +
           le::I32(19810) + le::U8(1) + le::U8(status) + le::U8(priority) + le::Zeros(1);
}
// The oldest event body: name and comment ids, three classification ids inline, the date, four
// ignored bytes, a done byte and seven ignored bytes, 56 in all. A done byte of 1 reads as
// esCompleted and 0 as esInProgress. Priority becomes epMedium, and the files id and project
// become 0.
std::string EventV0(uint8_t done)
{
    return le::U64(0xC5) + le::U64(0xC6) + le::U64(0xC1) + le::U64(0xC2) + le::U64(0xC3) + le::I32(19810) +
           le::Fill(4, 0xff) + le::U8(done) + le::Fill(7, 0xff);
}
const std::string kEventClassification = Classification(0xC1, 0xC2, 0xC3, 0xC4);

// Name, comment and currency ids, amount 500 and the period kind (3 reads as bpMonth). Then come
// three groups of byte, byte, 16-bit and 32-bit values: hasStart and marker with the start day,
// hasEnd with the end day, accumulate with reserved88. Eight flag bytes and a 32-bit reserved
// value close the block.
std::string BudgetBlock(uint8_t hasStart, uint8_t marker, uint8_t hasEnd, int32_t kind = 3)
{
    return le::U64(0xD5) + le::U64(0xD6) + le::U64(0xD7) + le::F64(500) + le::I32(kind) + le::U8(hasStart) +
           le::U8(marker) + le::U16(0x0102) + le::I32(19700) + le::U8(hasEnd) + le::U8(3) + le::U16(0x0405) +
           le::I32(19900) + le::U8(1) + le::U8(6) + le::U16(0x0708) + le::U32(0x090a0b0c) +
           "01 00 01 00 0d 00 01 01 " + le::U32(0x0e0f1011);
}
const std::string kBudgetClassification = Classification(0xD1, 0xD2, 0xD3, 0xD4);

// Five ids, borrow 0 with reserved73 1, reserved74 and reserved76, then amount 1000 and total
// 1100. The reserved flag 1 follows with reserved97, reserved98 and reserved100, then interest 10
// and period 24. Last come interestOnce 0, fixedPayments 1, reserved118, and the loan and
// repayment dates.
std::string LoanBlock()
{
    return le::U64(0xE5) + le::U64(0xE6) + le::U64(0xE7) + le::U64(0xE8) + le::U64(0xE9) + le::U8(0) + le::U8(1) +
           le::U16(0x0203) + le::U32(0x04050607) + le::F64(1000) + le::F64(1100) + le::U8(1) + le::U8(8) +
           le::U16(0x090a) + le::U32(0x0b0c0d0e) + le::F64(10) + le::I32(24) + le::U8(0) + le::U8(1) +
           le::U16(0x0f10) + le::I32(19700) + le::I32(19900);
}
// What an older loan layout is written back as: the reserved fields it lacked are 0
// and the reserved flag is 1.
std::string LoanBlockFromOld()
{
    // Byte for byte the same length as LoanBlock, so an old loan is written back at the class's
    // current size.
    return le::U64(0xE5) + le::U64(0xE6) + le::U64(0xE7) + le::U64(0xE8) + le::U64(0xE9) + le::U8(0) + le::Zeros(7) +
           le::F64(1000) + le::F64(1100) + le::U8(1) + le::Zeros(7) + le::F64(10) + le::I32(24) + le::U8(0) +
           le::U8(1) + le::Zeros(2) + le::I32(19700) + le::I32(19900);
}
// The tail that loans v0 and v1 share after their ids: borrow, seven ignored bytes, amount, total,
// interest rate and period. The two flag bytes, two ignored bytes and the dates follow. There is
// no byte for the reserved flag, and none of the reserved fields between the total and the
// interest rate.
std::string LoanOldTail()
{
    return le::U8(0) + le::Fill(7, 0xff) + le::F64(1000) + le::F64(1100) + le::F64(10) + le::I32(24) + le::U8(0) +
           le::U8(1) + le::Fill(2, 0xff) + le::I32(19700) + le::I32(19900);
}

// ---- Field checks ----

void CheckClassification(const TTaggedEntry& t, uint64_t category, uint64_t family, uint64_t payee, uint64_t project)
{
    EXPECT_EQ(t.categoryId, category);
    EXPECT_EQ(t.familyMemberId, family);
    EXPECT_EQ(t.payeeId, payee);
    EXPECT_EQ(t.projectId, project);
}

// The time and reserved parameters let this one check cover old layouts, which read the default
// time and zero reserved fields.
void CheckTransactionBlock(const TTransaction& t, uint32_t time, bool reserved)
{
    EXPECT_EQ(t.sourceAccountId, 0xA5u);
    EXPECT_EQ(t.targetAccountId, 0xA6u);
    EXPECT_EQ(t.parentId, 0xA7u);
    EXPECT_EQ(t.loanId, 0xA8u);
    EXPECT_EQ(t.descriptionId, 0xA9u);
    EXPECT_EQ(t.commentId, 0xAAu);
    EXPECT_EQ(t.customText1Id, 0xABu);
    EXPECT_EQ(t.customText3Id, 0xACu);
    EXPECT_EQ(t.currencyId, 0xADu);
    EXPECT_EQ(t.filesId, 0xAEu);
    EXPECT_EQ(t.date, 19800);
    EXPECT_EQ(t.timeOfDay, time);
    EXPECT_EQ(t.sourceAmount, 100.5);
    EXPECT_EQ(t.targetAmount, 200.25);
    EXPECT_EQ(t.quantity, 4.0);
    EXPECT_EQ(t.status, 2);
    EXPECT_EQ(t.customCheck, 1);
    EXPECT_EQ(t.reserved146, reserved ? 0x11 : 0);
    EXPECT_EQ(t.reserved147, reserved ? 0x12 : 0);
    EXPECT_EQ(t.reserved148, reserved ? 0x13141516u : 0u);
    EXPECT_EQ(t.currencyAmount, 150.75);
    EXPECT_EQ(t.tax, 3.5);
}

// Expected values of the Rule() bytes; only virtualFlag differs between layouts.
void CheckRule(const TScheduleRule& r, uint8_t virtualFlag)
{
    EXPECT_EQ(r.kind, srWeekly);
    EXPECT_EQ(r.startDay, 19700);
    EXPECT_EQ(r.endDay, 19900);
    EXPECT_EQ(r.hasEnd, 1);
    EXPECT_EQ(r.intervalOrDay, 14);
    EXPECT_EQ(r.weekdays, (std::array<uint8_t, 7>{1, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(r.weekSelector, wsEvenWeeks);
    EXPECT_EQ(r.months, (std::array<uint8_t, 12>{1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(r.virtualFlag, virtualFlag);
}

void CheckEventBlock(const TEvent& e, uint8_t status, uint8_t priority, uint64_t files)
{
    EXPECT_EQ(e.nameId, 0xC5u);
    EXPECT_EQ(e.commentId, 0xC6u);
    EXPECT_EQ(e.filesId, files);
    EXPECT_EQ(e.date, 19810);
    EXPECT_EQ(e.reservedFlag, 0);
    EXPECT_EQ(e.secondDate, 19810);
    EXPECT_EQ(e.task, 1);
    EXPECT_EQ(e.status, status);
    EXPECT_EQ(e.priority, priority);
}

// hasStart and hasEnd vary because a budget without the dates marker drops its dates. reserved is
// false for v0, whose bytes there were 0xff. periodDatesMarker is expected as 1 after every read,
// and reserved88 in every layout, because v0 carries it too.
void CheckBudget(const TBudget& b, uint8_t hasStart, uint8_t hasEnd, bool reserved)
{
    EXPECT_EQ(b.nameId, 0xD5u);
    EXPECT_EQ(b.commentId, 0xD6u);
    EXPECT_EQ(b.currencyId, 0xD7u);
    EXPECT_EQ(b.amount, 500.0);
    EXPECT_EQ(b.periodKind, bpMonth);
    EXPECT_EQ(b.hasStart, hasStart);
    EXPECT_EQ(b.periodDatesMarker, 1);
    EXPECT_EQ(b.startDay, 19700);
    EXPECT_EQ(b.hasEnd, hasEnd);
    EXPECT_EQ(b.endDay, 19900);
    EXPECT_EQ(b.accumulate, 1);
    EXPECT_EQ(b.reserved70, reserved ? 0x0102 : 0);
    EXPECT_EQ(b.reserved77, reserved ? 3 : 0);
    EXPECT_EQ(b.reserved78, reserved ? 0x0405 : 0);
    EXPECT_EQ(b.reserved85, reserved ? 6 : 0);
    EXPECT_EQ(b.reserved86, reserved ? 0x0708 : 0);
    EXPECT_EQ(b.reserved88, 0x090a0b0cu);
    EXPECT_EQ(b.countIncomes, 1);
    EXPECT_EQ(b.countExpenses, 0);
    EXPECT_EQ(b.includeTransfers, 1);
    EXPECT_EQ(b.includeLoans, 0);
    EXPECT_EQ(b.reserved96, 0x0d);
    EXPECT_EQ(b.excludeUncleared, 0);
    EXPECT_EQ(b.includeCustom, 1);
    EXPECT_EQ(b.excludeCustom, 1);
    EXPECT_EQ(b.reserved100, reserved ? 0x0e0f1011u : 0u);
}

// reserved is false for the v0 and v1 layouts, which lack those fields; reservedFlag is expected
// as 1 in every layout.
void CheckLoan(const TLoan& l, bool reserved)
{
    EXPECT_EQ(l.nameId, 0xE5u);
    EXPECT_EQ(l.commentId, 0xE6u);
    EXPECT_EQ(l.accountId, 0xE7u);
    EXPECT_EQ(l.currencyId, 0xE8u);
    EXPECT_EQ(l.openingTransactionId, 0xE9u);
    EXPECT_EQ(l.borrow, 0);
    EXPECT_EQ(l.reserved73, reserved ? 1 : 0);
    EXPECT_EQ(l.reserved74, reserved ? 0x0203 : 0);
    EXPECT_EQ(l.reserved76, reserved ? 0x04050607u : 0u);
    EXPECT_EQ(l.amount, 1000.0);
    EXPECT_EQ(l.totalToRepay, 1100.0);
    EXPECT_EQ(l.reservedFlag, 1);
    EXPECT_EQ(l.reserved97, reserved ? 8 : 0);
    EXPECT_EQ(l.reserved98, reserved ? 0x090a : 0);
    EXPECT_EQ(l.reserved100, reserved ? 0x0b0c0d0eu : 0u);
    EXPECT_EQ(l.interestRate, 10.0);
    EXPECT_EQ(l.period, 24);
    EXPECT_EQ(l.interestOnce, 0);
    EXPECT_EQ(l.fixedPayments, 1);
    EXPECT_EQ(l.reserved118, reserved ? 0x0f10 : 0);
    EXPECT_EQ(l.date, 19700);
    EXPECT_EQ(l.repaymentDate, 19900);
}

// ---- The table ----

struct LayoutCase {
    // One row of the table: a class, the version handed to ReadBody, the body as hex, a check of
    // the fields read, and the expected written form.
    const char* name;
    uint32_t classCode;
    // For text entries the rows use the version as the character count: 3 for "abc", 0 for the
    // empty text.
    uint32_t version;
    std::string hex;
    // Null: the body is refused.
    std::function<void(const TBaseEntry&)> check;
    // The body written back in the current version; empty: byte for byte the read one.
    std::string written;
};

const LayoutCase kRefused{};

// Builds the table. Each class has its current layout with a distinct value in every field, and
// each older layout comes with the body it is written back as. The version after the current one
// must be refused.
std::vector<LayoutCase> Cases()
{
    // Symbol and name ids, reserved16, then symbolPosition 1, decimals 4, shown 0, reserved23 and
    // autoUpdate 1. The three code bytes, which read back as "EUR", and reserved28 follow: 32
    // bytes.
    const std::string currency = le::U64(0x11) + le::U64(0x12) + le::U32(0x13) + "01 04 00 17 01 " + "45 55 52 " +
                                 le::U32(0x1c);
    // The icon is a parameter because v0 renumbers it: an icon of 5 read as v0 comes out as 606,
    // with reserved36 cleared to 0.
    const auto account = [](int32_t icon) {
        return le::U64(0x21) + le::U64(0x22) + le::U64(0x23) + le::U64(0x24) + le::I32(icon) + le::U32(0x26) +
               le::F64(1234.5) + le::U32(0x28) + le::U8(0) + "01 02 03 ";
    };
    // For account groups, v0 turns icon 7 into 608 and clears the reserved value.
    const auto accGroup = [](int32_t icon, uint32_t reserved) {
        return le::U64(0x31) + le::U64(0x32) + le::U64(0x33) + le::U64(0x34) + le::I32(icon) + le::U32(reserved);
    };
    const std::string category = le::U64(0x41) + le::U64(0x42) + le::U64(dkExpense) + le::I32(12) + le::U32(0x45);
    const std::string exRate = le::U64(0x51) + le::U64(0x52) + le::F64(1.25) + le::I32(19723) + le::U32(0x55);
    const std::string tag = le::U64(0x61) + le::U64(0x62);
    const auto user = [](uint8_t padding) {
        return le::U64(0x71) + le::U64(0x72) + le::U64(0x73) + le::U64(0x74) + le::U8(0x75) + le::Fill(3, padding) +
               le::I32(9) + le::U64(0x77) + le::U64(0x78) + le::I32(19000) + le::I32(19100);
    };
    const auto sortOrder = [](uint8_t padding) {
        // Position 0xFFFFFFF0 checks that a large unsigned value passes through unchanged. The
        // padding argument shows that padding is written back as zeros.
        return le::U64(5) + le::U64(0x82) + le::U32(0xFFFFFFF0) + le::U8(0) + le::Fill(3, padding);
    };
    // Mode 1 reads as bfExclude. The six reserved bytes carry 1 to 6, so their order is checked.
    const std::string filter = le::U64(0x91) + le::U64(0x92) + le::U8(1) + le::U8(bfTag) + "01 02 03 04 05 06 ";
    // Date and time, five ids, custom check, seven reserved bytes, the files id, status 0 (read as
    // tsUncleared), three reserved bytes and a 32-bit reserved value: 72 bytes.
    const std::string split = le::I32(19800) + le::U32(1000) + le::U64(0xB1) + le::U64(0xB2) + le::U64(0xB3) +
                              le::U64(0xB4) + le::U64(0xB5) + le::U8(1) + "01 02 03 04 05 06 07 " + le::U64(0xB6) +
                              le::U8(0) + "08 09 0a " + le::U32(0x0b0c0d0e);

    const auto checkCurrency = [](const TBaseEntry& e) {
        const auto& c = As<TCurrency>(e);
        EXPECT_EQ(c.symbolId, 0x11u);
        EXPECT_EQ(c.nameId, 0x12u);
        EXPECT_EQ(c.reserved16, 0x13u);
        EXPECT_EQ(c.symbolPosition, 1);
        EXPECT_EQ(c.decimals, 4);
        EXPECT_EQ(c.shown, 0);
        EXPECT_EQ(c.reserved23, 0x17);
        EXPECT_EQ(c.autoUpdate, 1);
        EXPECT_EQ(c.GetCode(), u"EUR");
        EXPECT_EQ(c.reserved28, 0x1cu);
    };
    // Returns a checker bound to one icon and one reserved value, so the current and v0 rows share
    // one field list.
    const auto checkAccount = [](int32_t icon, uint32_t reserved) {
        return [=](const TBaseEntry& e) {
            const auto& a = As<TAccount>(e);
            EXPECT_EQ(a.nameId, 0x21u);
            EXPECT_EQ(a.commentId, 0x22u);
            EXPECT_EQ(a.currencyId, 0x23u);
            EXPECT_EQ(a.groupId, 0x24u);
            EXPECT_EQ(a.icon, icon);
            EXPECT_EQ(a.reserved36, reserved);
            EXPECT_EQ(a.initialBalance, 1234.5);
            EXPECT_EQ(a.lastReconciliation.value, 0x28);
            EXPECT_EQ(a.shown, 0);
            EXPECT_EQ(a.reserved53, (std::array<uint8_t, 3>{1, 2, 3}));
        };
    };
    const auto checkAccGroup = [](int32_t icon, uint32_t reserved) {
        return [=](const TBaseEntry& e) {
            const auto& g = As<TAccGroup>(e);
            EXPECT_EQ(g.reserved0, 0x31u);
            EXPECT_EQ(g.nameId, 0x32u);
            EXPECT_EQ(g.commentId, 0x33u);
            EXPECT_EQ(g.currencyId, 0x34u);
            EXPECT_EQ(g.icon, icon);
            EXPECT_EQ(g.reserved36, reserved);
        };
    };
    const auto checkUser = [](const TBaseEntry& e) {
        const auto& u = As<TUser>(e);
        EXPECT_EQ(u.nameId, 0x71u);
        EXPECT_EQ(u.commentId, 0x72u);
        EXPECT_EQ(u.passwordId, 0x73u);
        EXPECT_EQ(u.passwordHintId, 0x74u);
        EXPECT_EQ(u.reserved32, 0x75);
        EXPECT_EQ(u.icon, 9);
        EXPECT_EQ(u.defaultCurrencyId, 0x77u);
        EXPECT_EQ(u.focusedAccountId, 0x78u);
        EXPECT_EQ(u.periodFrom, 19000);
        EXPECT_EQ(u.periodTo, 19100);
    };
    const auto checkSortOrder = [](const TBaseEntry& e) {
        const auto& s = As<TSortOrder>(e);
        EXPECT_EQ(s.userId, 5u);
        EXPECT_EQ(s.entryId, 0x82u);
        EXPECT_EQ(s.position, 0xFFFFFFF0u);
        EXPECT_EQ(s.expanded, 0);
        EXPECT_EQ(s.GetLinkedId(), 0x82u);
    };
    const auto checkTransaction = [](const TBaseEntry& e) {
        const auto& t = As<TTransaction>(e);
        CheckClassification(t.tags, 0xA1, 0xA2, 0xA3, 0xA4);
        CheckTransactionBlock(t, 45000000, true);
    };
    const auto checkTransactionV0 = [](const TBaseEntry& e) {
        const auto& t = As<TTransaction>(e);
        CheckClassification(t.tags, 9, 7, 0xA3, 0);
        CheckTransactionBlock(t, kNowMs, false);
    };
    // v0 selects the expectations of the oldest transaction block, with its reordered
    // classification and default time.
    const auto checkScheduled = [](uint8_t virtualFlag, bool v0) {
        return [=](const TBaseEntry& e) {
            const auto& s = As<TScheduledTransaction>(e);
            CheckRule(s.rule, virtualFlag);
            if (v0) {
                CheckClassification(s.tags, 9, 7, 0xA3, 0);
                CheckTransactionBlock(s, kNowMs, false);
            } else {
                CheckClassification(s.tags, 0xA1, 0xA2, 0xA3, 0xA4);
                CheckTransactionBlock(s, 45000000, true);
            }
        };
    };
    // project is 0 for v0 events, which have no project id.
    const auto checkEvent = [](uint8_t status, uint8_t priority, uint64_t files, uint64_t project) {
        return [=](const TBaseEntry& e) {
            const auto& ev = As<TEvent>(e);
            CheckClassification(ev.tags, 0xC1, 0xC2, 0xC3, project);
            CheckEventBlock(ev, status, priority, files);
        };
    };
    const auto checkScheduledEvent = [](uint8_t virtualFlag) {
        return [=](const TBaseEntry& e) {
            const auto& s = As<TScheduledEvent>(e);
            CheckRule(s.rule, virtualFlag);
            CheckClassification(s.tags, 0xC1, 0xC2, 0xC3, 0xC4);
            CheckEventBlock(s, 0, 4, 0xC7);
        };
    };
    const auto checkBudget = [](uint8_t hasStart, uint8_t hasEnd, bool reserved, uint64_t project) {
        return [=](const TBaseEntry& e) {
            const auto& b = As<TBudget>(e);
            CheckClassification(b.tags, 0xD1, 0xD2, 0xD3, project);
            CheckBudget(b, hasStart, hasEnd, reserved);
        };
    };
    const auto checkLoan = [](bool reserved, uint64_t project) {
        return [=](const TBaseEntry& e) {
            const auto& l = As<TLoan>(e);
            CheckClassification(l.tags, 0xE1, 0xE2, 0xE3, project);
            CheckLoan(l, reserved);
        };
    };
    // The v0 budget: three ids, then category, family and payee inline, amount and kind 3.
    // hasStart, hasEnd and accumulate are each followed by three ignored bytes. It has no marker,
    // so the dates are dropped and checkBudget(0, 0, ...) expects hasStart and hasEnd to be 0.
    const std::string budgetV0 = le::U64(0xD5) + le::U64(0xD6) + le::U64(0xD7) + le::U64(0xD1) + le::U64(0xD2) +
                                 le::U64(0xD3) + le::F64(500) + le::I32(3) + le::U8(1) + le::Fill(3, 0xff) +
                                 le::I32(19700) + le::U8(1) + le::Fill(3, 0xff) + le::I32(19900) + le::U8(1) +
                                 le::Fill(3, 0xff) + le::U32(0x090a0b0c) + "01 00 01 00 0d 00 01 01 " +
                                 le::Fill(4, 0xff);
    // The v0 budget as written back: the classification first with project 0, hasStart 0 with
    // marker 1, hasEnd 0 and accumulate 1. The ignored bytes become zeros.
    const std::string budgetFromV0 = Classification(0xD1, 0xD2, 0xD3, 0) + le::U64(0xD5) + le::U64(0xD6) +
                                     le::U64(0xD7) + le::F64(500) + le::I32(3) + "00 01 00 00 " + le::I32(19700) +
                                     "00 00 00 00 " + le::I32(19900) + "01 00 00 00 " + le::U32(0x090a0b0c) +
                                     "01 00 01 00 0d 00 01 01 " + le::U32(0);
    // Marker 0 with a monthly period: reading sets hasStart and hasEnd to 0 and the marker to 1,
    // and the body is written back that way.
    const std::string budgetMarked0 = kBudgetClassification + BudgetBlock(1, 0, 1);
    std::string budgetMarkedWritten = kBudgetClassification + BudgetBlock(0, 1, 0);

    // Text bodies are UTF-16LE, two bytes per character. Six bytes under a version of 2 are
    // refused rather than cut short.
    return {
        {"text", kStringEntryCode, 3, "61 00 62 00 63 00",
         [](const TBaseEntry& e) { EXPECT_EQ(As<TStringEntry>(e).text, u"abc"); }, ""},
        {"empty text", kStringEntryCode, 0, "", [](const TBaseEntry& e) { EXPECT_EQ(As<TStringEntry>(e).text, u""); },
         ""},
        {"text longer than its length", kStringEntryCode, 2, "61 00 62 00 63 00", nullptr, ""},

        {"currency", kCurrencyCode, 0, currency, checkCurrency, ""},
        {"currency v1", kCurrencyCode, 1, currency, nullptr, ""},

        {"account", kAccountCode, 1, account(-5), checkAccount(-5, 0x26), ""},
        {"account v0 renumbers its icon", kAccountCode, 0, account(5), checkAccount(606, 0),
         le::U64(0x21) + le::U64(0x22) + le::U64(0x23) + le::U64(0x24) + le::I32(606) + le::U32(0) +
             le::F64(1234.5) + le::U32(0x28) + le::U8(0) + "01 02 03 "},
        {"account v2", kAccountCode, 2, account(5), nullptr, ""},

        {"account group", kAccGroupCode, 1, accGroup(7, 0x36), checkAccGroup(7, 0x36), ""},
        {"account group v0 renumbers its icon", kAccGroupCode, 0, accGroup(7, 0x36), checkAccGroup(608, 0),
         accGroup(608, 0)},
        {"account group v2", kAccGroupCode, 2, accGroup(7, 0x36), nullptr, ""},

        {"category", kCategoryCode, 0, category,
         [](const TBaseEntry& e) {
             const auto& c = As<TCategory>(e);
             EXPECT_EQ(c.nameId, 0x41u);
             EXPECT_EQ(c.notesId, 0x42u);
             // The parent is the plain id of the expense root, compared as a 64-bit value.
             EXPECT_EQ(c.parentId, uint64_t(dkExpense));
             EXPECT_EQ(c.icon, 12);
             EXPECT_EQ(c.reserved28, 0x45u);
         },
         ""},
        {"category v1", kCategoryCode, 1, category, nullptr, ""},

        {"exchange rate", kExRateCode, 0, exRate,
         [](const TBaseEntry& e) {
             const auto& r = As<TExRate>(e);
             EXPECT_EQ(r.fromCurrencyId, 0x51u);
             EXPECT_EQ(r.toCurrencyId, 0x52u);
             EXPECT_EQ(r.rate, 1.25);
             EXPECT_EQ(r.date, 19723);
             EXPECT_EQ(r.reserved28, 0x55u);
         },
         ""},
        {"exchange rate v1", kExRateCode, 1, exRate, nullptr, ""},

        {"tag link", kTagCode, 0, tag,
         [](const TBaseEntry& e) {
             const auto& t = As<TTag>(e);
             EXPECT_EQ(t.entryId, 0x61u);
             EXPECT_EQ(t.tagId, 0x62u);
             // A tag link reports the tagged entry as its linked id, where a filter reports its
             // budget and a sort order its entry.
             EXPECT_EQ(t.GetLinkedId(), 0x61u);
         },
         ""},
        {"tag link v1", kTagCode, 1, tag, nullptr, ""},

        {"user", kUserCode, 0, user(0), checkUser, ""},
        {"user padding is not kept", kUserCode, 0, user(0xaa), checkUser, user(0)},
        {"user v1", kUserCode, 1, user(0), nullptr, ""},

        {"sort order", kSortOrderCode, 0, sortOrder(0), checkSortOrder, ""},
        {"sort order padding is not kept", kSortOrderCode, 0, sortOrder(0xaa), checkSortOrder, sortOrder(0)},
        {"sort order v1", kSortOrderCode, 1, sortOrder(0), nullptr, ""},

        {"budget filter", kBudgetFilterCode, 0, filter,
         [](const TBaseEntry& e) {
             const auto& f = As<TBudgetFilter>(e);
             EXPECT_EQ(f.budgetId, 0x91u);
             EXPECT_EQ(f.entryId, 0x92u);
             EXPECT_EQ(f.mode, bfExclude);
             EXPECT_EQ(f.kind, bfTag);
             EXPECT_EQ(f.reserved18, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
             // A filter is linked through its budget, not through the entry it names.
             EXPECT_EQ(f.GetLinkedId(), 0x91u);
         },
         ""},
        {"budget filter v1", kBudgetFilterCode, 1, filter, nullptr, ""},

        {"transaction", kTransactionCode, 1, kTxClassification + TransactionBlock(), checkTransaction, ""},
        {"transaction v0", kTransactionCode, 0, TransactionBlockV0(), checkTransactionV0, kTxV0Written},
        {"transaction v2", kTransactionCode, 2, kTxClassification + TransactionBlock(), nullptr, ""},

        {"split", kSplitCode, 0, split,
         [](const TBaseEntry& e) {
             const auto& s = As<TSplit>(e);
             EXPECT_EQ(s.date, 19800);
             EXPECT_EQ(s.timeOfDay, 1000u);
             EXPECT_EQ(s.accountId, 0xB1u);
             EXPECT_EQ(s.descriptionId, 0xB2u);
             EXPECT_EQ(s.commentId, 0xB3u);
             EXPECT_EQ(s.customText1Id, 0xB4u);
             EXPECT_EQ(s.customText3Id, 0xB5u);
             EXPECT_EQ(s.customCheck, 1);
             EXPECT_EQ(s.reserved49, (std::array<uint8_t, 7>{1, 2, 3, 4, 5, 6, 7}));
             EXPECT_EQ(s.filesId, 0xB6u);
             // A status byte of 0 reads as tsUncleared.
             EXPECT_EQ(s.status, tsUncleared);
             EXPECT_EQ(s.reserved65, (std::array<uint8_t, 3>{8, 9, 10}));
             EXPECT_EQ(s.reserved68, 0x0b0c0d0eu);
         },
         ""},
        {"split v1", kSplitCode, 1, split, nullptr, ""},

        {"scheduled transaction", kScheduledTransactionCode, 2, Rule(false) + kTxClassification + TransactionBlock(),
         checkScheduled(1, false), ""},
        {"scheduled transaction rule padding is not kept", kScheduledTransactionCode, 2,
         Rule(false, 1, 0xee) + kTxClassification + TransactionBlock(), checkScheduled(1, false),
         RuleWritten(1) + kTxClassification + TransactionBlock()},
        {"scheduled transaction v1", kScheduledTransactionCode, 1, Rule(true, 0, 0xee) + kTxClassification + TransactionBlock(),
         checkScheduled(0, false), RuleWritten(0) + kTxClassification + TransactionBlock()},
        {"scheduled transaction v0", kScheduledTransactionCode, 0, Rule(true) + TransactionBlockV0(),
         checkScheduled(0, true), RuleWritten(0) + kTxV0Written},
        {"scheduled transaction v3", kScheduledTransactionCode, 3, Rule(false) + kTxClassification + TransactionBlock(),
         nullptr, ""},

        {"event", kEventCode, 1, kEventClassification + EventBlock(), checkEvent(esFailed, epVeryHigh, 0xC7, 0xC4), ""},
        {"event v0 done", kEventCode, 0, EventV0(1), checkEvent(esCompleted, epMedium, 0, 0),
         Classification(0xC1, 0xC2, 0xC3, 0) + EventBlock(esCompleted, epMedium, 0)},
        {"event v0 open", kEventCode, 0, EventV0(0), checkEvent(esInProgress, epMedium, 0, 0),
         Classification(0xC1, 0xC2, 0xC3, 0) + EventBlock(esInProgress, epMedium, 0)},
        {"event v2", kEventCode, 2, kEventClassification + EventBlock(), nullptr, ""},

        {"scheduled event", kScheduledEventCode, 1, Rule(false) + kEventClassification + EventBlock(),
         checkScheduledEvent(1), ""},
        {"scheduled event v0", kScheduledEventCode, 0, Rule(true) + kEventClassification + EventBlock(),
         checkScheduledEvent(0), RuleWritten(0) + kEventClassification + EventBlock()},
        {"scheduled event v2", kScheduledEventCode, 2, Rule(false) + kEventClassification + EventBlock(), nullptr, ""},

        {"budget", kBudgetCode, 1, kBudgetClassification + BudgetBlock(1, 1, 1), checkBudget(1, 1, true, 0xD4), ""},
        {"budget without marker drops its dates", kBudgetCode, 1, budgetMarked0, checkBudget(0, 0, true, 0xD4),
         budgetMarkedWritten},
        {"budget without marker and period keeps its dates", kBudgetCode, 1,
         kBudgetClassification + BudgetBlock(1, 0, 1, bpNone),
         [](const TBaseEntry& e) {
             // With no period the dates are kept even without the marker; the marker is set to 1
             // when written back.
             const auto& b = As<TBudget>(e);
             EXPECT_EQ(b.hasStart, 1);
             EXPECT_EQ(b.hasEnd, 1);
             EXPECT_EQ(b.periodDatesMarker, 1);
         },
         kBudgetClassification + BudgetBlock(1, 1, 1, bpNone)},
        {"budget v0", kBudgetCode, 0, budgetV0, checkBudget(0, 0, false, 0), budgetFromV0},
        {"budget v2", kBudgetCode, 2, kBudgetClassification + BudgetBlock(1, 1, 1), nullptr, ""},

        {"loan", kLoanCode, 2, Classification(0xE1, 0xE2, 0xE3, 0xE4) + LoanBlock(), checkLoan(true, 0xE4), ""},
        {"loan v1", kLoanCode, 1,
         Classification(0xE1, 0xE2, 0xE3, 0xE4) + le::U64(0xE5) + le::U64(0xE6) + le::U64(0xE7) + le::U64(0xE8) +
             le::U64(0xE9) + LoanOldTail(),
         checkLoan(false, 0xE4), Classification(0xE1, 0xE2, 0xE3, 0xE4) + LoanBlockFromOld()},
        {"loan v0", kLoanCode, 0,
         le::U64(0xE5) + le::U64(0xE6) + le::U64(0xE7) + le::U64(0xE8) + le::U64(0xE1) + le::U64(0xE2) +
             le::U64(0xE3) + le::U64(0xE9) + LoanOldTail(),
         checkLoan(false, 0), Classification(0xE1, 0xE2, 0xE3, 0) + LoanBlockFromOld()},
        {"loan v3", kLoanCode, 3, Classification(0xE1, 0xE2, 0xE3, 0xE4) + LoanBlock(), nullptr, ""},
    };
}

// Fixture whose pinned clock makes old layouts read the default time kNowMs. db serves only to
// create empty entries by class code.
class EntityLayout : public ::testing::Test {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10, 0, 0};
    TKelboDB db;

    // Creates an empty entry of the row's class and reads the body with the row's version. The
    // result goes out through ok, so the object can still be inspected after a refused read.
    std::unique_ptr<TBaseEntry> Read(const LayoutCase& c, const std::vector<uint8_t>& bytes, bool& ok)
    {
        std::unique_ptr<TBaseEntry> e = db.CreateEntry(c.classCode);
        ByteInput in(bytes.data(), bytes.size());
        ok = e->ReadBody(in, c.version);
        return e;
    }

    // Writes only the body into a memory stream and returns it as hex for comparison.
    static std::string Written(TBaseEntry& e)
    {
        OutputStream out;
        out.OpenMemory();
        EXPECT_TRUE(e.WriteBody(out));
        // The cast relies on OpenMemory leaving an rtl::TMemoryStream behind the output stream.
        return ToHex(static_cast<rtl::TMemoryStream*>(out.GetStream())->Data());
    }
};

} // namespace

TEST_F(EntityLayout, EveryClassAndLayout)
{
    for (const LayoutCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = FromHex(c.hex);
        bool ok = false;
        std::unique_ptr<TBaseEntry> e = Read(c, bytes, ok);
        // A null check marks a row whose body must be refused; nothing is written for it.
        if (!c.check) {
            EXPECT_FALSE(ok) << "refused";
            continue;
        }
        ASSERT_TRUE(ok);
        c.check(*e);
        // An older layout is written back in the current version, with the class's
        // own size.
        const std::string expected = ToHex(FromHex(c.written.empty() ? c.hex : c.written));
        EXPECT_EQ(Written(*e), expected);
        // Text entries are left out because their version follows the text length rather than one
        // number per class.
        if (c.classCode != kStringEntryCode) {
            auto fresh = db.CreateEntry(c.classCode);
            EXPECT_EQ(e->BodyVersion(), fresh->BodyVersion());
            // BodySize must equal the number of bytes WriteBody emits.
            EXPECT_EQ(FromHex(expected).size(), e->BodySize());
        }
    }
}

// Every readable body with its last byte removed must be refused. The refused read must also leave
// the object as CreateEntry made it, judged by writing both objects.
TEST_F(EntityLayout, ShortBodiesAreRefusedAndLeaveTheObjectAlone)
{
    for (const LayoutCase& c : Cases()) {
        if (!c.check)
            continue;
        std::vector<uint8_t> bytes = FromHex(c.hex);
        // The empty text has no byte to remove.
        if (bytes.empty())
            continue;
        SCOPED_TRACE(c.name);
        bytes.pop_back();
        bool ok = true;
        std::unique_ptr<TBaseEntry> e = Read(c, bytes, ok);
        EXPECT_FALSE(ok);
        const std::string untouched = Written(*db.CreateEntry(c.classCode));
        EXPECT_EQ(Written(*e), untouched);
    }
}

// Only current-layout rows, whose bodies are written back unchanged. Header and body together must
// then survive a write, a read and a second write.
TEST_F(EntityLayout, CurrentVersionRoundTripsThroughARecordByteForByte)
{
    for (const LayoutCase& c : Cases()) {
        if (!c.check || !c.written.empty())
            continue;
        SCOPED_TRACE(c.name);
        bool ok = false;
        std::unique_ptr<TBaseEntry> e = Read(c, FromHex(c.hex), ok);
        ASSERT_TRUE(ok);
        // Header values distinct from any default, so each is checked across the trip.
        e->SetId(0x1122334455667788ull);
        e->SetStamp(99);
        e->SetAccess(1, 0, 7);

        OutputStream out;
        out.OpenMemory();
        ASSERT_TRUE(e->WriteHeader(out));
        ASSERT_TRUE(e->WriteBody(out));
        const std::vector<uint8_t> record = static_cast<rtl::TMemoryStream*>(out.GetStream())->Data();

        ByteInput in(record.data(), record.size());
        THeader h;
        ASSERT_TRUE(h.Read(in));
        EXPECT_EQ(h.classCode, c.classCode);
        EXPECT_EQ(h.bodyVersion, c.version);
        // bodySize must cover exactly the bytes after the fixed-size header.
        ASSERT_EQ(h.bodySize, record.size() - THeader::kSize);
        std::unique_ptr<TBaseEntry> back = db.CreateEntry(h.classCode);
        ByteInput body(record.data() + THeader::kSize, h.bodySize);
        ASSERT_TRUE(back->ReadBody(body, h.bodyVersion));
        back->SetId(h.id);
        back->SetStamp(h.stamp);
        back->SetAccess(h.readOnly, h.hidden, h.owner);

        OutputStream again;
        again.OpenMemory();
        back->WriteHeader(again);
        back->WriteBody(again);
        // Writing the reread object again must reproduce the first record exactly.
        EXPECT_EQ(ToHex(static_cast<rtl::TMemoryStream*>(again.GetStream())->Data()), ToHex(record));
    }
}
