#pragma once
// Fixture of the editor tests: a fixed clock (15 March 2024), a settings store and the
// process-wide database in a temporary folder with the administrator logged in, the
// shared entry icons, a window to own the editors, and a host that records the
// program's messages posted to it.
#include "autocomplete/History.h"
#include "model/Directory.h"
#include "model/Schedules.h"
#include "model/Transactions.h"
#include "platform/rtl/Thread.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace editing_test {

// Keys pressed while the list of earlier descriptions is open below a description
// field. Tab and Shift+Tab leave the field as they do without the list; Escape closes
// the list and the focus stays; Enter walks into the list (a second Enter chooses).
struct ListKeyCase {
    const char* name;
    vcl::WORD key;
    vcl::TShiftState shift;
    bool leaves;   // the focus goes where the key takes it from the field without the list
    bool leftOpen; // the list stays open
};
inline const ListKeyCase kListKeyCases[] = {
    {"Tab", vcl::VK_TAB, 0, true, false},
    {"Shift+Tab", vcl::VK_TAB, vcl::ssShift, true, false},
    {"Escape", vcl::VK_ESCAPE, 0, false, false},
    {"Enter", vcl::VK_RETURN, 0, false, true},
};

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
        // Description searches wait for an hour unless a test wants them: a pop-up
        // that nobody answers would fail the test.
        TSearchHistoryThread::PauseMs = 60 * 60 * 1000;
        db = &testing_support::OpenUiDatabase(dir);
        // A new database's first account would be offered by every list.
        db->BeginUndoStep(kelbo::ukDelete);
        ASSERT_TRUE(db->RemoveEntry(kelbo::kPartDirectories, db->FocusedAccountId));
        db->FocusedAccountId = 0;
        db->ClearUndoHistory();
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
        // Balance workers end and free themselves before the database goes.
        rtl::TThread::WaitForAllThreads(testing_support::kGuardMs);
        vcl::hooks::DrainMessages();
        testing_support::CloseUiDatabase();
        TSearchHistoryThread::PauseMs = 200;
        UiTest::TearDown();
    }

    // In a desktop session, on a shown window: a click into the field, then the window
    // system's events and the program's messages run until the field has the focus.
    static void DesktopPump()
    {
        vcl::hooks::ProcessDesktopEvents();
        vcl::hooks::DrainMessages();
    }
    static bool DesktopClickInto(vcl::TWinControl& field)
    {
        vcl::hooks::DesktopClick(field, 5, field.Height() / 2);
        return testing_support::PumpUntil(DesktopPump, [&] { return field.Focused(); });
    }
    // On the desktop: the text typed into a description field of the form opens the
    // list of earlier descriptions `menu`, which gets the key. True once the list was
    // shown and has closed and the form has the focus again; `leftOpen` tells whether
    // the key left the list open (it is closed then).
    static bool DesktopKeyIntoList(vcl::TForm& form, vcl::TPopupMenu& menu, const std::u16string& text,
                                   vcl::WORD key, vcl::TShiftState shift, bool& leftOpen)
    {
        int shown = 0;
        menu.OnPopup = [&shown](vcl::TObject*) { ++shown; };
        vcl::hooks::DesktopKeyWhenMenuShows(key, shift, &leftOpen);
        vcl::hooks::DesktopType(text);
        const bool closed = testing_support::PumpUntil(DesktopPump, [&] { return shown > 0; }) &&
                            testing_support::PumpUntil(DesktopPump, [&] { return form.FocusedControl(); });
        menu.OnPopup = nullptr;
        return closed;
    }

    // The message of a quantity that is no number, with the user's decimal mark.
    static std::u16string NotANumber(const std::u16string& text)
    {
        const char16_t decimal = GetSettingsStorage().FormatSettings.decimalSeparator;
        return u"\"" + text + u"\" is not a number. Type a number, for example 2" + std::u16string(1, decimal) +
               u"5, or leave the field empty for 0.";
    }

    // ---- entries, each stored in an undo step of its own
    template <class T>
    uint64_t Store(T entry)
    {
        db->BeginUndoStep(kelbo::ukAdd);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db->AddEntry(e, 0, kelbo::CurrentStamp());
    }
    uint64_t AddUser(const std::u16string& name)
    {
        kelbo::TUser u;
        u.name = name;
        return Store(u);
    }
    uint64_t Currency(const std::u16string& code, uint8_t shown = 1, uint8_t decimals = 2)
    {
        kelbo::TCurrency c;
        c.name = code;
        c.symbol = code == u"USD" ? u"$" : code;
        c.SetCode(code);
        c.shown = shown;
        c.decimals = decimals;
        return Store(c);
    }
    uint64_t Account(const std::u16string& name, uint64_t currency = 0, uint8_t shown = 1, uint64_t ownerId = 0,
                     uint8_t readOnly = 0, uint8_t hidden = 0)
    {
        kelbo::TAccount a;
        a.name = name;
        a.currencyId = currency ? currency : db->DefaultCurrencyId;
        a.shown = shown;
        a.SetAccess(readOnly, hidden, ownerId);
        return Store(a);
    }
    uint64_t Category(const std::u16string& name, uint64_t parent, int32_t icon = 0, uint64_t ownerId = 0,
                      uint8_t readOnly = 0, uint8_t hidden = 0)
    {
        kelbo::TCategory c;
        c.name = name;
        c.parentId = parent;
        c.icon = icon;
        c.SetAccess(readOnly, hidden, ownerId);
        return Store(c);
    }
    void Rate(uint64_t from, uint64_t to, double rate)
    {
        db->BeginUndoStep(kelbo::ukEdit);
        ASSERT_TRUE(db->SetExRate(from, to, rate));
    }
    uint64_t AddTransaction(kelbo::TTransaction t)
    {
        db->BeginUndoStep(kelbo::ukAdd);
        return db->AddTransaction(t);
    }
    // A copy of the stored entry of the class with its texts; a default one when none.
    template <class T>
    T Stored(uint64_t id, uint32_t classCode, int partition) const
    {
        const kelbo::TBaseEntry* e = db->FindEntry(id, partition);
        if (!e || e->ClassCode() != classCode)
            return T();
        T copy = *static_cast<const T*>(e);
        copy.LoadTexts(*db);
        return copy;
    }
    kelbo::TTransaction StoredTransaction(uint64_t id) const
    {
        return Stored<kelbo::TTransaction>(id, kelbo::kTransactionCode, kelbo::kPartTransactions);
    }
    kelbo::TScheduledTransaction StoredSchedule(uint64_t id) const
    {
        return Stored<kelbo::TScheduledTransaction>(id, kelbo::kScheduledTransactionCode, kelbo::kPartDirectories);
    }
    // Messages of one kind among those the host received since the last call.
    static int Count(const std::vector<testing_support::TRecordingHost::Msg>& messages, uint32_t msg)
    {
        int n = 0;
        for (const auto& m : messages)
            n += m.msg == msg;
        return n;
    }
};

} // namespace editing_test
