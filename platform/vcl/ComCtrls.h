#pragma once
// Page control and tab sheets, date-time picker, tool bar and tool buttons, status bar.
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"

#include <functional>
#include <string>
#include <vector>

class QWidget; // the tool bar's chevron (the toolkit's widget)

namespace vcl {

class TPopupMenu;
class TPageControl;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* pageControl);
    int PageIndex() const;
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);

protected:
    void CaptionChanged() override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
    int imageIndex_ = -1;
};

// OnChange fires when the user switches pages; OnChanging first, which may refuse.
class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const { return pages_.at(static_cast<size_t>(index)); }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    TNotifyEvent OnChange;
    std::function<void(TObject* sender, bool& allowChange)> OnChanging;

    // layer internals
    void AddPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void UpdateTabs();
    void UserSelected(int tabIndex);
    TRect ClientRect() const override;
    void Resize() override;
    void Paint() override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // Places the tab row and the sheets' area, then the sheets.
    void LayoutTabs();
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
    TImageList* images_ = nullptr;
    bool syncing_ = false;
};

enum class TDateTimeKind { dtkDate, dtkTime };

// A date (or time) field with a drop-down calendar. Dates are date-time values (days
// since 1899-12-30); OnChange fires when the user changes the value. With
// ShowCheckbox a check box stands in front of the date: unchecked, the date is shown
// greyed and cannot be edited (it keeps its value), and the user's click on the box
// fires OnChange as well.
//
// Typing: a part of the date under the caret is typed over part by part; typing while
// the whole text is selected (or into an empty field) replaces it with the text typed,
// read as a date when it is one: numbers in the order of the day, month and year of
// the display format ("15.1.27", "15012027"; a missing year is the date's own), or the
// display format itself. While the text shown reads as no date (letters, 31.02, a
// part typed out of range) the field is marked, the date keeps its last value and
// TextReadable is false, so an editor can refuse to close on it; leaving the field does
// not change the text then.
class TDateTimePicker : public TWinControl {
public:
    explicit TDateTimePicker(TComponent* owner);
    double DateTime() const { return value_; }
    void SetDateTime(double value);
    // The whole-day part.
    double Date() const;
    void SetDate(double value);
    TDateTimeKind Kind() const { return kind_; }
    void SetKind(TDateTimeKind kind);
    // A display format in the toolkit's notation ("dd.MM.yyyy"); empty: the locale's short date.
    void SetFormat(const std::u16string& format);
    double MinDate() const { return minDate_; }
    double MaxDate() const { return maxDate_; }
    void SetMinDate(double value);
    void SetMaxDate(double value);
    bool ShowCheckbox() const { return showCheckbox_; }
    void SetShowCheckbox(bool value);
    // The check box's state (true when it is not shown); setting it fires nothing.
    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    // False while the text shown reads as no date (see above).
    bool TextReadable() const;
    // The text shown (what the user typed while it is being typed).
    std::u16string Text() const;
    // The first day of the week (0 Monday .. 6 Sunday) its drop-down calendar shows.
    int CalendarFirstDayOfWeek();
    TNotifyEvent OnChange;

    void WidgetChanged();
    // layer internals: the text the user typed read as this date (whole days).
    void WidgetTyped(double date);
    // The user's click on the check box (toggles it and fires OnChange).
    void ClickCheckbox();
    void Resize() override;

private:
    void Apply();
    void ApplyChecked();
    bool showCheckbox_ = false;
    bool checked_ = true;
    double value_ = 0;
    double minDate_ = 0;
    double maxDate_ = 0;
    TDateTimeKind kind_ = TDateTimeKind::dtkDate;
    bool syncing_ = false;
};

// The first day of the week of the drop-down calendars and the month calendars (0
// Monday .. 6 Sunday), asked each time one is shown; unset (or a value outside 0..6):
// the locale's. The program sets it at start-up.
void SetFirstDayOfWeekSource(std::function<int()> source);

// A month calendar: one month's days to click on, with arrows to the other months.
// Dates are date-time values (whole days); OnClick fires when the user picks a day.
class TMonthCalendar : public TWinControl {
public:
    explicit TMonthCalendar(TComponent* owner);
    double Date() const { return value_; }
    void SetDate(double value);
    // The first day of the week (0 Monday .. 6 Sunday) it shows.
    int FirstDayOfWeek() const;
    TNotifyEvent OnClick;

    // layer internals: the user picked a day.
    void WidgetPicked();

private:
    double value_ = 0;
    bool syncing_ = false;
};

enum class TUDBtnType { btNext, btPrev };

// Up and down arrows bound to an edit (Associate): they step Position between Min and
// Max and write it into the edit. They sit at the edit's right edge.
class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* owner);
    TWinControl* Associate() const { return associate_; }
    void SetAssociate(TWinControl* control);
    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetMin(int value);
    void SetMax(int value);
    int Position() const { return position_; }
    void SetPosition(int value);
    int Increment() const { return increment_; }
    void SetIncrement(int value) { increment_ = value > 0 ? value : 1; }
    // The user's click on an arrow: takes the edit's number, steps, then OnClick.
    void ClickButton(TUDBtnType button);
    std::function<void(TObject* sender, TUDBtnType button)> OnClick;
    void Resize() override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void PlaceBesideAssociate();
    TWinControl* associate_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int increment_ = 1;
};

class TToolBar;

