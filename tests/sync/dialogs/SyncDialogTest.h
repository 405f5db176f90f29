#pragma once
// Fixture of the synchronisation dialogs' tests: a portable program folder of its own
// (settings file and credentials file in it), a fixed clock, the services' addresses
// pointed at the fakes, and the desktop's "open" recorded instead of run.
#include "platform/net/Http.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Utf.h"
#include "platform/vcl/Vcl.h"
#include "services/DatabaseFiles.h"
#include "services/Folders.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "storage/Passwords.h"
#include "sync/Credentials.h"
#include "sync/SyncSettings.h"
#include "sync/dialogs/SyncDialogs.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTest.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace sync_dialogs_test {

using testing_support::TempDir;

// The longest wait for a request of a dialog: only a guard against a request that never ends.
constexpr int kWaitMs = testing_support::kGuardMs;

class SyncDialogTest : public testing_support::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        kelbo::SetPasswordHashCost(4);
        std::filesystem::create_directories(dir / "program");
        SetProgramFolder(dir.Text() + u"program/");
        SetInstallMode(3);
        CreateSettingsStorage(SettingsPath());
        kelbo::ResetDefaultCredentialStore();
        SetDocumentOpener([this](const std::u16string& target) {
            opened.push_back(rtl::ToUtf8(target));
            return openerWorks;
        });
    }
    void TearDown() override
    {
        SetDocumentOpener({});
        kelbo::SetSyncEndpointsOverride(std::nullopt);
        net::SetDefaultCaBundle("");
        kelbo::ResetDefaultCredentialStore();
        FreeDatabase();
        DestroySettingsStorage();
        SetProgramFolder(u"");
        UiTest::TearDown();
    }

    static std::u16string SettingsPath() { return GetSettingsFolder() + u"settings.ini"; }
    // Whether the settings file holds the text (as UTF-8 or UTF-16).
    static bool SettingsFileHolds(const std::string& text)
    {
        const std::string bytes = FileText(rtl::ToPath(SettingsPath()));
        std::string utf16;
        for (char c : text) {
            utf16 += c;
            utf16 += '\0';
        }
        return bytes.find(text) != std::string::npos || bytes.find(utf16) != std::string::npos;
    }
    static std::string FileText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs the messages and the answers of the dialog's requests until none runs.
    template <class D>
    static void WaitIdle(const D& dialog)
    {
        EXPECT_TRUE(testing_support::PumpMessagesUntil([&] { return !dialog.Busy(); }))
            << "a request of the dialog did not end";
        vcl::hooks::DrainMessages();
    }

    // The next modal form is a D: the answer drives it and closes it.
    template <class D>
    static void Answer(std::function<void(D&)> answer)
    {
        vcl::hooks::AnswerModal([answer](vcl::TForm& f) {
            auto* dialog = dynamic_cast<D*>(&f);
            ASSERT_NE(dialog, nullptr) << "another form was shown";
            answer(*dialog);
            if (f.ModalResult() == vcl::mrNone)
                f.SetModalResult(vcl::mrCancel);
        });
    }

    static std::u16string LastMessage()
    {
        const auto& shown = vcl::hooks::ShownMessages();
        return shown.empty() ? std::u16string() : shown.back().Text;
    }
    static size_t MessageCount() { return vcl::hooks::ShownMessages().size(); }

    testing_support::FixedTime time{2024, 3, 15, 10};
    TempDir dir;
    std::vector<std::string> opened; // what the desktop was asked to open
    bool openerWorks = true;
};

} // namespace sync_dialogs_test
