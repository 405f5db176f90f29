// The layer's own layout: Align with margins and padding, the order of aligned
// siblings, anchors when the parent is resized, tool bar rows.
#include "platform/vcl/Vcl.h"
#include "tests/support/UiTest.h"

#include <algorithm>

using namespace vcl;

namespace {

class Layout : public testing_support::FormTest {
protected:
    template <class T>
    T* Make(TWinControl* parent, TAlign align = TAlign::alNone)
    {
        auto* c = new T(form);
        c->SetParent(parent);
        c->SetAlign(align);
        return c;
    }
};

TEST_F(Layout, SidesThenClientFillWhatRemains)
{
    auto* top = Make<TPanel>(form, TAlign::alTop);
    top->SetHeight(40);
    auto* bottom = Make<TPanel>(form, TAlign::alBottom);
    bottom->SetHeight(20);
    auto* left = Make<TPanel>(form, TAlign::alLeft);
    left->SetWidth(100);
    auto* right = Make<TPanel>(form, TAlign::alRight);
    right->SetWidth(50);
    auto* client = Make<TPanel>(form, TAlign::alClient);

    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 400, 40));
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 280, 400, 300));
    EXPECT_EQ(left->BoundsRect(), Rect(0, 40, 100, 280));
    EXPECT_EQ(right->BoundsRect(), Rect(350, 40, 400, 280));
    EXPECT_EQ(client->BoundsRect(), Rect(100, 40, 350, 280));

    // Resizing the parent lays everything out again.
    form->SetBounds(0, 0, 500, 400);
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 380, 500, 400));
    EXPECT_EQ(client->BoundsRect(), Rect(100, 40, 450, 380));

    // A hidden side control gives its room to the client control.
    left->Hide();
    EXPECT_EQ(client->BoundsRect(), Rect(0, 40, 450, 380));
    // A changed height of an aligned control moves its neighbours.
    top->SetHeight(60);
    EXPECT_EQ(client->BoundsRect(), Rect(0, 60, 450, 380));
}

TEST_F(Layout, MarginsAndPadding)
{
    auto* host = Make<TPanel>(form, TAlign::alClient);
    host->SetPadding(10, 5, 10, 5);
    auto* bar = Make<TPanel>(host, TAlign::alTop);
    bar->SetHeight(30);
    bar->SetAlignWithMargins(true);
    bar->SetMargins(6, 4, 8, 2);
    auto* rest = Make<TPanel>(host, TAlign::alClient);
    rest->SetAlignWithMargins(true); // default margins of 3

    EXPECT_EQ(bar->BoundsRect(), Rect(16, 9, 382, 39));
    EXPECT_EQ(rest->BoundsRect(), Rect(13, 44, 387, 292));

    bar->SetAlignWithMargins(false);
    EXPECT_EQ(bar->BoundsRect(), Rect(10, 5, 390, 35));
}

TEST_F(Layout, OrderOfTopSiblings)
{
    // Created one after another: they stack in creation order.
    auto* a = Make<TPanel>(form, TAlign::alTop);
    a->SetHeight(20);
    auto* b = Make<TPanel>(form, TAlign::alTop);
    b->SetHeight(30);
    auto* c = Make<TPanel>(form, TAlign::alTop);
    c->SetHeight(10);
    EXPECT_EQ(a->Top(), 0);
    EXPECT_EQ(b->Top(), 20);
    EXPECT_EQ(c->Top(), 50);

    // Moving one above another by its Top reorders them.
    c->SetTop(0);
    EXPECT_EQ(c->Top(), 0);
    EXPECT_EQ(a->Top(), 10);
    EXPECT_EQ(b->Top(), 30);

    // Bottom-aligned controls stack upwards: the first one sits at the very bottom.
    auto* s1 = Make<TPanel>(form, TAlign::alBottom);
    s1->SetHeight(15);
    auto* s2 = Make<TPanel>(form, TAlign::alBottom);
    s2->SetHeight(25);
    EXPECT_EQ(s1->BoundsRect().Bottom, 300);
    EXPECT_EQ(s2->BoundsRect().Bottom, 285);
}

