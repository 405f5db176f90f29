/*
 * Serializes transactions, their shared transaction block and split headers, and merges concurrent
 * edits of a split. A transaction's body is its 32-byte tag block followed by the 136-byte
 * transaction block, 168 bytes in all; version 0 bodies are read through an older 160-byte layout
 * that also fills three of the tag ids. A split's body holds its own fields and text ids, while
 * its lines are transactions kept only in memory and merged line by line by id. Both kinds split
 * off their texts through Texts() in the order description, comment, the two custom texts, files.
 */
#include "model/Transactions.h"
#include "model/StoredParts.h"

#include <algorithm>

namespace kelbo {

// ---- Stored block ----

void TTransactionBlock::WriteBlock(BodyWriter& w) const
{
    // The amounts, price and quantity, tax and the second currency's amount are worked
    // out from one another in the editors: they merge as one.
    w.U64(sourceAccountId).U64(targetAccountId).U64(parentId).U64(loanId);
    w.U64(descriptionId).U64(commentId).U64(customText1Id).U64(customText3Id);
    // currencyId sits inside the amounts group, with currencyAmount, the amount it is the currency
    // of.
    w.Linked(lgAmounts).U64(currencyId).Linked(lgAlone).U64(filesId).Date(date).U32(timeOfDay);
    w.Linked(lgAmounts).F64(sourceAmount).F64(targetAmount).F64(quantity).Linked(lgAlone);
    // The reserved fields are read and written back unchanged, so their bytes survive a load and a
    // save.
    w.U8(status).U8(customCheck).U8(reserved146).U8(reserved147).U32(reserved148);
    w.Linked(lgAmounts).F64(currencyAmount).F64(tax).Linked(lgAlone);
}

void TTransactionBlock::ReadBlock(BodyReader& r)
{
    // The same order as WriteBlock; moving a field in one needs the same move in the other.
    sourceAccountId = r.U64();
    targetAccountId = r.U64();
    parentId = r.U64();
    loanId = r.U64();
    descriptionId = r.U64();
    commentId = r.U64();
    customText1Id = r.U64();
    customText3Id = r.U64();
    currencyId = r.U64();
    filesId = r.U64();
    date = r.Date();
    timeOfDay = r.U32();
    sourceAmount = r.F64();
    targetAmount = r.F64();
    quantity = r.F64();
    status = r.U8();
    customCheck = r.U8();
    reserved146 = r.U8();
    reserved147 = r.U8();
    reserved148 = r.U32();
    currencyAmount = r.F64();
    tax = r.F64();
}

void TTransactionBlock::ReadVersion0Block(BodyReader& r, TTaggedEntry& tags)
{
    sourceAccountId = r.U64();
    targetAccountId = r.U64();
    parentId = r.U64();
    loanId = r.U64();
    // Family member comes before category here, and no project id is read, so projectId keeps
    // whatever value it had.
    tags.familyMemberId = r.U64();
    tags.categoryId = r.U64();
    tags.payeeId = r.U64();
    descriptionId = r.U64();
    commentId = r.U64();
    customText1Id = r.U64();
    customText3Id = r.U64();
    currencyId = r.U64();
    filesId = r.U64();
    date = r.Date();
    // Where timeOfDay now lies; timeOfDay keeps whatever value it had.
    r.Skip(4);
    sourceAmount = r.F64();
    targetAmount = r.F64();
    quantity = r.F64();
    status = r.U8();
    customCheck = r.U8();
    // The bytes the reserved fields now occupy; those fields keep their values.
    r.Skip(6);
    currencyAmount = r.F64();
    tax = r.F64();
}

// ---- Transaction ----

TTransaction::TTransaction() : TTransaction(kTransactionCode, kVersion, kBodySize) {}

TTransaction::TTransaction(uint32_t classCode, uint32_t version, uint32_t bodySize)
    : TClassifiedEntry(classCode, version, bodySize)
{
    // So every new transaction starts dated now, with default amounts and status.
    InitFields();
}

void TTransaction::InitFields()
{
    tags.ClearIds();
    // The cast picks the block base alone, so the entity's id, class and the other base fields
    // stay.
    static_cast<TTransactionBlock&>(*this) = TTransactionBlock();
    // A fresh block's date is replaced by today.
    date = ADate::Today();
    timeOfDay = ADate::NowMsOfDay();
    displayAmount = 0.0;
    runningBalance = 0.0;
    occurrence = 0;
    scheduledId = 0;
    virtualFlag = 0;
    progressRatio = 0.0;
    progressRemainder = 0.0;
    importKeep = 0;
}

TTextFieldList TTransaction::Texts()
{
    // This order is the store and load order, and five is the most a TTextFieldList holds.
    return {{&descriptionId, &description}, {&commentId, &comment}, {&customText1Id, &customText1},
            {&customText3Id, &customText3}, {&filesId, &files}};
}

bool TTransaction::WriteBody(IOutputStream& out)
{
    BodyWriter w(kBodySize);
    // The tag block goes first, so its 32 bytes come before the 136 of the transaction block (168,
    // kBodySize).
    tags.WriteBlock(w);
    WriteBlock(w);
    return w.WriteTo(out);
}

bool TTransaction::ReadBody(IInputStream& in, uint32_t version)
{
    // The current layout.
    if (version == kVersion) {
        BodyReader r(in, kBodySize);
        if (!r.Ok())
            return false;
        tags.ReadBlock(r);
        ReadBlock(r);
        return true;
    }
    // The oldest layout; a read of it leaves projectId and timeOfDay as they were.
    if (version == 0) {
        BodyReader r(in, kVersion0Size);
        if (!r.Ok())
            return false;
        ReadVersion0Block(r, tags);
        return true;
    }
    // Any other version is rejected.
    return false;
}

double TTransaction::GetPrice() const
{
    // Divides the amount on the account side: with no source account (an income) the target amount
    // is used, so 100 over quantity 4 gives 25. With zero or a negative quantity the source amount
    // is returned as it is.
    if (quantity > 0)
        return (sourceAccountId == 0 ? targetAmount : sourceAmount) / quantity;
    return sourceAmount;
}

void TTransaction::AssignContent(const TTransaction& from)
{
    // Copies the text ids with the block, but not the entity's own id.
    static_cast<TTransactionBlock&>(*this) = from;
    tags.AssignFrom(from.tags);
    description = from.description;
    comment = from.comment;
    customText1 = from.customText1;
    customText3 = from.customText3;
    files = from.files;
}

// ---- Split ----

TSplit::TSplit() : TEntryWithTexts(kSplitCode, kVersion, kBodySize)
{
    // A new split is dated now, like a new transaction.
    date = ADate::Today();
    timeOfDay = ADate::NowMsOfDay();
}

bool TSplit::WriteBody(IOutputStream& out)
{
    BodyWriter w(kBodySize);
    // Date, time, account, four text ids, then customCheck with seven reserved bytes, filesId, and
    // status with three reserved bytes and a 32-bit reserved field: 72 bytes in all, kBodySize.
    w.Date(date).U32(timeOfDay).U64(accountId);
    w.U64(descriptionId).U64(commentId).U64(customText1Id).U64(customText3Id);
    w.U8(customCheck).Bytes(reserved49.data(), reserved49.size()).U64(filesId);
    w.U8(status).Bytes(reserved65.data(), reserved65.size()).U32(reserved68);
    return w.WriteTo(out);
}

void TSplit::TakeStoredChanges(const TBaseEntry& loaded, const TBaseEntry& stored)
{
    // The check makes the static_casts below valid.
    if (loaded.ClassCode() != ClassCode() || stored.ClassCode() != ClassCode())
        return;
    TEntryWithTexts::TakeStoredChanges(loaded, stored);
    const auto& was = static_cast<const TSplit&>(loaded);
    const auto& now = static_cast<const TSplit&>(stored);
    // Lines are known by id, counted unchanged when SameContent holds, and otherwise merged field
    // by field.
    const auto id = [](const TTransaction& line) { return line.Id(); };
    const auto same = [](const TTransaction& a, const TTransaction& b) { return SameContent(a, b); };
    const auto take = [](TTransaction& line, const TTransaction& asLoaded, const TTransaction& asStored) {
        line.TakeStoredChanges(asLoaded, asStored);
    };
    lines = TakeStoredParts(was.lines, lines, now.lines, id, same, take);
    // Lines the edit created already have id 0; this also clears any line whose id the stored
    // split no longer holds.
    for (TTransaction& line : lines)
        if (std::none_of(now.lines.begin(), now.lines.end(), [&line](const TTransaction& t) { return t.Id() == line.Id(); }))
            line.SetId(0);
}

bool TSplit::ReadBody(IInputStream& in, uint32_t version)
{
    // Only one layout exists.
    if (version != kVersion)
        return false;
    BodyReader r(in, kBodySize);
    // When the reader reports failure, the fields keep their values.
    if (!r.Ok())
        return false;
    date = r.Date();
    timeOfDay = r.U32();
    accountId = r.U64();
    descriptionId = r.U64();
    commentId = r.U64();
    customText1Id = r.U64();
    customText3Id = r.U64();
    customCheck = r.U8();
    r.Bytes(reserved49.data(), reserved49.size());
    filesId = r.U64();
    status = r.U8();
    r.Bytes(reserved65.data(), reserved65.size());
    reserved68 = r.U32();
    return true;
}

} // namespace kelbo
