// The loans tool bar on its own: its stored choices read clamped and written back, a
// second binding, the state filter while the page's filter bar is open, and the
// messages it posts to its host.
#include "loans/LoansToolBar.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TRecordingHost;
using Msg = TRecordingHost::Msg;

// Each test gets a fresh settings file in a temporary directory and a recording host that keeps
// every message the bar posts; the bar is created with the host as its owner and is never freed on
// its own.
class LoansToolBar : public testing_support::UiTest {
protected:
    testing_support::TempDir dir;
    TRecordingHost* host = nullptr;
    TFrameLoansFilters* bar = nullptr;
    // The settings section the bar binds to; individual cases change it so that their stored
    // values stay apart.
    std::u16string section = u"LoansView_Options";

    void SetUp() override
    {
        UiTest::SetUp();
        CreateSettingsStorage((dir / "settings.ini").u16string());
        host = new TRecordingHost(nullptr);
        bar = new TFrameLoansFilters(host);
        bar->SetParent(host);
    }
    void TearDown() override
    {
        // Messages still queued are handled before the host and the bar are freed.
        vcl::hooks::DrainMessages();
        vcl::FreeAndNil(host);
        DestroySettingsStorage();
        UiTest::TearDown();
    }
    Settings::CSettingsStorage& settings() { return GetSettingsStorage(); }
    // -100 is returned for a key that was never written; the case table below uses the same value
    // to mean nothing stored.
    int Read(const std::u16string& key) { return settings().ReadInteger(section, key, -100); }
    int Count(const std::vector<Msg>& messages, uint32_t msg)
    {
        int n = 0;
        for (const Msg& m : messages)
            n += m.msg == msg;
        return n;
    }
};

TEST_F(LoansToolBar, StoredChoicesAreReadClampedAndWrittenBack)
{
    struct Case {
        int viewMode, filterMode, loansCredits, total;
        const char* checkedGroup;
        int viewWritten, filterWritten;
        bool loansCreditsChecked, totalChecked;
    };
    // Stored values outside the range are clamped and written back: ViewMode 9 becomes 4
    // (BtProjects) and -1 becomes 0 (BtFlat), while FilterMode 7 becomes 2 and -3 becomes 0. With
    // nothing stored, the defaults are group 1 (BtCategories), no state filter, and both View
    // items checked.
    const Case cases[] = {
        {9, 7, 2, 2, "BtProjects", 4, 2, false, true},
        {-1, -3, 1, 0, "BtFlat", 0, 0, true, false},
        {2, 1, 0, 1, "BtFamily", 2, 1, false, true},
        {-100, -100, -100, -100, "BtCategories", 1, 0, true, true}, // nothing stored: the defaults
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkedGroup);
        // Each case gets a new host and bar and its own section, so no choice carries over from
        // the previous case.
        vcl::FreeAndNil(host);
        host = new TRecordingHost(nullptr);
        bar = new TFrameLoansFilters(host);
        section = u"Case" + rtl::IntToText(++n);
        if (c.viewMode != -100) {
            settings().WriteInteger(section, u"ViewMode", c.viewMode);
            settings().WriteInteger(section, u"FilterMode", c.filterMode);
            settings().WriteInteger(section, u"ShowLoansCredits", c.loansCredits);
            settings().WriteInteger(section, u"ShowTotal", c.total);
        }
        // Init reads the section and immediately writes the clamped ViewMode and FilterMode back,
        // which the next checks read.
        bar->Init(host->Handle(), section);
        const std::vector<vcl::TMenuItem*> groups = {bar->BtFlat, bar->BtCategories, bar->BtFamily, bar->BtPayee,
                                                     bar->BtProjects};
        for (vcl::TMenuItem* item : groups)
            EXPECT_EQ(item->Checked(), item->Name() == rtl::FromUtf8(c.checkedGroup)) << rtl::ToUtf8(item->Name());
        EXPECT_EQ(Read(u"ViewMode"), c.viewWritten);
        EXPECT_EQ(Read(u"FilterMode"), c.filterWritten);
        // FilterMode 1 stands for in progress, 2 for completed, and 0 for no state filter.
        EXPECT_EQ(bar->BtCompleted->Checked(), c.filterWritten == 2);
        EXPECT_EQ(bar->BtInProgress->Checked(), c.filterWritten == 1);
        EXPECT_EQ(bar->BtLoansCredits->Checked(), c.loansCreditsChecked);
        EXPECT_EQ(bar->BtTotal->Checked(), c.totalChecked);
        EXPECT_EQ(bar->IsStateFilterActive(), c.filterWritten != 0);
        EXPECT_EQ(bar->ShowCompleted(), c.filterWritten == 2);
        // Detach writes the two View items as 0 or 1.
        bar->Detach();
        EXPECT_EQ(Read(u"ShowLoansCredits"), c.loansCreditsChecked ? 1 : 0);
        EXPECT_EQ(Read(u"ShowTotal"), c.totalChecked ? 1 : 0);
        // After Detach the bar no longer counts as bound.
        EXPECT_FALSE(bar->Bound());
    }
}

// While the bar is bound, a second Init with another section is ignored, so the section, the
// checked group and the stored value all stay as they were.
TEST_F(LoansToolBar, ASecondInitChangesNothing)
{
    bar->Init(host->Handle(), section);
    bar->BtPayee->Click();
    EXPECT_EQ(Read(u"ViewMode"), 3);
    settings().WriteInteger(u"Other", u"ViewMode", 4);
    bar->Init(host->Handle(), u"Other");
    EXPECT_EQ(bar->Section(), section);
    EXPECT_TRUE(bar->BtPayee->Checked());
    EXPECT_EQ(Read(u"ViewMode"), 3);
    // After Detach it binds again, to the new section.
    bar->Detach();
    // Once detached, the bar binds to Other, and the ViewMode 4 stored there checks BtProjects.
    bar->Init(host->Handle(), u"Other");
    EXPECT_EQ(bar->Section(), u"Other");
    EXPECT_TRUE(bar->BtProjects->Checked());
}

