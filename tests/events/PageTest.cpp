// The events tool bar, the Events page and the events window: the tool bar's stored
// choices and their clamps, what reaches the list on each refresh, the filter bar and
// the buttons panel, the shared period of the page and the window's own period, the
// window's size, shortcuts and Close button, and printing.
#include "events/EventsPage.h"
#include "platform/vcl/Printers.h"
#include "tests/events/EventsFixture.h"
#include "tests/support/PageStart.h"

using namespace events_test;

namespace {

// ---- the tool bar --------------------------------------------------------------------

class ToolBar : public EventsTest {
protected:
    // Created with the host as its owner and never deleted in these tests; the fixture's TearDown
    // frees the host. Each test binds it with its own Init call.
    TEventsFilterFrame* bar = nullptr;

    // Adds the tool bar above the fixture's list. The bar is left unbound, so every test chooses
    // the settings section it reads and writes.
    void SetUp() override
    {
        EventsTest::SetUp();
        bar = new TEventsFilterFrame(host);
        bar->SetParent(host);
        bar->SetAlign(vcl::TAlign::alTop);
    }
    // Stored reads from this section. The first test changes it for each case, so every case
    // starts from a section nothing has written to.
    std::u16string section = u"Bar";
    // Returns -99 for a key that is absent. That tells "never written" apart from any value Init
    // writes back.
    int Stored(const std::u16string& key) { return GetSettingsStorage().ReadInteger(section, key, -99); }
};

// Each case stores raw values, binds the bar and checks what Init clamps and writes back. For
// example, view 9 and filter 5 come back as 4 (projects) and 3 (completed), and -3 and -1 come
// back as 0 and 0. With nothing stored, the view is 1 (categories) and the filter is 0 (none).
TEST_F(ToolBar, StoredChoicesAreReadClampedAndWrittenBack)
{
    // `group` and `status` are pointers to members: the menu items that must be checked after
    // Init. writtenView and writtenFilter are what Init must have written back.
    struct Case {
        int viewMode, filterMode, showEventsTasks;
        vcl::TMenuItem* TEventsFilterFrame::*group;
        vcl::TMenuItem* TEventsFilterFrame::*status;
        int writtenView, writtenFilter;
    };
    // In the -99 row, -99 is not a stored value. It means "write nothing", so the row checks the
    // defaults, and ShowEventsTasks -99 counts as on.
    const Case cases[] = {
        {-99, -99, -99, &TEventsFilterFrame::BtCategories, &TEventsFilterFrame::BtEventFilterNone, 1, 0},
        {9, 5, 0, &TEventsFilterFrame::BtProjects, &TEventsFilterFrame::BtCompleted, 4, 3},
        {-3, -1, 1, &TEventsFilterFrame::BtFlat, &TEventsFilterFrame::BtEventFilterNone, 0, 0},
        {2, 1, 1, &TEventsFilterFrame::BtFamily, &TEventsFilterFrame::BtFailed, 2, 1},
        {3, 2, 1, &TEventsFilterFrame::BtPayee, &TEventsFilterFrame::BtInProgress, 3, 2},
    };
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // SaveSettings at the end of each pass releases the bar. Without that, the next Init would be
    // ignored, as the call after the loop shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewMode);
        section = u"Bar" + rtl::IntToText(c.viewMode);
        // The -99 case leaves the section empty, so Init must fall back to its defaults.
        if (c.viewMode != -99) {
            settings.WriteInteger(section, u"ViewMode", c.viewMode);
            settings.WriteInteger(section, u"EventFilterMode", c.filterMode);
            settings.WriteInteger(section, u"ShowEventsTasks", c.showEventsTasks);
        }
        bar->Init(host->Handle(), section);
        // `->*` dereferences the member pointer from the case, giving the menu item that must show
        // as checked.
        EXPECT_TRUE((bar->*c.group)->Checked());
        EXPECT_TRUE((bar->*c.status)->Checked());
        EXPECT_EQ(bar->BtEventsTasks->Checked(), c.showEventsTasks != 0);
        // Init writes the clamped view and filter back at once. ShowEventsTasks is written only by
        // SaveSettings, which the check after SaveSettings below confirms.
        EXPECT_EQ(Stored(u"ViewMode"), c.writtenView);
        EXPECT_EQ(Stored(u"EventFilterMode"), c.writtenFilter);
        // The filter counts as on only for a nonzero mode. Mode 0 means no status filter.
        EXPECT_EQ(bar->IsEventFilterOn(), c.writtenFilter != 0);
        EXPECT_TRUE(bar->BtActions->Down()) << "the buttons panel starts shown";
        // Writes ShowEventsTasks and unbinds the bar, which lets the next case's Init bind it
        // again.
        bar->SaveSettings();
        EXPECT_EQ(Stored(u"ShowEventsTasks"), c.showEventsTasks != 0 ? 1 : 0);
    }
    // The bar is unbound after the loop, so this Init binds it to "Bar". The second Init is
    // ignored, and Section still reports "Bar".
    bar->Init(host->Handle(), u"Bar");
    bar->Init(host->Handle(), u"Other"); // bound: ignored
    EXPECT_EQ(bar->Section(), u"Bar");
    // Releases the bar so it ends this test unbound.
    bar->SaveSettings();
}

