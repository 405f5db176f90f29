// The credentials file: escaped JSON, owner-only, keyed by database id; property 3
// keeps only the public part, and an older property 3 with a token is moved out.
#include "sync/Credentials.h"

#include "platform/rtl/Utf.h"
#include "sync/CloudClient.h"
#include "sync/DropboxClient.h"
#include "sync/Json.h"
#include "tests/support/DatabaseFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelbo;
using testing_support::TempDir;

// Every record is filled from one awkward string, so its account, token and refresh token carry
// quotes, backslashes, control characters, non-ASCII text and an embedded NUL at the same time.
TEST(Credentials, ValuesRoundTripExactlyWhateverTheyHold)
{
    // The NUL entry is built from a one-character string and then appended to, because a string
    // literal would end at the NUL.
    const std::u16string awkward[] = {
        u"plain", u"with \"quotes\" and \\backslashes\\", u"line\r\nbreak\ttab", u"tr\u00e4ilin\u00df \u20ac",
        u"ends with a backslash\\", u"{\"key\": \"x\"}, ]", std::u16string(1, u'\0') + u"nul",
    };
    std::map<std::string, TStoredCredentials> records;
    // The keys come from ++n, so they run "1" to "7" and never collide.
    int n = 0;
    for (const auto& text : awkward)
        records[std::to_string(++n)] = {TSyncChannel::Dropbox, text, text + u"-token", u"r" + text};
    const std::string encoded = TCredentialStore::Encode(records);
    // Only newline and printable ASCII may appear, so every quote, control character and non-ASCII
    // character must leave Encode as an escape.
    for (unsigned char c : encoded)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "pure ASCII, no control characters";
    std::map<std::string, TStoredCredentials> decoded;
    ASSERT_TRUE(TCredentialStore::Decode(encoded, decoded));
    // Map equality compares each key and each stored field, so any character changed on the way
    // through fails here.
    EXPECT_EQ(decoded, records);

    EXPECT_FALSE(TCredentialStore::Decode("{\"key\": \"1\"}", decoded)); // not an array
    // A truncated array is refused as well, not read up to the point where it breaks.
    EXPECT_FALSE(TCredentialStore::Decode("[{\"key\": \"1\", ", decoded));
}

TEST(Credentials, TheFileIsOwnerOnlyAndKeyedByDatabase)
{
    TempDir dir;
    const auto path = dir / "credentials.json";
    {
        // The store lives in its own block, so the one opened below sees only what reached the
        // disk.
        TCredentialStore store(path.u16string());
        ASSERT_TRUE(store.Set("11", {TSyncChannel::Cloud, u"a@x", u"tok-11", {}}));
        ASSERT_TRUE(store.Set("22", {TSyncChannel::Dropbox, u"b@x", u"tok-22", u"ref-22"}));
        EXPECT_EQ(testing_support::FileMode(path), 0600u);
        ::chmod(path.c_str(), 0644);
        // The mode was widened to 0644 just before, so Erase is expected to set 0600 again on each
        // write, not only when it creates the file.
        ASSERT_TRUE(store.Erase("11"));
        EXPECT_EQ(testing_support::FileMode(path), 0600u);
    }
    TCredentialStore again(path.u16string());
    // An erased key reads back as a default-constructed record rather than as an error.
    EXPECT_EQ(again.Get("11"), TStoredCredentials{});
    EXPECT_EQ(again.Get("22").token, u"tok-22");
    EXPECT_EQ(again.Get("22").refreshToken, u"ref-22");
    EXPECT_FALSE(again.Damaged());

    // The file is overwritten directly with cut-off JSON to simulate damage.
    dir.Write("credentials.json", "[{\"key\": \"22\", \"tok");
    TCredentialStore damaged(path.u16string());
    EXPECT_TRUE(damaged.Damaged());
    // A damaged file yields no records at all, not even the one whose text begins to appear.
    EXPECT_EQ(damaged.Get("22"), TStoredCredentials{});
    // A new link writes a sound file again.
    ASSERT_TRUE(damaged.Set("22", {TSyncChannel::Cloud, u"c", u"t", {}}));
    EXPECT_FALSE(damaged.Damaged());

    // The directory "missing" is never created, so every write to this path fails.
    TCredentialStore unwritable((dir / "missing" / "credentials.json").u16string());
    EXPECT_FALSE(unwritable.Set("1", {TSyncChannel::Cloud, u"c", u"t", {}}));
    // A failed Set leaves no record in memory either.
    EXPECT_EQ(unwritable.Get("1"), TStoredCredentials{});
}

// DatabaseTest supplies the db and the dir used below; the credentials file is kept in that same
// dir.
class DatabaseCredentials : public testing_support::DatabaseTest {
protected:
    TCredentialStore store{(dir / "credentials.json").u16string()};
};

