// The shared look of entries: initials and badges, account rows, button pictures,
// entry menus built from a directory, and the folder picker.
#include "shell/EntryDrawing.h"

#include "model/Directory.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "storage/DataBase.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTest.h"

#include <memory>

using namespace vcl;

namespace {

// Each test gets a temporary folder holding a new database, opened and logged in as user 0, plus
// two icon lists, 18 and 24 pixels square, registered with SetEntryIcons. TearDown clears that
// registration before freeing the owner form.
class EntryDrawing : public testing_support::UiTest {
protected:
    testing_support::FixedTime time;
    testing_support::TempDir dir;
    TDataBase db;
    // Both lists are created with owner, so FreeAndNil(owner) in TearDown frees them as well; the
    // fields are not deleted on their own.
    TImageList* small = nullptr;
    TImageList* large = nullptr;
    TForm* owner = nullptr;

    void SetUp() override
    {
        UiTest::SetUp();
        // Every step is asserted, so a failure stops SetUp and no test body runs against a closed
        // database or with no user logged in.
        const std::u16string path = (dir / "home.kbf").u16string();
        ASSERT_EQ(db.CreateNew(path), drDone);
        ASSERT_EQ(db.Open(path), drDone);
        ASSERT_TRUE(db.Login(0));
        owner = new TForm(nullptr);
        small = new TImageList(owner, 18, 18);
        small->LoadIconSet(u"CategoriesIcons16");
        large = new TImageList(owner, 24, 24);
        large->LoadIconSet(u"CategoriesIcons24");
        // The drawing functions under test read the lists registered here, which is why TearDown
        // resets them to null before owner frees the lists.
        SetEntryIcons(small, large);
    }
    void TearDown() override
    {
        // This must come before FreeAndNil(owner), so the registered pointers never outlive the
        // image lists they point to.
        SetEntryIcons(nullptr, nullptr);
        FreeAndNil(owner);
        UiTest::TearDown();
    }
    // Adds one category under parent as its own undo step of kind add and returns the id that
    // AddEntry gives it. The icon index comes back as the menu item's ImageIndex in
    // EntryMenusFollowTheDirectoryTree, where Food uses 1 and Restaurants uses 9.
    uint64_t Category(const std::u16string& name, uint64_t parent, int32_t icon = 0)
    {
        kelbo::TCategory c;
        c.name = name;
        c.parentId = parent;
        c.icon = icon;
        db.BeginUndoStep(kelbo::ukAdd);
        // AddEntry takes a unique_ptr to the base entry type, so the category is wrapped as one
        // here.
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TCategory>(c);
        return db.AddEntry(e, 0, kelbo::CurrentStamp());
    }
    // White all over, so a pixel that is still white after drawing shows that nothing was drawn
    // there.
    static std::unique_ptr<TBitmap> Blank(int width, int height)
    {
        auto bitmap = std::make_unique<TBitmap>(width, height);
        bitmap->Canvas().Brush().SetColor(clWhite);
        bitmap->Canvas().FillRect(Rect(0, 0, width, height));
        return bitmap;
    }
};

// Worked cases: two words give both first letters, in upper case. With more words the two longest
// win and keep their order, so "Bank of Europe" drops "of" (BE). "New York City" keeps York and
// City (4 letters each) over New (3), giving YC. In a tie the earlier word wins, so "a b c" gives
// AB. Runs of spaces are skipped, and an empty name gives empty initials.
TEST_F(EntryDrawing, InitialsComeFromTheLongestWords)
{
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Home Rent", u"HR"}, {u"Bank of Europe", u"BE"}, {u"Car", u"C"},      {u"a b c", u"AB"},
        {u"", u""},            {u"  spaced   out ", u"SO"}, {u"New York City", u"YC"}};
    // The name is streamed with each failure, so a failing case shows which input it was.
    for (const auto& [name, initials] : cases)
        EXPECT_EQ(EntryInitials(name), initials) << rtl::ToUtf8(name);
}

