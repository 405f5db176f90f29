// The Today tool bar on its own, bound to a window that records the messages: the
// four settings as read and stored, the two views and their Filters buttons, the filter
// bars that suspend the quick status filters, the period and the Actions button.
#include "tests/today/TodayFixture.h"

using namespace today_test;

namespace {

const std::u16string kSection = u"TodayView_Filters";

// Builds one tool bar, parented to host and aligned to the top. Tests that count messages on host
// call Bind first, so the messages from binding are already gone.
class TodayToolBar : public TodayTest {
protected:
    // Replaced by a fresh instance in each settings case, so tests must always reach the tool bar
    // through this field and never keep an earlier pointer.
    TTodayFiltersFrame* bar = nullptr;

    void SetUp() override
    {
        TodayTest::SetUp();
        bar = new TTodayFiltersFrame(host);
        bar->SetParent(host);
        bar->SetAlign(vcl::TAlign::alTop);
    }
    // Binds to host's handle under kSection, then drains and clears what Init caused. Each test
    // then counts only the messages its own steps post.
    void Bind()
    {
        bar->Init(host->Handle(), kSection);
        vcl::hooks::DrainMessages();
        host->received.clear();
    }
};

// For each case, raw integers are written to a new section and a new tool bar is initialised from
// it. The test checks which menu items Init checks, that Init writes nothing, and what the first
// Reload writes back.
TEST_F(TodayToolBar, SettingsAsReadAndStored)
{
    // group, status and eventStatus are pointers to members, so one table can name which menu item
    // each case expects checked.
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, int32_t>> stored;
        vcl::TMenuItem* TTodayFiltersFrame::*group;
        bool transactions, events;
        vcl::TMenuItem* TTodayFiltersFrame::*status;
        vcl::TMenuItem* TTodayFiltersFrame::*eventStatus;
        // After the first Reload; -99: not written.
        int32_t groupMode, viewMode, filterMode, eventFilterMode;
    } cases[] = {
        {"an empty file", {}, &TTodayFiltersFrame::BtFlat, true, false, &TTodayFiltersFrame::BtFilterNone,
         &TTodayFiltersFrame::BtEventFilterNone, 0, 0, 0, 0},
        {"out of range values are clamped",
         {{u"GroupMode", 9}, {u"FilterMode", -3}, {u"EventFilterMode", 7}},
         &TTodayFiltersFrame::BtProjects, true, false, &TTodayFiltersFrame::BtFilterNone,
         &TTodayFiltersFrame::BtCompleted, 4, 0, 0, 3},
        {"each value in range",
         {{u"GroupMode", 3}, {u"ViewMode", 1}, {u"FilterMode", 2}, {u"EventFilterMode", 1}},
         &TTodayFiltersFrame::BtPayee, false, true, &TTodayFiltersFrame::BtCleared, &TTodayFiltersFrame::BtFailed,
         3, 1, 2, 1},
        {"ViewMode 2 checks neither view and is not rewritten", {{u"ViewMode", 2}}, &TTodayFiltersFrame::BtFlat,
         false, false, &TTodayFiltersFrame::BtFilterNone, &TTodayFiltersFrame::BtEventFilterNone, 0, 2, 0, 0},
    };
    // Numbers the per-case sections TodayCase1 to TodayCase4; the check after the loop relies on
    // the last one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A section of its own for each case.
        const std::u16string section = u"TodayCase" + rtl::IntToText(++n);
        // The default of -99 tells an absent key apart from a stored 0.
        auto stored = [&](const char16_t* key) { return GetSettingsStorage().ReadInteger(section, key, -99); };
        // Only the case's own pairs are written; an empty list leaves the section with no keys at
        // all.
        for (const auto& [key, value] : c.stored)
            GetSettingsStorage().WriteInteger(section, key, value);
        // A tool bar of its own, as a new window would have.
        bar->Free();
        bar = new TTodayFiltersFrame(host);
        bar->SetParent(host);
        bar->Init(host->Handle(), section);
        EXPECT_TRUE((bar->*c.group)->Checked());
        EXPECT_EQ(bar->BtTransactions->Checked(), c.transactions);
        EXPECT_EQ(bar->BtEvents->Checked(), c.events);
        EXPECT_TRUE((bar->*c.status)->Checked());
        EXPECT_TRUE((bar->*c.eventStatus)->Checked());
        // Init reads only.
        EXPECT_EQ(stored(u"GroupMode") == -99 && stored(u"FilterMode") == -99 &&
                      stored(u"ViewMode") == -99 && stored(u"EventFilterMode") == -99,
                  c.stored.empty());
        bar->Reload();
        // Reload writes the clamped values back. In the second case, GroupMode 9 comes back as 4,
        // FilterMode -3 as 0 and EventFilterMode 7 as 3. In the fourth case, ViewMode 2 stays 2.
        EXPECT_EQ(stored(u"GroupMode"), c.groupMode);
        EXPECT_EQ(stored(u"ViewMode"), c.viewMode);
        EXPECT_EQ(stored(u"FilterMode"), c.filterMode);
        EXPECT_EQ(stored(u"EventFilterMode"), c.eventFilterMode);
        // With neither view checked, both Filters buttons are expected to be visible at once.
        if (!c.transactions && !c.events) {
            EXPECT_TRUE(bar->BtFilters->Visible());
            EXPECT_TRUE(bar->BtEventFilters->Visible());
        }
    }
    // Drops whatever the last case posted, so the detached check below starts from an empty
    // record.
    vcl::hooks::DrainMessages();
    host->received.clear();
    // Detached, nothing is stored.
    bar->Detach();
    bar->BtCategories->SetChecked(true);
    bar->BtUpdateDataClick();
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"TodayCase4", u"GroupMode", -99), 0);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(host->received.empty());
}

