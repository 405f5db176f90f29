// The QIF and CSV export dialogs: the files are the engine's for the same choices,
// the choices and columns are kept, the folder opens on Yes, and a file that cannot
// be written is told with its path and the reason.
#include "tests/exchange/dialogs/DialogsFixture.h"

#include "exchange/formats/CsvWriter.h"
#include "exchange/formats/QifWriter.h"
#include "listview/ColumnsForm.h"
#include "platform/rtl/Utf.h"
#include "services/DatabaseFiles.h"

#include <fstream>
#include <iterator>

using namespace vcl;
using namespace dialogs_test;

namespace {

// Reads the whole file as raw bytes, keeping the "\r\n" line ends the QIF checks look for, so two
// exports can be compared byte for byte.
std::string ReadAll(const std::u16string& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExportDialogs : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        // Reads back the cash account that the fixture stored and edits a copy. Its texts are
        // loaded before it is stored again under an edit step.
        kelbo::TAccount a = *static_cast<const kelbo::TAccount*>(db->FindEntry(cash, kelbo::kPartDirectories));
        a.LoadTexts(*db);
        // 100 is the start of the opening-balance arithmetic in the QIF test: 100 minus the 10 of
        // 28 January gives the 90 expected there.
        a.initialBalance = 100;
        db->BeginUndoStep(kelbo::ukEdit);
        std::unique_ptr<kelbo::TBaseEntry> changed = std::make_unique<kelbo::TAccount>(a);
        db->StoreEntry(changed, kelbo::CurrentStamp());
        food = Entry(u"Food", kelbo::dkExpense);
        // Dated before the period, so it only lowers the cash opening balance and is never a row
        // of its own.
        StoreTransaction(cash, 0, 10, ADate::FromYmd(2024, 1, 28), u"Before the period", 0, food);
        StoreTransaction(cash, 0, 30, ADate::FromYmd(2024, 2, 1), u"On the first day", 0, food);
        // A transfer touches both accounts, so the account tests use the two rows below and the
        // first-day row, each of which belongs to one account only.
        StoreTransaction(cash, bank, 5, ADate::FromYmd(2024, 2, 10), u"To the bank");
        // With no source account this is income into the bank alone; it marks a bank-only export.
        StoreTransaction(0, bank, 7, ADate::FromYmd(2024, 2, 11), u"Interest");
        db->PeriodFrom = ADate::FromYmd(2024, 2, 1);
        db->PeriodTo = ADate::FromYmd(2024, 2, 31);
        opened.clear();
        // Records each target instead of opening it and reports success, so a Yes to the success
        // question can be checked without a real window.
        SetDocumentOpener([this](const std::u16string& target) {
            opened.push_back(target);
            return true;
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it is dropped before the fixture is torn down.
        SetDocumentOpener(nullptr);
        DialogsTest::TearDown();
    }
    uint64_t food = 0;
    std::vector<std::u16string> opened;
};

} // namespace

TEST_F(ExportDialogs, QifFileIsTheEnginesAndTheChoicesAreKept)
{
    const std::u16string path = (dir / "cash.qif").u16string();
    TObjectPtr<TFormExportToQIF> dialog(new TFormExportToQIF(owner));
    hooks::AnswerModal([&](TForm& f) {
        auto& d = dynamic_cast<TFormExportToQIF&>(f);
        // The caption shows the fixed clock's month (15 March 2024), not the database period,
        // which is February.
        EXPECT_EQ(d.BtTimeRange->Caption(), u"March 2024");
        EXPECT_EQ(d.CBEncoding->ItemIndex(), 3) << "the save dialog's encoding";
        EXPECT_FALSE(d.CBExportCategories->Checked());
        EXPECT_TRUE(d.CBExportTransactions->Checked());
        // With categories off as well, nothing is left to export, so OK must be disabled until a
        // box is ticked again.
        d.CBExportTransactions->SetChecked(false);
        EXPECT_FALSE(d.BtOK->Enabled()) << "nothing to export";
        d.CBExportTransactions->SetChecked(true);
        d.CBExportCategories->SetChecked(true);
        EXPECT_TRUE(d.BtOK->Enabled());
        // The QIF list has no "<all>" item, so the position among the offered accounts is the item
        // index as it stands; the CSV dialog needs +1.
        d.CBAccounts->SetItemIndex(AccountIndex(cash));
        d.CBDateFormat->SetText(u"dd.MM.yyyy");
        d.CBCheckNum->SetItemIndex(1);
        // The later date is passed first; the reference below expects the range 1 to 20 February
        // all the same.
        d.ShowTimeRange(ADate::FromYmd(2024, 2, 20).ToDateTime(), ADate::FromYmd(2024, 2, 1).ToDateTime());
        d.BtOK->Click();
    });
    // Queues Yes for the success question, which leads to the opener being called with the file's
    // folder.
    hooks::AnswerMessage(mrYes);
    EXPECT_TRUE(dialog->Execute(path, 3, 0));
    EXPECT_EQ(hooks::ShownMessages().back().Text, u"Export successful. Show file location?");
    EXPECT_EQ(opened, (std::vector<std::u16string>{dir.Text()}));

    // The engine with the same choices.
    ExportUtils::TQifExport options;
    options.dateFormat = u"dd.MM.yyyy";
    options.firstDay = ADate::FromYmd(2024, 2, 1);
    options.lastDay = ADate::FromYmd(2024, 2, 20);
    options.accountId = cash;
    options.checkNumberSource = 1;
    options.exportCategories = true;
    options.exportTransactions = true;
    // Cash before 1 February is 100 − 10 = 90; counting the 30 of the first day as well would give
    // 60.
    options.openingBalance = ExportUtils::QifOpeningBalance(*db, cash, options.firstDay);
    kelbo::TTransactions rows;
    ExportUtils::QueryQifExportRows(*db, cash, options.firstDay, options.lastDay, rows);
    const std::u16string reference = (dir / "reference.qif").u16string();
    ASSERT_TRUE(ExportUtils::WriteQifFile(*db, reference, ExportUtils::eeUtf8, rows, options));
    const std::string written = ReadAll(path);
    // Byte equality ties the dialog's file to the engine's output for the same options.
    EXPECT_EQ(written, ReadAll(reference));
    // The opening balance is the day before's: the first day's 30 is a record of
    // its own and is not counted twice.
    EXPECT_NE(written.find("D01.03.2024\r\nT90.00\r\nPOpening balance"), std::string::npos) << written;
    EXPECT_NE(written.find("MOn the first day"), std::string::npos);

    Settings::CSettingsStorage& settings = GetSettingsStorage();
    EXPECT_EQ(settings.ReadString(u"QIFExport", u"DateFormat", u""), u"dd.MM.yyyy");
    EXPECT_EQ(settings.ReadInteger(u"QIFExport", u"CheckNumType", -1), 1);
    EXPECT_EQ(settings.ReadInteger(u"QIFExport", u"ExportCategories", -1), 1);
    EXPECT_EQ(settings.ReadInteger(u"QIFExport", u"ExportTransactions", -1), 1);

    // The next opening starts from the kept choices; a stored 7 selects the last
    // source, an encoding index of 9 "UTF-8".
    settings.WriteInteger(u"QIFExport", u"CheckNumType", 7);
    TObjectPtr<TFormExportToQIF> again(new TFormExportToQIF(owner));
    hooks::AnswerModal([](TForm& f) {
        auto& d = dynamic_cast<TFormExportToQIF&>(f);
        EXPECT_EQ(d.CBDateFormat->Text(), u"dd.MM.yyyy");
        // The example is the fixed clock's date, 15 March 2024, in the kept format.
        EXPECT_EQ(d.LbDateFormatExample->Caption(), u"15.03.2024");
        EXPECT_EQ(d.CBCheckNum->ItemIndex(), 2);
        EXPECT_EQ(d.CBEncoding->ItemIndex(), 3);
        EXPECT_TRUE(d.CBExportCategories->Checked());
        f.SetModalResult(mrCancel);
    });
    // Cancelled before any writing, so Execute reports false and no file appears at the path.
    EXPECT_FALSE(again->Execute((dir / "not-written.qif").u16string(), 9, 0));
    EXPECT_FALSE(std::filesystem::exists(dir / "not-written.qif"));
}

TEST_F(ExportDialogs, CsvFileIsTheEnginesWithTheChosenColumns)
{
    const std::u16string path = (dir / "all.txt").u16string();
    TObjectPtr<TFormExportToCSV> dialog(new TFormExportToCSV(owner));
    hooks::AnswerModal([&](TForm& f) {
        auto& d = dynamic_cast<TFormExportToCSV&>(f);
        EXPECT_EQ(d.Caption(), u"Export to text file");
        EXPECT_EQ(d.CBAccounts->ItemIndex(), 0) << "all accounts";
        EXPECT_TRUE(d.CBDelimiter->Visible());
        EXPECT_EQ(d.CBDelimiter->Text(), u"TAB");
        // Without a saved layout: every available column, Name, Date, Amount,
        // Category, Family member, Payee, Project and Tags ticked.
        ASSERT_EQ(d.ColumnsFrame1->ColumnsList->Items().Count(), 31);
        EXPECT_EQ(d.ColumnsFrame1->ColumnsList->Items()[0], u"Name");
        std::vector<int> ticked;
        for (int i = 0; i < d.ColumnsFrame1->ColumnsList->Items().Count(); ++i)
            if (d.ColumnsFrame1->ColumnsList->Checked(i))
                ticked.push_back(d.ColumnsFrame1->Columns()[static_cast<size_t>(i)].Id);
        // Id 1 is the only one of the first nine that is not ticked by default.
        EXPECT_EQ(ticked, (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 8}));
        // Project off, Date first.
        d.ColumnsFrame1->ColumnsList->SetChecked(7, false);
        d.ColumnsFrame1->ColumnsList->SetItemIndex(2);
        d.ColumnsFrame1->BtColumnTopClick(nullptr);
        d.CBDateFormat->SetText(u"yyyy-mm-dd");
        d.CBDecimalSeparator->SetText(u",");
        d.BtOK->Click();
    });
    hooks::AnswerMessage(mrNo);
    EXPECT_TRUE(dialog->Execute(path, 1, 1, 0));
    EXPECT_TRUE(opened.empty()) << "No: nothing opened";

