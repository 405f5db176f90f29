// What the transactions list changes in the database: deleting the selection, bulk
// actions, drops on group rows and the write-back of reconciliation ticks.
//
// Every command passes over, without a word, what the current user may not change:
// an entry whose source or target account is read-only or hidden for the user, or
// whose category, family member, payee or project is read-only for the user (the
// tests with which the transaction editor locks itself). All changes of one command
// form one undo step, and each changed entry is stored under a fresh stamp; the host
// rebuilds the list afterwards (RefreshLater).
#include "model/Schedules.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"
#include "transactions/StoredEntries.h"
#include "transactions/TransactionsFrame.h"

#include <memory>
#include <unordered_set>

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;
using listpanels::TBulkActionValues;
using namespace transactions_detail;

namespace {

// Stores a new object of the entry's class made from the working copy.
template <class T>
uint64_t StoreCopy(TDataBase& db, const T& copy)
{
    std::unique_ptr<kelbo::TBaseEntry> object = std::make_unique<T>(copy);
    return db.StoreEntry(object, kelbo::CurrentStamp());
}

// The codes that transactions, scheduled transactions and splits have alike: the
// favourite mark, the status, the four texts and the access part (the owner only for
// the administrator).
template <class T>
void ApplyToMarksTextsAndAccess(int32_t code, T& entry, const TBulkActionValues& v, bool administrator)
{
    using namespace listpanels;
    switch (code) {
    case baFavourite: entry.customCheck = v.favouriteChecked ? 1 : 0; break;
    case baStatus: entry.status = v.Status(); break;
    case baDescription: entry.description = v.renameText; break;
    case baComment: entry.comment = v.renameText; break;
    case baCustomText1: entry.customText1 = v.renameText; break;
    case baCustomText2: entry.customText3 = v.renameText; break;
    case baReadOnly: entry.SetAccess(v.readOnlyChoice, entry.Hidden(), entry.Owner()); break;
    case baHidden: entry.SetAccess(entry.ReadOnly(), v.hiddenChoice, entry.Owner()); break;
    case baOwner:
        if (administrator)
            entry.SetAccess(entry.ReadOnly(), entry.Hidden(), v.ownerId);
        break;
    default: break;
    }
}

bool CodeReachesWholeSplit(int32_t code)
{
    return code == listpanels::baStatus || code == listpanels::baReadOnly || code == listpanels::baHidden ||
           code == listpanels::baOwner;
}

} // namespace

bool TTransactionsFrame::MayChange(const kelbo::TTransaction& t) const
{
    TDataBase& db = *FDatabase;
    return !db.IsAccountIdReadOnly(t.sourceAccountId) && !db.IsAccountIdReadOnly(t.targetAccountId) &&
           !db.IsAccountIdHidden(t.sourceAccountId) && !db.IsAccountIdHidden(t.targetAccountId) &&
           !db.IsAnyCategoryReadOnly(t.tags);
}

bool TTransactionsFrame::MayChangeSplit(uint64_t splitId) const
{
    TDataBase& db = *FDatabase;
    kelbo::TSplit split;
    if (!LoadSplit(db, splitId, split))
        return false;
    // The split itself, its account and every line the user sees (read-only flags of
    // other users, read-only accounts and directory entries), then hidden accounts.
    if (db.IsTransactionIdReadOnly(splitId) || db.IsAccountIdHidden(split.accountId))
        return false;
    kelbo::TTransactions lines;
    db.GetLinkedTransactions(splitId, lines, false);
    for (const kelbo::TTransaction& line : lines)
        if (!MayChange(line))
            return false;
    return true;
}

// ---- delete -------------------------------------------------------------------------------

