/*
 * Shared base for the split editor's tests, building a fixed set of accounts, categories and tags
 * on top of the editor fixture, plus helpers to build lines, store splits and read them back. Each
 * test opens the editor through Run, which first queues an answer for the modal window and then
 * executes the editor. The answer decides the outcome, usually by clicking Ok or Cancel after
 * checking the window. Splits are saved straight to the database in their own undo step, and their
 * ids are read back by scanning the directories partition.
 */
#pragma once
// Fixture of the split editor's tests: the editor fixture with three accounts (two in
// euros, one in dollars), categories of both kinds, a family member, a payee, a project
// and two tags, stored splits, and the editor run with an answer that acts on the open
// window once its queued messages ran.
#include "editing/SplitEditor.h"
#include "tests/editing/EditingFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace editing_test {

class SplitTest : public EditingTest {
protected:
    uint64_t euro = 0, dollar = 0;
    uint64_t cash = 0, bank = 0, wallet = 0;
    uint64_t food = 0, fruit = 0, salary = 0, mother = 0, grocer = 0, house = 0, urgent = 0, weekly = 0;
    // The month index counts from zero, so 2 is March; this is the editor's date when Run gets no
    // date.
    const double march3 = kelbo::ADate::FromYmd(2024, 2, 3).ToDateTime();

    void SetUp() override
    {
        EditingTest::SetUp();
        euro = db->DefaultCurrencyId;
        dollar = Currency(u"USD");
        cash = Account(u"Cash", euro);
        bank = Account(u"Bank", euro);
        wallet = Account(u"Wallet", dollar);
        food = Category(u"Food", kelbo::dkExpense);
        fruit = Category(u"Fruit", food);
        salary = Category(u"Salary", kelbo::dkIncome);
        mother = Category(u"Mother", kelbo::dkFamilyMembers);
        grocer = Category(u"Grocer", kelbo::dkPayees);
        house = Category(u"House", kelbo::dkProjects);
        urgent = Category(u"Urgent", kelbo::dkTags);
        weekly = Category(u"Weekly", kelbo::dkTags);
        // The undo history is cleared after the fixture's own entries are added, so a test's undo
        // steps start from an empty history.
        db->ClearUndoHistory();
        // The floor keeps only the whole day of today's date-time.
        GetSettingsStorage().LastEntryDate = std::floor(kelbo::ADate::Today().ToDateTime());
    }

    using Answer = std::function<void(TFormBatchTransactions&)>;
    // The answer runs once the window's queued messages ran.
    static void Queue(const Answer& answer)
    {
        // The answer is registered before the window opens, because Execute shows it modally and
        // only returns once the answer closes it.
        vcl::hooks::AnswerModal([answer](vcl::TForm& f) {
            vcl::hooks::DrainMessages();
            // This reference cast throws std::bad_cast if the modal window is not the split
            // editor.
            answer(dynamic_cast<TFormBatchTransactions&>(f));
        });
    }
    static Answer Ok()
    {
        return [](TFormBatchTransactions& e) { e.FrameAccessRestrictions1->BtOk->Click(); };
    }
    static Answer Cancel()
    {
        return [](TFormBatchTransactions& e) { e.FrameAccessRestrictions1->BtCancel->Click(); };
    }
    // Passing a date of zero falls back to march3; the result is whatever Execute returns for the
    // answer's button.
    bool Run(const Answer& answer, bool copy, uint64_t account, uint64_t split, uint64_t line = 0, double date = 0)
    {
        Queue(answer);
        vcl::TObjectPtr<TFormBatchTransactions> editor(new TFormBatchTransactions(owner));
        return editor->Execute(copy, account, split, line, date ? date : march3);
    }

    // ---- lines and stored splits
    static kelbo::TTransaction Expense(uint64_t account, double amount, const std::u16string& text = u"Bread",
                                       double tax = 0)
    {
        // Only the source side is set, so the line spends from the account; Income sets only the
        // target side, and Transfer sets both.
        kelbo::TTransaction t;
        t.sourceAccountId = account;
        t.sourceAmount = amount;
        t.description = text;
        t.tax = tax;
        return t;
    }
    static kelbo::TTransaction Income(uint64_t account, double amount, const std::u16string& text = u"Refund",
                                      double tax = 0)
    {
        kelbo::TTransaction t;
        t.targetAccountId = account;
        t.targetAmount = amount;
        t.description = text;
        t.tax = tax;
        return t;
    }
    static kelbo::TTransaction Transfer(uint64_t from, uint64_t to, double fromAmount, double toAmount,
                                        const std::u16string& text = u"Move")
    {
        kelbo::TTransaction t;
        t.sourceAccountId = from;
        t.targetAccountId = to;
        t.sourceAmount = fromAmount;
        t.targetAmount = toAmount;
        t.description = text;
        return t;
    }
    // Stores a split of the lines (amounts as stored, gross) in an undo step of its own.
    uint64_t StoreSplit(uint64_t account, std::vector<kelbo::TTransaction> lines,
                        const std::u16string& description = u"Market", uint64_t ownerId = 0, uint8_t readOnly = 0)
    {
        // The header fields get values that are not their defaults, so tests can check that they
        // are loaded and kept.
        kelbo::TSplit split;
        split.accountId = account;
        split.description = description;
        split.comment = u"Saturday";
        split.customText1 = u"one";
        split.customText3 = u"three";
        split.customCheck = 1;
        split.status = kelbo::tsReconciled;
        split.date = kelbo::ADate::FromYmd(2024, 0, 20);
        split.timeOfDay = 9 * 3600 * 1000;
        split.files = u"/home/ann/receipt.pdf;";
        // Arguments follow SetAccess's order: the readOnly flag, then 0, then the owner's id.
        split.SetAccess(readOnly, 0, ownerId);
        split.lines = std::move(lines);
        db->BeginUndoStep(kelbo::ukAdd);
        // EXPECT_TRUE does not stop the test, so after a failed save the scan still runs and
        // returns the largest earlier split id, or 0 if none is stored.
        EXPECT_TRUE(db->SaveSplit(split));
        // The new split's id: the largest stored split id.
        uint64_t id = 0;
        for (const auto& [key, e] : db->PartitionEntries(kelbo::kPartDirectories))
            if (e->ClassCode() == kelbo::kSplitCode)
                id = std::max(id, key);
        return id;
    }
    kelbo::TSplit StoredSplit(uint64_t id) const
    {
        return Stored<kelbo::TSplit>(id, kelbo::kSplitCode, kelbo::kPartDirectories);
    }
    kelbo::TTransactions StoredLines(uint64_t splitId) const
    {
        kelbo::TTransactions lines;
        db->GetLinkedTransactions(splitId, lines, true);
        return lines;
    }
    std::vector<uint64_t> SplitIds() const
    {
        std::vector<uint64_t> ids;
        for (const auto& [key, e] : db->PartitionEntries(kelbo::kPartDirectories))
            if (e->ClassCode() == kelbo::kSplitCode)
                ids.push_back(key);
        // Sorted ascending, so back() is the largest id; tests read it as the split stored most
        // recently.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The unusual fallback tells a missing key apart from any value a test would write.
    int IniInteger(const std::u16string& key, int fallback = -12345) const
    {
        return GetSettingsStorage().ReadInteger(u"SplitTransaction", key, fallback);
    }
};

} // namespace editing_test