// Checks which choices are stored, which messages reach the host, and how the filter bar shown in
// the list holds back the menu status.
TEST_F(ToolBar, ChoicesAndTheFilterBarSwitch)
{
    bar->Init(host->Handle(), u"Bar");
    // Throws away what Init posted, so each later expectation sees only the messages from its own
    // action.
    host->Take();

    // A status chosen in the menu counts, is written at once and tells the host.
    vcl::hooks::PickPopupItem(u"BtInProgress");
    // Dropping the menu down picks the item named just before it.
    bar->BtEventFilters->DropDown();
    // The status is one less than the stored mode. In-progress is mode 2 and status 1, and failed
    // is mode 1 and status 0, matching the case table above.
    EXPECT_EQ(bar->GetEventStatus(), 1);
    EXPECT_TRUE(bar->IsEventFilterOn());
    EXPECT_EQ(Stored(u"EventFilterMode"), 2);
    // A status choice posts exactly one refresh, with both parameters zero.
    EXPECT_EQ(host->Take(), (std::vector<TRecordingHost::Msg>{{UM_REFRESH, 0, 0}}));

    // The button (or code 7) shows the list's filter bar: the menu status no longer
    // counts and is not written until the bar is hidden again.
    bar->BtEventFiltersClick();
    // The last parameter is 1 because the filter bar is being shown. Hiding it later sends 0.
    EXPECT_EQ(host->Take(), (std::vector<TRecordingHost::Msg>{{UM_SHOW_FILTERS, 0, 1}}));
    EXPECT_TRUE(bar->BtEventFilters->Down());
    EXPECT_FALSE(bar->IsEventFilterOn());
    vcl::hooks::PickPopupItem(u"BtFailed");
    bar->BtEventFilters->DropDown();
    // The failed choice made while the filter bar is shown is held back, so the stored mode is
    // still 2.
    EXPECT_EQ(Stored(u"EventFilterMode"), 2);
    host->Take();
    // Hides the filter bar again. Only now is the held choice written: mode 1 (failed), status 0.
    bar->HandleAction(vcSearch);
    EXPECT_EQ(host->Take(), (std::vector<TRecordingHost::Msg>{{UM_SHOW_FILTERS, 0, 0}}));
    EXPECT_EQ(Stored(u"EventFilterMode"), 1);
    EXPECT_EQ(bar->GetEventStatus(), 0);

    // Grouping, the View menu, the column chooser and the Actions button.
    vcl::hooks::PickPopupItem(u"BtPayee");
    // Payee is stored as view mode 3, the same number as in the case table.
    bar->BtGroup->DropDown();
    EXPECT_EQ(Stored(u"ViewMode"), 3);
    EXPECT_EQ(bar->BtGroup->ImageIndex(), EventsToolBarIcon::Payee);
    vcl::hooks::PickPopupItem(u"BtEventsTasks");
    bar->BtView->DropDown();
    // The events/tasks item starts checked in a fresh section, so picking it turns it off.
    EXPECT_FALSE(bar->BtEventsTasks->Checked());
    vcl::hooks::PickPopupItem(u"BtCustomizeColumns");
    bar->BtView->DropDown();
    // The button is raised first, so the click posts UM_SHOW_ACTIONS with 0, meaning the panel
    // should hide.
    bar->BtActions->SetDown(false);
    bar->BtActionsClick();
    // The messages come in the order of the actions: one refresh for the grouping, one for the
    // events/tasks choice, then the column chooser, then the Actions button.
    EXPECT_EQ(host->Take(), (std::vector<TRecordingHost::Msg>{
                                {UM_REFRESH, 0, 0}, {UM_REFRESH, 0, 0}, {UM_CUSTOMIZE_COLUMNS, 0, 0},
                                {UM_SHOW_ACTIONS, 0, 0}}));
    bar->SaveSettings();
    EXPECT_EQ(Stored(u"ShowEventsTasks"), 0);
    // SaveSettings has just released the bar, so NotifyHost has no host to post to.
    bar->NotifyHost(); // unbound: nothing
    EXPECT_TRUE(host->Take().empty());
}

