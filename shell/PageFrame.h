#pragma once
// The pages of the main window and the protocol by which the window drives them.
//
// The main window shows one of eight pages at a time. Each page is a frame derived
// from TPageFrame, created by the window with the window as owner and parent:
//
//   Init          once, at the first activation of the window (bind embedded frames)
//   Localize      at start-up and after the settings dialog: set every caption
//   Activate      each time the page is shown or refreshed: rebuild from the database
//   HandleAction  an Edit-menu command (TViewCommand) for the page shown
//   Print         File > Print for the page shown
//   SaveSettings  once, when the window closes
//
// Pages that are not shown hear nothing of data changes; they rebuild in Activate.
// A page reaches the database through GetDatabase() and the window through
// GetParentForm(this).
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

#include <cstdint>
#include <string>
#include <vector>

// Page numbers: the Tag of the page tool buttons and View items, and the value
// stored as MainSettings/ActivePanel.
enum TPageNumber : int {
    pgNone = -1,
    pgToday = 0,
    pgTransactions = 1,
    pgCalendar = 2,
    pgBudget = 3,
    pgLoans = 4,
    pgReports = 5,
    pgScheduler = 6,
    pgEvents = 7,
};
constexpr int kPageCount = 8;

// The command an Edit-menu item passes to the page shown (the item's Tag).
enum TViewCommand : int {
    vcAdd = 1,
    vcCopy = 2,
    vcEdit = 3,
    vcDelete = 4,
    vcPreviousPeriod = 5,
    vcNextPeriod = 6,
    vcSearch = 7,
};

class TPageFrame : public vcl::TFrame {
public:
    TPageFrame(vcl::TComponent* owner, int pageNumber);

    int PageNumber() const { return pageNumber_; }

    virtual void Init() = 0;
    virtual void Localize() = 0;
    virtual void Activate() = 0;
    virtual void HandleAction(int command) = 0;
    virtual void Print() = 0;
    virtual void SaveSettings() = 0;

private:
    int pageNumber_;
};

// The caption of a page (its tool button's text), translated.
std::u16string PageCaption(int pageNumber);

// A panel without bevel or caption, as pages lay themselves out with.
vcl::TPanel* NewPagePanel(vcl::TComponent* owner, vcl::TWinControl* parent, const std::u16string& name);

// The top strip of a page with a side panel: a panel of the given height at the top; at
// its left a tool bar (margins 8, 8, 0, 6; captions beside 30-pixel buttons) with the
// side panel's drop-down button (picture 0 of the images); then a spacer that keeps the
// page's tool bar, which the page adds as the strip's client, above its list.
struct TPageTopStrip {
    vcl::TPanel* panel = nullptr;
    vcl::TToolBar* toolBar = nullptr;
    vcl::TToolButton* button = nullptr;
    vcl::TPanel* spacer = nullptr;
};
TPageTopStrip BuildPageTopStrip(TPageFrame& page, int height, vcl::TImageList* images, vcl::TPopupMenu* menu,
                                const std::u16string& buttonName, const std::u16string& spacerName);
// The spacer's width: the side panel and its splitter less the button and a gap, at
// least 16; 16 while the side panel is hidden.
int PageSpacerWidth(bool sidePanelVisible, int sidePanelWidth, int splitterWidth, int buttonWidth);

// A page without content yet: it shows its title and records the protocol calls it
// receives (tests read them).
class TEmptyPage : public TPageFrame {
public:
    TEmptyPage(vcl::TComponent* owner, int pageNumber);

    void Init() override { ++Inits; }
    void Localize() override;
    void Activate() override { ++Activations; }
    void HandleAction(int command) override { Actions.push_back(command); }
    void Print() override { ++Prints; }
    void SaveSettings() override { ++SettingsSaved; }
    void Paint() override;

    int Inits = 0;
    int Activations = 0;
    int Prints = 0;
    int SettingsSaved = 0;
    std::vector<int> Actions;

private:
    std::u16string title_;
};
