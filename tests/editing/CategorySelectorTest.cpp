// The category and tag selector: what it shows for a block (unknown ids kept or
// dropped), its height, the slot menus of each kind (hidden entries, sub-menus,
// "<none>"), the directory picker, the tags, and the messages to its host.
#include "directories/TypesForms.h"
#include "editing/CategorySelector.h"
#include "model/Users.h"
#include "platform/rtl/Utf.h"
#include "shell/WindowMessages.h"
#include "tests/editing/EditingFixture.h"

using namespace vcl;
using kelbo::TTaggedEntry;

namespace {

class CategorySelectorTest : public editing_test::EditingTest {
protected:
    TFrameCategorySelector* frame = nullptr;
    uint64_t food = 0, fruit = 0, salary = 0, shared = 0, ann = 0, shop = 0, garden = 0;
    uint64_t red = 0, blue = 0, green = 0;

    void SetUp() override
    {
        EditingTest::SetUp();
        food = Category(u"Food", kelbo::dkExpense, 12);
        fruit = Category(u"Fruit", food);
        salary = Category(u"Salary", kelbo::dkIncome);
        shared = Category(u"Gifts", kelbo::dkTransaction);
        ann = Category(u"Ann", kelbo::dkFamilyMembers);
        shop = Category(u"Shop", kelbo::dkPayees);
        garden = Category(u"Garden", kelbo::dkProjects);
        red = Category(u"Red", kelbo::dkTags);
        blue = Category(u"Blue", kelbo::dkTags);
        green = Category(u"Green", kelbo::dkTags);
        host->SetBounds(0, 0, 360, 400);
        frame = new TFrameCategorySelector(host);
        frame->SetParent(host);
        frame->SetAlign(TAlign::alClient);
        frame->Init(host->Handle(), kelbo::dkExpense);
        host->Take();
    }
    static TTaggedEntry Block(uint64_t c, uint64_t f, uint64_t p, uint64_t pr, std::vector<uint64_t> tags)
    {
        TTaggedEntry b;
        b.categoryId = c;
        b.familyMemberId = f;
        b.payeeId = p;
        b.projectId = pr;
        b.tagIds = std::move(tags);
        return b;
    }
    TTaggedEntry Selection() const
    {
        TTaggedEntry b;
        frame->GetSelection(b);
        return b;
    }
    // The captions of a menu's items at one level ("-" for separators).
    static std::vector<std::u16string> Captions(TMenuItem* parent)
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < parent->Count(); ++i)
            out.push_back(parent->Items(i)->Caption());
        return out;
    }
    int Refreshes() { return Count(host->Take(), UM_REFRESH); }
};

TEST_F(CategorySelectorTest, ShowsABlockAndKeepsUnknownIds)
{
    EXPECT_EQ(frame->BtCategory->Caption(), u"Select category...");
    EXPECT_EQ(frame->BtFamily->Caption(), u"Select family member...");
    EXPECT_EQ(frame->LbTags->Caption(), u"Tags");

    frame->SetSelection(Block(fruit, ann, 999999, garden, {red, 888888, blue, red}));
    EXPECT_EQ(Refreshes(), 1);
    EXPECT_EQ(frame->BtCategory->Caption(), u"Fruit"); // the name alone, not the path
    EXPECT_EQ(frame->BtFamily->Caption(), u"Ann");
    EXPECT_EQ(frame->BtPayee->Caption(), u"Payee"); // an id that names nothing
    EXPECT_EQ(frame->BtPayee->Images(), nullptr);
    EXPECT_EQ(frame->BtProject->Caption(), u"Garden");
    EXPECT_NE(frame->BtCategory->Images(), nullptr);
    EXPECT_TRUE(frame->TagsList->Visible());
    EXPECT_EQ(frame->TagsList->Items().Count(), 3);
    EXPECT_FALSE(frame->BtDelTag->Enabled());
    const TTaggedEntry back = Selection();
    EXPECT_EQ(back.categoryId, fruit);
    EXPECT_EQ(back.payeeId, 999999u); // kept in its slot
    EXPECT_EQ(back.tagIds, (std::vector<uint64_t>{red, blue, red})); // unknown tag dropped, repeats kept

    frame->SetSelection(Block(0, 0, 0, 0, {}));
    EXPECT_FALSE(frame->TagsList->Visible());
    EXPECT_EQ(frame->LbTags->Caption(), u"Click button to add tags");
    EXPECT_EQ(frame->LbTags->Font().Color(), clGrayText);
    EXPECT_EQ(frame->BtCategory->Caption(), u"Category");
    EXPECT_EQ(frame->BtFamily->Caption(), u"Family member");
    EXPECT_TRUE(hooks::RenderToPng(*host, PicturePath("category-selector-empty.png")));
}

