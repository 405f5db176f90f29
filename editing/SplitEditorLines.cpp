// The split editor's grid and its line editor: drawing the cells, laying the controls
// over the selected line and filling them, moving between lines, the fixed cells, the
// text fields and the linked values of the line.
#include "editing/EditorFields.h"
#include "editing/SplitEditor.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"

#include <algorithm>
#include <cmath>

using namespace vcl;
using kelbo::TTransaction;

namespace {

// Colour of the cell borders drawn by TransactionsGridDrawCell.
constexpr TColor kLineColor = RGB(216, 216, 216);
// Even rows (row % 2 == 0) use this colour, both in the grid cells and in the line editor's edits
// laid over them. Odd rows are white.
constexpr TColor kEvenRowColor = RGB(240, 240, 240);
// Expense amounts, which the split account pays, are drawn in this colour with a minus sign.
// Income amounts use the next colour with a plus sign.
constexpr TColor kExpenseColor = RGB(153, 0, 0);
constexpr TColor kIncomeColor = RGB(0, 96, 0);

// Numeric columns are right-aligned, both in the header and in the cells.
bool RightAligned(int columnId)
{
    return columnId == scPrice || columnId == scQuantity || columnId == scAmount || columnId == scTax;
}

// A stored directory entry (category or account) of the class with its texts; false
// when none.
template <class T>
bool LoadEntry(TDataBase& db, uint64_t id, uint32_t classCode, T& out)
{
    return kelbo::LoadStoredCopy(db, id, classCode, kelbo::kPartDirectories, out);
}

} // namespace

std::u16string TFormBatchTransactions::AmountText(double value) const
{
    // Amounts are formatted in the split account's format. Without a database the text is empty.
    return Database ? Database->FormatAccountAmount(value, Model.SplitAccountId, false) : std::u16string();
}

// Each column id maps to the line editor's control for it. The description maps to the panel that
// wraps EdTransactionName. PlaceLineEditor dereferences the result for every id below
// kSplitGridColumnCount except scAmount, so each of those ids needs a case here.
TWinControl* TFormBatchTransactions::ColumnControl(int columnId) const
{
    switch (columnId) {
    case scDescription: return nameWraperPanel;
    case scComment: return EdComment;
    case scCategory: return BtCategoryButton;
    case scPrice: return EdPriceEdit;
    case scQuantity: return EdQuantityEdit;
    case scAmount: return EdValueEdit;
    case scTax: return EdTaxEdit;
    case scFamilyMember: return BtFamilyButton;
    case scPayee: return BtPayeeButton;
    case scProject: return BtProjectButton;
    case scTag: return BtTagButton;
    case scCustom1: return EdLineCustom1;
    case scCustom2: return BtCustom2Button;
    case scCustom3: return EdCustom3;
    default: return nullptr;
    }
}

int TFormBatchTransactions::GridColumnOf(const TWinControl* control) const
{
    // The result is the grid column whose line editor control is the given one, or -1 when that
    // column is not among the grid's data columns.
    for (int c = 2; c < TransactionsGrid->ColCount() && c < static_cast<int>(ColumnIds.size()); ++c)
        if (ColumnControl(ColumnIds[static_cast<size_t>(c)]) == control)
            return c;
    return -1;
}

int TFormBatchTransactions::FocusedLineColumn() const
{
    // The focus may lie in a control inside a column's (the description's panel), and
    // a transfer's amount shows as its button.
    const TWinControl* active = ActiveControl();
    // ColumnControl maps the amount column to EdValueEdit only, so the transfer button is treated
    // as that edit.
    if (active == BtTransferButton)
        active = EdValueEdit;
    // Walking up the parents lets EdTransactionName, which sits inside the description's panel,
    // resolve to the description column.
    for (const TWinControl* c = active; c; c = c->Parent())
        if (const int col = GridColumnOf(c); col >= 0)
            return col;
    return -1;
}

// ---- moving between lines ------------------------------------------------------------------

void TFormBatchTransactions::SelectRow(int row)
{
    // Only line rows can be selected. Moving to another row also needs the current line's amounts
    // to be readable, while reselecting the same row is always allowed.
    if (!Model.IsLineRow(row) || (row != SelectedRow() && !LineValuesRead()))
        return;
    // The selection goes to column 3, or to the last column when the grid has fewer columns.
    const int col = std::min(3, TransactionsGrid->ColCount() - 1);
    TransactionsGrid->SetSelection(TGridRect{col, row, col, row});
    // The line editor lies over the row's cells: the row is brought into view at once.
    TransactionsGrid->ScrollInView(col, row);
    // The line is shown before it is placed, so the Fields->Check at the end of PlaceLineEditor
    // sees the texts just set.
    ShowLine(row);
    PlaceLineEditor(row);
}

