// The card a row of the transactions list shows when the pointer rests on it: the
// entry's texts, date and status, accounts and amounts, directory entries, tags, extra
// fields, attached files, access restrictions and owner, captions in a left column and
// values with their pictures in a right one. The card is built from the database each
// time it is measured or painted; its height is measured from the very lines that are
// painted, so the window always fits the card.
#include "editing/AttachedFiles.h"
#include "listview/SharedImages.h"
#include "listview/VTPaint.h"
#include "model/Schedules.h"
#include "model/Users.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Forms.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "transactions/StoredEntries.h"
#include "transactions/TransactionsFrame.h"

#include <cmath>

using namespace vcl;
using namespace VTUtils;
using vt::PVirtualNode;
using namespace transactions_detail;
namespace C = TransactionColumn;
namespace I = TransactionIcon;

// Makes a line with one item; the entry id goes into ItemEntryIds at the same index as the item in
// LineItems, which is where DrawHint looks for it.
TTransactionsFrame::HintLine::HintLine(std::u16string caption, std::u16string text, TImageList* images,
                                       uint32_t imageIndex, uint64_t entryId, bool drawAsEntry)
    : ItemImages(images), LineCaption(std::move(caption)), DrawAsEntry(drawAsEntry)
{
    LineItems.emplace_back(imageIndex, std::move(text));
    ItemEntryIds.push_back(entryId);
}

namespace {

// Amounts and quantities this close to zero or one count as zero or one. For example, a tax of
// 0.000001 shows no Tax line, and a quantity of 1.000005 shows no Quantity or Price.
constexpr double kEpsilon = 0.00001;
// The border colour fills the whole card and the gradient is painted one pixel inside it, which
// leaves a one-pixel frame.
constexpr TColor kHintBorder = RGB(118, 118, 118);
constexpr TColor kHintTop = RGB(255, 255, 255);
constexpr TColor kHintBottom = RGB(228, 229, 240);
constexpr TColor kHintCaption = RGB(128, 128, 128);
constexpr TColor kHintValue = RGB(0, 0, 0);

// Picture of an attached file in the frame's FileIcons list by its kind; 0 (none) for
// a file that is not there.
uint32_t FileIconIndex(const std::u16string& path)
{
    // Index 0 also stands for "no picture" in DrawHint, so an empty path or a missing file is
    // listed by name only.
    if (path.empty() || !rtl::FileExists(rtl::ToPath(path)))
        return 0;
    return static_cast<uint32_t>(AttachedFileIcon(path));
}

} // namespace