TEST_F(CategorySelectorTest, HeightGrowsByOneRowPerTag)
{
    const struct {
        std::vector<uint64_t> tags;
        int height;
    } cases[] = {{{}, 260}, {{red}, 282}, {{red, blue, green}, 326}};
    for (const auto& c : cases) {
        frame->SetSelection(Block(0, 0, 0, 0, c.tags));
        EXPECT_EQ(frame->GetContentHeight(), c.height);
    }
    host->SetClientHeight(frame->GetContentHeight() + 20);
    frame->SetSelection(Block(food, ann, shop, garden, {red, blue, green}));
    EXPECT_TRUE(hooks::RenderToPng(*host, PicturePath("category-selector-tags.png")));
}

TEST_F(CategorySelectorTest, SlotMenusOfEachKind)
{
    // Expenses: the expense categories and the shared ones side by side.
    frame->BuildMenu(TFrameCategorySelector::slCategory, false);
    EXPECT_EQ(Captions(frame->CategoryMenu->Items()),
              (std::vector<std::u16string>{u"<none>", u"-", u"Food", u"Gifts"}));
    // A category with sub-categories is a sub-menu led by itself.
    TMenuItem* foodItem = frame->CategoryMenu->FindItem(u"CatMenu_Item" + rtl::FromUtf8(std::to_string(food)));
    ASSERT_NE(foodItem, nullptr);
    EXPECT_EQ(Captions(foodItem), (std::vector<std::u16string>{u"Food", u"-", u"Fruit"}));

    hooks::PickPopupItem(foodItem->Items(0)->Name());
    frame->BtCategory->DropDown();
    EXPECT_EQ(frame->CategoryId, food);
    EXPECT_EQ(frame->BtCategory->Caption(), u"Food");
    EXPECT_EQ(Refreshes(), 1);
    foodItem->Click(); // the sub-menu itself cannot be chosen
    EXPECT_EQ(Refreshes(), 0);

    // The same kind again keeps the menu; another kind builds it afresh and keeps the id.
    TMenuItem* first = frame->CategoryMenu->Items()->Items(2);
    frame->SetCategoryKind(kelbo::dkExpense);
    frame->BuildMenu(TFrameCategorySelector::slCategory, false);
    EXPECT_EQ(frame->CategoryMenu->Items()->Items(2), first);
    frame->SetCategoryKind(kelbo::dkIncome);
    EXPECT_EQ(Refreshes(), 0);
    EXPECT_EQ(frame->CategoryId, food);
    hooks::PickPopupItem(u"CatMenu_Item" + rtl::FromUtf8(std::to_string(salary)));
    frame->BtCategory->DropDown();
    std::vector<std::u16string> income = Captions(frame->CategoryMenu->Items());
    std::sort(income.begin() + 2, income.end());
    EXPECT_EQ(income, (std::vector<std::u16string>{u"<none>", u"-", u"Gifts", u"Salary"}));
    EXPECT_EQ(frame->CategoryId, salary);

    // "<none>" empties the slot.
    hooks::PickPopupItem(u"CatMenu_Root" + rtl::FromUtf8(std::to_string(kelbo::dkIncome)));
    frame->BtCategory->DropDown();
    EXPECT_EQ(frame->CategoryId, 0u);
    EXPECT_EQ(frame->BtCategory->Caption(), u"Category");

    // The other slots list their own directories.
    hooks::PickPopupItem(u"CatMenu_Item" + rtl::FromUtf8(std::to_string(shop)));
    frame->BtPayee->DropDown();
    EXPECT_EQ(frame->PayeeId, shop);
    EXPECT_EQ(Captions(frame->FamilyMenu->Items()).size(), 0u); // not built until opened
    EXPECT_TRUE(hooks::RenderMenuToPng(*frame->CategoryMenu, PicturePath("category-menu.png")));
}