void TTransactionsFrame::BtDeleteClick()
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    if (tree.SelectedCount() == 0 || !FDatabase)
        return;
    TDataBase& db = *FDatabase;
    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(tree, nullptr, nodes);
    // A split header stands for its whole split unless the user took one of its lines
    // out of the selection: then it stands for its other lines, each as a row of its
    // own (also a line not selected itself, one that came back with an Undo, say), and
    // the line taken out stays, as the selection's sum shows it.
    std::unordered_set<PVirtualNode> holdingTakenOut;
    for (const PVirtualNode node : tree.TakenOutNodes())
        if (node->Parent)
            holdingTakenOut.insert(node->Parent);
    for (const PVirtualNode header : holdingTakenOut) {
        const VTRow* row = VTGetRow(tree, header);
        if (!row || row->kind != rkSplitHeader || !tree.Selected(header))
            continue;
        for (PVirtualNode line = header->FirstChild; line; line = line->NextSibling)
            if (!tree.Selected(line) && !tree.TakenOut(line))
                nodes.push_back(line);
    }
    kelbo::TLazyUndoStep step(db, kelbo::ukDelete);
    for (PVirtualNode node : nodes) {
        const VTRow* row = VTGetRow(tree, node);
        if (!row)
            continue;
        if (row->kind == rkEntry) {
            kelbo::TTransaction t;
            bool found = false;
            if (row->isOccurrence) {
                kelbo::TScheduledTransaction s;
                if ((found = LoadSchedule(db, row->scheduledId, s)))
                    kelbo::TScheduledTransaction::ToTransaction(s, t, false);
            } else {
                found = LoadTransaction(db, row->key, t);
            }
            if (!MayChange(t))
                continue;
            step.Open();
            // Only an entry of the row's own class goes: an id that names something
            // else (or nothing any more) removes nothing.
            if (!found)
                continue;
            if (row->isOccurrence)
                db.RemoveScheduledTransaction(row->scheduledId);
            else
                db.RemoveTransaction(row->key);
        } else if (row->kind == rkSplitHeader && !holdingTakenOut.count(node)) {
            // The split goes whole, with every line, or not at all.
            if (!MayChangeSplit(row->key))
                continue;
            step.Open();
            db.DeleteTransaction(row->key);
        }
    }
    RefreshLater();
}

// ---- bulk actions ---------------------------------------------------------------------------

void TTransactionsFrame::ApplyActionToSelection(int32_t code)
{
    ApplyActionToSelection(code, FrameActions1 ? FrameActions1->Values() : TBulkActionValues());
}

void TTransactionsFrame::ApplyActionToSelection(int32_t code, const TBulkActionValues& values)
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    if (!FDatabase) {
        RefreshLater();
        return;
    }
    TDataBase& db = *FDatabase;
    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(tree, nullptr, nodes);
    kelbo::TLazyUndoStep step(db, kelbo::ukEdit);
    std::set<uint64_t> schedulesDone, splitsDone;

    // Tests, changes and stores one transaction or scheduled transaction.
    auto change = [&](auto& copy) {
        if (!MayChange(copy))
            return;
        ApplyActionToTransaction(code, copy, values);
        if (db.IsAnyCategoryReadOnly(copy.tags))
            return;
        StoreCopy(db, copy);
    };

    for (PVirtualNode node : nodes) {
        const VTRow* row = VTGetRow(tree, node);
        if (!row)
            continue;
        if (row->kind == rkEntry) {
            step.Open();
            if (row->isOccurrence) {
                if (!schedulesDone.insert(row->scheduledId).second)
                    continue;
                kelbo::TScheduledTransaction s;
                if (LoadSchedule(db, row->scheduledId, s))
                    change(s);
                continue;
            }
            kelbo::TTransaction t;
            if (!LoadTransaction(db, row->key, t))
                continue;
            if (t.parentId != 0 && CodeReachesWholeSplit(code)) {
                if (splitsDone.insert(t.parentId).second)
                    ApplyActionToSplit(code, t.parentId, values);
                continue;
            }
            change(t);
        } else if (row->kind == rkSplitHeader) {
            step.Open();
            if (splitsDone.insert(row->key).second)
                ApplyActionToSplit(code, row->key, values);
        }
    }
    RefreshLater();
    if (tree.CanFocus())
        tree.SetFocus();
}

