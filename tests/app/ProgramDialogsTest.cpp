// The program's own parts in the main window: the first start, "Sync now" with
// nothing linked, the date format of the settings dialog in the register, and the
// question before an export replaces a file.
#include "app/Parts.h"
#include "exchange/dialogs/ExportDialogs.h"
#include "exchange/dialogs/ImportDialogs.h"
#include "exchange/dialogs/ImportPreview.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "listview/VTUtils.h"
#include "shell/ApplicationSettings.h"
#include "shell/NewBaseWizard.h"
#include "sync/Credentials.h"
#include "tests/shell/ShellTest.h"
#include "transactions/TransactionsFrame.h"
#include "transactions/TransactionsPage.h"

using namespace shell_test;
using namespace vcl;
using namespace VTUtils;

namespace {

// Each test gets a main window of the program's own parts; SetUp clears what an earlier test may
// have linked and TearDown undoes the shared state that CreateProgramWindow and the list panels
// set up.
class ProgramDialogs : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Resetting the credential store here means every test starts with nothing linked, which
        // the "Sync now" test relies on.
        kelbo::ResetDefaultCredentialStore();
        // Set before any window is made, so a test can still change fields such as the arguments
        // before CreateProgramWindow.
        parts = ProgramParts();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        // The shared icons point at the window's image lists, so they are cleared together with
        // the list panel makers so that no later test reaches them.
        listpanels::SetListPanelMakers({});
        SetSharedEntryIcons(nullptr, nullptr);
        kelbo::ResetDefaultCredentialStore();
    }
    void CreateProgramWindow(bool settled)
    {
        Create(settled);
        // Entry icons come from the window's own 16 and 24 image lists, so they can only be shared
        // once Create has built it.
        SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
    }
    // The date shown in the register for the entry of that description.
    std::u16string RegisterDate(const std::u16string& description)
    {
        auto* page = dynamic_cast<TTransactionsViewFrame*>(form->Page(pgTransactions));
        // The two placeholder texts differ from any real date, so a failing comparison shows
        // whether the page or the row was missing.
        if (!page)
            return u"<no page>";
        vt::TVirtualDrawTree& tree = *page->TransactionsFrame1->TransactionsTreeView;
        // Walks every node in display order and returns the Date cell of the first entry row whose
        // Name cell matches; rows of other kinds and matching rows without a Date cell are passed
        // over.
        for (vt::PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n)) {
            VTRow* row = VTGetRow(tree, n);
            const VTColumn* name = row ? VTCellOf(*row, TransactionColumn::Name) : nullptr;
            if (row && row->kind == rkEntry && name && name->text == description)
                if (const VTColumn* date = VTCellOf(*row, TransactionColumn::Date))
                    return date->text;
        }
        return u"<not shown>";
    }
};

TEST_F(ProgramDialogs, FirstStartShowsTheSettingsThenTheChooserWhichOpensTheDemo)
{
    PlaceDemoDatabase();
    // An unsettled window makes Start run the first-start path, whose two dialogs take the queued
    // answers in the order they were queued.
    CreateProgramWindow(false);
    std::vector<std::string> shown;
    hooks::AnswerModal([&](TForm& f) {
        auto& settings = dynamic_cast<TFormApplicationSettings&>(f);
        shown.push_back("settings");
        // The first-day-of-week box needs an open database, and none is open before the chooser.
        EXPECT_FALSE(settings.CBFirstDayOfWeek->Enabled()) << "no database yet";
        f.SetModalResult(mrOk);
    });
    hooks::AnswerModal([&](TForm& f) {
        shown.push_back("chooser");
        dynamic_cast<TFormOpenDemoWizard&>(f).BtOpenDemo->Click();
    });
    Start();
    // Comparing the whole vector checks both that each dialog came and that the settings came
    // before the chooser.
    EXPECT_EQ(shown, (std::vector<std::string>{"settings", "chooser"}));
    ASSERT_TRUE(GetDatabase().IsOpen());
    EXPECT_EQ(GetDatabase().FileName(), GetDataFolder() + u"Sample budget.kbf");
    EXPECT_EQ(GetDatabase().header.databaseId, kDemoDatabaseIds[0]);
}

TEST_F(ProgramDialogs, SyncNowWithNothingLinkedOpensTheSettings)
{
    CreateProgramWindow(true);
    OpenAsAdministrator(MakeDatabase("home.kbf"));
    bool shown = false;
    hooks::AnswerModal([&](TForm& f) {
        shown = dynamic_cast<TFormApplicationSettings*>(&f) != nullptr;
        auto& settings = dynamic_cast<TFormApplicationSettings&>(f);
        EXPECT_TRUE(settings.CBAutoSync->Enabled()) << "linked through the window's channel";
        // Cancel closes the settings without changing anything, so the test only checks that they
        // opened.
        f.SetModalResult(mrCancel);
    });
    form->BtSynchronize->Click();
    EXPECT_TRUE(shown);
}