TEST_F(CategorySelectorTest, EntriesHiddenFromTheUserAreMissing)
{
    const uint64_t secret = Category(u"Secret", kelbo::dkExpense, 0, 0, 0, 1);
    const uint64_t locked = Category(u"Locked", kelbo::dkExpense, 0, 0, 1, 0);
    kelbo::TUser user;
    user.name = u"Ann";
    const uint64_t userId = Store(user);
    ASSERT_TRUE(db->Login(userId));
    frame->BuildMenu(TFrameCategorySelector::slCategory, true);
    const auto captions = Captions(frame->CategoryMenu->Items());
    EXPECT_EQ(std::count(captions.begin(), captions.end(), u"Secret"), 0);
    EXPECT_EQ(std::count(captions.begin(), captions.end(), u"Locked"), 1); // read-only: listed
    hooks::PickPopupItem(u"CatMenu_Item" + rtl::FromUtf8(std::to_string(locked)));
    frame->BtCategory->DropDown();
    EXPECT_EQ(frame->CategoryId, locked);
    (void)secret;
}

TEST_F(CategorySelectorTest, PickerOfEachSlot)
{
    auto frameOf = [](TForm& f) -> TFrameCategories& { return *dynamic_cast<TFormSelectType&>(f).FrameCategories1; };
    // The category slot of an expense picks among all transaction categories.
    hooks::AnswerModal([&](TForm& f) {
        EXPECT_EQ(frameOf(f).Kind(), static_cast<uint64_t>(kelbo::dkTransaction));
        frameOf(f).FocusEntry(salary);
        frameOf(f).BtOK->Click();
    });
    frame->BtCategory->Click();
    EXPECT_EQ(frame->CategoryId, salary);
    EXPECT_EQ(Refreshes(), 1);
    EXPECT_GT(frame->CategoryMenu->Items()->Count(), 0); // built again after the picker

    // Cancel keeps the id and still tells the host.
    hooks::AnswerModal([&](TForm& f) {
        EXPECT_EQ(frameOf(f).Kind(), static_cast<uint64_t>(kelbo::dkFamilyMembers));
        frameOf(f).FocusEntry(ann);
        frameOf(f).BtCancel->Click();
    });
    frame->BtFamily->Click();
    EXPECT_EQ(frame->FamilyMemberId, 0u);
    EXPECT_EQ(Refreshes(), 1);

    // Another category kind picks in its own directory.
    frame->Init(host->Handle(), kelbo::dkEventCategories);
    hooks::AnswerModal([&](TForm& f) {
        EXPECT_EQ(frameOf(f).Kind(), static_cast<uint64_t>(kelbo::dkEventCategories));
        frameOf(f).BtCancel->Click();
    });
    frame->BtCategory->Click();
}

