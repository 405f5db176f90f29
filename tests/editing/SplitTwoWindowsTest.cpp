// The split editor open in one window while another copy of the program on the same
// file saves the same split: this window takes the other's save in (its automatic
// save merges the file, or its synchronisation cycle reads the other's change file),
// and OK then stores what its user did to the lines and keeps what the other did to
// the lines the user left alone, lines the other added included. The outcome is read
// in this store, in the file this window saves and in the other copy once it takes
// that save in.
#include "editing/SplitEditor.h"
#include "model/Schedules.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "tests/editing/SplitFixture.h"

#include <filesystem>
#include <functional>
#include <set>
#include <utility>

using namespace vcl;
using kelbo::TTransaction;
namespace fs = std::filesystem;

namespace {

// A line as the test reads it: its description and its amount.
struct TLine {
    std::u16string description;
    double amount = 0;
    friend bool operator==(const TLine&, const TLine&) = default;
    friend void PrintTo(const TLine& line, std::ostream* os)
    {
        *os << rtl::ToUtf8(line.description) << " " << line.amount;
    }
};
using TLines = std::vector<TLine>;

// The row of the editor's line of that description.
int RowOf(TFormBatchTransactions& e, const std::u16string& description)
{
    for (int row = 1; row <= e.Model.LineCount(); ++row)
        if (e.Model.LineOfRow(row)->description == description)
            return row;
    ADD_FAILURE() << "no line " << rtl::ToUtf8(description);
    return 0;
}

class SplitTwoWindows : public editing_test::SplitTest {
protected:
    // The stamp of the file as this window last read or wrote it (the main window's).
    int64_t known = 0;
    std::unique_ptr<TDataBase> other;

    void SetUp() override
    {
        SplitTest::SetUp();
        ASSERT_EQ(db->SaveMerging(known, true), drDone);
    }
    void TearDown() override
    {
        other.reset();
        SplitTest::TearDown();
    }

    void Tick() { time.Clock().Advance(1000); }
    fs::path ChangeFile() const { return dir / "other.kbfp"; }

    // Tea 1, Milk 2, Bread 3, written to the file.
    uint64_t TeaMilkBread()
    {
        const uint64_t split =
            StoreSplit(cash, {Expense(cash, 1, u"Tea"), Expense(cash, 2, u"Milk"), Expense(cash, 3, u"Bread")});
        EXPECT_EQ(db->SaveMerging(known, true), drDone);
        return split;
    }

    // How this window takes in what the other copy saved.
    enum class TakenIn { kAutomaticSave, kChangeFile };

    // The other copy opens the file, changes the split as its own split editor stores
    // it (lines loaded with their texts, then SaveSplit in an edit step), or with no
    // change given removes the whole split, and saves the file; this window then takes
    // that in while its editor stays open.
    void OtherCopySaves(uint64_t splitId, const std::function<void(kelbo::TSplit&)>& change, TakenIn how)
    {
        Tick();
        other = std::make_unique<TDataBase>();
        ASSERT_EQ(other->Open(db->FileName()), drDone);
        ASSERT_TRUE(other->Login(0));
        if (change) {
            const auto* stored =
                dynamic_cast<const kelbo::TSplit*>(other->FindEntry(splitId, kelbo::kPartDirectories));
            ASSERT_NE(stored, nullptr);
            kelbo::TSplit split(*stored);
            split.LoadTexts(*other);
            other->GetLinkedTransactions(splitId, split.lines, true);
            change(split);
            other->BeginUndoStep(kelbo::ukEdit);
            ASSERT_TRUE(other->SaveSplit(split));
        } else {
            other->BeginUndoStep(kelbo::ukDelete);
            ASSERT_TRUE(other->DeleteTransaction(splitId));
        }
        int64_t theirs = 0;
        ASSERT_EQ(other->SaveMerging(theirs, true), drDone);
        ASSERT_EQ(other->WritePartialFile(ChangeFile().u16string()), drDone);
        Tick();
        if (how == TakenIn::kAutomaticSave) {
            ASSERT_EQ(db->SaveMerging(known, true), drDone);
        } else {
            ASSERT_EQ(db->ReadPartialFile(ChangeFile().u16string()), drDone);
        }
        Tick();
    }

