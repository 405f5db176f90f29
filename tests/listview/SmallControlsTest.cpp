// The line editor's button and edit box, and the pop-up list that passes typing on.
#include "listview/SmallControls.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/support/UiTest.h"

#include <vector>

using namespace vcl;

namespace {

// Fixture for the small-control tests; the form comes from FormTest.
class SmallControls : public testing_support::FormTest {};

// A form that records the grid keys its in-place editors post to it.
class GridForm : public TForm {
public:
    explicit GridForm(TComponent* owner) : TForm(owner) {}
    // Each entry is the wParam and lParam of one grid-key message, in arrival order.
    std::vector<std::pair<std::uintptr_t, std::intptr_t>> keys;
    // Grid-key messages are recorded and stop here; every other message goes on to the form's
    // usual handling.
    void Dispatch(TMessage& m) override
    {
        if (m.Msg == UM_GRID_KEY) {
            keys.push_back({m.WParam, m.LParam});
            return;
        }
        TForm::Dispatch(m);
    }
};

// A click counts when the mouse is released inside the button, edges included, and Space counts
// once.
TEST_F(SmallControls, BitButtonClicksOnReleaseOverItAndOnSpace)
{
    auto* button = new TMyBitBtn(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 80, 26);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    // Only one click is counted, not a second one from the toolkit's own handling.
    hooks::MouseClick(*button, 40, 13);
    EXPECT_EQ(clicks, 1) << "one click, not the toolkit's as well";
    // At (80, 26), the release falls on the button's edge, which equals its width and height, and
    // counts.
    button->MouseUp(TMouseButton::mbLeft, 0, 80, 26);
    EXPECT_EQ(clicks, 2) << "the edges count";
    // The releases at x = 81 and x = -1 fall just outside the button and do not count.
    button->MouseUp(TMouseButton::mbLeft, 0, 81, 13);
    button->MouseUp(TMouseButton::mbLeft, 0, -1, 13);
    EXPECT_EQ(clicks, 2) << "released outside: no click";
    hooks::PressKey(*button, VK_SPACE);
    EXPECT_EQ(clicks, 3) << "Space clicks once, on its release";
}

// Up and Down keys are posted to the edit's grandparent as grid keys. Space goes to the OnSpaceKey
// handler when one is set, instead of being typed.
TEST_F(SmallControls, EditHandsUpAndDownToTheGridAndSpaceToItsHandler)
{
    GridForm grid(nullptr);
    grid.SetBounds(0, 0, 300, 200);
    // The edit sits on a panel whose parent is the recording form, so that form is the grandparent
    // that receives the grid keys.
    auto* panel = new TPanel(&grid);
    panel->SetParent(&grid);
    auto* amount = new TMyEdit(&grid);
    amount->SetParent(panel);
    amount->SetText(u"12.50");
    int changes = 0, spaces = 0;
    amount->OnChange = [&](TObject*) { ++changes; };
    amount->OnSpaceKey = [&](TObject*) { ++spaces; };
    hooks::PressKey(*amount, VK_DOWN);
    // The grid key is posted, not sent, so it reaches Dispatch only once the queue is drained.
    hooks::DrainMessages();
    EXPECT_EQ(grid.keys, (std::vector<std::pair<std::uintptr_t, std::intptr_t>>{{VK_DOWN, VK_DOWN}}));
    EXPECT_EQ(amount->Text(), u"12.50");
    // With ChangeOnKeyUp on, the Down key's release counts as a change even though the text is
    // unchanged.
    EXPECT_EQ(changes, 1) << "every key release is a change while ChangeOnKeyUp";
    hooks::PressKey(*amount, VK_SPACE);
    EXPECT_EQ(spaces, 1);
    EXPECT_EQ(amount->Text(), u"12.50") << "the space opens the handler and is not typed";

    auto* name = new TMyEdit(&grid);
    name->SetParent(panel);
    // With ChangeOnKeyUp off, only edits of the text count as changes.
    name->ChangeOnKeyUp = false;
    int nameChanges = 0;
    name->OnChange = [&](TObject*) { ++nameChanges; };
    hooks::TypeText(*name, u"a b");
    EXPECT_EQ(name->Text(), u"a b") << "no Space handler: typed as usual";
    hooks::PressKey(*name, VK_LEFT);
    // Three typed characters made three changes; moving the caret with Left made none.
    EXPECT_EQ(nameChanges, 3) << "only the real changes";

    // Directly on a form there is no grandparent: nothing is posted.
    auto* lone = new TMyEdit(form);
    // With the edit placed straight on the form, the grandparent is missing and no grid key is
    // posted.
    lone->SetParent(form);
    lone->SetText(u"x");
    const size_t posted = grid.keys.size();
    hooks::PressKey(*lone, VK_UP);
    hooks::DrainMessages();
    EXPECT_EQ(grid.keys.size(), posted);
    EXPECT_EQ(lone->Text(), u"x");

    // Entering selects the whole text once the focus has settled.
    lone->SetText(u"select me");
    // The caret starts at position 2 with nothing selected.
    lone->SetSelStart(2);
    lone->SetSelLength(0);
    // Entering defers the select-all to a posted message: right after DoEnter nothing is selected,
    // and after draining, all 9 characters are.
    lone->DoEnter();
    EXPECT_EQ(lone->SelLength(), 0);
    hooks::DrainMessages();
    EXPECT_EQ(lone->SelStart(), 0);
    EXPECT_EQ(lone->SelLength(), 9);
}

TEST_F(SmallControls, TypingIntoTheTrackedMenuGoesOnIntoTheEdit)
{
    // Installing returns the list that PopupListEx() hands back from then on.
    TPopupListEx* list = InstallPopupListEx();
    ASSERT_EQ(PopupListEx(), list);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    form->SetActiveControl(edit);
    TPopupMenu history(form);
    history.SetName(u"History");
    auto* item = new TMenuItem(&history);
    item->SetName(u"Groceries");
    history.Items()->Add(item);
    int picked = 0;
    item->OnClick = [&](TObject*) { ++picked; };

    // While this menu is tracked, typing a letter closes it and forwards the letter to the active
    // edit, without picking the item.
    list->TrackedMenu = &history;
    // The letter is queued before Popup, which takes it in while the menu is open.
    hooks::TypeIntoPopupMenu(u"b");
    history.Popup(0, 0);
    EXPECT_EQ(edit->Text(), u"b") << "the menu closed and the letter reached the edit";
    EXPECT_EQ(picked, 0);

    // Another menu keeps its behaviour: the letter is not passed on.
    TPopupMenu other(form);
    other.SetName(u"Other");
    auto* otherItem = new TMenuItem(&other);
    otherItem->SetName(u"Item");
    other.Items()->Add(otherItem);
    // The history menu is still the tracked one, so in this other menu the typed c is not
    // forwarded and the edit keeps "b".
    hooks::TypeIntoPopupMenu(u"c");
    hooks::PickPopupItem(u"");
    other.Popup(0, 0);
    EXPECT_EQ(edit->Text(), u"b");
    // The tracked menu and the menu-character handler are reset so later tests start without them.
    list->TrackedMenu = nullptr;
    SetMenuCharHandler(nullptr);
}

} // namespace
