/*
 * Builds two test windows entirely in code, each form owning every component it creates. The
 * dialog's constructor adds its controls through private helpers that parent each one to the form,
 * and wires the OK click to a password check while Cancel closes by its modal result alone. The
 * main form loads its image lists first, because the menu, tool bar and status-bar drawing use
 * them. It then builds the menu through the Item helper, a tool bar of grouped page buttons,
 * owner-drawn status panels and a client page that takes the remaining area.
 */
#pragma once
// Two sample windows written the way the program's windows are: a login-like dialog
// and a main window with menu, tool bar and status bar. Test code only.
#include "platform/vcl/Vcl.h"

namespace sample {

using namespace vcl;

class TSampleDialog : public TForm {
public:
    explicit TSampleDialog(TComponent* owner) : TForm(owner)
    {
        SetCaption(u"Password Check");
        SetBorderStyle(TFormBorderStyle::bsDialog);
        SetPosition(TPosition::poOwnerFormCenter);
        SetClientWidth(360);
        SetClientHeight(214);

        LbUser = Label(u"&User", 16, 16);
        CBUser = new TComboBox(this);
        CBUser->SetName(u"CBUser");
        CBUser->SetParent(this);
        // A drop-down list allows only the listed items; the text below gives three items, one per
        // line, and index 0 selects the first.
        CBUser->SetStyle(TComboBoxStyle::csDropDownList);
        CBUser->SetBounds(120, 12, 224, 25);
        CBUser->SetAnchors(akLeft | akTop | akRight);
        CBUser->Items().SetText(u"Administrator\nAnna\nPeter");
        CBUser->SetItemIndex(0);
        // Links the label's & accelerator to the combo box, so the accelerator moves focus there.
        LbUser->SetFocusControl(CBUser);

        LbPassword = Label(u"&Password", 16, 52);
        EdPassword = new TEdit(this);
        EdPassword->SetName(u"EdPassword");
        EdPassword->SetParent(this);
        EdPassword->SetBounds(120, 48, 224, 25);
        EdPassword->SetPasswordChar(u'*');
        EdPassword->SetTextHint(u"Password");
        LbPassword->SetFocusControl(EdPassword);

        CbRemember = Check(u"Remember the user", 120, 84, true);
        CbReadOnly = Check(u"Open read-only", 120, 108, false);

        LbHint = Label(u"Hint: the name of the first pet", 16, 140);
        LbHint->Font().SetColor(clGrayText);

        // Both buttons sit on one row at y 174 and are 84 wide: OK spans 172–256 and Cancel
        // 262–346, inside the 360 client width. Their right and bottom anchors keep them in the
        // corner when the form grows.
        BtOk = Button(u"OK", 172, true, false);
        BtOk->SetName(u"BtOk");
        BtOk->OnClick = [this](TObject*) { BtOkClick(); };
        BtCancel = Button(u"Cancel", 262, false, true);
        BtCancel->SetName(u"BtCancel");
        // Cancel closes through its modal result alone; OK has none, so the form closes only when
        // BtOkClick sets one.
        BtCancel->SetModalResult(mrCancel);
        // Focuses the password field each time the form is activated, not just on first show.
        OnActivate = [this](TObject*) { EdPassword->SetFocus(); };
    }

    // Right password "secret": closes with OK; otherwise a warning and the field is emptied.
    void BtOkClick()
    {
        if (EdPassword->Text() == u"secret") {
            SetModalResult(mrOk);
            return;
        }
        // The field is emptied before the warning appears.
        EdPassword->Clear();
        MessageDlg(u"Invalid password!", TMsgDlgType::mtWarning, mbOK);
    }