    // The id of the split's stored line of that description.
    static uint64_t Named(TDataBase& store, uint64_t splitId, const std::u16string& description)
    {
        kelbo::TTransactions lines;
        store.GetLinkedTransactions(splitId, lines, true);
        for (const TTransaction& line : lines)
            if (line.description == description)
                return line.Id();
        return 0;
    }
    static TLines LinesOf(TDataBase& store, uint64_t splitId)
    {
        kelbo::TTransactions lines;
        store.GetLinkedTransactions(splitId, lines, true);
        TLines out;
        for (const TTransaction& line : lines)
            out.push_back({line.description, line.sourceAmount});
        return out;
    }
    static std::set<uint64_t> LineIds(TDataBase& store, uint64_t splitId)
    {
        kelbo::TTransactions lines;
        store.GetLinkedTransactions(splitId, lines, false);
        std::set<uint64_t> ids;
        for (const TTransaction& line : lines)
            ids.insert(line.Id());
        return ids;
    }
    static double CashBalance(TDataBase& store, uint64_t account)
    {
        std::vector<kelbo::TAccount> accounts;
        store.GetAccountBalances(accounts, 1, 1, kelbo::ADate::Today(), false);
        for (const kelbo::TAccount& a : accounts)
            if (a.Id() == account)
                return a.Balance;
        return -1;
    }
};

// What the other copy did to the split, and what this window's user did in the open
// editor before OK.
enum class There { kAddJam, kChangeMilk, kRemoveMilk, kChangeMilkComment, kRemoveTea };
enum class Here { kLeave, kChangeTea, kChangeMilk, kRemoveMilk, kRemoveBread, kAddEggs, kCopyMilk, kCopyMilkAndChange,
                  kChangeTeaAndAddEggs };

void DoThere(There there, kelbo::TSplit& split)
{
    kelbo::TTransactions& lines = split.lines;
    const auto at = [&lines](const std::u16string& d) {
        return std::find_if(lines.begin(), lines.end(), [&d](const TTransaction& t) { return t.description == d; });
    };
    switch (there) {
    case There::kAddJam: {
        TTransaction jam = lines.front();
        jam.SetId(0);
        jam.ClearTextIds();
        jam.description = u"Jam";
        jam.sourceAmount = 7;
        lines.push_back(jam);
        break;
    }
    case There::kChangeMilk: at(u"Milk")->sourceAmount = 9; break;
    case There::kChangeMilkComment: at(u"Milk")->comment = u"skimmed"; break;
    case There::kRemoveMilk: lines.erase(at(u"Milk")); break;
    case There::kRemoveTea: lines.erase(at(u"Tea")); break;
    }
}

// What the user does, step by step, through the editor's controls and actions: on the
// line of that description, a new amount typed, Delete, Copy; or New, with a
// description and an amount typed.
enum class Act { kAmount, kDelete, kCopy, kNew };
struct TStep {
    std::u16string line; // the line selected first (none: the selected one)
    Act act;
    std::u16string text; // the amount typed
    std::u16string description = u"";
};

std::vector<TStep> StepsOf(Here here)
{
    switch (here) {
    case Here::kLeave: return {};
    case Here::kChangeTea: return {{u"Tea", Act::kAmount, u"4"}};
    case Here::kChangeMilk: return {{u"Milk", Act::kAmount, u"8"}};
    case Here::kRemoveMilk: return {{u"Milk", Act::kDelete, u""}};
    case Here::kRemoveBread: return {{u"Bread", Act::kDelete, u""}};
    case Here::kAddEggs: return {{u"", Act::kNew, u"5", u"Eggs"}};
    case Here::kChangeTeaAndAddEggs: return {{u"Tea", Act::kAmount, u"4"}, {u"", Act::kNew, u"5", u"Eggs"}};
    case Here::kCopyMilk: return {{u"Milk", Act::kCopy, u""}};
    case Here::kCopyMilkAndChange: return {{u"Milk", Act::kCopy, u""}, {u"", Act::kAmount, u"6"}};
    }
    return {};
}

void DoHere(Here here, TFormBatchTransactions& e)
{
    for (const TStep& step : StepsOf(here)) {
        if (!step.line.empty())
            e.SelectRow(RowOf(e, step.line));
        switch (step.act) {
        case Act::kAmount: e.EdValueEdit->SetText(step.text); break;
        case Act::kDelete: e.DeleteExecute(); break;
        case Act::kCopy: e.CopyExecute(); break;
        case Act::kNew:
            e.NewExecute();
            e.EdTransactionName->SetText(step.description);
            e.EdValueEdit->SetText(step.text);
            break;
        }
    }
}

} // namespace

