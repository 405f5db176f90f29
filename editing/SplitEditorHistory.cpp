// The split editor's use of the description history: the autofill menu of the grid's
// header (recent expenses and scheduled expenses), the description's background
// search with its menu, and what choosing an item of that menu does to the line.
#include "autocomplete/History.h"
#include "editing/EditorFields.h"
#include "editing/SplitEditor.h"
#include "model/Schedules.h"
#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Text.h"
#include "services/Localization.h"
#include "storage/DataBase.h"

#include <algorithm>
#include <cmath>

using namespace vcl;
using kelbo::TScheduledTransaction;
using kelbo::TTransaction;

namespace {

// Passed to BuildTransactionHistory as its limit when ShowAutoFillMenu fills the header's autofill
// menu.
constexpr uint32_t kAutoFillLimit = 16;
// In ShowHistory, header entries do not count toward this number. Once 17 non-header matches are
// listed, the next entry, header or not, is replaced by a "..." item and the loop stops. With
// ShowAllMatches set, every match is listed.
constexpr int kShownMatches = 17;

} // namespace

// ---- the autofill menu ------------------------------------------------------------------

TMenuItem* TFormBatchTransactions::AddHistoryItem(TPopupMenu* menu, TMenuItem* parent, uint64_t entryId,
                                                 uint64_t iconEntryId, const std::u16string& name,
                                                 const std::u16string& caption, const std::u16string& hint, int icon,
                                                 int tag)
{
    // The item is created with the menu as its owner. Its tag is the key under which both maps
    // record the entry and the icon entry, so the click and drawing handlers can find them by tag
    // alone. A tag that is reused overwrites the ids of the earlier item.
    auto* item = new TMenuItem(menu);
    item->SetName(name);
    item->SetCaption(caption);
    item->SetHint(hint);
    item->SetImageIndex(icon);
    item->SetTag(tag);
    SetHistoryItemDrawing(item, *Database, MenuIconEntryIds);
    MenuEntryIds[tag] = entryId;
    MenuIconEntryIds[tag] = iconEntryId;
    parent->Add(item);
    return item;
}

void TFormBatchTransactions::ShowAutoFillMenu(TPoint at)
{
    // The menu and both maps are emptied first because tags restart with each showing. The maps
    // are shared with the description menu, so whichever menu was built last owns them.
    AutoFillMenu->Items()->Clear();
    MenuEntryIds.clear();
    MenuIconEntryIds.clear();
    kelbo::TTransactionHistoryList history, templates;
    Database->BuildTransactionHistory(history, templates, kAutoFillLimit, 0, Model.SplitAccountId, 0);
    // Tags start at 1, because the lambda increments before use. For example, two templates and
    // three history entries get tags 1 and 2 (scheduled) and then 3, 4 and 5.
    int tag = 0;
    auto add = [&](TMenuItem* parent, const kelbo::TransactionHistory& entry, bool scheduled) {
        ++tag;
        TMenuItem* item = AddHistoryItem(AutoFillMenu, parent, entry.entryId, entry.categoryId,
                                         u"QExpence_" + rtl::UIntToText(entry.entryId), entry.description,
                                         entry.categoryName, entry.icon, tag);
        // The click captures whether the entry came from the templates, so AutoFillMenuItemClick
        // loads it as the right kind. The tag identifies the entry.
        item->OnClick = [this, scheduled](TObject* sender) {
            const auto* chosen = dynamic_cast<TMenuItem*>(sender);
            if (chosen)
                AutoFillMenuItemClick(static_cast<int>(chosen->Tag()), scheduled);
        };
    };
    // The "Templates" submenu and its separator exist only when there are templates. The history
    // entries follow them at the top level.
    if (!templates.empty()) {
        auto* scheduler = new TMenuItem(AutoFillMenu);
        scheduler->SetName(u"Scheduler");
        scheduler->SetCaption(Translate(1224, u"Templates"));
        AutoFillMenu->Items()->Add(scheduler);
        auto* line = new TMenuItem(AutoFillMenu);
        line->SetName(u"Separator");
        line->SetCaption(u"-");
        AutoFillMenu->Items()->Add(line);
        for (const kelbo::TransactionHistory& entry : templates)
            add(scheduler, entry, true);
    }
    for (const kelbo::TransactionHistory& entry : history)
        add(AutoFillMenu->Items(), entry, false);
    // The disabled placeholder depends only on the history list, so it shows even when templates
    // were listed.
    if (history.empty()) {
        auto* none = new TMenuItem(AutoFillMenu);
        none->SetName(u"QExpence_none");
        none->SetCaption(NoneText);
        none->SetEnabled(false);
        AutoFillMenu->Items()->Add(none);
    }
    PopupAt(AutoFillMenu, at);
}