TEST_F(Layout, AnchorsFollowTheParent)
{
    // Placed while the form is 400 x 300, like a designed dialog.
    auto* ok = Make<TButton>(form);
    ok->SetBounds(230, 260, 75, 25);
    ok->SetAnchors(akRight | akBottom);
    auto* edit = Make<TEdit>(form);
    edit->SetBounds(10, 10, 380, 23);
    edit->SetAnchors(akLeft | akTop | akRight);
    auto* memo = Make<TMemo>(form);
    memo->SetBounds(10, 40, 380, 200);
    memo->SetAnchors(akAll);
    auto* fixed = Make<TLabel>(form);
    fixed->SetAutoSize(false);
    fixed->SetBounds(10, 270, 50, 15);

    form->SetBounds(0, 0, 500, 350);
    EXPECT_EQ(ok->BoundsRect(), Bounds(330, 310, 75, 25));
    EXPECT_EQ(edit->BoundsRect(), Bounds(10, 10, 480, 23));
    EXPECT_EQ(memo->BoundsRect(), Bounds(10, 40, 480, 250));
    EXPECT_EQ(fixed->BoundsRect(), Bounds(10, 270, 50, 15));

    // Shrinking back restores the designed places.
    form->SetBounds(0, 0, 400, 300);
    EXPECT_EQ(ok->BoundsRect(), Bounds(230, 260, 75, 25));
    EXPECT_EQ(memo->BoundsRect(), Bounds(10, 40, 380, 200));
}

TEST_F(Layout, ConstraintsLimitTheSize)
{
    form->SetConstraints(300, 200);
    form->SetBounds(0, 0, 100, 50);
    EXPECT_EQ(form->Width(), 300);
    EXPECT_EQ(form->Height(), 200);
    auto* panel = Make<TPanel>(form, TAlign::alLeft);
    panel->SetConstraints(0, 0, 80, 0);
    panel->SetWidth(200);
    EXPECT_EQ(panel->Width(), 80);
}

TEST_F(Layout, ToolBarPlacesButtonsInARow)
{
    auto* bar = Make<TToolBar>(form, TAlign::alTop);
    bar->SetButtonWidth(30);
    bar->SetButtonHeight(26);
    bar->SetAutoSize(true);
    auto* b1 = Make<TToolButton>(bar);
    auto* sep = Make<TToolButton>(bar);
    sep->SetStyle(TToolButtonStyle::tbsSeparator);
    auto* b2 = Make<TToolButton>(bar);
    b2->SetStyle(TToolButtonStyle::tbsDropDown);
    auto* b3 = Make<TToolButton>(bar);

    EXPECT_EQ(b1->BoundsRect(), Bounds(0, 0, 30, 26));
    EXPECT_EQ(sep->BoundsRect(), Bounds(30, 0, 8, 26));
    EXPECT_EQ(b2->BoundsRect(), Bounds(38, 0, 44, 26));
    EXPECT_EQ(b3->Left(), 82);
    EXPECT_EQ(bar->Height(), 28);
    b2->Hide();
    EXPECT_EQ(b3->Left(), 38);

    // A bar at a side takes the width of its buttons too.
    auto* side = Make<TToolBar>(form, TAlign::alRight);
    side->SetButtonWidth(30);
    side->SetAutoSize(true);
    Make<TToolButton>(side);
    auto* last = Make<TToolButton>(side);
    EXPECT_EQ(side->Width(), 60);
    EXPECT_EQ(side->Left(), form->ClientWidth() - 60);
    last->Hide();
    EXPECT_EQ(side->Width(), 30);
}

