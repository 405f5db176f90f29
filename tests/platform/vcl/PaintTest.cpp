// Owner drawing (combo items, menu items, status panels), the canvas, the icon table,
// and pictures of two sample windows rendered to PNG files.
#include "SampleForms.h"
#include "tests/support/UiTest.h"

#include <algorithm>
#include <memory>
#include <set>

using namespace vcl;

namespace {

// Fixture for the drawing tests; several of them save pictures to PicturePath and read them back
// with TBitmap::LoadFromFile.
class Paint : public testing_support::UiTest {};

// The entry-icon catalogue: every index 1..1600 once, the group sizes and the first
// icons the picker shows, and every glyph drawn by the installed emoji font.
TEST_F(Paint, EveryEntryIconOfTheCatalogueIsInstalled)
{
    const std::vector<TEntryIconGroup>& groups = EntryIconGroups();
    ASSERT_EQ(groups.size(), 11u);
    // The eleven expected group sizes add up to 1600 (122 + 87 + ... + 168), the size of the whole
    // catalogue; firsts holds, for each group, its first eight indexes in catalogue order.
    const std::vector<int> counts = {122, 87, 75, 164, 118, 157, 113, 194, 216, 186, 168};
    const std::vector<std::vector<int>> firsts = {
        {175, 176, 177, 178, 644, 857, 1535, 1591}, {10, 11, 14, 39, 42, 43, 44, 46},
        {7, 15, 16, 17, 18, 19, 20, 21},           {65, 67, 68, 69, 70, 71, 72, 73},
        {472, 310, 471, 317, 304, 305, 306, 308},  {209, 210, 211, 1192, 1208, 1244, 1331, 1538},
        {356, 363, 364, 394, 396, 397, 406, 407},  {419, 420, 421, 422, 725, 737, 856, 860},
        {1, 8, 9, 38, 58, 61, 63, 64},             {242, 243, 244, 245, 247, 276, 277, 278},
        {520, 521, 525, 758, 795, 1053, 1374, 1583}};
    std::vector<std::vector<int>> members(groups.size());
    std::set<int> indexes;
    std::set<std::string> glyphs;
    int lastGroup = 0;
    // One pass checks that rows come group by group with groups below 11, that no index or glyph
    // appears twice, and that the emoji font draws every glyph; members keeps each group's indexes
    // in catalogue order for the checks below.
    for (const TEntryIcon& e : EntryIconCatalogue()) {
        ASSERT_GE(e.group, lastGroup) << "rows run group by group";
        ASSERT_LT(e.group, 11);
        lastGroup = e.group;
        members[static_cast<size_t>(e.group)].push_back(e.index);
        EXPECT_TRUE(indexes.insert(e.index).second) << "twice: " << e.index;
        EXPECT_TRUE(glyphs.insert(e.glyph).second) << "picture twice: " << e.index;
        EXPECT_TRUE(EntryGlyphInstalled(e.glyph)) << "not drawn by the font: " << e.index;
    }
    // 1600 distinct indexes whose lowest is 1 and highest is kEntryIconCount leave no gap in the
    // range only when kEntryIconCount is 1600.
    EXPECT_EQ(indexes.size(), 1600u);
    EXPECT_EQ(*indexes.begin(), 1);
    EXPECT_EQ(*indexes.rbegin(), kEntryIconCount);
    for (size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].count, counts[g]) << groups[g].name;
        ASSERT_EQ(members[g].size(), static_cast<size_t>(counts[g])) << groups[g].name;
        // The catalogue order decides which indexes come first, not a sorted order, so reordering
        // rows within a group breaks this check.
        EXPECT_EQ(std::vector<int>(members[g].begin(), members[g].begin() + 8), firsts[g]) << groups[g].name;
        // Each group's own icon has to be one of its members.
        EXPECT_NE(std::find(members[g].begin(), members[g].end(), groups[g].icon), members[g].end())
            << groups[g].name;
    }
    // EntryGlyphInstalled accepts one picture only: a run of two pictures and a plain letter are
    // both refused.
    EXPECT_FALSE(EntryGlyphInstalled("\U0001F600\U0001F600")); // two pictures
    EXPECT_FALSE(EntryGlyphInstalled("A"));                    // not from the emoji font

    // Both lists hold the 1600 pictures, index 0 none; a picture puts colour on a bitmap.
    for (auto [name, size] : {std::pair{u"CategoriesIcons16", 18}, std::pair{u"CategoriesIcons24", 24}}) {
        // Each list is built at its pair's size and has 1601 slots because slot 0 stays empty;
        // drawing icon 611 on a fresh bitmap must colour more than a quarter of it, e.g. more than
        // 144 of the 576 pixels at size 24.
        TImageList list(nullptr, size, size);
        list.LoadIconSet(name);
        EXPECT_EQ(list.Count(), 1601);
        EXPECT_FALSE(list.HasImage(0));
        EXPECT_TRUE(list.HasImage(1600));
        TBitmap bitmap(size, size);
        list.Draw(bitmap.Canvas(), 0, 0, 611);
        int coloured = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                coloured += bitmap.Canvas().GetPixel(x, y) != RGB(0, 0, 0);
        EXPECT_GT(coloured, size * size / 4) << size;
    }
}