TEST_F(LoansToolBar, MenuChoicesAreWrittenAndRefreshTheHost)
{
    bar->Init(host->Handle(), section);
    // Take returns the recorded messages and clears them; this first call throws away whatever
    // Init posted.
    host->Take();
    bar->BtFamily->Click();
    EXPECT_EQ(Read(u"ViewMode"), 2);
    EXPECT_EQ(bar->BtGroup->ImageIndex(), LoansToolBarIcon::Family);
    bar->BtInProgress->Click();
    EXPECT_EQ(Read(u"FilterMode"), 1);
    EXPECT_EQ(bar->BtFilters->ImageIndex(), LoansToolBarIcon::InProgress);
    bar->BtTotal->Click();
    EXPECT_FALSE(bar->BtTotal->Checked());
    // Each of the three menu choices posts one UM_REFRESH with both parameters zero.
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_REFRESH, 0, 0}, {UM_REFRESH, 0, 0}, {UM_REFRESH, 0, 0}}));
    // The column chooser, the actions button and the page's activation.
    bar->BtCustomizeColumns->Click();
    bar->BtActions->Click(); // up now
    // The last parameter of UM_SHOW_ACTIONS carries the button's state, 0 while up; Reload sends
    // the current state again.
    bar->Reload();
    EXPECT_EQ(host->Take(),
              (std::vector<Msg>{{UM_CUSTOMIZE_COLUMNS, 0, 0}, {UM_SHOW_ACTIONS, 0, 0}, {UM_SHOW_ACTIONS, 0, 0}}));
    bar->BtActions->Click();
    // Clicked down again, the button reports 1.
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_SHOW_ACTIONS, 0, 1}}));
    // Unbound: nothing reaches the host.
    bar->Detach();
    bar->BtCustomizeColumns->Click();
    bar->BtFamily->Click();
    bar->Reload();
    EXPECT_TRUE(host->Take().empty());
}

// While the page's filter bar is open, the bar's own state filter is suspended: a choice made
// meanwhile is shown and refreshes the host, but it counts and is stored only once the filter bar
// closes.
TEST_F(LoansToolBar, CompletedChosenWhileTheFilterBarIsOpen)
{
    bar->Init(host->Handle(), section);
    bar->BtInProgress->Click();
    EXPECT_TRUE(bar->IsStateFilterActive());
    bar->BtFilters->Click(); // the button part: the page's filter bar opens
    // UM_SHOW_FILTERS carries 1 in its last parameter for open and 0 for closed.
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_REFRESH, 0, 0}, {UM_SHOW_FILTERS, 0, 1}}));
    EXPECT_TRUE(bar->BtFilters->Down());
    EXPECT_FALSE(bar->IsStateFilterActive());

    bar->BtCompleted->Click();
    EXPECT_TRUE(bar->BtCompleted->Checked());
    EXPECT_EQ(Count(host->Take(), UM_REFRESH), 1);
    EXPECT_EQ(Read(u"FilterMode"), 1) << "not written while the filter bar is open";
    EXPECT_FALSE(bar->IsStateFilterActive());
    // ShowCompleted already follows the new choice, even though IsStateFilterActive stays false.
    EXPECT_TRUE(bar->ShowCompleted());

    bar->BtFilters->Click(); // closed again: the choice counts and is written
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_SHOW_FILTERS, 0, 0}}));
    EXPECT_EQ(Read(u"FilterMode"), 2);
    EXPECT_TRUE(bar->IsStateFilterActive());
    // The filter button's icon now follows the completed choice.
    EXPECT_EQ(bar->BtFilters->ImageIndex(), LoansToolBarIcon::Completed);
}

TEST_F(LoansToolBar, SearchCommandTwiceOpensAndClosesTheFilterBar)
{
    bar->Init(host->Handle(), section);
    host->Take();
    // Command 7 is the search command, and each call toggles the filter bar and reports its new
    // state.
    bar->HandleAction(7);
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_SHOW_FILTERS, 0, 1}}));
    EXPECT_TRUE(bar->FilterPanelShown());
    bar->HandleAction(7);
    EXPECT_EQ(host->Take(), (std::vector<Msg>{{UM_SHOW_FILTERS, 0, 0}}));
    EXPECT_FALSE(bar->FilterPanelShown());
    // Other commands do nothing.
    for (int command : {1, 3, 4, 5, 6})
        bar->HandleAction(command);
    EXPECT_TRUE(host->Take().empty());
}

TEST_F(LoansToolBar, PictureOfTheBarAndItsMenus)
{
    // A fixed host size with client alignment gives the bar a known width for its picture; each
    // drop-down menu is then rendered on its own.
    host->SetBounds(0, 0, 900, 40);
    bar->SetAlign(vcl::TAlign::alClient);
    bar->Init(host->Handle(), section);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*host, PicturePath("loans-toolbar.png")));
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*bar->ViewMenu, PicturePath("loans-toolbar-view.png")));
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*bar->GroupMenu, PicturePath("loans-toolbar-group.png")));
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*bar->FiltersMenu, PicturePath("loans-toolbar-filters.png")));
}

} // namespace