TEST_F(ToolBar, PeriodOwnerMovesTheSharedPeriodTheWindowsPeriodDoesNot)
{
    // The shared period is set before binding, so the owning bar picks it up on Activate.
    db().PeriodFrom = March(1);
    db().PeriodTo = March(31);
    bar->Init(host->Handle(), u"Bar");
    // Activation makes the bar the owner of the shared period. It also posts UM_SHOW_ACTIONS with
    // 1, because the buttons panel starts shown.
    bar->Activate();
    EXPECT_TRUE(bar->PeriodOwner());
    EXPECT_EQ(bar->FromDay().value, March(1).value);
    EXPECT_EQ(host->Take(), (std::vector<TRecordingHost::Msg>{{UM_SHOW_ACTIONS, 0, 1}}));
    // FromYmd takes a zero-based month, as March() passes 2. So the expected (2024, 3, 1) and
    // (2024, 3, 30) are April 1 and April 30: the whole month moves forward.
    bar->HandleAction(vcNextPeriod);
    // The new period can only be checked after pending messages are processed.
    vcl::hooks::DrainMessages();
    EXPECT_EQ(db().PeriodFrom.value, ADate::FromYmd(2024, 3, 1).value);
    EXPECT_EQ(db().PeriodTo.value, ADate::FromYmd(2024, 3, 30).value);
    EXPECT_EQ(host->Take(), (std::vector<TRecordingHost::Msg>{{UM_REFRESH, 0, 0}}));

    // The bar now has a period of its own and stops owning the shared one.
    bar->SetPeriod(March(15), March(15));
    EXPECT_FALSE(bar->PeriodOwner());
    // A one-day period steps by one day, from the 15th back to the 14th.
    bar->HandleAction(vcPreviousPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(bar->FromDay().value, March(14).value);
    EXPECT_EQ(bar->ToDay().value, March(14).value);
    EXPECT_EQ(db().PeriodFrom.value, ADate::FromYmd(2024, 3, 1).value) << "the shared period stays";
    bar->SaveSettings();
}

// ---- the page ------------------------------------------------------------------------

class Page : public EventsTest {
protected:
    // The page under test. It brings its own list and tool bar, which List() and Bar() return.
    TEventsViewFrame* page = nullptr;

    // Sets up two tasks (Dentist in progress, Call mum completed) and one event in March. "Next
    // month" falls on April 10, because the month is zero-based, so it lies outside the shared
    // March period.
    void SetUp() override
    {
        EventsTest::SetUp();
        list->SetVisible(false); // the page brings its own list
        AddEvent({.name = u"Dentist", .date = March(6), .task = 1, .category = doctor});
        AddEvent({.name = u"Call mum", .date = March(8), .task = 1, .status = kelbo::esCompleted});
        AddEvent({.name = u"Concert", .date = March(7), .category = birthdays});
        AddEvent({.name = u"Next month", .date = ADate::FromYmd(2024, 3, 10)});
        db().PeriodFrom = March(1);
        db().PeriodTo = March(31);
        // Clears the undo history, so a later Undo can only reverse what the test itself does.
        db().ClearUndoHistory();
        page = new TEventsViewFrame(host);
        page->SetParent(host);
        page->SetAlign(vcl::TAlign::alClient);
    }
    void Start() { testing_support::StartPage(*page); }
    TEventsFrame& List() { return *page->EventsFrame1; }
    TEventsFilterFrame& Bar() { return *page->EventsFilterFrame1; }
    // Collects the names of entry rows only, leaving out group and kind rows. A set makes the
    // checks ignore row order.
    std::set<std::u16string> Shown()
    {
        std::set<std::u16string> out;
        vt::TVirtualDrawTree& tree = *List().EventsTree;
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry)
                out.insert(VTCellOf(*r, C::Name)->text);
        return out;
    }
};

