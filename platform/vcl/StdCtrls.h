#pragma once
// Standard controls: label, button, edits, memo, combo box, check box, radio button,
// list box, group box.
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"

#include <memory>
#include <optional>
#include <string>

namespace vcl {

class TPopupMenu;

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    // Sized to its text whenever caption or font change (default on).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    // The control that "&" accelerators of the caption move the focus to.
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control);
    void AdjustSize() override;

protected:
    void CaptionChanged() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ApplyAlignment();
    bool autoSize_ = true;
    bool wordWrap_ = false;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool transparent_ = true;
    TWinControl* focusControl_ = nullptr;
};

enum class TButtonStyle { bsPushButton, bsSplitButton };

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    // Enter on the form clicks the default button; Escape clicks the cancel button.
    bool Default() const { return default_; }
    void SetDefault(bool value);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    // Clicking sets the form's ModalResult to this value (mrNone: nothing).
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    // A split button has an arrow part on its right that drops DropDownMenu down.
    TButtonStyle Style() const { return style_; }
    void SetStyle(TButtonStyle style);
    TPopupMenu* DropDownMenu() const { return dropDownMenu_; }
    void SetDropDownMenu(TPopupMenu* menu);
    // Drops the drop-down menu down below the button (its arrow part was clicked).
    void DropDown();
    TNotifyEvent OnDropDownClick;

    void Click() override;
    void Paint() override;

protected:
    void CaptionChanged() override;
    void Notification(TComponent* component, TOperation operation) override;
    // False: the toolkit's own click (release over the button, Space) fires nothing; the
    // control fires its clicks itself.
    void SetToolkitClicks(bool value) { toolkitClicks_ = value; }

private:
    void ApplyIcon();
    bool toolkitClicks_ = true;
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
    TImageList* images_ = nullptr;
    int imageIndex_ = -1;
    TButtonStyle style_ = TButtonStyle::bsPushButton;
    TPopupMenu* dropDownMenu_ = nullptr;
};

enum class TBorderStyle { bsNone, bsSingle };

// A one-line edit. OnChange fires whenever the text really changes, whether typed or
// set by code.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    // bsNone: no frame (an edit laid over a grid cell).
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    // 0: plain text; otherwise every character shows as this one.
    char16_t PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char16_t c);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    // Most characters the text may hold (0: no limit); longer input is refused.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value);
    const std::u16string& TextHint() const { return textHint_; }
    void SetTextHint(const std::u16string& hint);
    // Where the text stands in the field (amounts: at the right).
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    void SelectAll();
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int pos);
    void SetSelLength(int length);
    void Clear() { SetText(std::u16string()); }
    TNotifyEvent OnChange;

    // layer internals: the widget's text changed.
    void WidgetTextChanged();

protected:
    const std::u16string& GetText() const override { return text_; }
    void SetTextValue(const std::u16string& text) override;

private:
    std::u16string text_;
    char16_t passwordChar_ = 0;
    bool readOnly_ = false;
    int maxLength_ = 0;
    std::u16string textHint_;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
};

// An edit with a button inside its left and right ends (search box: magnifier and clear).
class TButtonedEdit : public TEdit {
public:
    explicit TButtonedEdit(TComponent* owner);
    struct TEditButton {
        bool Visible = false;
        bool Enabled = true;
        int ImageIndex = -1;
        std::u16string Hint;
    };
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    const TEditButton& LeftButton() const { return left_; }
    const TEditButton& RightButton() const { return right_; }
    void SetLeftButton(const TEditButton& button);
    void SetRightButton(const TEditButton& button);
    // Clicks a button as the user would.
    void ClickLeftButton();
    void ClickRightButton();
    TNotifyEvent OnLeftButtonClick;
    TNotifyEvent OnRightButtonClick;
    void Resize() override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ApplyButtons();
    TImageList* images_ = nullptr;
    TEditButton left_;
    TEditButton right_;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line edit. Lines are separated by "\n" in Text; a text the program sets
// reads back as set (its line breaks "\r\n" or "\r" included) until the user changes
// it, so that a text left alone is never rewritten.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    TStrings& Lines();
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    // Scroll bars shown when the text needs them (none by default).
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    // Enter makes a new line (otherwise it clicks the form's default button).
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool value) { wantReturns_ = value; }
    // Most characters the text may hold after a change (0: no limit).
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value) { maxLength_ = value; }
    void Clear() { SetText(std::u16string()); }
    void SelectAll();
    // The length of the selected text (0 without a selection).
    int SelLength() const;
    TNotifyEvent OnChange;

    bool WantsKey(WORD key, TShiftState shift) const override;
    void WidgetTextChanged();

