#pragma once
// The seam between the main window and the synchronisation engine. The window
// owns one channel (made by TMainFormParts::createSyncChannel) and calls it at
// these moments, all on the main thread:
//
//   DatabaseOpened   after a database was opened and a user logged in: merge the
//                    sync folder's full copy and its change files, start the channels
//   Tick             every 5 seconds while the window is the active window; false
//                    stops the timer until the next open
//   SyncNow          the "Sync now" command
//   SettingsChanged  after the application settings dialog
//   FileWritten      after the window wrote the database file
//   BeforeClose      one last cycle before the last save at close
//   Stop             before the open database is closed (another open, close) and
//                    before the window is destroyed: nothing may run afterwards
//   TakeInSavedFile  before a change of the user's (the database's take-in): merge
//                    the file when another writer saved it, nothing else
//   ImportStepOpened an import attempt opened its undo step (OK .. the preview's
//   ImportStepClosed answer and the commit): nothing is merged or written until
//                    every such step is closed
//
// The settings dialog links and unlinks the open database through the channel
// (LinkCloud, LinkDropbox, Unlink) and reads what is linked (Credentials). The
// access tokens go to the credential store in the settings folder, never into the
// database file; a link that cannot be stored returns false and changes nothing.
//
// Without a channel the window itself merges the sync folder's full copy and
// change files after an open (MergeSyncFolder), and nothing else happens.
#include "sync/Credentials.h"

#include <string>

class ISyncChannel {
public:
    virtual ~ISyncChannel() = default;
    virtual void DatabaseOpened() = 0;
    // False: nothing to synchronise (the timer stops until the next open).
    virtual bool Tick() = 0;
    virtual void SyncNow() = 0;
    virtual void SettingsChanged() = 0;
    virtual void FileWritten() = 0;
    virtual void BeforeClose() = 0;
    virtual void Stop() = 0;
    virtual void ImportStepOpened() {}
    virtual void ImportStepClosed() {}
    // Before a change of the user's: merges the database file when another writer
    // saved it since the channel last read or wrote it (nothing while an import step
    // is open). The file's version stamp (GetFileStamp) when it merged it whole, else
    // 0; the caller shows the page again.
    virtual int64_t TakeInSavedFile() { return 0; }

    // Links the open database to the cloud account or to Dropbox; each link replaces
    // the other channel's. False when the credentials cannot be stored (or the
    // channel cannot link). Linking does not switch synchronisation on.
    virtual bool LinkCloud(const std::u16string& /*account*/, const std::u16string& /*token*/) { return false; }
    virtual bool LinkDropbox(const std::u16string& /*account*/, const std::u16string& /*token*/,
                             const std::u16string& /*refreshToken*/)
    {
        return false;
    }
    // Removes the stored credentials of either channel and switches synchronisation off.
    virtual bool Unlink() { return false; }
    // What the open database is linked to (channel None when nothing).
    virtual kelbo::TStoredCredentials Credentials() const { return {}; }
};

// The sync folder of a database file (ending with "/"), as the synchronisation
// engine names it.
std::u16string SyncFolderOfDatabase(const std::u16string& path);

class TDataBase;
// Merges the full copy kept in the sync folder and then every change file of the
// open database waiting there, in the order ListDatabaseFiles gives; results are
// not reported. Returns how many files were merged.
int MergeSyncFolder(TDataBase& db, const std::u16string& syncFolder);