TEST_F(CategorySelectorTest, TagsFromTheMenuThePickerAndTheRemoveButton)
{
    frame->SetSelection(Block(0, 0, 0, 0, {blue}));
    host->Take();
    // A new tag from the menu goes to the end; one already listed changes nothing.
    hooks::PickPopupItem(u"CatMenu_Item" + rtl::FromUtf8(std::to_string(red)));
    frame->BtAddTagClick();
    EXPECT_EQ(Selection().tagIds, (std::vector<uint64_t>{blue, red}));
    EXPECT_EQ(Refreshes(), 1);
    hooks::PickPopupItem(u"CatMenu_Item" + rtl::FromUtf8(std::to_string(blue)));
    frame->BtAddTagClick();
    EXPECT_EQ(Selection().tagIds, (std::vector<uint64_t>{blue, red}));
    EXPECT_EQ(Refreshes(), 0);

    // "Select tags..." opens the picker with nothing marked; the marked tags are
    // appended in its order, those already listed skipped.
    hooks::AnswerModal([&](TForm& f) {
        TFrameCategories& tree = *dynamic_cast<TFormSelectType&>(f).FrameCategories1;
        std::vector<uint64_t> marked;
        tree.GetSelectedIds(marked);
        EXPECT_TRUE(marked.empty() || marked == std::vector<uint64_t>{0});
        tree.CategoriesTree->ClearSelection();
        for (uint64_t id : {red, green})
            tree.CategoriesTree->SetSelected(tree.FindRow(id)->node, true);
        f.SetModalResult(mrOk);
    });
    hooks::PickPopupItem(u"CatMenu_Root" + rtl::FromUtf8(std::to_string(kelbo::dkTags)));
    frame->BtAddTagClick();
    std::vector<uint64_t> tags = Selection().tagIds;
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[2], green);
    EXPECT_EQ(Refreshes(), 1);

    // Removing the selected rows keeps the order of the others.
    hooks::ClickItem(*frame->TagsList, 0);
    hooks::ClickItem(*frame->TagsList, 2, ssCtrl);
    EXPECT_TRUE(frame->BtDelTag->Enabled());
    frame->BtDelTag->Click();
    EXPECT_EQ(Selection().tagIds, (std::vector<uint64_t>{red}));
    EXPECT_FALSE(frame->BtDelTag->Enabled());
    // Removing with nothing selected still redraws and tells the host.
    frame->BtDelTagClick();
    EXPECT_EQ(Refreshes(), 2);
}

// The tags list draws its rows itself; their texts are the tags' names, so letters
// typed into the list select a tag as in every desktop list: the first after the row
// selected that begins with the letter, alone (with the shift key too). The remove
// button then takes the tag picked. On the desktop, with real keys and clicks
// into the shown frame (a fresh frame each time: the list remembers the letters
// typed within the desktop's interval).
TEST_F(CategorySelectorTest, OnTheDesktopTypedLettersSelectATag)
{
    const uint64_t black = Category(u"Black", kelbo::dkTags);
    const struct {
        const char* what;
        const char16_t* typed;
        std::vector<uint64_t> kept; // after the remove button
    } cases[] = {
        {"g", u"g", {red, blue, black}},
        {"b", u"b", {red, green, black}},
        {"G, with the shift key", u"G", {red, blue, black}},
        {"a letter no tag begins with: the row clicked stays", u"x", {blue, green, black}},
    };
    hooks::TDesktopSession desktop;
    ASSERT_TRUE(hooks::ShowOnDesktop(*host, testing_support::kGuardMs));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        delete frame;
        frame = new TFrameCategorySelector(host);
        frame->SetParent(host);
        frame->SetAlign(TAlign::alClient);
        frame->Init(host->Handle(), kelbo::dkExpense);
        frame->SetSelection(Block(0, 0, 0, 0, {red, blue, green, black}));
        DesktopPump();
        TListBox& list = *frame->TagsList;
        std::vector<std::u16string> names;
        for (int i = 0; i < list.Items().Count(); ++i)
            names.push_back(list.Items().Get(i));
        EXPECT_EQ(names, (std::vector<std::u16string>{u"Red", u"Blue", u"Green", u"Black"}))
            << "the rows carry the tags' names";
        const TRect first = list.ItemRect(0);
        hooks::DesktopClick(list, first.Left + 40, (first.Top + first.Bottom) / 2);
        ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return list.Focused() && list.Selected(0); }));
        hooks::DesktopType(c.typed);
        DesktopPump();
        ASSERT_TRUE(frame->BtDelTag->Enabled());
        hooks::DesktopClick(*frame->BtDelTag, frame->BtDelTag->Width() / 2, frame->BtDelTag->Height() / 2);
        ASSERT_TRUE(testing_support::PumpUntil(DesktopPump, [&] { return Selection().tagIds.size() < 4; }));
        EXPECT_EQ(Selection().tagIds, c.kept);
    }
}

} // namespace