TEST_F(EntryDrawing, BadgeColoursComeFromTheId)
{
    EXPECT_EQ(EntryBadgeColor(9), RGB(229, 174, 174));
    EXPECT_EQ(EntryBadgeColor(1), RGB(210, 210, 210)) << "entry 1 is grey";
    // Ids 9 and 18 share the palette entry; the lightness differs.
    const TColor a = EntryBadgeColor(9), b = EntryBadgeColor(18);
    // Red is above green in both colours; together with the inequality below, this shows that the
    // two ids differ only in lightness.
    EXPECT_GT(GetRValue(a) - GetGValue(a), 0);
    EXPECT_GT(GetRValue(b) - GetGValue(b), 0);
    EXPECT_NE(a, b);
}

// DrawEntryIconText draws a disc with initials only when the icon index is 0 and the id is
// nonzero. It leaves the canvas's font, pen and brush colours as they were before the call.
TEST_F(EntryDrawing, IconBadgeOrNothing)
{
    // A badge: the disc's colour inside it, and the canvas as it was afterwards.
    auto bitmap = Blank(40, 24);
    TCanvas& c = bitmap->Canvas();
    // These are colours the badge doesn't use, so the checks after drawing can only pass if the
    // function restores them.
    c.Font().SetColor(clRed);
    c.Pen().SetColor(clBlue);
    DrawEntryIconText(c, 0, 0, 40, 24, 0, u"Home Rent", 9, true);
    // This pixel lies inside the disc, and it carries exactly the colour EntryBadgeColor gives for
    // id 9.
    EXPECT_EQ(c.GetPixel(9, 19), RGB(229, 174, 174));
    EXPECT_EQ(c.Font().Color(), clRed);
    EXPECT_EQ(c.Pen().Color(), clBlue);
    // The brush is still white from Blank, so this shows the brush is put back too.
    EXPECT_EQ(c.Brush().Color(), clWhite);

    // No icon and no id: nothing at all.
    auto empty = Blank(40, 24);
    // Icon 0 and id 0 together: the row checked below, across the left 24 pixels, must stay white.
    DrawEntryIconText(empty->Canvas(), 0, 0, 40, 24, 0, u"Administrator", 0, true);
    for (int x = 0; x < 24; ++x)
        EXPECT_EQ(empty->Canvas().GetPixel(x, 11), clWhite) << x;

    // An icon: no badge whatever the id.
    auto icon = Blank(40, 24);
    // Same id 9 but icon index 1, so the badge colour must not show at the pixel that held it
    // above.
    DrawEntryIconText(icon->Canvas(), 0, 0, 40, 24, 1, u"Home Rent", 9, true);
    EXPECT_NE(icon->Canvas().GetPixel(9, 19), RGB(229, 174, 174));
}

