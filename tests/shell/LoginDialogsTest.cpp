// The login dialog, the password prompt, the set-password dialog, the merge of
// another database file that the prompt guards, and the import command's choice of
// dialog by the content of the file.
#include "tests/shell/ShellTest.h"

#include "platform/rtl/Text.h"
#include "platform/rtl/TextCodec.h"
#include "services/DatabaseFiles.h"

using namespace shell_test;
using namespace vcl;

namespace {

// Each test starts from home.kbf, which holds an administrator password and two more users (the
// first with a hint, the second without), and from a created main form. The file stays closed
// until a test opens it.
class LoginDialogs : public ShellTest {
protected:
    std::u16string path;

    void SetUp() override
    {
        ShellTest::SetUp();
        // The list gives (name, password, hint) for each further user. Its order sets their login
        // indices to 1 and 2, with the administrator at 0.
        path = MakeDatabase("home.kbf", u"Admin-Secret",
                            {{u"Anna", u"anna-pw", u"her cat"}, {u"Ben", u"ben-pw", u""}});
        Create();
    }
    // Opens the file and answers the login with these tries (user index, password);
    // every try but the last is wrong and is answered by the warning's OK.
    void OpenWithTries(const std::vector<std::pair<int, std::u16string>>& tries)
    {
        // Answers are queued in the order the dialogs appear. Each wrong try is followed by an OK
        // for the "Invalid password!" warning, and nothing follows the last try, which must be
        // right.
        for (size_t i = 0; i < tries.size(); ++i) {
            AnswerLogin(tries[i].first, tries[i].second);
            if (i + 1 < tries.size())
                hooks::AnswerMessage(mrOk);
        }
        form->OpenDatabase(path, false);
    }
};

TEST_F(LoginDialogs, RightPasswordLogsTheChosenUserIn)
{
    OpenWithTries({{2, u"ben-pw"}});
    ASSERT_TRUE(GetDatabase().IsOpen());
    EXPECT_NE(GetDatabase().CurrentUser(), 0u);
    EXPECT_EQ(form->StatusBar1->Panel(1).Text, u"Ben");
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"LoginFrom", u"User", -1), 2);
    EXPECT_TRUE(hooks::ShownMessages().empty());
}

TEST_F(LoginDialogs, WrongPasswordWarnsEmptiesTheFieldAndTriesAgain)
{
    // It starts non-empty, so an empty value shows that the dialog cleared the field.
    std::u16string fieldAfterWarning = u"?";
    // The stored password is "Admin-Secret"; this differs only in letter case and is refused.
    AnswerLogin(0, u"admin-secret"); // letter case counts
    hooks::AnswerMessage(mrOk);
    // The second answer sees the login form after the warning: it reads the field, then types the
    // right password.
    hooks::AnswerModal([&](TForm& f) {
        auto& login = dynamic_cast<TFormLogin&>(f);
        fieldAfterWarning = login.EdPassword->Text();
        login.EdPassword->SetText(u"Admin-Secret");
        login.BtOk->Click();
    });
    form->OpenDatabase(path, false);
    ASSERT_TRUE(GetDatabase().IsOpen());
    // User 0 is the administrator, and exactly one warning was shown.
    EXPECT_EQ(GetDatabase().CurrentUser(), 0u);
    EXPECT_EQ(fieldAfterWarning, u"");
    ASSERT_EQ(MessageCount(), 1u);
    EXPECT_EQ(hooks::ShownMessages()[0].Text, u"Invalid password!");
}

// The remembered index 7 lies past the three list entries, so the list opens at the last one, 2.
// Choosing index 1 puts that user's hint in LbHint, and cancelling leaves the database closed.
TEST_F(LoginDialogs, ListShowsTheAdministratorFirstAndTheRememberedPositionClamped)
{
    GetSettingsStorage().WriteInteger(u"LoginFrom", u"User", 7);
    std::vector<std::u16string> items;
    int selected = -1;
    std::u16string hint;
    hooks::AnswerModal([&](TForm& f) {
        auto& login = dynamic_cast<TFormLogin&>(f);
        for (int i = 0; i < login.CBUser->Items().Count(); ++i)
            items.push_back(login.CBUser->Items()[i]);
        selected = login.CBUser->ItemIndex();
        hooks::ChooseItem(*login.CBUser, 1);
        hint = login.LbHint->Caption();
        login.SetModalResult(mrCancel);
    });
    form->OpenDatabase(path, false);
    EXPECT_EQ(items, (std::vector<std::u16string>{u"Administrator", u"Anna", u"Ben"}));
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(hint, u"her cat");
    EXPECT_FALSE(GetDatabase().IsOpen());
}