TEST_F(Layout, ToolBarButtonsThatDoNotFitGoToItsOverflowMenu)
{
    form->SetBounds(0, 0, 400, 200);
    auto* bar = Make<TToolBar>(form, TAlign::alTop);
    bar->SetButtonWidth(60);
    bar->SetButtonHeight(30);
    bar->SetShowCaptions(true);
    auto* menu = new TPopupMenu(form);
    auto* choice = new TMenuItem(form);
    choice->SetName(u"Choice");
    choice->SetCaption(u"A choice");
    menu->Items()->Add(choice);
    std::vector<std::u16string> clicked;
    auto button = [&](const std::u16string& name, TToolButtonStyle style) {
        auto* b = Make<TToolButton>(bar);
        b->SetName(name);
        b->SetCaption(name);
        b->SetStyle(style);
        b->OnClick = [&clicked, name](TObject*) { clicked.push_back(name); };
        return b;
    };
    for (const char16_t* name : {u"One", u"Two", u"Three", u"Four"})
        button(name, TToolButtonStyle::tbsButton);
    button(u"Line", TToolButtonStyle::tbsSeparator);
    TToolButton* check = button(u"Check", TToolButtonStyle::tbsCheck);
    check->SetDown(true);
    TToolButton* drop = button(u"Drop", TToolButtonStyle::tbsDropDown);
    drop->SetDropdownMenu(menu);
    choice->OnClick = [&clicked](TObject*) { clicked.push_back(u"A choice"); };
    auto names = [&] {
        std::vector<std::u16string> out;
        for (TToolButton* b : bar->OverflowButtons())
            out.push_back(b->Name());
        return out;
    };
    // Wide enough: nothing is left out.
    form->SetClientWidth(600);
    EXPECT_TRUE(bar->OverflowButtons().empty());
    // 4 x 60 + 8 + 60 + 74 = 382 pixels of buttons in 300: the last two go, the
    // separator before them with them; the buttons shown end before the chevron.
    form->SetClientWidth(300);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Check", u"Drop"}));
    EXPECT_TRUE(check->Visible()) << "a button left out keeps its own visibility";
    TPopupMenu* overflow = bar->OverflowMenu();
    ASSERT_EQ(overflow->Items()->Count(), 2);
    EXPECT_EQ(overflow->Items()->Items(0)->Name(), u"Check");
    EXPECT_TRUE(overflow->Items()->Items(0)->Checked());
    EXPECT_EQ(overflow->Items()->Items(1)->Caption(), u"Drop");
    EXPECT_NE(overflow->FindItem(u"Choice"), nullptr) << "a drop-down button brings its menu";
    // Choosing from the menu clicks the button (or its menu's item).
    for (const char16_t* pick : {u"Check", u"DropButton", u"Choice"}) {
        hooks::PickPopupItem(pick);
        bar->ShowOverflowMenu();
    }
    EXPECT_EQ(clicked, (std::vector<std::u16string>{u"Check", u"Drop", u"A choice"}));
    EXPECT_FALSE(check->Down());
    // Narrower: more go, last first; wider again: they come back.
    form->SetClientWidth(150);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Three", u"Four", u"Check", u"Drop"}));
    form->SetClientWidth(600);
    EXPECT_TRUE(bar->OverflowButtons().empty());

    // A bar sized to its buttons at a side gives way when the room is short.
    auto* panel = Make<TPanel>(form, TAlign::alBottom);
    panel->SetHeight(40);
    auto* side = Make<TToolBar>(panel, TAlign::alRight);
    side->SetButtonWidth(50);
    side->SetAutoSize(true);
    for (const char16_t* name : {u"Filters", u"Actions"}) {
        TToolButton* b = Make<TToolButton>(side);
        b->SetName(name);
    }
    EXPECT_EQ(side->Width(), 100);
    form->SetClientWidth(80);
    EXPECT_LE(side->Width(), panel->ClientWidth());
    EXPECT_GE(side->Left(), 0);
    ASSERT_EQ(side->OverflowButtons().size(), 1u);
    EXPECT_EQ(side->OverflowButtons()[0]->Name(), u"Actions");
    form->SetClientWidth(600);
    EXPECT_EQ(side->Width(), 100);
    EXPECT_TRUE(side->OverflowButtons().empty());
}

TEST_F(Layout, GroupBoxAndClientSizes)
{
    form->SetClientWidth(321);
    form->SetClientHeight(123);
    EXPECT_EQ(form->ClientWidth(), 321);
    EXPECT_EQ(form->ClientHeight(), 123);

    auto* group = Make<TGroupBox>(form);
    group->SetBounds(0, 0, 200, 100);
    group->SetCaption(u"Options");
    auto* inner = Make<TPanel>(group, TAlign::alClient);
    EXPECT_EQ(inner->Width(), group->ClientWidth());
    EXPECT_EQ(inner->Height(), group->ClientHeight());
    EXPECT_LT(group->ClientHeight(), 100); // the caption takes room at the top
}

TEST_F(Layout, SplitterResizesItsNeighbour)
{
    auto* left = Make<TPanel>(form, TAlign::alLeft);
    left->SetWidth(120);
    auto* splitter = Make<TSplitter>(form, TAlign::alLeft);
    splitter->SetLeft(125);
    auto* client = Make<TPanel>(form, TAlign::alClient);
    EXPECT_EQ(splitter->Left(), 120);
    splitter->DragBy(30);
    EXPECT_EQ(left->Width(), 150);
    EXPECT_EQ(client->Left(), 154);
    splitter->DragBy(-500);
    EXPECT_EQ(left->Width(), splitter->MinSize());

    // The owner may cap the new size or refuse it.
    splitter->OnCanResize = [](TObject*, int& size, bool& accept) {
        accept = size != 77;
        size = std::min(size, 200);
    };
    splitter->DragBy(400);
    EXPECT_EQ(left->Width(), 200);
    splitter->DragBy(77 - 200);
    EXPECT_EQ(left->Width(), 200);
    splitter->DragBy(-100);
    EXPECT_EQ(left->Width(), 100);
}

} // namespace

namespace {

// The main menu bar keeps room for its items when the form's font grows.
TEST_F(Layout, MenuBarFollowsTheFormsFont)
{
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption(u"File");
    menu->Items()->Add(file);
    form->SetMenu(menu);
    auto* client = Make<TPanel>(form, TAlign::alClient);
    const int small = client->Height();
    form->Font().SetSize(20);
    EXPECT_LT(client->Height(), small);
    EXPECT_EQ(form->ClientHeight(), client->Height());
}

} // namespace