// Rows with an even index are white and odd ones get clEntryAlternateRow. The combo's edit part
// stays white even on an odd row, and a selected row gets clEntrySelection. Each case is checked
// at a pixel near the right edge, away from the text.
TEST_F(EntryDrawing, AccountRowsAlternateAndTheEditFieldIsWhite)
{
    kelbo::TAccount account;
    account.name = u"Checking";
    // Rows 0 to 3 cover both parities twice.
    for (int row = 0; row < 4; ++row) {
        auto bitmap = Blank(200, 24);
        DrawAccountComboItem(bitmap->Canvas(), row, Rect(0, 0, 200, 24), 0, account, nullptr, false);
        EXPECT_EQ(bitmap->Canvas().GetPixel(190, 20), row % 2 ? clEntryAlternateRow : clWhite) << row;
    }
    auto edit = Blank(200, 24);
    // Row 1 alone would be alternate-coloured; odComboBoxEdit makes it white.
    DrawAccountComboItem(edit->Canvas(), 1, Rect(0, 0, 200, 24), odComboBoxEdit, account, nullptr, false);
    EXPECT_EQ(edit->Canvas().GetPixel(190, 20), clWhite);
    auto selected = Blank(200, 24);
    DrawAccountComboItem(selected->Canvas(), 1, Rect(0, 0, 200, 24), odSelected, account, nullptr, false);
    EXPECT_EQ(selected->Canvas().GetPixel(190, 20), clEntrySelection);

    // A grouped account that starts its group: the group column and a line on top.
    account.InGroup = 1;
    account.GroupStart = 1;
    auto grouped = Blank(200, 24);
    DrawAccountComboItem(grouped->Canvas(), 2, Rect(0, 0, 200, 24), 0, account, nullptr, false);
    EXPECT_EQ(grouped->Canvas().GetPixel(2, 12), clEntryGroupColumn);
    EXPECT_EQ(grouped->Canvas().GetPixel(30, 12), clEntryGroupLine);
    EXPECT_EQ(grouped->Canvas().GetPixel(150, 0), clEntryGroupLine);
    // The next one of the group: the separator starts beside the group column.
    account.GroupStart = 0;
    auto next = Blank(200, 24);
    DrawAccountComboItem(next->Canvas(), 3, Rect(0, 0, 200, 24), 0, account, nullptr, false);
    EXPECT_EQ(next->Canvas().GetPixel(150, 0), clEntrySeparator);
    EXPECT_EQ(next->Canvas().GetPixel(10, 0), clEntryGroupColumn);
}

// An account name longer than the room before the balance is cut with an ellipsis (and
// stays inside that room); a name that fits is drawn whole.
TEST_F(EntryDrawing, LongAccountNamesEndWithAnEllipsis)
{
    // Each case gives the item width, whether the balance is drawn and whether the name must come
    // out cut.
    const struct {
        const char16_t* name;
        int width;
        bool balance;
        bool cut;
    } cases[] = {
        {u"Checking", 200, false, false},
        {u"Checking account of the whole household", 160, false, true},
        {u"Checking account of the whole household", 240, true, true},
        {u"Cash", 240, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.name));
        kelbo::TAccount account;
        account.name = c.name;
        account.Balance = 27856.03;
        auto bitmap = Blank(c.width, 24);
        std::vector<TCanvasOp> texts;
        // Every text draw is recorded. The name is taken as the last non-empty text that differs
        // from the balance.
        bitmap->Canvas().SetRecorder([&](const TCanvasOp& op) {
            if (op.kind == TCanvasOp::Kind::Text)
                texts.push_back(op);
        });
        DrawAccountComboItem(bitmap->Canvas(), 0, Rect(0, 0, c.width, 24), odComboBoxEdit, account, nullptr, c.balance);
        // With no balance drawn, an empty string makes every non-empty text a candidate for the
        // name.
        const std::u16string balance = c.balance ? db.FormatAmount(account.Balance, account.currencyId, true) : u"";
        const TCanvasOp* nameOp = nullptr;
        for (const TCanvasOp& op : texts)
            if (!op.text.empty() && op.text != balance)
                nameOp = &op;
        ASSERT_NE(nameOp, nullptr);
        // The room is the width less 8, less 34 and less the balance's width when it is drawn. For
        // example, width 160 with no balance leaves 160 - 8 - 34 = 118 pixels, which the long name
        // only fits once it is cut.
        const int room = c.width - 8 - (c.balance ? bitmap->Canvas().TextWidth(balance) : 0) - 34;
        EXPECT_LE(bitmap->Canvas().TextWidth(nameOp->text), room);
        if (c.cut) {
            EXPECT_EQ(nameOp->text.back(), u'\u2026');
            // The cut text without its ellipsis must be a prefix of the full name; rfind at
            // position 0 returns 0 only for a prefix.
            EXPECT_EQ(std::u16string(c.name).rfind(nameOp->text.substr(0, nameOp->text.size() - 1), 0), 0u);
        } else {
            EXPECT_EQ(nameOp->text, c.name);
        }
    }
}