// Only one Filters button shows at a time, the one of the checked view. The status picked under
// transactions survives a trip to events and back.
TEST_F(TodayToolBar, ViewsSwapTheFiltersButtons)
{
    Bind();
    bar->Reload();
    EXPECT_TRUE(bar->BtFilters->Visible());
    EXPECT_FALSE(bar->BtEventFilters->Visible());
    Pick(bar->BtFilters, u"BtReconciled");
    // Picking Reconciled stores FilterMode 3, while GetStatusFilter reports 2 below. In these
    // tests the stored mode is one above the status code, with 0 for none.
    EXPECT_EQ(bar->BtFilters->ImageIndex(), TTodayFiltersFrame::Icons::Reconciled);

    host->received.clear();
    // Switching view posts one UM_REFRESH and stores ViewMode 1, yet leaves FilterMode as it was.
    Pick(bar->BtView, u"BtEvents");
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
    EXPECT_FALSE(bar->BtFilters->Visible());
    EXPECT_TRUE(bar->BtEventFilters->Visible());
    EXPECT_EQ(Setting(u"ViewMode"), 1);
    EXPECT_EQ(Setting(u"FilterMode"), 3) << "the transaction status stays stored";

    Pick(bar->BtView, u"BtTransactions");
    EXPECT_TRUE(bar->BtFilters->Visible());
    EXPECT_FALSE(bar->BtEventFilters->Visible());
    EXPECT_TRUE(bar->BtReconciled->Checked());
    EXPECT_TRUE(bar->IsStatusFilterActive());
    EXPECT_EQ(bar->GetStatusFilter(), 2);

    // Group by: the button's picture follows; Customize columns asks the host.
    Pick(bar->BtGroup, u"BtFamily");
    EXPECT_EQ(bar->BtGroup->ImageIndex(), TTodayFiltersFrame::Icons::Family);
    // Family is stored as group 2; the settings cases use 0 for BtFlat, 3 for BtPayee and 4 for
    // BtProjects.
    EXPECT_EQ(Setting(u"GroupMode"), 2);
    host->received.clear();
    // Customize columns posts UM_CUSTOMIZE_COLUMNS only; unlike choosing a view, it asks for no
    // refresh.
    Pick(bar->BtView, u"BtCustomizeColumns");
    EXPECT_EQ(host->Count(UM_CUSTOMIZE_COLUMNS), 1);
    EXPECT_EQ(host->Count(UM_REFRESH), 0);
}

