/*
 * Gives the Today page tests a fixture built on the transactions fixture, with recording fakes in
 * place of the month calendar and the events list. SetUp fixes the tool bar period to March and
 * installs makers that build each fake on the parent the page passes, keeping a pointer in
 * calendar or events; TearDown clears the makers before the base fixture tears down. Start creates
 * the page once on the host and runs the page protocol on each call, so a test sets its data and
 * settings first and may call Start again to rebind. The fakes only record calls in public fields
 * that the tests read back.
 */
#pragma once
// Fixture of the Today page tests: the transactions fixture's database and host,
// recording fakes of the month calendar and the events list in their makers, and the
// page on the host.
#include "listview/CalendarPanels.h"
#include "tests/support/PageStart.h"
#include "tests/transactions/TransactionsFixture.h"
#include "today/TodayPage.h"

#include <string>
#include <vector>

namespace today_test {

using kelbo::ADate;
using transactions_test::March;
using transactions_test::Tx;

// The month grid's operations as the page calls them.
class TFakeMonthCalendar : public vcl::TPanel, public calendarpanels::IMonthCalendar {
public:
    explicit TFakeMonthCalendar(vcl::TComponent* owner) : TPanel(owner) {}
    // Each Refresh call is kept whole, so a test can compare the last call's period, accounts,
    // currency and status flags.
    struct RefreshCall {
        std::set<uint64_t> accounts;
        bool statusOn = false;
        ADate from, to;
        uint64_t currency = 0;
        int32_t status = 0;
        bool eventStatusOn = false;
        int32_t eventStatus = 0;
    };
    vcl::TControl* Control() override { return this; }
    void Init(vcl::HWND h, const std::u16string& s, bool c) override
    {
        host = h;
        section = s;
        compact = c;
        bound = true;
    }
    void SetContent(bool t, bool e, bool b, bool f, int height) override
    {
        // Stored in the order the page passes them, so tests compare against four-bool vectors
        // such as {true, false, false, false}.
        content = {t, e, b, f};
        cellHeight = height;
    }
    void SetGrouping(bool c, bool f, bool p, bool r) override { grouping = {c, f, p, r}; }
    void Refresh(const std::set<uint64_t>& a, bool on, ADate from, ADate to, uint64_t currency, int32_t status,
                 bool eventOn, int32_t eventStatus) override
    {
        // Appended, not overwritten: comparing refreshes.size() before and after an action shows
        // whether the page refreshed at all.
        refreshes.push_back({a, on, from, to, currency, status, eventOn, eventStatus});
    }
    void Release() override
    {
        // Cleared on release, so a test can check that SaveSettings unbinds the calendar.
        bound = false;
        ++releases;
    }
    void Localize() override { ++localized; }

    vcl::HWND host = 0;
    std::u16string section;
    bool compact = false, bound = false;
    std::vector<bool> content, grouping;
    int cellHeight = 0, releases = 0, localized = 0;
    std::vector<RefreshCall> refreshes;
};

// The events list's operations as the page calls them.
class TFakeEventsList : public vcl::TPanel, public calendarpanels::IEventsList {
public:
    explicit TFakeEventsList(vcl::TComponent* owner) : TPanel(owner) {}
    struct ShowCall {
        bool statusOn = false;
        int32_t status = 0;
        ADate from, to;
    };
    vcl::TControl* Control() override { return this; }
    void Init(vcl::HWND h, const std::u16string& s, bool hide, bool close, bool scheduled) override
    {
        host = h;
        section = s;
        flags = {hide, close, scheduled};
        bound = true;
    }
    void SetContent(bool kindGroups, bool dayGroups) override { content = {kindGroups, dayGroups}; }
    void SetGrouping(bool c, bool f, bool p, bool r) override { grouping = {c, f, p, r}; }
    // Every ShowPeriod call is kept; tests read shows.back() for the status and period the events
    // list was last given.
    void ShowPeriod(bool on, int32_t status, ADate from, ADate to) override { shows.push_back({on, status, from, to}); }
    void ShowScheduled(bool, bool) override { ++scheduledShows; }
    void Release() override
    {
        bound = false;
        ++releases;
    }
    void Localize() override {}
    // Records the y it was handed and moves it on by margin, so a printedAt above 0 shows that the
    // list printed below what was already on the page.
    void Print(int& y, int margin) override
    {
        printedAt = y;
        y += margin;
    }
    void CustomizeColumns() override { ++columnChoosers; }
    void ShowFilterPanel(bool show) override { filterPanel = show; }
    void ShowActionsPanel(bool show) override { actionsPanel = show; }
    void HandleAction(int command) override { commands.push_back(command); }
    void FocusList() override { ++focused; }

