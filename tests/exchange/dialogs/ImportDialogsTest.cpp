// The OFX, QIF and CSV import dialogs driven as the user does: options, OK, the
// preview's answer, and what ends up in the database and the settings.
#include "tests/exchange/dialogs/DialogsFixture.h"

#include "platform/rtl/MainQueue.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/TextCodec.h"
#include "platform/rtl/Utf.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/support/IdLanes.h"

using namespace vcl;
using namespace dialogs_test;
using testing_support::UiTest;

namespace {

const char kOfx[] = "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\r\n"
                    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240305<TRNAMT>-42.10<FITID>A1<CHECKNUM>101"
                    "<NAME>Shop:Branch<MEMO>Groceries</STMTTRN>\r\n"
                    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240306<TRNAMT>15<FITID>A2<NAME>Employer"
                    "<MEMO>Salary</STMTTRN>\r\n"
                    "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";

class ImportDialogs : public DialogsTest {
protected:
    Settings::CSettingsStorage& Settings() { return GetSettingsStorage(); }
    // The CSV dialog's default profile: ";" between fields, days as dd.MM.yyyy, the
    // table from the first row on, its columns of the given kinds.
    void UseCsvProfile(const std::vector<int32_t>& columns)
    {
        const std::u16string profile = u"CSVImportProfile_Default";
        Settings().WriteString(profile, u"DateFormat", u"dd.MM.yyyy");
        Settings().WriteString(profile, u"Delimiter", u";");
        Settings().WriteInteger(profile, u"FirstRow", 1);
        for (size_t k = 0; k < columns.size(); ++k)
            Settings().WriteInteger(profile, u"ColType_" + rtl::IntToText(static_cast<int>(k)), columns[k]);
    }
    enum TFileKind { kCsvFile, kQifFile, kOfxFile };
    // Opens the file in the dialog of its kind with the decimal mark (a QIF file's
    // days as dd.MM.yyyy), presses OK, hands the preview to `look`, which answers it,
    // and closes the dialog if it is still open; true when an import was committed.
    bool ImportAtMark(TFileKind kind, const std::u16string& path, const std::u16string& mark,
                      const std::function<void(TFormImportPreview&)>& look)
    {
        if (kind == kCsvFile) {
            TObjectPtr<TFormImportFromCSV> d(new TFormImportFromCSV(owner));
            AnswerImport<TFormImportFromCSV>([&](TFormImportFromCSV& f) { f.CBDecimalSeparator->SetText(mark); },
                                             look);
            AnswerCancel();
            return d->Execute(path, 0, 0);
        }
        if (kind == kQifFile) {
            TObjectPtr<TFormImportFromQIF> d(new TFormImportFromQIF(owner));
            AnswerImport<TFormImportFromQIF>(
                [&](TFormImportFromQIF& f) {
                    f.CBDateFormat->SetText(u"dd.MM.yyyy");
                    f.CBDecimalSeparator->SetText(mark);
                },
                look);
            AnswerCancel();
            return d->Execute(path, 0);
        }
        TObjectPtr<TFormImportFromOFX> d(new TFormImportFromOFX(owner));
        AnswerImport<TFormImportFromOFX>([&](TFormImportFromOFX& f) { f.CBDecimalSeparator->SetText(mark); }, look);
        AnswerCancel();
        return d->Execute(path, 0);
    }
    // What an import's preview showed: each row's tick, day and amount (negative
    // when it leaves the account), and the problem lines listed above the rows.
    struct TShown {
        std::vector<int> kept;
        std::vector<double> days, amounts;
        std::vector<std::u16string> listed;
        // The problem lines that say a row (or every row) gives no date, or no amount.
        std::vector<std::u16string> Naming(const std::u16string& what) const
        {
            std::vector<std::u16string> lines;
            for (const std::u16string& line : listed)
                if (line.find(u"gives no " + what) != std::u16string::npos ||
                    line.find(u"read as the " + what) != std::u16string::npos)
                    lines.push_back(line);
            return lines;
        }
    };
    // Opens the file as ImportAtMark does (a CSV file with the columns given, when
    // given) and rejects the preview, noting what it showed.
    TShown ShownAtMark(TFileKind kind, const std::u16string& path, const std::u16string& mark,
                       const std::vector<int32_t>& columns = {})
    {
        if (!columns.empty())
            UseCsvProfile(columns);
        TShown shown;
        EXPECT_FALSE(ImportAtMark(kind, path, mark, [&](TFormImportPreview& p) {
            for (size_t r = 0; r < p.RowCount(); ++r) {
                const TTransaction& t = p.Row(r);
                shown.kept.push_back(t.importKeep);
                shown.days.push_back(t.date.ToDateTime());
                shown.amounts.push_back(t.sourceAccountId ? -t.sourceAmount : t.targetAmount);
            }
            for (int i = 0; i < p.ProblemsList->Items().Count(); ++i)
                shown.listed.push_back(p.ProblemsList->Items()[i]);
            Reject(p);
        }));
        return shown;
    }
    // A file opened in its dialog, and what its preview should show of a missing
    // date (the rows' days) or amount (their amounts).
    struct TStandInCase {
        std::string name;
        TFileKind kind;
        std::vector<int32_t> columns; // of a CSV file
        std::u16string path;
        std::u16string mark;
        std::vector<int> kept;
        std::vector<double> values;        // the days or the amounts
        std::vector<std::u16string> named; // problems that name what is missing
    };
    void ExpectStandIns(const std::vector<TStandInCase>& cases, const std::u16string& what)
    {
        for (const TStandInCase& c : cases) {
            SCOPED_TRACE(c.name);
            const TShown shown = ShownAtMark(c.kind, c.path, c.mark, c.columns);
            EXPECT_EQ(shown.kept, c.kept);
            EXPECT_EQ(what == u"date" ? shown.days : shown.amounts, c.values);
            EXPECT_EQ(shown.Naming(what), c.named);
        }
    }
};

} // namespace