void TFormBatchTransactions::AutoFillMenuItemClick(int tag, bool scheduled)
{
    const auto found = MenuEntryIds.find(tag);
    TTransaction source;
    // The two flags are opposite, so a template's id is looked up only as a schedule, and a
    // history id only as a plain transaction. Any result other than kFound leaves the lines as
    // they were.
    if (found == MenuEntryIds.end() ||
        LoadHistorySource(*Database, found->second, !scheduled, scheduled, source) != THistorySource::kFound)
        return; // removed meanwhile, of another class, or hidden from the user
    // TakeOutTax runs on the copy before it becomes a new line.
    TSplitEditorModel::TakeOutTax(source);
    AddLineFromTransaction(source);
}

// ---- the description search ----------------------------------------------------------------

void TFormBatchTransactions::CancelSearch() { CancelHistorySearch(SearchThread); }

void TFormBatchTransactions::StartSearch(const std::u16string& text)
{
    // Each search gets its own number. The asked text and the row are recorded so that ShowHistory
    // can drop a result the user has moved away from. The recorded text is what the edit holds,
    // which may differ from the searched text: the button's search passes an empty text.
    ++SearchCount;
    SearchAskedText = EdTransactionName->Text();
    SearchRow = SelectedRow();
    const TTransaction* line = Model.LineOfRow(SelectedRow());
    // The selected line's category and accounts go along as context, or 0 each when no line is
    // selected. The result comes back through ShowHistory.
    StartHistorySearch(SearchThread, *Database, text, SearchCount, line ? line->tags.categoryId : 0,
                       line ? line->sourceAccountId : 0, line ? line->targetAccountId : 0, CallToken(),
                       [this](TSearchHistoryThread& t) { ShowHistory(t); });
}

void TFormBatchTransactions::EdNameChange()
{
    // ShowLine sets this text from the line. Without the guard, showing a line would rewrite its
    // description and start a search.
    if (TextSetByProgram)
        return;
    TTransaction* line = Model.LineOfRow(SelectedRow());
    if (!line)
        return;
    line->description = EdTransactionName->Text();
    TransactionsGrid->InvalidateRow(SelectedRow());
    // Any running search is cancelled before a new one starts, and an empty description starts
    // none, so a stale result cannot replace a newer one.
    CancelSearch();
    if (!line->description.empty())
        StartSearch(line->description);
}

void TFormBatchTransactions::EdDescriptionRightButtonClick()
{
    // Rows past the line count, such as the totals row, have no line to search for.
    if (SelectedRow() > Model.LineCount())
        return;
    StartSearch(u"");
}