    vcl::HWND host = 0;
    std::u16string section;
    std::vector<bool> flags, content, grouping;
    bool bound = false, filterPanel = false, actionsPanel = false;
    // printedAt starts at -1 so a print at y 0 is still told apart from no print.
    int releases = 0, columnChoosers = 0, focused = 0, printedAt = -1, scheduledShows = 0;
    std::vector<int> commands;
    std::vector<ShowCall> shows;
};

class TodayTest : public transactions_test::TransactionsTest {
protected:
    TTodayViewFrame* page = nullptr;
    TFakeMonthCalendar* calendar = nullptr;
    TFakeEventsList* events = nullptr;

    void SetUp() override
    {
        TransactionsTest::SetUp();
        // The page brings its own list; the fixture's stays unbound and out of sight.
        list->SetVisible(false);
        db().PeriodFrom = March(1);
        db().PeriodTo = March(31);
        // The makers capture this and overwrite calendar and events each time they run, so the
        // pointers name the latest fakes; the third maker is left empty.
        calendarpanels::SetCalendarPanelMakers({[this](vcl::TWinControl* parent) {
                                                    calendar = new TFakeMonthCalendar(parent);
                                                    calendar->SetParent(parent);
                                                    return calendar;
                                                },
                                                [this](vcl::TWinControl* parent) {
                                                    events = new TFakeEventsList(parent);
                                                    events->SetParent(parent);
                                                    return events;
                                                },
                                                {}});
    }
    void TearDown() override
    {
        // Clearing the makers first keeps lambdas that capture this from being called after the
        // fixture is gone.
        calendarpanels::SetCalendarPanelMakers({});
        TransactionsTest::TearDown();
    }
    // Makes the page (after the test has set up its data and settings) and runs the
    // page protocol as the main window does.
    void Start()
    {
        // Made only once per test; later Start calls reuse the page, so settings written between
        // calls reach the same page when the protocol binds it again.
        if (!page) {
            page = new TTodayViewFrame(host);
            page->SetParent(host);
            page->SetAlign(vcl::TAlign::alClient);
        }
        testing_support::StartPage(*page);
    }
    TTodayFiltersFrame& Bar() { return *page->TodayFiltersFrame1; }
    TTransactionsFrame& PageList() { return *page->TransactionsFrame1; }
    // Picks a menu item of a tool bar button's drop-down menu as the user would.
    void Pick(vcl::TToolButton* button, const std::u16string& item)
    {
        // The item is queued before DropDown so that the menu picks it as it opens; draining
        // messages then runs whatever the pick posted.
        vcl::hooks::PickPopupItem(item);
        button->DropDown();
        vcl::hooks::DrainMessages();
    }
    void SetInitialBalance(uint64_t account, double value)
    {
        kelbo::TAccount a = Load<kelbo::TAccount>(account, kelbo::kPartDirectories);
        a.initialBalance = value;
        // Opens an undo step before storing and leaves the undo history as it is.
        db().BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TAccount>(a);
        db().StoreEntry(e, kelbo::CurrentStamp());
    }
    // The descriptions of the entry rows the page's list shows.
    std::set<std::u16string> Shown()
    {
        std::set<std::u16string> out;
        vt::TVirtualDrawTree& tree = *PageList().TransactionsTreeView;
        // Only entry rows with a Name cell count; group rows are skipped, and the set folds
        // repeated descriptions into one.
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (VTUtils::VTRow* r = VTUtils::VTGetRow(tree, n); r && r->kind == VTUtils::rkEntry)
                if (const VTUtils::VTColumn* c = VTUtils::VTCellOf(*r, TransactionColumn::Name))
                    out.insert(c->text);
        return out;
    }
    int32_t Setting(const std::u16string& key, int32_t fallback = -99)
    {
        // The -99 fallback lets a test tell a missing key from a stored value.
        return GetSettingsStorage().ReadInteger(u"TodayView_Filters", key, fallback);
    }
};

} // namespace today_test
