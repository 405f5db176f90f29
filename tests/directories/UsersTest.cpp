// The users window and the user editor: only the administrator reaches them; what
// the editor stores (never showing a password, keeping the stored one when left
// alone), deletion with No as the default answer, and pictures.
#include "app/Parts.h"
#include "directories/UsersForm.h"
#include "tests/directories/DirectoriesFixture.h"
#include "tests/shell/ShellTest.h"

using namespace directories_test;
using namespace vcl;
using kelbo::TUser;

namespace {

// Each helper queues its answer with hooks::AnswerModal before creating and running the form, so
// the answer is waiting when the form goes modal and runs inside it.
class UsersTest : public DirectoriesTest {
protected:
    // The window is always closed with Cancel once the callback returns. The callback can
    // therefore check and click freely, but any result it set is overwritten.
    void Run(std::function<void(TFormUsers&)> answer)
    {
        hooks::AnswerModal([&](TForm& f) {
            answer(dynamic_cast<TFormUsers&>(f));
            f.SetModalResult(mrCancel);
        });
        TObjectPtr<TFormUsers> window(new TFormUsers(owner));
        window->Execute();
    }
    // Unlike Run, nothing closes the editor here, so every callback must set the modal result
    // itself. The tests read the returned value as the user's id after OK, and as 0 after Cancel
    // or when no editor opens.
    uint64_t EditUser(uint64_t id, std::function<void(TFormEditUser&)> answer)
    {
        hooks::AnswerModal([&](TForm& f) { answer(dynamic_cast<TFormEditUser&>(f)); });
        TObjectPtr<TFormEditUser> editor(new TFormEditUser(owner));
        return editor->Execute(id);
    }
    // Reads the record from the database, not from any form. An id that is missing or belongs to
    // another kind of entry gives a default TUser, so its fields compare as empty. LoadTexts is
    // needed before name, comment or password are compared.
    TUser StoredUser(uint64_t id) const
    {
        const kelbo::TBaseEntry* e = db->FindEntry(id, kelbo::kPartUsers);
        if (!e || e->ClassCode() != kelbo::kUserCode)
            return TUser();
        TUser u = *static_cast<const TUser*>(e);
        u.LoadTexts(*db);
        return u;
    }
    // A user with a password set through the editor.
    uint64_t UserWithPassword(const std::u16string& name, const std::u16string& password)
    {
        // TypeText sends the password as typed keys rather than setting the text, so the field's
        // length limit applies as it would for a user.
        return EditUser(0, [&](TFormEditUser& e) {
            e.EdName->SetText(name);
            hooks::TypeText(*e.EdPassword, password);
            e.SetModalResult(mrOk);
        });
    }
};

TEST_F(UsersTest, OnlyTheAdministratorGetsTheWindow)
{
    const uint64_t ann = User(u"Ann");
    // Ann is an ordinary user; LoginAs(0) below is the administrator.
    LoginAs(ann);
    // No modal answer is queued: a window shown would fail the test.
    TObjectPtr<TFormUsers> window(new TFormUsers(owner));
    window->Execute();
    // The window writes WindowMaximized only when it was shown, so the -1 default proves it never
    // opened.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"UsersWindow", u"WindowMaximized", -1), -1);
    TObjectPtr<TFormEditUser> editor(new TFormEditUser(owner));
    // A new user and an existing one are both refused with 0, and no editor appears.
    EXPECT_EQ(editor->Execute(0), 0u);
    EXPECT_EQ(editor->Execute(ann), 0u);
    // The database itself refuses the removal for a non-administrator, not only the window.
    db->BeginUndoStep(kelbo::ukDelete);
    EXPECT_FALSE(db->RemoveUser(ann));
    EXPECT_NE(db->FindEntry(ann, kelbo::kPartUsers), nullptr);

    LoginAs(0);
    Run([](TFormUsers&) {});
    // As administrator the window opens and writes 0 for a window that was not maximized.
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"UsersWindow", u"WindowMaximized", -1), 0);
}

