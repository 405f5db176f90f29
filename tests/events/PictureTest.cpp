// The Events page in the main window on the demo database, as the program wires it: the
// demo's events and tasks with the real filter bar and actions panel, a delete and its
// undo from the Edit menu; and pictures of the page, its filter bar, the list by day
// and the events window to look at.
#include "app/Parts.h"
#include "events/EditEvent.h"
#include "events/EventsPage.h"
#include "today/TodayPage.h"
#include "today/TodayToolBar.h"
#include "listview/SharedImages.h"
#include "tests/events/EventsFixture.h"
#include "tests/shell/ShellTest.h"
#include "transactions/ActionsFrame.h"
#include "transactions/FiltersFrame.h"

namespace {

using namespace VTUtils;

class EventsPage : public shell_test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        parts.createPage = [](int page, vcl::TComponent* owner) -> TPageFrame* {
            if (page == pgToday)
                return new TTodayViewFrame(owner);
            return page == pgEvents ? new TEventsViewFrame(owner) : nullptr;
        };
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        listpanels::SetListPanelMakers({});
        calendarpanels::SetCalendarPanelMakers({});
        SetEventEditor(nullptr);
        SetSharedEntryIcons(nullptr, nullptr);
    }
    TEventsViewFrame* PageOf() { return dynamic_cast<TEventsViewFrame*>(form->Page(pgEvents)); }
    // The main window on the demo, dated on the day the demo was made.
    void StartOnDemo()
    {
        PlaceDemoDatabaseOnItsDay();
        listpanels::SetListPanelMakers(
            {[](vcl::TWinControl* parent) -> listpanels::IListFilterBar* { return new TFrameFilters(parent); },
             [](vcl::TWinControl* parent) -> listpanels::IBulkActionsPanel* { return new TFrameActions(parent); }});
        Create();
        SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
        form->SetBounds(0, 0, 1280, 760);
        Start();
        ASSERT_TRUE(GetDatabase().IsOpen());
        // A month around today, so that the demo's coming events show.
        const kelbo::ADate today = kelbo::ADate::Today();
        GetDatabase().PeriodFrom = today - 10;
        GetDatabase().PeriodTo = today + 30;
        form->BtEvents->Click();
        vcl::hooks::DrainMessages();
    }
    vt::PVirtualNode Named(vt::TVirtualDrawTree& tree, const std::u16string& name)
    {
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry && VTCellOf(*r, EventColumn::Name)->text == name)
                return n;
        return nullptr;
    }
    std::vector<std::u16string> Names(vt::TVirtualDrawTree& tree)
    {
        std::vector<std::u16string> out;
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
            if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry)
                out.push_back(VTCellOf(*r, EventColumn::Name)->text);
        return out;
    }
};