    std::vector<Settings::TColumn> layout, columns;
    // Rebuilds the layout the dialog saved and keeps only the visible columns, each with the title
    // the writer needs, in saved order.
    GetSettingsStorage().ReadColumns(u"CSV_Export", layout, 34);
    for (Settings::TColumn& c : layout)
        if (c.Visible) {
            c.Caption = ExportUtils::ExportColumnTitle(*db, static_cast<uint32_t>(c.Id));
            columns.push_back(c);
        }
    std::vector<int> ids;
    for (const Settings::TColumn& c : columns)
        ids.push_back(c.Id);
    EXPECT_EQ(ids, (std::vector<int>{2, 0, 3, 4, 5, 6, 8}));
    kelbo::TTransactions rows;
    // The same rows the dialog exports for "<all>": every account, in the default currency, over
    // the database period.
    db->QueryTransactions(rows, db->DefaultCurrencyId, db->PeriodFrom, db->PeriodTo, {}, {}, {}, {}, {}, {}, 0, 0, 0,
                          0, 0, 0, 0);
    ExportUtils::CsvExportRequest request;
    request.FileName = (dir / "reference.txt").u16string();
    // The dialog's text-file export must match these bytes, so it was written as UTF-16LE with a
    // tab delimiter.
    request.Encoding = ExportUtils::eeUtf16Le;
    request.DateFormat = u"yyyy-mm-dd";
    request.DecimalSeparator = u',';
    request.Delimiter = u'\t';
    request.Transactions = &rows;
    request.Columns = &columns;
    ASSERT_TRUE(ExportUtils::WriteCsvFile(*db, request));
    EXPECT_EQ(ReadAll(path), ReadAll(request.FileName));
    EXPECT_EQ(GetSettingsStorage().ReadString(u"CSVExport", u"DateFormat", u""), u"yyyy-mm-dd");