    TLabel* LbUser;
    TComboBox* CBUser;
    TLabel* LbPassword;
    TEdit* EdPassword;
    TCheckBox* CbRemember;
    TCheckBox* CbReadOnly;
    TLabel* LbHint;
    TButton* BtOk;
    TButton* BtCancel;

private:
    TLabel* Label(const std::u16string& caption, int x, int y)
    {
        auto* l = new TLabel(this);
        l->SetParent(this);
        l->SetCaption(caption);
        // Only moves the label; it keeps the width and height it already has.
        l->SetBounds(x, y, l->Width(), l->Height());
        return l;
    }
    TCheckBox* Check(const std::u16string& caption, int x, int y, bool checked)
    {
        auto* c = new TCheckBox(this);
        c->SetParent(this);
        c->SetCaption(caption);
        c->SetBounds(x, y, 224, 20);
        c->SetChecked(checked);
        return c;
    }
    TButton* Button(const std::u16string& caption, int x, bool isDefault, bool isCancel)
    {
        auto* b = new TButton(this);
        b->SetParent(this);
        b->SetCaption(caption);
        b->SetBounds(x, 174, 84, 28);
        b->SetDefault(isDefault);
        b->SetCancel(isCancel);
        b->SetAnchors(akRight | akBottom);
        return b;
    }
};

class TSampleMainForm : public TForm {
public:
    explicit TSampleMainForm(TComponent* owner) : TForm(owner)
    {
        SetCaption(u"Kelbo Finance 1.0");
        SetShowHint(true);
        // The image lists are created first because the menu, tool bar and status-bar drawing
        // refer to them.
        MenuIcons = new TImageList(this, 16, 16);
        MenuIcons->LoadIconSet(u"MainMenuIcons");
        ToolImages = new TImageList(this, 32, 32);
        ToolImages->LoadIconSet(u"ToolImages");

        MainMenu1 = new TMainMenu(this);
        MainMenu1->SetImages(MenuIcons);
        TMenuItem* file = Item(MainMenu1->Items(), u"BtFile", u"&File");
        Item(file, u"BtNewBase", u"&New...", 0, ShortCut('N', ssCtrl));
        Item(file, u"BtOpenBase", u"&Open...", 1, ShortCut('O', ssCtrl));
        BtSave = Item(file, u"BtSave", u"&Save", 2, ShortCut('S', ssCtrl));
        // A caption of "-" makes this item a separator line.
        Item(file, u"N1", u"-");
        Item(file, u"BtExit", u"E&xit", 5, ShortCut(VK_F4, ssAlt));
        BtEdit = Item(MainMenu1->Items(), u"BtEdit", u"&Edit");
        BtUndo = Item(BtEdit, u"BtUndo", u"Undo", 6, ShortCut('Z', ssCtrl));
        Item(BtEdit, u"BtRedo", u"Redo", 7, ShortCut('Y', ssCtrl));
        TMenuItem* view = Item(MainMenu1->Items(), u"BtViewMode", u"&View");
        // The three view items are radio items in group 1 with AutoCheck, so checking one unchecks
        // the others; only the first starts checked.
        for (int i = 0; i < 3; ++i) {
            TMenuItem* v = Item(view, u"View" + std::u16string(1, char16_t(u'0' + i)),
                                i == 0 ? u"Overview" : i == 1 ? u"Transactions" : u"Calendar");
            v->SetRadioItem(true);
            v->SetGroupIndex(1);
            v->SetAutoCheck(true);
            v->SetChecked(i == 0);
        }
        Item(MainMenu1->Items(), u"BtHelpMenu", u"&Help");
        SetMenu(MainMenu1);

        ToolBar1 = new TToolBar(this);
        ToolBar1->SetParent(this);
        ToolBar1->SetImages(ToolImages);
        ToolBar1->SetButtonWidth(84);
        ToolBar1->SetButtonHeight(56);
        ToolBar1->SetShowCaptions(true);
        ToolBar1->SetAutoSize(true);
        const char16_t* captions[] = {u"Overview", u"Transactions", u"Calendar", u"Scheduler", u"Events",
                                      u"Budget", u"Loans", u"Reports"};
        // Each check-style, grouped button keeps only one of the group down; its Tag and image
        // index both equal its position 0–7, matching the PageButtons slot.
        for (int i = 0; i < 8; ++i) {
            auto* b = new TToolButton(this);
            b->SetParent(ToolBar1);
            b->SetCaption(captions[i]);
            b->SetImageIndex(i);
            b->SetStyle(TToolButtonStyle::tbsCheck);
            b->SetGrouped(true);
            b->SetTag(i);
            b->SetHint(captions[i]);
            PageButtons[i] = b;
        }
        // The second page button starts down, matching the page caption set below.
        PageButtons[1]->SetDown(true);
        auto* sep = new TToolButton(this);
        sep->SetParent(ToolBar1);
        sep->SetStyle(TToolButtonStyle::tbsSeparator);
        const char16_t* more[] = {u"Currencies", u"Accounts", u"Categories", u"Users"};
        // These four buttons continue the image indices at 8–11; they are not grouped, checkable
        // or stored.
        for (int i = 0; i < 4; ++i) {
            auto* b = new TToolButton(this);
            b->SetParent(ToolBar1);
            b->SetCaption(more[i]);
            b->SetImageIndex(8 + i);
        }

        StatusBar1 = new TStatusBar(this);
        StatusBar1->SetParent(this);
        StatusBar1->SetSizeGrip(false);
        StatusBar1->AddPanel({150, u"/home/anna/Documents/family.kbf", TStatusPanelStyle::psOwnerDraw});
        StatusBar1->AddPanel({200, u"Administrator", TStatusPanelStyle::psOwnerDraw});
        StatusBar1->AddPanel({50, u"Last sync: 14.03.2024 10:00", TStatusPanelStyle::psText});
        // Fills the panel, draws a 16×16 icon at 2,1 (panel 0 gets one index, other panels
        // another), then writes the text at offset 22 with a clear brush so the icon stays
        // visible. Each call appends the panel index to DrawnPanels.
        StatusBar1->OnDrawPanel = [this](TStatusBar* bar, int panel, const TRect& r) {
            TCanvas* c = bar->Canvas();
            c->FillRect(r);
            MenuIcons->Draw(*c, r.Left + 2, r.Top + 1, panel == 0 ? 57 : 38);
            c->Brush().SetStyle(TBrushStyle::bsClear);
            c->TextOut(r.Left + 22, r.Top + 2, bar->Panel(panel).Text);
            DrawnPanels.push_back(panel);
        };
        // Fits panel 0 to its text: 22 pixels before the text plus 6 spare, so a text width of 200
        // gives 228.
        StatusBar1->SetPanelWidth(0, StatusBar1->Canvas()->TextWidth(StatusBar1->Panel(0).Text) + 28);

        // Created last and aligned to the client, it fills whatever the tool bar and status bar
        // leave.
        Page = new TPanel(this);
        Page->SetParent(this);
        Page->SetAlign(TAlign::alClient);
        Page->SetColor(clWindow);
        Page->SetCaption(u"Transactions");
    }

    TImageList* MenuIcons;
    TImageList* ToolImages;
    TMainMenu* MainMenu1;
    TMenuItem* BtSave;
    TMenuItem* BtEdit;
    TMenuItem* BtUndo;
    TToolBar* ToolBar1;
    TToolButton* PageButtons[8];
    TStatusBar* StatusBar1;
    TPanel* Page;
    // Appended on every status-panel draw and never cleared here, so it records repeats in paint
    // order.
    std::vector<int> DrawnPanels;

private:
    // Defaults of -1 and scNone give an item with no icon and no shortcut; the item is owned by
    // the form and appended to the parent's items.
    TMenuItem* Item(TMenuItem* parent, const std::u16string& name, const std::u16string& caption, int image = -1,
                    TShortCut shortcut = scNone)
    {
        auto* item = new TMenuItem(this);
        item->SetName(name);
        item->SetCaption(caption);
        item->SetImageIndex(image);
        item->SetShortCut(shortcut);
        parent->Add(item);
        return item;
    }
};

} // namespace sample
