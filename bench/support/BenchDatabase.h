#pragma once
// The database a page benchmark runs on: a new file in a temporary folder of its own,
// opened and logged in, with the settings kept in memory.
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace bench {

class TBenchDatabase {
public:
    // The folder "kelbo-<name>-bench-<process id>" below the temporary folder, the
    // database file named fileName in it.
    TBenchDatabase(const std::string& name, const std::string& fileName)
    {
        CreateSettingsStorage(u"");
        folder_ = std::filesystem::temp_directory_path() / ("kelbo-" + name + "-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::filesystem::path file = folder_ / fileName;
        db_ = &CreateDatabase();
        db_->CreateNew(file.u16string());
        db_->Open(file.u16string());
        db_->Login(0);
    }
    TBenchDatabase(const TBenchDatabase&) = delete;
    TBenchDatabase& operator=(const TBenchDatabase&) = delete;

    TDataBase& Db() const { return *db_; }

    // Frees the database and the settings and deletes the folder.
    void Close()
    {
        FreeDatabase();
        DestroySettingsStorage();
        std::filesystem::remove_all(folder_);
    }

private:
    std::filesystem::path folder_;
    TDataBase* db_ = nullptr;
};

} // namespace bench
