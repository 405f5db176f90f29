/*
 * Builds a known report world for each test. Under a fixed clock, the process-wide UI database is
 * opened in a fresh temporary folder, and the account a new database comes with is removed.
 * Currencies, accounts and directory trees are then created, with their ids kept in fields. Tests
 * build choices with Choices and pass them to Run, which gathers rows first and then computes the
 * series and legend from them. Results are read by series name through Names, Total and Find.
 * TearDown drains pending UI messages before it closes the database and leaves the UI test mode.
 */
#pragma once
// Fixture of the Reports tests: the user-interface test mode with a fixed clock
// (15 March 2024), a settings store and the process-wide database on a new file,
// with two currencies (USD the default, EUR at 2 USD), four accounts, small directory
// trees and helpers that add transactions and take a report's choices.
#include "model/Directory.h"
#include "model/Transactions.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/TestHooks.h"
#include "reports/ReportCompute.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiDataTest.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace reports_test {

using kelbo::ADate;

// A day of 2024 (month 1..12).
inline ADate Day(int month, int day) { return ADate::FromYmd(2024, static_cast<uint16_t>(month - 1), static_cast<uint16_t>(day)); }
// Month is 1-based here and goes to FromYmd less one, so month 12 is passed as 11; the day is
// passed unchanged, as in Day.
inline ADate Ymd(int year, int month, int day)
{
    return ADate::FromYmd(static_cast<uint16_t>(year), static_cast<uint16_t>(month - 1), static_cast<uint16_t>(day));
}

using testing_support::Tx;

