#pragma once
// Fixture of the editor tests: a fixed clock (15 March 2024), a settings store and the
// process-wide database in a temporary folder with the administrator logged in, the
// shared entry icons, a window to own the editors, and a host that records the
// program's messages posted to it.
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

namespace editing_test {

class EditingTest : public testing_support::UiTest {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10};
    testing_support::TempDir dir;
    TDataBase* db = nullptr;
    vcl::TForm* owner = nullptr;
    testing_support::TRecordingHost* host = nullptr;

    void SetUp() override
    {
        UiTest::SetUp();
        db = &testing_support::OpenUiDatabase(dir);
        owner = new vcl::TForm(nullptr);
        owner->SetBounds(0, 0, 1000, 800);
        auto* small = new vcl::TImageList(owner, 18, 18);
        small->LoadIconSet(u"CategoriesIcons16");
        auto* large = new vcl::TImageList(owner, 24, 24);
        large->LoadIconSet(u"CategoriesIcons24");
        SetEntryIcons(small, large);
        host = new testing_support::TRecordingHost(owner);
    }

    void TearDown() override
    {
        vcl::hooks::DrainMessages();
        SetEntryIcons(nullptr, nullptr);
        vcl::FreeAndNil(owner);
        testing_support::CloseUiDatabase();
        UiTest::TearDown();
    }
};

} // namespace editing_test