// Start must derive all sections from "EventsFrame" and show the shared March period grouped by
// category. It must also show separate task and event kind rows, with the buttons panel shown and
// Close hidden.
TEST_F(Page, AFreshStartShowsTheSharedPeriodByCategoryWithKindRows)
{
    Start();
    EXPECT_EQ(List().Section(), u"EventsFrame");
    EXPECT_EQ(Bar().Section(), u"EventsFrame_View");
    EXPECT_EQ(filterBar->section, u"EventsFrame_Filters");
    EXPECT_EQ(filterBar->categoryKind, static_cast<uint64_t>(kelbo::dkEventCategories));
    EXPECT_TRUE(filterBar->shown.eventStatus && filterBar->shown.priority && filterBar->shown.search);
    EXPECT_FALSE(filterBar->shown.account || filterBar->shown.favourites || filterBar->shown.loanStatus);
    EXPECT_TRUE(actions->shown.categorize && actions->shown.rename && actions->shown.access &&
                actions->shown.eventStatus && actions->shown.priority);
    EXPECT_FALSE(actions->shown.favourites || actions->shown.transactionStatus || actions->shown.customTextItems);
    EXPECT_EQ(List().FirstDay().value, March(1).value);
    EXPECT_EQ(List().LastDay().value, March(31).value);
    EXPECT_TRUE(List().KindGroups());
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Dentist", u"Call mum", u"Concert"}));
    EXPECT_NE(List().TasksNode(), nullptr);
    EXPECT_NE(List().EventsNode(), nullptr);
    EXPECT_TRUE(List().ButtonsPanel->Visible());
    EXPECT_FALSE(List().BtClose->Visible());
}

TEST_F(Page, ToolBarChoicesReachTheList)
{
    Start();
    // Events and tasks together: no kind rows.
    vcl::hooks::PickPopupItem(u"BtEventsTasks");
    // Showing events and tasks together removes the kind rows: there is no tasks node.
    Bar().BtView->DropDown();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(List().TasksNode(), nullptr);
    EXPECT_FALSE(List().KindGroups());

    // The completed tasks only (events stay).
    vcl::hooks::PickPopupItem(u"BtCompleted");
    // The completed filter applies to tasks only, so Dentist (in progress) goes while the Concert
    // event stays.
    Bar().BtEventFilters->DropDown();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Call mum", u"Concert"}));

    // Code 7: the list's filter bar, focus in its search box; the menu status waits.
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(List().FilterPanel->Visible());
    EXPECT_GE(filterBar->searchFocus, 1);
    EXPECT_EQ(Shown().size(), 3u);
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(List().FilterPanel->Visible());
    EXPECT_EQ(Shown().size(), 2u);

    // The next period moves the shared one.
    page->HandleAction(vcNextPeriod);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(db().PeriodFrom.value, ADate::FromYmd(2024, 3, 1).value);
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Next month"}));

    // The Actions button hides the buttons panel; the next activation keeps it hidden.
    Bar().BtActions->SetDown(false);
    Bar().BtActionsClick();
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(List().ButtonsPanel->Visible());
    page->Activate();
    vcl::hooks::DrainMessages();
    EXPECT_FALSE(List().ButtonsPanel->Visible());
}

// Edit must reach the recording editor as one edit request. Delete must remove the entry, and a
// single Undo must restore the data.
TEST_F(Page, EditCommandsAndTheirUndo)
{
    Start();
    vt::TVirtualDrawTree& tree = *List().EventsTree;
    vt::PVirtualNode concert = nullptr;
    for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (VTRow* r = VTGetRow(tree, n); r->kind == rkEntry && VTCellOf(*r, C::Name)->text == u"Concert")
            concert = n;
    ASSERT_NE(concert, nullptr);
    tree.ClearSelection();
    tree.SetSelected(concert, true);
    tree.SetFocusedNode(concert);
    // The recording editor answers with its default id of 0 and changes nothing, so the snapshot
    // below still holds Concert.
    page->HandleAction(vcEdit);
    ASSERT_EQ(editor->requests.size(), 1u);
    EXPECT_EQ(editor->requests.front().kind, TEventEditRequest::ekEdit);
    // The snapshot is taken before the delete, so the state after Undo can be compared with it
    // whole.
    const auto before = Snapshot();
    List().FocusList();
    page->HandleAction(vcDelete);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(Shown(), (std::set<std::u16string>{u"Dentist", u"Call mum"}));
    // One Undo must revert the entire delete and match the earlier snapshot.
    db().Undo();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Page, PrintsToThePrinter)
{
    Start();
    // The print dialog is answered as accepted, so at least one page must be printed.
    vcl::hooks::AnswerPrintDialog(true, false);
    page->Print();
    EXPECT_GE(vcl::hooks::PrintedPageCount(), 1);
    EXPECT_EQ(vcl::Printer()->Title(), u"Kelbo Personal Finance report");
    // Cancelled: nothing printed.
    vcl::hooks::AnswerPrintDialog(false, false);
    // With the dialog refused, Print returns without any check being made here.
    page->Print();
}