void TFormBatchTransactions::MoveSelection(int key)
{
    const int row = SelectedRow();
    // The neighbouring row is posted as both message parameters and handled after this key event.
    // There is no bound check here: Up on row 1 posts row 0.
    if (key == VK_UP)
        PostMessage(Handle(), UM_TOGGLE, static_cast<uintptr_t>(row - 1), row - 1);
    else if (key == VK_DOWN)
        PostMessage(Handle(), UM_TOGGLE, static_cast<uintptr_t>(row + 1), row + 1);
}

void TFormBatchTransactions::RefreshRows()
{
    // The row count is the header plus the lines plus the totals row. For example, three lines
    // give rows 0 to 4: lines on rows 1 to 3 and totals on row 4.
    TransactionsGrid->SetRowCount(Model.LineCount() + 2);
    ShowLine(SelectedRow());
    PlaceLineEditor(SelectedRow());
    // OK is enabled only when there is at least one line.
    FrameAccessRestrictions1->EnableOk(Model.LineCount() != 0);
}

void TFormBatchTransactions::PlaceLineEditor(int row)
{
    // Every control starts hidden. A row without a line leaves every control hidden, since the
    // final loop applies these flags.
    std::array<bool, kSplitGridColumnCount> shown{};
    if (const TTransaction* line = Model.LineOfRow(row)) {
        const bool transfer = line->sourceAccountId != 0 && line->targetAccountId != 0;
        Model.ResetLastEdited(*line);
        // This colour matches the cell fill in TransactionsGridDrawCell, so the edits blend into
        // their row.
        const TColor color = (row % 2) ? clWhite : kEvenRowColor;
        for (int c = 2; c < TransactionsGrid->ColCount() && c < static_cast<int>(ColumnIds.size()); ++c) {
            const int id = ColumnIds[static_cast<size_t>(c)];
            const TRect r = TransactionsGrid->CellRect(c, row);
            // A column out of view has no cell to lie on: its control stays hidden.
            shown[static_cast<size_t>(id)] = !r.IsEmpty();
            if (r.IsEmpty())
                continue;
            auto placeEdit = [&](TWinControl* control) {
                // Edits are inset 4 pixels on each side and 2 pixels at top and bottom. A cell
                // from (100,40) to (200,60) gets an edit at (104,42), 92 by 16. Buttons instead
                // overlap the cell by 1 pixel above and below.
                control->SetBounds(r.Left + 4, r.Top + 2, r.Width() - 8, r.Height() - 4);
                control->SetColor(color);
            };
            auto placeButton = [&](TWinControl* control) {
                control->SetBounds(r.Left, r.Top - 1, r.Width(), r.Height() + 2);
            };
            TWinControl* control = ColumnControl(id);
            switch (id) {
            case scDescription:
                placeEdit(nameWraperPanel);
                EdTransactionName->SetColor(color);
                break;
            case scComment: case scPrice: case scQuantity: case scTax: case scCustom1: case scCustom3:
                placeEdit(control);
                break;
            case scAmount:
                placeEdit(EdValueEdit);
                placeButton(BtTransferButton);
                break;
            case scTag:
                // The tag button takes only the 24 pixels at the cell's right edge, leaving the
                // tag badges drawn in the cell visible.
                BtTagButton->SetBounds(r.Right - 24, r.Top - 1, 24, r.Height() + 2);
                break;
            default:
                placeButton(control);
                break;
            }
            if (id == scAmount) {
                (transfer ? static_cast<TWinControl*>(BtTransferButton) : EdValueEdit)->SetTabOrder(c);
                (transfer ? static_cast<TWinControl*>(EdValueEdit) : BtTransferButton)->SetTabOrder(0);
            } else {
                control->SetTabOrder(c);
            }
        }
        if (transfer) {
            // A transfer hides price and quantity, and shows its amount as the button rather than
            // the edit.
            shown[scPrice] = shown[scQuantity] = false;
            BtTransferButton->SetVisible(shown[scAmount]);
            EdValueEdit->SetVisible(false);
        } else {
            EdValueEdit->SetVisible(shown[scAmount]);
            BtTransferButton->SetVisible(false);
        }
    } else {
        EdValueEdit->SetVisible(false);
        BtTransferButton->SetVisible(false);
    }
    // The amount column is skipped because its two controls were set above. Visibility is changed
    // only when it differs.
    for (int id = 0; id < kSplitGridColumnCount; ++id) {
        if (id == scAmount)
            continue;
        TWinControl* control = ColumnControl(id);
        if (control->Visible() != shown[static_cast<size_t>(id)])
            control->SetVisible(shown[static_cast<size_t>(id)]);
    }
    // The row's colour went over a value edit that holds no amount: marked again.
    Fields->Check();
}