TEST_F(ImportDialogs, OfxRoutingsAndAccountsAsChosen)
{
    const std::u16string path = WriteFile("statement.ofx", kOfx);
    db->SetStringProperty(0, u"Bank id");
    db->SetStringProperty(2, u"Cheque");
    struct Case {
        const char* name;
        int memo, id, check, payee;
        std::u16string description, comment, custom1, custom2, payeePath;
    };
    const Case cases[] = {
        {"defaults", 3, 1, 2, 5, u"Groceries", u"", u"A1", u"101", u"Shop:Branch"},
        {"memo and payee both to the description: the payee wins", 3, 1, 2, 3, u"Shop:Branch", u"", u"A1", u"101",
         u""},
        {"the check number after the memo in the comment", 4, 0, 4, 0, u"", u"101", u"", u"", u""},
        {"the transaction id to the second field, the memo nowhere", 0, 2, 0, 1, u"", u"", u"Shop:Branch", u"A1",
         u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObjectPtr<TFormImportFromOFX> dialog(new TFormImportFromOFX(owner));
        TTransaction first, second;
        std::u16string payeePath;
        AnswerImport<TFormImportFromOFX>(
            [&](TFormImportFromOFX& d) {
                d.CBAccounts->SetItemIndex(AccountIndex(bank));
                d.CBMemo->SetItemIndex(c.memo);
                d.CBTransactionID->SetItemIndex(c.id);
                d.CBCheckNum->SetItemIndex(c.check);
                d.CBPayee->SetItemIndex(c.payee);
            },
            [&](TFormImportPreview& p) {
                ASSERT_EQ(p.RowCount(), 2u);
                first = p.Row(0);
                second = p.Row(1);
                // A payee that is not stored yet waits for the commit.
                const std::u16string* pending = dialog->NewEntries()->PathOf(first.tags.payeeId);
                payeePath = pending ? *pending : db->GetCategoryPath(first.tags.payeeId, u":");
                Reject(p);
            });
        AnswerCancel();
        EXPECT_FALSE(dialog->Execute(path, 0));
        EXPECT_EQ(first.description, c.description);
        EXPECT_EQ(first.comment, c.comment);
        EXPECT_EQ(first.customText1, c.custom1);
        EXPECT_EQ(first.customText3, c.custom2);
        EXPECT_EQ(payeePath, c.payeePath);
        // TRNAMT -42.10 leaves the chosen account, 15 arrives in it; cleared, the
        // time at which the candidates were built.
        EXPECT_EQ(first.sourceAccountId, bank);
        EXPECT_EQ(first.targetAccountId, 0u);
        EXPECT_NEAR(first.sourceAmount, 42.10, 1e-9);
        EXPECT_EQ(second.targetAccountId, bank);
        EXPECT_NEAR(second.targetAmount, 15, 1e-9);
        EXPECT_EQ(first.status, kelbo::tsCleared);
        EXPECT_EQ(first.timeOfDay, 10u * 3600 * 1000);
        EXPECT_EQ(first.date, ADate::FromYmd(2024, 2, 5));
        // The rejected attempt took its payees with it.
        EXPECT_EQ(EntryNamed(u"Branch", kelbo::dkPayees), 0u);
        EXPECT_TRUE(Transactions().empty());
    }
}

TEST_F(ImportDialogs, OfxSettingsAreClampedAndWrittenOnlyWhenAccepted)
{
    const std::u16string path = WriteFile("statement.ofx", kOfx);
    Settings().WriteInteger(u"OFXImport", u"Memo", 9);
    Settings().WriteInteger(u"OFXImport", u"TransactionID", -1);
    Settings().WriteInteger(u"OFXImport", u"CheckNumType", 7);
    Settings().WriteInteger(u"OFXImport", u"PayeeType", -3);
    Settings().WriteInteger(u"OFXImport", u"Encoding", 12);
    Settings().WriteInteger(u"OFXImport", u"DetectDuplicates", 2);
    Settings().WriteString(u"OFXImport", u"DecimalSeparator", u",");
    struct Seen {
        int memo, id, check, payee, encoding;
        bool duplicates;
        std::u16string separator;
    } seen{};
    auto look = [&seen](TFormImportFromOFX& d) {
        seen = {d.CBMemo->ItemIndex(),    d.CBTransactionID->ItemIndex(), d.CBCheckNum->ItemIndex(),
                d.CBPayee->ItemIndex(),   d.CBEncoding->ItemIndex(),      d.CBDuplicates->Checked(),
                d.CBDecimalSeparator->Text()};
    };

    // Cancelled: the settings stay as they were, also after a rejected preview.
    {
        TObjectPtr<TFormImportFromOFX> dialog(new TFormImportFromOFX(owner));
        AnswerImport<TFormImportFromOFX>(
            [&](TFormImportFromOFX& d) {
                look(d);
                d.CBMemo->SetItemIndex(4);
            },
            Reject);
        AnswerCancel();
        EXPECT_FALSE(dialog->Execute(path, 0));
    }
    EXPECT_EQ(seen.memo, 5);
    EXPECT_EQ(seen.id, 0);
    EXPECT_EQ(seen.check, 4);
    EXPECT_EQ(seen.payee, 0);
    EXPECT_EQ(seen.encoding, 4);
    EXPECT_FALSE(seen.duplicates) << "ticked only for 1";
    EXPECT_EQ(seen.separator, u",");
    EXPECT_EQ(Settings().ReadInteger(u"OFXImport", u"Memo", -5), 9);

    // Accepted with an empty separator: amounts are read with "." and the empty
    // text is what is stored.
    {
        TObjectPtr<TFormImportFromOFX> dialog(new TFormImportFromOFX(owner));
        AnswerImport<TFormImportFromOFX>(
            [](TFormImportFromOFX& d) {
                d.CBMemo->SetItemIndex(3);
                d.CBEncoding->SetItemIndex(0);
                d.CBDecimalSeparator->SetText(u"");
                d.CBDuplicates->SetChecked(true);
            },
            Accept);
        hooks::AnswerMessage(mrOk);
        EXPECT_TRUE(dialog->Execute(path, 0));
    }
    EXPECT_EQ(Settings().ReadInteger(u"OFXImport", u"Memo", -5), 3);
    EXPECT_EQ(Settings().ReadInteger(u"OFXImport", u"Encoding", -5), 0);
    EXPECT_EQ(Settings().ReadInteger(u"OFXImport", u"DetectDuplicates", -5), 1);
    EXPECT_EQ(Settings().ReadString(u"OFXImport", u"DecimalSeparator", u"?"), u"");
    EXPECT_EQ(LastMessage(), u"Import complete\n\nTransactions: 2\nTransactions imported: 2");
    const auto stored = Transactions();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NEAR(stored[0].sourceAmount + stored[1].sourceAmount, 42.10, 1e-9);
}

TEST_F(ImportDialogs, NoDialogWithoutAnAccountToOffer)
{
    const std::u16string path = WriteFile("statement.ofx", kOfx);
    for (const kelbo::TAccount& a : ExportUtils::ImportAccounts(*db)) {
        db->BeginUndoStep(kelbo::ukDelete);
        ASSERT_TRUE(db->DeleteAccount(a.Id()));
    }
    // No modal answer is queued: a dialog shown would fail the test.
    TObjectPtr<TFormImportFromOFX> ofx(new TFormImportFromOFX(owner));
    EXPECT_FALSE(ofx->Execute(path, 0));
    TObjectPtr<TFormImportFromQIF> qif(new TFormImportFromQIF(owner));
    EXPECT_FALSE(qif->Execute(path, 0));
    TObjectPtr<TFormImportFromCSV> csv(new TFormImportFromCSV(owner));
    EXPECT_FALSE(csv->Execute(path, 0, 0));
}

TEST_F(ImportDialogs, QifTransfersSplitsAndTheOpeningBalance)
{
    kelbo::TCurrency euro;
    euro.SetCode(u"EUR");
    euro.name = u"Euro";
    euro.symbol = u"€";
    euro.decimals = 2;
    const uint64_t eur = Store(euro);
    const uint64_t savings = Account(u"Euro savings", eur);
    db->BeginUndoStep(kelbo::ukEdit);
    ASSERT_TRUE(db->SetExRate(currency, eur, 0.9));
    ASSERT_NEAR(db->GetAccountsExRate(cash, savings), 0.9, 1e-9);
    const std::u16string path = WriteFile(
        "bank.qif", "!Type:Bank\r\n"
                    "D01.03.2024\r\nT500.00\r\nPOpening Balance\r\nL[Cash]\r\n^\r\n"
                    "D02.03.2024\r\nT-100.00\r\nMTo savings\r\nL[euro SAVINGS]\r\n^\r\n"
                    "D03.03.2024\r\nT90.00\r\nMBack\r\nL[Euro savings]\r\n^\r\n"
                    "D04.03.2024\r\nT-5.00\r\nMLost\r\nL[Nowhere]\r\n^\r\n"
                    "D05.03.2024\r\nT-30.00\r\nMWeekly shop\r\nCR\r\n"
                    "SFood\r\nEBread\r\n$-10.00\r\nSCar\r\nEOil\r\n$-15.00\r\nSHome\r\nESoap\r\n$-5.00\r\n^\r\n");
    struct Case {
        const char* name;
        bool skipOpening;
    };
    for (const Case& c : {Case{"opening balance skipped", true}, Case{"opening balance taken", false}}) {
        SCOPED_TRACE(c.name);
        std::vector<TTransaction> rows;
        std::vector<std::u16string> problems;
        TObjectPtr<TFormImportFromQIF> dialog(new TFormImportFromQIF(owner));
        AnswerImport<TFormImportFromQIF>(
            [&](TFormImportFromQIF& d) {
                d.CBAccounts->SetItemIndex(AccountIndex(cash));
                d.CBDateFormat->SetText(u"dd.MM.yyyy");
                d.CBSkipOpeningBalance->SetChecked(c.skipOpening);
            },
            [&](TFormImportPreview& p) {
                for (size_t r = 0; r < p.RowCount(); ++r)
                    rows.push_back(p.Row(r));
                for (int i = 0; i < p.ProblemsList->Items().Count(); ++i)
                    problems.push_back(p.ProblemsList->Items()[i]);
                Reject(p);
            });
        AnswerCancel();
        EXPECT_FALSE(dialog->Execute(path, 0));
        ASSERT_EQ(rows.size(), c.skipOpening ? 6u : 7u);
        size_t r = 0;
        if (!c.skipOpening) {
            const TTransaction& opening = rows[r++];
            EXPECT_EQ(opening.description, u"Opening balance");
            EXPECT_EQ(opening.targetAccountId, cash);
            EXPECT_NEAR(opening.targetAmount, 500, 1e-9);
            EXPECT_EQ(opening.tags.categoryId, 0u);
        }
        const TTransaction& out = rows[r++];
        EXPECT_EQ(out.sourceAccountId, cash);
        EXPECT_EQ(out.targetAccountId, savings) << "account names match without regard to case";
        EXPECT_NEAR(out.sourceAmount, 100, 1e-9);
        EXPECT_NEAR(out.targetAmount, 90, 1e-9);
        const TTransaction& back = rows[r++];
        EXPECT_EQ(back.sourceAccountId, savings);
        EXPECT_NEAR(back.sourceAmount, 81, 1e-9);
        EXPECT_EQ(back.targetAccountId, cash);
        EXPECT_NEAR(back.targetAmount, 90, 1e-9);
        // A transfer to no known account stays money that left the chosen account,
        // and the preview says so.
        const TTransaction& lost = rows[r++];
        EXPECT_EQ(lost.sourceAccountId, cash);
        EXPECT_EQ(lost.targetAccountId, 0u);
        EXPECT_NEAR(lost.sourceAmount, 5, 1e-9);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(u"Line 17: No account is named \"Nowhere\""), std::u16string::npos);
        for (int line = 0; line < 3; ++line) {
            EXPECT_NE(rows[r + static_cast<size_t>(line)].parentId, 0u);
            EXPECT_EQ(rows[r + static_cast<size_t>(line)].comment, u"Weekly shop");
        }
    }

    // Accepted with the middle split line unticked: a split of two lines, dated and
    // cleared like its last kept line.
    TObjectPtr<TFormImportFromQIF> dialog(new TFormImportFromQIF(owner));
    AnswerImport<TFormImportFromQIF>(
        [&](TFormImportFromQIF& d) {
            d.CBAccounts->SetItemIndex(AccountIndex(cash));
            d.CBDateFormat->SetText(u"dd.MM.yyyy");
            d.CBPayee->SetItemIndex(0); // not to the payee entry: the split takes the texts of its last line
        },
        [&](TFormImportPreview& p) {
            ASSERT_EQ(p.RowCount(), 6u);
            p.ToggleRow(4); // Oil
            Accept(p);
        });
    hooks::AnswerMessage(mrOk);
    EXPECT_TRUE(dialog->Execute(path, 0));
    EXPECT_EQ(LastMessage(), u"Import complete\n\nTransactions: 6\nTransactions imported: 5");
    std::vector<std::u16string> lines;
    uint64_t splitId = 0;
    for (const TTransaction& t : Transactions())
        if (t.parentId != 0) {
            lines.push_back(t.description);
            splitId = t.parentId;
        }
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"Bread", u"Soap"}));
    const auto* split = dynamic_cast<const kelbo::TSplit*>(db->FindEntry(splitId, kelbo::kPartDirectories));
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->status, 2);
    EXPECT_EQ(split->date, ADate::FromYmd(2024, 2, 5));
    EXPECT_EQ(GetSettingsStorage().ReadString(u"QIFImport", u"DateFormat", u""), u"dd.MM.yyyy");
}

TEST_F(ImportDialogs, CsvProfilesFirstRowAndTypesFromTheHeaderMenu)
{
    const std::u16string path = WriteFile("bank.csv", "Date;Name;Amount\r\n05.03.2024;Bakery;-4.50\r\n"
                                                      "06.03.2024;Salary;2500\r\n07.03.2024;Fuel;-61.20\r\n");
    {
        TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
        hooks::AnswerModal([&](TForm& f) {
            auto& d = dynamic_cast<TFormImportFromCSV&>(f);
            // No profile saved: the delimiter that splits the lines, and the row
            // after the names.
            EXPECT_EQ(d.CBDelimiter->Text(), u";");
            EXPECT_EQ(d.EdSkipRows->Text(), u"2");
            EXPECT_EQ(d.ShownRowCount(), 3u);
            EXPECT_EQ(d.ColumnTypes(), (std::vector<int32_t>{-1, -1, -1}));
            EXPECT_EQ(d.PreviewGrid->Header().Columns()[1]->Text(), u"<none>");

            // The first row: 0 restores the text, 3 hides the first two rows and
            // keeps the file's numbers.
            d.EdSkipRows->SetText(u"1");
            EXPECT_EQ(d.ShownRowCount(), 4u);
            d.EdSkipRows->SetText(u"0");
            EXPECT_EQ(d.EdSkipRows->Text(), u"1");
            d.EdSkipRows->SetText(u"3");
            EXPECT_EQ(d.ShownRowCount(), 2u);
            EXPECT_EQ(d.ShownRowNumber(0), 3u);
            d.EdSkipRows->SetText(u"2");
            EXPECT_EQ(d.ShownRowCount(), 3u);
            EXPECT_EQ(d.ShownRowNumber(0), 2u);

            // A click on a column's header opens the type menu there.
            vt::TVirtualTreeColumns& columns = d.PreviewGrid->Header().Columns();
            hooks::PickPopupItem(u"TypeMenuItem_3"); // Date
            hooks::MouseClick(*d.PreviewGrid, columns[0]->Width() + 5, 5);
            hooks::PickPopupItem(u"TypeMenuItem_1"); // Name
            d.PreviewGridHeaderClick(2);
            hooks::PickPopupItem(u"TypeMenuItem_5"); // Amount
            d.PreviewGridHeaderClick(3);
            EXPECT_EQ(d.ColumnTypes(), (std::vector<int32_t>{ExportUtils::ccDate, ExportUtils::ccName,
                                                             ExportUtils::ccAmount}));
            EXPECT_EQ(columns[3]->Text(), u"Amount");
            d.PreviewGridHeaderClick(0); // the row numbers' header opens no menu

            d.CBDateFormat->SetText(u"dd.MM.yyyy");
            d.CBProfile->SetText(u"Bank A");
            d.BtSaveProfileClick();
            d.BtOK->Click();
        });
        hooks::AnswerModal([](TForm& f) {
            auto& p = dynamic_cast<TFormImportPreview&>(f);
            ASSERT_EQ(p.RowCount(), 3u) << "the names of the first row are no transaction";
            EXPECT_EQ(p.Row(0).description, u"Bakery");
            EXPECT_NEAR(p.Row(0).sourceAmount, 4.5, 1e-9);
            EXPECT_NEAR(p.Row(1).targetAmount, 2500, 1e-9);
            p.BtCancel->Click();
        });
        AnswerCancel();
        EXPECT_FALSE(dialog->Execute(path, 0, 0));
    }
    // The saved profile is listed and brings its options and types back; choosing
    // a profile never changes the time format or the duplicates box.
    {
        TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
        hooks::AnswerModal([&](TForm& f) {
            auto& d = dynamic_cast<TFormImportFromCSV&>(f);
            EXPECT_EQ(d.ProfileNames(), (std::set<std::u16string>{u"Bank A", u"Default"}));
            EXPECT_EQ(d.CBProfile->Items().Count(), 2);
            EXPECT_EQ(d.CBProfile->Items()[0], u"Bank A") << "ordered by code units";
            d.CBTimeFormat->SetText(u"HH:mm:ss");
            d.CBDuplicates->SetChecked(false);
            d.CBProfile->SetText(u"Bank A");
            d.CBProfileChange();
            EXPECT_EQ(d.EdSkipRows->Text(), u"2");
            EXPECT_EQ(d.CBDateFormat->Text(), u"dd.MM.yyyy");
            EXPECT_EQ(d.ColumnTypes(), (std::vector<int32_t>{ExportUtils::ccDate, ExportUtils::ccName,
                                                             ExportUtils::ccAmount}));
            EXPECT_EQ(d.CBTimeFormat->Text(), u"HH:mm:ss");
            EXPECT_FALSE(d.CBDuplicates->Checked());
            // A new name typed and imported without the save button.
            d.CBProfile->SetText(u"Bank B");
            d.CBProfileChange(); // an unknown name changes nothing
            EXPECT_EQ(d.ColumnTypes().size(), 3u);
            d.BtOK->Click();
        });
        hooks::AnswerModal([](TForm& f) { dynamic_cast<TFormImportPreview&>(f).BtOk->Click(); });
        hooks::AnswerMessage(mrOk);
        EXPECT_TRUE(dialog->Execute(path, 1, 0));
        EXPECT_EQ(dialog->Caption(), u"Import from text file");
    }
    EXPECT_EQ(Transactions().size(), 3u);
    // The profile saved by that import is listed at the next opening.
    {
        TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
        hooks::AnswerModal([&](TForm& f) {
            auto& d = dynamic_cast<TFormImportFromCSV&>(f);
            EXPECT_EQ(d.ProfileNames(), (std::set<std::u16string>{u"Bank A", u"Bank B", u"Default"}));
            f.SetModalResult(mrCancel);
        });
        EXPECT_FALSE(dialog->Execute(path, 0, 0));
    }
}