// SaveSettings must release the list, the tool bar and the filter bar. The filter bar's host
// becomes 0.
TEST_F(Page, SaveSettingsReleasesTheListAndTheBar)
{
    Start();
    page->SaveSettings();
    EXPECT_FALSE(List().Bound());
    EXPECT_FALSE(Bar().Bound());
    EXPECT_EQ(filterBar->host, 0u);
    page->Activate(); // unbound: nothing
    vcl::hooks::DrainMessages();
}

// ---- the window ----------------------------------------------------------------------

class Window : public EventsTest {
protected:
    // Dentist falls on the 14th and Concert on the 15th, so a one-day window shows a different
    // entry on each day.
    void SetUp() override
    {
        EventsTest::SetUp();
        AddEvent({.name = u"Dentist", .date = March(14), .task = 1});
        AddEvent({.name = u"Concert", .date = March(15)});
        db().PeriodFrom = March(1);
        db().PeriodTo = March(31);
    }
    // Runs the window for the day; `inside` acts while it is shown.
    void Run(ADate day, const std::function<void(TFormEvents&)>& inside)
    {
        // The window is owned by this pointer and freed when Run returns, after Execute comes
        // back.
        vcl::TObjectPtr<TFormEvents> window(new TFormEvents(host));
        // The callback runs while the window is modal. It drains messages first so the list is
        // filled. If the test body left no modal result, it closes the window itself, so that
        // Execute returns.
        vcl::hooks::AnswerModal([&](vcl::TForm& f) {
            vcl::hooks::DrainMessages();
            inside(dynamic_cast<TFormEvents&>(f));
            if (f.ModalResult() == vcl::mrNone)
                f.Close();
        });
        // Opens the window for a single day, so its first and last days are equal.
        window->Execute(day, day);
    }
    static std::set<std::u16string> Shown(TFormEvents& w)
    {
        std::set<std::u16string> out;
        vt::TVirtualDrawTree& tree = *w.EventsFrame1->EventsTree;
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry)
                out.insert(VTCellOf(*r, C::Name)->text);
        return out;
    }
};

TEST_F(Window, ItsOwnPeriodAndShortcuts)
{
    Run(March(15), [&](TFormEvents& w) {
        EXPECT_EQ(w.Caption(), u"Events and tasks");
        EXPECT_EQ(w.EventsFrame1->Section(), u"EventsForm");
        EXPECT_EQ(w.EventsFilterFrame1->Section(), u"EventsForm_Settings");
        EXPECT_TRUE(w.EventsFrame1->BtClose->Visible());
        // Only Concert falls on the 15th.
        EXPECT_EQ(Shown(w), (std::set<std::u16string>{u"Concert"}));
        vt::TVirtualDrawTree& tree = *w.EventsFrame1->EventsTree;
        // Alt+Left: the day before; the shared period stays.
        vcl::hooks::PressKey(tree, vcl::VK_LEFT, vcl::ssAlt);
        vcl::hooks::DrainMessages();
        EXPECT_EQ(Shown(w), (std::set<std::u16string>{u"Dentist"}));
        EXPECT_EQ(w.EventsFrame1->FirstDay().value, March(14).value);
        vcl::hooks::PressKey(tree, vcl::VK_RIGHT, vcl::ssAlt);
        vcl::hooks::DrainMessages();
        EXPECT_EQ(w.EventsFrame1->FirstDay().value, March(15).value);
        // Insert adds on the window's day; Ctrl+F shows the filter bar.
        vcl::hooks::PressKey(tree, vcl::VK_INSERT);
        // Insert asks the editor once, with the window's own day as the date.
        ASSERT_EQ(editor->requests.size(), 1u);
        EXPECT_EQ(editor->requests.front().date, March(15).ToDateTime());
        vcl::hooks::PressKey(tree, 'F', vcl::ssCtrl);
        vcl::hooks::DrainMessages();
        EXPECT_TRUE(w.EventsFrame1->FilterPanel->Visible());
        // Escape presses the Close button.
        vcl::hooks::PressKey(tree, vcl::VK_ESCAPE);
        // Escape sets the same modal result, 11, as the Close button. Run then sees a result and
        // does not call Close again.
        EXPECT_EQ(w.ModalResult(), 11);
    });
    // Moving the window's day never touched the shared period.
    EXPECT_EQ(db().PeriodFrom.value, March(1).value);
    EXPECT_EQ(db().PeriodTo.value, March(31).value);
    EXPECT_EQ(filterBar->host, 0u) << "released when it closed";
}