// A balance wider than the whole item keeps its beginning and ends with "…": a number
// never loses the digits at its front.
TEST_F(EntryDrawing, ABalanceTooWideKeepsItsFirstDigits)
{
    kelbo::TAccount account;
    account.name = u"Checking";
    // At width 400 the formatted amount is drawn whole, and at 60 it is cut at its end.
    account.Balance = 99999999999.0;
    const std::u16string balance = db.FormatAmount(account.Balance, account.currencyId, true);
    for (int width : {60, 400}) {
        SCOPED_TRACE(width);
        auto bitmap = Blank(width, 24);
        std::vector<TCanvasOp> texts;
        bitmap->Canvas().SetRecorder([&](const TCanvasOp& op) {
            // The name is filtered out, so the first text kept is the balance as it was drawn.
            if (op.kind == TCanvasOp::Kind::Text && !op.text.empty() && op.text != account.name)
                texts.push_back(op);
        });
        DrawAccountComboItem(bitmap->Canvas(), 0, Rect(0, 0, width, 24), odComboBoxEdit, account, nullptr, true);
        ASSERT_FALSE(texts.empty());
        const TCanvasOp& shown = texts.front();
        if (width == 400) {
            EXPECT_EQ(shown.text, balance);
            continue;
        }
        // At least one character must stand before the ellipsis, so the prefix check below
        // compares something.
        ASSERT_GE(shown.text.size(), 2u);
        EXPECT_EQ(shown.text.back(), u'\u2026');
        EXPECT_EQ(balance.rfind(shown.text.substr(0, shown.text.size() - 1), 0), 0u);
        // The cut balance must start at or right of the item's left edge, not be pushed out to the
        // left.
        EXPECT_GE(shown.at.X, 0) << "drawn inside the item";
    }
}

// An entry without an icon shows one badge in the lists (the list toolkit's cells) and
// in the pickers and menus: the same colour, initials and place.
TEST_F(EntryDrawing, ListCellsAndPickersDrawTheSameBadge)
{
    // These are the lists the list cells use. They are reset at the end of the test because the
    // fixture's TearDown only resets SetEntryIcons.
    SetSharedEntryIcons(small, large);
    const struct {
        const char16_t* name;
        uint64_t id;
        bool small;
        const char16_t* initials;
    } cases[] = {
        {u"Phone and internet", 7, true, u"PI"},
        {u"Greenwood Properties", 30, true, u"GP"},
        {u"Rent", 12, false, u"R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rtl::ToUtf8(c.name));
        auto picker = Blank(60, 26);
        auto cell = Blank(60, 26);
        std::u16string cellText;
        // Only the cell's texts are recorded. Their concatenation must equal the initials, so the
        // cell writes no other text.
        cell->Canvas().SetRecorder([&](const TCanvasOp& op) {
            if (op.kind == TCanvasOp::Kind::Text)
                cellText += op.text;
        });
        // Both brushes start white, so the two backgrounds can match pixel for pixel.
        picker->Canvas().Brush().SetColor(clWhite);
        cell->Canvas().Brush().SetColor(clWhite);
        // The same four numbers go to both overloads: once as separate arguments for the picker,
        // and once as a rect for the list cell.
        DrawEntryIconText(picker->Canvas(), 2, 0, 60, 26, 0, c.name, c.id, c.small);
        DrawEntryIconText(cell->Canvas(), Rect(2, 0, 60, 26), 0, c.name, c.id, c.small);
        EXPECT_EQ(cellText, c.initials);
        // Every pixel must agree, and more than 50 must carry the badge colour, so two images that
        // drew nothing cannot pass.
        int differing = 0, badge = 0;
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 60; ++x) {
                differing += picker->Canvas().GetPixel(x, y) != cell->Canvas().GetPixel(x, y);
                badge += cell->Canvas().GetPixel(x, y) == EntryBadgeColor(c.id);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(badge, 50) << "the disc in the entry's colour";
    }
    SetSharedEntryIcons(nullptr, nullptr);
}

// For an entry with id 12 and no icon, MakeButtonGlyphs adds one picture to the list and widens it
// from 16 to 20. It then sets the button's caption to the entry's name and points the button at
// that picture.
TEST_F(EntryDrawing, ButtonGlyphsShowTheEntry)
{
    auto* button = new TButton(owner);
    button->SetParent(owner);
    auto* list = new TImageList(owner, 16, 16);
    kelbo::TCategory entry;
    entry.name = u"Groceries";
    entry.SetId(12);
    MakeButtonGlyphs(button, entry, list);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Width(), 20);
    EXPECT_EQ(button->Caption(), u"Groceries");
    EXPECT_EQ(button->Images(), list);
    EXPECT_EQ(button->ImageIndex(), 0);
}

