/*
 * A column chooser: a frame shows a layout's columns in a check list, lets the user reorder them
 * with four buttons and tick which are shown, and writes order and visibility to the settings; a
 * modal form wraps the frame and remembers its own size. columns_ is kept parallel to the list
 * rows (row i is columns_[i]), so every move swaps both, and SaveColumns relies on that pairing.
 * LoadColumns must run before the form is shown, and SaveColumns runs only after OK.
 */
#include "listview/ColumnsForm.h"
#include "platform/rtl/Text.h"
#include "services/Clamp.h"
#include "services/Localization.h"
#include "services/SharedHeaderConstants.h"

namespace {
const std::u16string kColumnsWindow = u"ColumnsWindow";
constexpr int kButtonWidth = 33;
constexpr int kButtonHeight = 26;
} // namespace

TColumnsFrame::TColumnsFrame(vcl::TComponent* owner) : vcl::TFrame(owner)
{
    SetBounds(0, 0, 265, 254);
    ButtonIcons = new vcl::TImageList(this, 16, 16);
    ButtonIcons->LoadIconSet(u"ColumnButtonIcons");

    ColumnsList = new vcl::TCheckListBox(this);
    ColumnsList->SetName(u"ColumnsList");
    ColumnsList->SetParent(this);
    ColumnsList->SetItemHeight(13);
    // The list leaves the right-hand strip for the buttons: 265 - 33 - 8 = 224 px wide, then grows
    // with the frame through its anchors.
    ColumnsList->SetBounds(0, 0, Width() - kButtonWidth - 8, Height());
    ColumnsList->SetAnchors(vcl::akAll);
    ColumnsList->OnClick = [this](vcl::TObject* s) { ColumnsListClick(s); };

    struct ButtonSetup {
        vcl::TButton*& button;
        const char16_t* name;
        int icon;
        std::function<void(vcl::TObject*)> click;
    };
    // Each entry binds a member pointer by reference, so the loop below assigns BtColumnTop and
    // the others; icon is an index into the ColumnButtonIcons set.
    ButtonSetup setups[] = {
        {BtColumnTop, u"BtColumnTop", 7, [this](vcl::TObject* s) { BtColumnTopClick(s); }},
        {BtColumnUp, u"BtColumnUp", 3, [this](vcl::TObject* s) { BtColumnUpClick(s); }},
        {BtColumnDown, u"BtColumnDown", 1, [this](vcl::TObject* s) { BtColumnDownClick(s); }},
        {BtColumnBottom, u"BtColumnBottom", 5, [this](vcl::TObject* s) { BtColumnBottomClick(s); }},
    };
    int top = 0;
    for (ButtonSetup& setup : setups) {
        setup.button = new vcl::TButton(this);
        setup.button->SetName(setup.name);
        setup.button->SetParent(this);
        setup.button->SetBounds(Width() - kButtonWidth, top, kButtonWidth, kButtonHeight);
        setup.button->SetAnchors(vcl::akTop | vcl::akRight);
        setup.button->SetTabStop(false);
        setup.button->SetImages(ButtonIcons);
        setup.button->SetImageIndex(setup.icon);
        setup.button->OnClick = setup.click;
        // Buttons stack at tops 0, 32, 64 and 96, each 26 px high with a 6 px gap.
        top += 32;
    }
    // Sets the buttons' enabled state before any columns are loaded.
    UpdateButtons();
}

void TColumnsFrame::Resize() { vcl::TFrame::Resize(); }

// Unavailable columns are dropped, so the rows hold only the columns the user may move, in layout
// order.
void TColumnsFrame::LoadColumns(const std::u16string& section, const std::vector<Settings::TColumn>& layout)
{
    section_ = section;
    ColumnsList->Clear();
    columns_.clear();
    for (const Settings::TColumn& c : layout)
        if (!c.Unavailable)
            columns_.push_back(c);
    for (size_t i = 0; i < columns_.size(); ++i) {
        ColumnsList->Items().Add(columns_[i].Caption);
        ColumnsList->SetChecked(static_cast<int>(i), columns_[i].Visible != 0);
    }
    // With an empty layout no row is selected, and every move does nothing.
    if (!columns_.empty())
        ColumnsList->SetItemIndex(0);
    UpdateButtons();
    BtColumnTop->SetEnabled(false);
    BtColumnUp->SetEnabled(false);
}

// Each column is written under its id: its row as the order and the row's check mark as
// visibility. For example, column id 5 on row 2 writes 2 under kKeyColumnsOrder + "5".
void TColumnsFrame::SaveColumns()
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    for (size_t i = 0; i < columns_.size(); ++i) {
        const std::u16string id = rtl::IntToText(columns_[i].Id);
        settings.WriteInteger(section_, kKeyColumnsOrder + id, static_cast<int32_t>(i));
        settings.WriteInteger(section_, kKeyShowColumns + id, ColumnsList->Checked(static_cast<int>(i)) ? 1 : 0);
    }
}