TEST_F(Paint, EveryIconOfTheTableIsInstalled)
{
    // Each table row must name an installed icon, and each (list, index) pair may occur only once.
    std::set<std::pair<std::string, int>> seen;
    for (const TIconEntry& e : IconTable()) {
        EXPECT_TRUE(IconInstalled(e.icon)) << e.list << "[" << e.index << "] = " << e.icon;
        EXPECT_TRUE(seen.insert({e.list, e.index}).second) << "twice: " << e.list << "[" << e.index << "]";
    }
    TImageList list(nullptr, 16, 16);
    list.LoadIconSet(u"MainMenuIcons");
    // MainMenuIcons has 58 slots, up to index 57; slot 40 is a gap with no table row, and an index
    // past the end also reports no image.
    EXPECT_EQ(list.Count(), 58);
    EXPECT_TRUE(list.HasImage(57));
    EXPECT_FALSE(list.HasImage(40)); // not in the table: draws nothing
    EXPECT_FALSE(list.HasImage(999));

    // Drawing an icon puts pixels on a bitmap; a missing one leaves it clear.
    TBitmap bitmap(16, 16);
    // Drawing the missing slot 40 leaves the new bitmap clear; drawing 57 afterwards must then
    // colour more than 10 of its 256 pixels.
    list.Draw(bitmap.Canvas(), 0, 0, 40);
    EXPECT_EQ(bitmap.Canvas().GetPixel(8, 8), RGB(0, 0, 0)); // transparent reads as black
    list.Draw(bitmap.Canvas(), 0, 0, 57);
    int coloured = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            coloured += bitmap.Canvas().GetPixel(x, y) != RGB(0, 0, 0);
    EXPECT_GT(coloured, 10);
}

