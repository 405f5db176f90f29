#pragma once
// The layout the entry editors with a side panel share (the event and loan editors):
// grids of labels and fields, the access bar at the bottom, and the type tool bar on
// top whose last button (Advanced settings) stands at its right end.
//
//     BottomPanel = nullptr;
//     FrameAccessRestrictions1 = editorlayout::MakeAccessBar(*this, BottomPanel);
//     TransactionType = editorlayout::MakeTypeToolBar(*this, ToolBarImages);
//     BtTask = editorlayout::AddTypeButton(this, TransactionType, u"BtTask", TToolButtonStyle::tbsCheck, 1);
//     ...
//     Grid = editorlayout::MakeFieldGrid(this, LeftPanel, u"IntervalPanel", 2, TAlign::alTop, 82);
//     LbName = editorlayout::GridLabel(this, Grid, u"LbName", 0);
//     EdName = editorlayout::GridField(new TEdit(this), Grid, u"EdName", 0, 25);
//     // OnResize of the tool bar:
//     editorlayout::PushToRightEnd(*TransactionType, *BtSeparator, {BtTask, BtEvent, BtExSettings});
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

#include <initializer_list>
#include <string>

class TFrameAccessRestrictions;

namespace editorlayout {

// The gap between a label and its field, and around the tool bar.
constexpr int kGap = 8;

// A grid of two columns (40 % labels, 60 % fields) and rows of equal height.
vcl::TGridPanel* MakeFieldGrid(vcl::TComponent* owner, vcl::TWinControl* parent, const std::u16string& name,
                               int rows, vcl::TAlign align, int height);
// A label in the left column of a row, right-aligned and vertically centred.
vcl::TLabel* GridLabel(vcl::TComponent* owner, vcl::TGridPanel* grid, const std::u16string& name, int row);
// A field in the right column of a row, stretched across it.
template <class T>
T* GridField(T* field, vcl::TGridPanel* grid, const std::u16string& name, int row, int height)
{
    field->SetName(name);
    field->SetParent(grid);
    field->SetBounds(0, 0, 200, height);
    field->SetAnchors(vcl::akLeft | vcl::akRight);
    field->SetAlignWithMargins(true);
    field->SetMargins(0, 0, kGap, 0);
    grid->PlaceControl(field, 1, row);
    return field;
}

// The bottom panel (44 high) of the form with the access bar filling it.
TFrameAccessRestrictions* MakeAccessBar(vcl::TForm& form, vcl::TPanel*& bottomPanel);
// The tool bar on top ("TransactionType"): buttons 30 high with their captions beside
// the pictures, margins of kGap.
vcl::TToolBar* MakeTypeToolBar(vcl::TForm& form, vcl::TImageList* images);
vcl::TToolButton* AddTypeButton(vcl::TComponent* owner, vcl::TToolBar* bar, const std::u16string& name,
                                vcl::TToolButtonStyle style, int image);
// The separator takes the width the other buttons leave, so the last one stands at the
// bar's right end.
void PushToRightEnd(vcl::TToolBar& bar, vcl::TToolButton& separator, std::initializer_list<vcl::TToolButton*> others);

} // namespace editorlayout
