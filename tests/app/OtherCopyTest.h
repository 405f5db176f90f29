#pragma once
// Fixture of the tests of two copies of the program on one file: the main window on a
// database file with three transactions, and another copy of the program (a database
// object of its own) opened on the same file whenever a test asks.
#include "app/Parts.h"
#include "listview/ListPanels.h"
#include "listview/SharedImages.h"
#include "storage/StoredCopy.h"
#include "sync/Credentials.h"
#include "tests/shell/ShellTest.h"

#include <memory>
#include <string>

namespace shell_test {

class OtherCopyTest : public ShellTest {
protected:
    std::u16string path;

    void SetUp() override
    {
        ShellTest::SetUp();
        kelbo::ResetDefaultCredentialStore();
        parts = ProgramParts();
        path = MakeDatabase("home.kbf", u"", {}, 3);
        parts.arguments = {path};
        AnswerLogin(0, u"");
        Create();
        SetSharedEntryIcons(form->CategoriesIcons16, form->CategoriesIcons24);
        Start();
        TDataBase& db = GetDatabase();
        ASSERT_TRUE(db.IsOpen());
        checking = db.FocusedAccountId;
        euro = db.DefaultCurrencyId;
    }
    // The account the file opens with, and its currency.
    uint64_t checking = 0, euro = 0;
    void TearDown() override
    {
        ShellTest::TearDown();
        listpanels::SetListPanelMakers({});
        SetSharedEntryIcons(nullptr, nullptr);
        kelbo::ResetDefaultCredentialStore();
    }

    // A new entry in the store (in the undo step the caller opened); its id.
    template <class T>
    static uint64_t Add(TDataBase& db, T entry)
    {
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db.AddEntry(e, 0, kelbo::CurrentStamp());
    }
    static uint64_t Directory(TDataBase& db, const std::u16string& name, uint64_t parent)
    {
        kelbo::TCategory c;
        c.name = name;
        c.parentId = parent;
        return Add(db, c);
    }
    // A copy of the stored entry, texts and links loaded.
    template <class T>
    static T Stored(TDataBase& db, uint64_t id)
    {
        T entry;
        EXPECT_TRUE(kelbo::LoadStoredCopy(db, id, entry.ClassCode(), entry.GetPartition(), entry)) << id;
        return entry;
    }

    // Another copy of the program on the same file.
    std::unique_ptr<TDataBase> OtherWriter()
    {
        auto other = std::make_unique<TDataBase>();
        EXPECT_EQ(other->Open(path), drDone);
        EXPECT_TRUE(other->Login(0));
        return other;
    }
};

} // namespace shell_test
