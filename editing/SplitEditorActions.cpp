// What the user does to the lines of the split editor: the actions (New, Delete, Copy,
// next line), the check-box field, the calculator of the value edits, the transfer
// dialog, the directory menus and their picker, the column chooser, and the tax and
// discount menu.
#include "directories/TypesForms.h"
#include "editing/EditorFields.h"
#include "editing/SplitEditor.h"
#include "editing/TransferInfo.h"
#include "listview/ColumnsForm.h"
#include "platform/rtl/Text.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"
#include "shell/Calculator.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"

#include <cmath>

using namespace vcl;
using kelbo::TTransaction;

// ---- adding and removing lines ------------------------------------------------------------

void TFormBatchTransactions::AppendLine(TTransaction line)
{
    if (!LineValuesRead())
        return; // the line editor stays on a line whose value reads as no amount
    // A line of its own, also when made from another (a copy, an earlier expense): the
    // save adds it under a new id and takes no line stored under the other's id for it.
    line.SetId(0);
    Model.Lines().push_back(std::move(line));
    const int row = Model.LineCount();
    TransactionsGrid->SetRowCount(row + 2);
    const int col = std::min(3, TransactionsGrid->ColCount() - 1);
    TransactionsGrid->SetSelection(TGridRect{col, row, col, row});
    // The new line is brought into view before the line editor is laid over it.
    TransactionsGrid->ScrollInView(col, row);
    ShowLine(row);
    PlaceLineEditor(row);
    FrameAccessRestrictions1->EnableOk(true);
}

void TFormBatchTransactions::AddLineFromTransaction(TTransaction transaction)
{
    AppendLine(Model.LineFrom(std::move(transaction)));
}

void TFormBatchTransactions::NewExecute()
{
    // The new line's field that takes the focus: the one of the column the user was in
    // (Insert typed in a line's comment goes on in the new line's comment), else the
    // first. It is brought into view before it takes the focus: with the grid scrolled
    // past it, its control is hidden, the focus would leave the grid for the next button
    // and what the user types next would be lost or press that button.
    const int focused = FocusedLineColumn();
    const int lines = Model.LineCount();
    AppendLine(Model.NewLine());
    if (Model.LineCount() == lines)
        return; // refused: the focus stays where the refusal put it
    EnterLineField(focused >= 0 ? focused : 2);
}

void TFormBatchTransactions::EnterLineField(int column)
{
    TransactionsGrid->ScrollInView(column, SelectedRow());
    PlaceLineEditor(SelectedRow());
    FocusColumnControl(static_cast<unsigned>(column));
    // The field's text is selected, as when Tab enters it: a digit typed into the new
    // line's quantity or amount replaces the shown default instead of joining it.
    if (auto* edit = dynamic_cast<vcl::TEdit*>(ActiveControl()))
        edit->SelectAll();
}

void TFormBatchTransactions::DeleteExecute()
{
    const int row = SelectedRow();
    if (Model.IsLineRow(row)) {
        Model.Lines().erase(Model.Lines().begin() + (row - 1));
        lineShown_ = 0; // the row shows another line now, with its own texts
    }
    RefreshRows();
}

void TFormBatchTransactions::CopyExecute()
{
    if (const TTransaction* line = Model.LineOfRow(SelectedRow()))
        AppendLine(TTransaction(*line));
}

void TFormBatchTransactions::NextLineExecute()
{
    if (TransactionsGrid->CanFocus())
        TransactionsGrid->SetFocus();
}

void TFormBatchTransactions::BtCheckClick(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || item->Count() > 0)
        return;
    Model.SetAllChecks(item->Tag() == 0 ? 1 : 0);
    ShowLine(SelectedRow());
    TransactionsGrid->Invalidate();
}

void TFormBatchTransactions::BtCustom2ButtonClick()
{
    const int row = SelectedRow();
    if (TTransaction* line = Model.LineOfRow(row)) {
        line->customCheck = line->customCheck == 0 ? 1 : 0;
        ShowLine(row);
    }
}

// ---- the calculator --------------------------------------------------------------------------

void TFormBatchTransactions::RunValueCalculator(TMyEdit* edit, char16_t key)
{
    double value = ParseAmount(edit->Text(), 0);
    if (!ShowCalculator(this, value, key) || !std::isfinite(value))
        return; // cancelled, or no number to store: the field keeps its value
    // The new text is an edit of the field: its change handler stores it in the line
    // and works out the linked values.
    edit->SetText(edit == EdQuantityEdit ? QuantityText(value) : AmountText(value));
    if (key == 0)
        ShowLine(SelectedRow());
}

void TFormBatchTransactions::EdAmountBoxKeyPress(TMyEdit* edit, char16_t& key)
{
    if (const char16_t operation = CalculatorKeyOf(*edit, key))
        RunValueCalculator(edit, operation);
}

