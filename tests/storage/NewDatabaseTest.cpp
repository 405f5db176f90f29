/*
 * Tests that making a new database writes a main account whose currency exists, an empty journal
 * and tombstone list, and a period of the current month; and that copying the structure to a new
 * file keeps the chosen parts, carries forward cleared balances, and is allowed only for the
 * administrator.
 */
#include "tests/support/DatabaseFixture.h"

#include <filesystem>

using namespace kelbo;
using testing_support::DatabaseTest;
namespace fs = std::filesystem;

TEST_F(DatabaseTest, CreateNewWritesMainAccountWithItsCurrency)
{
    TDataBase fresh;
    const fs::path p = dir / "new.kbf";
    ASSERT_EQ(fresh.CreateNew(p.u16string()), drDone);
    // CreateNew leaves the store closed, so the file must be opened and logged in before its
    // contents can be read.
    EXPECT_FALSE(fresh.IsOpen());
    ASSERT_EQ(fresh.Open(p.u16string()), drDone);
    ASSERT_TRUE(fresh.Login(0));
    EXPECT_EQ(fresh.header.counter, 10000u);
    EXPECT_NE(fresh.header.databaseId, 0u);
    EXPECT_EQ(fresh.GetStringProperty(0), u"Custom field #1");
    EXPECT_EQ(fresh.GetStringProperty(2), u"Custom field #3");
    const uint64_t main = fresh.header.focusedAccount;
    EXPECT_EQ(fresh.GetAccountName(main), u"Main");
    const uint64_t currency = fresh.GetAccountCurrency(main);
    const TBaseEntry* c = fresh.FindEntry(currency, kPartDirectories);
    ASSERT_NE(c, nullptr) << "the account's currency exists";
    EXPECT_EQ(c->ClassCode(), kCurrencyCode);
    EXPECT_TRUE(fresh.journal.empty());
    EXPECT_TRUE(fresh.Tombstones().empty());
    // The period is the current month, February of a leap year included.
    EXPECT_EQ(fresh.header.periodFrom, ADate::FromYmd(2024, 2, 1));
    EXPECT_EQ(fresh.header.periodTo, ADate::FromYmd(2024, 2, 31));
}

TEST_F(DatabaseTest, LeapFebruaryPeriod)
{
    // Moving the fixture's clock into February 2024 makes the new file's period that month, so its
    // last day must be 29.
    time.Clock().Set(2024, 2, 10);
    TDataBase fresh;
    const fs::path p = dir / "feb.kbf";
    ASSERT_EQ(fresh.CreateNew(p.u16string()), drDone);
    ASSERT_EQ(fresh.Open(p.u16string()), drDone);
    EXPECT_EQ(ADate(fresh.header.periodTo).Day(), 29);
}

TEST_F(DatabaseTest, CopyStructureCarriesClearedBalances)
{
    const uint64_t eur = AddCurrency(u"EUR", u"€");
    const uint64_t cash = AddAccount(u"Cash", eur, 100);
    const uint64_t hidden = AddAccount(u"Hidden", eur, 10);
    const uint64_t food = AddCategory(u"Food", 3);
    AddTransaction(cash, 0, 30, ADate::FromYmd(2024, 2, 1));                   // cleared: counts
    AddTransaction(0, cash, 5, ADate::FromYmd(2024, 2, 2));                    // income: counts
    AddTransaction(cash, 0, 7, ADate::FromYmd(2024, 2, 3), u"", tsUncleared);  // uncleared: not
    AddTransaction(cash, 0, 9, ADate::FromYmd(2024, 3, 1));                    // future: not
    AddTransaction(cash, hidden, 1, ADate::FromYmd(2024, 1, 1));               // transfer
    const uint64_t anna = AddUser(u"Anna", u"pw");
    // The sort order is set only so the copy can show that it is not carried over.
    db.SetSortOrder(cash, 4, 1);
    const uint64_t oldId = db.header.databaseId;

    TDatabaseParts keep;
    keep.accounts = keep.categories = keep.users = true;
    const fs::path p = dir / "copy.kbf";
    ASSERT_EQ(db.InitNewDatabase(p.u16string(), keep), drDone);
    // InitNewDatabase closes this store, so the copy is read through a second store.
    EXPECT_FALSE(db.IsOpen());

    TDataBase copy;
    ASSERT_EQ(copy.Open(p.u16string()), drDone);
    ASSERT_TRUE(copy.Login(0));
    EXPECT_NE(copy.header.databaseId, oldId);
    const auto* account = static_cast<const TAccount*>(copy.FindEntry(cash, kPartDirectories));
    ASSERT_TRUE(account);
    // Cash starts at 100, loses the cleared 30, gains the income 5 and sends 1 to Hidden, which
    // gives 74; the uncleared 7 and the March 9 are left out.
    EXPECT_DOUBLE_EQ(account->initialBalance, 100 - 30 + 5 - 1);
    // Hidden starts at 10 and receives the 1 transferred from Cash, which gives 11.
    EXPECT_DOUBLE_EQ(static_cast<const TAccount*>(copy.FindEntry(hidden, kPartDirectories))->initialBalance, 11);
    EXPECT_TRUE(copy.PartitionEntries(kPartTransactions).empty());
    EXPECT_TRUE(copy.EntryExists(food, kPartDirectories));
    EXPECT_TRUE(copy.EntryExists(anna, kPartUsers));
    TCoreDB::TEntryList orders;
    copy.GetLinkedEntries(cash, kSortOrderCode, orders);
    EXPECT_TRUE(orders.empty()) << "sort orders are always dropped";
    EXPECT_FALSE(copy.HasPassword(0));
}

TEST_F(DatabaseTest, OnlyTheAdministratorCopiesTheStructure)
{
    const uint64_t anna = AddUser(u"Anna", u"pw");
    ASSERT_TRUE(db.Login(anna));
    const fs::path p = dir / "copy.kbf";
    // A refused copy writes no file and leaves this store open as it was.
    EXPECT_EQ(db.InitNewDatabase(p.u16string(), TDatabaseParts()), drNotAdministrator);
    EXPECT_FALSE(fs::exists(p));
    EXPECT_TRUE(db.IsOpen());
}
