#pragma once
// The window's synchronisation channel over the synchronisation driver: every call
// goes to a kelbo::TSyncDriver on the database. The program makes one with the
// window's callbacks (app/SyncChannel.cpp); tests make one over a credential store
// of their own (TSyncEnvironment).
#include "shell/SyncChannel.h"
#include "sync/SyncDriver.h"

class TDriverSyncChannel : public ISyncChannel {
public:
    TDriverSyncChannel(TDataBase& db, kelbo::TSyncEnvironment environment, kelbo::TSyncCallbacks callbacks)
        : driver_(db, std::move(environment), std::move(callbacks))
    {
    }
    void DatabaseOpened() override { driver_.DatabaseOpened(); }
    bool Tick() override { return driver_.Tick(); }
    void SyncNow() override { driver_.SyncNow(); }
    void SettingsChanged() override { driver_.SettingsChanged(); }
    void FileWritten() override { driver_.FileWritten(); }
    void BeforeClose() override { driver_.BeforeClose(); }
    void Stop() override { driver_.Stop(); }
    void ImportStepOpened() override { driver_.ImportStepOpened(); }
    void ImportStepClosed() override { driver_.ImportStepClosed(); }
    int64_t TakeInSavedFile() override { return driver_.TakeInSavedFile(); }
    bool LinkCloud(const std::u16string& account, const std::u16string& token) override
    {
        return driver_.LinkCloud(account, token);
    }
    bool LinkDropbox(const std::u16string& account, const std::u16string& token,
                     const std::u16string& refreshToken) override
    {
        return driver_.LinkDropbox(account, token, refreshToken);
    }
    bool Unlink() override { return driver_.Unlink(); }
    kelbo::TStoredCredentials Credentials() const override { return driver_.Credentials(); }

    kelbo::TSyncDriver& Driver() { return driver_; }

private:
    kelbo::TSyncDriver driver_;
};
