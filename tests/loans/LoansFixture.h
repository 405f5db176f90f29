/*
 * Builds each test on a fresh database and a live Loans page. SetUp adds every directory entry in
 * an undo step of its own through Store, then clears the undo history so each test begins with
 * nothing to undo. TearDown frees the window, which owns the page and the image lists, before it
 * resets the icon registries and closes the database. The data helpers (Store, AddLoan, Repay,
 * StoredLoan, Snapshot) work on the database directly, while the page helpers (Start, Outline,
 * LoanNode, Cell, Text, Select) read the tree the page builds. Tests store their data first and
 * then call Start, because the page ignores calls until Init has run.
 */
#pragma once
// Fixture of the Loans page and loan editor tests: today fixed on 15 March 2024, the
// process-wide database (a new file, administrator logged in, its first account
// removed) with two currencies, accounts, loan categories and the other directories,
// the shared entry icons, a window holding the page, and a recorder in the transaction
// editor's seam that the repayment button calls.
#include "listview/SharedImages.h"
#include "listview/VTUtils.h"
#include "loans/EditLoan.h"
#include "loans/LoansPage.h"
#include "model/Directory.h"
#include "model/Loans.h"
#include "model/Users.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Thread.h"
#include "platform/rtl/Utf.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeText.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"
#include "transactions/EditorServices.h"
#include "transactions/FiltersFrame.h"
#include "transactions/TransactionsFrame.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace loans_test {

using namespace VTUtils;
using kelbo::ADate;
namespace C = LoanColumn;

// A day in March 2024; months count from zero here, as the expected text 10.01.2024 for
// FromYmd(2024, 0, 10) shows.
inline ADate March(int day) { return ADate::FromYmd(2024, 2, static_cast<uint16_t>(day)); }

// A loan as the tests write it.
struct Ln {
    std::u16string name;
    // 0 for a loan given, 1 for a loan taken; Repay and the Debtors and Credits taken rows go by
    // it.
    uint8_t borrow = 0;
    // amount is what changed hands and shows in the Amount column; total is what is to be repaid,
    // shown as Repayment and used for progress, e.g. 250 paid of 1000 gives 0.25.
    double amount = 1000;
    double total = 1000;
    // 0 means no account, so AddLoan stores no opening transaction for the loan.
    uint64_t account = 0;
    uint64_t currency = 0; // 0: the default currency
    // 0 leaves the loan without a category, so in category mode it sits straight under its fixed
    // row, as Laptop does.
    uint64_t category = 0;
    uint64_t member = 0;
    uint64_t payee = 0;
    uint64_t project = 0;
    std::vector<uint64_t> tags{};
    std::u16string comment{};
    // A rate of zero or below gives an empty Interest text, although the cell still holds the
    // value.
    double rate = 0;
    int32_t period = 12;
    // 1: interest once ("7.5% Once"); 0: annual over period months ("7.5% Annual, 24 Months").
    uint8_t once = 1;
    uint8_t fixedPayments = 0;
    // 10 January 2024 and, below, 10 January 2025, with zero-based months.
    ADate date = ADate::FromYmd(2024, 0, 10);
    ADate due = ADate::FromYmd(2025, 0, 10);
};

// What the repayment button asked of the transaction editor.
struct TEditorCalls {
    // Every preset the seam received, in call order.
    std::vector<TNewTransaction> requests;
    // Gives the id the seam returns; while it is unset the seam returns 0.
    std::function<uint64_t(const TNewTransaction&)> answer;
};