// The dialog is rendered while it is modal, then cancelled. Only the picture's width is checked
// here.
TEST_F(LoginDialogs, TheUserListIsDrawnWithPictures)
{
    hooks::AnswerModal([&](TForm& f) {
        auto& login = dynamic_cast<TFormLogin&>(f);
        hooks::RenderToPng(login, PicturePath("login-dialog.png"));
        login.SetModalResult(mrCancel);
    });
    form->OpenDatabase(path, false);
    TBitmap picture;
    ASSERT_TRUE(picture.LoadFromFile(PicturePath("login-dialog.png")));
    EXPECT_GT(picture.Width(), 300);
}

// Execute(db, user) asks only for that user's password in the given database. It returns true once
// the right one is typed and false on cancel. When the user has no password it returns true
// without showing the prompt.
TEST_F(LoginDialogs, PasswordPromptAsksOnlyForAPassword)
{
    // A second TDataBase on the same file, opened but not logged in.
    TDataBase guarded;
    ASSERT_EQ(guarded.Open(path), drDone);
    TObjectPtr<TFormPasswordCheck> check(new TFormPasswordCheck(form));
    // Wrong, then right.
    hooks::AnswerModal([](TForm& f) {
        auto& prompt = dynamic_cast<TFormPasswordCheck&>(f);
        EXPECT_EQ(prompt.LbHint->Caption(), u"the usual one");
        prompt.EdPassword->SetText(u"wrong");
        prompt.BtOk->Click();
        // A wrong try empties the field and keeps the prompt open, so a second Click within the
        // same answer can follow.
        EXPECT_EQ(prompt.EdPassword->Text(), u"");
        prompt.EdPassword->SetText(u"Admin-Secret");
        prompt.BtOk->Click();
    });
    // This OK answers the "Invalid password!" warning raised by the wrong try.
    hooks::AnswerMessage(mrOk);
    EXPECT_TRUE(check->Execute(guarded, 0));
    EXPECT_EQ(LastMessage(), u"Invalid password!");
    // Cancel.
    TObjectPtr<TFormPasswordCheck> again(new TFormPasswordCheck(form));
    CancelModal();
    EXPECT_FALSE(again->Execute(guarded, 0));
    // No password: no dialog at all.
    TDataBase open;
    ASSERT_EQ(open.Open(MakeDatabase("open.kbf")), drDone);
    TObjectPtr<TFormPasswordCheck> none(new TFormPasswordCheck(form));
    EXPECT_TRUE(none->Execute(open, 0));
}

// Logged in as user 1, the Set password button opens TSetPasswordForm for the current user. A
// mismatch warns and keeps the form open; matching fields store the new password and hint as one
// undoable edit.
TEST_F(LoginDialogs, SetPasswordChangesThePasswordOrOnlyTheHint)
{
    OpenWithTries({{1, u"anna-pw"}});
    TDataBase& db = GetDatabase();
    const uint64_t anna = db.CurrentUser();
    // Mismatch first, then matching fields.
    hooks::AnswerModal([](TForm& f) {
        auto& set = dynamic_cast<TSetPasswordForm&>(f);
        EXPECT_EQ(set.EdPassword->Text(), u"") << "the stored password is never shown";
        EXPECT_EQ(set.EdHint->Text(), u"her cat");
        set.EdPassword->SetText(u"new-pw");
        // This differs from the password field by one letter, which forces the "not equal"
        // warning.
        set.EdConfirm->SetText(u"new-pv");
        set.BtOk->Click();
        set.EdConfirm->SetText(u"new-pw");
        set.EdHint->SetText(u"new hint");
        set.BtOk->Click();
    });
    hooks::AnswerMessage(mrOk);
    form->BtSetPassword->Click();
    EXPECT_EQ(LastMessage(), u"Password and Confirm not equal!");
    EXPECT_TRUE(db.CheckPassword(anna, u"new-pw"));
    EXPECT_FALSE(db.CheckPassword(anna, u"anna-pw"));
    EXPECT_EQ(db.GetPasswordHint(anna), u"new hint");
    // CanUndo gives the kind of the step that undo would take back; here it is the password
    // change.
    EXPECT_EQ(db.CanUndo(), kelbo::ukEdit);

    // Untouched password fields keep the password; the hint changes.
    hooks::AnswerModal([](TForm& f) {
        auto& set = dynamic_cast<TSetPasswordForm&>(f);
        set.EdHint->SetText(u"only the hint");
        set.BtOk->Click();
    });
    form->BtSetPassword->Click();
    EXPECT_TRUE(db.CheckPassword(anna, u"new-pw"));
    EXPECT_EQ(db.GetPasswordHint(anna), u"only the hint");
}

