// The access restrictions bar: who may change read-only, hidden and the owner, when
// OK is locked, and that the values read back never go past the current user's rights.
#include "directories/AccessRestrictions.h"
#include "tests/directories/DirectoriesFixture.h"

using namespace vcl;

namespace directories_test {
namespace {

class AccessBar : public DirectoriesTest {
protected:
    uint64_t anna = 0, ben = 0;
    TFrameAccessRestrictions* bar = nullptr;
    void SetUp() override
    {
        DirectoriesTest::SetUp();
        anna = User(u"Anna");
        ben = User(u"Ben");
        bar = new TFrameAccessRestrictions(owner);
        bar->SetParent(owner);
        bar->SetAlign(TAlign::alBottom);
        bar->Init(owner->Handle());
    }
    // The owner items: enabled states and which one carries the check mark.
    std::vector<bool> OwnerItemsEnabled() const
    {
        std::vector<bool> out;
        for (int i = 0; i < bar->BtOwner->Count(); ++i)
            out.push_back(bar->BtOwner->Items(i)->Enabled());
        return out;
    }
    int CheckedOwnerItem() const
    {
        for (int i = 0; i < bar->BtOwner->Count(); ++i)
            if (bar->BtOwner->Items(i)->Checked())
                return i;
        return -1;
    }
};

TEST_F(AccessBar, WhoMayChangeWhat)
{
    struct Case {
        const char* name;
        int user;  // 0 administrator, 1 Anna, 2 Ben
        int owner; // the same numbering
        bool readOnly;
        bool hidden;
        bool flagsEnabled;
        bool ownerItemsEnabled;
        bool okEnabled;
    };
    const Case cases[] = {
        {"administrator, another user's entry", 0, 1, false, false, true, true, true},
        {"administrator, another user's read-only entry", 0, 1, true, true, true, true, true},
        {"the owner", 1, 1, true, false, true, false, true},
        {"another user, entry not read-only", 2, 1, false, true, false, false, true},
        {"another user, read-only entry", 2, 1, true, false, false, false, false},
        {"another user, the administrator's read-only entry", 1, 0, true, false, false, false, false},
    };
    const uint64_t ids[] = {0, anna, ben};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginAs(ids[c.user]);
        TFrameAccessRestrictions* b = new TFrameAccessRestrictions(owner);
        b->SetParent(owner);
        b->Init(owner->Handle());
        b->SetAccess(c.readOnly, c.hidden, ids[c.owner]);
        EXPECT_EQ(b->BtReadOnly->Checked(), c.readOnly);
        EXPECT_EQ(b->BtHidden->Checked(), c.hidden);
        EXPECT_EQ(b->BtReadOnly->Enabled(), c.flagsEnabled);
        EXPECT_EQ(b->BtHidden->Enabled(), c.flagsEnabled);
        ASSERT_EQ(b->BtOwner->Count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(b->BtOwner->Items(i)->Enabled(), c.ownerItemsEnabled);
            EXPECT_EQ(b->BtOwner->Items(i)->Checked(), i == c.owner);
            EXPECT_EQ(b->BtOwner->Items(i)->Name(), u"UsersMenuItem_" + std::u16string(1, char16_t(u'0' + i)));
        }
        EXPECT_EQ(b->BtOk->Enabled(), c.okEnabled);
        EXPECT_EQ(b->Locked(), !c.okEnabled);
        // A locked bar stays locked whatever the editor says.
        b->EnableOk(true);
        EXPECT_EQ(b->BtOk->Enabled(), c.okEnabled);
        b->EnableOk(false);
        EXPECT_FALSE(b->BtOk->Enabled());
        b->Free();
    }
}

TEST_F(AccessBar, ANewEntryOfAUserAndTheAdministratorsOwnerChoice)
{
    LoginAs(anna);
    bar->SetAccess(false, false, anna);
    EXPECT_TRUE(bar->BtReadOnly->Enabled());
    EXPECT_FALSE(bar->BtReadOnly->Checked());
    EXPECT_EQ(OwnerItemsEnabled(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(CheckedOwnerItem(), 1);
    EXPECT_TRUE(bar->BtOk->Enabled());
    EXPECT_EQ(bar->BtOwner->Items(0)->Caption(), u"Administrator");
    EXPECT_EQ(bar->BtOwner->Items(2)->Caption(), u"Ben");

    // The administrator picks the owner through the access button's menu.
    LoginAs(0);
    bar->SetAccess(false, false, ben);
    EXPECT_EQ(bar->BtOwner->Count(), 3); // rebuilt, not doubled
    hooks::PickPopupItem(u"UsersMenuItem_0");
    bar->BtAccess->Click();
    EXPECT_EQ(bar->OwnerId, 0u);
    EXPECT_EQ(CheckedOwnerItem(), 0);
    hooks::PickPopupItem(u"BtHidden");
    bar->BtAccess->Click();
    uint8_t readOnly = 9, hidden = 9;
    uint64_t ownerId = 9;
    bar->GetAccess(readOnly, hidden, ownerId);
    EXPECT_EQ(readOnly, 0);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(ownerId, 0u);
}

TEST_F(AccessBar, TheOwnerOfADeletedUserAndLockBeforeLoading)
{
    bar->Lock();
    bar->SetAccess(false, true, 999);
    EXPECT_EQ(CheckedOwnerItem(), -1);
    EXPECT_FALSE(bar->BtOk->Enabled());
    EXPECT_TRUE(bar->BtReadOnly->Enabled()); // the rule of the loaded entry
    EXPECT_EQ(bar->OwnerId, 999u);
    // An item whose tag lies outside the user list is ignored.
    TMenuItem stray(nullptr);
    stray.SetTag(7);
    bar->OwnerMenuItemClick(&stray);
    bar->OwnerMenuItemClick(nullptr);
    EXPECT_EQ(bar->OwnerId, 999u);
}

// A user other than the administrator cannot give an entry away nor hide or lock
// another user's entry, even when the menu's items are clicked by code.
TEST_F(AccessBar, AUserCannotGiveEntriesAwayOrHideOthersEntries)
{
    LoginAs(ben);
    bar->SetAccess(false, false, anna); // Anna's entry, not read-only
    bar->BtHidden->Click();
    bar->BtReadOnly->Click();
    bar->BtOwner->Items(2)->Click(); // Ben
    EXPECT_EQ(bar->OwnerId, anna);
    EXPECT_EQ(CheckedOwnerItem(), 1);
    uint8_t readOnly = 9, hidden = 9;
    uint64_t ownerId = 0;
    bar->GetAccess(readOnly, hidden, ownerId);
    EXPECT_EQ(readOnly, 0);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(ownerId, anna);

    // His own entry: he may hide it, but not give it to Anna.
    bar->SetAccess(false, false, ben);
    bar->BtHidden->Click();
    bar->BtOwner->Items(1)->Click();
    kelbo::TCategory entry;
    bar->ApplyTo(entry);
    EXPECT_EQ(entry.Hidden(), 1);
    EXPECT_EQ(entry.ReadOnly(), 0);
    EXPECT_EQ(entry.Owner(), ben);
}

} // namespace
} // namespace directories_test