// The other copy adds, changes or removes a line and saves; this window takes that in
// with its editor open, its user changes some lines or none, and OK. Every line is
// one entry: a line the user left takes the stored version now (another's addition,
// change or removal stands), a line the user changed, added or copied is the user's
// (a copy is a line of its own, whatever became of its original), a line the user
// removed stays removed. The lines kept their ids, so the other copy takes the result
// in without doubling a line; the account's balance is the sum of the lines; OK is
// one undo step that Undo takes back to the split as it was before OK.
TEST_F(SplitTwoWindows, OkKeepsTheOtherCopysLinesAndStoresOnlyTheUsersOwn)
{
    struct Case {
        const char* what;
        There there;
        Here here;
        TLines lines;
    };
    const Case cases[] = {
        {"added there, left here", There::kAddJam, Here::kLeave,
         {{u"Tea", 1}, {u"Milk", 2}, {u"Bread", 3}, {u"Jam", 7}}},
        {"added there, another line changed here", There::kAddJam, Here::kChangeTea,
         {{u"Tea", 4}, {u"Milk", 2}, {u"Bread", 3}, {u"Jam", 7}}},
        {"added there, a line added here: the user's new line after it", There::kAddJam, Here::kAddEggs,
         {{u"Tea", 1}, {u"Milk", 2}, {u"Bread", 3}, {u"Jam", 7}, {u"Eggs", 5}}},
        {"added there, a line changed and one added here", There::kAddJam, Here::kChangeTeaAndAddEggs,
         {{u"Tea", 4}, {u"Milk", 2}, {u"Bread", 3}, {u"Jam", 7}, {u"Eggs", 5}}},
        {"added there, the line it follows removed here", There::kAddJam, Here::kRemoveBread,
         {{u"Tea", 1}, {u"Milk", 2}, {u"Jam", 7}}},
        {"added there, a line copied here", There::kAddJam, Here::kCopyMilk,
         {{u"Tea", 1}, {u"Milk", 2}, {u"Bread", 3}, {u"Jam", 7}, {u"Milk", 2}}},
        {"changed there, left here", There::kChangeMilk, Here::kLeave, {{u"Tea", 1}, {u"Milk", 9}, {u"Bread", 3}}},
        {"changed there, another line changed here", There::kChangeMilk, Here::kChangeTea,
         {{u"Tea", 4}, {u"Milk", 9}, {u"Bread", 3}}},
        {"changed there and here: the user's", There::kChangeMilk, Here::kChangeMilk,
         {{u"Tea", 1}, {u"Milk", 8}, {u"Bread", 3}}},
        {"changed there, removed here: removed", There::kChangeMilk, Here::kRemoveMilk, {{u"Tea", 1}, {u"Bread", 3}}},
        {"removed there, left here: removed", There::kRemoveMilk, Here::kLeave, {{u"Tea", 1}, {u"Bread", 3}}},
        {"removed there and here", There::kRemoveMilk, Here::kRemoveMilk, {{u"Tea", 1}, {u"Bread", 3}}},
        // The user's change is kept; as a new line it comes after the lines kept.
        {"removed there, changed here: the user's, after the lines kept", There::kRemoveMilk, Here::kChangeMilk,
         {{u"Tea", 1}, {u"Bread", 3}, {u"Milk", 8}}},
        {"the first removed there, changed here", There::kRemoveTea, Here::kChangeTea,
         {{u"Milk", 2}, {u"Bread", 3}, {u"Tea", 4}}},
        {"copied here from a line removed there: the copy stays", There::kRemoveMilk, Here::kCopyMilk,
         {{u"Tea", 1}, {u"Bread", 3}, {u"Milk", 2}}},
        {"copied and changed here from a line removed there", There::kRemoveMilk, Here::kCopyMilkAndChange,
         {{u"Tea", 1}, {u"Bread", 3}, {u"Milk", 6}}},
        {"copied here from a line changed there: the copy as the user saw it", There::kChangeMilk, Here::kCopyMilk,
         {{u"Tea", 1}, {u"Milk", 9}, {u"Bread", 3}, {u"Milk", 2}}},
        {"another field changed there, the amount here: the user's line", There::kChangeMilkComment,
         Here::kChangeMilk, {{u"Tea", 1}, {u"Milk", 8}, {u"Bread", 3}}},
    };
    for (const TakenIn how : {TakenIn::kAutomaticSave, TakenIn::kChangeFile}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (how == TakenIn::kAutomaticSave ? ", taken in by the automatic save"
                                                                               : ", by the change file"));
            const uint64_t split = TeaMilkBread();
            TLines beforeOk;
            std::set<uint64_t> idsBeforeOk;
            db->ClearUndoHistory();
            EXPECT_TRUE(Run(
                [&](TFormBatchTransactions& e) {
                    ASSERT_EQ(e.Model.LineCount(), 3);
                    OtherCopySaves(split, [&](kelbo::TSplit& s) { DoThere(c.there, s); }, how);
                    beforeOk = LinesOf(*db, split);
                    idsBeforeOk = LineIds(*db, split);
                    DoHere(c.here, e);
                    Ok()(e);
                },
                false, 0, split));

            EXPECT_EQ(LinesOf(*db, split), c.lines) << "in this store";
            double sum = 0;
            for (const auto& line : c.lines)
                sum += line.amount;
            EXPECT_DOUBLE_EQ(CashBalance(*db, cash), -sum) << "the balance is the lines' sum";
            // Every line stored before OK keeps its id, but for the one the user removed.
            const std::set<uint64_t> ids = LineIds(*db, split);
            const std::u16string removedHere =
                c.here == Here::kRemoveMilk ? u"Milk" : c.here == Here::kRemoveBread ? u"Bread" : u"";
            const size_t removed = std::count_if(beforeOk.begin(), beforeOk.end(),
                                                 [&](const auto& line) { return line.description == removedHere; });
            size_t gone = 0;
            for (uint64_t id : idsBeforeOk)
                gone += ids.count(id) == 0 ? 1 : 0;
            EXPECT_EQ(gone, removed) << "a line stored before OK took a new id or went";

            // One undo step: Undo brings the split back as it was before OK, Redo again;
            // an OK that leaves every line as stored now stores nothing.
            if (c.lines == beforeOk) {
                EXPECT_EQ(db->CanUndo(), 0u);
            } else {
                EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
                db->Undo();
                EXPECT_EQ(LinesOf(*db, split), beforeOk) << "undone";
                db->Redo();
                EXPECT_EQ(LinesOf(*db, split), c.lines) << "redone";
            }

            // This window saves; the other copy takes that in; the file holds it too.
            Tick();
            ASSERT_EQ(db->SaveMerging(known, true), drDone);
            int64_t theirs = 0;
            ASSERT_EQ(other->SaveMerging(theirs, true), drDone);
            EXPECT_EQ(LinesOf(*other, split), c.lines) << "in the other copy";
            TDataBase saved;
            ASSERT_EQ(saved.Open(db->FileName()), drDone);
            ASSERT_TRUE(saved.Login(0));
            EXPECT_EQ(LinesOf(saved, split), c.lines) << "in the file";
            EXPECT_EQ(LineIds(saved, split), LineIds(*db, split));
            other.reset();
            db->BeginUndoStep(kelbo::ukDelete);
            ASSERT_TRUE(db->DeleteTransaction(split));
            ASSERT_EQ(db->SaveMerging(known, true), drDone);
        }
    }
}