void TFormBatchTransactions::ShowHistory(TSearchHistoryThread& search)
{
    // Only the search still wanted: one replaced meanwhile shows nothing.
    if (SearchThread.Get() != &search)
        return;
    // The handle is released once it is known to be the wanted search, so the next StartSearch
    // begins from an empty handle.
    SearchThread.Reset();
    // Nor one the user left: another line, another field, or the text changed since.
    if (SelectedRow() != SearchRow || !HistoryListWanted(*EdTransactionName, SearchAskedText)) {
        // ShowAllMatches is cleared both here and after the popup, so "show all" holds for one
        // search only.
        ShowAllMatches = false;
        return;
    }
    MenuEntryIds.clear();
    MenuIconEntryIds.clear();
    QuickExpensesMenu->Items()->Clear();
    int shown = 0, index = 0;
    for (const THistoryItem& entry : search.Result()) {
        if (shown >= kShownMatches && !ShowAllMatches) {
            auto* more = new TMenuItem(QuickExpensesMenu);
            more->SetName(u"QExpence_More");
            more->SetCaption(u"...");
            // The choice runs once the menu is closed and this handler has returned.
            more->OnClick = [this](TObject*) {
                rtl::QueueMainCall(CallToken(), [this] { ShowAllQuickExpenseClick(); });
            };
            QuickExpensesMenu->Items()->Add(more);
            break;
        }
        if (!entry.header)
            ++shown;
        // The index counts header items too, so tags are 0-based positions in the menu. This
        // differs from the autofill menu, which starts at 1.
        const int tag = index++;
        auto* item = new TMenuItem(QuickExpensesMenu);
        item->SetName(u"QExpence_" + rtl::IntToText(tag));
        item->SetCaption(entry.text);
        item->SetHint(entry.note);
        item->SetImageIndex(entry.icon);
        item->SetTag(tag);
        item->SetEnabled(!entry.header);
        if (entry.header) {
            SetTitleItemDrawing(item);
        } else if (entry.resultKind == 1) {
            item->OnClick = [this, tag](TObject*) {
                rtl::QueueMainCall(CallToken(), [this, tag] { QuickExpenseMenuItemClick(tag); });
            };
            SetHistoryItemDrawing(item, *Database, MenuIconEntryIds);
        } else {
            item->OnClick = [this, tag](TObject*) {
                rtl::QueueMainCall(CallToken(), [this, tag] { QuickExpenseMenuItemClick2(tag); });
            };
            item->OnDrawItem = [this](TObject* sender, TCanvas* canvas, const TRect& r, bool selected) {
                DrawEntryMenuItem(dynamic_cast<TMenuItem*>(sender), canvas, r, selected, MenuEntryIds);
            };
        }
        // Headers also record their ids, under their own tag.
        MenuEntryIds[tag] = entry.entryId;
        MenuIconEntryIds[tag] = entry.secondId;
        QuickExpensesMenu->Items()->Add(item);
    }
    if (QuickExpensesMenu->Items()->Count() == 0)
        return;
    PopupHistoryList(*QuickExpensesMenu, *EdTransactionName);
    ShowAllMatches = false;
}

// ---- quick expenses -----------------------------------------------------------------------

bool TFormBatchTransactions::ColumnShown(int columnId) const
{
    // Columns 0 and 1 are fixed cells and never count as shown. The std::min keeps the start
    // within the vector when it holds fewer than two ids.
    return std::find(ColumnIds.begin() + std::min<size_t>(2, ColumnIds.size()), ColumnIds.end(), columnId) !=
           ColumnIds.end();
}

