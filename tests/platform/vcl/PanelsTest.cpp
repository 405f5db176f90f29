// Containers that place their children themselves: the flow panel, the grid panel,
// the group of collapsible panels; and the date picker's own check box.
#include "platform/vcl/Vcl.h"
#include "tests/support/UiTest.h"
#include "tests/support/Waits.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vcl;

namespace {

class Panels : public testing_support::FormTest {
protected:
    template <class T>
    T* Make(TWinControl* parent)
    {
        auto* c = new T(form);
        c->SetParent(parent);
        return c;
    }
    TPanel* Row(TWinControl* parent, int height, int width = 300)
    {
        auto* p = Make<TPanel>(parent);
        p->SetBounds(0, 0, width, height);
        return p;
    }
};

TEST_F(Panels, FlowPanelTopToBottomShrinksToItsVisibleRows)
{
    auto* flow = Make<TFlowPanel>(form);
    flow->SetBounds(0, 0, 400, 10);
    flow->SetAlign(TAlign::alTop);
    flow->SetFlowStyle(TFlowStyle::fsTopBottomLeftRight);
    flow->SetAutoSize(true);
    auto* below = Make<TPanel>(form);
    below->SetAlign(TAlign::alTop);
    below->SetBounds(0, 500, 400, 40); // placed below the flow panel
    TPanel* price = Row(flow, 72);
    TPanel* amount = Row(flow, 36);
    TPanel* tax = Row(flow, 36);

    EXPECT_EQ(price->BoundsRect(), Rect(0, 0, 300, 72));
    EXPECT_EQ(amount->BoundsRect(), Rect(0, 72, 300, 108));
    EXPECT_EQ(tax->BoundsRect(), Rect(0, 108, 300, 144));
    EXPECT_EQ(flow->Height(), 144);
    EXPECT_EQ(below->Top(), 144); // the aligned neighbour follows the size

    // Hiding rows shrinks the panel; showing them again restores the order.
    price->Hide();
    tax->Hide();
    EXPECT_EQ(amount->Top(), 0);
    EXPECT_EQ(flow->Height(), 36);
    EXPECT_EQ(below->Top(), 36);
    tax->Show();
    price->Show();
    EXPECT_EQ(price->Top(), 0);
    EXPECT_EQ(tax->Top(), 108);
    EXPECT_EQ(flow->Height(), 144);

    // A row that changes its height moves the ones after it; margins count.
    amount->SetHeight(50);
    EXPECT_EQ(tax->Top(), 122);
    tax->SetAlignWithMargins(true);
    tax->SetMargins(4, 6, 0, 2);
    flow->Realign();
    EXPECT_EQ(tax->BoundsRect(), Rect(4, 128, 304, 164));
    EXPECT_EQ(flow->Height(), 166);
}

TEST_F(Panels, FlowPanelLeftToRightWrapsIntoRows)
{
    auto* flow = Make<TFlowPanel>(form);
    flow->SetBounds(0, 0, 250, 10);
    flow->SetAutoSize(true);
    TPanel* a = Row(flow, 30, 100);
    TPanel* b = Row(flow, 40, 100);
    TPanel* c = Row(flow, 20, 100);
    EXPECT_EQ(a->BoundsRect(), Rect(0, 0, 100, 30));
    EXPECT_EQ(b->BoundsRect(), Rect(100, 0, 200, 40));
    EXPECT_EQ(c->BoundsRect(), Rect(0, 40, 100, 60)); // wraps below the taller one
    EXPECT_EQ(flow->Height(), 60);
}

TEST_F(Panels, GridPanelPlacesChildrenInTheirCells)
{
    auto* grid = Make<TGridPanel>(form);
    grid->SetBounds(0, 0, 400, 72);
    grid->SetColumns({{TSizeStyle::ssPercent, 40}, {TSizeStyle::ssPercent, 60}});
    grid->SetRows({{TSizeStyle::ssPercent, 50}, {TSizeStyle::ssPercent, 50}});
    EXPECT_EQ(grid->CellRect(0, 0), Rect(0, 0, 160, 36));
    EXPECT_EQ(grid->CellRect(1, 1), Rect(160, 36, 400, 72));
    EXPECT_EQ(grid->CellRect(2, 0), TRect());

    struct Case {
        const char* what;
        TAlign align;
        TAnchors anchors;
        bool margins;
        TRect expected;
    };
    const Case cases[] = {
        {"fills the cell", TAlign::alClient, akTopLeft, false, Rect(160, 0, 400, 36)},
        {"fills within its margins", TAlign::alClient, akTopLeft, true, Rect(168, 0, 394, 36)},
        {"stretched across, centred down", TAlign::alNone, akLeft | akRight, false, Rect(160, 8, 400, 28)},
        {"at the right, centred down", TAlign::alNone, akRight, false, Rect(350, 8, 400, 28)},
        {"centred both ways", TAlign::alNone, 0, false, Rect(255, 8, 305, 28)},
        {"top left", TAlign::alNone, akTopLeft, false, Rect(160, 0, 210, 20)},
        {"stretched down at the bottom right", TAlign::alNone, akTop | akBottom | akRight, false,
         Rect(350, 0, 400, 36)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* edit = Make<TEdit>(grid);
        edit->SetBounds(0, 0, 50, 20);
        edit->SetAlign(c.align);
        edit->SetAnchors(c.anchors);
        edit->SetAlignWithMargins(c.margins);
        edit->SetMargins(8, 0, 6, 0);
        grid->PlaceControl(edit, 1, 0);
        EXPECT_EQ(edit->BoundsRect(), c.expected);
        delete edit;
    }

    // A child never outgrows its cell: a width of 1000 is cut to the cell's.
    auto* label = Make<TLabel>(grid);
    label->SetAutoSize(false);
    label->SetAnchors(akLeft | akTop);
    grid->PlaceControl(label, 0, 1);
    label->SetWidth(1000);
    EXPECT_EQ(label->Left(), 0);
    EXPECT_EQ(label->Width(), 160);
    // Absolute sizes come first; the rest is shared by percent; spans join cells.
    grid->SetColumns({{TSizeStyle::ssAbsolute, 100}, {TSizeStyle::ssPercent, 50}, {TSizeStyle::ssPercent, 50}});
    auto* wide = Make<TPanel>(grid);
    wide->SetAlign(TAlign::alClient);
    grid->PlaceControl(wide, 1, 0, 2, 2);
    EXPECT_EQ(wide->BoundsRect(), Rect(100, 0, 400, 72));
    EXPECT_EQ(grid->CellRect(1, 0), Rect(100, 0, 250, 36));
    // The grid follows its own size; a hidden child is skipped.
    grid->SetBounds(0, 0, 500, 100);
    EXPECT_EQ(wide->BoundsRect(), Rect(100, 0, 500, 100));
}

class PanelGroup : public Panels {
protected:
    TCategoryPanelGroup* group = nullptr;
    std::vector<TCategoryPanel*> panels;
    std::vector<std::string> events;

    void SetUp() override
    {
        Panels::SetUp();
        group = Make<TCategoryPanelGroup>(form);
        group->SetBounds(0, 0, 300, 300);
        for (int i = 0; i < 3; ++i) {
            auto* p = Make<TCategoryPanel>(group);
            p->SetCaption(u"Panel " + std::u16string(1, char16_t(u'A' + i)));
            p->SetHeight(100 + 20 * i);
            p->OnExpand = [this, i](TObject*) { events.push_back("expand " + std::to_string(i)); };
            p->OnCollapse = [this, i](TObject*) { events.push_back("collapse " + std::to_string(i)); };
            panels.push_back(p);
        }
    }
    std::vector<int> Tops() const
    {
        std::vector<int> tops;
        for (TCategoryPanel* p : panels)
            tops.push_back(p->Top());
        return tops;
    }
};

TEST_F(PanelGroup, PanelsStackAndFoldToTheirHeaders)
{
    const int header = group->HeaderHeight();
    group->SetHeight(400); // no scroll bar
    EXPECT_EQ(Tops(), (std::vector<int>{0, 100, 220}));
    EXPECT_EQ(panels[0]->Width(), 300);
    EXPECT_EQ(group->ContentHeight(), 360);

    panels[1]->SetCollapsed(true);
    panels[1]->SetCollapsed(true); // no change, no event
    EXPECT_EQ(events, (std::vector<std::string>{"collapse 1"}));
    EXPECT_EQ(panels[1]->Height(), header);
    EXPECT_EQ(Tops(), (std::vector<int>{0, 100, 100 + header}));
    // Sizes set while collapsed wait for the expansion; the children keep their area.
    panels[1]->SetClientHeight(80);
    EXPECT_EQ(panels[1]->Height(), header);
    EXPECT_EQ(panels[1]->FullHeight(), 80 + header);
    EXPECT_EQ(panels[1]->ClientHeight(), 80);
    auto* content = Make<TPanel>(panels[1]);
    content->SetAlign(TAlign::alClient);
    EXPECT_EQ(content->BoundsRect(), Rect(0, 0, 300, 80));
    panels[1]->Expand();
    EXPECT_EQ(panels[1]->Height(), 80 + header);
    EXPECT_EQ(events.back(), "expand 1");

    // A click on the header folds; a click below it does not.
    events.clear();
    hooks::MouseClick(*panels[0], 40, header / 2);
    EXPECT_TRUE(panels[0]->Collapsed());
    hooks::MouseClick(*panels[2], 40, header + 10);
    EXPECT_FALSE(panels[2]->Collapsed());
    hooks::MouseClick(*panels[0], 40, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"collapse 0", "expand 0"}));