void TFormBatchTransactions::ShowLine(int row)
{
    // The grid is invalidated even when the row has no line.
    TransactionsGrid->Invalidate();
    const TTransaction* line = Model.LineOfRow(row);
    if (!line)
        return;
    // Shown again, the line keeps a text typed into a value edit that is no amount: it
    // stays marked until the user corrects it (another line always shows its own).
    const bool again = row == lineShown_;
    lineShown_ = row;
    auto showValue = [&](TMyEdit* edit, double value, const std::u16string& text) {
        // For example, if the user typed a text Read rejects into the quantity of row 2 and row 2
        // is shown again, the text stays and only the line's quantity is recorded as the value it
        // stands for.
        if (again && !TAmountFields::Read(edit->Text()))
            valueBefore_[edit] = value;
        else
            ShowValue(edit, value, text);
    };
    // The flag keeps the change handlers from writing these texts back into the line or starting a
    // search.
    TextSetByProgram = true;
    EdTransactionName->SetText(line->description);
    EdComment->SetText(line->comment);
    showValue(EdQuantityEdit, line->quantity, QuantityText(line->quantity));
    showValue(EdTaxEdit, line->tax, AmountText(line->tax));
    EdLineCustom1->SetText(line->customText1);
    EdCustom3->SetText(line->customText3);
    // Long texts show their start.
    for (TMyEdit* e : {EdTransactionName, EdComment, EdLineCustom1, EdCustom3})
        e->SetSelStart(0);
    ShowCheckGlyph(line->customCheck);
    // When the split account pays, the source amount is shown; otherwise the target amount is.
    const bool fromSplit = line->sourceAccountId == Model.SplitAccountId;
    const double amount = fromSplit ? line->sourceAmount : line->targetAmount;
    showValue(EdValueEdit, amount, AmountText(amount));
    // The price is amount divided by quantity. For example, 30 with quantity 3 shows 10. With no
    // positive quantity the price shows 1.
    if (line->quantity > 0)
        showValue(EdPriceEdit, amount / line->quantity, AmountText(amount / line->quantity));
    else
        showValue(EdPriceEdit, 1, u"1");
    // The transfer button shows the paid amount negated in the source account's format in the
    // expense colour, or the received amount with "+" in the target account's format in the income
    // colour.
    if (fromSplit) {
        BtTransferButton->SetCaption(Database->FormatAccountAmount(-line->sourceAmount, line->sourceAccountId, false));
        BtTransferButton->Font().SetColor(kExpenseColor);
    } else {
        BtTransferButton->SetCaption(u"+" +
                                     Database->FormatAccountAmount(line->targetAmount, line->targetAccountId, false));
        BtTransferButton->Font().SetColor(kIncomeColor);
    }
    ShowEntryOnButton(BtCategoryButton, line->tags.categoryId);
    ShowEntryOnButton(BtFamilyButton, line->tags.familyMemberId);
    ShowEntryOnButton(BtPayeeButton, line->tags.payeeId);
    ShowEntryOnButton(BtProjectButton, line->tags.projectId);
    ShowTransferGlyph(*line);
    TextSetByProgram = false;
}

void TFormBatchTransactions::ShowEntryOnButton(TBitBtn* button, uint64_t entryId)
{
    // The 20-pixel glyph is filled with the button face colour. The entry's icon is drawn only
    // when the entry loads, and the caption is empty when it does not.
    kelbo::TCategory entry;
    const bool found = LoadEntry(*Database, entryId, kelbo::kCategoryCode, entry);
    TBitmap glyph(20, 20);
    TCanvas& c = glyph.Canvas();
    c.Brush().SetColor(clBtnFace);
    c.FillRect(Rect(0, 0, 20, 20));
    if (found) {
        c.Brush().SetColor(clWhite);
        c.Font().Assign(button->Font());
        DrawEntryIconText(c, 1, 0, 20, 20, entry.icon, entry.name, entry.Id(), true);
    }
    SetButtonGlyph(button, glyph);
    button->SetCaption(found ? entry.name : std::u16string());
}

