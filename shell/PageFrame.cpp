/*
 * Implements the shared pieces of the main window's pages: the base frame that names itself after
 * its page number, the translated page captions, a placeholder page that paints only its title,
 * the one set of transactions-window openers, and the helpers for a page's top strip.
 * BuildPageTopStrip builds the strip's controls once, owned by the page. PageSpacerWidth gives the
 * spacer the width that keeps the page's own tool bar lined up past the side panel.
 */
#include "shell/PageFrame.h"
#include "shell/TransactionsWindow.h"

#include "services/Localization.h"

#include <algorithm>

using namespace vcl;

TPageFrame::TPageFrame(TComponent* owner, int pageNumber) : TFrame(owner), pageNumber_(pageNumber)
{
    // The name is "Page" plus one digit made by adding the number to '0': pgToday (0) gives
    // "Page0" and pgEvents (7) gives "Page7".
    SetName(u"Page" + std::u16string(1, static_cast<char16_t>(u'0' + pageNumber)));
}

std::u16string PageCaption(int pageNumber)
{
    switch (pageNumber) {
    case pgToday: return Translate(1101, u"Overview");
    case pgTransactions: return Translate(1011, u"Transactions");
    case pgCalendar: return Translate(1093, u"Calendar");
    case pgBudget: return Translate(1115, u"Budget");
    case pgLoans: return Translate(1102, u"Loans");
    case pgReports: return Translate(1092, u"Reports");
    case pgScheduler: return Translate(1060, u"Scheduler");
    case pgEvents: return Translate(58, u"Events");
    // Any number outside the eight pages, pgNone included, has no caption and gets an empty
    // string.
    default: return std::u16string();
    }
}

TEmptyPage::TEmptyPage(TComponent* owner, int pageNumber) : TPageFrame(owner, pageNumber)
{
    SetColor(clWindow);
    SetParentColor(false);
}

void TEmptyPage::Localize()
{
    // The title is taken again on every Localize, so a language change shows at once; Invalidate
    // makes the new title paint.
    title_ = PageCaption(PageNumber());
    Invalidate();
}

void TEmptyPage::Paint()
{
    // The page's heading over a thin rule; the content comes with the page.
    TCanvas* c = Canvas();
    c->Brush().SetColor(clWindow);
    c->FillRect(ClientRect());
    // A clear brush draws the heading without a background box over the fill.
    c->Brush().SetStyle(TBrushStyle::bsClear);
    c->Font().Assign(Font());
    c->Font().SetSize(Font().Size() + 6);
    c->Font().SetColor(RGB(0x33, 0x3A, 0x45));
    c->TextOut(24, 18, title_);
    // The rule sits 8 pixels under the heading. The text starts at 18, so 18 + height + 8 = 26 +
    // height; a 20-pixel heading puts the rule at 46.
    const int rule = 26 + c->TextHeight(title_);
    c->Pen().SetColor(RGB(0xDD, 0xDF, 0xE3));
    c->MoveTo(24, rule);
    // The rule runs from 24 pixels in on the left to 24 pixels short of the right edge, matching
    // the heading's left margin.
    c->LineTo(Width() - 24, rule);
}

TTransactionsWindowOpeners& TransactionsWindow()
{
    // A function-local static: the program's start-up and every page reach the same openers, made
    // on the first call; each member stays unset until it is assigned.
    static TTransactionsWindowOpeners openers;
    return openers;
}

vcl::TPanel* NewPagePanel(vcl::TComponent* owner, vcl::TWinControl* parent, const std::u16string& name)
{
    auto* p = new vcl::TPanel(owner);
    p->SetName(name);
    p->SetParent(parent);
    p->SetBevelOuter(vcl::TBevelCut::bvNone);
    return p;
}

namespace {
constexpr int kPageGap = 8;
constexpr int kMinSpacer = 16;
} // namespace

TPageTopStrip BuildPageTopStrip(TPageFrame& page, int height, vcl::TImageList* images, vcl::TPopupMenu* menu,
                                const std::u16string& buttonName, const std::u16string& spacerName)
{
    TPageTopStrip strip;
    // The page owns every control made here, so they are freed with it; the tool bar and spacer
    // are children of the panel.
    strip.panel = NewPagePanel(&page, &page, u"TopPanel");
    strip.panel->SetBounds(0, 0, page.Width(), height);
    strip.panel->SetAlign(vcl::TAlign::alTop);

    strip.toolBar = new vcl::TToolBar(&page);
    strip.toolBar->SetName(u"AccountToolBar");
    strip.toolBar->SetParent(strip.panel);
    strip.toolBar->SetBounds(0, 0, 120, height);
    strip.toolBar->SetAlign(vcl::TAlign::alLeft);
    strip.toolBar->SetAlignWithMargins(true);
    strip.toolBar->SetMargins(kPageGap, kPageGap, 0, 6);
    strip.toolBar->SetImages(images);
    strip.toolBar->SetButtonHeight(30);
    strip.toolBar->SetList(true);
    strip.toolBar->SetShowCaptions(true);
    // AutoSize lets the tool bar take the width its drop-down button needs; the 120 is only a
    // starting width.
    strip.toolBar->SetAutoSize(true);
    strip.toolBar->SetBottomLine(false);
    strip.button = new vcl::TToolButton(&page);
    strip.button->SetName(buttonName);
    strip.button->SetParent(strip.toolBar);
    strip.button->SetStyle(vcl::TToolButtonStyle::tbsDropDown);
    strip.button->SetImageIndex(0);
    strip.button->SetDropdownMenu(menu);

    strip.spacer = NewPagePanel(&page, strip.panel, spacerName);
    // Left-aligned controls line up in the order of their Left, so the x of 200 puts the spacer
    // after the tool bar; it starts at the minimum width.
    strip.spacer->SetBounds(200, 0, kMinSpacer, height);
    strip.spacer->SetAlign(vcl::TAlign::alLeft);
    return strip;
}

int PageSpacerWidth(bool sidePanelVisible, int sidePanelWidth, int splitterWidth, int buttonWidth)
{
    // While the side panel is hidden, the spacer keeps only its minimum of 16.
    if (!sidePanelVisible)
        return kMinSpacer;
    // Example: a 220 panel, a 4 splitter and a 120 button give 220 + 4 - 120 - 8 = 96. A 100 panel
    // gives -24, which is raised to 16.
    return std::max(sidePanelWidth + splitterWidth - buttonWidth - kPageGap, kMinSpacer);
}