TEST_F(UsersTest, ListAddEditAndDelete)
{
    Run([&](TFormUsers& w) {
        EXPECT_TRUE(w.Users().empty());
        EXPECT_FALSE(w.BtEdit->Enabled());
        EXPECT_FALSE(w.BtDel->Enabled());
        w.BtEditClick(); // nothing selected: nothing opens
        // A double click takes the same path; with no answer queued, an opened editor would fail
        // the test.
        w.UsersList->OnDblClick(w.UsersList);

        // Add with every field empty.
        hooks::AnswerModal([](TForm& f) {
            auto& e = dynamic_cast<TFormEditUser&>(f);
            EXPECT_EQ(e.EdPassword->Text(), u"");
            f.SetModalResult(mrOk);
        });
        w.BtAddClick();
        ASSERT_EQ(w.Users().size(), 1u);
        // CanUndo reports the kind of the last undo step: ukAdd here, then ukEdit and ukDelete
        // below.
        EXPECT_EQ(db->CanUndo(), kelbo::ukAdd);
        const uint64_t id = w.Users()[0].Id();
        EXPECT_EQ(StoredUser(id).name, u"");
        EXPECT_FALSE(db->HasPassword(id));
        EXPECT_EQ(w.UsersList->ItemIndex(), -1) << "no row selected after a refill";

        // Edit by double click.
        hooks::ClickItem(*w.UsersList, 0);
        EXPECT_TRUE(w.BtEdit->Enabled());
        hooks::AnswerModal([](TForm& f) {
            auto& e = dynamic_cast<TFormEditUser&>(f);
            e.EdName->SetText(u"Ann");
            e.EdComment->SetText(u"Household");
            e.EdHint->SetText(u"the usual");
            f.SetModalResult(mrOk);
        });
        w.UsersList->OnDblClick(w.UsersList);
        EXPECT_EQ(db->CanUndo(), kelbo::ukEdit);
        EXPECT_EQ(w.Users()[0].name, u"Ann");
        EXPECT_EQ(StoredUser(id).comment, u"Household");
        EXPECT_EQ(db->GetPasswordHint(id), u"the usual");

        // Delete asks with No as the default answer.
        hooks::ClickItem(*w.UsersList, 0);
        // The first reply, No, must leave the entry in place; the second, Yes, removes it.
        hooks::AnswerMessage(mrNo);
        w.BtDelClick();
        // Each message box shown is recorded with its text, its buttons and its default button.
        const hooks::TShownMessage asked = hooks::ShownMessages().back();
        EXPECT_EQ(asked.Text, u"Delete selected entries?");
        EXPECT_EQ(asked.Buttons, static_cast<uint32_t>(mbYesNo));
        EXPECT_EQ(asked.DefaultButton, static_cast<uint32_t>(mbNo));
        EXPECT_NE(db->FindEntry(id, kelbo::kPartUsers), nullptr);
        hooks::AnswerMessage(mrYes);
        w.BtDelClick();
        EXPECT_EQ(db->FindEntry(id, kelbo::kPartUsers), nullptr);
        EXPECT_EQ(db->CanUndo(), kelbo::ukDelete);
        EXPECT_TRUE(w.Users().empty());
    });
}

TEST_F(UsersTest, TheStoredPasswordIsNeverShownAndKeptWhenUntouched)
{
    const uint64_t id = UserWithPassword(u"Bob", u"secret");
    ASSERT_NE(id, 0u);
    // The hash is kept so that later saves can be checked against it byte for byte.
    const std::u16string hash = StoredUser(id).password;
    EXPECT_TRUE(kelbo::IsPasswordHash(hash));
    EXPECT_TRUE(db->CheckPassword(id, u"secret"));

    // Opened again: a placeholder, never the password or its hash; OK keeps the hash.
    EXPECT_EQ(EditUser(id, [&](TFormEditUser& e) {
                  EXPECT_EQ(e.EdPassword->Text(), TFormEditUser::PasswordPlaceholder());
                  EXPECT_EQ(e.EdPassword->PasswordChar(), u'*');
                  e.EdName->SetText(u"Robert");
                  e.SetModalResult(mrOk);
              }),
              id);
    // The untouched placeholder must not be taken as a new password: the stored hash stays exactly
    // the same.
    EXPECT_EQ(StoredUser(id).password, hash);
    EXPECT_EQ(StoredUser(id).name, u"Robert");
    // Logging in as Bob changes the current user, so LoginAs(0) returns to the administrator
    // before the editor is used again.
    ASSERT_TRUE(db->LoginWithPassword(id, u"secret"));
    LoginAs(0);

    // A new password is stored as its hash; an emptied one removes the password.
    struct Case {
        const char* what;
        std::u16string typed;
        bool hasPassword;
    };
    const Case cases[] = {{"a new password", u"n3w pass", true}, {"emptied", u"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditUser(id, [&](TFormEditUser& e) {
            e.EdPassword->SetText(c.typed);
            e.SetModalResult(mrOk);
        });
        EXPECT_EQ(db->HasPassword(id), c.hasPassword);
        const std::u16string stored = StoredUser(id).password;
        EXPECT_NE(stored, c.typed.empty() ? u"x" : c.typed) << "never the typed text";
        if (c.hasPassword) {
            EXPECT_TRUE(kelbo::IsPasswordHash(stored));
            // The new password must work as a password, not only be stored as some hash.
            EXPECT_TRUE(db->CheckPassword(id, c.typed));
        }
    }
    // Without a password the field starts empty.
    EditUser(id, [](TFormEditUser& e) {
        EXPECT_EQ(e.EdPassword->Text(), u"");
        e.SetModalResult(mrCancel);
    });
}