void TFormBatchTransactions::ShowTransferGlyph(const TTransaction& line)
{
    // The source account is drawn at x 2 and the target at x 38, with Icons' image 2 between them
    // at x 19. An account that does not load is left out.
    TBitmap glyph(60, 20);
    TCanvas& c = glyph.Canvas();
    c.Brush().SetColor(clBtnFace);
    c.FillRect(Rect(0, 0, 60, 20));
    c.Brush().SetColor(clWhite);
    c.Font().Assign(BtTransferButton->Font());
    kelbo::TAccount account;
    if (LoadEntry(*Database, line.sourceAccountId, kelbo::kAccountCode, account))
        DrawEntryIconText(c, 2, 0, 60, 20, account.icon, account.name, account.Id(), true);
    if (LoadEntry(*Database, line.targetAccountId, kelbo::kAccountCode, account))
        DrawEntryIconText(c, 38, 0, 60, 20, account.icon, account.name, account.Id(), true);
    Icons->Draw(c, 19, 2, 2);
    SetButtonGlyph(BtTransferButton, glyph);
}

void TFormBatchTransactions::ShowCheckGlyph(uint8_t checked)
{
    TBitmap glyph(24, 24);
    TCanvas& c = glyph.Canvas();
    c.Brush().SetColor(clBtnFace);
    c.FillRect(Rect(0, 0, 24, 24));
    // Image 3 marks a checked line and image 4 an unchecked one, the same as the scCustom2 cell.
    TransactionIcons->Draw(c, 1, 4, checked ? 3 : 4);
    SetButtonGlyph(BtCustom2Button, glyph);
}

void TFormBatchTransactions::FocusColumnControl(unsigned column)
{
    // The column is an index into ColumnIds. An index out of range is ignored.
    if (column >= ColumnIds.size())
        return;
    const int id = ColumnIds[column];
    TWinControl* target = nullptr;
    if (id == scAmount)
        target = BtTransferButton->Visible() ? static_cast<TWinControl*>(BtTransferButton) : EdValueEdit;
    else if (id == scDescription)
        target = EdTransactionName;
    else
        target = ColumnControl(id);
    if (target && target->Visible() && target->CanFocus())
        target->SetFocus();
}

// ---- the grid's events -----------------------------------------------------------------------

void TFormBatchTransactions::TransactionsGridSelectCell(int, int row, bool& canSelect)
{
    // The grid refuses to leave a line whose amounts are not readable.
    canSelect = row == SelectedRow() || LineValuesRead();
    if (!canSelect)
        return;
    ShowLine(row);
    PlaceLineEditor(row);
    TransactionsGrid->Invalidate();
}

void TFormBatchTransactions::TransactionsGridTopLeftChanged()
{
    // Scrolling moves the cells under the line editor, so its controls are laid out again.
    PlaceLineEditor(SelectedRow());
    TransactionsGrid->Invalidate();
}

void TFormBatchTransactions::TransactionsGridMouseUp() { PlaceLineEditor(SelectedRow()); }

// A click on a data cell of a line leaves the focus in the line editor's control of
// that column (the press gave it to the grid), so what the user types next goes into
// the clicked field of the line the editor now lies on.
void TFormBatchTransactions::TransactionsGridCellClick(int col)
{
    if (Model.IsLineRow(SelectedRow()))
        FocusColumnControl(static_cast<unsigned>(col));
}