TEST_F(Paint, CanvasDrawsLikeTheDesktopFunctions)
{
    TBitmap bmp(40, 20);
    TCanvas& c = bmp.Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(Rect(0, 0, 40, 20));
    c.Brush().SetColor(RGB(102, 167, 232));
    // Rect(10, 5, 20, 10) fills x 10..19 and y 5..9, as the three reads below confirm.
    c.FillRect(Rect(10, 5, 20, 10));
    EXPECT_EQ(c.GetPixel(10, 5), RGB(102, 167, 232));
    EXPECT_EQ(c.GetPixel(19, 9), RGB(102, 167, 232));
    EXPECT_EQ(c.GetPixel(20, 10), clWhite); // right and bottom are exclusive
    c.Pen().SetColor(clRed);
    c.MoveTo(0, 15);
    // The line from (0, 15) to (5, 15) colours x 0..4 only.
    c.LineTo(5, 15);
    EXPECT_EQ(c.GetPixel(4, 15), clRed);
    EXPECT_EQ(c.GetPixel(5, 15), clWhite); // the end point is not drawn
    c.SetPixel(30, 2, clBlue);
    EXPECT_EQ(c.GetPixel(30, 2), clBlue);

    // Clipping keeps drawing inside the rectangle.
    c.SetClipRect(Rect(0, 0, 5, 5));
    c.Brush().SetColor(clBlack);
    // Only the 5 x 5 corner takes this black fill, and (6, 6) keeps the white from before.
    c.FillRect(Rect(0, 0, 40, 20));
    c.ResetClipRect();
    EXPECT_EQ(c.GetPixel(4, 4), clBlack);
    EXPECT_EQ(c.GetPixel(6, 6), clWhite);

    // Text measures and the DT_CALCRECT form of DrawText agree.
    c.Font().SetName(u"Segoe UI");
    c.Font().SetSize(9);
    const int w = c.TextWidth(u"Kelbo Finance");
    EXPECT_GT(w, 40);
    TRect r = Rect(0, 0, 1000, 0);
    // With DT_CALCRECT, DrawText only measures: it sets r to the text's size without drawing, and
    // that size must match TextWidth and TextHeight.
    c.DrawText(u"Kelbo Finance", r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.Width(), w);
    EXPECT_EQ(r.Height(), c.TextHeight(u"W"));
    c.Font().SetStyle(fsBold);
    EXPECT_GT(c.TextWidth(u"Kelbo Finance"), w);

    // A long text with an ellipsis stays inside its rectangle.
    TBitmap wide(200, 20);
    TCanvas& t = wide.Canvas();
    t.Brush().SetColor(clWhite);
    t.FillRect(Rect(0, 0, 200, 20));
    // A clear brush keeps TextRect from painting a background, so only the text's own pixels count
    // as ink below; the ellipsis keeps all of them inside the 60-pixel cell.
    t.Brush().SetStyle(TBrushStyle::bsClear);
    TRect cell = Rect(0, 0, 60, 20);
    t.TextRect(cell, u"A rather long account name", DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    int inside = 0, outside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            (x < 60 ? inside : outside) += t.GetPixel(x, y) != clWhite;
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // Pins the RGB value that clBtnFace resolves to and the name that UiFontName reports.
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(0xF3, 0xF4, 0xF6));
    EXPECT_EQ(UiFontName(), u"Noto Sans");
}

TEST_F(Paint, OwnerDrawnComboPaintsItsFieldAndItems)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 100);
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    combo->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    combo->SetItemHeight(24);
    combo->SetBounds(10, 10, 220, combo->Height());
    // With an item height of 24 the owner-drawn combo is 30 pixels high; SetBounds passes the
    // current height, so only the position and width change.
    EXPECT_EQ(combo->Height(), 30);
    combo->Items().SetText(u"Administrator\nAnna");
    combo->SetItemIndex(1);
    std::vector<std::pair<int, TOwnerDrawState>> calls;
    // The handler fills the row blue when it is selected and white otherwise, then centres one
    // line of text: for a 24-pixel row and a text height h, the text starts at Top + (24 - h) / 2.
    combo->OnDrawItem = [&](TWinControl* control, int index, const TRect& rect, TOwnerDrawState state) {
        calls.push_back({index, state});
        TCanvas* c = control->Canvas();
        c->Brush().SetColor((state & odSelected) ? RGB(0x66, 0xA7, 0xE8) : clWhite);
        c->FillRect(rect);
        c->Brush().SetStyle(TBrushStyle::bsClear);
        c->Font().SetColor((state & odSelected) ? clWhite : clBlack);
        c->TextOut(rect.Left + 4, rect.Top + (rect.Height() - c->TextHeight(u"W")) / 2,
                   static_cast<TComboBox*>(control)->Items()[index]);
    };
    form.ShowForm();
    ASSERT_TRUE(hooks::RenderToPng(*combo, PicturePath("combo.png")));
    ASSERT_FALSE(calls.empty());
    // The last call paints the edit field, flagged odComboBoxEdit, with the selected item, index
    // 1.
    EXPECT_EQ(calls.back().first, 1);
    EXPECT_TRUE(calls.back().second & odComboBoxEdit);

    TBitmap picture;
    ASSERT_TRUE(picture.LoadFromFile(PicturePath("combo.png")));
    // The saved picture is exactly the combo's 220-pixel width.
    EXPECT_EQ(picture.Width(), 220);
    form.Hide();
}