// Each case stores a size, opens and closes the window, and checks the size it used and the size
// written back. A fresh file gives 900 by 550, capped by the screen. Sizes of 5000 are cut to the
// screen, and 100 by 100 is raised to 700 by 550.
TEST_F(Window, SizeFromTheSettingsClampedAndStored)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    const int screenWidth = vcl::Screen->Width();
    const int screenHeight = vcl::Screen->Height();
    struct Case {
        int width, height;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {-1, -1, std::min(900, screenWidth), std::min(550, screenHeight)},
        {5000, 5000, screenWidth, screenHeight},
        {100, 100, 700, 550},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        if (c.width > 0) { // the first case reads a fresh settings file
            settings.WriteInteger(u"EventsForm", u"WindowWidth", c.width);
            settings.WriteInteger(u"EventsForm", u"WindowHeight", c.height);
        }
        Run(today, [&](TFormEvents& w) {
            EXPECT_EQ(w.Width(), c.expectedWidth);
            EXPECT_EQ(w.Height(), c.expectedHeight);
        });
        // Closing writes the clamped width back and marks the window as not maximised.
        EXPECT_EQ(settings.ReadInteger(u"EventsForm", u"WindowWidth", 0), c.expectedWidth);
        EXPECT_EQ(settings.ReadInteger(u"EventsForm", u"WindowMaximized", -1), 0);
    }
    // Closed maximised: the flag, and the size of the normal window stays.
    Run(today, [&](TFormEvents& w) {
        // The 800 by 600 set here before maximising is not stored. WindowWidth keeps the 700 left
        // by the last case.
        w.SetBounds(w.Left(), w.Top(), 800, 600);
        w.SetWindowState(vcl::TWindowState::wsMaximized);
    });
    EXPECT_EQ(settings.ReadInteger(u"EventsForm", u"WindowMaximized", -1), 1);
    EXPECT_EQ(settings.ReadInteger(u"EventsForm", u"WindowWidth", 0), 700);
    // A window closed maximised opens maximised again.
    Run(today, [&](TFormEvents& w) { EXPECT_EQ(w.WindowState(), vcl::TWindowState::wsMaximized); });
}

TEST_F(Window, TheMakerOpensItForAPeriod)
{
    // Only the third maker slot is given, the one that opens the events window for a period. The
    // other two slots are nullptr.
    calendarpanels::SetCalendarPanelMakers({nullptr, nullptr, [](vcl::TComponent* owner, ADate first, ADate last) {
                                                vcl::TObjectPtr<TFormEvents> window(new TFormEvents(owner));
                                                window->Execute(first, last);
                                            }});
    std::set<std::u16string> shown;
    // Records the entries shown and sets result 11 itself, so the window closes without Close
    // being called.
    vcl::hooks::AnswerModal([&](vcl::TForm& f) {
        vcl::hooks::DrainMessages();
        shown = Shown(dynamic_cast<TFormEvents&>(f));
        f.SetModalResult(11);
    });
    // A two-day period covers both the 14th and the 15th, so both entries appear.
    calendarpanels::ShowEventsWindow(host, March(14), March(15));
    EXPECT_EQ(shown, (std::set<std::u16string>{u"Dentist", u"Concert"}));
    EXPECT_FALSE(calendarpanels::CalendarPanelMakers().eventsList) << "no list maker registered";
    // Clears every maker, so the call below finds no window maker to run.
    calendarpanels::SetCalendarPanelMakers({});
    calendarpanels::ShowEventsWindow(host, March(14), March(15)); // nothing
}

} // namespace