void TFormBatchTransactions::TransactionsGridFixedCellClick(int col, int row)
{
    if (row >= 1) {
        if (row > Model.LineCount())
            return; // the totals row
        if (col == 0) {
            if (row == SelectedRow())
                DeleteExecute();
            else
                AppendLine(Model.Lines()[static_cast<size_t>(row - 1)]);
        } else if (col == 1) {
            Model.CycleKind(row - 1);
            ShowLine(SelectedRow());
            // The line editor stays over the selected line (the clicked one may be
            // another): what is typed goes to the line it lies on.
            PlaceLineEditor(SelectedRow());
        }
        return;
    }
    // Header clicks remember the cursor position, where their menus pop up, and set AllLinesMode
    // before any menu shows.
    headerClickAt_ = Screen->CursorPos();
    AllLinesMode = true;
    if (col == 0) {
        // The press gave the grid the focus: the new line's first field takes it.
        NewExecute();
        return;
    }
    if (col == 1) {
        ShowAutoFillMenu(headerClickAt_);
        return;
    }
    // Columns past ColumnIds have no header action.
    if (col >= static_cast<int>(ColumnIds.size()))
        return;
    // Each directory menu is rebuilt before it pops up. Only the category menu is built with true,
    // under dkTransaction. Columns not listed here do nothing.
    switch (ColumnIds[static_cast<size_t>(col)]) {
    case scTax: PopupAt(TaxMenu, headerClickAt_); break;
    case scCategory:
        BuildDirectoryMenu(kCategoryMenu, true, kelbo::dkTransaction);
        PopupAt(CategoryMenu, headerClickAt_);
        break;
    case scFamilyMember:
        BuildDirectoryMenu(kFamilyMenu, false, kelbo::dkFamilyMembers);
        PopupAt(FamilyMenu, headerClickAt_);
        break;
    case scPayee:
        BuildDirectoryMenu(kPayeeMenu, false, kelbo::dkPayees);
        PopupAt(PayeeMenu, headerClickAt_);
        break;
    case scProject:
        BuildDirectoryMenu(kProjectMenu, false, kelbo::dkProjects);
        PopupAt(ProjectMenu, headerClickAt_);
        break;
    case scTag:
        BuildDirectoryMenu(kTagsMenu, false, kelbo::dkTags);
        PopupAt(TagsMenu, headerClickAt_);
        break;
    case scCustom2: PopupAt(Custom2Menu, headerClickAt_); break;
    default: break;
    }
}

// ---- drawing --------------------------------------------------------------------------------

void TFormBatchTransactions::DrawEntryCell(TCanvas& canvas, const TRect& rect, int iconLeft, uint64_t entryId,
                                           bool withName)
{
    kelbo::TCategory entry;
    // A cell whose entry does not load stays empty.
    if (!LoadEntry(*Database, entryId, kelbo::kCategoryCode, entry))
        return;
    // With the name, the text starts 28 pixels in and is centred vertically by the height of "W".
    // The icon is drawn at iconLeft.
    if (withName)
        canvas.TextRect(rect, rect.Left + 28, rect.Top + (rect.Height() - canvas.TextHeight(u"W")) / 2, entry.name);
    DrawEntryIconText(canvas, iconLeft, rect.Top, rect.Right, rect.Bottom, entry.icon, entry.name, entry.Id(), true);
}