TEST_F(Paint, OwnerDrawnMenuItemsAndStatusPanels)
{
    sample::TSampleMainForm main(nullptr);
    main.SetBounds(0, 0, 900, 560);
    auto* menu = new TPopupMenu(&main);
    menu->SetOwnerDraw(true);
    std::vector<std::pair<std::u16string, bool>> drawn;
    for (const char16_t* name : {u"Food", u"-", u"Rent"}) {
        auto* item = new TMenuItem(&main);
        item->SetCaption(name);
        item->SetHint(u"Title");
        // Every item, the separator included, measures 160 by 26, so the rendered menu is at least
        // 3 * 26 = 78 pixels high.
        item->OnMeasureItem = [](TObject*, TCanvas*, int& width, int& height) {
            width = 160;
            height = 26;
        };
        // Each draw records its caption and selection; a line item draws its hint instead of its
        // caption, and the set check below shows the separator goes through this handler too.
        item->OnDrawItem = [&drawn, item](TObject*, TCanvas* canvas, const TRect& rect, bool selected) {
            drawn.push_back({item->Caption(), selected});
            canvas->Brush().SetColor(selected ? RGB(102, 167, 232) : clBtnFace);
            canvas->FillRect(rect);
            canvas->Brush().SetStyle(TBrushStyle::bsClear);
            canvas->TextOut(rect.Left + 32, rect.Top + 5, item->IsLine() ? item->Hint() : item->Caption());
        };
        menu->Items()->Add(item);
    }
    ASSERT_TRUE(hooks::RenderMenuToPng(*menu, PicturePath("owner-drawn-menu.png")));
    std::set<std::u16string> captions;
    for (const auto& d : drawn)
        captions.insert(d.first);
    EXPECT_EQ(captions, (std::set<std::u16string>{u"Food", u"-", u"Rent"}));
    TBitmap picture;
    ASSERT_TRUE(picture.LoadFromFile(PicturePath("owner-drawn-menu.png")));
    EXPECT_GE(picture.Height(), 3 * 26);

    main.ShowForm();
    ASSERT_TRUE(hooks::RenderToPng(*main.StatusBar1, PicturePath("status-bar.png")));
    // The sample form fills DrawnPanels while its status bar draws: panels 0 and 1 are drawn that
    // way, and panel 2 ends at the bar's right edge.
    EXPECT_EQ(main.DrawnPanels, (std::vector<int>{0, 1}));
    EXPECT_EQ(main.StatusBar1->PanelRect(2).Right, main.StatusBar1->Width()); // the last panel stretches
    main.Hide();
}

TEST_F(Paint, PlainAndOwnerDrawnMenuRowsLookAlike)
{
    TForm owner(nullptr);
    TImageList icons(&owner, 16, 16);
    icons.LoadIconSet(u"MainMenuIcons");
    auto* menu = new TPopupMenu(&owner);
    menu->SetImages(&icons);
    auto add = [&](TMenuItem* parent, const std::u16string& caption, int image) {
        auto* item = new TMenuItem(&owner);
        item->SetCaption(caption);
        item->SetImageIndex(image);
        parent->Add(item);
        return item;
    };
    TMenuItem* plain = add(menu->Items(), u"Open", 1);
    TMenuItem* checked = add(menu->Items(), u"Totals", -1);
    checked->SetChecked(true);
    add(menu->Items(), u"-", -1);
    TMenuItem* parent = add(menu->Items(), u"Food", 2);
    add(parent, u"Groceries", -1);
    TMenuItem* drawn = add(menu->Items(), u"Rent", -1);
    // An owner-drawn row that draws only its caption, where the plain rows have theirs.
    drawn->OnDrawItem = [drawn](TObject*, TCanvas* canvas, const TRect& rect, bool) {
        canvas->Brush().SetStyle(TBrushStyle::bsClear);
        canvas->TextOut(rect.Left + 32, rect.Top + 3, drawn->Caption());
    };
    // The rows of a plain item, a checked item, a submenu parent and the owner-drawn item must
    // share height and horizontal extent, so the owner-drawn row lines up with the others; the
    // separator is left out.
    const TRect rows[] = {hooks::MenuItemRect(*plain), hooks::MenuItemRect(*checked), hooks::MenuItemRect(*parent),
                          hooks::MenuItemRect(*drawn)};
    for (const TRect& r : rows) {
        EXPECT_EQ(r.Height(), rows[0].Height());
        EXPECT_EQ(r.Left, rows[0].Left);
        EXPECT_EQ(r.Right, rows[0].Right);
    }
    EXPECT_GE(rows[0].Height(), 22);
    ASSERT_TRUE(hooks::RenderMenuToPng(*menu, PicturePath("menu-rows.png")));
    TBitmap picture;
    // The owner-drawn row's handler paints no background, so the clMenu checks below show that the
    // menu fills that row itself as it does the plain ones.
    ASSERT_TRUE(picture.LoadFromFile(PicturePath("menu-rows.png")));
    // One background: at the left margin of each row and past its caption.
    for (const TRect& r : rows)
        for (int x : {r.Left + 1, r.Right - 3})
            EXPECT_EQ(picture.Canvas().GetPixel(x, r.Top + 1), ColorToRGB(clMenu)) << x << "," << r.Top;
}