// Every way the editor makes a line from an existing one gives a line of its own, with
// no id: the Copy action, a click on another line's first fixed cell, an earlier
// expense from the autofill menu (here the split's own line) and a template. Made from
// Milk while the other copy then removes or changes Milk, each stays as the user made
// it after OK, beside what became of Milk. A copy of the whole split is a new split
// whose lines the other copy's removal does not reach.
TEST_F(SplitTwoWindows, ALineMadeFromAnotherIsALineOfItsOwn)
{
    kelbo::TScheduledTransaction milkTemplate;
    kelbo::TScheduledTransaction::AssignTransaction(milkTemplate, Expense(cash, 2, u"Milk"));
    milkTemplate.rule.kind = kelbo::srMonthly;
    milkTemplate.rule.startDay = kelbo::ADate::FromYmd(2024, 5, 1);
    const uint64_t scheduled = Store(milkTemplate);
    enum class Way { kCopyAction, kFixedCell, kEarlierExpense, kTemplate };
    const std::pair<Way, const char*> ways[] = {{Way::kCopyAction, "the Copy action"},
                                                {Way::kFixedCell, "a click on its fixed cell"},
                                                {Way::kEarlierExpense, "the earlier expense"},
                                                {Way::kTemplate, "the template"}};
    const std::pair<There, TLines> theres[] = {
        {There::kRemoveMilk, {{u"Tea", 1}, {u"Bread", 3}, {u"Milk", 2}}},
        {There::kChangeMilk, {{u"Tea", 1}, {u"Milk", 9}, {u"Bread", 3}, {u"Milk", 2}}},
    };
    for (const auto& [way, wayName] : ways) {
        for (const auto& [there, expected] : theres) {
            SCOPED_TRACE(std::string(wayName) +
                         (there == There::kRemoveMilk ? ", Milk removed there" : ", Milk changed there"));
            const uint64_t split = TeaMilkBread();
            const uint64_t milk = Named(*db, split, u"Milk");
            EXPECT_TRUE(Run(
                [&](TFormBatchTransactions& e) {
                    switch (way) {
                    case Way::kCopyAction:
                        e.SelectRow(RowOf(e, u"Milk"));
                        e.CopyExecute();
                        break;
                    case Way::kFixedCell:
                        e.SelectRow(RowOf(e, u"Tea"));
                        e.TransactionsGridFixedCellClick(0, RowOf(e, u"Milk"));
                        break;
                    case Way::kEarlierExpense:
                    case Way::kTemplate:
                        hooks::PickPopupItem(u"QExpence_" + rtl::UIntToText(way == Way::kTemplate ? scheduled : milk));
                        e.TransactionsGridFixedCellClick(1, 0);
                        break;
                    }
                    ASSERT_EQ(e.Model.LineCount(), 4);
                    EXPECT_EQ(e.Model.Lines()[3].description, u"Milk");
                    EXPECT_EQ(e.Model.Lines()[3].Id(), 0u) << "the made line has no id";
                    EXPECT_EQ(e.Model.Lines()[1].Id(), milk) << "the original keeps its own";
                    OtherCopySaves(split, [&](kelbo::TSplit& s) { DoThere(there, s); }, TakenIn::kAutomaticSave);
                    Ok()(e);
                },
                false, 0, split));
            EXPECT_EQ(LinesOf(*db, split), expected);
            Tick();
            ASSERT_EQ(db->SaveMerging(known, true), drDone);
            int64_t theirs = 0;
            ASSERT_EQ(other->SaveMerging(theirs, true), drDone);
            EXPECT_EQ(LinesOf(*other, split), expected) << "in the other copy";
            other.reset();
            db->BeginUndoStep(kelbo::ukDelete);
            ASSERT_TRUE(db->DeleteTransaction(split));
            ASSERT_EQ(db->SaveMerging(known, true), drDone);
        }
    }

    SCOPED_TRACE("a copy of the split");
    const uint64_t split = TeaMilkBread();
    EXPECT_TRUE(Run(
        [&](TFormBatchTransactions& e) {
            for (const TTransaction& line : e.Model.Lines())
                EXPECT_EQ(line.Id(), 0u);
            OtherCopySaves(split, [](kelbo::TSplit& s) { DoThere(There::kRemoveMilk, s); }, TakenIn::kAutomaticSave);
            Ok()(e);
        },
        true, 0, split));
    const std::vector<uint64_t> ids = SplitIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(LinesOf(*db, split), (TLines{{u"Tea", 1}, {u"Bread", 3}}));
    EXPECT_EQ(LinesOf(*db, ids.back()), (TLines{{u"Tea", 1}, {u"Milk", 2}, {u"Bread", 3}}));
}