void TFormBatchTransactions::EdQuantityBoxKeyPress(char16_t& key)
{
    // A quantity has no sign: "-" always opens the calculator.
    if (key != u'*' && key != u'+' && key != u'-' && key != u'/' && key != u'=')
        return;
    const char16_t operation = key;
    key = 0;
    RunValueCalculator(EdQuantityEdit, operation);
}

// ---- the transfer dialog and the side panel's buttons ---------------------------------------

void TFormBatchTransactions::BtTransferButtonClick()
{
    const int row = SelectedRow();
    TTransaction* line = Model.LineOfRow(row);
    if (!line)
        return;
    uint64_t from = line->sourceAccountId, to = line->targetAccountId;
    double fromAmount = line->sourceAmount, toAmount = line->targetAmount;
    TObjectPtr<TFormTransferInfo> dialog(new TFormTransferInfo(this));
    if (!dialog->Execute(from, to, Model.SplitAccountId, fromAmount, toAmount))
        return;
    line->sourceAccountId = from;
    line->targetAccountId = to;
    line->sourceAmount = fromAmount;
    line->targetAmount = toAmount;
    ShowLine(row);
}

void TFormBatchTransactions::BtCustomizeColumnsClick()
{
    // A column taken out of the layout would take a value that reads as no amount out
    // of the user's sight: it is corrected first.
    if (!LineValuesRead())
        return;
    std::vector<Settings::TColumn> layout;
    GetSettingsStorage().ReadColumns(SettingsSection, layout, kSplitGridColumnCount);
    for (Settings::TColumn& c : layout)
        c.Caption = ColumnCaption(c.Id);
    TObjectPtr<TFormColumns> chooser(new TFormColumns(this));
    if (!chooser->Execute(SettingsSection, layout))
        return;
    LoadColumns();
    PlaceLineEditor(SelectedRow());
    TransactionsGrid->Repaint();
}

// ---- the directory menus -----------------------------------------------------------------------

TPopupMenu* TFormBatchTransactions::DirectoryMenu(int menu) const
{
    switch (menu) {
    case kCategoryMenu: return CategoryMenu;
    case kFamilyMenu: return FamilyMenu;
    case kPayeeMenu: return PayeeMenu;
    case kProjectMenu: return ProjectMenu;
    default: return TagsMenu;
    }
}

namespace {

// The directory a menu's picker shows and whose entries it may write.
uint64_t PickerKind(int menu)
{
    switch (menu) {
    case TFormBatchTransactions::kCategoryMenu: return kelbo::dkTransaction;
    case TFormBatchTransactions::kFamilyMenu: return kelbo::dkFamilyMembers;
    case TFormBatchTransactions::kPayeeMenu: return kelbo::dkPayees;
    case TFormBatchTransactions::kProjectMenu: return kelbo::dkProjects;
    default: return kelbo::dkTags;
    }
}

uint64_t& FieldOf(TTransaction& line, int menu)
{
    switch (menu) {
    case TFormBatchTransactions::kCategoryMenu: return line.tags.categoryId;
    case TFormBatchTransactions::kFamilyMenu: return line.tags.familyMemberId;
    case TFormBatchTransactions::kPayeeMenu: return line.tags.payeeId;
    default: return line.tags.projectId;
    }
}

} // namespace

uint64_t TFormBatchTransactions::CategoryKindOfCurrentLine() const
{
    const TTransaction* line = Model.LineOfRow(SelectedRow());
    if (!line || (line->sourceAccountId != 0 && line->targetAccountId != 0))
        return kelbo::dkTransaction;
    return line->sourceAccountId == 0 ? kelbo::dkIncome : kelbo::dkExpense;
}

void TFormBatchTransactions::BuildDirectoryMenu(int menu, bool force, uint64_t kind)
{
    TEntryMenuMap& map = DirectoryMenuIds[static_cast<size_t>(menu)];
    const TNotifyEvent click = menu == kTagsMenu
                                   ? TNotifyEvent([this](TObject* sender) { TagMenuItemClick(sender); })
                                   : TNotifyEvent([this, menu](TObject* sender) { DirectoryMenuItemClick(menu, sender); });
    BuildEntryMenu(force, *Database, kind, DirectoryMenu(menu), click, SelectTexts[static_cast<size_t>(menu)], map,
                   [&map](TObject* sender, TCanvas* canvas, const TRect& r, bool selected) {
                       DrawEntryMenuItem(dynamic_cast<TMenuItem*>(sender), canvas, r, selected, map);
                   });
}

void TFormBatchTransactions::PopupAt(TPopupMenu* menu, TPoint at) { menu->Popup(at.X, at.Y); }

void TFormBatchTransactions::BtDirectoryButtonClick(int menu)
{
    AllLinesMode = false;
    if (menu == kCategoryMenu)
        BuildDirectoryMenu(menu, true, CategoryKindOfCurrentLine());
    else
        BuildDirectoryMenu(menu, false, PickerKind(menu));
    PopupAt(DirectoryMenu(menu), Screen->CursorPos());
}

