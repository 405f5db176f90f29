#pragma once
// What the fields of the editors share: quantities and rates as text (general
// format, ten significant digits, the user's decimal separator, no trailing zeros),
// the calculator the amount fields open from their button or an operator key, date
// pickers that show the long date while it fits, and the side panels of the editors.
#include "model/Directory.h"
#include "model/Transactions.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TDataBase;
class TFrameAccessRestrictions;

std::u16string QuantityText(double value);
// Opens the calculator over the field's value, started with the key (0: none); a
// confirmed result goes into the field as a quantity, which counts as an edit.
void RunFieldCalculator(vcl::TEdit& edit, char16_t key);
// The key press handler of an amount field: operator keys open the calculator.
void AmountFieldKeyPress(vcl::TEdit& edit, char16_t& key);
// Shows the user's long date format when the date fits the picker, else the short one.
void FitDateFormat(vcl::TDateTimePicker& picker);
// Appends to the offered accounts each stored account of the ids (0 skipped) that is
// not among them (an account that is not shown), with its texts and a balance of 0, so
// that an entry's own account stays offered and confirming keeps it.
void KeepAccountsOffered(TDataBase& db, std::vector<kelbo::TAccount>& offered, std::initializer_list<uint64_t> ids);
// Whether the current user may see the transaction: its own access flags, its accounts
// and its directory entries. History lists are loaded once, and a merge can hide an
// entry after that: fillers check the entry again before copying from it.
bool MaySee(TDataBase& db, const kelbo::TTransaction& t);
// What a filler found for an entry id of a history list.
enum class THistorySource { kNone, kHidden, kFound };
// The stored transaction of the id (when transactions is set), else the transaction of
// the stored schedule of the id (when schedules is set), with its texts: kFound, or
// kHidden when the current user may not see it (MaySee); kNone, out untouched, when the
// id names neither.
THistorySource LoadHistorySource(TDataBase& db, uint64_t id, bool transactions, bool schedules,
                                 kelbo::TTransaction& out);
// The side panel of an entry editor, kept in the editor's settings section: its width
// ("RightPanelWidth") and whether it is shown ("RightPanelVisible").
int ReadSidePanelWidth(const std::u16string& section, int fallback);
bool ReadSidePanelShown(const std::u16string& section);
// On close: the window's size and state, and the side panel's width and whether it is shown.
void WriteEditorWindowSettings(vcl::TForm& form, const std::u16string& section, int panelWidth, bool panelShown);
// Start-up, before the first editor: the pop-up list that lets typing go on into the
// description while its history pop-up is open, and the user's locale as the rules
// by which the description history upper-cases, compares and splits texts, and the
// first day of the week of the date fields' calendars (the open database's, else the
// settings').
void InstallEditorServices();
// Whether a description's list of earlier entries (its history pop-up) is still
// wanted when its search ends: the edit has its form's focus and holds the text it
// held when the list was asked for. The search pauses and runs on a worker; a list
// that came after the user moved on would open below a field without the focus and
// take the keys meant for the next one.
bool HistoryListWanted(const vcl::TEdit& edit, const std::u16string& askedText);
// Shows the list below the edit; typing goes on into the edit while it is open
// (TPopupListEx).
void PopupHistoryList(vcl::TPopupMenu& menu, vcl::TEdit& edit);

// The right-hand side of an editor window: a group of collapsible panels aligned right
// (width wide, top pixels down, the editors' header font and gradient) and the
// splitter left of it, which keeps the rest of the window at least minLeft wide.
vcl::TCategoryPanelGroup* MakeSidePanelGroup(vcl::TForm& form, vcl::TImageList* images, int width, int top,
                                             const std::u16string& splitterName, int minLeft,
                                             vcl::TSplitter*& splitter);
// The plainer right-hand side of the event, budget and loan editors: a group of
// collapsible panels (named name) aligned right, width wide and height high from top
// down, and left of it the splitter "RightSplitter" (splitterWidth wide), which keeps
// the rest of the window at least minLeft wide.
vcl::TCategoryPanelGroup* MakeSideGroup(vcl::TForm& form, const std::u16string& name, vcl::TImageList* images,
                                        int width, int top, int height, int splitterWidth, int minLeft,
                                        vcl::TSplitter*& splitter);
// One collapsible panel of such a group, owned by the form: its tag, its image and hot
// image, its expanded height, folded or not; then its expansion handler.
vcl::TCategoryPanel* MakeSidePanel(vcl::TForm& form, vcl::TCategoryPanelGroup* group, const std::u16string& name,
                                   int tag, int image, int hotImage, int height, bool collapsed,
                                   vcl::TNotifyEvent onExpand);
// ---- the field grids of the editors' left panels: two columns (40 % labels, 60 %
// fields) and rows of equal height.
vcl::TGridPanel* MakeFieldGrid(vcl::TComponent* owner, vcl::TWinControl* parent, const std::u16string& name,
                               int rows, vcl::TAlign align, int height);
// A right-aligned, vertically centred label in the first column of the row.
vcl::TLabel* GridLabel(vcl::TComponent* owner, vcl::TGridPanel* grid, const std::u16string& name, int row);
// Puts a field (owned by the form) into the second column of the row, stretched across.
template <class T>
T* GridField(T* field, vcl::TGridPanel* grid, const std::u16string& name, int row, int height)
{
    field->SetName(name);
    field->SetParent(grid);
    field->SetBounds(0, 0, 200, height);
    field->SetAnchors(vcl::akLeft | vcl::akRight);
    field->SetAlignWithMargins(true);
    field->SetMargins(0, 0, 8, 0);
    grid->PlaceControl(field, 1, row);
    return field;
}

// ---- the frame of an entry editor with a side panel (the event, budget and loan editors): at
// the bottom the access bar (access, OK, Cancel) in its panel; at the top a tool bar of
// two grouped check buttons (the kinds of entry), a separator and "Advanced settings",
// which the separator keeps at the right end (FillEditorToolBar after every resize).
struct TEditorFrameParts {
    vcl::TPanel* bottomPanel = nullptr;
    TFrameAccessRestrictions* accessBar = nullptr;
    vcl::TToolBar* toolBar = nullptr; // "TransactionType"
    vcl::TToolButton* first = nullptr;
    vcl::TToolButton* second = nullptr;
    vcl::TToolButton* separator = nullptr; // "BtSeparator"
    vcl::TToolButton* advanced = nullptr;  // "BtExSettings"
};
TEditorFrameParts BuildEditorFrame(vcl::TForm& form, vcl::TImageList* toolBarImages, const std::u16string& firstName,
                                   int firstImage, const std::u16string& secondName, int secondImage,
                                   int advancedImage);
// The separator takes the tool bar's width that the three buttons leave.
void FillEditorToolBar(const TEditorFrameParts& parts);