void TFormBatchTransactions::TransactionsGridDrawCell(int col, int row, const TRect& rect)
{
    TCanvas& canvas = *TransactionsGrid->Canvas();
    // The style is reset for every cell because the totals row draws in bold.
    canvas.Font().SetStyle(0);
    canvas.Pen().SetColor(kLineColor);
    // Each cell draws its bottom and right border 1 pixel inside its rectangle. The fill below
    // leaves that pixel free.
    canvas.MoveTo(rect.Left, rect.Bottom - 1);
    canvas.LineTo(rect.Right - 1, rect.Bottom - 1);
    canvas.LineTo(rect.Right - 1, rect.Top - 1);
    const int offset = (rect.Height() - canvas.TextHeight(u"W")) / 2;
    const int textY = rect.Top + offset;
    auto image = [&](TImageList* list, int index) {
        list->Draw(canvas, rect.Left + 6, rect.Top + (rect.Height() - list->Height()) / 2, index);
    };
    auto rightText = [&](const std::u16string& text) {
        canvas.TextRect(rect, rect.Right - canvas.TextWidth(text) - 4, textY, text);
    };
    auto leftText = [&](const std::u16string& text) {
        canvas.TextRect(Rect(rect.Left + 4, rect.Top, rect.Right - 4, rect.Bottom), rect.Left + 4, textY, text);
    };
    const bool dataColumn = col >= 2;
    // The fixed columns, and any column past ColumnIds, get -1.
    const int columnId = dataColumn && col < static_cast<int>(ColumnIds.size()) ? ColumnIds[static_cast<size_t>(col)]
                                                                                  : -1;
    const int lines = Model.LineCount();

    // In the header row the fixed cells draw icons 3 and 5. Captions are drawn with a clear brush
    // over the header's own background.
    if (row == 0) {
        if (col == 0)
            image(Icons, 3);
        else if (col == 1)
            image(Icons, 5);
        else if (columnId >= 0) {
            canvas.Brush().SetStyle(TBrushStyle::bsClear);
            const std::u16string caption = ColumnCaption(columnId);
            if (RightAligned(columnId))
                rightText(caption);
            else
                canvas.TextRect(rect, rect.Left + 4, textY, caption);
            canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        }
        return;
    }
    if (dataColumn) {
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.Brush().SetColor((row % 2) ? clWhite : kEvenRowColor);
        canvas.FillRect(Rect(rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1));
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
    }
    // In the totals row, quantity shows "#" and the line count, for example "#3" for three lines,
    // and tax shows the tax total. Other columns stay empty.
    if (row == lines + 1) {
        if (columnId < 0)
            return;
        canvas.Font().SetStyle(fsBold);
        if (columnId == scQuantity) {
            rightText(u"#" + rtl::IntToText(lines));
        } else if (columnId == scAmount) {
            std::u16string text = AmountText(Model.NetAmount());
            // In brackets: what the lines add up to as they will be stored, each with
            // its tax or discount.
            if (std::fabs(Model.TaxTotal()) > 0)
                text += u" (" + AmountText(Model.GrossAmount()) + u")";
            rightText(text);
        } else if (columnId == scTax) {
            rightText(AmountText(Model.TaxTotal()));
        }
        return;
    }
    const TTransaction* line = Model.LineOfRow(row);
    if (!line)
        return;
    if (col == 0) {
        // The selected row's marker is image 4 and other rows get image 0. Column 1 shows the
        // image for the line's kind.
        image(Icons, row == SelectedRow() ? 4 : 0);
        return;
    }
    if (col == 1) {
        image(TransactionIcons, TSplitEditorModel::KindOf(*line));
        return;
    }
    const bool transfer = line->sourceAccountId != 0 && line->targetAccountId != 0;
    switch (columnId) {
    case scDescription: leftText(line->description); break;
    case scComment: leftText(line->comment); break;
    case scCustom1: leftText(line->customText1); break;
    case scCustom3: leftText(line->customText3); break;
    case scCategory: DrawEntryCell(canvas, rect, rect.Left + 5, line->tags.categoryId, true); break;
    case scFamilyMember: DrawEntryCell(canvas, rect, rect.Left + 5, line->tags.familyMemberId, true); break;
    case scPayee: DrawEntryCell(canvas, rect, rect.Left + 5, line->tags.payeeId, true); break;
    case scProject: DrawEntryCell(canvas, rect, rect.Left + 5, line->tags.projectId, true); break;
    case scPrice:
        // A transfer leaves its price and quantity cells empty. The price is the line's own amount
        // divided by a positive quantity, or 1 without one.
        if (!transfer)
            rightText(line->quantity > 0 ? AmountText(Model.OwnAmount(*line) / line->quantity) : u"1");
        break;
    case scQuantity:
        if (!transfer)
            rightText(QuantityText(line->quantity));
        break;
    case scAmount: {
        // A transfer's two account icons are drawn over the amount text, at 5 and 42 pixels in,
        // with the arrow image at 24.
        if (line->sourceAccountId == Model.SplitAccountId) {
            canvas.Font().SetColor(kExpenseColor);
            rightText(AmountText(-line->sourceAmount));
        } else {
            canvas.Font().SetColor(kIncomeColor);
            rightText(u"+" + AmountText(line->targetAmount));
        }
        if (transfer) {
            kelbo::TAccount account;
            if (LoadEntry(*Database, line->sourceAccountId, kelbo::kAccountCode, account))
                DrawEntryIconText(canvas, rect.Left + 5, rect.Top, rect.Right, rect.Bottom, account.icon, account.name,
                                  account.Id(), true);
            Icons->Draw(canvas, rect.Left + 24, rect.Top + (rect.Height() - Icons->Height()) / 2, 2);
            if (LoadEntry(*Database, line->targetAccountId, kelbo::kAccountCode, account))
                DrawEntryIconText(canvas, rect.Left + 42, rect.Top, rect.Right, rect.Bottom, account.icon,
                                  account.name, account.Id(), true);
        }
        break;
    }
    case scTax: rightText(AmountText(line->tax)); break;
    case scTag: {
        // One badge per tag, 24 pixels apart; the name too when there is one tag.
        const std::vector<uint64_t>& tags = line->tags.tagIds;
        for (size_t i = 0; i < tags.size(); ++i)
            DrawEntryCell(canvas, rect, rect.Left + 2 + 24 * static_cast<int>(i), tags[i], tags.size() == 1);
        break;
    }
    case scCustom2: image(TransactionIcons, line->customCheck ? 3 : 4); break;
    default: break;
    }
}

