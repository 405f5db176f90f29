#pragma once
// Fixture of the import and export dialog tests: a settings store and the
// process-wide database in a temporary folder (the administrator logged in, two
// accounts), the shared entry icons, files written by the test, and a snapshot of
// everything an import attempt could change.
#include "exchange/dialogs/ExportDialogs.h"
#include "exchange/dialogs/ImportDialogs.h"
#include "exchange/dialogs/ImportPreview.h"
#include "model/Directory.h"
#include "model/Transactions.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"
#include "storage/Passwords.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTest.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dialogs_test {

using kelbo::ADate;
using kelbo::TTransaction;

// Everything an import attempt may touch: every stored entry with its stamp, the
// string properties and what Undo and Redo would offer.
struct TSnapshot {
    std::map<uint64_t, uint64_t> stamps; // id -> stamp, every partition
    std::vector<std::u16string> properties;
    uint32_t undo = 0;
    uint32_t redo = 0;
    uint64_t undoSerial = 0;
    bool operator==(const TSnapshot&) const = default;
    friend void PrintTo(const TSnapshot& s, std::ostream* os)
    {
        *os << s.stamps.size() << " entries, undo " << s.undo << " (step " << s.undoSerial << "), redo " << s.redo;
    }

    static TSnapshot Of(TDataBase& db)
    {
        TSnapshot s;
        for (int p = 0; p < 7; ++p)
            for (const auto& [id, entry] : db.PartitionEntries(p))
                s.stamps[id] = entry->Stamp();
        for (int i = 0; i < kelbo::kStringPropertyCount; ++i)
            s.properties.push_back(db.GetStringProperty(i));
        s.undo = db.CanUndo();
        s.redo = db.CanRedo();
        const auto& history = db.UndoHistory();
        if (auto it = history.find(db.UndoStepNumber()); it != history.end())
            s.undoSerial = it->second.serial;
        return s;
    }
};