// The administrator's password field takes at most 59 characters, so typing 60 leaves 59. Fields
// edited to empty remove the password, after which the empty string passes CheckPassword.
TEST_F(LoginDialogs, SetPasswordOfTheAdministratorAndItsLimit)
{
    OpenWithTries({{0, u"Admin-Secret"}});
    TDataBase& db = GetDatabase();
    hooks::AnswerModal([](TForm& f) {
        auto& set = dynamic_cast<TSetPasswordForm&>(f);
        EXPECT_EQ(set.EdPassword->MaxLength(), 59);
        hooks::TypeText(*set.EdPassword, std::u16string(60, u'x'));
        EXPECT_EQ(set.EdPassword->Text().size(), 59u);
        set.EdPassword->SetText(u"");
        set.EdConfirm->SetText(u"");
        set.BtOk->Click(); // edited to empty: the password is removed
    });
    form->BtSetPassword->Click();
    EXPECT_FALSE(db.HasPassword(0));
    EXPECT_TRUE(db.CheckPassword(0, u""));
}

// ---- Merging another database file -----------------------------------------------------

class MergeFile : public ShellTest {
protected:
    // home.kbf with no administrator password and one user, at index 1.
    std::u16string path;
    void SetUp() override
    {
        ShellTest::SetUp();
        path = MakeDatabase("home.kbf", u"", {{u"Anna", u"anna-pw", u""}});
        Create();
    }
    // Makes other.kbf with the given administrator password and a transaction described "From the
    // other file". HasTransaction on that description shows whether a merge happened.
    std::u16string OtherFile(const std::u16string& password)
    {
        const std::u16string other = MakeDatabase("other.kbf", password);
        AddByAnotherWriter(other, u"From the other file");
        return other;
    }
    // Filter 1 is the database filter, which sends the picked file to the merge.
    void Import(const std::u16string& file)
    {
        hooks::AnswerFileDialog(file, 1);
        form->BtImport->Click();
    }
};

// With no password on the other file, the merge runs with no prompt and reports "Entries added:
// …". A single undo, captioned "Undo import", takes the whole merge back.
TEST_F(MergeFile, WithoutAPasswordMergesAsOneUndoableImport)
{
    const std::u16string other = OtherFile(u"");
    OpenAsAdministrator(path);
    hooks::AnswerMessage(mrOk); // what was imported
    Import(other);
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"From the other file"));
    // rfind at position 0 is 0 only when the message starts with that text.
    EXPECT_EQ(LastMessage().rfind(u"Entries added: ", 0), 0u) << rtl::ToUtf8(LastMessage());
    form->BtEdit->Click();
    EXPECT_EQ(form->BtUndo->Caption(), u"Undo import");
    form->BtUndo->Click();
    EXPECT_FALSE(HasTransaction(GetDatabase(), u"From the other file"));
}