void TTransactionsFrame::ApplyActionToTransaction(int32_t code, kelbo::TTransaction& t,
                                                  const TBulkActionValues& v) const
{
    using namespace listpanels;
    switch (code) {
    case baCategory: t.tags.categoryId = v.categoryId; break;
    case baFamilyMember: t.tags.familyMemberId = v.familyMemberId; break;
    case baPayee: t.tags.payeeId = v.payeeId; break;
    case baProject: t.tags.projectId = v.projectId; break;
    case baTags:
        if (v.tagIds.empty())
            t.tags.tagIds.clear();
        else
            t.tags.tagIds.insert(t.tags.tagIds.end(), v.tagIds.begin(), v.tagIds.end());
        break;
    default: ApplyToMarksTextsAndAccess(code, t, v, FDatabase->CurrentUser() == 0); break;
    }
}

void TTransactionsFrame::ApplyActionToSplit(int32_t code, uint64_t splitId, const TBulkActionValues& v)
{
    using namespace listpanels;
    TDataBase& db = *FDatabase;
    kelbo::TSplit split;
    if (!LoadSplit(db, splitId, split))
        return;
    if (!MayChangeSplit(splitId))
        return;
    db.GetLinkedTransactions(splitId, split.lines, true);
    ApplyToMarksTextsAndAccess(code, split, v, db.CurrentUser() == 0);
    if (CodeReachesWholeSplit(code)) {
        db.SaveSplit(split);
    } else {
        split.lines.clear();
        StoreCopy(db, split);
    }
}

// ---- drag and drop ----------------------------------------------------------------------------

bool TTransactionsFrame::DragAllowed() const
{
    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(*TransactionsTreeView, nullptr, nodes);
    for (PVirtualNode n : nodes)
        if (const VTRow* row = VTGetRow(*TransactionsTreeView, n); row && row->kind == rkEntry)
            return true;
    return false;
}

bool TTransactionsFrame::DragOverAccepts(TObject* source) const { return source == TransactionsTreeView; }

void TTransactionsFrame::DropOn(PVirtualNode targetNode)
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    const VTRow* target = VTGetRow(tree, targetNode);
    if (!target || !FDatabase)
        return;
    if (VTIsEntryRow(target)) {
        target = VTGetRow(tree, targetNode->Parent);
        if (!target)
            return;
    }
    TDataBase& db = *FDatabase;
    db.BeginUndoStep(kelbo::ukEdit);
    const uint64_t groupId = target->kind == rkDirectoryGroup ? target->key : 0;
    const bool toDay = FByDay && target->kind == rkFixedGroup && target->day.value > 0;
    const kelbo::ADate day = target->day;

    auto regroup = [&](auto& copy, bool isTransaction) {
        if (!MayChange(copy))
            return;
        if (FGroupByCategory)
            copy.tags.categoryId = groupId;
        if (FGroupByFamily)
            copy.tags.familyMemberId = groupId;
        if (FGroupByPayee)
            copy.tags.payeeId = groupId;
        if (FGroupByProject)
            copy.tags.projectId = groupId;
        if (isTransaction && toDay)
            copy.date = day;
        if (db.IsAnyCategoryReadOnly(copy.tags))
            return;
        StoreCopy(db, copy);
    };

    std::vector<PVirtualNode> nodes;
    VTCollectSelectedNodes(tree, nullptr, nodes);
    std::set<uint64_t> schedulesDone;
    for (PVirtualNode node : nodes) {
        const VTRow* row = VTGetRow(tree, node);
        if (!row || row->kind != rkEntry)
            continue;
        if (row->isOccurrence) {
            // A scheduled transaction moves as a whole, once however many of its
            // occurrences are selected; its dates stay.
            if (!schedulesDone.insert(row->scheduledId).second)
                continue;
            kelbo::TScheduledTransaction s;
            if (LoadSchedule(db, row->scheduledId, s))
                regroup(s, false);
        } else {
            kelbo::TTransaction t;
            if (LoadTransaction(db, row->key, t))
                regroup(t, true);
        }
    }
    tree.SetExpanded(targetNode, true);
    RefreshLater();
}

