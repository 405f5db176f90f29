// The bulk-actions panel: what each menu choice posts and which value the host then
// reads, "<none>" clearing, the pickers and the text dialog, the owner menu only for
// the administrator, binding, captions and widths; and a bulk action applied through
// the transactions list, undone in one step.
#include "tests/transactions/PanelsFixture.h"

using namespace transactions_test;
using namespace listpanels;
using vcl::hooks::AnswerModal;

namespace {

// Adds the user Ann, whose id the owner tests use, and builds the panel under test.
class ActionsPanel : public PanelsTest {
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        ann = AddUser(u"Ann");
        panel = MakePanel();
    }
    // The codes posted by one step.
    std::vector<intptr_t> CodesOf(const std::function<void()>& step)
    {
        Drain();
        recorder->posted.clear();
        step();
        Drain();
        return recorder->Codes();
    }
    // Answers the text dialog with a text (OK) or cancels it.
    static void AnswerText(const std::u16string& caption, const std::u16string& text, bool ok = true)
    {
        AnswerModal([caption, text, ok](vcl::TForm& f) {
            auto& input = dynamic_cast<TFormTextInput&>(f);
            EXPECT_EQ(f.Caption(), caption);
            EXPECT_EQ(input.EdText->Text(), u"");
            input.EdText->SetText(text);
            (ok ? input.BtOk : input.BtCancel)->Click();
        });
    }
    TFrameActions* panel = nullptr;
    uint64_t ann = 0;
};