// The other copy removes the whole split while it is in this window's editor. An OK
// that changed nothing stores nothing: the split stays removed, here, in the file and
// in the other copy. An OK after a change of a line or of the header brings the split
// back as its user has it, every line included, in one undo step that Undo takes back.
TEST_F(SplitTwoWindows, ASplitTheOtherCopyRemovedComesBackOnlyWithTheUsersChange)
{
    enum class User { kLeave, kChangeTea, kAddEggs, kDescription };
    const struct {
        const char* what;
        User user;
        TLines lines; // empty: the split stays removed
    } cases[] = {
        {"left as loaded", User::kLeave, {}},
        {"a line changed", User::kChangeTea, {{u"Tea", 4}, {u"Milk", 2}, {u"Bread", 3}}},
        {"a line added", User::kAddEggs, {{u"Tea", 1}, {u"Milk", 2}, {u"Bread", 3}, {u"Eggs", 5}}},
        {"the description changed", User::kDescription, {{u"Tea", 1}, {u"Milk", 2}, {u"Bread", 3}}},
    };
    for (const TakenIn how : {TakenIn::kAutomaticSave, TakenIn::kChangeFile}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (how == TakenIn::kAutomaticSave ? ", automatic save" : ", change file"));
            const uint64_t split = TeaMilkBread();
            db->ClearUndoHistory();
            EXPECT_TRUE(Run(
                [&](TFormBatchTransactions& e) {
                    OtherCopySaves(split, nullptr, how);
                    ASSERT_EQ(db->FindEntry(split, kelbo::kPartDirectories), nullptr);
                    switch (c.user) {
                    case User::kLeave: break;
                    case User::kChangeTea: DoHere(Here::kChangeTea, e); break;
                    case User::kAddEggs: DoHere(Here::kAddEggs, e); break;
                    case User::kDescription: e.EdName->SetText(u"Market, Saturday"); break;
                    }
                    Ok()(e);
                },
                false, 0, split));
            const bool back = !c.lines.empty();
            EXPECT_EQ(db->FindEntry(split, kelbo::kPartDirectories) != nullptr, back);
            EXPECT_EQ(LinesOf(*db, split), c.lines);
            if (back) {
                EXPECT_EQ(StoredSplit(split).description,
                          c.user == User::kDescription ? u"Market, Saturday" : u"Market");
                EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
                db->Undo();
                EXPECT_EQ(db->FindEntry(split, kelbo::kPartDirectories), nullptr) << "undone";
                EXPECT_TRUE(LinesOf(*db, split).empty());
                db->Redo();
                EXPECT_EQ(LinesOf(*db, split), c.lines) << "redone";
            } else {
                EXPECT_EQ(db->CanUndo(), 0u);
            }
            Tick();
            ASSERT_EQ(db->SaveMerging(known, true), drDone);
            int64_t theirs = 0;
            ASSERT_EQ(other->SaveMerging(theirs, true), drDone);
            EXPECT_EQ(other->FindEntry(split, kelbo::kPartDirectories) != nullptr, back) << "in the other copy";
            EXPECT_EQ(LinesOf(*other, split), c.lines) << "in the other copy";
            TDataBase saved;
            ASSERT_EQ(saved.Open(db->FileName()), drDone);
            ASSERT_TRUE(saved.Login(0));
            EXPECT_EQ(LinesOf(saved, split), c.lines) << "in the file";
            other.reset();
            if (back) {
                db->BeginUndoStep(kelbo::ukDelete);
                ASSERT_TRUE(db->DeleteTransaction(split));
                ASSERT_EQ(db->SaveMerging(known, true), drDone);
            }
        }
    }
}