TEST_F(ImportDialogs, CsvWithoutAProfileTakesTheFilesDelimiterAndHeader)
{
    // The profile's settings written before a case stay for the cases after it.
    struct Case {
        const char* name;
        std::string text;
        const char16_t* storeDelimiter; // nullptr: nothing stored now
        int storeFirstRow;              // 0: nothing stored now
        std::u16string delimiter;
        std::u16string firstRow;
        size_t columns;
    };
    const std::string commas = "Date,Description,Amount\r\n05/03/24,\"Bakery, Main St\",-4.50\r\n"
                               "06/03/24,Salary,2500\r\n";
    const Case cases[] = {
        {"commas with a header", commas, nullptr, 0, u",", u"2", 3},
        {"tabs without a header", "05/03/24\tBakery\t-4.50\r\n06/03/24\tSalary\t2500\r\n", nullptr, 0, u"TAB",
         u"1", 3},
        {"no delimiter splits the lines", "Bakery\r\nSalary\r\n", nullptr, 0, u";", u"1", 1},
        {"a stored delimiter, the header still found", commas, u",", 0, u",", u"2", 3},
        {"a stored profile wins", commas, u";", 1, u";", u"1", 1},
    };
    const std::u16string profile = u"CSVImportProfile_Default";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.storeDelimiter)
            GetSettingsStorage().WriteString(profile, u"Delimiter", c.storeDelimiter);
        if (c.storeFirstRow != 0)
            GetSettingsStorage().WriteInteger(profile, u"FirstRow", c.storeFirstRow);
        const std::u16string path = WriteFile("bank.csv", c.text);
        TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
        hooks::AnswerModal([&](TForm& f) {
            auto& d = dynamic_cast<TFormImportFromCSV&>(f);
            EXPECT_EQ(d.CBDelimiter->Text(), c.delimiter);
            EXPECT_EQ(d.EdSkipRows->Text(), c.firstRow);
            EXPECT_EQ(d.ColumnTypes().size(), c.columns);
            f.SetModalResult(mrCancel);
        });
        EXPECT_FALSE(dialog->Execute(path, 0, 0));
    }
}

TEST_F(ImportDialogs, CsvAccountsAndAmounts)
{
    const std::u16string path = WriteFile(
        "cases.csv", "05.03.2024;Minus;-25;;;;;;;\r\n05.03.2024;Plus;25;;;;;;;\r\n05.03.2024;Debit;;10;;;;;;\r\n"
                     "05.03.2024;Credit;;;10;;;;;\r\n05.03.2024;Pair;-7;;;Cash:Bank;;;;\r\n"
                     "05.03.2024;Half;-8;;;Cash:Savings;;;;\r\n05.03.2024;Price;;;;;2.5;4;;\r\n"
                     "05.03.2024;Tax;;;;;;;90;10\r\n05.03.2024;Named;-3;;;Cash;;;;\r\n05.03.2024;After;-4;;;;;;;\r\n");
    const std::u16string profile = u"CSVImportProfile_Default";
    GetSettingsStorage().WriteString(profile, u"DateFormat", u"dd.MM.yyyy");
    const int32_t types[] = {ExportUtils::ccDate,  ExportUtils::ccName,     ExportUtils::ccAmount,
                             ExportUtils::ccDebit, ExportUtils::ccCredit,   ExportUtils::ccAccount,
                             ExportUtils::ccPrice, ExportUtils::ccQuantity, ExportUtils::ccAmountWoTax,
                             ExportUtils::ccTax};
    for (size_t i = 0; i < std::size(types); ++i)
        GetSettingsStorage().WriteInteger(profile, u"ColType_" + rtl::UIntToText(i), types[i]);
    std::vector<TTransaction> rows;
    TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
    hooks::AnswerModal([&](TForm& f) {
        auto& d = dynamic_cast<TFormImportFromCSV&>(f);
        d.CBAccounts->SetItemIndex(AccountIndex(bank));
        d.BtOK->Click();
    });
    hooks::AnswerModal([&](TForm& f) {
        auto& p = dynamic_cast<TFormImportPreview&>(f);
        for (size_t r = 0; r < p.RowCount(); ++r)
            rows.push_back(p.Row(r));
        p.BtCancel->Click();
    });
    AnswerCancel();
    EXPECT_FALSE(dialog->Execute(path, 0, 0));
    struct Expected {
        const char16_t* name;
        uint64_t source, target;
        double sourceAmount, targetAmount, quantity, tax;
    };
    const Expected expected[] = {
        {u"Minus", bank, 0, 25, 0, 1, 0},     {u"Plus", 0, bank, 0, 25, 1, 0},
        {u"Debit", bank, 0, 10, 0, 1, 0},     {u"Credit", 0, bank, 0, 10, 1, 0},
        {u"Pair", cash, bank, 7, 7, 1, 0},    {u"Half", cash, bank, 8, 8, 1, 0},
        {u"Price", 0, bank, 0, 10, 4, 0},     {u"Tax", 0, bank, 0, 100, 1, 10},
        {u"Named", cash, 0, 3, 0, 1, 0},      {u"After", cash, 0, 4, 0, 1, 0},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(rtl::ToUtf8(e.name));
        const TTransaction& t = rows[i];
        EXPECT_EQ(t.description, e.name);
        EXPECT_EQ(t.sourceAccountId, e.source);
        EXPECT_EQ(t.targetAccountId, e.target);
        EXPECT_NEAR(t.sourceAmount, e.sourceAmount, 1e-9);
        EXPECT_NEAR(t.targetAmount, e.targetAmount, 1e-9);
        EXPECT_NEAR(t.quantity, e.quantity, 1e-9);
        EXPECT_NEAR(t.tax, e.tax, 1e-9);
    }
}

TEST_F(ImportDialogs, BadFilesFailClearlyAndChangeNothing)
{
    const TSnapshot before = TSnapshot::Of(*db);
    const std::u16string missing = (dir / "gone.ofx").u16string();
    std::filesystem::create_directories(dir / "folder.qif");
    const std::u16string folder = (dir / "folder.qif").u16string();
    const std::u16string notes = WriteFile("notes.ofx", "Milk\r\nBread\r\nSugar 2kg\r\nEggs\r\n");
    const std::u16string table = WriteFile("table.qif", "05.03.2024;Shop;-7,80\r\n06.03.2024;Salary;889,81\r\n");
    struct Case {
        const char* name;
        std::function<bool()> run;
        std::u16string reason;
        std::u16string path;
    };
    auto ofx = [this](const std::u16string& path) {
        TObjectPtr<TFormImportFromOFX> d(new TFormImportFromOFX(owner));
        return d->Execute(path, 0);
    };
    auto qif = [this](const std::u16string& path) {
        TObjectPtr<TFormImportFromQIF> d(new TFormImportFromQIF(owner));
        return d->Execute(path, 0);
    };
    auto csv = [this](const std::u16string& path) {
        TObjectPtr<TFormImportFromCSV> d(new TFormImportFromCSV(owner));
        return d->Execute(path, 0, 0);
    };
    const Case cases[] = {
        {"missing OFX", [&] { return ofx(missing); }, u"The file does not exist.", missing},
        {"a folder as QIF", [&] { return qif(folder); }, u"Cannot open the file: it is not a regular file.", folder},
        {"missing CSV", [&] { return csv(missing); }, u"The file does not exist.", missing},
        // Text picked under the OFX filter: no import of nothing without a word.
        {"text without a statement as OFX", [&] { return ofx(notes); },
         u"No OFX statement was found in the file: nothing was imported.", notes},
        // ... nor under the QIF filter: a bank's table holds no QIF record.
        {"a bank's table as QIF", [&] { return qif(table); },
         u"No QIF records were found in the file: nothing was imported.", table},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hooks::AnswerModal([](TForm& f) { dynamic_cast<TImportDialog&>(f).BtOK->Click(); });
        hooks::AnswerMessage(mrOk);
        AnswerCancel();
        EXPECT_FALSE(c.run());
        EXPECT_EQ(LastMessage(), u"Import failed\n\n" + c.reason + u"\n" + c.path);
        EXPECT_EQ(TSnapshot::Of(*db), before);
    }
}

TEST_F(ImportDialogs, LinesNotReadAsWrittenAreListedAboveThePreview)
{
    std::string qif = "!Type:Bank\r\n";
    for (int i = 0; i < 3; ++i)
        qif += "D0" + std::to_string(i + 1) + ".03.2024\r\nT-1.00\r\nPShop\r\nLFood\r\n^\r\n";
    qif += "D31.02.2024\r\nT-2.00\r\nPShop\r\n^\r\n"; // the date on line 17
    const std::u16string qifPath = WriteFile("bad-date.qif", qif);
    const std::u16string csvPath = WriteFile("open-quote.csv", "05.03.2024;\"Open quote;-1\r\n06.03.2024;Fine;-2\r\n");
    const TSnapshot before = TSnapshot::Of(*db);

    std::vector<std::u16string> listed;
    size_t rows = 0;
    auto look = [&](TFormImportPreview& p) {
        listed.clear();
        EXPECT_TRUE(p.ProblemsPanel->Visible());
        for (int i = 0; i < p.ProblemsList->Items().Count(); ++i)
            listed.push_back(p.ProblemsList->Items()[i]);
        rows = p.RowCount();
        // Nothing is added before the preview is answered.
        EXPECT_TRUE(Transactions().empty());
        Reject(p);
    };
    {
        TObjectPtr<TFormImportFromQIF> d(new TFormImportFromQIF(owner));
        AnswerImport<TFormImportFromQIF>([](TFormImportFromQIF& q) { q.CBDateFormat->SetText(u"dd.MM.yyyy"); },
                                         look);
        AnswerCancel();
        EXPECT_FALSE(d->Execute(qifPath, 0));
    }
    EXPECT_EQ(rows, 4u);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], u"Line 17: The date \"31.02.2024\" cannot be read; today's date is used and the row is "
                         u"not ticked.");
    {
        GetSettingsStorage().WriteInteger(u"CSVImportProfile_Default", u"ColType_1", ExportUtils::ccName);
        TObjectPtr<TFormImportFromCSV> d(new TFormImportFromCSV(owner));
        AnswerImport<TFormImportFromCSV>(nullptr, look);
        AnswerCancel();
        EXPECT_FALSE(d->Execute(csvPath, 0, 0));
    }
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].rfind(u"Line 1: A quoted field is not closed", 0), 0u) << rtl::ToUtf8(listed[0]);
    EXPECT_EQ(TSnapshot::Of(*db), before);
}