void TFormBatchTransactions::QuickExpenseMenuItemClick(int tag)
{
    TTransaction* line = Model.LineOfRow(SelectedRow());
    if (!line)
        return;
    const auto found = MenuEntryIds.find(tag);
    // A tag with no entry gives id 0, which is then looked up like any other id.
    const uint64_t id = found == MenuEntryIds.end() ? 0 : found->second;
    TTransaction source;
    // Both flags are true, so the id may name either a plain transaction or a schedule.
    switch (LoadHistorySource(*Database, id, true, true, source)) {
    case THistorySource::kHidden: return; // an entry the user may not see is not copied
    case THistorySource::kNone: {
        // Removed meanwhile: what an empty schedule gives.
        TScheduledTransaction::ToTransaction(TScheduledTransaction(), source, false);
        break;
    }
    case THistorySource::kFound: break;
    }
    // Description and category are always overwritten. The other tags and the custom text are
    // filled only where the line has none and their column is shown.
    line->description = source.description;
    line->tags.categoryId = source.tags.categoryId;
    if (EdCustom1->Text().empty() && ColumnShown(scCustom1))
        line->customText1 = source.customText1;
    if (line->tags.familyMemberId == 0 && ColumnShown(scFamilyMember))
        line->tags.familyMemberId = source.tags.familyMemberId;
    if (line->tags.payeeId == 0 && ColumnShown(scPayee))
        line->tags.payeeId = source.tags.payeeId;
    if (line->tags.projectId == 0 && ColumnShown(scProject))
        line->tags.projectId = source.tags.projectId;
    // Amounts are copied only into a line with no amount on either side. With the tax column
    // shown, the line takes the net figures and the tax that TakeOutTax produces; otherwise it
    // takes the source's amounts as they are.
    if (line->sourceAmount == 0 && line->targetAmount == 0) {
        if (ColumnShown(scTax)) {
            TTransaction net = source;
            TSplitEditorModel::TakeOutTax(net);
            line->tax = net.tax;
            line->sourceAmount = net.sourceAmount;
            line->targetAmount = net.targetAmount;
        } else {
            line->sourceAmount = source.sourceAmount;
            line->targetAmount = source.targetAmount;
        }
    }
    // Only a non-transfer line whose quantity is already nonzero takes the source's quantity, and
    // only when the quantity or price column is shown.
    if (!line->IsTransfer() && line->quantity != 0 && (ColumnShown(scQuantity) || ColumnShown(scPrice)))
        line->quantity = source.quantity;
    ShowLine(SelectedRow());
    // As in the transaction editor, the focus moves on to the line's amount (the price
    // or the amount, whichever column comes first) with its text selected: what is
    // typed next is the amount, never a prefix of the description just taken.
    for (int c = 2; c < static_cast<int>(ColumnIds.size()); ++c)
        if (ColumnIds[static_cast<size_t>(c)] == scPrice || ColumnIds[static_cast<size_t>(c)] == scAmount) {
            EnterLineField(c);
            return;
        }
    // Without either column the description keeps the focus, the caret after its text.
    if (EdTransactionName->Focused())
        EdTransactionName->SetSelStart(static_cast<int>(EdTransactionName->Text().size()));
}

void TFormBatchTransactions::QuickExpenseMenuItemClick2(int tag)
{
    TTransaction* line = Model.LineOfRow(SelectedRow());
    if (!line)
        return;
    const auto found = MenuEntryIds.find(tag);
    const uint64_t id = found == MenuEntryIds.end() ? 0 : found->second;
    TDataBase& db = *Database;
    // The first directory root that contains the id decides which field it fills. For income the
    // split account becomes the target and the source is cleared; for expense it is the other way
    // round. An id under none of these roots changes no field, but the description is still
    // cleared.
    if (db.IsCategoryUnder(kelbo::dkIncome, id)) {
        line->tags.categoryId = id;
        line->targetAccountId = Model.SplitAccountId;
        line->sourceAccountId = 0;
    } else if (db.IsCategoryUnder(kelbo::dkExpense, id)) {
        line->tags.categoryId = id;
        line->sourceAccountId = Model.SplitAccountId;
        line->targetAccountId = 0;
    } else if (db.IsCategoryUnder(kelbo::dkTransaction, id)) {
        line->tags.categoryId = id;
    } else if (db.IsCategoryUnder(kelbo::dkFamilyMembers, id)) {
        line->tags.familyMemberId = id;
    } else if (db.IsCategoryUnder(kelbo::dkPayees, id)) {
        line->tags.payeeId = id;
    } else if (db.IsCategoryUnder(kelbo::dkProjects, id)) {
        line->tags.projectId = id;
    } else if (db.IsCategoryUnder(kelbo::dkTags, id)) {
        line->tags.AddTag(id);
    }
    // The typed text was the entry's name, not a description.
    line->description.clear();
    ShowLine(SelectedRow());
    // Clearing one account ends a transfer, which changes whether the amount edit or the transfer
    // button shows, so the editor is laid out again.
    PlaceLineEditor(SelectedRow());
}

void TFormBatchTransactions::ShowAllQuickExpenseClick()
{
    // The flag is set before the search so that its ShowHistory lists every match. The search uses
    // the edit's current text.
    ShowAllMatches = true;
    if (SelectedRow() > Model.LineCount())
        return;
    StartSearch(EdTransactionName->Text());
}
