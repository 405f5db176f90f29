// How the main window's message on other writers' versions names a directory entry: by
// the directory that lists it, as the user knows it from that window.
#include "shell/WriterNotices.h"

#include "model/Directory.h"
#include "platform/rtl/Utf.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

#include <memory>

namespace {

// Each test gets a UI database in a temporary folder under a fixed clock. store points at it from
// SetUp until TearDown closes it.
class WriterNoticeNames : public testing_support::UiTest {
protected:
    testing_support::FixedTime time;
    testing_support::TempDir dir;
    TDataBase* store = nullptr;

    void SetUp() override
    {
        UiTest::SetUp();
        store = &testing_support::OpenUiDatabase(dir);
    }
    void TearDown() override
    {
        testing_support::CloseUiDatabase();
        UiTest::TearDown();
    }
    // Adds a category named name under parent, inside an add undo step, and returns the id from
    // AddEntry. The parent is either a directory root such as dkExpense or another entry's id.
    uint64_t Entry(const std::u16string& name, uint64_t parent)
    {
        TDataBase& db = *store;
        kelbo::TCategory c;
        c.name = name;
        c.parentId = parent;
        db.BeginUndoStep(kelbo::ukAdd);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<kelbo::TCategory>(c);
        return db.AddEntry(e, 0, kelbo::CurrentStamp());
    }
    // Reloads the entry from its stored copy in the directories partition, so the name is built
    // from what was stored. Then converts it to UTF-8 for comparison.
    std::string NameOf(uint64_t id)
    {
        TDataBase& db = *store;
        // Notices hold their entries with texts loaded.
        kelbo::TCategory entry;
        EXPECT_TRUE(kelbo::LoadStoredCopy(db, id, kelbo::kCategoryCode, kelbo::kPartDirectories, entry));
        return rtl::ToUtf8(WriterNoticeEntryName(db, entry));
    }
};

TEST_F(WriterNoticeNames, ADirectoryEntryIsNamedByItsDirectory)
{
    const uint64_t housing = Entry(u"Housing", kelbo::dkExpense);
    const uint64_t rent = Entry(u"Rent", housing);
    const uint64_t gone = Entry(u"Gone", kelbo::dkExpense);
    // The child is added while "Gone" still exists. Removing "Gone" afterwards leaves the child
    // with a parent id that no longer exists.
    const uint64_t orphan = Entry(u"Left behind", gone);
    TDataBase& db = *store;
    db.BeginUndoStep(kelbo::ukDelete);
    ASSERT_TRUE(db.RemoveEntry(kelbo::kPartDirectories, gone));
    const struct {
        uint64_t id;
        const char* name;
    } cases[] = {
        {housing, "Category \u201CHousing\u201D"},
        {rent, "Category \u201CRent\u201D"},
        {Entry(u"Salary", kelbo::dkIncome), "Category \u201CSalary\u201D"},
        {Entry(u"Car", kelbo::dkLoanCategories), "Category \u201CCar\u201D"},
        {Entry(u"City Supermarket", kelbo::dkPayees), "Payee \u201CCity Supermarket\u201D"},
        {Entry(u"Branch", Entry(u"Bank", kelbo::dkPayees)), "Payee \u201CBranch\u201D"},
        {Entry(u"Ben", kelbo::dkFamilyMembers), "Family member \u201CBen\u201D"},
        {Entry(u"Garden", kelbo::dkProjects), "Project \u201CGarden\u201D"},
        {Entry(u"Holiday", kelbo::dkTags), "Tag \u201CHoliday\u201D"},
        {orphan, "Directory entry \u201CLeft behind\u201D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameOf(c.id), c.name);
}

} // namespace