TEST_F(EventsPage, TheMainWindowShowsTheDemosEventsAndTasks)
{
    StartOnDemo();
    TEventsViewFrame* page = PageOf();
    ASSERT_NE(page, nullptr);
    TEventsFrame& list = *page->EventsFrame1;
    vt::TVirtualDrawTree& tree = *list.EventsTree;
    const std::vector<std::u16string> names = Names(tree);
    for (const char16_t* name : {u"Dentist appointment", u"Car inspection", u"Parents' evening at school"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << rtl::ToUtf8(name);
    ASSERT_NE(list.TasksNode(), nullptr);
    ASSERT_NE(list.EventsNode(), nullptr);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-events.png")));

    // With the filter bar shown (Edit command 7).
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(list.FilterPanel->Visible());
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-events-filters.png")));
    page->HandleAction(vcSearch);
    vcl::hooks::DrainMessages();

    // The Edit menu's Delete while the list has the focus, then Undo.
    vt::PVirtualNode entry = nullptr;
    for (vt::PVirtualNode n = tree.GetFirst(); n && !entry; n = tree.GetNext(n))
        if (VTRow* r = VTGetRow(tree, n); r && r->kind == rkEntry && !r->isOccurrence)
            entry = n;
    ASSERT_NE(entry, nullptr);
    const uint64_t id = VTGetRow(tree, entry)->key;
    tree.ClearSelection();
    tree.SetSelected(entry, true);
    tree.SetFocusedNode(entry);
    tree.SetFocus();
    page->HandleAction(vcDelete);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(GetDatabase().FindEntry(id, kelbo::kPartEvents), nullptr);
    EXPECT_EQ(Names(tree).size(), names.size() - 1) << "the page refilled its list";
    form->BtUndoClick();
    vcl::hooks::DrainMessages();
    EXPECT_NE(GetDatabase().FindEntry(id, kelbo::kPartEvents), nullptr);
    EXPECT_EQ(Names(tree).size(), names.size());
}

TEST_F(EventsPage, PicturesOfTheListByDayAndOfTheWindow)
{
    StartOnDemo();
    TEventsViewFrame* page = PageOf();
    ASSERT_NE(page, nullptr);
    // The list as the Today page shows it: by day, with "Awaiting approval".
    TEventsFrame& list = *page->EventsFrame1;
    list.SetContent(false, true);
    list.SetGrouping(false, false, false, false);
    list.ShowPeriod(false, 1, GetDatabase().PeriodFrom, GetDatabase().PeriodTo);
    ASSERT_TRUE(vcl::hooks::RenderToPng(*page, PicturePath("events-by-day.png")));

    vcl::TObjectPtr<TFormEvents> window(new TFormEvents(form));
    vcl::hooks::AnswerModal([&](vcl::TForm& f) {
        vcl::hooks::DrainMessages();
        auto& w = dynamic_cast<TFormEvents&>(f);
        EXPECT_FALSE(Names(*w.EventsFrame1->EventsTree).empty());
        EXPECT_TRUE(vcl::hooks::RenderToPng(w, PicturePath("events-window.png")));
        w.EventsFrame1->BtClose->Click();
    });
    window->Execute(kelbo::ADate::Today() + 6, kelbo::ADate::Today() + 6);
    EXPECT_EQ(window->ModalResult(), 11);
}

TEST_F(EventsPage, EditApplyNowAndUndoWithTheProgramsEditor)
{
    // The program's own wiring: the editor seam, the panels, the events makers.
    const TMainFormParts program = ProgramParts();
    StartOnDemo();
    TEventsViewFrame* page = PageOf();
    ASSERT_NE(page, nullptr);
    TDataBase& db = GetDatabase();
    db.PeriodTo = kelbo::ADate::Today() + 60; // Anna's birthday falls within
    page->Activate();
    vcl::hooks::DrainMessages();
    TEventsFrame& list = *page->EventsFrame1;
    vt::TVirtualDrawTree& tree = *list.EventsTree;
    tree.FullExpand(nullptr);

    // A double click on an entry opens the editor on it; the new title is listed.
    vt::PVirtualNode dentist = Named(tree, u"Dentist appointment");
    ASSERT_NE(dentist, nullptr);
    tree.ClearSelection();
    tree.SetSelected(dentist, true);
    tree.SetFocusedNode(dentist);
    vcl::hooks::AnswerModal([](vcl::TForm& f) {
        auto& editor = dynamic_cast<TFormEditEvent&>(f);
        vcl::hooks::DrainMessages();
        EXPECT_EQ(editor.EdName->Text(), u"Dentist appointment");
        editor.EdName->SetText(u"Dentist check-up");
        editor.FrameAccessRestrictions1->BtOk->Click();
    });
    tree.OnDblClick(&tree);
    vcl::hooks::DrainMessages();
    tree.FullExpand(nullptr);
    EXPECT_NE(Named(tree, u"Dentist check-up"), nullptr);
    form->BtUndoClick();
    vcl::hooks::DrainMessages();
    tree.FullExpand(nullptr);
    EXPECT_NE(Named(tree, u"Dentist appointment"), nullptr);

    // "Apply now" on the birthday's occurrence enters it today; Undo takes it back.
    vt::PVirtualNode birthday = Named(tree, u"Anna's birthday");
    ASSERT_NE(birthday, nullptr);
    ASSERT_TRUE(VTGetRow(tree, birthday)->isOccurrence);
    const size_t events = db.PartitionEntries(kelbo::kPartEvents).size();
    tree.ClearSelection();
    tree.SetSelected(birthday, true);
    tree.SetFocusedNode(birthday);
    list.UpdateCommandButtons();
    EXPECT_TRUE(list.BtApply->Visible());
    vcl::hooks::PickPopupItem(u"BtApply");
    const vcl::TRect row = tree.GetDisplayRect(birthday, vt::NoColumn);
    tree.ContextPopup(10, tree.Header().EffectiveHeight() + row.Top + row.Height() / 2);
    vcl::hooks::DrainMessages();
    EXPECT_EQ(db.PartitionEntries(kelbo::kPartEvents).size(), events + 1);
    form->BtUndoClick();
    vcl::hooks::DrainMessages();
    EXPECT_EQ(db.PartitionEntries(kelbo::kPartEvents).size(), events);
}

TEST_F(EventsPage, TheTodayPageShowsTheListByDay)
{
    const TMainFormParts program = ProgramParts(); // registers the events list for the Today page
    StartOnDemo();
    form->BtToday->Click();
    vcl::hooks::DrainMessages();
    auto* today = dynamic_cast<TTodayViewFrame*>(form->Page(pgToday));
    ASSERT_NE(today, nullptr);
    auto* list = dynamic_cast<TEventsFrame*>(today->EventsFrame1);
    ASSERT_NE(list, nullptr);
    vcl::hooks::PickPopupItem(u"BtEvents");
    today->TodayFiltersFrame1->BtView->DropDown();
    vcl::hooks::DrainMessages();
    EXPECT_TRUE(list->Visible());
    EXPECT_TRUE(list->DayGroups());
    EXPECT_EQ(list->Section(), u"TodayView_Events");
    EXPECT_FALSE(Names(*list->EventsTree).empty());
    ASSERT_TRUE(vcl::hooks::RenderToPng(*form, PicturePath("main-window-today-events.png")));
}

} // namespace
