// One attempt, one undo step: an accepted import is one Undo; a rejected or
// cancelled one (also while its work runs) leaves the database, its stamps and the
// offered Undo exactly as they were, and never touches an earlier step. While an
// attempt's step is open the main window's automatic save and the synchronisation
// merges wait.
#include "tests/exchange/dialogs/DialogsFixture.h"
#include "tests/shell/ShellTest.h"

#include "app/SyncChannel.h"
#include "platform/rtl/MainQueue.h"
#include "services/DatabaseFiles.h"

#include <memory>

using namespace vcl;
using namespace dialogs_test;

namespace {

const char kStatement[] = "<OFX><BANKTRANLIST>"
                          "<STMTTRN><DTPOSTED>20240305<TRNAMT>-4.50<NAME>Kiosk<MEMO>Paper</STMTTRN>"
                          "<STMTTRN><DTPOSTED>20240306<TRNAMT>1200<NAME>Employer<MEMO>Salary</STMTTRN>"
                          "</BANKTRANLIST></OFX>";

// Clicks the dialog's Cancel at the first turn of the event loop at which `ready`
// holds (the work of an attempt turns it between its slices).
class TCancelWhen : public std::enable_shared_from_this<TCancelWhen> {
public:
    TCancelWhen(TImportDialog*& dialog, std::function<bool()> ready) : dialog_(dialog), ready_(std::move(ready)) {}
    void Arm()
    {
        rtl::QueueMainCall([self = shared_from_this()] {
            if (self->stopped || self->fired)
                return;
            if (self->dialog_ && self->ready_()) {
                self->fired = true;
                self->dialog_->BtCancel->Click();
            } else {
                self->Arm();
            }
        });
    }
    bool fired = false;
    bool stopped = false;

private:
    TImportDialog*& dialog_;
    std::function<bool()> ready_;
};

class ImportUndo : public DialogsTest {
protected:
    // One OFX import of the statement into Cash; the preview's answer decides.
    bool Import(const std::u16string& path, std::function<void(TFormImportPreview&)> answer)
    {
        TObjectPtr<TFormImportFromOFX> dialog(new TFormImportFromOFX(owner));
        AnswerImport<TFormImportFromOFX>(
            [this](TFormImportFromOFX& d) { d.CBAccounts->SetItemIndex(AccountIndex(cash)); }, answer);
        bool accepted = false;
        if (answer == nullptr) {
            hooks::AnswerMessage(mrOk);
            accepted = true;
        } else {
            AnswerCancel();
        }
        const bool result = dialog->Execute(path, 0);
        EXPECT_EQ(result, accepted);
        return result;
    }
};

} // namespace

TEST_F(ImportUndo, OneAttemptOneStep)
{
    const std::u16string path = WriteFile("statement.ofx", kStatement);
    // An earlier edit the user could undo.
    const uint64_t earlier = Entry(u"Earlier", kelbo::dkPayees);
    const TSnapshot before = TSnapshot::Of(*db);
    ASSERT_EQ(before.undo, kelbo::ukAdd);

    // Rejected: nothing moved, and the attempt is not offered for Redo. The payees
    // the rows name are shown, made only for the rows imported.
    Import(path, [this](TFormImportPreview& p) {
        EXPECT_EQ(EntryNamed(u"Kiosk", kelbo::dkPayees), 0u) << "not made while the rows are shown";
        const auto* dialog = dynamic_cast<TImportDialog*>(p.Owner());
        ASSERT_NE(dialog, nullptr);
        const std::u16string* name = dialog->NewEntries()->NameOf(p.Row(0).tags.payeeId);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(*name, u"Kiosk");
        Reject(p);
    });
    EXPECT_EQ(TSnapshot::Of(*db), before);

    // Cancelled while the file is read, and while the list is prepared (after the
    // candidates named their payees): the same.
    for (const char* moment : {"reading", "preparing"}) {
        SCOPED_TRACE(moment);
        TImportDialog* running = nullptr;
        auto cancel = std::make_shared<TCancelWhen>(running, [moment, &running] {
            return std::string(moment) == "reading" ||
                   (running->NewEntries() && running->NewEntries()->Count() == 2);
        });
        TObjectPtr<TFormImportFromOFX> dialog(new TFormImportFromOFX(owner));
        hooks::AnswerModal([&](TForm& f) {
            running = &dynamic_cast<TImportDialog&>(f);
            cancel->Arm();
            running->BtOK->Click();
            EXPECT_TRUE(cancel->fired);
            EXPECT_FALSE(running->Progress->Busy());
            EXPECT_TRUE(running->BtOK->Enabled()) << "the inputs come back";
        });
        AnswerCancel(); // the dialog stays open after a cancelled attempt
        EXPECT_FALSE(dialog->Execute(path, 0));
        cancel->stopped = true;
        hooks::DrainMessages();
        EXPECT_EQ(TSnapshot::Of(*db), before);
    }

    // Accepted: one Undo takes the rows and the payees back, and only those.
    Import(path, nullptr);
    ASSERT_EQ(Transactions().size(), 2u);
    EXPECT_EQ(db->CanUndo(), kelbo::ukImport);
    db->Undo();
    EXPECT_TRUE(Transactions().empty());
    EXPECT_EQ(EntryNamed(u"Kiosk", kelbo::dkPayees), 0u);
    EXPECT_EQ(EntryNamed(u"Employer", kelbo::dkPayees), 0u);
    EXPECT_EQ(TSnapshot::Of(*db).stamps, before.stamps);
    EXPECT_NE(db->FindEntry(earlier, kelbo::kPartDirectories), nullptr);
}