    // A hidden panel takes no room.
    panels[0]->Hide();
    EXPECT_EQ(panels[1]->Top(), 0);
}

TEST_F(PanelGroup, HeaderShowsTheHotPictureUnderTheMouse)
{
    TImageList images(form, 16, 16);
    images.LoadIconSet(u"PanelImages");
    group->SetImages(&images);
    panels[0]->SetImageIndex(0);
    panels[0]->SetHotImageIndex(6);
    EXPECT_FALSE(panels[0]->HeaderHot());
    panels[0]->MouseMove(0, 20, 5);
    EXPECT_TRUE(panels[0]->HeaderHot());
    panels[0]->MouseMove(0, 20, group->HeaderHeight() + 5);
    EXPECT_FALSE(panels[0]->HeaderHot());
    panels[0]->MouseMove(0, 20, 5);
    panels[0]->MouseLeft();
    EXPECT_FALSE(panels[0]->HeaderHot());
    group->SetImages(nullptr);
}

TEST_F(PanelGroup, TallerContentScrolls)
{
    group->SetHeight(200);
    EXPECT_EQ(group->ContentHeight(), 360);
    EXPECT_EQ(group->ScrollRange(), 160);
    EXPECT_LT(group->ClientWidth(), 300); // room for the scroll bar
    EXPECT_EQ(panels[0]->Width(), group->ClientWidth());

    group->ScrollBy(0, -50); // content moves up
    EXPECT_EQ(group->ScrollPosition(), 50);
    EXPECT_EQ(Tops(), (std::vector<int>{-50, 50, 170}));
    group->SetScrollPosition(1000);
    EXPECT_EQ(group->ScrollPosition(), 160);
    group->ScrollInView(panels[0]);
    EXPECT_EQ(group->ScrollPosition(), 0);
    group->ScrollInView(panels[2]);
    EXPECT_EQ(group->ScrollPosition(), 160);

    // Folding panels until everything fits drops the scroll bar and the offset.
    panels[0]->Collapse();
    panels[1]->Collapse();
    group->ScrollBy(0, 0);
    EXPECT_EQ(group->ScrollRange(), 0);
    EXPECT_EQ(group->ScrollPosition(), 0);
    EXPECT_EQ(group->ClientWidth(), 300);
    EXPECT_EQ(panels[0]->Top(), 0);
    EXPECT_TRUE(hooks::RenderToPng(*group, PicturePath("panel-group.png")));
}