TEST_F(UsersTest, EditorLimitsAndUnchangedFields)
{
    TUser u;
    u.name = u"Carl";
    u.defaultCurrencyId = db->DefaultCurrencyId;
    u.focusedAccountId = db->FocusedAccountId;
    u.periodFrom = kelbo::ADate(kelbo::ADate::Today() - 30);
    u.periodTo = kelbo::ADate(kelbo::ADate::Today() + 5);
    u.icon = 17;
    const uint64_t id = Store(u);
    const uint64_t result = EditUser(id, [](TFormEditUser& e) {
        hooks::TypeText(*e.EdPassword, std::u16string(64, u'a'));
        EXPECT_EQ(e.EdPassword->Text().size(), 63u) << "63 characters can be typed, not 64";
        e.EdName->SetText(u"Carlos");
        e.SetModalResult(mrOk);
    });
    EXPECT_EQ(result, id);
    const TUser after = StoredUser(id);
    // Fields the editor does not show must survive its save unchanged.
    EXPECT_EQ(after.defaultCurrencyId, u.defaultCurrencyId);
    EXPECT_EQ(after.focusedAccountId, u.focusedAccountId);
    EXPECT_EQ(after.periodFrom, u.periodFrom);
    EXPECT_EQ(after.periodTo, u.periodTo);
    EXPECT_EQ(after.icon, 17);
    // Only the 63 characters the field accepted were saved as the password.
    EXPECT_TRUE(db->CheckPassword(id, std::u16string(63, u'a')));

    // Cancel stores nothing; an id that names no user opens nothing.
    const uint32_t steps = db->UndoStepNumber();
    EXPECT_EQ(EditUser(id, [](TFormEditUser& e) {
                  e.EdName->SetText(u"Changed");
                  e.SetModalResult(mrCancel);
              }),
              0u);
    EXPECT_EQ(StoredUser(id).name, u"Carlos");
    EXPECT_EQ(db->UndoStepNumber(), steps);
    const uint64_t category = Category(u"Food", kelbo::dkExpense);
    const uint32_t before = db->UndoStepNumber();
    // 424242 names no entry, and the category is an entry that is not a user. Both must give 0 and
    // add no undo step.
    for (uint64_t unknown : {uint64_t{424242}, category}) {
        TObjectPtr<TFormEditUser> editor(new TFormEditUser(owner));
        EXPECT_EQ(editor->Execute(unknown), 0u);
    }
    EXPECT_EQ(db->UndoStepNumber(), before);
}

// ---- pictures ----------------------------------------------------------------------------

class UsersFromTheMainWindow : public shell_test::ShellTest {};

TEST_F(UsersFromTheMainWindow, Pictures)
{
    // The real program is started on a fresh database, with the login answered as the
    // administrator.
    parts = ProgramParts();
    const std::u16string path = MakeDatabase("home.kbf");
    AnswerLogin(0, u"");
    StartWith({path});
    ASSERT_TRUE(GetDatabase().IsOpen());
    TDataBase& db = GetDatabase();
    auto add = [&](const std::u16string& name, const std::u16string& comment, int32_t icon,
                   const std::u16string& password) {
        TUser u;
        u.name = name;
        u.comment = comment;
        u.icon = icon;
        u.password = password;
        // Each user is added in its own undo step and stored directly, without going through the
        // editor.
        db.BeginUndoStep(kelbo::ukAdd);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<TUser>(u);
        return db.AddEntry(e, 0, kelbo::CurrentStamp());
    };
    const uint64_t anna = add(u"Anna Berg", u"Household accounts", 0, u"anna-secret");
    add(u"Ben", u"", 12, u"");
    add(u"Clara Diaz", u"Read-only helper", 0, u"");
    std::u16string hash;
    // Anna's stored password text is read through its string id; the check at the end expects a
    // hash, not the text given to AddEntry.
    db.GetString(static_cast<const TUser*>(db.FindEntry(anna, kelbo::kPartUsers))->passwordId, hash);
    hooks::AnswerModal([&](TForm& f) {
        auto& w = dynamic_cast<TFormUsers&>(f);
        hooks::ClickItem(*w.UsersList, 0);
        EXPECT_TRUE(hooks::RenderToPng(w, PicturePath("users-window.png")));
        hooks::AnswerModal([&](TForm& e) {
            auto& editor = dynamic_cast<TFormEditUser&>(e);
            // Nothing of the password reaches the dialog.
            EXPECT_EQ(editor.EdPassword->Text(), TFormEditUser::PasswordPlaceholder());
            EXPECT_EQ(editor.EdPassword->Text().find(u"$"), std::u16string::npos);
            EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("user-editor.png")));
            e.SetModalResult(mrCancel);
        });
        w.BtEditClick();
        f.SetModalResult(mrCancel);
    });
    // The main window's Users button opens the users window whose answer is queued above.
    form->BtUsers->Click();
    EXPECT_TRUE(kelbo::IsPasswordHash(hash));
}

} // namespace