// ---- the header's account and status -------------------------------------------------------

void TFormBatchTransactions::CBAccountDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    // Indexes outside Accounts draw nothing.
    if (index < 0 || index >= static_cast<int>(Accounts.size()))
        return;
    DrawAccountComboItem(*CBAccount->Canvas(), index, rect, state, Accounts[static_cast<size_t>(index)], EntryImages,
                         true);
}

void TFormBatchTransactions::CBStatusDrawItem(int index, const TRect& rect)
{
    if (index < 0 || index >= CBStatus->Items().Count())
        return;
    TCanvas& canvas = *CBStatus->Canvas();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.FillRect(rect);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    // The text starts 20 pixels in, leaving room for the status icon at 2. The icon's index is the
    // item's index.
    canvas.TextRect(rect, rect.Left + 20, rect.Top + (rect.Height() - canvas.TextHeight(u"W")) / 2,
                    CBStatus->Items()[index]);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    StatusIcons->Draw(canvas, rect.Left + 2, rect.Top + (rect.Height() - StatusIcons->Height()) / 2, index);
}

void TFormBatchTransactions::CBAccountChange()
{
    const int index = CBAccount->ItemIndex();
    // A selection outside Accounts changes the account to 0.
    Model.ChangeAccount(index >= 0 && index < static_cast<int>(Accounts.size())
                            ? Accounts[static_cast<size_t>(index)].Id()
                            : 0);
    TransactionsGrid->Invalidate();
}

// ---- the line editor's text fields and buttons ----------------------------------------------

void TFormBatchTransactions::EdCommentChange()
{
    // As in the other text handlers, text set by ShowLine is ignored, and the user's text goes
    // straight into the selected line.
    if (TextSetByProgram)
        return;
    if (TTransaction* line = Model.LineOfRow(SelectedRow()))
        line->comment = EdComment->Text();
}

void TFormBatchTransactions::EdCustom1Change()
{
    if (TextSetByProgram)
        return;
    if (TTransaction* line = Model.LineOfRow(SelectedRow()))
        line->customText1 = EdLineCustom1->Text();
}

void TFormBatchTransactions::EdCustom3Change()
{
    if (TextSetByProgram)
        return;
    if (TTransaction* line = Model.LineOfRow(SelectedRow()))
        line->customText3 = EdCustom3->Text();
}

void TFormBatchTransactions::BtGridButtonKeyDown(WORD& key)
{
    // Up and Down are swallowed on key down so a focused button does not act on them.
    if (key == VK_UP || key == VK_DOWN)
        key = 0;
}

void TFormBatchTransactions::BtGridButtonKeyUp(WORD& key)
{
    if (key == VK_UP || key == VK_DOWN) {
        // On key up the key is posted to the form, so the grid moves only after this key event has
        // ended.
        PostMessage(Handle(), UM_GRID_KEY, key, key);
        key = 0;
    }
}

// ---- the linked values ------------------------------------------------------------------------

void TFormBatchTransactions::EdPriceChange()
{
    if (TextSetByProgram)
        return;
    // The flag keeps the fields that RecomputeLineValues rewrites from running their own change
    // handlers again.
    TextSetByProgram = true;
    RecomputeLineValues(lvPrice);
    TextSetByProgram = false;
}

void TFormBatchTransactions::EdQuantityChange()
{
    TTransaction* line = Model.LineOfRow(SelectedRow());
    if (!line || TextSetByProgram)
        return;
    TextSetByProgram = true;
    // The typed quantity is stored first. lvQuantity then tells the model which value the user
    // changed.
    TSplitEditorModel::SetQuantity(*line, TypedValue(EdQuantityEdit));
    RecomputeLineValues(lvQuantity);
    TextSetByProgram = false;
}