// Ids stay zero until SetUp assigns them. Tests compare report results against these ids and
// against the opening balances given to AddAccount.
class ReportsTest : public testing_support::UiDataTest {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10};
    testing_support::TempDir dir;
    // Same day as the fixed clock, so Choices' Today and the clock agree.
    ADate today = Day(3, 15);
    uint64_t usd = 0, eur = 0;
    uint64_t checking = 0, savings = 0, card = 0, euroAccount = 0;
    uint64_t salary = 0, food = 0, groceries = 0, dining = 0, restaurants = 0, home = 0, bob = 0, ann = 0,
             shop = 0, market = 0, trip = 0;

    // The base SetUp must run first so the UI test mode is on before the database opens; an ASSERT
    // failure here leaves SetUp early, with later ids still zero.
    void SetUp() override
    {
        UiTest::SetUp();
        TDataBase& d = testing_support::OpenUiDatabase(dir);
        ASSERT_TRUE(d.IsOpen());
        usd = AddCurrency(u"USD", u"$", 2);
        eur = AddCurrency(u"EUR", u"\u20AC", 2);
        d.DefaultCurrencyId = usd;
        // A new database comes with an account of its own: the tests know every account.
        std::set<uint64_t> made;
        // The ids are collected into a set before any deletion, so the loop never walks a list
        // that DeleteAccount changes.
        d.GetAccountIds(made, true);
        for (uint64_t id : made) {
            // Each deletion gets its own delete undo step before DeleteAccount runs.
            d.BeginUndoStep(kelbo::ukDelete);
            ASSERT_TRUE(d.DeleteAccount(id));
        }
        // One EUR counts as 2 USD, so the Euro wallet's opening 100 is 200 in the default
        // currency.
        ASSERT_TRUE(d.SetExRate(eur, usd, 2.0));
        checking = AddAccount(u"Checking", usd, 1000);
        savings = AddAccount(u"Savings", usd, 5000);
        card = AddAccount(u"Card", usd, 0);
        euroAccount = AddAccount(u"Euro wallet", eur, 100);
        salary = AddCategory(u"Salary", kelbo::dkIncome);
        food = AddCategory(u"Food", kelbo::dkExpense);
        // A parent id in place of a kind nests the category: Groceries and Dining out sit under
        // Food, and Restaurants under Dining out, three levels deep.
        groceries = AddCategory(u"Groceries", food);
        dining = AddCategory(u"Dining out", food);
        restaurants = AddCategory(u"Restaurants", dining);
        home = AddCategory(u"Home", kelbo::dkExpense);
        bob = AddCategory(u"Bob", kelbo::dkFamilyMembers);
        ann = AddCategory(u"Ann", kelbo::dkFamilyMembers);
        shop = AddCategory(u"Corner shop", kelbo::dkPayees);
        market = AddCategory(u"Market", kelbo::dkPayees);
        trip = AddCategory(u"Trip", kelbo::dkProjects);
        // Clears the undo steps opened above, so every test starts with an empty history.
        d.ClearUndoHistory();
    }

    void TearDown() override
    {
        // Pending messages are handled while the database is still open, before CloseUiDatabase.
        vcl::hooks::DrainMessages();
        testing_support::CloseUiDatabase();
        UiTest::TearDown();
    }

    // Hides an account (its shown flag cleared).
    void HideAccount(uint64_t id)
    {
        // Works on a copy of the stored account. LoadTexts fills the copy's texts before the copy
        // is stored back as a new heap entry with the current stamp, under an edit undo step.
        kelbo::TAccount a = *static_cast<const kelbo::TAccount*>(db().FindEntry(id, kelbo::kPartDirectories));
        a.LoadTexts(db());
        a.shown = 0;
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        db().StoreEntry(e, kelbo::CurrentStamp());
    }

    // The choices of a report over March 2024 by default.
    reports::TReportChoices Choices(int32_t type, int32_t group, ADate from = Day(3, 1), ADate to = Day(3, 31))
    {
        reports::TReportChoices c;
        c.ReportType = type;
        c.Group = group;
        c.From = from;
        c.To = to;
        c.DefaultCurrency = usd;
        c.Today = today;
        return c;
    }

    struct TReport {
        reports::TGatheredReport gathered;
        reports::TReportData data;
        std::vector<reports::TLegendItem> legend;
    };
    TReport Run(const reports::TReportChoices& c, const std::map<uint64_t, uint8_t>& ticks = {})
    {
        TReport r;
        // Gathering must come first: its rows, accounts and display currency are the inputs of
        // ComputeReportData, which fills data and legend. Ticks are passed on as given, empty by
        // default.
        r.gathered = reports::GatherReport(db(), c);
        reports::ComputeReportData(db(), r.gathered.Rows, r.gathered.Accounts, r.gathered.DisplayCurrency, c, Texts(),
                                   ticks, r.data, r.legend);
        return r;
    }
    static reports::TPageTexts Texts()
    {
        // Index 0 is January, in calendar order, as DefaultPageTexts receives them.
        std::array<std::u16string, 12> months = {u"January", u"February", u"March",     u"April",
                                                 u"May",     u"June",     u"July",      u"August",
                                                 u"September", u"October", u"November", u"December"};
        return reports::DefaultPageTexts(months);
    }
    // The series' names in the model's order.
    static std::vector<std::u16string> Names(const reports::TReportData& d)
    {
        std::vector<std::u16string> out;
        for (const auto& s : d.Series)
            out.push_back(s.Name);
        return out;
    }
    // The total of the series with the name (NaN when none).
    static double Total(const reports::TReportData& d, const std::u16string& name)
    {
        for (const auto& s : d.Series)
            if (s.Name == name)
                return s.TotalAmount;
        // NaN equals nothing, so an EXPECT_EQ against a missing series fails instead of matching a
        // zero.
        return std::nan("");
    }
    // The pointer points into d.Series and is valid only while d lives unchanged; it is nullptr
    // when no series has the name.
    static const reports::TTrendData* Find(const reports::TReportData& d, const std::u16string& name)
    {
        for (const auto& s : d.Series)
            if (s.Name == name)
                return &s;
        return nullptr;
    }
};

} // namespace reports_test
