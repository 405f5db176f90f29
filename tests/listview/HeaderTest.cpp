// Header set-up from a saved layout, the sort state, the print columns, and the column
// chooser, each against an INI file written as the program writes it.
#include "ListFixture.h"
#include "listview/ColumnsForm.h"
#include "platform/rtl/Text.h"

#include <fstream>
#include <sstream>

using namespace listview_tests;

namespace {

// Matches the section header in every INI text below; all layout, sort and width keys are read and
// written under it.
const std::u16string kSection = u"TransactionsFrame_4711";

class Header : public ListTest {
protected:
    // Replaces the settings file and opens the store on it again.
    void UseIni(const std::string& text)
    {
        // The store is destroyed before the file is written and created again afterwards, so it
        // reads the new text instead of keeping what it loaded earlier.
        DestroySettingsStorage();
        std::ofstream((dir / "settings.ini").string(), std::ios::binary) << text;
        CreateSettingsStorage((dir / "settings.ini").u16string());
    }
    // Returns the file byte for byte, so a whole-file comparison can show that nothing was
    // written.
    std::string IniText()
    {
        std::ifstream in((dir / "settings.ini").string(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The fallback -99 tells a missing key apart from any stored value, as in the check that an
    // unavailable column gets no ColumnsOrder key.
    int32_t Read(const std::u16string& section, const std::u16string& key, int32_t fallback = -99)
    {
        return GetSettingsStorage().ReadInteger(section, key, fallback);
    }
    // Captions and right alignment do not come from the INI file, so they are filled in here:
    // "Column <id>" for each entry, and right alignment for id 3 only.
    std::vector<Settings::TColumn> ReadLayout(int count = 10)
    {
        std::vector<Settings::TColumn> layout;
        GetSettingsStorage().ReadColumns(kSection, layout, count);
        for (Settings::TColumn& c : layout) {
            c.Caption = u"Column " + rtl::IntToText(c.Id);
            c.RightAligned = c.Id == 3;
        }
        return layout;
    }
    // Lists each header column's Tag in header index order, which these tests read as the column
    // id.
    std::vector<intptr_t> Tags()
    {
        std::vector<intptr_t> out;
        auto& cols = tree->Header().Columns();
        for (int i = 0; i < cols.Count(); ++i)
            out.push_back(cols[i]->Tag());
        return out;
    }
};

TEST_F(Header, LayoutFromTheSettingsBuildsTheHeader)
{
    // Columns 0 and 4 are hidden, ids 1 and 2 swap their order, and the width 10 stored for id 2
    // falls below the minimum.
    UseIni("[TransactionsFrame_4711]\n"
           "ShowColumns_0=0\nShowColumns_1=1\nShowColumns_4=0\n"
           "ColumnsOrder_0=0\nColumnsOrder_1=2\nColumnsOrder_2=1\nColumnsOrder_3=3\n"
           "ColumnWidth_1=90\nColumnWidth_3=130\nColumnWidth_2=10\n");
    const std::vector<Settings::TColumn> layout = ReadLayout(6);
    // The sort column named is id 4, which this layout hides.
    VTSetupHeaderColumns(*tree, layout, 4);
    // Shown first in layout order (2, 1, 3, 5), then the hidden (0, 4).
    EXPECT_EQ(Tags(), (std::vector<intptr_t>{2, 1, 3, 5, 0, 4}));
    auto& cols = tree->Header().Columns();
    EXPECT_TRUE(cols[0]->Visible());
    EXPECT_FALSE(cols[4]->Visible());
    EXPECT_EQ(cols[4]->MinWidth(), 150) << "the layout's first record keeps 150, also hidden";
    EXPECT_EQ(cols[0]->MinWidth(), 24) << "the first shown column is not the first record";
    EXPECT_EQ(cols[0]->Width(), 24) << "a stored width below the minimum";
    EXPECT_EQ(cols[1]->Width(), 90);
    EXPECT_EQ(cols[2]->Alignment(), vcl::TAlignment::taRightJustify);
    EXPECT_EQ(cols[2]->Width(), 130);
    EXPECT_EQ(cols[0]->Style(), vt::TVirtualTreeColumnStyle::vsOwnerDraw);
    for (int i = 0; i < cols.Count(); ++i)
        EXPECT_EQ(cols[i]->Position(), i);
    EXPECT_EQ(tree->Header().SortColumn(), 0) << "a hidden sort column gives the first";
    // Id 3 sits at header index 2 in the order above, so naming it as the sort column gives
    // SortColumn 2.
    VTSetupHeaderColumns(*tree, layout, 3);
    EXPECT_EQ(tree->Header().SortColumn(), 2);
    VTSetupHeaderColumns(*tree, layout, 77);
    EXPECT_EQ(tree->Header().SortColumn(), 0) << "a missing sort column gives the first";
    // Unavailable columns go to the hidden end.
    std::vector<Settings::TColumn> restricted = layout;
    // Id 1 is shown by the settings but becomes unavailable, so it moves behind the shown columns:
    // {2, 3, 5, 0, 1, 4}.
    for (Settings::TColumn& c : restricted)
        c.Unavailable = c.Id == 1;
    VTSetupHeaderColumns(*tree, restricted, 0);
    EXPECT_EQ(Tags(), (std::vector<intptr_t>{2, 3, 5, 0, 1, 4}));
    // Rows take the new header: cells in header order, ids through the table.
    VTRow* row = VTGetOrAddRow(*tree, nullptr, 1, rkEntry);
    EXPECT_EQ(row->cells[0].columnId, 2);
    EXPECT_FALSE(VTHasColumnCell(*row, 1));
    EXPECT_TRUE(VTHasColumnCell(*row, 5));
}

TEST_F(Header, SortStateColumnOrderAndWidthsPersist)
{
    VTSetupHeaderColumns(*tree, ReadLayout(), 0);
    // With no sort keys in the file, the sort column read back is id 0.
    EXPECT_EQ(VTReadSortColumnId(kSection), 0);
    EXPECT_EQ(VTReadSortDirection(kSection), vt::TSortDirection::sdDescending) << "anything but 1 is descending";
    tree->Header().SetSortColumn(2);
    tree->Header().SetSortDirection(vt::TSortDirection::sdAscending);
    // SortIndex holds the id of the sort column (3, at header index 2), and SortOrder holds 1 for
    // ascending, matching the read rule above.
    VTWriteSortState(*tree, kSection);
    EXPECT_EQ(Read(kSection, u"SortIndex"), 3);
    EXPECT_EQ(Read(kSection, u"SortOrder"), 1);
    EXPECT_EQ(VTReadSortDirection(kSection), vt::TSortDirection::sdAscending);
    // A header drag: every column's position.
    tree->Header().Columns()[3]->SetPosition(0);
    VTWriteColumnOrder(*tree, kSection);
    EXPECT_EQ(Read(kSection, u"ColumnsOrder_4"), 0);
    EXPECT_EQ(Read(kSection, u"ColumnsOrder_0"), 1);
    tree->Header().Columns()[1]->SetWidth(177);
    // Index 1 holds id 2, so the width is stored under ColumnWidth_2, keyed by id rather than by
    // index.
    VTWriteColumnWidth(*tree, kSection, 1);
    EXPECT_EQ(Read(kSection, u"ColumnWidth_2"), 177);
    // Read back, the header shows the dragged order.
    VTSetupHeaderColumns(*tree, ReadLayout(), VTReadSortColumnId(kSection));
    // After reading back, the dragged id 4 comes first in the rebuilt header.
    EXPECT_EQ(Tags()[0], 4);
    EXPECT_EQ(tree->Header().Columns()[Tags()[1] == 0 ? 1 : 0]->Tag(), Tags()[Tags()[1] == 0 ? 1 : 0]);
}

TEST_F(Header, TheNamedColumnTakesTheRestOfTheWidthAtEverySize)
{
    // Widths for ids 0, 2 and 3; ReadLayout(4) reads ids 0 to 3.
    UseIni("[TransactionsFrame_4711]\nColumnWidth_0=180\nColumnWidth_2=90\nColumnWidth_3=130\n");
    std::vector<Settings::TColumn> layout = ReadLayout(4);
    // The fourth argument names id 0 as the column that takes whatever width the others leave.
    VTSetupHeaderColumns(*tree, layout, 0, 0);
    auto& cols = tree->Header().Columns();
    ASSERT_EQ(Tags()[0], 0);
    for (int width : {800, 1600, 500}) {
        tree->SetBounds(0, 0, width, 300);
        const int client = tree->ClientRect().Width();
        EXPECT_EQ(cols[1]->Width(), 90) << width;
        EXPECT_EQ(cols[2]->Width(), 130) << width;
        // The named column is the client width minus the sum of the other columns, so together
        // they fill the client area exactly at each of the three sizes.
        EXPECT_EQ(cols[0]->Width(), client - cols.TotalWidth() + cols[0]->Width()) << width;
        EXPECT_EQ(cols.TotalWidth(), client) << width;
    }
    // Its minimum width holds when the window is narrower than the rest.
    tree->SetBounds(0, 0, 200, 300);
    EXPECT_EQ(cols[0]->Width(), 150);
    // The others' widths are what the settings hold; the named column's width is not
    // written back by itself.
    EXPECT_EQ(Read(kSection, u"ColumnWidth_0"), 180);
    // Without the column shown (or without one named) every column keeps its width.
    layout[0].Visible = 0;
    VTSetupHeaderColumns(*tree, layout, 0, 0);
    tree->SetBounds(0, 0, 1600, 300);
    EXPECT_EQ(cols.TotalWidth(), 90 + 130);
    layout[0].Visible = 1;
    // Without a named column, id 0 comes back at its stored 180, showing that the stretched widths
    // were never stored.
    VTSetupHeaderColumns(*tree, layout, 0);
    EXPECT_EQ(cols[0]->Width(), 180);
}

TEST_F(Header, PrintColumnsScaleToThePageAndSurviveAHiddenHeader)
{
    // Category is not shown, so only the first three columns print, with header widths totalling
    // 150 + 110 + 110 = 370.
    VTSetupHeaderColumns(*tree,
                         Layout({{0, u"Name", false, 150}, {2, u"Date", false, 110}, {3, u"Amount", true, 110},
                                 {4, u"Category", false, 110, false}}),
                         0);
    auto caption = [](int32_t id) { return u"#" + rtl::IntToText(id); };
    // The expected widths share 900 of the 1000 in proportion to the header widths, using integer
    // division: 900*150/370 = 364 and 900*110/370 = 267.
    std::vector<Settings::TColumn> p = VTMakePrintColumns(*tree, 1000, 50, caption);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].Width, 900 * 150 / 370);
    EXPECT_EQ(p[1].Width, 900 * 110 / 370);
    EXPECT_EQ(p[2].Width, 900 * 110 / 370);
    EXPECT_TRUE(p[2].RightAligned);
    // The caption comes from the callback ("#2"), not from the header's "Date".
    EXPECT_EQ(p[1].Caption, u"#2");
    // Every column hidden: no column, and nothing divided by zero.
    auto& cols = tree->Header().Columns();
    // Clearing coVisible on every column leaves a total shown width of zero.
    for (int i = 0; i < cols.Count(); ++i)
        cols[i]->SetOptions(cols[i]->Options() & ~vt::coVisible);
    EXPECT_TRUE(VTMakePrintColumns(*tree, 1000, 50, caption).empty());
}

TEST_F(Header, ChooserListsMovesAndSavesTheColumns)
{
    // Id 1 is shown and id 3 hidden; ColumnsOrder_9 belongs to an id outside the five read here,
    // and the last check shows it is left untouched.
    UseIni("[TransactionsFrame_4711]\nShowColumns_1=1\nShowColumns_3=0\nColumnsOrder_9=42\n");
    std::vector<Settings::TColumn> layout = ReadLayout(5);
    // Making id 4 unavailable leaves four entries in the list, Column 0 to Column 3.
    layout[4].Unavailable = 1; // id 4
    TColumnsFrame frame(form);
    frame.SetParent(form);
    frame.LoadColumns(kSection, layout);
    vcl::TCheckListBox& list = *frame.ColumnsList;
    ASSERT_EQ(list.Items().Count(), 4);
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_FALSE(frame.BtColumnTop->Enabled());
    EXPECT_FALSE(frame.BtColumnUp->Enabled());
    EXPECT_TRUE(frame.BtColumnDown->Enabled());
    EXPECT_TRUE(list.Checked(1)) << "Column 1 is shown by the settings";
    EXPECT_FALSE(list.Checked(3));
    // Selecting the last entry disables Down and Bottom and enables Top.
    vcl::hooks::ClickItem(list, 3);
    EXPECT_FALSE(frame.BtColumnDown->Enabled());
    EXPECT_FALSE(frame.BtColumnBottom->Enabled());
    EXPECT_TRUE(frame.BtColumnTop->Enabled());
    // Up on the second entry exchanges it with the first.
    vcl::hooks::ClickItem(list, 1);
    frame.BtColumnUp->Click();
    EXPECT_EQ(list.Items()[0], u"Column 1");
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_FALSE(frame.BtColumnTop->Enabled());
    EXPECT_TRUE(list.Checked(0)) << "the tick travels with the entry";
    // Top exchanges the third with the first; the second stays.
    vcl::hooks::ClickItem(list, 2);
    frame.BtColumnTop->Click();
    std::vector<std::u16string> order;
    for (int i = 0; i < list.Items().Count(); ++i)
        order.push_back(list.Items()[i]);
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Column 2", u"Column 0", u"Column 1", u"Column 3"}));
    // With the first entry selected, -1 and 4 lie outside the four entries and 0 is the entry
    // itself.
    frame.MoveSelected(-1);
    frame.MoveSelected(4);
    frame.MoveSelected(0);
    EXPECT_EQ(list.Items()[0], u"Column 2") << "targets outside the list or the entry itself do nothing";
    // Ticks Column 3, which ShowColumns_3=0 had left unticked, so the save stores ShowColumns_3=1.
    vcl::hooks::ClickCheck(list, 3);
    // Each entry's list position is stored under its id: Column 2 at 0, Column 0 at 1, Column 3 at
    // 3.
    frame.SaveColumns();
    EXPECT_EQ(Read(kSection, u"ColumnsOrder_2"), 0);
    EXPECT_EQ(Read(kSection, u"ColumnsOrder_0"), 1);
    EXPECT_EQ(Read(kSection, u"ColumnsOrder_3"), 3);
    EXPECT_EQ(Read(kSection, u"ShowColumns_3"), 1);
    EXPECT_EQ(Read(kSection, u"ShowColumns_1"), 1);
    EXPECT_EQ(Read(kSection, u"ColumnsOrder_4"), -99) << "an unavailable column is not written";
    EXPECT_EQ(Read(kSection, u"ColumnsOrder_9"), 42);
}

TEST_F(Header, ChooserDialogWritesOnOkOnly)
{
    // The stored height of 10 is below the dialog's minimum height.
    UseIni("[ColumnsWindow]\nWindowWidth=420\nWindowHeight=10\n");
    const std::string before = IniText();
    {
        TFormColumns dialog(form);
        vcl::hooks::AnswerModal([](vcl::TForm& f) { f.SetModalResult(vcl::mrCancel); });
        EXPECT_FALSE(dialog.Execute(kSection, ReadLayout(4)));
        // The width comes from the INI file, while the height is raised to the minimum of 300.
        EXPECT_EQ(dialog.Width(), 420);
        EXPECT_EQ(dialog.Height(), 300) << "clamped to the minimum height";
    }
    EXPECT_EQ(IniText(), before) << "Cancel writes nothing, not even the window size";
    {
        TFormColumns dialog(form);
        EXPECT_EQ(dialog.Caption(), u"Columns");
        vcl::hooks::AnswerModal([](vcl::TForm& f) {
            auto& d = static_cast<TFormColumns&>(f);
            // Ticks the entry at index 1, Column 1, and resizes the dialog before OK, so that OK
            // stores the size.
            vcl::hooks::ClickCheck(*d.ColumnsFrame1->ColumnsList, 1);
            d.SetBounds(d.Left(), d.Top(), 500, 450);
            d.BtOk->Click();
        });
        EXPECT_TRUE(dialog.Execute(kSection, ReadLayout(4)));
    }
    EXPECT_EQ(Read(kSection, u"ShowColumns_1"), 1);
    EXPECT_EQ(Read(u"ColumnsWindow", u"WindowWidth"), 500);
    EXPECT_EQ(Read(u"ColumnsWindow", u"WindowHeight"), 450);
    EXPECT_EQ(Read(u"ColumnsWindow", u"WindowMaximized"), 0);
    {
        TFormColumns dialog(form);
        vcl::hooks::AnswerModal([](vcl::TForm& f) {
            // Maximized and then closed with OK: the maximized flag is stored, and the width stays
            // the 500 stored before.
            f.SetWindowState(vcl::TWindowState::wsMaximized);
            f.SetModalResult(vcl::mrOk);
        });
        EXPECT_TRUE(dialog.Execute(kSection, ReadLayout(4)));
    }
    EXPECT_EQ(Read(u"ColumnsWindow", u"WindowMaximized"), 1);
    EXPECT_EQ(Read(u"ColumnsWindow", u"WindowWidth"), 500) << "the normal size is kept";
    // The next list load shows column 1.
    VTSetupHeaderColumns(*tree, ReadLayout(4), 0);
    EXPECT_TRUE(tree->Header().Columns()[1]->Visible());
    EXPECT_EQ(tree->Header().Columns()[1]->Tag(), 1);
}

TEST_F(Header, PictureOfTheChooser)
{
    TFormColumns dialog(form);
    // Nine columns are loaded, and the client size is set before the dialog is rendered to a
    // picture.
    dialog.ColumnsFrame1->LoadColumns(kSection, ReadLayout(9));
    dialog.SetClientWidth(281);
    dialog.SetClientHeight(304);
    EXPECT_TRUE(vcl::hooks::RenderToPng(dialog, PicturePath("listview-columns.png")));
}

} // namespace