// On the desktop, the fields of a collapsed panel are out of the Tab order: Tab and
// Shift+Tab pass them by, in either direction, and they cannot take the focus; once
// the panel is expanded they are in it again. (They lay below the header out of sight
// and took what was typed after a Shift+Tab.)
TEST_F(PanelGroup, OnTheDesktopTabPassesTheFieldsOfACollapsedPanelBy)
{
    std::vector<TEdit*> edits;
    for (TCategoryPanel* p : panels) {
        auto* e = Make<TEdit>(p);
        e->SetBounds(10, 10, 200, 24);
        edits.push_back(e);
    }
    panels[1]->Collapse();
    EXPECT_FALSE(edits[1]->CanFocus());
    EXPECT_TRUE(edits[2]->CanFocus());
    hooks::TDesktopSession desktop;
    ASSERT_TRUE(hooks::ShowOnDesktop(*form, testing_support::kGuardMs));
    const auto pump = [] { hooks::ProcessDesktopEvents(); };
    const auto focusedAfter = [&](WORD key, TShiftState shift, TEdit* from) -> TWinControl* {
        hooks::DesktopClick(*from, 5, from->Height() / 2);
        if (!testing_support::PumpUntil(pump, [&] { return from->Focused(); }))
            return nullptr;
        hooks::DesktopKey(key, shift);
        testing_support::PumpUntil(pump, [&] { return !from->Focused(); });
        return form->FocusedControl();
    };
    EXPECT_EQ(focusedAfter(VK_TAB, ssShift, edits[2]), edits[0]);
    EXPECT_EQ(focusedAfter(VK_TAB, 0, edits[0]), edits[2]);
    hooks::DesktopType(u"typed");
    ASSERT_TRUE(testing_support::PumpUntil(pump, [&] { return edits[2]->Text() == u"typed"; }));
    EXPECT_EQ(edits[1]->Text(), u"");

    panels[1]->Expand();
    EXPECT_TRUE(edits[1]->CanFocus());
    EXPECT_EQ(focusedAfter(VK_TAB, ssShift, edits[2]), edits[1]);
    EXPECT_EQ(focusedAfter(VK_TAB, 0, edits[0]), edits[1]);
}