void TFormBatchTransactions::DirectoryMenuItemClick(int menu, TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || item->Count() > 0)
        return;
    const uint64_t kind = PickerKind(menu);
    uint64_t choice = DirectoryMenuIds[static_cast<size_t>(menu)][static_cast<int>(item->Tag())];
    if (!kelbo::StoredOfClass<kelbo::TCategory>(*Database, choice, kelbo::kCategoryCode, kelbo::kPartDirectories)) {
        // The first item: the picker over the whole directory.
        uint64_t picked = 1;
        {
            TObjectPtr<TFormSelectType> picker(new TFormSelectType(this));
            picked = picker->SelectEntry(1, kind);
        }
        BuildDirectoryMenu(menu, true, kind);
        if (picked == 1)
            return; // cancelled
        // Only an entry of the menu's own directory (or none) goes into the line.
        if (picked != 0 && !Database->IsCategoryUnder(kind, picked))
            return;
        choice = picked;
    }
    if (AllLinesMode) {
        for (TTransaction& line : Model.Lines())
            FieldOf(line, menu) = choice;
    } else if (TTransaction* line = Model.LineOfRow(SelectedRow())) {
        FieldOf(*line, menu) = choice;
    }
    TBitBtn* buttons[] = {BtCategoryButton, BtFamilyButton, BtPayeeButton, BtProjectButton};
    ShowEntryOnButton(buttons[menu], choice);
    TransactionsGrid->Invalidate();
}

void TFormBatchTransactions::TagMenuItemClick(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || item->Count() > 0)
        return;
    const uint64_t id = DirectoryMenuIds[kTagsMenu][static_cast<int>(item->Tag())];
    std::vector<uint64_t> tags;
    bool replace = false;
    if (kelbo::StoredOfClass<kelbo::TCategory>(*Database, id, kelbo::kCategoryCode, kelbo::kPartDirectories)) {
        tags.push_back(id);
    } else {
        bool confirmed = false;
        {
            TObjectPtr<TFormSelectType> picker(new TFormSelectType(this));
            confirmed = picker->SelectEntries(tags, kelbo::dkTags);
        }
        BuildDirectoryMenu(kTagsMenu, true, kelbo::dkTags);
        if (!confirmed)
            return;
        // Only tags go into a line's tag list.
        std::erase_if(tags, [this](uint64_t tag) { return !Database->IsCategoryUnder(kelbo::dkTags, tag); });
        replace = true;
    }
    auto apply = [&](TTransaction& line) {
        if (replace)
            line.tags.tagIds.clear();
        for (uint64_t tag : tags)
            line.tags.AddTag(tag);
    };
    if (AllLinesMode) {
        for (TTransaction& line : Model.Lines())
            apply(line);
    } else if (TTransaction* line = Model.LineOfRow(SelectedRow())) {
        apply(*line);
    }
    TransactionsGrid->Invalidate();
}

// ---- tax and discount --------------------------------------------------------------------------

void TFormBatchTransactions::BuildTaxMenu()
{
    TaxMenu->Items()->Clear();
    TaxMenuRates.clear();
    auto add = [this](const std::u16string& name, const std::u16string& caption, int tag) {
        auto* item = new TMenuItem(TaxMenu);
        item->SetName(name);
        item->SetCaption(caption);
        item->SetTag(tag);
        if (caption != u"-")
            item->OnClick = [this](TObject* sender) { BtTaxMenuItemClick(sender); };
        TaxMenu->Items()->Add(item);
        return item;
    };
    add(u"TaxMenuItem_Custom", InputText, -2)->SetImageIndex(2);
    add(u"TaxMenuItem_Separator", u"-", 0);
    add(u"TaxMenuItem_Zero", u"0%", -1);
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    std::vector<double> rates;
    settings.GetTaxHistory(rates);
    for (size_t i = 0; i < rates.size(); ++i) {
        const int tag = static_cast<int>(i);
        add(u"TaxMenuItem_" + rtl::IntToText(tag),
            settings.FormatFloat(rates[i] * 10000, rtl::TFloatFormat::General, 10, 10) + u"%", tag);
        TaxMenuRates.push_back(rates[i] * 100);
    }
}

void TFormBatchTransactions::BtTaxMenuItemClick(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    const int tag = static_cast<int>(item->Tag());
    if (tag == -2) {
        double percent = 0;
        if (!ShowCalculator(this, percent, 0) || !std::isfinite(percent))
            return;
        ApplyTaxRate(percent * 0.01);
        GetSettingsStorage().AddTaxHistory(percent * 0.0001);
        BuildTaxMenu();
    } else if (tag == -1) {
        ApplyTaxRate(0);
    } else if (tag >= 0 && tag < static_cast<int>(TaxMenuRates.size())) {
        ApplyTaxRate(TaxMenuRates[static_cast<size_t>(tag)]);
    }
}

void TFormBatchTransactions::ApplyTaxRate(double rate)
{
    if (!Model.ApplyTaxRate(rate))
        return;
    TransactionsGrid->Invalidate();
    ShowLine(SelectedRow());
}