enum class TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TControl {
public:
    explicit TToolButton(TComponent* owner);
    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle style);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    // A check button that is down (or a button shown pressed).
    bool Down() const { return down_; }
    void SetDown(bool value);
    // Grouped check buttons next to each other: at most one is down.
    bool Grouped() const { return grouped_; }
    void SetGrouped(bool value) { grouped_ = value; }
    // A grouped button may be released by a click (otherwise one stays down).
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value) { allowAllUp_ = value; }
    TPopupMenu* DropdownMenu() const { return dropdownMenu_; }
    void SetDropdownMenu(TPopupMenu* menu);
    // Sized to its caption (otherwise the tool bar's ButtonWidth).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    TToolBar* ToolBar() const;
    // The user's click: check buttons toggle (grouped ones release the others), then OnClick.
    void Click() override;
    // Drops the drop-down menu down (the arrow part of a drop-down button).
    void DropDown();

    void SetParent(TWinControl* parent) override;
    void SetVisible(bool visible) override;
    void ApplyLook();
    void Paint() override;

protected:
    void CaptionChanged() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TToolButtonStyle style_ = TToolButtonStyle::tbsButton;
    int imageIndex_ = -1;
    bool down_ = false;
    bool grouped_ = false;
    bool allowAllUp_ = false;
    bool autoSize_ = false;
    TPopupMenu* dropdownMenu_ = nullptr;
};

// A row of tool buttons, laid out left to right in the order they were added. Buttons
// that do not fit the bar's width are left out of it, last first, and offered in a
// menu behind a chevron button at the bar's end, as desktop tool bars do (a bar sized
// to its buttons at a side of its parent gives way the same when the room is short).
class TToolBar : public TWinControl {
public:
    explicit TToolBar(TComponent* owner);
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    // Pictures drawn for disabled buttons (null: Images drawn greyed).
    TImageList* DisabledImages() const { return disabledImages_; }
    void SetDisabledImages(TImageList* images);
    bool ShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool value);
    // Caption beside the image (otherwise under it).
    bool List() const { return list_; }
    void SetList(bool value);
    int ButtonWidth() const { return buttonWidth_; }
    int ButtonHeight() const { return buttonHeight_; }
    void SetButtonWidth(int value);
    void SetButtonHeight(int value);
    // Height follows the buttons; a bar aligned left or right also takes their width.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    // A line along the bottom edge (on by default).
    bool BottomLine() const { return bottomLine_; }
    void SetBottomLine(bool value);
    int ButtonCount() const;
    TToolButton* Buttons(int index) const;
    // Lays the buttons out again (also after a button's size was set by code).
    void AlignControls(TRect& rect) override;
    bool ArrangesChildren() const override { return true; }
    void Paint() override;
    int AlignedWidth(int room) override;

    // The width of every visible button side by side, with the padding: what the bar
    // takes when it has the room.
    int NaturalWidth() const;
    // The visible buttons left out for want of room (separators aside), in bar order.
    std::vector<TToolButton*> OverflowButtons() const;
    // The menu of the buttons left out, made anew from them: an item per button, named
    // as the button, with its caption (or hint), picture, check mark and enabled state;
    // a drop-down button's item holds the button itself and then its menu's items.
    // A click on an item is the button's click (or the menu item's).
    TPopupMenu* OverflowMenu();
    // The chevron's click: drops the overflow menu down under it.
    void ShowOverflowMenu();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    int ButtonWidthOf(TToolButton* b) const;
    void PlaceChevron(int x, int y, bool shown);

    TImageList* images_ = nullptr;
    TImageList* disabledImages_ = nullptr;
    bool showCaptions_ = false;
    bool list_ = false;
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    bool autoSize_ = false;
    bool bottomLine_ = true;
    int room_ = -1; // the width a side bar may take, -1 unlimited
    std::vector<TToolButton*> overflow_;
    TPopupMenu* overflowMenu_ = nullptr;
    QWidget* chevron_ = nullptr;
};

enum class TStatusPanelStyle { psText, psOwnerDraw };

struct TStatusPanel {
    int Width = 50;
    std::u16string Text;
    TStatusPanelStyle Style = TStatusPanelStyle::psText;
    TAlignment Alignment = TAlignment::taLeftJustify;
};

class TStatusBar;
using TDrawPanelEvent = std::function<void(TStatusBar* statusBar, int panel, const TRect& rect)>;

// A status bar at the bottom of a form, painted by the layer; owner-drawn panels are
// painted by OnDrawPanel on Canvas().
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* owner);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    TStatusPanel& Panel(int index);
    int AddPanel(const TStatusPanel& panel);
    void ClearPanels();
    // Sets a panel's text or width and repaints.
    void SetPanelText(int index, const std::u16string& text);
    void SetPanelWidth(int index, int width);
    // One text over the whole bar instead of the panels.
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool value);
    const std::u16string& SimpleText() const { return simpleText_; }
    void SetSimpleText(const std::u16string& text);
    bool SizeGrip() const { return sizeGrip_; }
    void SetSizeGrip(bool value);
    // The rectangle of a panel in the bar's coordinates.
    TRect PanelRect(int index) const;
    TDrawPanelEvent OnDrawPanel;

    void Paint() override;

private:
    std::vector<TStatusPanel> panels_;
    bool simplePanel_ = false;
    std::u16string simpleText_;
    bool sizeGrip_ = true;
};

} // namespace vcl
