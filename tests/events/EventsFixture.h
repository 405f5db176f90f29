#pragma once
// Fixture of the events list tests: the user-interface test mode, today fixed on
// 15 March 2024, the process-wide database (a new file, administrator logged in) with
// event categories and the other directories, a host window that records the messages
// the list posts, fake panels in the list's slots, a recording event editor in the
// list's editor seam, and the list itself.
#include "events/EventsFrame.h"
#include "listview/SharedImages.h"
#include "model/Directory.h"
#include "model/Events.h"
#include "model/Users.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "platform/vcl/TestHooks.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"
#include "storage/StoredCopy.h"
#include "tests/support/FakeListPanels.h"
#include "tests/support/FixedTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeText.h"
#include "tests/support/UiDataTest.h"
#include "tests/support/UiDatabase.h"
#include "tests/support/UiTest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace events_test {

using namespace VTUtils;
using kelbo::ADate;
using testing_support::TFakeActionsPanel;
using testing_support::TFakeFilterBar;
using testing_support::TRecordingHost;
namespace C = EventColumn;

// A day of March 2024, the month of the fixed clock (today is the 15th).
inline ADate March(int day) { return ADate::FromYmd(2024, 2, static_cast<uint16_t>(day)); }

// An event or task as the tests write it.
struct Ev {
    std::u16string name{};
    ADate date{};
    uint8_t task = 0;
    uint8_t status = kelbo::esInProgress;
    uint8_t priority = kelbo::epMedium;
    uint64_t category = 0;
    uint64_t member = 0;
    uint64_t payee = 0;
    uint64_t project = 0;
    std::vector<uint64_t> tags{};
    std::u16string comment{};
    std::u16string files{};
};

// What the list asked of the editor, and the id it is answered with.
struct TEditorCalls {
    std::vector<TEventEditRequest> requests;
    uint64_t answer = 0;
};

class EventsTest : public testing_support::UiDataTest {
protected:
    testing_support::FixedTime time{2024, 3, 15, 10};
    testing_support::TempDir dir;
    TRecordingHost* host = nullptr;
    TEventsFrame* list = nullptr;
    TFakeFilterBar* filterBar = nullptr;
    TFakeActionsPanel* actions = nullptr;
    std::unique_ptr<vcl::TImageList> entryIcons;
    std::shared_ptr<TEditorCalls> editor = std::make_shared<TEditorCalls>();
    uint64_t appointments = 0, doctor = 0, birthdays = 0, bob = 0, shop = 0, market = 0, trip = 0, tagA = 0, tagB = 0;
    ADate today = March(15);

    void SetUp() override
    {
        UiTest::SetUp();
        TDataBase& db = testing_support::OpenUiDatabase(dir);
        ASSERT_TRUE(db.IsOpen());
        appointments = AddCategory(u"Appointments", kelbo::dkEventCategories, 1);
        doctor = AddCategory(u"Doctor", appointments);
        birthdays = AddCategory(u"Birthdays", kelbo::dkEventCategories, 2);
        bob = AddCategory(u"Bob", kelbo::dkFamilyMembers);
        shop = AddCategory(u"Corner shop", kelbo::dkPayees);
        market = AddCategory(u"Market", kelbo::dkPayees);
        trip = AddCategory(u"Trip", kelbo::dkProjects);
        tagA = AddCategory(u"Alpha", kelbo::dkTags);
        tagB = AddCategory(u"Beta", kelbo::dkTags);
        db.ClearUndoHistory();
        entryIcons = testing_support::InstallSharedEntryIcons();
        testing_support::InstallFakeListPanels(filterBar, actions);
        std::shared_ptr<TEditorCalls> calls = editor;
        SetEventEditor([calls](vcl::TComponent*, const TEventEditRequest& request) {
            calls->requests.push_back(request);
            return calls->answer;
        });
        host = new TRecordingHost(nullptr);
        host->SetBounds(0, 0, 1000, 600);
        list = new TEventsFrame(host);
        list->SetParent(host);
        list->SetAlign(vcl::TAlign::alClient);
    }

    void TearDown() override
    {
        vcl::hooks::DrainMessages();
        vcl::FreeAndNil(host);
        list = nullptr;
        SetEventEditor(nullptr);
        listpanels::SetListPanelMakers({});
        SetSharedEntryIcons(nullptr, nullptr);
        testing_support::CloseUiDatabase();
        UiTest::TearDown();
    }