TEST_F(DatabaseCredentials, PropertyThreeHoldsOnlyThePublicPart)
{
    const std::u16string token = u"se\"cr\\et-token";
    // The token holds a quote and a backslash, so it would show up escaped if it ever reached the
    // property.
    ASSERT_TRUE(StoreDatabaseCredentials(db, store, {TSyncChannel::Cloud, u"me@x", token, {}}));
    // No "se" may appear in property 3, which rules out the token and any escaped form of its
    // start.
    EXPECT_EQ(db.GetStringProperty(3).find(u"se"), std::u16string::npos);
    // The account read from the property is compared with its escaped form from JsonEscapeString.
    EXPECT_EQ(KelboSync::JsonGetString(rtl::ToUtf8(db.GetStringProperty(3)), "$|sync_account"),
              JsonEscapeString(u"me@x"));
    // The token is read back from the store alone, since the property does not hold it.
    EXPECT_EQ(LoadDatabaseCredentials(db, store).token, token);

    // A Dropbox link replaces the cloud link as a whole.
    ASSERT_TRUE(StoreDatabaseCredentials(db, store, {TSyncChannel::Dropbox, u"d@x", u"dt", u"dr"}));
    EXPECT_EQ(LoadDatabaseCredentials(db, store).channel, TSyncChannel::Dropbox);
    EXPECT_EQ(Dropbox::JsonGetString(rtl::ToUtf8(db.GetStringProperty(3)), "$|account"), u"d@x");
    // Once the Dropbox link is stored, the cloud's sync_account member no longer appears in the
    // property.
    EXPECT_TRUE(KelboSync::JsonGetString(rtl::ToUtf8(db.GetStringProperty(3)), "$|sync_account").empty());

    ASSERT_TRUE(ClearDatabaseCredentials(db, store));
    EXPECT_TRUE(db.GetStringProperty(3).empty());
    EXPECT_EQ(LoadDatabaseCredentials(db, store), TStoredCredentials{});

    // A store that cannot be written leaves the property alone.
    TCredentialStore unwritable((dir / "missing" / "c.json").u16string());
    EXPECT_FALSE(StoreDatabaseCredentials(db, unwritable, {TSyncChannel::Cloud, u"a", u"t", {}}));
    // The property is still empty from the clear above, which shows the failed store did not write
    // it.
    EXPECT_TRUE(db.GetStringProperty(3).empty());
}

TEST_F(DatabaseCredentials, AnOlderPropertyThreeGivesItsTokenToTheFile)
{
    struct Case {
        std::u16string text;
        TSyncChannel channel;
        std::u16string account;
        std::u16string token;
    };
    const Case cases[] = {
        {u"{ \"sync_token\": \"T0K\\n\", \"sync_account\": \"me@x\" }", TSyncChannel::Cloud, u"me@x", u"T0K\\n"},
        {u"{ \"token\": \"dbx\\u0041\", \"account\": \"d@x\" }", TSyncChannel::Dropbox, u"d@x", u"dbxA"},
    };
    for (const Case& c : cases) {
        // The file entry is erased first so that the token moved by the previous case does not win
        // over this case's property.
        store.Erase(DatabaseCredentialsKey(db.header.databaseId));
        db.SetStringProperty(3, c.text);
        // The journal is cleared so that the check below sees only what the migration itself
        // recorded.
        db.journal.clear();
        ASSERT_TRUE(MigrateLegacyCredentials(db, store));
        const TStoredCredentials moved = LoadDatabaseCredentials(db, store);
        EXPECT_EQ(moved.channel, c.channel);
        EXPECT_EQ(moved.account, c.account);
        EXPECT_EQ(moved.token, c.token);
        // After the move the property holds exactly the public text of the moved record.
        EXPECT_EQ(db.GetStringProperty(3), PublicCredentialsText(moved));
        // The scrubbed property travels, so older copies lose the token too.
        EXPECT_FALSE(db.journal.empty());
        // The second run finds no token left in the property and reports that nothing moved.
        EXPECT_FALSE(MigrateLegacyCredentials(db, store));
    }
    // Credentials already in the file win over a token that came with the database.
    store.Set(DatabaseCredentialsKey(db.header.databaseId), {TSyncChannel::Cloud, u"mine", u"local", {}});
    db.SetStringProperty(3, u"{ \"sync_token\": \"travelled\", \"sync_account\": \"other\" }");
    // This still reports a change, because the property is scrubbed even though its token is not
    // taken.
    ASSERT_TRUE(MigrateLegacyCredentials(db, store));
    EXPECT_EQ(LoadDatabaseCredentials(db, store).token, u"local");
    EXPECT_EQ(db.GetStringProperty(3).find(u"travelled"), std::u16string::npos);
    // Once scrubbed, the property gives the migration nothing more to do.
    EXPECT_FALSE(MigrateLegacyCredentials(db, store)); // nothing left to move
}