class DialogsTest : public testing_support::UiTest {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10};
    testing_support::TempDir dir;
    TDataBase* db = nullptr;
    vcl::TForm* owner = nullptr;
    uint64_t currency = 0;
    uint64_t cash = 0;
    uint64_t bank = 0;

    void SetUp() override
    {
        UiTest::SetUp();
        kelbo::SetPasswordHashCost(4);
        CreateSettingsStorage((dir / "settings.ini").u16string());
        GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
        db = &CreateDatabase();
        const std::u16string path = (dir / "home.kbf").u16string();
        ASSERT_EQ(db->CreateNew(path), drDone);
        ASSERT_EQ(db->Open(path), drDone);
        ASSERT_TRUE(db->Login(0));
        owner = new vcl::TForm(nullptr);
        owner->SetBounds(0, 0, 900, 700);
        auto* small = new vcl::TImageList(owner, 18, 18);
        small->LoadIconSet(u"CategoriesIcons16");
        auto* large = new vcl::TImageList(owner, 24, 24);
        large->LoadIconSet(u"CategoriesIcons24");
        SetEntryIcons(small, large);
        kelbo::TCurrency c;
        c.SetCode(u"USD");
        c.name = u"US Dollar";
        c.symbol = u"$";
        c.decimals = 2;
        currency = Store(c);
        db->DefaultCurrencyId = currency;
        cash = Account(u"Cash");
        bank = Account(u"Bank");
    }

    void TearDown() override
    {
        SetEntryIcons(nullptr, nullptr);
        vcl::FreeAndNil(owner);
        FreeDatabase();
        DestroySettingsStorage();
        UiTest::TearDown();
    }

    template <class T>
    uint64_t Store(T entry, uint32_t kind = kelbo::ukAdd)
    {
        db->BeginUndoStep(kind);
        std::unique_ptr<kelbo::TBaseEntry> e = std::make_unique<T>(std::move(entry));
        return db->AddEntry(e, 0, kelbo::CurrentStamp());
    }
    uint64_t Account(const std::u16string& name, uint64_t currencyId = 0)
    {
        kelbo::TAccount a;
        a.name = name;
        a.currencyId = currencyId ? currencyId : currency;
        return Store(a);
    }
    uint64_t Entry(const std::u16string& name, uint64_t parent)
    {
        kelbo::TCategory c;
        c.name = name;
        c.parentId = parent;
        return Store(c);
    }
    uint64_t StoreTransaction(uint64_t source, uint64_t target, double amount, ADate date,
                              const std::u16string& description, uint64_t payee = 0, uint64_t category = 0)
    {
        TTransaction t;
        t.sourceAccountId = source;
        t.targetAccountId = target;
        t.sourceAmount = t.targetAmount = amount;
        t.date = date;
        t.description = description;
        t.tags.payeeId = payee;
        t.tags.categoryId = category;
        db->BeginUndoStep(kelbo::ukAdd);
        return db->AddTransaction(t);
    }

    // The list index of an account among the offered ones.
    int AccountIndex(uint64_t id)
    {
        const auto accounts = ExportUtils::ImportAccounts(*db);
        for (size_t i = 0; i < accounts.size(); ++i)
            if (accounts[i].Id() == id)
                return static_cast<int>(i);
        ADD_FAILURE() << "the account is not offered";
        return -1;
    }

    std::u16string WriteFile(const std::string& name, const std::string& bytes)
    {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.u16string();
    }

    // Every stored transaction (split lines and headers aside) with its texts, in id order.
    std::vector<TTransaction> Transactions()
    {
        std::vector<TTransaction> out;
        for (const auto& [id, e] : db->PartitionEntries(kelbo::kPartTransactions)) {
            if (e->ClassCode() != kelbo::kTransactionCode)
                continue;
            TTransaction t = *static_cast<const TTransaction*>(e.get());
            t.LoadTexts(*db);
            out.push_back(t);
        }
        return out;
    }
    // The id of the directory entry of that name below the root at any depth, 0 when none.
    uint64_t EntryNamed(const std::u16string& name, uint64_t root)
    {
        kelbo::TCategories all;
        db->GetDescendantCategories(root, all);
        for (const kelbo::TCategory& c : all)
            if (c.name == name)
                return c.Id();
        return 0;
    }

    // Answers: the import dialog's OK after `fill`, then the preview's answer.
    template <class Dialog>
    static void AnswerImport(std::function<void(Dialog&)> fill, std::function<void(TFormImportPreview&)> preview)
    {
        vcl::hooks::AnswerModal([fill](vcl::TForm& f) {
            auto& d = dynamic_cast<Dialog&>(f);
            if (fill)
                fill(d);
            d.BtOK->Click();
        });
        vcl::hooks::AnswerModal([preview](vcl::TForm& f) {
            auto& p = dynamic_cast<TFormImportPreview&>(f);
            if (preview)
                preview(p);
            else
                p.BtOk->Click();
        });
    }
    static void Accept(TFormImportPreview& p) { p.BtOk->Click(); }
    static void Reject(TFormImportPreview& p) { p.BtCancel->Click(); }
    // Closes a dialog that is still open after an attempt.
    static void AnswerCancel()
    {
        vcl::hooks::AnswerModal([](vcl::TForm& f) { f.SetModalResult(vcl::mrCancel); });
    }
    // On the desktop, with real keys: the form shown, its account list focused, the
    // texts typed into it, a pause (on the program's clock) before each. Returns the
    // list's item texts.
    std::vector<std::u16string> TypeIntoList(vcl::TForm& form, vcl::TComboBox& list,
                                             const std::vector<std::u16string>& typed)
    {
        std::vector<std::u16string> items;
        for (int i = 0; i < list.Items().Count(); ++i)
            items.push_back(list.Items().Get(i));
        vcl::hooks::TDesktopSession desktop;
        EXPECT_TRUE(vcl::hooks::ShowOnDesktop(form, testing_support::kGuardMs));
        list.SetFocus();
        EXPECT_TRUE(testing_support::PumpUntil(vcl::hooks::ProcessDesktopEvents, [&] { return list.Focused(); }));
        for (const std::u16string& text : typed) {
            time.Clock().Advance(5000);
            vcl::hooks::DesktopType(text);
            vcl::hooks::ProcessDesktopEvents();
        }
        EXPECT_FALSE(list.DroppedDown());
        return items;
    }
    static std::u16string LastMessage()
    {
        const auto& shown = vcl::hooks::ShownMessages();
        return shown.empty() ? std::u16string() : shown.back().Text;
    }
};

} // namespace dialogs_test