TEST_F(Panels, DatePickerWithItsOwnCheckBox)
{
    auto* picker = Make<TDateTimePicker>(form);
    picker->SetBounds(10, 10, 220, 25);
    picker->SetDate(45000);
    int changes = 0;
    picker->OnChange = [&](TObject*) { ++changes; };
    EXPECT_FALSE(picker->ShowCheckbox());
    EXPECT_TRUE(picker->Checked());
    picker->ClickCheckbox(); // no box: nothing happens
    EXPECT_TRUE(picker->Checked());

    picker->SetShowCheckbox(true);
    picker->SetChecked(false); // by code: no event
    EXPECT_FALSE(picker->Checked());
    EXPECT_EQ(changes, 0);
    picker->ClickCheckbox();
    EXPECT_TRUE(picker->Checked());
    picker->ClickCheckbox();
    EXPECT_FALSE(picker->Checked());
    EXPECT_EQ(changes, 2);
    // The date is kept while unchecked.
    EXPECT_EQ(picker->Date(), 45000);
    EXPECT_TRUE(hooks::RenderToPng(*picker, PicturePath("date-picker-unchecked.png")));
}

TEST_F(Panels, FontColourSetBackToTheDefaultDrawsAsTheDefault)
{
    auto* plain = Make<TLabel>(form);
    plain->SetCaption(u"Tags");
    auto* greyed = Make<TLabel>(form);
    greyed->SetCaption(u"Tags");
    greyed->Font().SetColor(clGrayText);
    greyed->Font().SetColor(clWindowText);
    const std::u16string a = PicturePath("label-plain.png"), b = PicturePath("label-greyed-back.png");
    ASSERT_TRUE(hooks::RenderToPng(*plain, a));
    ASSERT_TRUE(hooks::RenderToPng(*greyed, b));
    auto bytes = [](const std::u16string& path) {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(a), bytes(b));
}

} // namespace