// The cases run in order on one panel, and later cases lean on the state earlier ones left.
// Category cleared needs the category kind checked by the first case. Description again needs Name
// chosen. Owner back to the administrator needs the Owner kind.
TEST_F(ActionsPanel, EachChoicePostsItsCodeWithItsValue)
{
    using V = TBulkActionValues;
    struct Case {
        const char* what;
        std::function<void()> step;
        intptr_t code;
        std::function<bool(const V&)> value;
    };
    const Case cases[] = {
        // Categorize: no kind yet, the main part opens the kind menu, then the entries.
        {"category",
         [&] {
             // Both picks are queued first; the click then opens the kind menu and the entries
             // menu in turn, each taking the next pick.
             vcl::hooks::PickPopupItem(u"BtCategory");
             vcl::hooks::PickPopupItem(u"CatMenu_Item" + Id(groceries));
             panel->BtCategorize->Click();
         },
         baCategory, [&](const V& v) { return v.categoryId == groceries; }},
        // With a kind checked the main part opens the entries directly.
        {"category cleared",
         [&] {
             vcl::hooks::PickPopupItem(u"BtClearCat");
             panel->BtCategorizeClick();
         },
         baCategory, [&](const V& v) { return v.categoryId == 0; }},
        {"family member",
         [&] {
             Picks(panel->BtCategorize, {u"BtFamily", u"CatMenu_Item" + Id(bob)});
         },
         baFamilyMember, [&](const V& v) { return v.familyMemberId == bob; }},
        {"payee",
         [&] {
             Picks(panel->BtCategorize, {u"BtPayee", u"CatMenu_Item" + Id(shop)});
         },
         baPayee, [&](const V& v) { return v.payeeId == shop; }},
        {"project",
         [&] {
             Picks(panel->BtCategorize, {u"BtProject", u"CatMenu_Item" + Id(trip)});
         },
         baProject, [&](const V& v) { return v.projectId == trip && v.payeeId == shop; }},
        {"one tag",
         [&] {
             Picks(panel->BtCategorize, {u"BtTags", u"CatMenu_Item" + Id(tagB)});
         },
         baTags, [&](const V& v) { return v.tagIds == std::vector<uint64_t>{tagB}; }},
        {"no tags",
         [&] {
             // With Tags checked from the case before, the clear item empties the tag list.
             vcl::hooks::PickPopupItem(u"BtClearCat");
             panel->BtCategorizeClick();
         },
         baTags, [&](const V& v) { return v.tagIds.empty(); }},
        {"favourite", [&] { panel->BtFavorites->Click(); }, baFavourite, [](const V& v) { return v.favouriteChecked; }},
        {"not favourite", [&] { Pick(panel->BtFavorites, u"BtFavoritesUnchecked"); }, baFavourite,
         [](const V& v) { return !v.favouriteChecked; }},
        {"reconciled", [&] { Pick(panel->BtTransactionStatus, u"BtReconciled"); }, baStatus,
         [](const V& v) { return v.Status() == 2; }},
        {"uncleared", [&] { Pick(panel->BtTransactionStatus, u"BtUncleared"); }, baStatus,
         [](const V& v) { return v.Status() == 0; }},
        {"status again", [&] { panel->BtTransactionStatus->Click(); }, baStatus,
         [](const V& v) { return v.Status() == 0; }},
        {"priority", [&] { Pick(panel->BtPriority, u"BtHi"); }, baPriority, [](const V& v) { return v.priority == 3; }},
        {"event status", [&] { Pick(panel->BtEventStatus, u"BtFailed"); }, baEventStatus,
         [](const V& v) { return v.eventStatus == 0; }},
        {"comment",
         [&] {
             AnswerText(u"Comment", u"Checked twice");
             Pick(panel->BtRename, u"BtComment");
         },
         baComment, [](const V& v) { return v.renameText == u"Checked twice"; }},
        {"description",
         [&] {
             AnswerText(u"Description", u"Weekly");
             Pick(panel->BtRename, u"BtName");
         },
         baDescription, [](const V& v) { return v.renameText == u"Weekly"; }},
        {"description again: the main part asks at once",
         [&] {
             AnswerText(u"Description", u"Weekly shop");
             panel->BtRename->Click();
         },
         baDescription, [](const V& v) { return v.renameText == u"Weekly shop"; }},
        {"read only",
         [&] {
             // Access takes two picks, the kind and then its value; read only gives choice 1.
             Picks(panel->BtAccess, {u"BtROStatus", u"BtReadOnly"});
         },
         baReadOnly, [](const V& v) { return v.readOnlyChoice == 1; }},
        {"read and write, the main part opens the kind's menu",
         [&] {
             vcl::hooks::PickPopupItem(u"BtReadWrite");
             panel->BtAccess->Click();
         },
         baReadOnly, [](const V& v) { return v.readOnlyChoice == 0; }},
        {"hidden",
         [&] {
             Picks(panel->BtAccess, {u"BtVisibility", u"BtHidden"});
         },
         baHidden, [](const V& v) { return v.hiddenChoice == 1; }},
        {"owner",
         [&] {
             Picks(panel->BtAccess, {u"BtOwner", u"UsersMenuItem_" + Id(ann)});
         },
         baOwner, [&](const V& v) { return v.ownerId == ann; }},
        {"owner back to the administrator",
         [&] {
             // UsersMenuItem_0 is the administrator, posted as owner 0.
             vcl::hooks::PickPopupItem(u"UsersMenuItem_0");
             panel->BtAccess->Click();
         },
         baOwner, [&](const V& v) { return v.ownerId == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CodesOf(c.step), std::vector<intptr_t>{c.code});
        EXPECT_TRUE(c.value(panel->Values()));
    }
    // The getters agree with the values the list reads.
    EXPECT_EQ(panel->GetCategoryId(), 0u);
    EXPECT_EQ(panel->GetPayeeId(), shop);
    EXPECT_EQ(panel->GetTransactionStatus(), 0);
    EXPECT_EQ(panel->GetPriority(), 3);
    EXPECT_FALSE(panel->GetReadOnly());
    EXPECT_TRUE(panel->GetHidden());
    EXPECT_EQ(panel->GetText(), u"Weekly shop");
}

TEST_F(ActionsPanel, ButtonsFollowTheChoices)
{
    EXPECT_EQ(panel->BtCategorize->Caption(), u"Categorize");
    EXPECT_EQ(panel->BtRename->Caption(), u"Rename");
    EXPECT_EQ(panel->BtAccess->Caption(), u"Access");
    EXPECT_EQ(panel->BtFavorites->Caption(), u"Check");
    EXPECT_EQ(panel->BtPriority->Caption(), u"Set priority");
    EXPECT_EQ(panel->BtTransactionStatus->Caption(), u"Set status");
    // The default pictures are 7 for status; after the picks below, Reconciled shows 8 and Very
    // low 18.
    EXPECT_EQ(panel->BtTransactionStatus->ImageIndex(), 7);

    // Only the kind is chosen; the caption and picture change to follow it.
    Picks(panel->BtCategorize, {u"BtPayee", u""});
    EXPECT_EQ(panel->BtCategorize->Caption(), u"Payee");
    EXPECT_EQ(panel->BtCategorize->ImageIndex(), 2);
    Pick(panel->BtFavorites, u"BtFavoritesUnchecked");
    EXPECT_EQ(panel->BtFavorites->Caption(), u"Uncheck");
    EXPECT_EQ(panel->BtFavorites->ImageIndex(), 5);
    Pick(panel->BtTransactionStatus, u"BtReconciled");
    EXPECT_EQ(panel->BtTransactionStatus->ImageIndex(), 8);
    Pick(panel->BtPriority, u"BtVeryLow");
    EXPECT_EQ(panel->BtPriority->ImageIndex(), 18);
    // Very low is priority 0.
    EXPECT_EQ(panel->GetPriority(), 0);
    Picks(panel->BtAccess, {u"BtVisibility", u""});
    EXPECT_EQ(panel->BtAccess->Caption(), u"Visibility");
    EXPECT_EQ(panel->BtAccess->ImageIndex(), 11);
    Drain();

    // A long custom field name is shortened on the button, never in the menu.
    const std::u16string longName = u"Reference number of the invoice";
    // Property 0 names the field behind BtCustom1 and property 2 the one behind BtCustom2.
    db().SetStringProperty(0, longName);
    db().SetStringProperty(2, u"VAT");
    panel->Reload();
    vcl::TMenuItem* custom1 = panel->RenameMenu->FindItem(u"BtCustom1");
    EXPECT_EQ(custom1->Caption(), longName);
    EXPECT_EQ(panel->RenameMenu->FindItem(u"BtCustom2")->Caption(), u"VAT");
    // The dialog is cancelled, so nothing is posted, yet the button caption already shows the
    // shortened name.
    AnswerText(longName, u"", false);
    EXPECT_TRUE(CodesOf([&] { Pick(panel->BtRename, u"BtCustom1"); }).empty());
    const std::u16string shown = panel->BtRename->Caption();
    EXPECT_LT(shown.size(), longName.size());
    EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
    // The shortened caption is a prefix of the name followed by "...".
    EXPECT_EQ(longName.substr(0, shown.size() - 3), shown.substr(0, shown.size() - 3));
    AnswerText(u"VAT", u"20%");
    // VAT is short enough to stay whole on the button, and OK posts baCustomText2.
    EXPECT_EQ(CodesOf([&] { Pick(panel->BtRename, u"BtCustom2"); }), std::vector<intptr_t>{baCustomText2});
    EXPECT_EQ(panel->BtRename->Caption(), u"VAT");

    // Every button has the one width, within its bounds.
    EXPECT_GE(panel->ButtonWidth(), TFrameActions::kMinButtonWidth);
    EXPECT_LE(panel->ButtonWidth(), TFrameActions::kMaxButtonWidth);
    EXPECT_EQ(panel->CategorizeButtonWidth(), panel->ButtonWidth());
}

TEST_F(ActionsPanel, TheEntriesMenuIsTheCheckedKindsTree)
{
    // No kind: "<none>" alone.
    EXPECT_EQ(panel->CategoriesMenu->Items()->Count(), 1);
    Picks(panel->BtCategorize, {u"BtCategory", u""});
    const vcl::TMenuItem* top = panel->CategoriesMenu->Items();
    ASSERT_GE(top->Count(), 4);
    EXPECT_EQ(top->Items(0)->Caption(), u"<none>");
    EXPECT_EQ(top->Items(1)->Name(), u"CatMenu_Root" + Id(kelbo::dkTransaction));
    EXPECT_EQ(top->Items(1)->Caption(), u"Select category...");
    EXPECT_TRUE(top->Items(2)->IsLine());
    // CategoriesMap turns an item's tag into an id; for the picker item, that id is the kind code.
    EXPECT_EQ(panel->CategoriesMap().at(static_cast<int>(top->Items(1)->Tag())), uint64_t(kelbo::dkTransaction));
    vcl::TMenuItem* foodItem = panel->CategoriesMenu->FindItem(u"CatMenu_Item" + Id(food));
    ASSERT_NE(foodItem, nullptr);
    // An entry with children opens a sub-menu whose first item stands for the entry itself.
    ASSERT_EQ(foodItem->Count(), 4);
    EXPECT_EQ(foodItem->Items(0)->Caption(), u"Food");
    // The sub-menu's own item does nothing.
    EXPECT_TRUE(CodesOf([&] { panel->CatMenuItemClick(foodItem); }).empty());
    EXPECT_EQ(CodesOf([&] {
                  // The Root item for food chooses food itself.
                  vcl::hooks::PickPopupItem(u"CatMenu_Root" + Id(food));
                  panel->BtCategorizeClick();
              }),
              std::vector<intptr_t>{baCategory});
    EXPECT_EQ(panel->GetCategoryId(), food);

    // The picker item: the Init kind's picker; cancelled, nothing is posted and the
    // menu is built again afterwards.
    AnswerModal([](vcl::TForm& f) {
        EXPECT_NE(dynamic_cast<TFormSelectType*>(&f), nullptr);
        f.SetModalResult(vcl::mrCancel);
    });
    // Keeps the current picker item so that a different object at index 1 afterwards shows the
    // menu was rebuilt.
    const vcl::TMenuItem* before = panel->CategoriesMenu->Items()->Items(1);
    EXPECT_TRUE(CodesOf([&] {
                    vcl::hooks::PickPopupItem(u"CatMenu_Root" + Id(kelbo::dkTransaction));
                    panel->BtCategorizeClick();
                }).empty());
    EXPECT_NE(panel->CategoriesMenu->Items()->Items(1), before);
    EXPECT_EQ(panel->GetCategoryId(), food);

    // Chosen in the picker: stored and posted.
    AnswerModal([&](vcl::TForm& f) {
        dynamic_cast<TFormSelectType&>(f).FrameCategories1->FocusEntry(home);
        f.SetModalResult(vcl::mrOk);
    });
    EXPECT_EQ(CodesOf([&] {
                  vcl::hooks::PickPopupItem(u"CatMenu_Root" + Id(kelbo::dkTransaction));
                  panel->BtCategorizeClick();
              }),
              std::vector<intptr_t>{baCategory});
    EXPECT_EQ(panel->GetCategoryId(), home);

    // Several tags through the picker.
    AnswerModal([&](vcl::TForm& f) {
        TFrameCategories& frame = *dynamic_cast<TFormSelectType&>(f).FrameCategories1;
        frame.CategoriesTree->ClearSelection();
        // Two tags are selected in the picker's tree; GetTagIds returns them in the order tagA,
        // tagC.
        frame.CategoriesTree->SetSelected(frame.FindRow(tagA)->node, true);
        frame.CategoriesTree->SetSelected(frame.FindRow(tagC)->node, true);
        f.SetModalResult(vcl::mrOk);
    });
    EXPECT_EQ(CodesOf([&] {
                  Picks(panel->BtCategorize, {u"BtTags", u"CatMenu_Root" + Id(kelbo::dkTags)});
              }),
              std::vector<intptr_t>{baTags});
    EXPECT_EQ(panel->GetTagIds(), (std::vector<uint64_t>{tagA, tagC}));
}

TEST_F(ActionsPanel, OnlyTheAdministratorChoosesOwners)
{
    const vcl::TMenuItem* owners = panel->OwnerMenu->Items();
    ASSERT_EQ(owners->Count(), 2);
    EXPECT_EQ(owners->Items(0)->Caption(), u"Administrator");
    EXPECT_EQ(owners->Items(1)->Caption(), u"Ann");
    EXPECT_TRUE(panel->AccessMenu->FindItem(u"BtOwner")->Visible());

    // Owner is checked as the kind while the administrator is still logged in.
    Picks(panel->BtAccess, {u"BtOwner", u""});
    ASSERT_TRUE(db().Login(ann));
    // Reload after logging in as Ann hides the Owner item.
    panel->Reload();
    EXPECT_FALSE(panel->AccessMenu->FindItem(u"BtOwner")->Visible());
    // With Owner checked before, the main part opens nothing (no pick is queued: a
    // menu shown would fail the test), and a click on an owner item posts nothing.
    EXPECT_TRUE(CodesOf([&] { panel->BtAccessClick(); }).empty());
    // Item 0 is the administrator; clicking it must post nothing once Ann is logged in.
    EXPECT_TRUE(CodesOf([&] { panel->OwnerMenuItemClick(panel->OwnerMenu->Items()->Items(0)); }).empty());
}

TEST_F(ActionsPanel, UnboundItPostsNothing)
{
    // A panel that was never bound still localizes and reloads, but its clicks post nothing.
    auto* loose = new TFrameActions(recorder);
    loose->Localize();
    loose->Reload();
    EXPECT_TRUE(CodesOf([&] { loose->BtFavorites->Click(); }).empty());
    EXPECT_EQ(loose->BtCategorize->Caption(), u"Categorize");

    panel->Detach();
    EXPECT_TRUE(CodesOf([&] { panel->BtTransactionStatus->Click(); }).empty());
    // Bound again, the check marks and values are still there.
    Pick(panel->BtTransactionStatus, u"BtReconciled");
    panel->Init(recorder->Handle(), true, kelbo::dkTransaction, true, false, true, false, true, true, true);
    EXPECT_EQ(CodesOf([&] { panel->BtTransactionStatus->Click(); }), std::vector<intptr_t>{baStatus});
    EXPECT_EQ(panel->GetTransactionStatus(), 2);
    EXPECT_FALSE(panel->BtPriority->Visible());
    // A second Init while bound is ignored.
    panel->Init(host->Handle(), true, kelbo::dkEventCategories, true, true, true, true, true, true, true);
    EXPECT_FALSE(panel->BtPriority->Visible());
    EXPECT_EQ(panel->CategoryKind(), kelbo::dkTransaction);
    EXPECT_EQ(CodesOf([&] { panel->BtTransactionStatus->Click(); }), std::vector<intptr_t>{baStatus});
}

// ---- through the transactions list ----------------------------------------------------------

TEST_F(PanelsTest, ABulkActionChangesTheSelectedRowsAndUndoesInOneStep)
{
    UseRealPanels();
    // Three rows with different categories; only the first two are selected, and rent stays as the
    // control.
    const uint64_t bread = AddTx({.from = checking, .amount = 4, .date = March(3), .description = u"Bread",
                                  .category = groceries});
    const uint64_t dinner = AddTx({.from = checking, .amount = 30, .date = March(4), .description = u"Dinner",
                                   .category = dining});
    const uint64_t rent = AddTx({.from = checking, .amount = 700, .date = March(5), .description = u"Rent",
                                 .category = home});
    Bind();
    Fill();
    TFrameActions& panel = ListPanel();
    EXPECT_TRUE(panel.Bound());
    EXPECT_TRUE(panel.BtCategorize->Visible() && panel.BtRename->Visible() && panel.BtAccess->Visible());
    EXPECT_FALSE(panel.BtPriority->Visible() || panel.BtEventStatus->Visible());
    // The list's button strip must be at least as wide as the categorize button.
    EXPECT_GE(list->ButtonsPanel->Width(), panel.CategorizeButtonWidth());

    // Clearing the history lets CanUndo report the bulk action alone.
    db().ClearUndoHistory();
    const auto before = Snapshot();
    Select({EntryNode(bread), EntryNode(dinner)});
    host->received.clear();
    Picks(panel.BtCategorize, {u"BtPayee", u"CatMenu_Item" + Id(shop)});
    Drain();
    EXPECT_EQ(Stored(bread).tags.payeeId, shop);
    EXPECT_EQ(Stored(dinner).tags.payeeId, shop);
    EXPECT_EQ(Stored(rent).tags.payeeId, 0u);
    // The whole bulk change brings exactly one UM_REFRESH.
    EXPECT_EQ(host->Count(UM_REFRESH), 1);

    // One step back restores everything.
    EXPECT_EQ(db().CanUndo(), kelbo::ukEdit);
    db().Undo();
    EXPECT_EQ(Snapshot(), before);
    // After one undo, nothing is left to undo, so both rows were changed in a single step.
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);

    // "<none>" clears the value on the selected rows.
    Fill();
    Select({EntryNode(rent)});
    // The kind is chosen and then its clear item; only the selected rent loses its category.
    Picks(panel.BtCategorize, {u"BtCategory", u"BtClearCat"});
    Drain();
    EXPECT_EQ(Stored(rent).tags.categoryId, 0u);
    EXPECT_EQ(Stored(bread).tags.categoryId, groceries);
}

} // namespace