// HintSize and DrawHint both rebuild the lines through this method, so the measured height always
// matches what is painted. Rows that are not entries give no lines and so no card. An occurrence
// shows its scheduled transaction converted to a transaction; any other entry row is loaded by its
// key.
std::vector<TTransactionsFrame::HintLine> TTransactionsFrame::BuildHintLines(PVirtualNode node)
{
    std::vector<HintLine> lines;
    const VTRow* row = VTGetRow(*TransactionsTreeView, node);
    if (!row || row->kind != rkEntry)
        return lines;
    // Without a database or icon list of its own, the frame uses the shared ones.
    TDataBase& db = FDatabase ? *FDatabase : GetDatabase();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    TImageList* entryIcons = FIcons ? FIcons : GetSmallEntryIcons();

    kelbo::TTransaction t;
    if (row->isOccurrence) {
        kelbo::TScheduledTransaction s;
        if (LoadSchedule(db, row->scheduledId, s))
            kelbo::TScheduledTransaction::ToTransaction(s, t, false);
    } else {
        LoadTransaction(db, row->key, t);
    }
    // Captions come from the list's column captions, so the card uses the same words as the column
    // headers.
    auto line = [&](int32_t column, const std::u16string& text, TImageList* images = nullptr, uint32_t image = 0,
                    uint64_t id = 0, bool entry = false) {
        lines.emplace_back(ColumnCaption(column), text, images, image, id, entry);
    };
    auto separator = [&] { lines.emplace_back(); };

    if (!t.description.empty())
        line(C::Name, t.description);
    if (!t.comment.empty())
        line(C::Comment, t.comment);
    // The Date line is always added; a row without a day gets an empty value.
    line(C::Date, row->day.value > 0
                      ? settings.FormatDate(row->day.ToDateTime()) + u" " + settings.FormatTime(row->timeOfDay)
                      : std::u16string());
    // The status is used as an index into the three texts and as an offset from I::Uncleared.
    // Statuses above reconciled get no line.
    if (t.status <= kelbo::tsReconciled) {
        static const std::pair<uint32_t, const char16_t*> statusTexts[] = {
            {2066, u"Uncleared"}, {2050, u"Cleared"}, {2067, u"Reconciled"}};
        line(C::Status, Translate(statusTexts[t.status].first, statusTexts[t.status].second), TransactionIcons,
             static_cast<uint32_t>(I::Uncleared + t.status));
    }
    separator();

    // The amount block.
    auto account = [&](uint64_t id) {
        kelbo::TAccount a;
        if (!LoadStored(db, id, kelbo::kAccountCode, kelbo::kPartDirectories, a))
            a = kelbo::TAccount();
        return a;
    };
    auto accountLine = [&](int32_t column, const kelbo::TAccount& a) {
        line(column, a.name, entryIcons, static_cast<uint32_t>(a.icon), a.Id(), true);
    };
    const bool taxShown = std::fabs(t.tax) > kEpsilon;
    // For a transfer, the credit is shown net of tax. With a source amount of 100, a target amount
    // of 110 and a tax of 2, the credit is 108 and the exchange rate is 108 / 100 = 1.08. The rate
    // appears only when the two account currencies differ and the source amount is positive.
    if (t.IsTransfer()) {
        const kelbo::TAccount source = account(t.sourceAccountId), target = account(t.targetAccountId);
        accountLine(C::WithdrawAccount, source);
        line(C::Debit, db.FormatAccountAmount(t.sourceAmount, t.sourceAccountId, true));
        if (t.sourceAmount > kEpsilon &&
            db.GetAccountCurrency(t.sourceAccountId) != db.GetAccountCurrency(t.targetAccountId))
            lines.emplace_back(Translate(2033, u"Exchange rate"),
                               settings.FormatFloat((t.targetAmount - t.tax) / t.sourceAmount,
                                                    rtl::TFloatFormat::General, 10, 10),
                               nullptr, 0, 0, false);
        accountLine(C::TargetAccount, target);
        line(C::Credit, db.FormatAccountAmount(t.targetAmount - t.tax, t.targetAccountId, true));
        if (taxShown)
            line(C::Tax, db.FormatAccountAmount(t.tax, t.targetAccountId, true));
    } else {
        // A non-transfer with a source account is an expense; otherwise the target side is used.
        const bool expense = t.sourceAccountId != 0;
        const uint64_t accountId = expense ? t.sourceAccountId : t.targetAccountId;
        const double amount = expense ? t.sourceAmount : t.targetAmount;
        accountLine(expense ? C::WithdrawAccount : C::TargetAccount, account(accountId));
        // Amount is net of tax, but Price divides the gross amount. With an amount of 50, a tax of
        // 5 and a quantity of 4, Amount shows 45 and Price shows 12.5.
        lines.emplace_back(Translate(403, u"Amount"), db.FormatAccountAmount(amount - t.tax, accountId, true),
                           nullptr, 0, 0, false);
        if (taxShown)
            line(C::Tax, db.FormatAccountAmount(t.tax, accountId, true));
        // Quantity and Price appear only for a positive quantity other than one.
        if (std::fabs(t.quantity - 1) > kEpsilon && t.quantity > kEpsilon) {
            line(C::Quantity, settings.FormatFloat(t.quantity, rtl::TFloatFormat::General, 10, 10));
            line(C::Price, db.FormatAccountAmount(amount / t.quantity, accountId, false));
        }
    }
    separator();

    // Directory entries and tags.
    const std::pair<int32_t, uint64_t> directory[] = {{C::Category, t.tags.categoryId},
                                                      {C::FamilyMember, t.tags.familyMemberId},
                                                      {C::Payee, t.tags.payeeId},
                                                      {C::Project, t.tags.projectId}};
    bool anyDirectory = false;
    // An id of 0 means the field is unset. A set id whose entry fails to load adds no line but
    // still brings the separator.
    for (const auto& [column, id] : directory) {
        if (id == 0)
            continue;
        anyDirectory = true;
        kelbo::TCategory c;
        if (LoadStored(db, id, kelbo::kCategoryCode, kelbo::kPartDirectories, c))
            line(column, c.name, entryIcons, static_cast<uint32_t>(c.icon), c.Id(), true);
    }
    if (anyDirectory)
        separator();
    // Only the first tag carries the Tags caption; the others follow as rows without a caption.
    // The separator follows whenever the entry has tag ids, even if none of them loaded.
    bool firstTag = true;
    for (uint64_t id : t.tags.tagIds) {
        kelbo::TCategory c;
        if (!LoadStored(db, id, kelbo::kCategoryCode, kelbo::kPartDirectories, c))
            continue;
        lines.emplace_back(firstTag ? ColumnCaption(C::Tags) : std::u16string(), c.name, entryIcons,
                           static_cast<uint32_t>(c.icon), c.Id(), true);
        firstTag = false;
    }
    if (!t.tags.tagIds.empty())
        separator();

    // Extra fields.
    if (t.customCheck)
        line(C::Favourite, u"", TransactionIcons, I::FavouriteSet);
    if (!t.customText1.empty())
        line(C::Custom1, t.customText1);
    if (!t.customText3.empty())
        line(C::Custom2, t.customText3);
    if (t.customCheck || !t.customText1.empty() || !t.customText3.empty())
        separator();

    // Attached files, one item each.
    if (!t.files.empty()) {
        // One line holds every file as a separate item. Each item takes a row of its own in both
        // HintHeight and DrawHint, and the caption stands beside the first row. If no paths are
        // read, the line is dropped but the separator stays.
        HintLine files;
        files.LineCaption = ColumnCaption(C::Files);
        files.ItemImages = FileIcons;
        for (const std::u16string& path : AttachedFilesText::Read(t.files, AttachedFilesPlaces(db.FileName())))
            files.LineItems.emplace_back(FileIconIndex(path), rtl::FileNameOf(path));
        if (!files.LineItems.empty())
            lines.push_back(std::move(files));
        separator();
    }

    // Access restrictions and the owner.
    if (t.ReadOnly() || t.Hidden()) {
        HintLine access;
        access.LineCaption = Translate(25, u"Access restrictions");
        access.ItemImages = TransactionIcons;
        if (t.ReadOnly())
            access.LineItems.emplace_back(I::ReadOnly, Translate(28, u"Read only"));
        if (t.Hidden())
            access.LineItems.emplace_back(I::HiddenEye, Translate(31, u"Hidden"));
        lines.push_back(std::move(access));
    }
    kelbo::TUser owner;
    // The owner line is always the last line. A zero owner, or one that does not load, shows as
    // the administrator.
    if (t.Owner() != 0 && LoadStored(db, t.Owner(), kelbo::kUserCode, kelbo::kPartUsers, owner))
        line(C::Owner, owner.name, entryIcons, static_cast<uint32_t>(owner.icon));
    else
        line(C::Owner, Translate(26, u"Administrator"));
    return lines;
}