    // Binds the list as the Events page does (or in scheduled mode), sorted by name
    // ascending so that outlines read in a natural order.
    void Bind(bool scheduled = false, bool embedded = false, bool showClose = false)
    {
        list->Init(host->Handle(), u"TestEvents", embedded, showClose, scheduled);
        GetSettingsStorage().WriteInteger(Section(), u"SortOrder", 1);
        list->Localize();
    }
    std::u16string Section() { return u"TestEvents_" + rtl::UIntToText(db().header.databaseId); }
    void ShowAllColumns()
    {
        for (int id = 0; id < EventColumn::Count; ++id)
            GetSettingsStorage().WriteInteger(Section(), u"ShowColumns_" + rtl::IntToText(id), 1);
    }
    void Fill(ADate first = March(1), ADate last = March(31), bool statusOn = false, int32_t status = 1)
    {
        list->ShowPeriod(statusOn, status, first, last);
    }

    // ---- data
    static void Fill(kelbo::TEvent& e, const Ev& s)
    {
        e.name = s.name;
        e.comment = s.comment;
        e.files = s.files;
        e.date = s.date;
        e.secondDate = s.date;
        e.task = s.task;
        e.status = s.status;
        e.priority = s.priority;
        e.tags.categoryId = s.category;
        e.tags.familyMemberId = s.member;
        e.tags.payeeId = s.payee;
        e.tags.projectId = s.project;
        e.tags.tagIds = s.tags;
    }
    uint64_t AddEvent(const Ev& s)
    {
        kelbo::TEvent e;
        Fill(e, s);
        db().BeginUndoStep(kelbo::ukAdd);
        return db().AddEvent(e);
    }
    // A scheduled event every `interval` days from `start` (after today, so nothing is
    // posted unless the start is earlier).
    uint64_t AddScheduled(const Ev& s, ADate start, uint16_t interval = 7, uint8_t virtualFlag = 0)
    {
        kelbo::TScheduledEvent e;
        Fill(e, s);
        e.rule.kind = kelbo::srRegular;
        e.rule.intervalOrDay = interval;
        e.rule.startDay = start;
        e.rule.virtualFlag = virtualFlag;
        db().BeginUndoStep(kelbo::ukAdd);
        return db().AddScheduledEvent(e);
    }
    kelbo::TEvent Stored(uint64_t id)
    {
        kelbo::TEvent e;
        kelbo::LoadStoredCopy(db(), id, kelbo::kEventCode, kelbo::kPartEvents, e);
        return e;
    }
    kelbo::TScheduledEvent StoredScheduled(uint64_t id)
    {
        kelbo::TScheduledEvent e;
        kelbo::LoadStoredCopy(db(), id, kelbo::kScheduledEventCode, kelbo::kPartDirectories, e);
        return e;
    }
    bool Exists(uint64_t id, int partition = kelbo::kPartEvents) { return db().FindEntry(id, partition); }
    // ---- the tree
    vt::TVirtualDrawTree& Tree() { return *list->EventsTree; }
    VTRow* RowOf(vt::PVirtualNode n) { return VTGetRow(Tree(), n); }
    // The caption of a row: its Name cell, else its first visible cell.
    std::u16string Caption(vt::PVirtualNode n) { return testing_support::RowCaption(Tree(), n, C::Name); }
    // The tree as indented captions, one line per row, with the grey mark of rows.
    std::string Outline(vt::PVirtualNode parent = nullptr)
    {
        return testing_support::TreeOutline(Tree(), C::Name, parent);
    }
    vt::PVirtualNode Find(const std::u16string& caption)
    {
        return testing_support::FindRowByCaption(Tree(), C::Name, caption);
    }
    // The entry row of an event (or, for a scheduled event, its first occurrence).
    vt::PVirtualNode EntryNode(uint64_t id)
    {
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            if (VTRow* r = RowOf(n); r && r->kind == rkEntry && (r->key == id || r->scheduledId == id))
                return n;
        return nullptr;
    }
    const VTColumn* Cell(vt::PVirtualNode n, int32_t id) { return n ? VTCellOf(*RowOf(n), id) : nullptr; }
    std::u16string Text(vt::PVirtualNode n, int32_t id) { return testing_support::CellText(Tree(), n, id); }
    void Select(std::initializer_list<vt::PVirtualNode> nodes)
    {
        Tree().ClearSelection();
        for (vt::PVirtualNode n : nodes) {
            ASSERT_NE(n, nullptr);
            Tree().SetSelected(n, true);
            Tree().SetFocusedNode(n);
        }
    }
    int Refreshes()
    {
        int n = 0;
        for (const TRecordingHost::Msg& m : host->Take())
            n += m.msg == UM_REFRESH;
        return n;
    }
};

} // namespace events_test