void TFormBatchTransactions::EdAmountChange()
{
    TTransaction* line = Model.LineOfRow(SelectedRow());
    if (!line || TextSetByProgram)
        return;
    TextSetByProgram = true;
    TSplitEditorModel::SetAmount(*line, TypedValue(EdValueEdit));
    RecomputeLineValues(lvAmount);
    TextSetByProgram = false;
}

void TFormBatchTransactions::EdTaxChange()
{
    TTransaction* line = Model.LineOfRow(SelectedRow());
    if (!line || TextSetByProgram)
        return;
    // A tax change recomputes no other field. Only the line's row and the totals row (LineCount +
    // 1) are redrawn.
    TSplitEditorModel::SetTax(*line, TypedValue(EdTaxEdit));
    // The totals row shows the change at once.
    TransactionsGrid->InvalidateRow(SelectedRow());
    TransactionsGrid->InvalidateRow(Model.LineCount() + 1);
}

void TFormBatchTransactions::RecomputeLineValues(int kind)
{
    const int row = SelectedRow();
    if (!Model.IsLineRow(row))
        return;
    const TSplitEditorModel::TRecomputed result =
        Model.RecomputeLineValues(row - 1, kind, TypedValue(EdPriceEdit));
    switch (result.kind) {
    case lvQuantity: ShowValue(EdQuantityEdit, result.value, QuantityText(result.value)); break;
    case lvAmount: ShowValue(EdValueEdit, result.value, AmountText(result.value)); break;
    case lvPrice:
        ShowValue(EdPriceEdit, result.empty ? 0 : result.value,
                  result.empty ? std::u16string() : AmountText(result.value));
        break;
    default: break;
    }
    TransactionsGrid->InvalidateRow(row);
    TransactionsGrid->InvalidateRow(Model.LineCount() + 1);
}

// ---- what a text that is no amount leaves the line ------------------------------------------

double TFormBatchTransactions::TypedValue(const TMyEdit* edit) const
{
    // A readable text gives its own value. Otherwise the value last recorded for the edit stands,
    // or 0 when none was recorded.
    if (const std::optional<double> read = TAmountFields::Read(edit->Text()))
        return *read;
    const auto before = valueBefore_.find(edit);
    return before != valueBefore_.end() ? before->second : 0;
}

void TFormBatchTransactions::ShowValue(TMyEdit* edit, double value, const std::u16string& text)
{
    // The value is recorded before the text is set, so a handler that reads TypedValue during
    // SetText already sees it.
    valueBefore_[edit] = value;
    edit->SetText(text);
}

void TFormBatchTransactions::RememberValue(TMyEdit* edit)
{
    // A text that is no amount keeps standing for what stood before it.
    if (!TAmountFields::Read(edit->Text()))
        return;
    TTransaction* line = Model.LineOfRow(lineShown_);
    // The value is taken only while the shown line is also the selected one, so it never comes
    // from another line.
    if (!line || lineShown_ != SelectedRow())
        return;
    if (edit == EdQuantityEdit)
        valueBefore_[edit] = line->quantity;
    else if (edit == EdTaxEdit)
        valueBefore_[edit] = line->tax;
    else if (edit == EdValueEdit)
        valueBefore_[edit] = TSplitEditorModel::TypedAmount(*line);
    else
        valueBefore_[edit] = TypedValue(edit); // the price is what its field shows
}

// The line's values count as read when Fields reports every amount field readable.
bool TFormBatchTransactions::LineValuesRead() { return Fields->AmountsRead(); }

bool TFormBatchTransactions::ValueEditHeld(const TMyEdit* edit) const
{
    const TTransaction* line = Model.LineOfRow(SelectedRow());
    if (!line)
        return false;
    // In a transfer only the tax edit is held, since price, quantity and the amount edit are
    // hidden. Any edit must also have a column in the grid.
    const bool transfer = line->sourceAccountId != 0 && line->targetAccountId != 0;
    return (edit == EdTaxEdit || !transfer) && GridColumnOf(edit) >= 0;
}

void TFormBatchTransactions::ShowValueEdit(const TMyEdit* edit)
{
    // Nothing happens for an edit with no grid column or when no line row is selected.
    const int col = GridColumnOf(edit);
    if (col >= 0 && LineRowSelected())
        TransactionsGrid->ScrollInView(col, SelectedRow()); // the grid's scroll places the line editor
}