protected:
    const std::u16string& GetText() const override { return text_; }
    void SetTextValue(const std::u16string& text) override;

private:
    class Lines_;
    std::u16string text_;
    // The text the program set last, and the widget's plain text just after (its line
    // breaks as "\n"), while the two differ.
    std::u16string given_;
    std::optional<std::u16string> shownAsGiven_;
    bool settingText_ = false;
    bool readOnly_ = false;
    bool wordWrap_ = true;
    bool wantReturns_ = true;
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
    int maxLength_ = 0;
    std::unique_ptr<TStrings> lines_;
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// A combo box. The user's choice fires OnSelect when it is set, otherwise OnChange;
// typing in csDropDown fires OnChange with the text the keys made. When the user's
// edit ends (the focus goes to another control, or Return) the field takes the
// completion proposed and the item its text names in any letter case; a text that
// names an item is a choice (OnSelect, or OnChange when it is new), another new text
// fires OnChange. Every text is heard once. Nothing fires when code fills the list or
// sets ItemIndex or Text, nor when the user leaves a text that code set. Adding items
// never selects one.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;
    TStrings& Items();
    int ItemIndex() const;
    void SetItemIndex(int index);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style);
    // Height of the items of the owner-drawn styles (and of the closed box's field).
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int count);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value);
    bool DroppedDown() const;
    void SetDroppedDown(bool value);
    void Clear();

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    // layer internals
    bool OwnerDrawn() const;
    void UserChose(int index);
    void UserTyped();
    // The user's edit of the field ended (the focus left it, or Return).
    void EditFinished();
    void KeyDown(WORD& key, TShiftState shift) override;
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
    int MeasureItem(int index);
    void WidgetTextChanged();

protected:
    const std::u16string& GetText() const override;
    void SetTextValue(const std::u16string& text) override;

private:
    class Items_;
    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    int itemHeight_ = 18;
    int dropDownCount_ = 8;
    int maxLength_ = 0;
    mutable std::u16string text_;
    std::unique_ptr<TStrings> items_;
    // The text the handlers last heard, or code put in the field.
    std::u16string heard_;
    // The user typed since then.
    bool edited_ = false;
    void TextSetByCode();
    void Chosen();
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// Setting Checked (or State) to a new value fires OnClick, as a user's click does.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);
    bool Checked() const { return state_ == TCheckBoxState::cbChecked; }
    void SetChecked(bool value) { SetState(value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState state);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool value);
    // The user's click: toggles and fires OnClick.
    void Toggle();
    void WidgetToggled();

protected:
    void CaptionChanged() override;

private:
    TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
    bool allowGrayed_ = false;
    bool syncing_ = false;
};

// Radio buttons with the same parent form one group. Checking one fires its OnClick
// and unchecks the others.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    void WidgetToggled(bool checked);

protected:
    void CaptionChanged() override;

private:
    bool checked_ = false;
    bool syncing_ = false;
};

enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// A list box; OnClick fires when the user changes the selection.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner);
    ~TListBox() override;
    TStrings& Items();
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value);
    bool Selected(int index) const;
    void SetSelected(int index, bool value);
    int SelCount() const;
    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle style);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    int TopIndex() const;
    void SetTopIndex(int index);
    // Index of the item at a point of the client area, -1 when none.
    int ItemAtPos(TPoint p) const;
    TRect ItemRect(int index) const;
    void Clear();

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    // layer internals
    bool OwnerDrawn() const { return style_ != TListBoxStyle::lbStandard; }
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
    int MeasureItem(int index);
    void UserSelectionChanged();
    bool Syncing() const { return syncing_; }
    void SetSyncing(bool value) { syncing_ = value; }

protected:
    // Items get check boxes (TCheckListBox).
    void SetCheckable(bool value) { checkable_ = value; }
    bool Checkable() const { return checkable_; }

private:
    class Items_;
    bool multiSelect_ = false;
    bool syncing_ = false;
    bool checkable_ = false;
    TListBoxStyle style_ = TListBoxStyle::lbStandard;
    int itemHeight_ = 18;
    std::unique_ptr<TStrings> items_;
};

// A list box whose items have check boxes. Setting Checked by code fires nothing; the
// user's click on a check box fires OnClickCheck.
class TCheckListBox : public TListBox {
public:
    explicit TCheckListBox(TComponent* owner);
    bool Checked(int index) const;
    void SetChecked(int index, bool value);
    TNotifyEvent OnClickCheck;
    // layer internals: an item's check box changed.
    void ItemCheckChanged(int index);
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);
    TRect ClientRect() const override;
    void Resize() override;

protected:
    void CaptionChanged() override;
};

} // namespace vcl