    // A CSV export always uses ";" and keeps it for the next text export.
    TObjectPtr<TFormExportToCSV> csv(new TFormExportToCSV(owner));
    hooks::AnswerModal([&](TForm& f) {
        auto& d = dynamic_cast<TFormExportToCSV&>(f);
        EXPECT_FALSE(d.CBDelimiter->Visible());
        // Item 0 of the CSV list is "<all>", so each account sits one place after its position
        // among the offered accounts.
        d.CBAccounts->SetItemIndex(AccountIndex(bank) + 1);
        d.BtOK->Click();
    });
    hooks::AnswerMessage(mrNo);
    EXPECT_TRUE(csv->Execute((dir / "bank.csv").u16string(), 0, 3, 0));
    EXPECT_EQ(GetSettingsStorage().ReadString(u"CSVExport", u"Delimiter", u""), u";");
    const std::string bankFile = ReadAll((dir / "bank.csv").u16string());
    EXPECT_NE(bankFile.find("Interest"), std::string::npos);
    // "Interest" is bank-only and the first-day row is cash-only, so both checks together prove a
    // single-account export.
    EXPECT_EQ(bankFile.find("On the first day"), std::string::npos) << "one account only";
}

TEST_F(ExportDialogs, AFileThatCannotBeWrittenIsToldInOneBox)
{
    // The folder is never created, so opening the file for writing fails for both formats.
    const std::u16string qif = (dir / "no-such-folder" / "cash.qif").u16string();
    const std::u16string csv = (dir / "no-such-folder" / "all.csv").u16string();
    TObjectPtr<TFormExportToQIF> q(new TFormExportToQIF(owner));
    hooks::AnswerModal([](TForm& f) { dynamic_cast<TFormExportToQIF&>(f).BtOK->Click(); });
    hooks::AnswerMessage(mrOk);
    EXPECT_FALSE(q->Execute(qif, 0, 0));
    std::u16string text = hooks::ShownMessages().back().Text;
    // rfind with position 0 only matches at the start, making this a starts-with test on the path
    // and the blank line.
    EXPECT_EQ(text.rfind(u"Can't open file: " + qif + u"\n\n", 0), 0u) << rtl::ToUtf8(text);
    EXPECT_GT(text.size(), (u"Can't open file: " + qif + u"\n\n").size()) << "the writer's reason follows";

    TObjectPtr<TFormExportToCSV> c(new TFormExportToCSV(owner));
    hooks::AnswerModal([](TForm& f) { dynamic_cast<TFormExportToCSV&>(f).BtOK->Click(); });
    hooks::AnswerMessage(mrOk);
    EXPECT_FALSE(c->Execute(csv, 0, 0, 0));
    text = hooks::ShownMessages().back().Text;
    EXPECT_EQ(text.rfind(u"Can't open file: " + csv + u"\n\n", 0), 0u) << rtl::ToUtf8(text);
    // Exactly two boxes in the whole test: one error per failed attempt and no success question
    // after either.
    EXPECT_EQ(hooks::ShownMessages().size(), 2u) << "one box each";
    EXPECT_TRUE(opened.empty());
}