// BuildEntryMenu puts the "all" item first, then a line, then each top category of the given part.
// A category with children becomes a submenu: the category itself, a line, then its children. map
// links each item's Tag to an entry id, numbered in build order from 1.
TEST_F(EntryDrawing, EntryMenusFollowTheDirectoryTree)
{
    const uint64_t food = Category(u"Food", kelbo::dkExpense, 1);
    const uint64_t groceries = Category(u"Groceries", food);
    const uint64_t restaurants = Category(u"Restaurants", food, 9);
    const uint64_t health = Category(u"Health", kelbo::dkExpense);
    // Salary lies under income, so it stays out of the expense menu; that is why the top has four
    // items and not five.
    Category(u"Salary", kelbo::dkIncome);

    auto* menu = new TPopupMenu(owner);
    TEntryMenuMap map;
    std::vector<uint64_t> clicked;
    // The click handler turns the sender's Tag back into an entry id through map.
    TNotifyEvent click = [&](TObject* sender) { clicked.push_back(map[static_cast<int>(static_cast<TMenuItem*>(sender)->Tag())]); };
    TMenuDrawItemEvent draw = [&](TObject* sender, TCanvas* canvas, const TRect& rect, bool selected) {
        DrawEntryMenuItem(static_cast<TMenuItem*>(sender), canvas, rect, selected, map);
    };
    // With false, the menu is only built when it isn't built already; the end of this test shows
    // this.
    BuildEntryMenu(false, db, kelbo::dkExpense, menu, click, u"All expenses", map, draw);

    TMenuItem* root = menu->Items();
    ASSERT_EQ(root->Count(), 4);
    EXPECT_EQ(root->Items(0)->Caption(), u"All expenses");
    EXPECT_EQ(root->Items(0)->ImageIndex(), -1);
    EXPECT_TRUE(root->Items(1)->IsLine());
    TMenuItem* foodItem = root->Items(2);
    EXPECT_EQ(foodItem->Name(), u"CatMenu_Item" + rtl::UIntToText(food));
    ASSERT_EQ(foodItem->Count(), 4) << "the category itself, a line, its two children";
    EXPECT_EQ(foodItem->Items(0)->Caption(), u"Food");
    EXPECT_EQ(foodItem->Items(0)->ImageIndex(), 1);
    EXPECT_TRUE(foodItem->Items(1)->IsLine());
    EXPECT_EQ(foodItem->Items(2)->Caption(), u"Groceries");
    EXPECT_EQ(foodItem->Items(3)->ImageIndex(), 9);
    EXPECT_EQ(root->Items(3)->Count(), 0) << "a category without children is a plain item";
    // Tags 2 and 3 both map to Food: 2 is the submenu item in the top menu and 3 is the category's
    // own first item inside it.
    EXPECT_EQ(map, (TEntryMenuMap{{1, kelbo::dkExpense}, {2, food}, {3, food}, {4, groceries}, {5, restaurants},
                                  {6, health}}));

    // The hook picks the item with this name when the popup opens, so click receives Restaurants'
    // tag.
    hooks::PickPopupItem(u"CatMenu_Item" + rtl::UIntToText(restaurants));
    menu->Popup(0, 0);
    EXPECT_EQ(clicked, std::vector<uint64_t>{restaurants});
    ASSERT_TRUE(hooks::RenderMenuToPng(*foodItem, PicturePath("entry-menu.png")));
    // In the top menu, "Food" (a plain row, it has a sub-menu) and "Health" (drawn
    // here) look alike: one height, one background.
    ASSERT_TRUE(hooks::RenderMenuToPng(*menu, PicturePath("entry-menu-top.png")));
    TBitmap picture;
    ASSERT_TRUE(picture.LoadFromFile(PicturePath("entry-menu-top.png")));
    const TRect plainRow = hooks::MenuItemRect(*foodItem), drawnRow = hooks::MenuItemRect(*root->Items(3));
    EXPECT_EQ(plainRow.Height(), drawnRow.Height());
    EXPECT_EQ(plainRow.Left, drawnRow.Left);
    // One pixel inside each row's top-left corner is compared with clMenu, which is converted to
    // RGB because clMenu is a system colour.
    for (const TRect& r : {plainRow, drawnRow})
        EXPECT_EQ(picture.Canvas().GetPixel(r.Left + 1, r.Top + 1), ColorToRGB(clMenu));

    // Built menus stay until forced.
    Category(u"Pets", kelbo::dkExpense);
    BuildEntryMenu(false, db, kelbo::dkExpense, menu, click, u"All expenses", map, draw);
    EXPECT_EQ(menu->Items()->Count(), 4);
    BuildEntryMenu(true, db, kelbo::dkExpense, menu, click, u"All expenses", map, draw);
    EXPECT_EQ(menu->Items()->Count(), 5);
}

