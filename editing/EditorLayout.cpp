/*
 * Builds the shared pieces of an editor window one at a time: a two-column field grid with its
 * labels and fields, a 44-high bottom panel holding the access bar, and the type tool bar with its
 * buttons. Each maker creates its control with the given owner or form and parents it, so the
 * owner frees it while the caller keeps the returned pointer. PushToRightEnd needs the buttons to
 * exist, and it must run again after each resize because it sets the separator's width once per
 * call.
 */
#include "editing/EditorLayout.h"

#include "directories/AccessRestrictions.h"

#include <algorithm>
#include <vector>

using namespace vcl;

namespace editorlayout {

TGridPanel* MakeFieldGrid(TComponent* owner, TWinControl* parent, const std::u16string& name, int rows, TAlign align,
                          int height)
{
    auto* grid = new TGridPanel(owner);
    grid->SetName(name);
    grid->SetParent(parent);
    grid->SetBounds(0, 0, parent->ClientWidth(), height);
    grid->SetAlign(align);
    grid->SetColumns({{TSizeStyle::ssPercent, 40}, {TSizeStyle::ssPercent, 60}});
    // Rows share the height equally: 2 rows get 50 % each, 4 rows 25 % each.
    std::vector<TCellItem> cells(static_cast<size_t>(rows), TCellItem{TSizeStyle::ssPercent, 100.0 / rows});
    grid->SetRows(cells);
    return grid;
}

TLabel* GridLabel(TComponent* owner, TGridPanel* grid, const std::u16string& name, int row)
{
    auto* l = new TLabel(owner);
    l->SetName(name);
    l->SetParent(grid);
    l->SetAutoSize(false);
    l->SetAlignment(TAlignment::taRightJustify);
    l->SetLayout(TTextLayout::tlCenter);
    l->SetBounds(0, 0, 100, 22);
    l->SetAnchors(akLeft | akRight);
    l->SetAlignWithMargins(true);
    // The right margin of kGap keeps the right-justified text off the field column.
    l->SetMargins(0, 0, kGap, 0);
    grid->PlaceControl(l, 0, row);
    return l;
}

TFrameAccessRestrictions* MakeAccessBar(TForm& form, TPanel*& bottomPanel)
{
    bottomPanel = new TPanel(&form);
    bottomPanel->SetName(u"BottomPanel");
    bottomPanel->SetParent(&form);
    // The panel starts at the bottom 44 pixels of the form, and alBottom keeps it there on resize.
    bottomPanel->SetBounds(0, form.ClientHeight() - 44, form.ClientWidth(), 44);
    bottomPanel->SetAlign(TAlign::alBottom);
    auto* bar = new TFrameAccessRestrictions(&form);
    bar->SetParent(bottomPanel);
    bar->SetAlign(TAlign::alClient);
    return bar;
}

TToolBar* MakeTypeToolBar(TForm& form, TImageList* images)
{
    auto* bar = new TToolBar(&form);
    bar->SetName(u"TransactionType");
    bar->SetParent(&form);
    bar->SetBounds(0, 0, form.ClientWidth(), 36);
    bar->SetAlign(TAlign::alTop);
    bar->SetAlignWithMargins(true);
    bar->SetMargins(kGap, kGap, kGap, kGap);
    bar->SetImages(images);
    bar->SetButtonHeight(30);
    bar->SetList(true);
    bar->SetShowCaptions(true);
    bar->SetAutoSize(true);
    bar->SetBottomLine(false);
    return bar;
}

TToolButton* AddTypeButton(TComponent* owner, TToolBar* bar, const std::u16string& name, TToolButtonStyle style,
                           int image)
{
    auto* b = new TToolButton(owner);
    b->SetName(name);
    b->SetParent(bar);
    b->SetStyle(style);
    b->SetImageIndex(image);
    // Only a separator is left unsized, so its width stays whatever PushToRightEnd sets.
    b->SetAutoSize(style != TToolButtonStyle::tbsSeparator);
    return b;
}

void PushToRightEnd(TToolBar& bar, TToolButton& separator, std::initializer_list<TToolButton*> others)
{
    int used = 0;
    for (const TToolButton* b : others)
        used += b->Width();
    // The buttons passed in must not include the separator itself. A bar 500 wide with buttons of
    // 100, 100 and 120 gives the separator 180; buttons that overflow give 0.
    separator.SetWidth(std::max(0, bar.ClientWidth() - used));
}

} // namespace editorlayout