TEST_F(Paint, SampleWindowsRenderTidily)
{
    auto main = std::make_unique<sample::TSampleMainForm>(nullptr);
    main->SetBounds(0, 0, 1000, 620);
    main->ShowForm();
    ASSERT_TRUE(hooks::RenderToPng(*main, PicturePath("sample-main.png")));
    ASSERT_TRUE(hooks::RenderMenuToPng(*main->MainMenu1->Items()->Items(0), PicturePath("sample-file-menu.png")));
    ASSERT_TRUE(hooks::RenderMenuToPng(*main->MainMenu1->Items()->Items(2), PicturePath("sample-view-menu.png")));
    // ToolBar1 is 58 pixels high, and Page fills exactly the space between it and StatusBar1.
    EXPECT_EQ(main->ToolBar1->Height(), 58);
    EXPECT_EQ(main->Page->Top(), main->ToolBar1->Height());
    EXPECT_EQ(main->Page->Top() + main->Page->Height(), main->StatusBar1->Top());

    // Grouped page buttons: one down at a time.
    main->PageButtons[3]->Click();
    EXPECT_TRUE(main->PageButtons[3]->Down());
    EXPECT_FALSE(main->PageButtons[1]->Down());
    // The page buttons are grouped: clicking one puts it down and lifts the others, and a second
    // click on the button that is down leaves it down.
    main->PageButtons[3]->Click(); // clicking the down button keeps it down
    EXPECT_TRUE(main->PageButtons[3]->Down());

    sample::TSampleDialog dialog(main.get());
    // AnswerModal takes the handler for the next modal form: it saves the picture and closes the
    // form, so ShowModal returns mrCancel and the picture has the dialog's 360 x 214 size.
    hooks::AnswerModal([](TForm& form) {
        ASSERT_TRUE(hooks::RenderToPng(form, PicturePath("sample-dialog.png")));
        form.Close();
    });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    TBitmap picture;
    ASSERT_TRUE(picture.LoadFromFile(PicturePath("sample-dialog.png")));
    EXPECT_EQ(picture.Width(), 360);
    EXPECT_EQ(picture.Height(), 214);
    main->Hide();
}

} // namespace