// A problem line longer than the list is wide wraps: its row is as tall as its text
// laid out at the list's width and no wider than the list, wide or narrow (measured
// again when the window is resized); a short line keeps one line. On the desktop, the
// preview shown.
TEST_F(ImportDialogs, OnTheDesktopALongProblemLineWrapsInsideThePreview)
{
    const std::u16string along =
        u"The amount \"12,345,678.90 EUR (booked twice, see the statement of the previous month)\" is not a number "
        u"with \".\" as the decimal mark; 0 is used and the row is not ticked. Choose the decimal mark of the file, "
        u"or correct the line in the file and read it again: the other lines stay as they were read.";
    TObjectPtr<TFormImportPreview> preview(new TFormImportPreview(owner));
    preview->Localize();
    preview->SetProblems({{3, along}, {4, u"Short."}});
    hooks::TDesktopSession desktop;
    ASSERT_TRUE(hooks::ShowOnDesktop(*preview, testing_support::kGuardMs));
    TListBox& list = *preview->ProblemsList;
    ASSERT_EQ(list.Items().Count(), 2);
    EXPECT_EQ(list.Items()[0], u"Line 3: " + along);
    int previousHeight = 0;
    for (int width : {900, 520}) {
        SCOPED_TRACE(width);
        preview->SetWidth(width);
        // The list lays its rows out again once its width settles.
        EXPECT_TRUE(testing_support::PumpUntil(hooks::ProcessDesktopEvents,
                                               [&] { return list.ItemRect(0).Right <= list.ClientWidth(); }))
            << "no wider than the list";
        const TRect longRow = list.ItemRect(0), shortRow = list.ItemRect(1);
        EXPECT_GT(longRow.Height(), 2 * shortRow.Height()) << "three lines or more";
        EXPECT_GT(longRow.Height(), previousHeight) << "narrower, taller: measured again";
        previousHeight = longRow.Height();
        // The text laid out at the row's width takes no more room than the row has.
        TCanvas& canvas = *list.Canvas();
        canvas.Font().Assign(list.Font());
        TRect text = Rect(0, 0, longRow.Width(), 0);
        canvas.DrawText(list.Items()[0], text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        EXPECT_LE(text.Height(), longRow.Height());
        TRect line = Rect(0, 0, shortRow.Width(), 0);
        canvas.DrawText(list.Items()[1], line, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        EXPECT_LT(shortRow.Height(), 2 * line.Height()) << "a short line keeps one line";
    }
}

// A comma-decimal statement read at ".", or a point-decimal one at ",": its amounts
// are no other numbers; every row comes unticked, each named with its text and
// the mark, so that the user switches the mark. At the mark the file needs, the
// rows are read and ticked.
TEST_F(ImportDialogs, AmountsThatDoNotReadAtTheMarkComeUntickedAndNamed)
{
    UseCsvProfile({ExportUtils::ccDate, ExportUtils::ccName, ExportUtils::ccAmount});
    const std::u16string csv = WriteFile("comma.csv", "05.03.2024;Shop;-200,00\r\n06.03.2024;Rent;1.234,56\r\n");
    const std::u16string qif =
        WriteFile("comma.qif", "!Type:Bank\r\nD05.03.2024\r\nT-200,00\r\nPShop\r\n^\r\nD06.03.2024\r\nT1.234,56\r\n^\r\n");
    struct Case {
        const char* name;
        bool csvFile;
        const char16_t* mark;
        std::vector<int> kept;
        std::vector<std::u16string> listed;
    };
    const Case cases[] = {
        {"CSV at \".\"", true, u".", {0, 0},
         {u"Line 1: The amount \"-200,00\" is not a number with \".\" as the decimal mark; 0 is used and the row is "
          u"not ticked.",
          u"Line 2: The amount \"1.234,56\" is not a number with \".\" as the decimal mark; 0 is used and the row is "
          u"not ticked."}},
        {"CSV at \",\"", true, u",", {1, 1}, {}},
        {"QIF at \".\"", false, u".", {0, 0},
         {u"Line 3: The amount \"-200,00\" is not a number with \".\" as the decimal mark; 0 is used and the row is "
          u"not ticked.",
          u"Line 7: The amount \"1.234,56\" is not a number with \".\" as the decimal mark; 0 is used and the row is "
          u"not ticked."}},
        {"QIF at \",\"", false, u",", {1, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TShown shown = ShownAtMark(c.csvFile ? kCsvFile : kQifFile, c.csvFile ? csv : qif, c.mark);
        EXPECT_EQ(shown.kept, c.kept);
        EXPECT_EQ(shown.listed, c.listed);
        const std::vector<double> read = c.listed.empty() ? std::vector<double>{-200, 1234.56}
                                                          : std::vector<double>{0, 0};
        ASSERT_EQ(shown.amounts.size(), read.size());
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR(shown.amounts[i], read[i], 1e-9);
    }
}

// In a file whose other amounts show the other mark, an amount that reads at both
// marks as different numbers ("-1.500", "2.000"; "-12.500" at ",") comes unticked
// and named; a row whose date does not read comes unticked, dated today. In the
// CSV, QIF and OFX dialogs, at both marks.
TEST_F(ImportDialogs, MixedMarksAndUnreadableDatesComeUnticked)
{
    UseCsvProfile({ExportUtils::ccDate, ExportUtils::ccName, ExportUtils::ccAmount});
    const std::u16string commaCsv = WriteFile(
        "comma.csv", "05.03.2024;Good;-2,50\r\n06.03.2024;Fee;-1.500\r\n2024-03-07;Other layout;-3,00\r\n"
                     "08.03.2024;Pay;2.000\r\n");
    const std::u16string pointCsv =
        WriteFile("point.csv", "05.03.2024;Good;-2.50\r\n06.03.2024;Fee;-12.500\r\n31.02.2024;Impossible;-3.00\r\n");
    const std::u16string commaQif = WriteFile(
        "comma.qif", "!Type:Bank\r\nD05.03.2024\r\nT-2,50\r\n^\r\nD06.03.2024\r\nT-1.500\r\n^\r\nD2024-03-07\r\n"
                     "T-3,00\r\n^\r\nD08.03.2024\r\nT2.000\r\n^\r\n");
    const std::u16string pointQif = WriteFile("point.qif", "!Type:Bank\r\nD05.03.2024\r\nT-2.50\r\n^\r\nD06.03.2024\r\n"
                                                           "T-12.500\r\n^\r\nD31.02.2024\r\nT-3.00\r\n^\r\n");
    const std::u16string ofx = WriteFile(
        "dates.ofx", "<OFX><STMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20240305<TRNAMT>-1.500</STMTTRN>"
                     "<STMTTRN><DTPOSTED>20240231<TRNAMT>-2,50</STMTTRN></BANKTRANLIST></STMTRS></OFX>");
    auto march = [](int day) { return kelbo::ADate::FromYmd(2024, 2, day).ToDateTime(); };
    const double today = march(15), d5 = march(5), d6 = march(6), d8 = march(8);
    struct Case {
        const char* name;
        TFileKind kind;
        std::u16string path;
        const char16_t* mark;
        std::vector<int> kept;
        std::vector<double> amounts;
        std::vector<double> days;
    };
    const Case cases[] = {
        {"comma CSV at \".\"", kCsvFile, commaCsv, u".", {0, 0, 0, 0}, {0, 0, 0, 0}, {d5, d6, today, d8}},
        {"comma CSV at \",\"", kCsvFile, commaCsv, u",", {1, 1, 0, 1}, {-2.5, -1500, -3, 2000}, {d5, d6, today, d8}},
        {"point CSV at \".\"", kCsvFile, pointCsv, u".", {1, 1, 0}, {-2.5, -12.5, -3}, {d5, d6, today}},
        {"point CSV at \",\"", kCsvFile, pointCsv, u",", {0, 0, 0}, {0, 0, 0}, {d5, d6, today}},
        {"comma QIF at \".\"", kQifFile, commaQif, u".", {0, 0, 0, 0}, {0, 0, 0, 0}, {d5, d6, today, d8}},
        {"comma QIF at \",\"", kQifFile, commaQif, u",", {1, 1, 0, 1}, {-2.5, -1500, -3, 2000}, {d5, d6, today, d8}},
        {"point QIF at \".\"", kQifFile, pointQif, u".", {1, 1, 0}, {-2.5, -12.5, -3}, {d5, d6, today}},
        {"point QIF at \",\"", kQifFile, pointQif, u",", {0, 0, 0}, {0, 0, 0}, {d5, d6, today}},
        {"OFX at \".\"", kOfxFile, ofx, u".", {1, 0}, {-1.5, -2.5}, {d5, today}},
        {"OFX at \",\"", kOfxFile, ofx, u",", {1, 0}, {-1.5, -2.5}, {d5, today}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TShown shown = ShownAtMark(c.kind, c.path, c.mark);
        EXPECT_EQ(shown.kept, c.kept);
        EXPECT_EQ(shown.days, c.days);
        ASSERT_EQ(shown.amounts.size(), c.amounts.size());
        for (size_t i = 0; i < shown.amounts.size(); ++i)
            EXPECT_NEAR(shown.amounts[i], c.amounts[i], 1e-9) << i;
        // Every row that comes unticked is named (a row may be named twice: its date and its amount).
        EXPECT_GE(shown.listed.size(), static_cast<size_t>(std::count(c.kept.begin(), c.kept.end(), 0)));
    }
    EXPECT_TRUE(Transactions().empty());
}

// A record that gives no date (a QIF record without "D", an OFX transaction with
// neither DTPOSTED nor DTUSER, a CSV row with an empty date cell below no dated
// row) shows today's date, is named and comes unticked, as one whose date does not
// read; a CSV row below a dated row takes its date and stays ticked. The duplicate
// test pairs the row the file dates today with the copy stored today, not the
// undated one. A CSV mapping without a date column names that once, and the user
// may still tick and import such a row. In the three dialogs, at both marks.
TEST_F(ImportDialogs, RecordsWithoutADateComeUntickedAndNamed)
{
    const uint64_t chosen = ExportUtils::ImportAccounts(*db).front().Id();
    StoreTransaction(chosen, 0, 3, ADate::Today(), u"Fee");
    auto march = [](int day) { return kelbo::ADate::FromYmd(2024, 2, day).ToDateTime(); };
    const double today = march(15), d5 = march(5);
    const std::u16string noDate = u"The transaction that begins here gives no date; today's date is used and the "
                                  u"row is not ticked.";
    const std::u16string noRowDate = u"The row gives no date, nor does any row above it; today's date is used and "
                                     u"the row is not ticked.";
    const std::u16string noColumn = u"No column is read as the date; today's date is used for every row, and the "
                                    u"rows are not ticked.";
    std::vector<TStandInCase> cases;
    for (const char* mark : {".", ","}) {
        auto amount = [&](const char* whole) { return std::string(whole) + mark + "00"; };
        const std::string m = mark;
        const std::u16string csv = WriteFile(
            "dates" + m + ".csv", ";Fee;" + amount("-3") + "\r\n;Second;" + amount("-2") + "\r\n05.03.2024;Dated;" +
                                      amount("-1") + "\r\n;Carried;" + amount("-4") + "\r\n2024-03-06;Other layout;" +
                                      amount("-5") + "\r\n;Carried unreadable;" + amount("-6") +
                                      "\r\n15.03.2024;Fee;" + amount("-3") + "\r\n;Carried today;" + amount("-7") +
                                      "\r\n");
        const std::u16string undatedCsv =
            WriteFile("undated" + m + ".csv", "Fee;" + amount("-3") + "\r\nSecond;" + amount("-2") + "\r\n");
        const std::u16string qif = WriteFile(
            "dates" + m + ".qif", "!Type:Bank\r\nT" + amount("-3") + "\r\n^\r\nT" + amount("-2") +
                                      "\r\nMSecond\r\n^\r\nD05.03.2024\r\nT" + amount("-1") +
                                      "\r\n^\r\nD2024-03-06\r\nT" + amount("-5") + "\r\n^\r\nD15.03.2024\r\nT" +
                                      amount("-3") + "\r\n^\r\n");
        const std::u16string ofx = WriteFile(
            "dates" + m + ".ofx", "<OFX><STMTRS><BANKTRANLIST>\r\n<STMTTRN><TRNAMT>" + amount("-3") +
                                      "</STMTTRN>\r\n<STMTTRN><TRNAMT>" + amount("-2") +
                                      "<MEMO>Second</STMTTRN>\r\n<STMTTRN><DTPOSTED>20240305<TRNAMT>" + amount("-1") +
                                      "</STMTTRN>\r\n<STMTTRN><DTPOSTED>20240231<TRNAMT>" + amount("-5") +
                                      "</STMTTRN>\r\n<STMTTRN><DTPOSTED>20240315<TRNAMT>" + amount("-3") +
                                      "</STMTTRN>\r\n</BANKTRANLIST></STMTRS></OFX>\r\n");
        const std::u16string mark16(1, static_cast<char16_t>(mark[0]));
        using namespace ExportUtils;
        cases.push_back({"CSV at " + m, kCsvFile, {ccDate, ccName, ccAmount}, csv, mark16,
                         {0, 0, 1, 1, 0, 0, 0, 1}, {today, today, d5, d5, today, today, today, today},
                         {u"Line 1: " + noRowDate, u"Line 2: " + noRowDate}});
        cases.push_back({"CSV without a date column at " + m, kCsvFile, {ccName, ccAmount, ccNone},
                         undatedCsv, mark16, {0, 0}, {today, today}, {noColumn}});
        cases.push_back({"QIF at " + m, kQifFile, {}, qif, mark16, {0, 0, 1, 0, 0}, {today, today, d5, today, today},
                         {u"Line 2: " + noDate, u"Line 4: " + noDate}});
        cases.push_back({"OFX at " + m, kOfxFile, {}, ofx, mark16, {0, 0, 1, 0, 0}, {today, today, d5, today, today},
                         {u"Line 2: " + noDate, u"Line 3: " + noDate}});
    }
    ExpectStandIns(cases, u"date");
    EXPECT_EQ(Transactions().size(), 1u); // the copy stored before

    // The user who means today ticks the row and imports it.
    UseCsvProfile({ExportUtils::ccName, ExportUtils::ccAmount, ExportUtils::ccNone});
    TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
    std::u16string summary;
    AnswerImport<TFormImportFromCSV>(nullptr, [&](TFormImportPreview& p) {
        ASSERT_EQ(p.RowCount(), 2u);
        p.ToggleRow(1);
        summary = p.LbSummary->Caption();
        Accept(p);
    });
    hooks::AnswerMessage(mrOk);
    EXPECT_TRUE(dialog->Execute(cases[1].path, 0, 0));
    EXPECT_EQ(summary, u"Ticked: 1 / 2");
    EXPECT_EQ(LastMessage(), u"Import complete\n\nTransactions: 2\nTransactions imported: 1");
    const std::vector<TTransaction> stored = Transactions();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].description, u"Second");
    EXPECT_EQ(stored[1].date, ADate::Today());
}

// A record that gives no amount (a QIF record without "T", a split line without
// "$", an OFX transaction without TRNAMT, a CSV row with an empty amount cell)
// shows 0, is named at its line and comes unticked, as one whose amount does not
// read; an amount written as 0 and a split whose total only its lines give stay
// ticked. A CSV mapping without an amount column names that once. In the three
// dialogs, at both marks.
TEST_F(ImportDialogs, RecordsWithoutAnAmountComeUntickedAndNamed)
{
    const std::u16string noAmount = u"The transaction that begins here gives no amount; 0 is used and the row is "
                                    u"not ticked.";
    const std::u16string noLineAmount = u"The split line that begins here gives no amount; 0 is used and the row "
                                        u"is not ticked.";
    const std::u16string noCell = u"The row gives no amount; 0 is used and the row is not ticked.";
    const std::u16string noColumn = u"No column is read as the amount; 0 is used for every row, and the rows are "
                                    u"not ticked.";
    std::vector<TStandInCase> cases;
    for (const char* mark : {".", ","}) {
        auto amount = [&](const char* whole) { return std::string(whole) + mark + "00"; };
        const std::string m = mark;
        const std::string day = "D05.03.2024\r\n";
        const std::u16string qif = WriteFile(
            "amounts" + m + ".qif", "!Type:Bank\r\n" + day + "T" + amount("-1") + "\r\nPShop\r\n^\r\n" + day + "T" +
                                        amount("0") + "\r\nPZero\r\n^\r\n" + day + "PNo amount\r\n^\r\n" + day +
                                        "SA\r\n$" + amount("-2") + "\r\nSB\r\n$" + amount("-3") + "\r\n^\r\n" + day +
                                        "T" + amount("-5") + "\r\nSA\r\n$" + amount("-5") + "\r\nSB\r\n^\r\n");
        const std::u16string ofx = WriteFile(
            "amounts" + m + ".ofx", "<OFX><STMTRS><BANKTRANLIST>\r\n<STMTTRN><DTPOSTED>20240305<TRNAMT>" + amount("-1") +
                                        "<NAME>Shop</STMTTRN>\r\n<STMTTRN><DTPOSTED>20240305<TRNAMT>" + amount("0") +
                                        "<NAME>Zero</STMTTRN>\r\n<STMTTRN><DTPOSTED>20240305<NAME>No amount</STMTTRN>"
                                        "\r\n</BANKTRANLIST></STMTRS></OFX>\r\n");
        const std::u16string csv = WriteFile("amounts" + m + ".csv", "05.03.2024;Shop;" + amount("-1") +
                                                                         "\r\n05.03.2024;Zero;" + amount("0") +
                                                                         "\r\n05.03.2024;No amount;\r\n");
        const std::u16string mark16(1, static_cast<char16_t>(mark[0]));
        using namespace ExportUtils;
        cases.push_back({"QIF at " + m, kQifFile, {}, qif, mark16, {1, 1, 0, 1, 1, 1, 0}, {-1, 0, 0, -2, -3, -5, 0},
                         {u"Line 10: " + noAmount, u"Line 23: " + noLineAmount}});
        cases.push_back({"OFX at " + m, kOfxFile, {}, ofx, mark16, {1, 1, 0}, {-1, 0, 0}, {u"Line 4: " + noAmount}});
        cases.push_back({"CSV at " + m, kCsvFile, {ccDate, ccName, ccAmount}, csv, mark16, {1, 1, 0}, {-1, 0, 0},
                         {u"Line 3: " + noCell}});
        cases.push_back({"CSV without an amount column at " + m, kCsvFile, {ccDate, ccName, ccNone}, csv, mark16,
                         {0, 0, 0}, {0, 0, 0}, {noColumn}});
    }
    ExpectStandIns(cases, u"amount");
    EXPECT_TRUE(Transactions().empty());
}

// What the reader says of a file as a whole is listed above the preview's rows,
// which stay as read: lines above a QIF file's first header that belong to no
// record (the rows are those of the file without them), a file whose every amount
// reads at both decimal marks (read at the mark chosen, which the note names), a
// NUL (the rows after it are read) and a field longer than 128 KiB.
TEST_F(ImportDialogs, NotesOfTheFileAreListedAboveRowsAsRead)
{
    using namespace ExportUtils;
    const std::string records = "D02.01.2024\r\nT-1.500\r\nPP1\r\n^\r\nD03.01.2024\r\nT2.000\r\nPP2\r\n^\r\n";
    const std::u16string titled = WriteFile("titled.qif", "Period: January 2024\r\n\r\n!Type:Bank\r\n" +
                                                              std::string("D02.01.2024\r\nT-1.50\r\nPP1\r\n^\r\n"));
    const std::u16string qif = WriteFile("both.qif", "!Type:Bank\r\n" + records);
    const std::u16string csv = WriteFile("both.csv", "02.01.2024;P1;-1.500\r\n03.01.2024;P2;2.000\r\n");
    const std::u16string nul = WriteFile("nul.csv", std::string("02.01.2024;P\0;-1.00\r\n03.01.2024;P2;-2.00\r\n", 42));
    const std::u16string wide =
        WriteFile("wide.csv", "02.01.2024;P1;-1.00\r\n03.01.2024;" + std::string(140000, 'x') + ";-2.00\r\n");
    const std::u16string undecided = u"No amount of the file shows which decimal mark it is written with: amounts "
                                     u"such as \"-1.500\" read at both marks as different numbers ";
    const std::u16string atPoint = undecided + u"(-1.50 with \".\", -1500.00 with \",\"). Every amount is read with "
                                               u"\".\", the mark chosen; if the file means \",\", choose that decimal "
                                               u"mark and import the file again.";
    const std::u16string atComma = undecided + u"(-1500.00 with \",\", -1.50 with \".\"). Every amount is read with "
                                               u"\",\", the mark chosen; if the file means \".\", choose that decimal "
                                               u"mark and import the file again.";
    // A record whose "^" is missing before a header; lines above the header that
    // give a date but no amount.
    const std::u16string unended = WriteFile("unended.qif", "D01.02.2024\r\nT-12.50\r\n^\r\nD01.03.2024\r\n"
                                                            "T-5.00\r\nPShop\r\n!Type:Cat\r\nNFood\r\nE\r\n^\r\n");
    const std::u16string dated = WriteFile("dated.qif", "D01.03.2024\r\nPShop\r\n!Type:Bank\r\n"
                                                        "D02.01.2024\r\nT-1.50\r\nPP1\r\n^\r\n");
    // A bank's table in UTF-16 without a byte-order mark, of Cyrillic and of Greek.
    auto utf16 = [](const std::u16string& text, bool bigEndian) {
        std::vector<uint8_t> bytes;
        rtl::AppendUtf16(bytes, text, bigEndian);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::u16string cyrillic = WriteFile(
        "cyrillic.csv", utf16(u"02.01.2024;\u041e\u043f\u043b\u0430\u0442\u0430 \u0432 \u043c\u0430\u0433\u0430"
                              u"\u0437\u0438\u043d\u0435;-12.50\r\n03.01.2024;\u0417\u0430\u0440\u043f\u043b\u0430"
                              u"\u0442\u0430;1500.00\r\n",
                              false));
    const std::u16string greek = WriteFile(
        "greek.csv", utf16(u"02.01.2024;\u03a0\u03bb\u03b7\u03c1\u03c9\u03bc\u03ae;-12.50\r\n03.01.2024;"
                           u"\u039c\u03b9\u03c3\u03b8\u03cc\u03c2;1500.00\r\n",
                           true));
    const std::vector<int32_t> columns = {ccDate, ccPayee, ccAmount};
    struct Case {
        const char* name;
        TFileKind kind;
        std::u16string path;
        const char16_t* mark;
        std::vector<double> amounts;
        std::vector<std::u16string> listed;
    };
    const Case cases[] = {
        {"a title above the QIF header", kQifFile, titled, u".", {-1.5},
         {u"Line 1: The lines from here to the file's first header \"!Type:Bank\" (line 3) belong to no record; they "
          u"are not read."}},
        {"a QIF record without its end before a header", kQifFile, unended, u".", {-12.5, -5}, {}},
        {"a date above the QIF header", kQifFile, dated, u".", {-1.5},
         {u"Line 1: The lines from here to the file's first header \"!Type:Bank\" (line 3) give the date "
          u"\"01.03.2024\" but no amount that reads: they are no transaction and are not read."}},
        {"Cyrillic in UTF-16 LE without a mark", kCsvFile, cyrillic, u".", {-12.5, 1500}, {}},
        {"Greek in UTF-16 BE without a mark", kCsvFile, greek, u".", {-12.5, 1500}, {}},
        {"QIF amounts at both marks, at \".\"", kQifFile, qif, u".", {-1.5, 2}, {atPoint}},
        {"QIF amounts at both marks, at \",\"", kQifFile, qif, u",", {-1500, 2000}, {atComma}},
        {"CSV amounts at both marks, at \".\"", kCsvFile, csv, u".", {-1.5, 2}, {atPoint}},
        {"CSV amounts at both marks, at \",\"", kCsvFile, csv, u",", {-1500, 2000}, {atComma}},
        {"a NUL", kCsvFile, nul, u".", {-1, -2},
         {u"Line 1: The line holds a NUL character, which no text holds: it is kept as a character of the line, and "
          u"the lines after it are read. Many of them tell a file written in another encoding than the one chosen."}},
        {"a long field", kCsvFile, wide, u".", {-1, -2},
         {u"Line 2: A field of the row that begins here is 140000 characters long, longer than 128 KiB; it is read "
          u"as it stands."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TShown shown = ShownAtMark(c.kind, c.path, c.mark, c.kind == kCsvFile ? columns : std::vector<int32_t>{});
        EXPECT_EQ(shown.kept, std::vector<int>(c.amounts.size(), 1));
        ASSERT_EQ(shown.amounts.size(), c.amounts.size());
        for (size_t i = 0; i < c.amounts.size(); ++i)
            EXPECT_NEAR(shown.amounts[i], c.amounts[i], 1e-9) << i;
        EXPECT_EQ(shown.listed, c.listed);
    }
    EXPECT_TRUE(Transactions().empty());
}

TEST_F(ImportDialogs, AStatementWithoutTransactionsGivesAnEmptyPreview)
{
    const std::u16string path = WriteFile("empty.ofx", "OFXHEADER:100\r\n\r\n<OFX><BANKTRANLIST></BANKTRANLIST></OFX>");
    TObjectPtr<TFormImportFromOFX> dialog(new TFormImportFromOFX(owner));
    AnswerImport<TFormImportFromOFX>(nullptr, [](TFormImportPreview& p) {
        EXPECT_EQ(p.RowCount(), 0u);
        EXPECT_EQ(p.PreviewGrid->TotalCount(), 0u);
        EXPECT_FALSE(p.ProblemsPanel->Visible());
        Accept(p);
    });
    hooks::AnswerMessage(mrOk);
    EXPECT_TRUE(dialog->Execute(path, 0));
    EXPECT_EQ(LastMessage(), u"Import complete\n\nTransactions: 0\nTransactions imported: 0");
}

// An import into a database that came in with ids at the top of what a file may hold:
// no row can be stored, and the closing message names the rows not stored and why
// instead of counting them quietly out.
TEST_F(ImportDialogs, RowsTheDatabaseCannotTakeAreNamedWithTheReason)
{
    ASSERT_NO_FATAL_FAILURE(testing_support::TakeInAccountUnder(*db, kelbo::kMaxRecordId));
    const std::u16string path = WriteFile("statement.ofx", kOfx);
    TObjectPtr<TFormImportFromOFX> dialog(new TFormImportFromOFX(owner));
    size_t offered = 0;
    AnswerImport<TFormImportFromOFX>(nullptr, [&](TFormImportPreview& p) {
        offered = p.RowCount();
        Accept(p);
    });
    hooks::AnswerMessage(mrOk);
    EXPECT_TRUE(dialog->Execute(path, 0));
    ASSERT_GT(offered, 0u);
    EXPECT_TRUE(Transactions().empty());
    const std::u16string shown = LastMessage();
    EXPECT_NE(shown.find(u"Transactions imported: 0"), std::u16string::npos) << rtl::ToUtf8(shown);
    EXPECT_NE(shown.find(u"Not stored: " + rtl::UIntToText(offered) + u"."), std::u16string::npos)
        << rtl::ToUtf8(shown);
    EXPECT_NE(shown.find(u"used up its range of entry ids"), std::u16string::npos) << rtl::ToUtf8(shown);
}

TEST_F(ImportDialogs, ACsvOptionChangedWhileTheFileIsReadIsReadAgainAndNoInputStaysOff)
{
    const std::u16string path = WriteFile("two-ways.csv", "a,b;c\r\nd,e;f\r\n");
    TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
    TFormImportFromCSV* d = dialog.get();
    // The user picks another delimiter while the first reading of the file runs.
    rtl::QueueMainCall([d] {
        EXPECT_TRUE(d->Busy());
        EXPECT_FALSE(d->CBDelimiter->Enabled());
        d->CBDelimiter->SetText(u",");
        d->CBDelimiterChange();
        d->EdSkipRows->SetText(u"2");
    });
    hooks::AnswerModal([](TForm& f) {
        auto& c = dynamic_cast<TFormImportFromCSV&>(f);
        EXPECT_FALSE(c.Busy());
        EXPECT_EQ(c.PreviewRows().size(), 2u);
        ASSERT_EQ(c.PreviewRows()[0].size(), 2u) << "read again with the comma";
        EXPECT_EQ(c.PreviewRows()[0][1], u"b;c");
        EXPECT_EQ(c.ShownRowNumber(0), 2u);
        for (TControl* input : std::vector<TControl*>{c.CBProfile, c.BtSaveProfile, c.CBEncoding, c.CBDateFormat,
                                                      c.CBAccounts, c.EdSkipRows, c.RowUpDown, c.CBDelimiter,
                                                      c.CBTimeFormat, c.CBDecimalSeparator, c.PreviewGrid, c.BtOK,
                                                      c.CBDuplicates})
            EXPECT_TRUE(input->Enabled()) << rtl::ToUtf8(input->Name());
        f.SetModalResult(mrCancel);
    });
    EXPECT_FALSE(dialog->Execute(path, 0, 0));
}

// Lines of a text picked for import of which neither a date nor an amount can be
// read are no transactions: the preview offers them unticked, with and without
// the duplicate test, and importing as offered adds none of them.
TEST_F(ImportDialogs, RowsWithNothingReadComeUnticked)
{
    UseCsvProfile({ExportUtils::ccDate, ExportUtils::ccName, ExportUtils::ccAmount});
    const std::u16string list = WriteFile("shopping.txt", "Milk\r\nBread\r\nEggs\r\n");
    const std::u16string mixed =
        WriteFile("mixed.txt", "Milk\r\n05.03.2024;Bakery\r\n;Refund;4.50\r\n31.02.2024;Odd;x\r\n");
    struct Case {
        const char* name;
        std::u16string path;
        bool duplicates;
        std::vector<int> kept;
        size_t imported;
    };
    const Case cases[] = {
        {"a shopping list", list, true, {0, 0, 0}, 0},
        {"a shopping list, no duplicate test", list, false, {0, 0, 0}, 0},
        // An amount alone is read; a date without its amount, and a bad date with a
        // bad amount, are not.
        {"some rows read", mixed, true, {0, 0, 1, 0}, 1},
        {"some rows read, no duplicate test", mixed, false, {0, 0, 1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> shown;
        std::u16string summary;
        size_t problems = 0;
        TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
        AnswerImport<TFormImportFromCSV>(
            [&](TFormImportFromCSV& d) {
                d.CBAccounts->SetItemIndex(AccountIndex(cash));
                d.CBDuplicates->SetChecked(c.duplicates);
            },
            [&](TFormImportPreview& p) {
                for (size_t r = 0; r < p.RowCount(); ++r)
                    shown.push_back(p.Row(r).importKeep);
                summary = p.LbSummary->Caption();
                problems = static_cast<size_t>(p.ProblemsList->Items().Count());
                Accept(p);
            });
        hooks::AnswerMessage(mrOk);
        EXPECT_TRUE(dialog->Execute(c.path, 1, 0));
        EXPECT_EQ(shown, c.kept);
        EXPECT_GT(problems, 0u) << "the lines not read are listed";
        EXPECT_EQ(summary, u"Ticked: " + rtl::UIntToText(c.imported) + u" / " + rtl::UIntToText(c.kept.size()));
        EXPECT_EQ(LastMessage(), u"Import complete\n\nTransactions: " + rtl::UIntToText(c.kept.size()) +
                                     u"\nTransactions imported: " + rtl::UIntToText(c.imported));
    }
    EXPECT_EQ(Transactions().size(), 2u); // the row read, twice
}

// Directory entries that rows name are made only for the rows imported, inside the
// import's one undo step: reading the rows and showing them makes none, and an
// import accepted with nothing or only some rows ticked leaves none of the rows
// left out behind.
TEST_F(ImportDialogs, EntriesAreMadeOnlyForTheRowsImported)
{
    UseCsvProfile({ExportUtils::ccDate, ExportUtils::ccName, ExportUtils::ccAmount, ExportUtils::ccCategory,
                   ExportUtils::ccPayee, ExportUtils::ccTags});
    const std::u16string list = WriteFile("list.qif", "Milk\r\nBread\r\nSugar 2kg\r\nEggs\r\n");
    const std::u16string qif = WriteFile("two.qif", "!Type:Bank\r\nD05/03/24\r\nT-5.00\r\nLFood:Bakery\r\nPBaker\r\n^\r\n"
                                                    "D06/03/24\r\nT-7.00\r\nLFuel\r\nPStation\r\n^\r\n");
    const std::u16string csv = WriteFile("two.csv", "05.03.2024;Bread;-5.00;Food:Bakery;Baker;weekly\r\n"
                                                    "06.03.2024;Petrol;-7.00;Fuel;Station;car\r\n");
    const std::u16string ofx = WriteFile(
        "two.ofx", "<OFX><STMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20240305<TRNAMT>-5.00<NAME>Baker</STMTTRN>"
                   "<STMTTRN><DTPOSTED>20240306<TRNAMT>-7.00<NAME>Station</STMTTRN></BANKTRANLIST></STMTRS></OFX>");
    enum Kind { Qif, Csv, Ofx };
    struct TName {
        const char16_t* name;
        uint64_t root;
    };
    struct Case {
        const char* name;
        Kind kind;
        std::u16string path;
        std::vector<int> ticks; // as the user leaves them; empty: as offered
        size_t imported;
        std::vector<TName> made, absent;
    };
    const uint64_t expense = kelbo::dkExpense, income = kelbo::dkIncome, payees = kelbo::dkPayees,
                   tags = kelbo::dkTags, categories = kelbo::dkTransaction;
    const Case cases[] = {
        {"a shopping list under the QIF filter, as offered", Qif, list, {}, 0, {}, {{u"ugar 2kg", income}}},
        {"the same, its row ticked", Qif, list, {1}, 1, {{u"ugar 2kg", income}}, {}},
        {"QIF, nothing ticked", Qif, qif, {0, 0}, 0, {}, {{u"Food", expense}, {u"Bakery", expense},
                                                           {u"Baker", payees}, {u"Fuel", expense},
                                                           {u"Station", payees}}},
        {"QIF, the first row ticked", Qif, qif, {1, 0}, 1,
         {{u"Food", expense}, {u"Bakery", expense}, {u"Baker", payees}}, {{u"Fuel", expense}, {u"Station", payees}}},
        {"CSV, the second row ticked", Csv, csv, {0, 1}, 1, {{u"Fuel", categories}, {u"Station", payees},
                                                              {u"car", tags}},
         {{u"Food", categories}, {u"Bakery", categories}, {u"Baker", payees}, {u"weekly", tags}}},
        {"CSV, nothing ticked", Csv, csv, {0, 0}, 0, {}, {{u"Fuel", categories}, {u"car", tags}}},
        {"OFX, the first row ticked", Ofx, ofx, {1, 0}, 1, {{u"Baker", payees}}, {{u"Station", payees}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSnapshot before = TSnapshot::Of(*db);
        bool unchangedWhileShown = false;
        auto fill = [&](TImportDialog& d) {
            TComboBox* accounts = c.kind == Qif   ? dynamic_cast<TFormImportFromQIF&>(d).CBAccounts
                                  : c.kind == Csv ? dynamic_cast<TFormImportFromCSV&>(d).CBAccounts
                                                  : dynamic_cast<TFormImportFromOFX&>(d).CBAccounts;
            accounts->SetItemIndex(AccountIndex(cash));
            d.CBDuplicates->SetChecked(false);
        };
        auto answer = [&](TFormImportPreview& p) {
            // (Asking what Undo offers, as the Edit menu does, passes over the
            // attempt's step while it is empty.)
            unchangedWhileShown = TSnapshot::Of(*db).stamps == before.stamps;
            ASSERT_TRUE(c.ticks.empty() || c.ticks.size() == p.RowCount());
            for (size_t r = 0; r < c.ticks.size(); ++r)
                if (p.Row(r).importKeep != c.ticks[r])
                    p.ToggleRow(r);
            Accept(p);
        };
        hooks::AnswerMessage(mrOk);
        bool done = false;
        switch (c.kind) {
        case Qif: {
            TObjectPtr<TFormImportFromQIF> dialog(new TFormImportFromQIF(owner));
            AnswerImport<TFormImportFromQIF>(fill, answer);
            done = dialog->Execute(c.path, 0);
            break;
        }
        case Csv: {
            TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
            AnswerImport<TFormImportFromCSV>(fill, answer);
            done = dialog->Execute(c.path, 0, 0);
            break;
        }
        case Ofx: {
            TObjectPtr<TFormImportFromOFX> dialog(new TFormImportFromOFX(owner));
            AnswerImport<TFormImportFromOFX>(fill, answer);
            done = dialog->Execute(c.path, 0);
            break;
        }
        }
        EXPECT_TRUE(done);
        EXPECT_TRUE(unchangedWhileShown) << "nothing is made while the rows are read and shown";
        EXPECT_NE(LastMessage().find(u"Transactions imported: " + rtl::UIntToText(c.imported)), std::u16string::npos)
            << rtl::ToUtf8(LastMessage());
        EXPECT_EQ(Transactions().size(), c.imported);
        for (const TName& n : c.made)
            EXPECT_NE(EntryNamed(n.name, n.root), 0u) << rtl::ToUtf8(n.name);
        for (const TName& n : c.absent)
            EXPECT_EQ(EntryNamed(n.name, n.root), 0u) << rtl::ToUtf8(n.name);
        if (c.imported == 0) {
            const TSnapshot after = TSnapshot::Of(*db);
            EXPECT_EQ(after.stamps, before.stamps) << "an import of nothing leaves nothing";
            EXPECT_EQ(after.undoSerial, before.undoSerial);
            continue;
        }
        // The rows and the entries they needed are one step.
        EXPECT_EQ(db->CanUndo(), kelbo::ukImport);
        db->Undo();
        EXPECT_EQ(TSnapshot::Of(*db).stamps, before.stamps);
    }
}

// On a desktop the CSV dialog takes its first click wherever it lands, as the OFX
// and QIF dialogs do: the duplicate box changes at once, Cancel closes at once. That
// click takes the focus from the profile's field, which has it since the dialog
// opened; leaving the field loads no profile, so nothing is read again while the
// click is on its way (the inputs turned off then lost it) and the column types the
// user chose stay.
TEST_F(ImportDialogs, OnTheDesktopTheCsvDialogTakesItsFirstClick)
{
    const std::u16string path = WriteFile("bank.csv", "Date;Name;Amount\r\n05.03.2024;Bakery;-4.50\r\n");
    const struct {
        const char* what;
        bool boxFirst; // else Cancel is the first click
    } cases[] = {{"the duplicate box, then Cancel", true}, {"Cancel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
        hooks::AnswerModal([&](TForm& f) {
            auto& d = dynamic_cast<TFormImportFromCSV&>(f);
            hooks::PickPopupItem(u"TypeMenuItem_1"); // Name, for the second column
            d.PreviewGridHeaderClick(2);
            const std::vector<int32_t> types{ExportUtils::ccNone, ExportUtils::ccName, ExportUtils::ccNone};
            ASSERT_EQ(d.ColumnTypes(), types);
            {
                hooks::TDesktopSession desktop;
                ASSERT_TRUE(hooks::ShowOnDesktop(d, testing_support::kGuardMs));
                const auto click = [](TControl& control, int x) {
                    hooks::DesktopClick(control, x, control.Height() / 2);
                    hooks::ProcessDesktopEvents();
                };
                if (c.boxFirst) {
                    click(*d.CBDuplicates, 8);
                    EXPECT_FALSE(d.CBDuplicates->Checked());
                    EXPECT_EQ(d.ColumnTypes(), types);
                }
                click(*d.BtCancel, d.BtCancel->Width() / 2);
                EXPECT_EQ(d.ModalResult(), mrCancel);
                EXPECT_EQ(d.ColumnTypes(), types);
            }
            if (d.ModalResult() == mrNone)
                d.SetModalResult(mrCancel); // the click was lost: the test ends the dialog
        });
        EXPECT_FALSE(dialog->Execute(path, 0, 0));
    }
}

namespace {

// What one flow of the CSV dialog on the desktop came to.
struct TTypedFlow {
    std::u16string shown;     // the field's text when the edit ended
    std::u16string profile;   // the profile field's text
    std::u16string delimiter; // the delimiter field's text
    std::u16string first;     // the first field the preview grid shows
    size_t columns = 0;       // fields of the first row in the grid
    std::vector<int32_t> types;
    std::u16string focus;         // the control with the focus afterwards
    std::u16string imported;      // the preview's first row: description
    double amount = 0;            // and amount
    std::u16string savedAs;       // the saved profile's delimiter
    std::vector<int32_t> saved;   // and column types
    std::u16string bankDelimiter; // the profile "Bank" afterwards
    bool operator==(const TTypedFlow&) const = default;
    friend void PrintTo(const TTypedFlow& f, std::ostream* os)
    {
        auto types = [](const std::vector<int32_t>& t) {
            std::string s;
            for (int32_t v : t)
                s += (s.empty() ? "" : ",") + std::to_string(v);
            return "{" + s + "}";
        };
        *os << "shown \"" << rtl::ToUtf8(f.shown) << "\", profile \"" << rtl::ToUtf8(f.profile)
            << "\", delimiter \"" << rtl::ToUtf8(f.delimiter)
            << "\", grid " << f.columns << " columns from \"" << rtl::ToUtf8(f.first) << "\", types "
            << types(f.types) << ", focus " << rtl::ToUtf8(f.focus) << ", preview \"" << rtl::ToUtf8(f.imported)
            << "\" " << f.amount << ", saved \"" << rtl::ToUtf8(f.savedAs) << "\" " << types(f.saved)
            << ", Bank's delimiter \"" << rtl::ToUtf8(f.bankDelimiter) << "\"";
    }
};

} // namespace

// On a desktop, with real keys: a CSV profile chosen by typing its name (a part of
// it, in another letter case) is loaded when the edit ends, by Tab or by Return
// (which then presses OK), as the field completes the name; the import then saves
// under the name shown the settings the preview used, and the other profiles stay as
// they were. A name typed on past a kept one ("BankXY" where "Bank" is kept) loads
// nothing and loses no key. "tab" in the delimiter field splits at the tab it comes
// to show; keys typed while the file is read again reach the field. Picks with the
// mouse load at once; the first click of the dialog loads nothing.
TEST_F(ImportDialogs, OnTheDesktopAProfileOrDelimiterTypedIsWhatTheImportUses)
{
    const std::string rows = "05.03.2024\tPet food, dry\t-4.50\r\n06.03.2024\tSalary\t2500\r\n";
    const std::u16string path = WriteFile("typed.csv", rows);
    enum class Field { Profile, Delimiter, None };
    enum class Finish { Tab, Return, Pick, ClickBox };
    const std::vector<int32_t> bankTypes{ExportUtils::ccDate, ExportUtils::ccName, ExportUtils::ccAmount};
    // The flows' outcomes: the profile "Bank" loaded, or "Default" kept (";" splits
    // nothing), under the name shown.
    const auto bank = [&](const std::u16string& focus) {
        return TTypedFlow{u"Bank", u"Bank", u"TAB", u"05.03.2024", 3, bankTypes, focus, u"Pet food, dry", 4.5,
                          u"TAB", bankTypes, u"TAB"};
    };
    const auto kept = [&](const std::u16string& shown, const std::u16string& focus) {
        return TTypedFlow{shown, shown, u";", rtl::FromUtf8("05.03.2024\tPet food, dry\t-4.50"), 1, {-1}, focus,
                          u"", 0, u";", {-1}, u"TAB"};
    };
    const auto delimited = [&](const std::u16string& shown, const std::u16string& first, size_t columns,
                               const std::u16string& focus) {
        return TTypedFlow{shown, u"Default", shown, first, columns, std::vector<int32_t>(columns, -1), focus, u"", 0,
                          shown, std::vector<int32_t>(columns, -1), u"TAB"};
    };
    const std::u16string tabSplit = u"05.03.2024";
    const std::u16string commaSplit = rtl::FromUtf8("05.03.2024\tPet food");
    const struct {
        const char* what;
        Field field;
        const char16_t* typed; // or the index picked
        int pick;
        Finish finish;
        TTypedFlow expected;
    } cases[] = {
        {"\"Ba\", Tab", Field::Profile, u"Ba", 0, Finish::Tab, bank(u"BtSaveProfile")},
        {"\"bank\", Tab", Field::Profile, u"bank", 0, Finish::Tab, bank(u"BtSaveProfile")},
        {"\"BANK\", Tab", Field::Profile, u"BANK", 0, Finish::Tab, bank(u"BtSaveProfile")},
        {"\"Ba\", Return", Field::Profile, u"Ba", 0, Finish::Return, bank(u"CBProfile")},
        {"\"bank\", Return", Field::Profile, u"bank", 0, Finish::Return, bank(u"CBProfile")},
        {"\"BANK\", Return", Field::Profile, u"BANK", 0, Finish::Return, bank(u"CBProfile")},
        {"\"Bank\" typed whole, Tab", Field::Profile, u"Bank", 0, Finish::Tab, bank(u"BtSaveProfile")},
        {"\"BankXY\" typed through, Tab", Field::Profile, u"BankXY", 0, Finish::Tab,
         kept(u"BankXY", u"BtSaveProfile")},
        {"\"BankXY\" typed through, Return", Field::Profile, u"BankXY", 0, Finish::Return,
         kept(u"BankXY", u"CBProfile")},
        {"\"Bank\" picked with the mouse", Field::Profile, nullptr, 0, Finish::Pick, bank(u"CBProfile")},
        {"the first click, on the duplicate box", Field::None, nullptr, 0, Finish::ClickBox,
         kept(u"Default", u"CBDuplicates")},
        {"delimiter \"tab\", Tab", Field::Delimiter, u"tab", 0, Finish::Tab,
         delimited(u"TAB", tabSplit, 3, u"CBTimeFormat")},
        {"delimiter \"tab\", Return", Field::Delimiter, u"tab", 0, Finish::Return,
         delimited(u"TAB", tabSplit, 3, u"CBDelimiter")},
        {"delimiter \",;\" typed through, Tab", Field::Delimiter, u",;", 0, Finish::Tab,
         delimited(u",;", commaSplit, 2, u"CBTimeFormat")},
        {"delimiter \",\" picked with the mouse", Field::Delimiter, nullptr, 2, Finish::Pick,
         delimited(u",", commaSplit, 2, u"CBDelimiter")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each flow starts from the same two profiles: "Default" splits at ";" and
        // types no column, "Bank" splits at the tab and types three.
        DestroySettingsStorage();
        CreateSettingsStorage((dir / ("typed-" + std::to_string(n++) + ".ini")).u16string());
        Settings().SetFormats(u"dd.MM.yyyy", u'.', u',');
        UseCsvProfile({});
        Settings().WriteString(u"CSVImport", u"ProfileName_0", u"Bank");
        const std::u16string bankSection = u"CSVImportProfile_Bank";
        Settings().WriteString(bankSection, u"Delimiter", u"TAB");
        Settings().WriteString(bankSection, u"DateFormat", u"dd.MM.yyyy");
        Settings().WriteInteger(bankSection, u"FirstRow", 1);
        for (size_t k = 0; k < bankTypes.size(); ++k)
            Settings().WriteInteger(bankSection, u"ColType_" + rtl::UIntToText(k), bankTypes[k]);

        TTypedFlow seen;
        TObjectPtr<TFormImportFromCSV> dialog(new TFormImportFromCSV(owner));
        hooks::AnswerModal([&](TForm& f) {
            auto& d = dynamic_cast<TFormImportFromCSV&>(f);
            hooks::TDesktopSession desktop;
            ASSERT_TRUE(hooks::ShowOnDesktop(d, testing_support::kGuardMs));
            // The preview, when OK shows it (Return presses OK), notes its first row
            // and is accepted.
            TTimer answer(nullptr);
            answer.SetInterval(5);
            answer.OnTimer = [&](TObject*) {
                for (int i = 0; i < d.ComponentCount(); ++i)
                    if (auto* p = dynamic_cast<TFormImportPreview*>(d.Components(i)); p && p->Modal()) {
                        answer.SetEnabled(false);
                        if (p->RowCount() > 0) {
                            seen.imported = p->Row(0).description;
                            seen.amount = p->Row(0).sourceAmount - p->Row(0).targetAmount;
                        }
                        p->BtOk->Click();
                        return;
                    }
            };
            TComboBox* field = c.field == Field::Delimiter ? d.CBDelimiter : d.CBProfile;
            if (c.finish == Finish::Pick) {
                hooks::DesktopPickItem(*field, c.pick);
            } else if (c.field != Field::None) {
                // Into the field, its text selected, the keys typed over it.
                hooks::DesktopClick(*field, 20, field->Height() / 2);
                ASSERT_TRUE(
                    testing_support::PumpUntil(hooks::ProcessDesktopEvents, [&] { return field->Focused(); }));
                hooks::DesktopKey('A', ssCtrl);
                if (std::u16string(c.typed) == u",;") {
                    // The second key comes while the file is read again for the first.
                    rtl::QueueMainCall([&] {
                        EXPECT_TRUE(d.Busy()) << "the file is being read";
                        hooks::DesktopType(u";");
                    });
                    hooks::DesktopType(u",");
                } else {
                    hooks::DesktopType(c.typed);
                }
            }
            switch (c.finish) {
            case Finish::Tab: hooks::DesktopKey(VK_TAB); break;
            case Finish::Return: hooks::DesktopKey(VK_RETURN); break;
            case Finish::Pick: break;
            case Finish::ClickBox: hooks::DesktopClick(*d.CBDuplicates, 8, d.CBDuplicates->Height() / 2); break;
            }
            // The focus is looked at with the window active again, as the desktop
            // makes it when the list or the preview that Return brought up closes.
            ASSERT_TRUE(hooks::ShowOnDesktop(d, testing_support::kGuardMs));
            seen.shown = field->Text();
            seen.profile = d.CBProfile->Text();
            seen.delimiter = d.CBDelimiter->Text();
            if (!d.PreviewRows().empty()) {
                seen.columns = d.PreviewRows()[0].size();
                seen.first = d.PreviewRows()[0][0];
            }
            seen.types = d.ColumnTypes();
            const TWinControl* focused = d.FocusedControl();
            seen.focus = focused ? focused->Name() : u"";
            if (c.finish == Finish::ClickBox) {
                EXPECT_FALSE(d.CBDuplicates->Checked()) << "the click reached the box";
            }
            // OK, unless Return pressed it.
            if (d.ModalResult() == mrNone && c.finish != Finish::Return)
                hooks::DesktopClick(*d.BtOK, d.BtOK->Width() / 2, d.BtOK->Height() / 2);
            ASSERT_TRUE(testing_support::PumpUntil(hooks::ProcessDesktopEvents,
                                                   [&] { return d.ModalResult() != mrNone || !answer.Enabled(); }));
            answer.SetEnabled(false);
            if (d.ModalResult() == mrNone)
                d.SetModalResult(mrCancel); // the import did not happen: the test ends the dialog
        });
        hooks::AnswerMessage(mrOk);
        dialog->Execute(path, 0, 0);
        const std::u16string section = u"CSVImportProfile_" + seen.profile;
        seen.savedAs = Settings().ReadString(section, u"Delimiter", u"");
        for (size_t k = 0; k < seen.columns; ++k)
            seen.saved.push_back(Settings().ReadInteger(section, u"ColType_" + rtl::UIntToText(k), -2));
        seen.bankDelimiter = Settings().ReadString(bankSection, u"Delimiter", u"");
        EXPECT_EQ(seen, c.expected);
        hooks::ResetHooks();
    }
}

// The account lists of the OFX, QIF and CSV dialogs draw their items themselves; the
// items carry the accounts' names, so letters typed into a list pick an account as in
// every desktop list: the first after the current one that begins with the letter,
// letters typed without a pause continuing the name (case-insensitive). On the
// desktop, with real keys; OK imports into the account picked.
TEST_F(ImportDialogs, OnTheDesktopTypedLettersPickTheAccount)
{
    const uint64_t checking = Account(u"Checking");
    const uint64_t card = Account(u"Credit card");
    const std::u16string ofx = WriteFile("statement.ofx", kOfx);
    const std::u16string qif = WriteFile("bank.qif", "!Type:Bank\r\nD05.03.2024\r\nT-4.50\r\nPBakery\r\n^\r\n");
    const std::u16string csv = WriteFile("bank.csv", "05.03.2024;Bakery;-4.50\r\n");
    UseCsvProfile({ExportUtils::ccDate, ExportUtils::ccName, ExportUtils::ccAmount});
    std::vector<std::u16string> offered;
    for (const kelbo::TAccount& a : ExportUtils::ImportAccounts(*db))
        offered.push_back(a.name);
    const struct {
        const char* what;
        std::vector<std::u16string> typed; // a pause before each text
        uint64_t chosen;
    } cases[] = {
        {"B", {u"B"}, bank},
        {"cr, lower case", {u"cr"}, card},
        {"Ch", {u"Ch"}, checking},
        {"C, a pause, C", {u"C", u"C"}, checking},
    };
    for (const TFileKind kind : {kOfxFile, kQifFile, kCsvFile}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind == kOfxFile ? "OFX" : kind == kQifFile ? "QIF" : "CSV") + ": " + c.what);
            std::vector<std::u16string> items;
            uint64_t imported = 0;
            const auto look = [&](TFormImportPreview& p) {
                ASSERT_GE(p.RowCount(), 1u);
                imported = p.Row(0).sourceAccountId;
                Reject(p);
            };
            const auto type = [&](TForm& d, TComboBox& list) { items = TypeIntoList(d, list, c.typed); };
            if (kind == kOfxFile) {
                TObjectPtr<TFormImportFromOFX> d(new TFormImportFromOFX(owner));
                AnswerImport<TFormImportFromOFX>([&](TFormImportFromOFX& f) { type(f, *f.CBAccounts); }, look);
                AnswerCancel();
                EXPECT_FALSE(d->Execute(ofx, 0));
            } else if (kind == kQifFile) {
                TObjectPtr<TFormImportFromQIF> d(new TFormImportFromQIF(owner));
                AnswerImport<TFormImportFromQIF>(
                    [&](TFormImportFromQIF& f) {
                        f.CBDateFormat->SetText(u"dd.MM.yyyy");
                        type(f, *f.CBAccounts);
                    },
                    look);
                AnswerCancel();
                EXPECT_FALSE(d->Execute(qif, 0));
            } else {
                TObjectPtr<TFormImportFromCSV> d(new TFormImportFromCSV(owner));
                AnswerImport<TFormImportFromCSV>([&](TFormImportFromCSV& f) { type(f, *f.CBAccounts); }, look);
                AnswerCancel();
                EXPECT_FALSE(d->Execute(csv, 0, 0));
            }
            EXPECT_EQ(items, offered) << "the items carry the accounts' names";
            EXPECT_EQ(imported, c.chosen);
            EXPECT_TRUE(Transactions().empty());
            hooks::ResetHooks();
        }
    }
}

// A file without a header whose first record gives its payee "Opening Balance"
// above its date, while the other records begin with their date: the import
// recognises the opening balance, leaves it out with "Skip opening balance" and
// takes it as the opening balance without; the other rows as written.
TEST_F(ImportDialogs, QifOpeningBalanceAboveTheFirstDateOfAFileWithoutAHeader)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string others = "D02.01.2024\r\nT-12.50\r\nPShop\r\n^\r\nD03.01.2024\r\nT-4.00\r\nPBakery\r\n^\r\n";
    const Case cases[] = {
        {"ended by \"^\"", "POpening Balance\r\nD01.01.2024\r\nT1000.00\r\nL[Cash]\r\n^\r\n" + others},
        {"with its account above the date", "POpening Balance\r\nL[Cash]\r\nD01.01.2024\r\nT1000.00\r\n^\r\n" + others},
        {"reconciled", "CX\r\nPOpening Balance\r\nD01.01.2024\r\nT1000.00\r\n^\r\n" + others},
        {"without \"^\"", "POpening Balance\r\nD01.01.2024\r\nT1000.00\r\nD02.01.2024\r\nT-12.50\r\nPShop\r\n"
                          "D03.01.2024\r\nT-4.00\r\nPBakery\r\n"},
    };
    for (const Case& c : cases) {
        const std::u16string path = WriteFile("opening.qif", c.text);
        for (const bool skip : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (skip ? ", skipped" : ", taken"));
            std::vector<double> amounts;
            std::vector<int> kept;
            std::vector<std::u16string> descriptions;
            TObjectPtr<TFormImportFromQIF> dialog(new TFormImportFromQIF(owner));
            AnswerImport<TFormImportFromQIF>(
                [&](TFormImportFromQIF& d) {
                    d.CBAccounts->SetItemIndex(AccountIndex(cash));
                    d.CBDateFormat->SetText(u"dd.MM.yyyy");
                    d.CBSkipOpeningBalance->SetChecked(skip);
                },
                [&](TFormImportPreview& p) {
                    for (size_t r = 0; r < p.RowCount(); ++r) {
                        const TTransaction& t = p.Row(r);
                        amounts.push_back(t.sourceAccountId ? -t.sourceAmount : t.targetAmount);
                        kept.push_back(t.importKeep);
                        descriptions.push_back(t.description);
                    }
                    Reject(p);
                });
            AnswerCancel();
            EXPECT_FALSE(dialog->Execute(path, 0));
            if (skip) {
                EXPECT_EQ(amounts, (std::vector<double>{-12.5, -4}));
                EXPECT_EQ(kept, (std::vector<int>{1, 1}));
            } else {
                EXPECT_EQ(amounts, (std::vector<double>{1000, -12.5, -4}));
                EXPECT_EQ(kept, (std::vector<int>{1, 1, 1}));
                ASSERT_FALSE(descriptions.empty());
                EXPECT_EQ(descriptions[0], u"Opening balance");
            }
        }
    }
    // Accepted with the opening balance skipped: nothing of it is stored.
    const std::u16string path = WriteFile("opening.qif", cases[0].text);
    TObjectPtr<TFormImportFromQIF> dialog(new TFormImportFromQIF(owner));
    AnswerImport<TFormImportFromQIF>(
        [&](TFormImportFromQIF& d) {
            d.CBAccounts->SetItemIndex(AccountIndex(cash));
            d.CBDateFormat->SetText(u"dd.MM.yyyy");
            d.CBSkipOpeningBalance->SetChecked(true);
        },
        Accept);
    hooks::AnswerMessage(mrOk);
    EXPECT_TRUE(dialog->Execute(path, 0));
    std::vector<double> stored;
    for (const TTransaction& t : Transactions())
        stored.push_back(t.sourceAccountId ? -t.sourceAmount : t.targetAmount);
    EXPECT_EQ(stored, (std::vector<double>{-12.5, -4}));
}

// A record with a second date after its amount that no amount follows, as a user
// imports it: one row with its payee and category, ticked, dated by its first
// date, and the further date named above the rows; with and without a header.
TEST_F(ImportDialogs, QifRecordWithAFurtherDateIsOneRow)
{
    // Each into its own account, so that the second is no duplicate of the first.
    for (const auto& [header, account] : {std::pair("!Type:Bank\r\n", cash), std::pair("", bank)}) {
        SCOPED_TRACE(*header ? "under a header" : "without a header");
        const size_t before = Transactions().size();
        const std::u16string path = WriteFile(
            "further.qif", std::string(header) + "D01.02.2024\r\nT-12.50\r\nD03.02.2024\r\nPShop\r\nLFood\r\n^\r\n");
        std::vector<int> kept;
        std::vector<std::u16string> listed;
        TObjectPtr<TFormImportFromQIF> dialog(new TFormImportFromQIF(owner));
        AnswerImport<TFormImportFromQIF>(
            [&](TFormImportFromQIF& d) {
                d.CBAccounts->SetItemIndex(AccountIndex(account));
                d.CBDateFormat->SetText(u"dd.MM.yyyy");
            },
            [&](TFormImportPreview& p) {
                for (size_t r = 0; r < p.RowCount(); ++r)
                    kept.push_back(p.Row(r).importKeep);
                for (int i = 0; i < p.ProblemsList->Items().Count(); ++i)
                    listed.push_back(p.ProblemsList->Items()[i]);
                Accept(p);
            });
        hooks::AnswerMessage(mrOk);
        EXPECT_TRUE(dialog->Execute(path, 0));
        EXPECT_EQ(kept, (std::vector<int>{1}));
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_NE(listed[0].find(u"the further date \"03.02.2024\" is ignored"), std::u16string::npos)
            << rtl::ToUtf8(listed[0]);
        const std::vector<TTransaction> stored = Transactions();
        ASSERT_EQ(stored.size(), before + 1);
        const TTransaction& row = stored.back();
        EXPECT_EQ(row.date, ADate::FromYmd(2024, 1, 1)); // (months count from 0)
        EXPECT_EQ(row.sourceAccountId, account);
        EXPECT_NEAR(row.sourceAmount, 12.5, 1e-9);
        EXPECT_EQ(db->GetCategoryPath(row.tags.payeeId, u":"), u"Shop");
        EXPECT_EQ(db->GetCategoryPath(row.tags.categoryId, u":"), u"Food");
    }
}