// Swaps the selected row with the target rather than shifting the rows between them: with rows A B
// C D and D selected, Top gives D B C A. Out-of-range targets return early, e.g. Up on row 0 asks
// for -1.
void TColumnsFrame::MoveSelected(int target)
{
    const int selected = ColumnsList->ItemIndex();
    const int count = ColumnsList->Items().Count();
    if (selected < 0 || target < 0 || target >= count || target == selected)
        return;
    const bool checkedSelected = ColumnsList->Checked(selected);
    const bool checkedTarget = ColumnsList->Checked(target);
    const std::u16string captionSelected = ColumnsList->Items()[selected];
    const std::u16string captionTarget = ColumnsList->Items()[target];
    // Caption and check mark are held separately by the list, so both are swapped, and columns_ is
    // swapped too to stay paired with the rows.
    ColumnsList->Items().Put(selected, captionTarget);
    ColumnsList->Items().Put(target, captionSelected);
    ColumnsList->SetChecked(selected, checkedTarget);
    ColumnsList->SetChecked(target, checkedSelected);
    std::swap(columns_[static_cast<size_t>(selected)], columns_[static_cast<size_t>(target)]);
    // The selection follows the moved column, so repeated clicks keep moving it.
    ColumnsList->SetItemIndex(target);
    UpdateButtons();
}

void TColumnsFrame::BtColumnTopClick(vcl::TObject*) { MoveSelected(0); }

void TColumnsFrame::BtColumnUpClick(vcl::TObject*) { MoveSelected(ColumnsList->ItemIndex() - 1); }

void TColumnsFrame::BtColumnDownClick(vcl::TObject*) { MoveSelected(ColumnsList->ItemIndex() + 1); }

void TColumnsFrame::BtColumnBottomClick(vcl::TObject*) { MoveSelected(ColumnsList->Items().Count() - 1); }

void TColumnsFrame::ColumnsListClick(vcl::TObject*) { UpdateButtons(); }

// With 4 rows and row 3 selected, Top and Up are on and Down and Bottom off; with no selection
// (-1) all four are off.
void TColumnsFrame::UpdateButtons()
{
    const int selected = ColumnsList->ItemIndex();
    const int count = ColumnsList->Items().Count();
    const bool up = selected > 0;
    const bool down = selected >= 0 && selected < count - 1;
    BtColumnTop->SetEnabled(up);
    BtColumnUp->SetEnabled(up);
    BtColumnDown->SetEnabled(down);
    BtColumnBottom->SetEnabled(down);
}

TFormColumns::TFormColumns(vcl::TComponent* owner) : vcl::TForm(owner)
{
    SetName(u"FormColumns");
    SetCaption(Translate(12009, u"Columns"));
    SetBorderStyle(vcl::TFormBorderStyle::bsSizeable);
    SetPosition(vcl::TPosition::poOwnerFormCenter);
    Font().SetName(GetUiFontName());
    SetClientWidth(281);
    SetClientHeight(304);
    SetConstraints(240, 300);
    // The outer size at the designed client size becomes the default that Execute falls back on
    // when nothing is stored.
    designedWidth_ = Width();
    designedHeight_ = Height();

    ColumnsFrame1 = new TColumnsFrame(this);
    ColumnsFrame1->SetName(u"ColumnsFrame1");
    ColumnsFrame1->SetParent(this);
    ColumnsFrame1->SetAlignWithMargins(true);
    // The 42 px bottom margin keeps the frame clear of the buttons: 25 px high plus 8 px below
    // them.
    ColumnsFrame1->SetMargins(8, 8, 8, 42);
    ColumnsFrame1->SetAlign(vcl::TAlign::alClient);

    BtCancel = new vcl::TButton(this);
    BtCancel->SetName(u"BtCancel");
    BtCancel->SetParent(this);
    BtCancel->SetCaption(u"Cancel");
    BtCancel->SetBounds(ClientWidth() - 8 - 100, ClientHeight() - 8 - 25, 100, 25);
    BtCancel->SetAnchors(vcl::akRight | vcl::akBottom);
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(vcl::mrCancel);

    BtOk = new vcl::TButton(this);
    BtOk->SetName(u"BtOk");
    BtOk->SetParent(this);
    BtOk->SetCaption(u"OK");
    BtOk->SetBounds(BtCancel->Left() - 8 - 100, BtCancel->Top(), 100, 25);
    BtOk->SetAnchors(vcl::akRight | vcl::akBottom);
    BtOk->SetDefault(true);
    BtOk->SetModalResult(vcl::mrOk);
}

// Stored sizes are clamped between the minimum constraint and the screen, e.g. a stored width of
// 5000 on a 1920 px screen gives 1920. On cancel nothing is written and false is returned.
bool TFormColumns::Execute(const std::u16string& section, const std::vector<Settings::TColumn>& layout)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Font().SetSize(settings.GetFontSize());
    const int width = Clamp(settings.ReadInteger(kColumnsWindow, kKeyWindowWidth, designedWidth_),
                            Constraints().MinWidth, vcl::Screen->Width());
    const int height = Clamp(settings.ReadInteger(kColumnsWindow, kKeyWindowHeight, designedHeight_),
                             Constraints().MinHeight, vcl::Screen->Height());
    SetBounds(Left(), Top(), width, height);
    if (settings.ReadInteger(kColumnsWindow, kKeyWindowMaximized, 0) != 0)
        SetWindowState(vcl::TWindowState::wsMaximized);
    ColumnsFrame1->LoadColumns(section, layout);
    if (ShowModal() != vcl::mrOk)
        return false;
    ColumnsFrame1->SaveColumns();
    const bool maximized = WindowState() == vcl::TWindowState::wsMaximized;
    settings.WriteInteger(kColumnsWindow, kKeyWindowMaximized, maximized ? 1 : 0);
    // The size is saved only in the normal state, so a maximized window does not overwrite the
    // size to restore.
    if (WindowState() == vcl::TWindowState::wsNormal) {
        settings.WriteInteger(kColumnsWindow, kKeyWindowWidth, Width());
        settings.WriteInteger(kColumnsWindow, kKeyWindowHeight, Height());
    }
    return true;
}
