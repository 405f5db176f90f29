// Runs the readers of what the synchronisation services send over arbitrary bytes:
// the record stream of a cloud reply, a cloud database list, a Dropbox folder
// listing, and the credentials file's text. Every record must lie inside the bytes,
// and a credentials text that decodes must encode and decode to the same records.
#include "fuzz/FixedTimeAndChance.h"
#include "sync/CloudClient.h"
#include "sync/Credentials.h"
#include "sync/DropboxClient.h"
#include "sync/SyncFiles.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<kelbo::TSyncRecord> records;
    kelbo::SplitSyncRecords(bytes, records);
    for (const kelbo::TSyncRecord& r : records)
        if (r.offset > size || r.size > size - r.offset)
            std::abort();

    KelboSync::TListFilesThread list;
    list.ReplyText = kelbo::ReplyToText(bytes);
    list.ParseReply();

    Dropbox::TListFilesThread listing;
    listing.ParseListFolderReply(bytes);

    std::map<std::string, kelbo::TStoredCredentials> credentials;
    if (kelbo::TCredentialStore::Decode(list.ReplyText, credentials)) {
        std::map<std::string, kelbo::TStoredCredentials> again;
        if (!kelbo::TCredentialStore::Decode(kelbo::TCredentialStore::Encode(credentials), again))
            std::abort();
        for (auto& [key, c] : credentials)
            if (c.account.empty() && c.token.empty() && c.refreshToken.empty())
                again[key] = c; // empty records are not written
        if (again != credentials)
            std::abort();
    }
    return 0;
}