// CancelModal cancels the password prompt: nothing is merged, no message is shown and nothing can
// be undone. After that, typing the right password lets the same import through.
TEST_F(MergeFile, PasswordIsAskedAndCancelMergesNothing)
{
    const std::u16string other = OtherFile(u"other-secret");
    OpenAsAdministrator(path);
    CancelModal();
    Import(other);
    EXPECT_FALSE(HasTransaction(GetDatabase(), u"From the other file"));
    EXPECT_TRUE(hooks::ShownMessages().empty());
    form->BtEdit->Click();
    EXPECT_FALSE(form->BtUndo->Enabled()) << "nothing to undo";

    hooks::AnswerModal([](TForm& f) {
        auto& prompt = dynamic_cast<TFormPasswordCheck&>(f);
        prompt.EdPassword->SetText(u"other-secret");
        prompt.BtOk->Click();
    });
    // This OK answers the message that reports what was imported.
    hooks::AnswerMessage(mrOk);
    Import(other);
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"From the other file"));
}

// A newer copy of the same database brings its changes by stamp, and the window
// says how many entries were added, updated and removed.
TEST_F(MergeFile, ANewerCopyBringsItsChangesAndTheCountsAreShown)
{
    // Both files start with the same two transactions. After the clock is advanced, the copy edits
    // one, removes the other and adds a third. Importing the copy into the older file brings all
    // three changes, counted 1, 1 and 1, with the path on the next line.
    uint64_t edited = 0, removed = 0;
    {
        TDataBase home;
        ASSERT_EQ(home.Open(path), drDone);
        ASSERT_TRUE(home.Login(0));
        home.BeginUndoStep(kelbo::ukAdd);
        edited = AddTransaction(home, u"Edited in the copy");
        removed = AddTransaction(home, u"Removed in the copy");
        ASSERT_EQ(home.Save(), drDone);
    }
    const std::u16string newer = Path("newer.kbf");
    std::filesystem::copy_file(rtl::ToPath(path), rtl::ToPath(newer));
    // Advancing the clock gives the copy's changes later stamps than the entries they replace.
    time.Clock().Advance(1000);
    {
        TDataBase copy;
        ASSERT_EQ(copy.Open(newer), drDone);
        ASSERT_TRUE(copy.Login(0));
        auto t = std::make_unique<kelbo::TTransaction>(
            *static_cast<const kelbo::TTransaction*>(copy.FindEntry(edited, kelbo::kPartTransactions)));
        t->LoadTexts(copy);
        t->description = u"Edited in the copy, later";
        std::unique_ptr<kelbo::TBaseEntry> e = std::move(t);
        copy.BeginUndoStep(kelbo::ukEdit);
        ASSERT_NE(copy.StoreEntry(e, kelbo::CurrentStamp()), 0u);
        copy.BeginUndoStep(kelbo::ukDelete);
        ASSERT_TRUE(copy.RemoveEntry(kelbo::kPartTransactions, removed));
        copy.BeginUndoStep(kelbo::ukAdd);
        AddTransaction(copy, u"Added in the copy");
        ASSERT_EQ(copy.Save(), drDone);
    }
    OpenAsAdministrator(path);
    hooks::AnswerMessage(mrOk);
    Import(newer);
    EXPECT_EQ(LastMessage(), u"Entries added: 1; updated: 1; removed: 1.\n" + newer);
    TDataBase& db = GetDatabase();
    EXPECT_TRUE(HasTransaction(db, u"Edited in the copy, later"));
    EXPECT_FALSE(HasTransaction(db, u"Edited in the copy"));
    EXPECT_FALSE(HasTransaction(db, u"Removed in the copy"));
    EXPECT_TRUE(HasTransaction(db, u"Added in the copy"));
    form->BtEdit->Click();
    EXPECT_EQ(form->BtUndo->Caption(), u"Undo import");
}

// Logged in as user 1 rather than the administrator, the import is refused with a message
// containing "Only the administrator", and nothing is merged.
TEST_F(MergeFile, OnlyTheAdministratorMayMerge)
{
    const std::u16string other = OtherFile(u"");
    AnswerLogin(1, u"anna-pw");
    form->OpenDatabase(path, false);
    hooks::AnswerMessage(mrOk);
    Import(other);
    EXPECT_FALSE(HasTransaction(GetDatabase(), u"From the other file"));
    EXPECT_NE(LastMessage().find(u"Only the administrator"), std::u16string::npos);
}