// ---- reconciliation --------------------------------------------------------------------------

// The rows that carry a check box: entries and split rows at any depth (under the
// fixed group rows too); a split's lines carry none.
namespace {
template <class F>
void ForEachCheckable(const vt::TVirtualDrawTree& tree, F&& f)
{
    for (PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (tree.CheckType(n) == vt::TCheckType::ctCheckBox)
            f(n);
}
} // namespace

double TTransactionsFrame::CheckedAmountSum() const
{
    const vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    double sum = 0;
    ForEachCheckable(tree, [&](PVirtualNode n) {
        if (const VTRow* row = VTGetRow(tree, n); row && vt::IsChecked(tree.CheckState(n)))
            sum += row->amount;
    });
    return sum;
}

void TTransactionsFrame::CheckAll(bool tick)
{
    vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    ForEachCheckable(tree, [&](PVirtualNode n) {
        tree.SetCheckState(n, tick ? vt::TCheckState::csCheckedNormal : vt::TCheckState::csUncheckedNormal);
    });
    tree.Invalidate();
}

template <class F>
void TTransactionsFrame::ForEachReconcilable(F&& f) const
{
    const vt::TVirtualDrawTree& tree = *TransactionsTreeView;
    if (!FDatabase)
        return;
    std::vector<PVirtualNode> rows;
    ForEachCheckable(tree, [&](PVirtualNode n) { rows.push_back(n); });
    for (PVirtualNode n : rows) {
        const VTRow* row = VTGetRow(tree, n);
        if (!row)
            continue;
        const bool ticked = vt::IsChecked(tree.CheckState(n));
        if (row->kind == rkEntry) {
            kelbo::TTransaction t;
            if (LoadTransaction(*FDatabase, row->key, t) && MayChange(t))
                f(ticked, &t, static_cast<kelbo::TSplit*>(nullptr));
        } else if (row->kind == rkSplitHeader) {
            kelbo::TSplit split;
            if (LoadSplit(*FDatabase, row->key, split) && MayChangeSplit(row->key))
                f(ticked, static_cast<kelbo::TTransaction*>(nullptr), &split);
        }
    }
}

void TTransactionsFrame::ApplyReconciliation(bool ownUndoStep)
{
    if (!FDatabase)
        return;
    TDataBase& db = *FDatabase;
    kelbo::TLazyUndoStep step(db, kelbo::ukReconciliation);
    if (!ownUndoStep)
        step.Adopt();
    ForEachReconcilable([&](bool ticked, kelbo::TTransaction* t, kelbo::TSplit* split) {
        const uint8_t status = ticked ? kelbo::tsReconciled : kelbo::tsUncleared;
        step.Open();
        if (t) {
            t->status = status;
            StoreCopy(db, *t);
            return;
        }
        db.GetLinkedTransactions(split->Id(), split->lines, true);
        split->status = status;
        // The split's lines take its status, as every save of a split gives them.
        db.SaveSplit(*split);
    });
}

int TTransactionsFrame::UntickedRowsThatStopCounting() const
{
    const kelbo::ADate today = kelbo::ADate::Today();
    int count = 0;
    ForEachReconcilable([&](bool ticked, const kelbo::TTransaction* t, const kelbo::TSplit* split) {
        const uint8_t status = t ? t->status : split->status;
        const kelbo::ADate date = t ? t->date : split->date;
        if (!ticked && status != kelbo::tsUncleared && date <= today)
            ++count;
    });
    return count;
}