TEST_F(TodayToolBar, AShownFilterBarSuspendsItsStatusFilter)
{
    struct Case {
        const char* name;
        vcl::TToolButton* TTodayFiltersFrame::*button;
        const char16_t* item;
        const char16_t* none;
        const char16_t* key;
        int32_t stored;
        int icon;
        bool (TTodayFiltersFrame::*active)() const;
        int32_t (TTodayFiltersFrame::*status)() const;
        int32_t code;
        bool (TTodayFiltersFrame::*shown)() const;
    } cases[] = {
        {"transactions", &TTodayFiltersFrame::BtFilters, u"BtUncleared", u"BtFilterNone", u"FilterMode", 1,
         TTodayFiltersFrame::Icons::Uncleared, &TTodayFiltersFrame::IsStatusFilterActive,
         &TTodayFiltersFrame::GetStatusFilter, 0, &TTodayFiltersFrame::FilterPanelShown},
        {"events", &TTodayFiltersFrame::BtEventFilters, u"BtInProgress", u"BtEventFilterNone", u"EventFilterMode", 2,
         TTodayFiltersFrame::Icons::InProgress, &TTodayFiltersFrame::IsEventStatusFilterActive,
         &TTodayFiltersFrame::GetEventStatusFilter, 1, &TTodayFiltersFrame::EventFilterPanelShown},
    };
    // Both cases run in order on the same bound tool bar. The events case therefore starts after
    // the transactions filter bar was shown and hidden.
    Bind();
    bar->Reload();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vcl::TToolButton* button = bar->*c.button;
        Pick(button, c.item);
        EXPECT_TRUE((bar->*c.active)());
        EXPECT_EQ((bar->*c.status)(), c.code);
        EXPECT_EQ(button->ImageIndex(), c.icon);
        EXPECT_EQ(Setting(c.key), c.stored);

        // The button part shows that list's filter bar.
        host->received.clear();
        // Clicking the button part, rather than its menu, toggles that list's filter bar.
        button->Click();
        vcl::hooks::DrainMessages();
        EXPECT_TRUE((bar->*c.shown)());
        EXPECT_TRUE(button->Down());
        EXPECT_EQ(host->Count(UM_SHOW_FILTERS), 1);
        EXPECT_FALSE((bar->*c.active)());
        EXPECT_EQ(button->ImageIndex(), TTodayFiltersFrame::Icons::Filters);
        // A status chosen meanwhile is not stored while the bar is shown.
        Pick(button, c.none);
        // The none picked while the bar is shown leaves the stored value at 1 (transactions) or 2
        // (events).
        EXPECT_EQ(Setting(c.key), c.stored);

        // Hiding the bar applies the none picked meanwhile: the stored value drops to 0 and the
        // status filter stays off.
        button->Click();
        vcl::hooks::DrainMessages();
        EXPECT_FALSE((bar->*c.shown)());
        EXPECT_FALSE((bar->*c.active)());
        EXPECT_EQ(Setting(c.key), 0);
    }
}

TEST_F(TodayToolBar, FilterBarMessagesCarryShowOrHide)
{
    // A separate recording host receives this tool bar's messages, so the exact sequence with its
    // values can be taken and compared.
    testing_support::TRecordingHost recorder(nullptr);
    bar->Init(recorder.Handle(), kSection);
    bar->Reload();
    // Each Msg holds the code and two values; the third is 1 to show and 0 to hide.
    EXPECT_EQ(recorder.Take(), (std::vector<testing_support::TRecordingHost::Msg>{{UM_SHOW_ACTIONS, 0, 0}}))
        << "the actions panels start hidden";
    using Msg = testing_support::TRecordingHost::Msg;
    bar->BtFilters->Click();
    EXPECT_EQ(recorder.Take(), (std::vector<Msg>{{UM_SHOW_FILTERS, 0, 1}}));
    bar->BtEventFilters->Click();
    // Showing the event filter bar while the transaction one is shown still sends a show.
    EXPECT_EQ(recorder.Take(), (std::vector<Msg>{{UM_SHOW_FILTERS, 0, 1}}));
    bar->BtFilters->Click();
    EXPECT_EQ(recorder.Take(), (std::vector<Msg>{{UM_SHOW_FILTERS, 0, 0}}));
    bar->BtActions->Click();
    EXPECT_EQ(recorder.Take(), (std::vector<Msg>{{UM_SHOW_ACTIONS, 0, 1}}));
    // Unbinds before the local recorder goes away at the end of the test.
    bar->Detach();
}

TEST_F(TodayToolBar, APeriodMoveBecomesTheViewPeriodAndReachesTheHost)
{
    Bind();
    bar->Reload();
    // After Reload, the tool bar's period is the whole of March.
    EXPECT_EQ(bar->FromDay().value, March(1).value);
    EXPECT_EQ(bar->ToDay().value, March(31).value);
    host->received.clear();
    // A period move is written to the database's period, and the host gets exactly one UM_REFRESH
    // for it.
    bar->HandleAction(vcPreviousPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(db().PeriodFrom.value, ADate::FromYmd(2024, 1, 1).value);
    EXPECT_EQ(db().PeriodTo.value, ADate::FromYmd(2024, 1, 29).value);
    EXPECT_EQ(host->Count(UM_REFRESH), 1);
    // vcSearch is expected to change nothing here; the counts below would show any stray message.
    bar->HandleAction(vcSearch); // the page's business, not the tool bar's
    bar->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
    // Moving forward again brings the period's end back to March 31, and no filter bar message is
    // posted along the way.
    EXPECT_EQ(db().PeriodTo.value, March(31).value);
    EXPECT_EQ(host->Count(UM_SHOW_FILTERS), 0);
}

} // namespace