TEST_F(MergeFile, AFileThatIsNoDatabaseIsReported)
{
    // These bytes are neither a database nor text. The message is the drNotDatabase text, then the
    // path on its own line.
    dir.Write("notes.kbf", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\x02\x03", 21)); // no text either
    OpenAsAdministrator(path);
    hooks::AnswerMessage(mrOk);
    Import(Path("notes.kbf"));
    EXPECT_EQ(LastMessage(), GetDatabaseErrorText(drNotDatabase) + u"\n" + Path("notes.kbf"));
}

// Filters 2 to 6 don't reach the merge. Each one calls parts.importFile with its filter index as
// the kind.
TEST_F(MergeFile, OtherImportKindsGoToTheImportDialogs)
{
    std::vector<int> kinds;
    // The hook is replaced before the form is freed and created again, so the new form is built
    // with the recording hook.
    parts.importFile = [&](TForm*, int kind, const std::u16string&) { kinds.push_back(kind); };
    vcl::FreeAndNil(form);
    Create();
    OpenAsAdministrator(path);
    for (int index : {2, 3, 4, 5, 6}) {
        hooks::AnswerFileDialog(Path("data.txt"), index);
        form->BtImport->Click();
    }
    EXPECT_EQ(kinds, (std::vector<int>{2, 3, 4, 5, 6}));
}

// Content decides first. OFX in either header form opens 3, and QIF, even after comment or title
// lines, opens 2, under any filter. Delimited text picked as QIF opens 4; other text picked as QIF
// opens 5. Under the other filters, text that is neither OFX nor QIF stays with the filter it was
// picked under, and bytes that are no text are refused.
TEST_F(MergeFile, ImportFollowsTheFilesContentNotTheFilter)
{
    std::vector<std::pair<int, std::u16string>> opened;
    // As above, the hook is set before the form is created again, so the recreated form calls it.
    parts.importFile = [&](TForm*, int kind, const std::u16string& file) { opened.emplace_back(kind, file); };
    vcl::FreeAndNil(form);
    Create();
    OpenAsAdministrator(path);
    dir.Write("bank.csv", "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><BANKTRANLIST></BANKTRANLIST></OFX>\r\n");
    dir.Write("export.txt", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\"?>\n<OFX></OFX>\n");
    dir.Write("money.ofx", "!type:bank\r\nD05/03/24\r\nT-1\r\n^\r\n");
    dir.Write("rows.qif", "Date,Name,Amount\r\n05/03/24,Shop,-1.00\r\n");
    dir.Write("notes.ofx", "Shopping list\r\nmilk\r\n");
    dir.Write("notes.txt", "Shopping list\r\nmilk\r\n");
    dir.Write("commented.txt", "### Written by another program\r\n### x\r\n!Type:Bank\r\nD05/03/24\r\nT-1\r\n^\r\n");
    dir.Write("titled.txt", "Export of my account\r\n!Type:Bank\r\nD05/03/24\r\nT-1\r\n^\r\n");
    // The same 21 bytes as the file that is no database, here under a table's extension.
    dir.Write("picture.csv", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\x02\x03", 21));
    // Bank tables of Cyrillic and Greek in UTF-16 without a byte-order mark.
    auto utf16 = [](const std::u16string& text, bool bigEndian) {
        std::vector<uint8_t> bytes;
        rtl::AppendUtf16(bytes, text, bigEndian);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::u16string cyrillic = u"\u0414\u0430\u0442\u0430;\u041e\u043f\u0438\u0441\u0430\u043d\u0438\u0435 "
                                    u"\u043e\u043f\u0435\u0440\u0430\u0446\u0438\u0438;"
                                    u"\u0421\u0443\u043c\u043c\u0430\r\n"
                                    u"02.01.2024;\u041e\u043f\u043b\u0430\u0442\u0430 \u0432 \u043c\u0430\u0433\u0430"
                                    u"\u0437\u0438\u043d\u0435;-12.50\r\n";
    const std::u16string greek = u"\u0397\u03bc\u03b5\u03c1\u03bf\u03bc\u03b7\u03bd\u03af\u03b1;\u03a0\u03b5\u03c1"
                                 u"\u03b9\u03b3\u03c1\u03b1\u03c6\u03ae;\u03a0\u03bf\u03c3\u03cc\r\n02.01.2024;"
                                 u"\u03a0\u03bb\u03b7\u03c1\u03c9\u03bc\u03ae;-12.50\r\n";
    dir.Write("cyrillic-le.csv", utf16(cyrillic, false));
    dir.Write("cyrillic-be.txt", utf16(cyrillic, true));
    dir.Write("greek-le.csv", utf16(greek, false));
    dir.Write("greek-be.csv", utf16(greek, true));
    // A bank's table after a few lines of its own: no delimiter splits it evenly.
    dir.Write("statement.csv", "Account statement\r\nAccount;12345\r\nPeriod;01.03.2024 - 31.03.2024\r\n\r\n"
                               "Date;Text;Amount\r\n05.03.2024;Shop;-7,80\r\n06.03.2024;Salary;889,81\r\n");
    // The refusal for bytes that are no text; each case expects it followed by a newline and the
    // path.
    const std::u16string notText = u"The file holds no text: it is not an OFX, QIF, CSV or text file, and nothing "
                                   u"was imported.";
    struct Case {
        const char* file;
        int filter;
        int opened;              // the dialog opened, as a filter index; 0 for none
        std::u16string message; // the refusal shown, before the path
    };
    // Filter indices, as the notes below use them: 1 database, 2 QIF, 3 OFX, 4 CSV, 5 text, 6 all
    // files.
    const Case cases[] = {
        {"bank.csv", 4, 3, u""},          // OFX picked as CSV: the OFX dialog
        {"export.txt", 6, 3, u""},        // OFX in XML form under "All files"
        {"money.ofx", 3, 2, u""},         // QIF picked as OFX: the QIF dialog
        {"rows.qif", 2, 4, u""},          // delimited text picked as QIF: the CSV dialog
        {"rows.qif", 5, 5, u""},          // ... and as text, the text dialog
        {"notes.txt", 5, 5, u""},         // other text stays with the text dialog
        {"notes.ofx", 3, 3, u""},         // ... and with the dialog it was picked under,
        {"notes.ofx", 4, 4, u""},         // which reads what it can,
        {"notes.ofx", 2, 5, u""},         // but for QIF: text that is no QIF opens the text import
        {"statement.csv", 2, 5, u""},
        {"commented.txt", 6, 2, u""},     // QIF after comment lines: the QIF dialog
        {"commented.txt", 3, 2, u""},
        {"titled.txt", 2, 2, u""},        // QIF after a line of another program's own
        {"titled.txt", 4, 2, u""},
        {"titled.txt", 5, 2, u""},
        {"cyrillic-le.csv", 4, 4, u""},   // UTF-16 without a mark, in any script: the CSV dialog
        {"cyrillic-be.txt", 6, 6, u""},
        {"greek-le.csv", 4, 4, u""},
        {"greek-be.csv", 2, 4, u""},
        {"picture.csv", 4, 0, notText},   // bytes that are no text, under any filter
        {"picture.csv", 6, 0, notText},
        {"missing.ofx", 3, 3, u""},       // a file that cannot be read: its dialog says why
        // Picked under the database filter, a statement goes to its import as well.
        {"bank.csv", 1, 3, u""},
        {"money.ofx", 1, 2, u""},
        {"commented.txt", 1, 2, u""},
        {"rows.qif", 1, 4, u""},
        {"picture.csv", 1, 0, GetDatabaseErrorText(drNotDatabase)}, // no database: the merge says so
        // Text that is no database opens the text import, as under the text filter.
        {"notes.txt", 1, 5, u""},
        {"statement.csv", 1, 5, u""},
        {"statement.csv", 4, 4, u""},
        {"statement.csv", 5, 5, u""},
        {"statement.csv", 3, 3, u""}, // the OFX dialog says that it holds no statement
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " under filter " + std::to_string(c.filter));
        opened.clear();
        // The message count before the click: opening a dialog must add no message, and a refusal
        // must add exactly one.
        const size_t messages = MessageCount();
        // An OK is queued only where a refusal message is expected, so every queued answer is used
        // up.
        if (!c.message.empty())
            hooks::AnswerMessage(mrOk);
        hooks::AnswerFileDialog(Path(c.file), c.filter);
        form->BtImport->Click();
        if (c.opened != 0) {
            // Exactly one import call, with the expected kind and the full path.
            EXPECT_EQ(opened, (std::vector<std::pair<int, std::u16string>>{{c.opened, Path(c.file)}}));
            EXPECT_EQ(MessageCount(), messages);
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(MessageCount(), messages + 1);
            EXPECT_EQ(LastMessage(), c.message + u"\n" + Path(c.file));
        }
    }
}

// A database file is merged whatever filter it was picked under; the dialog
// proposes the database filter first and then the filter picked last.
TEST_F(MergeFile, ADatabaseFileIsMergedUnderEveryFilter)
{
    std::vector<int> opened;
    // Set before the form is created again, so any import call to a dialog would be recorded.
    parts.importFile = [&](TForm*, int kind, const std::u16string&) { opened.push_back(kind); };
    vcl::FreeAndNil(form);
    Create();
    const std::u16string other = OtherFile(u"");
    OpenAsAdministrator(path);
    // Checked right after opening, before any import has been picked.
    EXPECT_EQ(form->ImportFileDialog->FilterIndex, 1);
    hooks::AnswerMessage(mrOk); // what was imported
    hooks::AnswerFileDialog(other, 6);
    form->BtImport->Click();
    // Filter 6 with a database file opens no import dialog and merges instead.
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(HasTransaction(GetDatabase(), u"From the other file"));
    EXPECT_EQ(LastMessage().rfind(u"Entries added: ", 0), 0u) << rtl::ToUtf8(LastMessage());
    form->BtEdit->Click();
    EXPECT_EQ(form->BtUndo->Caption(), u"Undo import");
    form->BtUndo->Click();
    EXPECT_FALSE(HasTransaction(GetDatabase(), u"From the other file"));

    // Every remaining filter merges the same file again. Afterwards the dialog keeps that filter
    // as its index.
    for (int filter : {2, 3, 4, 5}) {
        SCOPED_TRACE(filter);
        hooks::AnswerMessage(mrOk);
        hooks::AnswerFileDialog(other, filter);
        form->BtImport->Click();
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(LastMessage().rfind(u"Entries added: ", 0), 0u) << rtl::ToUtf8(LastMessage());
        EXPECT_EQ(form->ImportFileDialog->FilterIndex, filter);
    }
    // Picked without choosing a filter, the one picked last stays.
    dir.Write("bank.txt", "OFXHEADER:100\r\n<OFX><BANKTRANLIST></BANKTRANLIST></OFX>\r\n");
    // No filter index is given, so the index left at 5 stays. The OFX content still opens kind 3,
    // as in the test above.
    hooks::AnswerFileDialog(Path("bank.txt"));
    form->BtImport->Click();
    EXPECT_EQ(form->ImportFileDialog->FilterIndex, 5);
    EXPECT_EQ(opened, (std::vector<int>{3}));
}

// A name gets the extension of its type unless it already ends with it, whatever the letter case.
// Under 1, "a.QIF" stays and "a.csv" becomes "a.csv.qif". Under 2, "b" becomes "b.csv", and under
// 3 "c.txt" stays. The filter index is passed on as the kind.
TEST_F(MergeFile, ExportNamesGetTheExtensionOfTheirType)
{
    std::vector<std::pair<int, std::u16string>> exports;
    // Replaced before the form is created again, so BtExport reaches this recorder.
    parts.exportFile = [&](TForm*, int kind, const std::u16string& name, int) { exports.emplace_back(kind, name); };
    vcl::FreeAndNil(form);
    Create();
    OpenAsAdministrator(path);
    const std::pair<int, std::string> chosen[] = {{1, "a.QIF"}, {1, "a.csv"}, {2, "b"}, {3, "c.txt"}};
    for (const auto& [index, name] : chosen) {
        hooks::AnswerFileDialog(Path(name), index);
        form->BtExport->Click();
    }
    ASSERT_EQ(exports.size(), 4u);
    EXPECT_EQ(exports[0].second, Path("a.QIF"));
    EXPECT_EQ(exports[1].second, Path("a.csv.qif"));
    EXPECT_EQ(exports[2], std::pair(2, Path("b.csv")));
    EXPECT_EQ(exports[3], std::pair(3, Path("c.txt")));
}

} // namespace