// A separator adds its own height and every other line adds one row per item. The extra 6 gives 3
// pixels above the first row (DrawHint starts at y = 3) and 3 below. For example, five single-item
// lines and two separators give 5 × kHintRowHeight + 2 × kHintSeparatorHeight + 6.
int TTransactionsFrame::HintHeight(const std::vector<HintLine>& lines) const
{
    int h = 0;
    for (const HintLine& l : lines)
        h += l.IsSeparator() ? kHintSeparatorHeight : kHintRowHeight * static_cast<int>(l.LineItems.size());
    return h + 6;
}

TRect TTransactionsFrame::HintSize(PVirtualNode node)
{
    const std::vector<HintLine> lines = BuildHintLines(node);
    if (lines.empty())
        return TRect{0, 0, 0, 0};
    // An empty rectangle means no card is shown; the width is always kHintWidth.
    return TRect{0, 0, kHintWidth, HintHeight(lines)};
}

void TTransactionsFrame::DrawHint(TCanvas& canvas, PVirtualNode node, const TRect& r)
{
    const std::vector<HintLine> lines = BuildHintLines(node);
    if (lines.empty())
        return;
    const int width = r.Width();
    // Captions take the left 40% and values start 6 pixels past it. On a card 300 pixels wide,
    // captions end at 120 and values begin at r.Left + 126.
    const int captionRight = static_cast<int>(0.4 * width);
    const int valueLeft = r.Left + captionRight + 6;

    canvas.Font().SetName(TransactionsTreeView->Font().Name());
    canvas.Font().SetStyle(0);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(kHintBorder);
    canvas.FillRect(r);
    VTFillVerticalGradient(canvas, r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1, kHintTop, kHintBottom);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);

    int y = 3;
    for (const HintLine& l : lines) {
        if (l.IsSeparator()) {
            y += kHintSeparatorHeight;
            continue;
        }
        // Captions use the frame's font size and values use the list's, so the font is set again
        // on every line.
        canvas.Font().SetColor(kHintCaption);
        canvas.Font().SetSize(Font().Size());
        // An empty text is measured as "Ag" so that blank rows are centred like rows with text.
        const int captionHeight = canvas.TextHeight(l.LineCaption.empty() ? u"Ag" : l.LineCaption);
        // The caption is right-aligned 6 pixels before the value column and clipped to its own
        // column.
        canvas.TextRect(TRect{r.Left, r.Top + y, r.Left + captionRight, r.Top + y + kHintRowHeight},
                        r.Left + captionRight - canvas.TextWidth(l.LineCaption) - 6,
                        r.Top + y + (kHintRowHeight - captionHeight) / 2, l.LineCaption);
        canvas.Font().SetColor(kHintValue);
        canvas.Font().SetSize(TransactionsTreeView->Font().Size());
        for (size_t i = 0; i < l.LineItems.size(); ++i) {
            const auto& [image, text] = l.LineItems[i];
            int offset = 0;
            // An entry item is drawn by DrawEntryIconText with its id, or id 0 when the line has
            // no id at that index. The text offset is the image width, or 18 without an image
            // list, plus 6.
            if (l.DrawAsEntry) {
                const uint64_t id = i < l.ItemEntryIds.size() ? l.ItemEntryIds[i] : 0;
                DrawEntryIconText(canvas, TRect{valueLeft, r.Top + y + 1, r.Right, r.Top + y + kHintRowHeight},
                                  static_cast<int32_t>(image), text, id, true);
                offset = (l.ItemImages ? l.ItemImages->Width() : 18) + 6;
            } else if (l.ItemImages && image != 0) {
                l.ItemImages->Draw(canvas, valueLeft, r.Top + y + (kHintRowHeight - l.ItemImages->Height()) / 2,
                                   static_cast<int>(image));
                offset = l.ItemImages->Width() + 6;
            }
            // The clear brush lets the text sit on the gradient without a filled box behind it,
            // whatever the drawing before it used.
            canvas.Brush().SetStyle(TBrushStyle::bsClear);
            const int textHeight = canvas.TextHeight(text.empty() ? u"Ag" : text);
            canvas.TextRect(TRect{valueLeft + offset, r.Top + y, r.Left + width, r.Top + y + kHintRowHeight},
                            valueLeft + offset, r.Top + y + (kHintRowHeight - textHeight) / 2, text);
            // Each item advances one row, matching HintHeight's count per item.
            y += kHintRowHeight;
        }
    }
}
