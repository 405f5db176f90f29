#pragma once
// Fixture of the main-window tests: a program folder of its own (portable mode: data,
// settings and cache beside it), a fixed clock, database files made by the data
// layer, and the main window with empty pages.
#include "model/Directory.h"
#include "model/Transactions.h"
#include "model/Users.h"
#include "platform/rtl/Calendar.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/Folders.h"
#include "services/SettingsStorage.h"
#include "shell/LoginForms.h"
#include "shell/MainForm.h"
#include "storage/DataBase.h"
#include "storage/Passwords.h"
#include "tests/support/BuildFiles.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace shell_test {

using testing_support::FixedTime;
using testing_support::TempDir;

struct TUserSpec {
    std::u16string name;
    std::u16string password;
    std::u16string hint;
};

class ShellTest : public testing_support::UiTest {
protected:
    FixedTime time{2024, 3, 15, 10};
    TempDir dir;
    std::u16string program;
    TMainFormParts parts;
    TFormMain* form = nullptr;

    void SetUp() override
    {
        UiTest::SetUp();
        kelbo::SetPasswordHashCost(4);
        std::filesystem::create_directories(dir / "program");
        program = dir.Text() + u"program/";
        SetProgramFolder(program);
    }

    void TearDown() override
    {
        vcl::FreeAndNil(form);
        rtl::TFileStream::SetWriteFaultForTesting(nullptr);
        SetProgramFolder(u"");
        UiTest::TearDown();
    }

    std::u16string Path(const std::string& name) const { return (dir / name).u16string(); }

#ifdef KELBO_DEMO_DATABASE
    // The demo database where "--demo" looks for it: "<program>/Demo/demo_en.kbf".
    std::filesystem::path PlaceDemoDatabase()
    {
        std::filesystem::create_directories(dir / "program" / "Demo");
        const std::filesystem::path demo = dir / "program" / "Demo" / "demo_en.kbf";
        EXPECT_TRUE(rtl::CopyFileSafe(testing_support::BuildFile(KELBO_DEMO_DATABASE), demo, false));
        return demo;
    }
    // The same, with the clock on the day the demo was made (its entries are dated
    // relative to it) and "--demo" among the arguments.
    void PlaceDemoDatabaseOnItsDay()
    {
        const auto demo = PlaceDemoDatabase();
        TDataBase made;
        ASSERT_EQ(made.Open(demo.u16string()), drDone);
        const rtl::CivilDate day = rtl::CivilFromDays(static_cast<int64_t>(made.header.headerStamp / 10000 / 86400));
        time.Clock().Set(day.year, day.month, day.day, 12);
        parts.arguments = {u"--demo"};
    }
#endif

    // A database file made by the data layer: the administrator's password (empty:
    // none), users, and `transactions` transactions in an account "Checking".
    std::u16string MakeDatabase(const std::string& name, const std::u16string& adminPassword = u"",
                                const std::vector<TUserSpec>& users = {}, int transactions = 0,
                                uint64_t databaseId = 0)
    {
        const std::u16string path = Path(name);
        TDataBase db;
        EXPECT_EQ(db.CreateNew(path), drDone);
        EXPECT_EQ(db.Open(path), drDone);
        EXPECT_TRUE(db.Login(0));
        if (databaseId)
            db.header.databaseId = databaseId;
        db.BeginUndoStep(kelbo::ukImport);
        for (const TUserSpec& spec : users) {
            kelbo::TUser user;
            user.name = spec.name;
            user.password = spec.password;
            user.passwordHint = spec.hint;
            std::unique_ptr<kelbo::TBaseEntry> entry = std::make_unique<kelbo::TUser>(std::move(user));
            db.AddEntry(entry, 0, kelbo::CurrentStamp());
        }
        for (int i = 0; i < transactions; ++i)
            AddTransaction(db, u"Entry " + rtl::IntToText(i), kelbo::ADate(kelbo::ADate::Today() - 200 + i));
        if (!adminPassword.empty())
            db.SetPassword(adminPassword, u"the usual one");
        EXPECT_EQ(db.Save(), drDone);
        db.Close();
        return path;
    }

    static uint64_t AddTransaction(TDataBase& db, const std::u16string& description,
                                   kelbo::ADate date = kelbo::ADate::Today())
    {
        kelbo::TTransaction t;
        t.sourceAccountId = db.FocusedAccountId;
        t.sourceAmount = t.targetAmount = 10;
        t.date = date;
        t.description = description;
        return db.AddTransaction(t);
    }

    // Whether the stored transactions of the database hold one with this description.
    static bool HasTransaction(TDataBase& db, const std::u16string& description)
    {
        for (const auto& [id, e] : db.PartitionEntries(kelbo::kPartTransactions)) {
            if (e->ClassCode() != kelbo::kTransactionCode)
                continue;
            kelbo::TTransaction t = *static_cast<const kelbo::TTransaction*>(e.get());
            t.LoadTexts(db);
            if (t.description == description)
                return true;
        }
        return false;
    }
    static bool FileHasTransaction(const std::u16string& path, const std::u16string& description)
    {
        TDataBase db;
        if (db.Open(path) != drDone || !db.Login(0))
            return false;
        return HasTransaction(db, description);
    }
    // Another writer adds an entry to the file.
    static void AddByAnotherWriter(const std::u16string& path, const std::u16string& description)
    {
        TDataBase other;
        ASSERT_EQ(other.Open(path), drDone);
        ASSERT_TRUE(other.Login(0));
        other.BeginUndoStep(kelbo::ukAdd);
        AddTransaction(other, description);
        ASSERT_EQ(other.Save(), drDone);
    }

    // The main window with empty pages; not a first launch and no update reminder
    // unless the test says so.
    void Create(bool settled = true)
    {
        form = new TFormMain(nullptr, parts);
        // Tests draw the same numbers at every run (another seed than the fixed
        // time's, so that a database made before the window and one made after it
        // draw other ids).
        rtl::RandSeed(67890);
        form->SetBounds(0, 0, 1000, 680);
        form->Localize(); // as start-up does, for tests that open files without it
        if (settled) {
            GetSettingsStorage().WriteInteger(u"Main", u"FirstLaunch", 0);
            GetSettingsStorage().SetLastUpdatesCheck(rtl::NowDateTime());
        }
    }
    // The first activation: start-up.
    void Start() { form->ShowForm(); }
    void StartWith(const std::vector<std::u16string>& arguments)
    {
        parts.arguments = arguments;
        Create();
        Start();
    }

    // Queues the login dialog's answer: the user at `index`, the typed password, OK.
    static void AnswerLogin(int index, const std::u16string& password)
    {
        vcl::hooks::AnswerModal([index, password](vcl::TForm& f) {
            auto& login = dynamic_cast<TFormLogin&>(f);
            login.CBUser->SetItemIndex(index);
            login.CBUserChange();
            login.EdPassword->SetText(password);
            login.BtOk->Click();
        });
    }
    static void CancelModal()
    {
        vcl::hooks::AnswerModal([](vcl::TForm& f) { f.SetModalResult(vcl::mrCancel); });
    }
    // Opens the file as the administrator without a password.
    void OpenAsAdministrator(const std::u16string& path)
    {
        AnswerLogin(0, u"");
        form->OpenDatabase(path, false);
        ASSERT_TRUE(GetDatabase().IsOpen());
    }

    static std::u16string LastMessage()
    {
        const auto& shown = vcl::hooks::ShownMessages();
        return shown.empty() ? std::u16string() : shown.back().Text;
    }
    static size_t MessageCount() { return vcl::hooks::ShownMessages().size(); }
};

} // namespace shell_test