namespace {

TEST_F(Paint, MoreControlsRenderTidily)
{
    TForm form(nullptr);
    form.SetCaption(u"Application settings");
    form.SetBounds(0, 0, 520, 360);
    // The page control fills the form less its margins, and the bottom margin of 48 leaves room
    // for the three buttons placed at top 322.
    auto* pages = new TPageControl(&form);
    pages->SetParent(&form);
    pages->SetAlign(TAlign::alClient);
    pages->SetAlignWithMargins(true);
    pages->SetMargins(8, 8, 8, 48);
    auto* general = new TTabSheet(&form);
    general->SetPageControl(pages);
    general->SetCaption(u"General");
    auto* backup = new TTabSheet(&form);
    backup->SetPageControl(pages);
    backup->SetCaption(u"Backup");

    auto* group = new TGroupBox(&form);
    group->SetParent(general);
    group->SetCaption(u"Start page");
    group->SetBounds(8, 8, 220, 90);
    const char16_t* choices[] = {u"Last page shown", u"Overview"};
    for (int i = 0; i < 2; ++i) {
        auto* r = new TRadioButton(&form);
        r->SetParent(group);
        r->SetCaption(choices[i]);
        // The radio buttons stack 26 pixels apart, at tops 8 and 34 inside the group, and only the
        // first is checked.
        r->SetBounds(10, 8 + 26 * i, 190, 22);
        r->SetChecked(i == 0);
    }
    auto* list = new TListBox(&form);
    list->SetParent(general);
    list->SetBounds(240, 8, 248, 90);
    list->Items().SetText(u"English\nDeutsch\nFrançais\nРусский");
    list->SetItemIndex(0);
    auto* search = new TButtonedEdit(&form);
    search->SetParent(general);
    search->SetBounds(8, 110, 220, 25);
    auto* icons = new TImageList(&form, 16, 16);
    icons->LoadIconSet(u"SearchIcon");
    search->SetImages(icons);
    search->SetLeftButton({true, true, 1, u""});
    search->SetRightButton({true, true, 0, u"Clear"});
    search->SetTextHint(u"Search");
    auto* spin = new TSpinEdit(&form);
    spin->SetParent(general);
    spin->SetBounds(240, 110, 80, 25);
    // The spin range is 8 to 10, and the value 9 lies inside it.
    spin->SetMinValue(8);
    spin->SetMaxValue(10);
    spin->SetValue(9);
    auto* date = new TDateTimePicker(&form);
    date->SetParent(general);
    date->SetBounds(330, 110, 158, 25);
    date->SetDate(45366);
    auto* memo = new TMemo(&form);
    memo->SetParent(general);
    memo->SetBounds(8, 145, 480, 85);
    memo->SetAnchors(akAll);
    memo->SetText(u"Notes about this database.\nSecond line.");
    auto* split = new TButton(&form);
    split->SetParent(&form);
    split->SetCaption(u"Export");
    split->SetStyle(TButtonStyle::bsSplitButton);
    split->SetBounds(8, 322, 110, 28);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetCaption(u"OK");
    ok->SetDefault(true);
    ok->SetBounds(332, 322, 84, 28);
    auto* cancel = new TButton(&form);
    cancel->SetParent(&form);
    cancel->SetCaption(u"Cancel");
    cancel->SetBounds(426, 322, 84, 28);

    form.ShowForm();
    // A tab sheet fills its page control's client area.
    EXPECT_EQ(general->Width(), pages->ClientWidth());
    ASSERT_TRUE(hooks::RenderToPng(form, PicturePath("sample-controls.png")));
    form.Hide();
}

// An amount field shows its text at the right end, a plain one at the left.
TEST_F(Paint, EditTextStandsWhereItsAlignmentSays)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 320, 120);
    // inkColumns creates an edit with the given alignment, renders it, and returns the leftmost
    // and rightmost columns holding dark pixels, skipping a 4-pixel border; last stays -1 when no
    // ink is found. Each call frees its edit, so only one edit at a time is rendered to the same
    // file.
    auto inkColumns = [&](TAlignment alignment) {
        auto* edit = new TEdit(&form);
        edit->SetParent(&form);
        edit->SetBounds(10, 10, 240, 26);
        edit->SetAlignment(alignment);
        edit->SetText(u"1,234.56");
        const std::u16string path = PicturePath("edit-alignment.png");
        EXPECT_TRUE(hooks::RenderToPng(*edit, path));
        TBitmap picture;
        EXPECT_TRUE(picture.LoadFromFile(path));
        // The leftmost and rightmost columns with dark pixels (the text's ink).
        int first = picture.Width(), last = -1;
        for (int x = 4; x < picture.Width() - 4; ++x)
            for (int y = 4; y < picture.Height() - 4; ++y) {
                const TColor c = picture.Canvas().GetPixel(x, y);
                // A pixel counts as ink when each of its three 8-bit colour channels is below 100.
                if ((c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        edit->Free();
        return std::pair<int, int>(first, last);
    };
    const auto left = inkColumns(TAlignment::taLeftJustify);
    const auto right = inkColumns(TAlignment::taRightJustify);
    // Guards that both renders found ink before their positions are compared.
    ASSERT_GE(left.second, 0);
    ASSERT_GE(right.second, 0);
    // In the 240-pixel edit, left-aligned ink starts within 40 pixels of the left edge, while
    // right-aligned ink starts past 120 and ends past 200.
    EXPECT_LT(left.first, 40);
    EXPECT_GT(right.first, 120);
    EXPECT_GT(right.second, 200);
}

} // namespace