class LoansTest : public testing_support::UiTest {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10};
    testing_support::TempDir dir;
    TDataBase* db = nullptr;
    vcl::TForm* owner = nullptr;
    TFrameLoansView* page = nullptr;
    // Shared, so the lambda placed in the process-wide editor seam holds its own reference instead
    // of capturing the fixture's this.
    std::shared_ptr<TEditorCalls> editor = std::make_shared<TEditorCalls>();
    uint64_t eur = 0, usd = 0, checking = 0, wallet = 0, dollars = 0;
    uint64_t vehicles = 0, cars = 0, family = 0, bob = 0, bank = 0, house = 0, tagA = 0, tagB = 0;

    void SetUp() override
    {
        UiTest::SetUp();
        db = &testing_support::OpenUiDatabase(dir);
        // The removal gets an undo step like every other change; ClearUndoHistory below drops it
        // along with the rest.
        db->BeginUndoStep(kelbo::ukDelete);
        ASSERT_TRUE(db->RemoveEntry(kelbo::kPartDirectories, db->FocusedAccountId));
        // The removed account must no longer be the focused one.
        db->FocusedAccountId = 0;
        eur = Currency(u"EUR");
        usd = Currency(u"USD");
        // Loans stored with currency 0 get this currency, and every summing row is shown in it.
        db->DefaultCurrencyId = eur;
        // One dollar counts as half a euro, so 750 USD left on a loan adds 375 EUR to the sums.
        Rate(usd, eur, 0.5);
        checking = Account(u"Checking", eur);
        wallet = Account(u"Wallet", eur);
        dollars = Account(u"Dollars", usd);
        // A category's parent is either a directory kind or another category, as Cars hangs under
        // Vehicles.
        vehicles = Category(u"Vehicles", kelbo::dkLoanCategories);
        cars = Category(u"Cars", vehicles);
        family = Category(u"Family loans", kelbo::dkLoanCategories);
        bob = Category(u"Bob", kelbo::dkFamilyMembers);
        bank = Category(u"Bank", kelbo::dkPayees);
        house = Category(u"House", kelbo::dkProjects);
        tagA = Category(u"Alpha", kelbo::dkTags);
        tagB = Category(u"Beta", kelbo::dkTags);
        // Tests start with nothing to undo; the CanUndo checks rely on this.
        db->ClearUndoHistory();

        // The form owns the image lists and the page, so freeing it in TearDown frees them all.
        owner = new vcl::TForm(nullptr);
        owner->SetBounds(0, 0, 1200, 800);
        smallIcons = new vcl::TImageList(owner, 18, 18);
        smallIcons->LoadIconSet(u"CategoriesIcons16");
        auto* large = new vcl::TImageList(owner, 24, 24);
        large->LoadIconSet(u"CategoriesIcons24");
        // Both icon registries get the same two lists, and TearDown resets both of them.
        SetEntryIcons(smallIcons, large);
        SetSharedEntryIcons(smallIcons, large);
        std::shared_ptr<TEditorCalls> calls = editor;
        // The seam records each request, then answers through calls->answer, or with 0 when no
        // answer is set.
        TransactionEditorServices().executeNew = [calls](vcl::TComponent*, const TNewTransaction& preset) {
            calls->requests.push_back(preset);
            return calls->answer ? calls->answer(preset) : uint64_t{0};
        };
        // Created here but not bound; Start runs Init and Activate.
        page = new TFrameLoansView(owner);
        page->SetParent(owner);
        page->SetAlign(vcl::TAlign::alClient);
    }

    void TearDown() override
    {
        // Messages still queued run while the page and the seam both exist.
        vcl::hooks::DrainMessages();
        TransactionEditorServices().executeNew = nullptr;
        // The page goes with its owner form, so the pointer is nulled rather than left dangling.
        vcl::FreeAndNil(owner);
        page = nullptr;
        // The registries still point at the freed lists until these two calls.
        SetSharedEntryIcons(nullptr, nullptr);
        SetEntryIcons(nullptr, nullptr);
        // Background threads get up to the guard time to finish before the database is closed.
        rtl::TThread::WaitForAllThreads(testing_support::kGuardMs);
        vcl::hooks::DrainMessages();
        testing_support::CloseUiDatabase();
        UiTest::TearDown();
    }

    // ---- data, each entry in an undo step of its own
    template <class T>
    uint64_t Store(T entry)
    {
        // Each entry gets an ukAdd undo step of its own; the id returned is the new entry's key.
        db->BeginUndoStep(kelbo::ukAdd);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db->AddEntry(e, 0, kelbo::CurrentStamp());
    }
    uint64_t Currency(const std::u16string& code, uint8_t shown = 1)
    {
        kelbo::TCurrency c;
        c.name = code;
        // USD gets the $ symbol; any other code serves as its own symbol.
        c.symbol = code == u"USD" ? u"$" : code;
        c.SetCode(code);
        c.shown = shown;
        c.decimals = 2;
        return Store(c);
    }
    uint64_t Account(const std::u16string& name, uint64_t currency, uint8_t shown = 1, uint64_t ownerId = 0,
                     uint8_t hidden = 0)
    {
        kelbo::TAccount a;
        a.name = name;
        a.currencyId = currency;
        a.shown = shown;
        // Arguments in the order Category also uses: read-only flag, hidden flag, owner.
        a.SetAccess(0, hidden, ownerId);
        return Store(a);
    }
    uint64_t Category(const std::u16string& name, uint64_t parent, uint64_t ownerId = 0, uint8_t readOnly = 0)
    {
        kelbo::TCategory c;
        c.name = name;
        c.parentId = parent;
        c.SetAccess(readOnly, 0, ownerId);
        return Store(c);
    }
    void Rate(uint64_t from, uint64_t to, double rate)
    {
        db->BeginUndoStep(kelbo::ukEdit);
        ASSERT_TRUE(db->SetExRate(from, to, rate));
    }
    // Copies a test loan into a stored one; a currency of 0 is replaced by defaultCurrency.
    static void Fill(kelbo::TLoan& l, const Ln& s, uint64_t defaultCurrency)
    {
        l.name = s.name;
        l.comment = s.comment;
        l.borrow = s.borrow;
        l.amount = s.amount;
        l.totalToRepay = s.total;
        l.accountId = s.account;
        l.currencyId = s.currency ? s.currency : defaultCurrency;
        l.tags.categoryId = s.category;
        l.tags.familyMemberId = s.member;
        l.tags.payeeId = s.payee;
        l.tags.projectId = s.project;
        l.tags.tagIds = s.tags;
        l.interestRate = s.rate;
        l.period = s.period;
        l.interestOnce = s.once;
        l.fixedPayments = s.fixedPayments;
        l.date = s.date;
        l.repaymentDate = s.due;
    }
    // A loan stored as the editor stores it (with its opening transaction when it has
    // an account).
    uint64_t AddLoan(const Ln& s)
    {
        kelbo::TLoan l;
        Fill(l, s, db->DefaultCurrencyId);
        db->BeginUndoStep(kelbo::ukAdd);
        // SaveLoan rather than Store, so a loan that has an account also gets its opening
        // transaction.
        return db->SaveLoan(l);
    }
    // A repayment of a loan: money coming back on a given loan (into the account),
    // going out on a taken one (from it).
    uint64_t Repay(uint64_t loanId, double amount, uint64_t account, ADate date = March(1),
                   const std::u16string& description = u"Repayment")
    {
        const kelbo::TLoan l = StoredLoan(loanId);
        kelbo::TTransaction t;
        t.description = description;
        t.date = date;
        t.loanId = loanId;
        // A taken loan is repaid out of the account (source side), a given one into it (target
        // side); only one side is set.
        if (l.borrow) {
            t.sourceAccountId = account;
            t.sourceAmount = amount;
        } else {
            t.targetAccountId = account;
            t.targetAmount = amount;
        }
        db->BeginUndoStep(kelbo::ukAdd);
        return db->AddTransaction(t);
    }
    kelbo::TLoan StoredLoan(uint64_t id)
    {
        kelbo::TLoan l;
        // Reads the loan back from the directories partition, decoded as a loan.
        kelbo::LoadStoredCopy(*db, id, kelbo::kLoanCode, kelbo::kPartDirectories, l);
        return l;
    }
    // Loans live in the directories partition, so the lookup is made there.
    bool LoanExists(uint64_t id) { return db->FindEntry(id, kelbo::kPartDirectories) != nullptr; }
    // Every stored record, keyed by partition and id, as raw bytes; equal snapshots mean an undo
    // restored the store exactly.
    std::map<std::pair<int, uint64_t>, std::vector<uint8_t>> Snapshot() { return testing_support::StoreSnapshot(*db); }

    // ---- the page
    // Binds and shows the page as the main window does; sorted by name ascending so
    // that outlines read in a natural order.
    void Start()
    {
        // 1 is ascending (a header click that flips to descending stores 0); it is written before
        // Init so the page reads it while binding.
        GetSettingsStorage().WriteInteger(ColumnSection(), u"SortOrder", 1);
        page->Init();
        page->Activate();
        vcl::hooks::DrainMessages();
    }
    // Column settings are kept per database, under a section named after its id.
    std::u16string ColumnSection() { return u"LoansView_" + rtl::UIntToText(db->header.databaseId); }
    void ShowAllColumns()
    {
        // Turns on every column's ShowColumns flag; tests call it before Start.
        for (int id = 0; id < C::Count; ++id)
            GetSettingsStorage().WriteInteger(ColumnSection(), u"ShowColumns_" + rtl::IntToText(id), 1);
    }
    void Refresh()
    {
        page->RefreshTree();
        vcl::hooks::DrainMessages();
    }
    vt::TVirtualDrawTree& Tree() { return *page->LoansTree; }
    TFrameLoansFilters& Bar() { return *page->FrameLoansFilters1; }
    VTRow* RowOf(vt::PVirtualNode n) { return VTGetRow(Tree(), n); }
    std::u16string Caption(vt::PVirtualNode n) { return testing_support::RowCaption(Tree(), n, C::Name); }
    // The tree as indented captions, one line per row.
    std::string Outline(vt::PVirtualNode parent = nullptr, int depth = 0)
    {
        std::string out;
        for (vt::PVirtualNode c = Tree().GetFirstChild(parent); c; c = c->NextSibling) {
            out += std::string(static_cast<size_t>(depth) * 2, ' ') + rtl::ToUtf8(Caption(c)) + "\n";
            out += Outline(c, depth + 1);
        }
        return out;
    }
    vt::PVirtualNode Find(const std::u16string& caption)
    {
        return testing_support::FindRowByCaption(Tree(), C::Name, caption);
    }
    vt::PVirtualNode LoanNode(uint64_t id)
    {
        // Walks the whole tree in order and matches entry rows only, so a group row sharing the
        // key is never returned.
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            if (VTRow* r = RowOf(n); r && r->kind == rkEntry && r->key == id)
                return n;
        return nullptr;
    }
    // Null for a null node; otherwise the row's cell for that column id.
    const VTColumn* Cell(vt::PVirtualNode n, int32_t id) { return n ? VTCellOf(*RowOf(n), id) : nullptr; }
    std::u16string Text(vt::PVirtualNode n, int32_t id) { return testing_support::CellText(Tree(), n, id); }
    void Select(std::initializer_list<vt::PVirtualNode> nodes)
    {
        Tree().ClearSelection();
        for (vt::PVirtualNode n : nodes) {
            ASSERT_NE(n, nullptr);
            Tree().SetSelected(n, true);
            Tree().SetFocusedNode(n);
        }
        vcl::hooks::DrainMessages();
    }
    // The descriptions the repayments list shows, in its order.
    std::vector<std::u16string> Repayments()
    {
        std::vector<std::u16string> out;
        // The repayments list is the transactions frame inside the page; it follows the focused
        // loan.
        vt::TVirtualDrawTree& list = *page->FTransactionsFrame->TransactionsTreeView;
        for (vt::PVirtualNode n = list.GetFirst(); n; n = list.GetNext(n))
            if (VTRow* r = VTGetRow(list, n); r && r->kind == rkEntry)
                if (const VTColumn* c = VTCellOf(*r, TransactionColumn::Name))
                    out.push_back(c->text);
        return out;
    }
    // Formatted as the page formats amounts, so cell texts can be compared exactly.
    std::u16string Money(double value, uint64_t currency) { return db->FormatAmount(value, currency, true); }

    // Set in SetUp and owned by the form.
    vcl::TImageList* smallIcons = nullptr;
};

} // namespace loans_test