TEST_F(ImportUndo, AnAttemptThatCreatedNothingLeavesAnEarlierImportAlone)
{
    const std::u16string path = WriteFile("statement.ofx", kStatement);
    Import(path, nullptr);
    const TSnapshot afterImport = TSnapshot::Of(*db);
    ASSERT_EQ(afterImport.undo, kelbo::ukImport);
    // The same statement again: its payees exist, its rows are copies; rejected.
    Import(path, [](TFormImportPreview& p) {
        EXPECT_EQ(p.Row(0).importKeep, 0);
        EXPECT_EQ(p.Row(1).importKeep, 0);
        Reject(p);
    });
    EXPECT_EQ(TSnapshot::Of(*db), afterImport) << "the earlier import is still there and still offered";
    db->Undo();
    EXPECT_TRUE(Transactions().empty());
}

namespace {

// The main window with the program's synchronisation channel.
class ImportHold : public shell_test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        parts.createSyncChannel = CreateSyncChannel;
    }
};

} // namespace

TEST_F(ImportHold, MergesAndTheAutomaticSaveWaitForThePreview)
{
    const std::u16string path = MakeDatabase("home.kbf", u"", {}, 1);
    Create();
    OpenAsAdministrator(path);
    TDataBase& db = GetDatabase();
    const std::u16string ofx = (dir / "statement.ofx").u16string();
    std::ofstream(std::filesystem::path(ofx), std::ios::binary) << kStatement;
    AddByAnotherWriter(path, u"From another writer");
    const int64_t stamp = GetFileStamp(path);

    TObjectPtr<TFormImportFromOFX> dialog(new TFormImportFromOFX(form));
    hooks::AnswerModal([](TForm& f) { dynamic_cast<TFormImportFromOFX&>(f).BtOK->Click(); });
    hooks::AnswerModal([&](TForm& f) {
        EXPECT_EQ(form->ImportStepsOpen(), 1);
        // The synchronisation cycle and the automatic save come while the preview is open.
        EXPECT_TRUE(form->SyncChannel()->Tick());
        ASSERT_TRUE(hooks::FireTimer(*form->AutoSaveTimer));
        hooks::DrainMessages();
        EXPECT_FALSE(HasTransaction(db, u"From another writer")) << "no merge inside the attempt";
        EXPECT_EQ(GetFileStamp(path), stamp) << "no save inside the attempt";
        dynamic_cast<TFormImportPreview&>(f).BtOk->Click();
    });
    hooks::AnswerMessage(mrOk);
    EXPECT_TRUE(dialog->Execute(ofx, 0));
    EXPECT_EQ(form->ImportStepsOpen(), 0);
    EXPECT_TRUE(HasTransaction(db, u"Paper"));

    // Closed: the next cycle merges, and the save that waited runs.
    EXPECT_TRUE(form->SyncChannel()->Tick());
    EXPECT_TRUE(HasTransaction(db, u"From another writer"));
    hooks::DrainMessages();
    EXPECT_NE(GetFileStamp(path), stamp);
    EXPECT_TRUE(FileHasTransaction(path, u"Paper"));
    EXPECT_TRUE(FileHasTransaction(path, u"From another writer"));

    // The import is still one step of its own.
    EXPECT_EQ(db.CanUndo(), kelbo::ukImport);
    db.Undo();
    EXPECT_FALSE(HasTransaction(db, u"Paper"));
    EXPECT_TRUE(HasTransaction(db, u"From another writer"));
}