// The account lists of the QIF and CSV export dialogs draw their items themselves;
// the items carry the accounts' names (the CSV dialog's first, all accounts, its
// caption "<all>"), so letters typed into a list pick an account as in every desktop list.
// On the desktop, with real keys; OK exports the account picked.
TEST_F(ExportDialogs, OnTheDesktopTypedLettersPickTheAccount)
{
    std::vector<std::u16string> offered;
    for (const kelbo::TAccount& a : ExportUtils::ImportAccounts(*db))
        offered.push_back(a.name);
    std::vector<std::u16string> offeredWithAll{u"<all>"};
    offeredWithAll.insert(offeredWithAll.end(), offered.begin(), offered.end());
    // Which file is expected. The first-day row appears unless only the bank was exported, and
    // "Interest" appears unless only cash was.
    enum Exported { kCash, kBank, kAll };
    const struct {
        const char* what;
        bool csv; // else QIF
        std::vector<std::u16string> typed; // a pause before each text
        Exported exported;
    } cases[] = {
        {"QIF: B", false, {u"B"}, kBank},
        {"QIF: ca, lower case", false, {u"ca"}, kCash},
        {"CSV: B", true, {u"B"}, kBank},
        {"CSV: ca", true, {u"ca"}, kCash},
        {"CSV: B, a pause, <: all accounts", true, {u"B", u"<"}, kAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = (dir / (c.csv ? "out.csv" : "out.qif")).u16string();
        // Removing the file first ensures the checks read this case's output and not the previous
        // case's.
        std::filesystem::remove(std::filesystem::path(path));
        std::vector<std::u16string> items;
        hooks::AnswerModal([&](TForm& f) {
            TComboBox& list = c.csv ? *dynamic_cast<TFormExportToCSV&>(f).CBAccounts
                                    : *dynamic_cast<TFormExportToQIF&>(f).CBAccounts;
            // The items are read before typing. For the last case the test expects that, after the
            // pause, "<" selects the "<all>" item even though "B" was typed before it.
            items = TypeIntoList(f, list, c.typed);
            (c.csv ? dynamic_cast<TFormExportToCSV&>(f).BtOK : dynamic_cast<TFormExportToQIF&>(f).BtOK)->Click();
        });
        hooks::AnswerMessage(mrNo);
        if (c.csv) {
            TObjectPtr<TFormExportToCSV> dialog(new TFormExportToCSV(owner));
            EXPECT_TRUE(dialog->Execute(path, 0, 3, 0));
        } else {
            TObjectPtr<TFormExportToQIF> dialog(new TFormExportToQIF(owner));
            EXPECT_TRUE(dialog->Execute(path, 3, 0));
        }
        // The QIF list offers only the accounts; the CSV list puts "<all>" in front of them.
        EXPECT_EQ(items, c.csv ? offeredWithAll : offered) << "the items carry the accounts' names";
        const std::string written = ReadAll(path);
        // Traced for kAll: both lines hold, since neither text is from an account-only export.
        EXPECT_EQ(written.find("On the first day") != std::string::npos, c.exported != kBank) << written;
        EXPECT_EQ(written.find("Interest") != std::string::npos, c.exported != kCash) << written;
        // The next case starts from fresh hooks, so no queued answer or shown message carries
        // over.
        hooks::ResetHooks();
    }
}
