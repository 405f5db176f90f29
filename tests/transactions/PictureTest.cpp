// The list on the demo database, rendered for a look: the register of the demo's last
// month in income, expenses, transfers and loans groups by category with balances and
// a Total row, by day, and a row's hint card; the list with its filter bar and
// bulk-actions panel, and their menus.
#include "platform/rtl/Calendar.h"
#include "platform/rtl/Files.h"
#include "listview/VTPrint.h"
#include "platform/vcl/Printers.h"
#include "tests/support/BuildFiles.h"
#include "tests/transactions/PanelsFixture.h"

using namespace transactions_test;

namespace {

class DemoPicture : public TransactionsTest {
protected:
    void SetUp() override
    {
        TransactionsTest::SetUp();
        // The built demo is copied into the fixture's directory so the test opens and changes only
        // its own copy.
        const auto copy = dir / "demo.kbf";
        ASSERT_TRUE(rtl::CopyFileSafe(testing_support::BuildFile(KELBO_DEMO_DATABASE), copy, false));
        ASSERT_EQ(db().Open(copy.u16string()), drDone);
        // The demo is dated relative to the day it was made: the day of its header's
        // stamp (ten-thousandths of a second since 1970, local time).
        const int32_t last = static_cast<int32_t>(db().header.headerStamp / 10000 / 86400);
        // The day count becomes a civil date, and the test clock is set to that day with 12 as its
        // last argument, so "today" in the list is the demo's own day.
        const rtl::CivilDate day = rtl::CivilFromDays(last);
        time.Clock().Set(day.year, day.month, day.day, 12);
        // Login must succeed before Bind and Fill read the database.
        ASSERT_TRUE(db().Login(0));
        // made is the demo's day: each test fills from made - 30 to made + 7; for a demo made on
        // day N, that is days N-30 to N+7.
        made = ADate(last);
    }
    ADate made;
};

TEST_F(DemoPicture, RegisterByCategoryWithBalancesAndTotals)
{
    host->SetBounds(0, 0, 1180, 720);
    Bind();
    // Column settings go into the list's section after Bind and before Fill builds the rows.
    GetSettingsStorage().WriteInteger(Section(), u"ShowColumns_16", 1);
    GetSettingsStorage().WriteInteger(Section(), u"ColumnWidth_0", 240);
    GetSettingsStorage().WriteInteger(Section(), u"ShowColumns_5", 0);
    GetSettingsStorage().WriteInteger(Section(), u"ShowColumns_7", 0);
    list->SetGroupRows(false, true, true, true, true, true);
    // Only the first grouping flag is on, giving the category groups of the first picture.
    list->SetGrouping(true, false, false, false, false, false);
    Fill(ADate(made - 30), ADate(made + 7), {});
    // Expanding every group makes TotalCount include the rows under the groups and shows them in
    // the picture; more than 20 nodes means the demo's month really filled the list.
    Tree().FullExpand(nullptr);
    ASSERT_NE(list->TotalNode(), nullptr);
    EXPECT_GT(Tree().TotalCount(), 20u);
    // A Total row whose Amount text is empty would mean the totals were not summed.
    EXPECT_FALSE(Text(list->TotalNode(), C::Amount).empty());
    ASSERT_TRUE(vcl::hooks::RenderToPng(*host, PicturePath("transactions-register.png")));

    list->SetGroupRows(true, false, false, false, true, true);
    // Now only the fifth grouping flag is on, for the by-day picture, and Fill rebuilds the rows
    // under the new grouping.
    list->SetGrouping(false, false, false, false, true, false);
    Fill(ADate(made - 30), ADate(made + 7), {});
    ASSERT_TRUE(vcl::hooks::RenderToPng(*host, PicturePath("transactions-by-day.png")));

    // The card of a transaction with a payee.
    vt::PVirtualNode entry = nullptr;
    // The !entry test stops the loop at the first match: a stored entry, not an occurrence, whose
    // stored payee id is not 0.
    for (vt::PVirtualNode n = Tree().GetFirst(); n && !entry; n = Tree().GetNext(n))
        if (VTRow* r = RowOf(n); r && r->kind == rkEntry && !r->isOccurrence && Stored(r->key).tags.payeeId != 0)
            entry = n;
    ASSERT_NE(entry, nullptr);
    vcl::TBitmap card;
    // PaintHint must draw the card into the bitmap, and its width must equal the frame's fixed
    // hint width.
    ASSERT_TRUE(Tree().PaintHint(entry, 0, card));
    EXPECT_EQ(card.Width(), TTransactionsFrame::kHintWidth);
    ASSERT_TRUE(card.SaveToFile(PicturePath("transactions-hint.png")));
}

TEST_F(DemoPicture, PrintedRegisterWithTransfersIconsAndCutTexts)
{
    host->SetBounds(0, 0, 1180, 720);
    Bind();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // Each key is "ShowColumns_" plus the column's id, set to 1 to show the comment, status and
    // balance columns.
    for (int32_t id : {C::Comment, C::Status, C::Balance})
        settings.WriteInteger(Section(), u"ShowColumns_" + rtl::IntToText(id), 1);
    list->SetGroupRows(false, true, true, true, true, true);
    list->SetGrouping(true, false, false, false, false, false);
    Fill(ADate(made - 30), ADate(made + 7), {});
    Tree().FullExpand(nullptr);
    vcl::TPrinter* printer = vcl::Printer();
    printer->SetOutputFile(u"");
    printer->SetTitle(u"Kelbo Personal Finance report");
    ASSERT_TRUE(printer->BeginDoc());
    vcl::TCanvas& canvas = printer->Canvas();
    canvas.Font().SetName(u"Segoe UI");
    canvas.Font().SetSize(8);
    // Both the start y and the margin m are one text height of "T" in 8-point Segoe UI.
    const int m = canvas.TextHeight(u"T");
    int y = m;
    list->PrintList(y, m);
    VTPrintPageFooter(m);
    ASSERT_TRUE(printer->EndDoc());
    // The printed document must have at least one page before page 0 is saved.
    ASSERT_GE(vcl::hooks::PrintedPageCount(), 1);
    ASSERT_TRUE(vcl::hooks::SavePrintedPage(0, PicturePath("transactions-printed.png")));
}

TEST_F(DemoPicture, ListWithFilterBarAndActionsPanel)
{
    // These steps match UseRealPanels: the fixture's bar and panel pointers are cleared first, so
    // nothing in the fixture points at the panels of the list that is freed.
    filterBar = nullptr;
    actions = nullptr;
    list = RemakeListWithRealPanels(host, list);
    // The menus paint entry pictures from the shell's icons, as in the program.
    SetEntryIcons(entryIcons.get(), entryIcons.get());
    host->SetBounds(0, 0, 1180, 720);
    Bind();
    GetSettingsStorage().WriteInteger(Section(), u"ColumnWidth_0", 240);
    list->SetGroupRows(false, true, true, true, true, true);
    list->SetGrouping(true, false, false, false, false, false);
    list->ShowFilterPanel(true);
    // A reference dynamic_cast throws std::bad_cast if the list's bar or panel is not the real
    // type.
    auto& bar = dynamic_cast<TFrameFilters&>(*list->FFilters);
    auto& panel = dynamic_cast<TFrameActions&>(*list->FrameActions1);
    Fill(ADate(made - 30), ADate(made + 7), {});
    // all is the row count before any filter, the bound for the filtered count below.
    const size_t all = Tree().TotalCount();

    // Cleared entries only, and the menus as the user sees them.
    vcl::hooks::PickPopupItem(u"BtCleared");
    bar.BtTransactionStatus->DropDown();
    // The pick posts its message, and draining delivers it, so the status filter is in force
    // before the next Fill.
    vcl::hooks::DrainMessages();
    Fill(ADate(made - 30), ADate(made + 7), {});
    Tree().FullExpand(nullptr);
    // all + 1 makes this "no more rows than without the filter".
    EXPECT_LT(Tree().TotalCount(), all + 1);
    EXPECT_TRUE(bar.BtTransactionStatus->Down());
    ASSERT_TRUE(vcl::hooks::RenderToPng(*host, PicturePath("transactions-panels.png")));

    vcl::hooks::PickPopupItem(u"");
    bar.BtCategory->DropDown();
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*bar.CategoriesMenu, PicturePath("filter-categories-menu.png")));
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*bar.AccountsMenu, PicturePath("filter-accounts-menu.png")));
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*panel.CategorizeMenu, PicturePath("actions-categorize-menu.png")));
    // Two picks are queued: the first goes to the categorize button's own menu and chooses
    // BtPayee, the second to the menu that follows.
    vcl::hooks::PickPopupItem(u"BtPayee");
    vcl::hooks::PickPopupItem(u"");
    panel.BtCategorize->DropDown();
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*panel.CategoriesMenu, PicturePath("actions-payees-menu.png")));
    ASSERT_TRUE(vcl::hooks::RenderMenuToPng(*panel.AccessMenu, PicturePath("actions-access-menu.png")));
    ASSERT_TRUE(vcl::hooks::RenderToPng(*list->ButtonsPanel, PicturePath("actions-panel.png")));
    // The icons set at the start are cleared so that later tests do not paint with them.
    SetEntryIcons(nullptr, nullptr);
}

} // namespace