namespace {

// Milk's amount and comment, and the split's description and memo.
struct TFields {
    double milk = 2;
    std::u16string milkComment;
    std::u16string description = u"Market";
    std::u16string memo = u"Saturday";
    friend bool operator==(const TFields&, const TFields&) = default;
    friend void PrintTo(const TFields& f, std::ostream* os)
    {
        *os << "Milk " << f.milk << " \"" << rtl::ToUtf8(f.milkComment) << "\", \"" << rtl::ToUtf8(f.description)
            << "\", \"" << rtl::ToUtf8(f.memo) << "\"";
    }
};

} // namespace

// The other copy changes one field of the line Milk or of the split's header and
// saves; this window takes that in with its editor open, its user changes another
// field of the same line or header, or the same field, and OK. Field by field, as
// every editor stores its entry: each side's change of a field the other side left
// stays, and where both changed one field the user's wins. Undo brings back the split
// as the other copy left it, Redo the merged one, and the file holds the merged one.
TEST_F(SplitTwoWindows, ALineOrHeaderChangedOnBothSidesKeepsEachSidesFields)
{
    enum class Field { kMilkAmount, kMilkComment, kDescription, kMemo };
    const auto set = [](TFields f, Field field, bool there) {
        switch (field) {
        case Field::kMilkAmount: f.milk = there ? 9 : 8; break;
        case Field::kMilkComment: f.milkComment = there ? u"skimmed" : u"organic"; break;
        case Field::kDescription: f.description = there ? u"Corner shop" : u"Market, Saturday"; break;
        case Field::kMemo: f.memo = there ? u"from the other copy" : u"paid in cash"; break;
        }
        return f;
    };
    const struct {
        Field there, here;
    } cases[] = {
        {Field::kMilkComment, Field::kMilkAmount}, {Field::kMilkAmount, Field::kMilkComment},
        {Field::kMilkAmount, Field::kMilkAmount},  {Field::kMilkComment, Field::kMilkComment},
        {Field::kDescription, Field::kMemo},       {Field::kMemo, Field::kDescription},
        {Field::kDescription, Field::kDescription}, {Field::kMilkAmount, Field::kMemo},
        {Field::kMemo, Field::kMilkAmount},
    };
    const auto fieldsOf = [this](TDataBase& store, uint64_t split) {
        TFields f;
        kelbo::TTransactions lines;
        store.GetLinkedTransactions(split, lines, true);
        for (const TTransaction& line : lines)
            if (line.description == u"Milk") {
                f.milk = line.sourceAmount;
                f.milkComment = line.comment;
            }
        const auto* header = dynamic_cast<const kelbo::TSplit*>(store.FindEntry(split, kelbo::kPartDirectories));
        if (!header)
            return f;
        kelbo::TSplit copy(*header);
        copy.LoadTexts(store);
        f.description = copy.description;
        f.memo = copy.comment;
        return f;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "there " << static_cast<int>(c.there) << ", here "
                                        << static_cast<int>(c.here));
        const TFields theirs = set(TFields{}, c.there, true);
        // Both changed one field: the user's; else each side's change.
        const TFields expected = set(theirs, c.here, false);
        const uint64_t split = TeaMilkBread();
        db->ClearUndoHistory();
        EXPECT_TRUE(Run(
            [&](TFormBatchTransactions& e) {
                OtherCopySaves(
                    split,
                    [&](kelbo::TSplit& s) {
                        for (TTransaction& line : s.lines)
                            if (line.description == u"Milk") {
                                line.sourceAmount = theirs.milk;
                                line.comment = theirs.milkComment;
                            }
                        s.description = theirs.description;
                        s.comment = theirs.memo;
                    },
                    TakenIn::kAutomaticSave);
                switch (c.here) {
                case Field::kMilkAmount: DoHere(Here::kChangeMilk, e); break;
                case Field::kMilkComment:
                    e.SelectRow(RowOf(e, u"Milk"));
                    e.EdComment->SetText(u"organic");
                    break;
                case Field::kDescription: e.EdName->SetText(u"Market, Saturday"); break;
                case Field::kMemo: e.MComment->SetText(u"paid in cash"); break;
                }
                Ok()(e);
            },
            false, 0, split));
        EXPECT_EQ(fieldsOf(*db, split), expected) << "in this store";
        EXPECT_EQ(LinesOf(*db, split).size(), 3u);
        ASSERT_EQ(db->CanUndo(), kelbo::ukEdit);
        db->Undo();
        EXPECT_EQ(fieldsOf(*db, split), theirs) << "undone: as the other copy left it";
        db->Redo();
        EXPECT_EQ(fieldsOf(*db, split), expected) << "redone";
        Tick();
        ASSERT_EQ(db->SaveMerging(known, true), drDone);
        int64_t stamp = 0;
        ASSERT_EQ(other->SaveMerging(stamp, true), drDone);
        EXPECT_EQ(fieldsOf(*other, split), expected) << "in the other copy";
        TDataBase saved;
        ASSERT_EQ(saved.Open(db->FileName()), drDone);
        ASSERT_TRUE(saved.Login(0));
        EXPECT_EQ(fieldsOf(saved, split), expected) << "in the file";
        other.reset();
        db->BeginUndoStep(kelbo::ukDelete);
        ASSERT_TRUE(db->DeleteTransaction(split));
        ASSERT_EQ(db->SaveMerging(known, true), drDone);
    }
}
