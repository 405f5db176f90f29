#include "shell/PageFrame.h"

#include "services/Localization.h"

using namespace vcl;

TPageFrame::TPageFrame(TComponent* owner, int pageNumber) : TFrame(owner), pageNumber_(pageNumber)
{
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
    title_ = PageCaption(PageNumber());
    Invalidate();
}

void TEmptyPage::Paint()
{
    // The page's heading over a thin rule; the content comes with the page.
    TCanvas* c = Canvas();
    c->Brush().SetColor(clWindow);
    c->FillRect(ClientRect());
    c->Brush().SetStyle(TBrushStyle::bsClear);
    c->Font().Assign(Font());
    c->Font().SetSize(Font().Size() + 6);
    c->Font().SetColor(RGB(0x33, 0x3A, 0x45));
    c->TextOut(24, 18, title_);
    const int rule = 26 + c->TextHeight(title_);
    c->Pen().SetColor(RGB(0xDD, 0xDF, 0xE3));
    c->MoveTo(24, rule);
    c->LineTo(Width() - 24, rule);
}

void FitToolBarCaptions(TToolBar& bar, const TControl& panel, int& rememberedWidth)
{
    if (bar.ShowCaptions()) {
        rememberedWidth = bar.Width();
        if (panel.Width() < rememberedWidth)
            bar.SetShowCaptions(false);
    } else if (rememberedWidth < panel.Width() - 10) {
        bar.SetShowCaptions(true);
    }
}