// An unselected history item gets the menu's plain background, and a selected entry item gets
// clEntrySelection. The last two calls have no checks; they run the title painter and the entry
// painter with a null item.
TEST_F(EntryDrawing, MenuItemPainters)
{
    auto* item = new TMenuItem(owner);
    item->SetCaption(u"Coffee");
    item->SetHint(u"Café Central");
    item->SetTag(42);
    TEntryMenuMap map;
    auto bitmap = Blank(200, 40);
    DrawEntryMenuItem(item, &bitmap->Canvas(), Rect(0, 0, 200, 24), true, map);
    EXPECT_EQ(map.count(42), 1u) << "an unknown tag is entered with id 0";
    EXPECT_EQ(bitmap->Canvas().GetPixel(190, 12), clEntrySelection);
    DrawHistoryMenuItem(db, item, &bitmap->Canvas(), Rect(0, 0, 200, 40), false, map);
    EXPECT_EQ(bitmap->Canvas().GetPixel(190, 20), ColorToRGB(clMenu)) << "the menu's own background";
    DrawTitleMenuItem(item, &bitmap->Canvas(), Rect(0, 0, 200, 24));
    DrawEntryMenuItem(nullptr, &bitmap->Canvas(), Rect(0, 0, 200, 24), true, map);
}

// A cancelled dialog returns false and leaves folder as it was. An answered dialog returns true
// and writes the chosen path into folder.
TEST_F(EntryDrawing, FolderPicker)
{
    std::u16string folder = u"/home/anna";
    hooks::CancelFolderDialog();
    EXPECT_FALSE(SelectFolder(u"Backup folder", folder));
    EXPECT_EQ(folder, u"/home/anna");
    hooks::AnswerFolderDialog(u"/media/backup");
    EXPECT_TRUE(SelectFolder(u"Backup folder", folder));
    EXPECT_EQ(folder, u"/media/backup");
}

} // namespace