TEST_F(ProgramDialogs, RegisterDatesFollowTheDateFormat)
{
    // The file given as an argument makes Start open it and ask for the login answered just below.
    parts.arguments = {MakeDatabase("home.kbf")};
    AnswerLogin(0, u"");
    CreateProgramWindow(true);
    Start();
    GetDatabase().BeginUndoStep(kelbo::ukAdd);
    AddTransaction(GetDatabase(), u"Lunch"); // today, 15 March 2024
    form->BtTransactions->Click();
    hooks::DrainMessages();
    ASSERT_NE(RegisterDate(u"Lunch"), u"<not shown>");
    // This first proves the default format differs from the one set below, so the later match can
    // only come from the settings dialog.
    EXPECT_NE(RegisterDate(u"Lunch"), u"2024-03-15");

    hooks::AnswerModal([](TForm& f) {
        dynamic_cast<TFormApplicationSettings&>(f).CBDateFormat->SetText(u"yyyy-MM-dd");
        f.SetModalResult(mrOk);
    });
    form->BtSettings->Click();
    hooks::DrainMessages();
    EXPECT_EQ(RegisterDate(u"Lunch"), u"2024-03-15");
}

TEST_F(ProgramDialogs, ExportAsksBeforeReplacingTheFileItsExtensionNames)
{
    CreateProgramWindow(true);
    OpenAsAdministrator(MakeDatabase("home.kbf", u"", {}, 2));
    dir.Write("report.qif", "earlier export");
    const std::u16string question = Path("report.qif") + u"\nThe file already exists. Replace it?";
    // No is tried first so that the earlier export is still in place when Yes is tried on the same
    // file.
    for (int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        // "report" under the QIF type: the save dialog saw no file of that name.
        hooks::AnswerFileDialog(Path("report"), 1);
        hooks::AnswerMessage(answer);
        bool exported = false;
        if (answer == mrYes) {
            hooks::AnswerModal([&](TForm& f) {
                exported = true;
                dynamic_cast<TFormExportToQIF&>(f).BtOK->Click();
            });
            hooks::AnswerMessage(mrNo); // no folder to show
        }
        // The message count is taken before the click, so the question must be the first message
        // the export shows.
        const size_t shown = MessageCount();
        form->BtExport->Click();
        ASSERT_GT(MessageCount(), shown);
        EXPECT_EQ(hooks::ShownMessages()[shown].Text, question);
        EXPECT_EQ(exported, answer == mrYes);
        const std::string text = dir.Read("report.qif");
        if (answer == mrNo)
            EXPECT_EQ(text, "earlier export");
        else
            EXPECT_EQ(text.rfind("!Type:", 0), 0u) << text;
    }
    // No file was written under the bare name the dialog returned.
    EXPECT_FALSE(std::filesystem::exists(dir / "report"));
}

// File > Import with the QIF filter: a bank's table (lines of its own before it,
// so no delimiter splits it evenly) opens the text import with its rows, a
// delimited file whose descriptions hold inch marks the CSV import, and a QIF file
// after a title line of another program the QIF import.
TEST_F(ProgramDialogs, ImportUnderTheQifFilterFollowsTheContent)
{
    CreateProgramWindow(true);
    OpenAsAdministrator(MakeDatabase("home.kbf", u"", {}, 2));
    dir.Write("statement.qif", "Account statement\r\nAccount;12345\r\nPeriod;01.03.2024 - 31.03.2024\r\n\r\n"
                               "Date;Text;Amount\r\n05.03.2024;Shop;-7,80\r\n06.03.2024;Salary;889,81\r\n");
    dir.Write("inches.qif", "Date,Text,Amount\r\n01.03.2024,TV 55\" SAMSUNG,-499.00\r\n02.03.2024,Rent,-700.00\r\n"
                            "03.03.2024,SIGN 2\",-12.00\r\n");
    dir.Write("titled.qif", "Export of my account\r\n!Type:Bank\r\nD05/03/24\r\nT-1.00\r\nPShop\r\n^\r\n");
    struct Case {
        const char* file;
        std::u16string caption;
        size_t rows; // of the grid, or of the preview
        std::u16string field; // the second field of the second row of a CSV file
    };
    const Case cases[] = {
        {"statement.qif", u"Import from text file", 6, u""},
        {"inches.qif", u"Import from csv file", 4, u"TV 55\" SAMSUNG"},
        {"titled.qif", u"Import from QIF", 1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::u16string caption, field;
        size_t rows = 0;
        // Index 2 picks the QIF filter, so the dialog that opens follows the content alone.
        hooks::AnswerFileDialog(Path(c.file), 2);
        hooks::AnswerModal([&](TForm& f) {
            caption = f.Caption();
            if (auto* csv = dynamic_cast<TFormImportFromCSV*>(&f)) {
                rows = csv->PreviewRows().size();
                // The field is read only for cases that expect one and only when the second row
                // has a second field, so a short preview leaves it empty and fails the comparison
                // rather than going out of range.
                if (!c.field.empty() && rows > 1 && csv->PreviewRows()[1].size() > 1)
                    field = csv->PreviewRows()[1][1];
                f.SetModalResult(mrCancel);
                return;
            }
            auto* qif = dynamic_cast<TFormImportFromQIF*>(&f);
            if (!qif) {
                f.SetModalResult(mrCancel);
                return;
            }
            // Clicking OK on the QIF form opens a preview and then another dialog; both answers
            // are queued first so that each is cancelled and nothing is imported.
            hooks::AnswerModal([&](TForm& preview) {
                if (auto* p = dynamic_cast<TFormImportPreview*>(&preview))
                    rows = p->RowCount();
                preview.SetModalResult(mrCancel);
            });
            hooks::AnswerModal([](TForm& again) { again.SetModalResult(mrCancel); });
            qif->BtOK->Click();
        });
        const size_t messages = MessageCount();
        form->BtImport->Click();
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(field, c.field);
        // Each file picks a dialog without any message being shown, such as an error about the
        // file's format.
        EXPECT_EQ(MessageCount(), messages);
    }
}

} // namespace
