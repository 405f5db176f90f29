// Every import and export dialog rendered to a picture, the preview with a
// duplicate unticked and a line the reader could not take as written.
#include "tests/exchange/dialogs/DialogsFixture.h"

#include "listview/ColumnsForm.h"

using namespace vcl;
using namespace dialogs_test;

namespace {

// Adds nothing to DialogsTest; the owner, the cash account, the temporary folder and the answering
// helpers these tests use all come from it.
class RenderDialogs : public DialogsTest {};

// Semicolon-delimited text with CRLF line ends, a header row and three rows, which is why the CSV
// dialog's delimiter is set to ";" before it is pictured.
const char kCsv[] = "Date;Description;Amount;Category;Payee\r\n"
                    "05.03.2024;Bakery;-4.50;Food:Bread;Corner Bakery\r\n"
                    "06.03.2024;Salary;2500.00;Income;Employer Ltd\r\n"
                    "07.03.2024;Fuel;-61.20;Car:Fuel;Station 24\r\n";

} // namespace

TEST_F(RenderDialogs, ImportDialogsAndThePreview)
{
    // Stores a Bakery transaction on cash naming the Food category and the Corner Bakery payee, so
    // the first QIF record has a stored counterpart with the same payee, memo and category when
    // the preview is built.
    const uint64_t food = Entry(u"Food", kelbo::dkExpense);
    const uint64_t bakery = Entry(u"Corner Bakery", kelbo::dkPayees);
    StoreTransaction(cash, 0, 4.50, ADate::FromYmd(2024, 2, 5), u"Bakery", bakery, food);
    // Four records: the second amount carries a thousands separator, the third has the date
    // 31.31.2024 that dd.MM.yyyy cannot read, and the fourth names a bracketed account as its
    // category.
    const std::u16string qif =
        WriteFile("bank.qif", "!Type:Bank\r\nD05.03.2024\r\nT-4.50\r\nPCorner Bakery\r\nMBakery\r\nLFood\r\n^\r\n"
                              "D06.03.2024\r\nT2,500.00\r\nPEmployer Ltd\r\nMSalary\r\nLIncome\r\n^\r\n"
                              "D31.31.2024\r\nT-61.20\r\nPStation 24\r\nMFuel\r\nLCar:Fuel\r\nCX\r\n^\r\n"
                              "D08.03.2024\r\nT-100.00\r\nMTo savings\r\nL[Bank]\r\n^\r\n");
    {
        TObjectPtr<TFormImportFromQIF> dialog(new TFormImportFromQIF(owner));
        // Two answers are queued: the first fills and pictures the import dialog, the second
        // pictures the preview that dialog opens and rejects it.
        AnswerImport<TFormImportFromQIF>(
            [&](TFormImportFromQIF& d) {
                d.CBDateFormat->SetText(u"dd.MM.yyyy");
                // The change handler is called by hand after SetText, so the dialog works with the
                // new format before it is pictured.
                d.CBDateFormatChange();
                d.CBAccounts->SetItemIndex(AccountIndex(cash));
                EXPECT_TRUE(hooks::RenderToPng(d, UiTest::PicturePath("import-qif.png")));
            },
            [&](TFormImportPreview& p) {
                p.SetBounds(p.Left(), p.Top(), 1100, 420);
                EXPECT_TRUE(hooks::RenderToPng(p, UiTest::PicturePath("import-preview.png")));
                // Rejecting the preview leaves the import dialog open, so AnswerCancel below is
                // what closes it and makes Execute return false.
                Reject(p);
            });
        AnswerCancel();
        EXPECT_FALSE(dialog->Execute(qif, 0));
    }
    {
        TObjectPtr<TFormImportFromOFX> dialog(new TFormImportFromOFX(owner));
        hooks::AnswerModal([](TForm& f) {
            EXPECT_TRUE(hooks::RenderToPng(f, UiTest::PicturePath("import-ofx.png")));
            f.SetModalResult(mrCancel);
        });
        // The OFX file is empty because the dialog is cancelled before anything is imported; only
        // its picture matters.
        EXPECT_FALSE(dialog->Execute(WriteFile("empty.ofx", "<OFX></OFX>"), 0));
    }
    {
        TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
        hooks::AnswerModal([](TForm& f) {
            // dynamic_cast to a reference throws std::bad_cast if the modal form is not the CSV
            // dialog, which fails the test.
            auto& d = dynamic_cast<TFormImportFromCSV&>(f);
            d.CBDelimiter->SetText(u";");
            d.CBDelimiterChange();
            EXPECT_TRUE(hooks::RenderToPng(f, UiTest::PicturePath("import-csv.png")));
            f.SetModalResult(mrCancel);
        });
        EXPECT_FALSE(dialog->Execute(WriteFile("bank.csv", kCsv), 0, 0));
    }
}

TEST_F(RenderDialogs, ExportDialogs)
{
    {
        // Each export dialog is pictured and cancelled, so Execute returns false.
        TObjectPtr<TFormExportToQIF> dialog(new TFormExportToQIF(owner));
        hooks::AnswerModal([](TForm& f) {
            EXPECT_TRUE(hooks::RenderToPng(f, UiTest::PicturePath("export-qif.png")));
            f.SetModalResult(mrCancel);
        });
        EXPECT_FALSE(dialog->Execute((dir / "out.qif").u16string(), 3, 0));
    }
    {
        TObjectPtr<TFormExportToCSV> dialog(new TFormExportToCSV(owner));
        hooks::AnswerModal([](TForm& f) {
            EXPECT_TRUE(hooks::RenderToPng(f, UiTest::PicturePath("export-csv.png")));
            f.SetModalResult(mrCancel);
        });
        EXPECT_FALSE(dialog->Execute((dir / "out.txt").u16string(), 1, 0, 0));
    }
}
