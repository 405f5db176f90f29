// The event editor: which class of entry each operation stores and in which undo step,
// what it saves of the controls, recurring entries edited in place, refused stores,
// ids that name nothing, read-only classifications, the window's size and side panel,
// the attached files of the Files section, and pictures of the editor with every
// recurrence type and with its files.
#include "events/EditEvent.h"
#include "services/SharedHeaderConstants.h"
#include "tests/events/EventsFixture.h"

using namespace events_test;
using vcl::TForm;

namespace {

class Editor : public EventsTest {
protected:
    // The answer of the editor's modal run: `fill` sets the controls, then OK.
    static std::function<void(TForm&)> Ok(std::function<void(TFormEditEvent&)> fill = {})
    {
        // fill is moved into the returned lambda, so the answer owns it after Ok returns.
        return [fill = std::move(fill)](TForm& f) {
            auto& editor = dynamic_cast<TFormEditEvent&>(f);
            vcl::hooks::DrainMessages(); // the layout messages of the loaded entry
            if (fill)
                fill(editor);
            // The second drain handles what fill's changes posted, such as a type change, before
            // OK is pressed.
            vcl::hooks::DrainMessages();
            f.SetModalResult(vcl::mrOk);
        };
    }
    static std::function<void(TForm&)> Cancel()
    {
        return [](TForm& f) { f.SetModalResult(vcl::mrCancel); };
    }
    // After the choice, draining lets the editor react to the new recurrence type before anything
    // is read. Index 0 is Not set, 1 weekly, 2 monthly and 3 regular, as the picture names below
    // show.
    static void ChooseType(TFormEditEvent& e, int index)
    {
        vcl::hooks::ChooseItem(*e.FrameSchedule1->CBType, index);
        vcl::hooks::DrainMessages();
    }
    // The editor is created on the host; Run and the tests hold it in a TObjectPtr, so it is freed
    // at the end of the scope.
    TFormEditEvent* NewEditor() { return new TFormEditEvent(host); }
    // Runs one operation of a fresh editor with the answer; its result.
    uint64_t Run(const std::function<uint64_t(TFormEditEvent&)>& operation, std::function<void(TForm&)> answer)
    {
        vcl::TObjectPtr<TFormEditEvent> editor(NewEditor());
        // The answer is queued before the operation runs, because the operation shows the editor
        // modally and the queued answer is what runs inside it. The result is the operation's
        // return: the stored id, or 0.
        vcl::hooks::AnswerModal(std::move(answer));
        return operation(*editor);
    }
    // The count of text entries shows whether an edit writes its texts again in place or adds new
    // ones.
    size_t TextCount() { return db().PartitionEntries(kelbo::kPartTexts).size(); }
    // The stored files text of an event or a scheduled event.
    std::u16string StoredFiles(uint64_t id)
    {
        // With no entry under the id, a marker text is returned, so a failed lookup shows up as a
        // mismatch instead of a null access. The class code chooses the matching reader.
        const kelbo::TBaseEntry* e = Entry(id);
        if (!e)
            return u"<no entry>";
        return e->ClassCode() == kelbo::kScheduledEventCode ? StoredScheduled(id).files : Stored(id).files;
    }
    std::u16string InDir(const std::string& name) const { return (dir / name).u16string(); }
    const kelbo::TBaseEntry* Entry(uint64_t id)
    {
        // Events are looked for first, then the directories partition, where scheduled events are
        // stored.
        for (int p : {kelbo::kPartEvents, kelbo::kPartDirectories})
            if (const kelbo::TBaseEntry* e = db().FindEntry(id, p))
                return e;
        return nullptr;
    }
};

TEST_F(Editor, NewEntriesAreEventsUnlessRecurringOrScheduled)
{
    struct Case {
        const char* what;
        bool scheduledMode;
        int typeIndex; // -1: left as loaded ("Not set")
        uint32_t classCode;
        uint8_t ruleKind;
    };
    // A plain new entry is an event. A recurrence type makes it a scheduled event even outside the
    // Scheduler, and in the Scheduler it is scheduled even with no type.
    const Case cases[] = {
        {"plain", false, -1, kelbo::kEventCode, kelbo::srNotSet},
        {"weekly", false, 1, kelbo::kScheduledEventCode, kelbo::srWeekly},
        {"scheduler, no type", true, -1, kelbo::kScheduledEventCode, kelbo::srNotSet},
        {"scheduler, every N days", true, 3, kelbo::kScheduledEventCode, kelbo::srRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With the history cleared, the single Undo at the end of each case shows that the entry
        // and its texts form one step.
        db().ClearUndoHistory();
        const auto before = Snapshot();
        const uint64_t id = Run([&](TFormEditEvent& e) { return e.AddEvent(c.scheduledMode, March(9).ToDateTime()); },
                                Ok([&](TFormEditEvent& e) {
                                    EXPECT_EQ(e.EdDate->DateTime(), March(9).ToDateTime());
                                    e.EdName->SetText(u"Checkup");
                                    if (c.typeIndex >= 0)
                                        ChooseType(e, c.typeIndex);
                                    // The date field is enabled only while the recurrence kind is
                                    // Not set.
                                    EXPECT_EQ(e.EdDate->Enabled(), c.ruleKind == kelbo::srNotSet);
                                }));
        ASSERT_NE(id, 0u);
        const kelbo::TBaseEntry* stored = Entry(id);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->ClassCode(), c.classCode);
        if (c.classCode == kelbo::kScheduledEventCode) {
            EXPECT_EQ(StoredScheduled(id).rule.kind, c.ruleKind);
        }
        // OK remembers the new entry's date as LastEntryDate.
        EXPECT_EQ(GetSettingsStorage().LastEntryDate, March(9).ToDateTime());
        EXPECT_EQ(db().CanUndo(), kelbo::ukAdd);
        db().Undo();
        EXPECT_EQ(Snapshot(), before) << "one step";
    }
    // A new entry's recurrence starts today and ends 30 days later, whatever its date.
    Run([&](TFormEditEvent& e) { return e.AddEvent(true, March(2).ToDateTime()); },
        Ok([&](TFormEditEvent& e) { ChooseType(e, 3); }));
    kelbo::TScheduleRule rule;
    // Every earlier case was undone, so the only scheduled event left is the one just added.
    for (const auto& [id, e] : db().PartitionEntries(kelbo::kPartDirectories))
        if (e->ClassCode() == kelbo::kScheduledEventCode)
            rule = static_cast<const kelbo::TScheduledEvent&>(*e).rule;
    EXPECT_EQ(rule.startDay.value, today.value);
    EXPECT_EQ(rule.endDay.value, today.value + 30);
}

TEST_F(Editor, CancelStoresNothingAndKeepsTheRememberedDate)
{
    GetSettingsStorage().LastEntryDate = March(2).ToDateTime();
    const auto before = Snapshot();
    // A cancelled Add returns 0, stores nothing, opens no step and keeps LastEntryDate at March 2.
    // The window width is still written, at kMinWidth for fresh settings.
    EXPECT_EQ(Run([&](TFormEditEvent& e) { return e.AddEvent(false, March(9).ToDateTime()); }, Cancel()), 0u);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
    EXPECT_EQ(GetSettingsStorage().LastEntryDate, March(2).ToDateTime());
    EXPECT_EQ(GetSettingsStorage().ReadInteger(u"EventForm", u"WindowWidth", -1), TFormEditEvent::kMinWidth)
        << "the size is stored all the same";
}

TEST_F(Editor, ADateTypedThatIsNoneKeepsTheEditorOpen)
{
    // The date is typed in the day.month.year format set here.
    GetSettingsStorage().SetFormats(u"dd.MM.yyyy", u'.', u',');
    vcl::TObjectPtr<TFormEditEvent> editor(NewEditor());
    // Two answers are queued. The first types 30.02.2024, its OK is refused with a message, and
    // the editor stays open; the second answer handles the next modal round with a valid date.
    vcl::hooks::AnswerModal(Ok([&](TFormEditEvent& e) {
        e.EdName->SetText(u"Leap day");
        TypeOver(*e.EdDate, u"30.02.2024");
        EXPECT_FALSE(e.EdDate->TextReadable());
    }));
    vcl::hooks::AnswerMessage(vcl::mrOk);
    vcl::hooks::AnswerModal(Ok([&](TFormEditEvent& e) { TypeOver(*e.EdDate, u"29.02.2024"); }));
    const uint64_t id = editor->AddEvent(false, March(9).ToDateTime());
    ASSERT_NE(id, 0u);
    // FromYmd takes the month counted from 0 here: 1 is February, so 29.02.2024 equals
    // FromYmd(2024, 1, 29).
    EXPECT_EQ(Stored(id).date, ADate::FromYmd(2024, 1, 29)) << "the date typed, not one put in its place";
    ASSERT_EQ(vcl::hooks::ShownMessages().size(), 1u);
    EXPECT_NE(vcl::hooks::ShownMessages()[0].Text.find(u"\"30.02.2024\" is not a date"), std::u16string::npos);
}

TEST_F(Editor, SavedFieldsOfEventsAndTasks)
{
    const uint64_t id = AddEvent({.name = u"Old", .date = March(4), .task = 1});
    {
        // secondDate and reservedFlag get values the editor doesn't show. The save below rewrites
        // them: secondDate follows the date, and reservedFlag becomes 0.
        kelbo::TEvent odd = Stored(id);
        odd.secondDate = March(28);
        odd.reservedFlag = 5;
        db().UpdateEvent(odd);
    }
    // As an event: status 1 and priority 2, whatever the combos show.
    Run([&](TFormEditEvent& e) { return e.EditEvent(false, id); }, Ok([&](TFormEditEvent& e) {
            EXPECT_TRUE(e.BtTask->Down());
            EXPECT_TRUE(e.StatusPanel->Visible());
            EXPECT_FALSE(e.SchedulePanel->Visible()) << "a stored event gets no recurrence";
            vcl::hooks::ChooseItem(*e.CBStatus, 0);
            vcl::hooks::ChooseItem(*e.CBPriority, 4);
            // Switching to an event hides the status panel. The stored status and priority then
            // take fixed values, whatever the combos held (indexes 0 and 4 here).
            e.BtEvent->Click();
            EXPECT_FALSE(e.StatusPanel->Visible());
            e.EdDate->SetDateTime(March(6).ToDateTime());
        }));
    kelbo::TEvent saved = Stored(id);
    EXPECT_EQ(saved.task, 0);
    EXPECT_EQ(saved.status, kelbo::esInProgress);
    EXPECT_EQ(saved.priority, kelbo::epMedium);
    EXPECT_EQ(saved.date.value, March(6).value);
    EXPECT_EQ(saved.secondDate.value, March(6).value);
    EXPECT_EQ(saved.reservedFlag, 0);
    // As a task: the combos' choices.
    Run([&](TFormEditEvent& e) { return e.EditEvent(false, id); }, Ok([&](TFormEditEvent& e) {
            // As a task the combos' choices are stored: status index 2 gives esCompleted and
            // priority index 3 gives epHigh.
            e.BtTask->Click();
            vcl::hooks::ChooseItem(*e.CBStatus, 2);
            vcl::hooks::ChooseItem(*e.CBPriority, 3);
        }));
    saved = Stored(id);
    EXPECT_EQ(saved.task, 1);
    EXPECT_EQ(saved.status, kelbo::esCompleted);
    EXPECT_EQ(saved.priority, kelbo::epHigh);
}

TEST_F(Editor, StoredStatusAndPriorityShowInRange)
{
    struct Case {
        uint8_t status, priority;
        int statusIndex, priorityIndex;
    };
    // Stored values shown in the combos: status 7 and priority 9 show as indexes 2 and 4, both 255
    // show as 0, and 0 and 1 show as themselves.
    for (const Case& c : {Case{7, 9, 2, 4}, Case{255, 255, 0, 0}, Case{0, 1, 0, 1}}) {
        const uint64_t id = AddEvent({.name = u"Odd", .date = March(4), .task = 1, .status = c.status,
                                      .priority = c.priority});
        Run([&](TFormEditEvent& e) { return e.EditEvent(false, id); }, [&](TForm& f) {
            auto& e = dynamic_cast<TFormEditEvent&>(f);
            EXPECT_EQ(e.CBStatus->ItemIndex(), c.statusIndex);
            EXPECT_EQ(e.CBPriority->ItemIndex(), c.priorityIndex);
            f.SetModalResult(vcl::mrCancel);
        });
    }
}

TEST_F(Editor, ARecurringEntryIsEditedInPlaceWithItsTexts)
{
    const uint64_t series = AddScheduled({.name = u"Yoga", .comment = u"Mat"}, March(18), 7);
    const kelbo::TScheduledEvent before = StoredScheduled(series);
    const size_t texts = TextCount();
    db().ClearUndoHistory();
    // For a recurring entry the date field is hidden, the side panel is shown, and the schedule
    // section is open while the categories section is closed.
    const uint64_t result = Run([&](TFormEditEvent& e) { return e.EditEvent(true, series); },
                                Ok([&](TFormEditEvent& e) {
                                    EXPECT_FALSE(e.EdDate->Visible());
                                    EXPECT_TRUE(e.AdvancedShown());
                                    EXPECT_FALSE(e.SchedulePanel->Collapsed());
                                    EXPECT_TRUE(e.CategoriesPanel->Collapsed());
                                    EXPECT_EQ(e.SchedulePanel->Caption(), u"Schedule: Regular");
                                    e.EdName->SetText(u"Evening yoga");
                                    e.EdComment->SetText(u"Big mat");
                                }));
    EXPECT_EQ(result, series);
    const kelbo::TScheduledEvent after = StoredScheduled(series);
    EXPECT_EQ(after.name, u"Evening yoga");
    EXPECT_EQ(after.comment, u"Big mat");
    // Unchanged text ids and an unchanged text count show that the name and comment texts are
    // written over in place rather than added anew.
    EXPECT_EQ(after.nameId, before.nameId) << "the text entries are written again in place";
    EXPECT_EQ(after.commentId, before.commentId);
    EXPECT_EQ(TextCount(), texts) << "no text entry left behind";
    EXPECT_EQ(after.rule, before.rule);
    EXPECT_EQ(db().CanUndo(), kelbo::ukEdit);

    // "Not set" keeps it a scheduled event, under its own id, with no recurrence.
    Run([&](TFormEditEvent& e) { return e.EditEvent(true, series); }, Ok([&](TFormEditEvent& e) { ChooseType(e, 0); }));
    ASSERT_NE(Entry(series), nullptr);
    EXPECT_EQ(Entry(series)->ClassCode(), kelbo::kScheduledEventCode);
    EXPECT_EQ(StoredScheduled(series).rule.kind, kelbo::srNotSet);
    EXPECT_TRUE(db().PartitionEntries(kelbo::kPartEvents).empty()) << "no event added";
}

TEST_F(Editor, AnIdThatNamesNoEntryOfItsClassOpensNothing)
{
    const uint64_t event = AddEvent({.name = u"Walk", .date = March(4)});
    const uint64_t series = AddScheduled({.name = u"Yoga"}, March(18), 7);
    // No modal answer is queued: a dialog shown would fail the test.
    for (const auto& [scheduled, id] : std::vector<std::pair<bool, uint64_t>>{
             {false, series}, {true, event}, {false, 999999}, {true, 0}}) {
        vcl::TObjectPtr<TFormEditEvent> editor(NewEditor());
        EXPECT_EQ(editor->EditEvent(scheduled, id), 0u);
    }
}

TEST_F(Editor, ARefusedStoreIsTakenBackAndSaid)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t ben = AddUser(u"Ben");
    const uint64_t id = AddEvent({.name = u"Ben's", .date = March(4)});
    {
        kelbo::TEvent locked = Stored(id);
        // The entry is made read-only and given to the second user, so the first user may not
        // change it.
        locked.SetAccess(1, 0, ben);
        db().UpdateEvent(locked);
    }
    ASSERT_TRUE(db().Login(ann));
    const auto before = Snapshot();
    // The queued message answer takes the error message shown after the store is refused.
    vcl::hooks::AnswerMessage(vcl::mrOk);
    // The bar is locked; OK is forced as a stale window could.
    const uint64_t result = Run([&](TFormEditEvent& e) { return e.EditEvent(false, id); }, [](TForm& f) {
        auto& e = dynamic_cast<TFormEditEvent&>(f);
        EXPECT_TRUE(e.FrameAccessRestrictions1->Locked());
        EXPECT_FALSE(e.FrameAccessRestrictions1->BtOk->Enabled());
        e.EdName->SetText(u"Mine now");
        f.SetModalResult(vcl::mrOk);
    });
    // The refused store returns 0, the snapshot is unchanged, and the opened step is taken back,
    // leaving nothing to undo.
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone) << "no step left behind";
    ASSERT_FALSE(vcl::hooks::ShownMessages().empty());
    EXPECT_NE(vcl::hooks::ShownMessages().back().Text.find(u"could not be stored"), std::u16string::npos);
}

TEST_F(Editor, AReadOnlyClassificationLocksTheEditor)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t ben = AddUser(u"Ben");
    // The birthdays category becomes read-only for users other than the second one.
    LockForOthers(birthdays, ben);
    const uint64_t id = AddEvent({.name = u"Party", .date = March(4), .category = birthdays});
    ASSERT_TRUE(db().Login(ann));
    Run([&](TFormEditEvent& e) { return e.EditEvent(false, id); }, [](TForm& f) {
        auto& e = dynamic_cast<TFormEditEvent&>(f);
        vcl::hooks::DrainMessages();
        EXPECT_TRUE(e.FrameAccessRestrictions1->Locked());
        EXPECT_FALSE(e.FrameAccessRestrictions1->BtOk->Enabled());
        f.SetModalResult(vcl::mrCancel);
    });
    // A new entry in that category: OK stays disabled while it is chosen.
    Run([&](TFormEditEvent& e) { return e.AddEventLike(false, 0, March(5).ToDateTime(), birthdays, 0, 0, 0); },
        [](TForm& f) {
            auto& e = dynamic_cast<TFormEditEvent&>(f);
            vcl::hooks::DrainMessages();
            EXPECT_FALSE(e.FrameAccessRestrictions1->Locked());
            EXPECT_FALSE(e.FrameAccessRestrictions1->BtOk->Enabled());
            f.SetModalResult(vcl::mrCancel);
        });
}

TEST_F(Editor, AReadOnlyCategoryChosenJustBeforeOkIsNotStored)
{
    const uint64_t ann = AddUser(u"Ann");
    const uint64_t ben = AddUser(u"Ben");
    LockForOthers(birthdays, ben);
    const uint64_t id = AddEvent({.name = u"Party", .date = March(4)});
    ASSERT_TRUE(db().Login(ann));
    const auto before = Snapshot();
    // One message answer is queued for each of the two refused runs below.
    vcl::hooks::AnswerMessage(vcl::mrOk);
    vcl::hooks::AnswerMessage(vcl::mrOk);
    // The category is chosen and OK pressed before the posted refresh switches OK off.
    const auto chooseAndOk = [&](TForm& f) {
        auto& e = dynamic_cast<TFormEditEvent&>(f);
        vcl::hooks::DrainMessages();
        // The entry's tags are copied and only the category replaced, so the other classifications
        // stay as loaded.
        kelbo::TTaggedEntry tags = e.Event().tags;
        tags.categoryId = birthdays;
        e.FrameCategorySelector1->SetSelection(tags);
        f.SetModalResult(vcl::mrOk);
    };
    EXPECT_EQ(Run([&](TFormEditEvent& e) { return e.EditEvent(false, id); }, chooseAndOk), 0u);
    // The category is checked again at OK, for an edit and for a new entry alike, so both return 0
    // and store nothing.
    EXPECT_EQ(Run([&](TFormEditEvent& e) { return e.AddEvent(false, March(5).ToDateTime()); }, chooseAndOk), 0u);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone) << "no step left behind";
    ASSERT_FALSE(vcl::hooks::ShownMessages().empty());
    EXPECT_NE(vcl::hooks::ShownMessages().back().Text.find(u"could not be stored"), std::u16string::npos);
}

TEST_F(Editor, CopiesStartWithoutRecurrenceAndWithTextsOfTheirOwn)
{
    const uint64_t series = AddScheduled({.name = u"Yoga", .task = 1, .category = birthdays, .comment = u"Mat"},
                                         March(18), 7);
    const kelbo::TScheduledEvent source = StoredScheduled(series);
    // Copying a series yields an event dated on the given day, with the source's name and category
    // and with Not set as its schedule, no series id and a name text of its own.
    const uint64_t copy = Run(
        [&](TFormEditEvent& e) { return e.AddEventLike(true, series, March(20).ToDateTime(), 0, 0, 0, 0); },
        Ok([&](TFormEditEvent& e) {
            EXPECT_EQ(e.FrameSchedule1->Kind(), kelbo::srNotSet);
            EXPECT_EQ(e.EdName->Text(), u"Yoga");
            EXPECT_EQ(e.Event().scheduledId, 0u);
        }));
    ASSERT_NE(copy, 0u);
    ASSERT_NE(Entry(copy), nullptr);
    EXPECT_EQ(Entry(copy)->ClassCode(), kelbo::kEventCode);
    const kelbo::TEvent stored = Stored(copy);
    EXPECT_EQ(stored.name, u"Yoga");
    EXPECT_EQ(stored.tags.categoryId, birthdays);
    EXPECT_EQ(stored.date.value, March(20).value);
    EXPECT_NE(stored.nameId, source.nameId);
    EXPECT_EQ(StoredScheduled(series).rule, source.rule) << "the source is unchanged";
    EXPECT_EQ(StoredScheduled(series).name, u"Yoga");

    // A copy of an event gets an id of its own; a copy of a payee group that payee.
    const uint64_t again = Run(
        [&](TFormEditEvent& e) { return e.AddEventLike(false, copy, March(21).ToDateTime(), 0, 0, 0, 0); }, Ok());
    EXPECT_NE(again, copy);
    EXPECT_EQ(Stored(again).name, u"Yoga");
    EXPECT_NE(Stored(again).nameId, stored.nameId);
    // The payee given to AddEventLike is the new entry's only classification; the category and
    // project stay 0.
    const uint64_t grouped = Run(
        [&](TFormEditEvent& e) { return e.AddEventLike(false, 0, March(21).ToDateTime(), 0, 0, shop, 0); }, Ok());
    EXPECT_EQ(Stored(grouped).tags.payeeId, shop);
    EXPECT_EQ(Stored(grouped).tags.categoryId + Stored(grouped).tags.projectId, 0u);
}

TEST_F(Editor, SizeAndSidePanel)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // A fresh settings file: 646 wide, 366 high, the side panel hidden.
    Run([&](TFormEditEvent& e) { return e.AddEvent(false, March(9).ToDateTime()); }, [](TForm& f) {
        auto& e = dynamic_cast<TFormEditEvent&>(f);
        EXPECT_EQ(f.Width(), TFormEditEvent::kMinWidth);
        EXPECT_EQ(f.Height(), TFormEditEvent::kMinHeight);
        EXPECT_FALSE(e.AdvancedShown());
        EXPECT_FALSE(e.AdvancedSettingsPanel->Visible());
        EXPECT_EQ(e.AdvancedSettingsPanel->Width(), 300);
        EXPECT_FALSE(e.CategoriesPanel->Collapsed());
        EXPECT_TRUE(e.SchedulePanel->Collapsed());
        f.SetModalResult(vcl::mrCancel);
    });
    // Closed from the Scheduler with the panel shown: shown next time outside it too.
    Run([&](TFormEditEvent& e) { return e.AddEvent(true, March(9).ToDateTime()); }, Cancel());
    EXPECT_EQ(settings.ReadInteger(u"EventForm", u"RightPanelVisible", -1), 1);
    // A stored width of 5000 is cut to the screen's width, and the panel is shown outside the
    // Scheduler too.
    settings.WriteInteger(u"EventForm", kKeyWindowWidth, 5000);
    Run([&](TFormEditEvent& e) { return e.AddEvent(false, March(9).ToDateTime()); }, [](TForm& f) {
        auto& e = dynamic_cast<TFormEditEvent&>(f);
        EXPECT_TRUE(e.AdvancedShown());
        EXPECT_EQ(f.Width(), vcl::Screen->Width());
        // The Advanced settings button hides the panel again.
        e.BtExSettings->Click();
        EXPECT_FALSE(e.AdvancedSettingsPanel->Visible());
        f.SetModalResult(vcl::mrCancel);
    });
    // Hiding the panel and cancelling stores RightPanelVisible 0.
    EXPECT_EQ(settings.ReadInteger(u"EventForm", u"RightPanelVisible", -1), 0);
}

TEST_F(Editor, PicturesOfATaskAndEveryRecurrenceType)
{
    const uint64_t id = AddEvent({.name = u"Dentist", .date = March(6), .task = 1, .category = doctor,
                                  .payee = shop, .tags = {tagA}, .comment = u"Bring the card"});
    // The task is drawn at 900 by 560 with its side panel opened, and the picture is written under
    // PicturePath.
    Run([&](TFormEditEvent& e) { return e.EditEvent(false, id); }, [&](TForm& f) {
        vcl::hooks::DrainMessages();
        f.SetBounds(0, 0, 900, 560);
        auto& e = dynamic_cast<TFormEditEvent&>(f);
        e.BtExSettingsClick();
        vcl::hooks::DrainMessages();
        EXPECT_TRUE(vcl::hooks::RenderToPng(f, PicturePath("event-editor-task.png")));
        f.SetModalResult(vcl::mrCancel);
    });
    const char* names[] = {"not-set", "weekly", "monthly", "regular"};
    // Each of the four types is drawn at 900 by 640 in a new Scheduler entry switched to an event,
    // with the type's name in the file name.
    for (int type = 0; type < 4; ++type)
        Run([&](TFormEditEvent& e) { return e.AddEvent(true, March(9).ToDateTime()); }, [&](TForm& f) {
            vcl::hooks::DrainMessages();
            f.SetBounds(0, 0, 900, 640);
            auto& e = dynamic_cast<TFormEditEvent&>(f);
            e.BtEvent->Click();
            ChooseType(e, type);
            EXPECT_TRUE(vcl::hooks::RenderToPng(f, PicturePath(std::string("event-editor-") + names[type] + ".png")));
            f.SetModalResult(vcl::mrCancel);
        });
}

// ---- Attached files -----------------------------------------------------------------------------

TEST_F(Editor, StoredFilesTextsRoundTripThroughTheFilesSection)
{
    dir.Write("receipt.pdf", "%PDF");
    // The places give what stored paths are relative to. A leading "." in a stored text is the
    // database's folder: ".receipt.pdf;" lists as receipt.pdf in dir.
    const TAttachedFilesPlaces places = AttachedFilesPlaces(db().FileName());
    // A path below the program's mount point keeps the ":" form while the program
    // runs from a mounted drive; from the root file system it is a plain full path.
    const std::u16string onDrive = places.programMount + u"/Docs/a.pdf";
    const std::u16string onDriveSaved = places.programMount.empty() ? u"/Docs/a.pdf;" : u":/Docs/a.pdf;";
    const std::u16string receipt = InDir("receipt.pdf");
    struct Case {
        const char* what;
        bool recurring;
        std::u16string stored;              // the entry's text before
        std::vector<std::u16string> listed; // the full paths the section lists
        std::u16string saved;               // the text after OK with nothing changed
    };
    // In the third case the saved text drops the empty item between the doubled ";" and ends each
    // path with ";". The Windows-written form lists as the same path as the ":" form and is saved
    // like it.
    const Case cases[] = {
        {"no files", false, u"", {}, u""},
        {"one in the database folder", false, u".receipt.pdf;", {receipt}, u".receipt.pdf;"},
        {"two, one separator doubled and the last one missing", false, u".receipt.pdf;;/elsewhere/old.txt",
         {receipt, u"/elsewhere/old.txt"}, u".receipt.pdf;/elsewhere/old.txt;"},
        {"below the program's mount point", false, u":/Docs/a.pdf;", {onDrive}, onDriveSaved},
        {"below the program's drive, written on Windows", false, u"::\\Docs\\a.pdf;", {onDrive}, onDriveSaved},
        {"a recurring event's two", true, u".receipt.pdf;/elsewhere/old.txt;", {receipt, u"/elsewhere/old.txt"},
         u".receipt.pdf;/elsewhere/old.txt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t id = c.recurring ? AddScheduled({.name = u"Yoga", .files = c.stored}, March(18))
                                        : AddEvent({.name = u"Dentist", .date = March(6), .files = c.stored});
        const uint64_t result = Run([&](TFormEditEvent& e) { return e.EditEvent(c.recurring, id); },
                                    Ok([&](TFormEditEvent& e) {
                                        EXPECT_TRUE(e.FilesPanel->Visible());
                                        // The caption counts the listed files, as in "Files (2)".
                                        EXPECT_EQ(e.FilesPanel->Caption(),
                                                  u"Files (" + rtl::IntToText(int(c.listed.size())) + u")");
                                        std::vector<std::u16string> listed;
                                        for (const TFrameFileSelector::FileInfo& f : e.FrameFileSelector1->Files)
                                            listed.push_back(f.FullPath);
                                        EXPECT_EQ(listed, c.listed);
                                    }));
        // OK with nothing changed returns the entry's own id, and the files text is saved in its
        // normal form.
        EXPECT_EQ(result, id);
        EXPECT_EQ(StoredFiles(id), c.saved);
    }

    // A copy takes the source's files into a text of its own.
    const uint64_t series = AddScheduled({.name = u"Yoga", .files = u".receipt.pdf;"}, March(18));
    // The copy takes the series' files into a text of its own, with a filesId different from the
    // source's.
    const uint64_t copy = Run(
        [&](TFormEditEvent& e) { return e.AddEventLike(true, series, March(20).ToDateTime(), 0, 0, 0, 0); }, Ok());
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(StoredFiles(copy), u".receipt.pdf;");
    EXPECT_NE(Stored(copy).filesId, StoredScheduled(series).filesId);
}

TEST_F(Editor, FilesChangedInTheEditorAreStoredAndUndoneWithTheEntry)
{
    dir.Write("receipt.pdf", "%PDF");
    dir.Write("scan.png", "png");
    dir.Write("Scans/r2.pdf", "%PDF");
    const std::u16string kept = u".receipt.pdf;/elsewhere/old.txt;";
    // New files in the database's folder, subfolders included, are stored relative to it and added
    // after the kept paths.
    const std::u16string added = u".scan.png;.Scans/r2.pdf;";
    const uint64_t event = AddEvent({.name = u"Dentist", .date = March(6), .files = kept});
    const uint64_t series = AddScheduled({.name = u"Yoga", .files = kept}, March(18));
    struct Case {
        const char* what;
        std::function<uint64_t(TFormEditEvent&)> operation;
        uint32_t undoKind;
        int filesBefore;
        std::u16string saved;
    };
    const double day = March(9).ToDateTime();
    const Case cases[] = {
        {"an event", [&](TFormEditEvent& e) { return e.EditEvent(false, event); }, kelbo::ukEdit, 2, kept + added},
        {"a recurring event", [&](TFormEditEvent& e) { return e.EditEvent(true, series); }, kelbo::ukEdit, 2,
         kept + added},
        {"a copy", [&](TFormEditEvent& e) { return e.AddEventLike(false, event, day, 0, 0, 0, 0); }, kelbo::ukAdd,
         2, kept + added},
        {"a new event", [&](TFormEditEvent& e) { return e.AddEvent(false, day); }, kelbo::ukAdd, 0, added},
        {"a new entry of the Scheduler", [&](TFormEditEvent& e) { return e.AddEvent(true, day); }, kelbo::ukAdd, 0,
         added},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().ClearUndoHistory();
        const auto before = Snapshot();
        const uint64_t id = Run(c.operation, Ok([&](TFormEditEvent& e) {
            EXPECT_TRUE(e.FilesPanel->Collapsed()) << "the section opens collapsed";
            // Expanding the files section leaves the categories and schedule sections collapsed.
            e.FilesPanel->Expand();
            EXPECT_TRUE(e.CategoriesPanel->Collapsed());
            EXPECT_TRUE(e.SchedulePanel->Collapsed());
            // The section's height is 71 plus 40 per listed file. With two files before, it goes
            // from 151 to 231 once the two new ones are added.
            EXPECT_EQ(e.FilesPanel->ClientHeight(), 40 * c.filesBefore + 71);
            for (const char* name : {"scan.png", "Scans/r2.pdf"}) {
                // The queued path is what the next file dialog returns, and the Add button opens
                // that dialog.
                vcl::hooks::AnswerFileDialog(InDir(name));
                e.FrameFileSelector1->BtAdd->Click();
                vcl::hooks::DrainMessages();
            }
            // The caption and the height follow every change of the list.
            EXPECT_EQ(e.FilesPanel->Caption(), u"Files (" + rtl::IntToText(c.filesBefore + 2) + u")");
            EXPECT_EQ(e.FilesPanel->ClientHeight(), 40 * (c.filesBefore + 2) + 71);
        }));
        ASSERT_NE(id, 0u);
        EXPECT_EQ(StoredFiles(id), c.saved);
        // One undo step holds the entry and its files text; undoing it restores the snapshot.
        EXPECT_EQ(db().CanUndo(), c.undoKind) << "one step for the entry and its files";
        db().Undo();
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(Editor, CancelLeavesTheStoredFilesAlone)
{
    dir.Write("scan.png", "png");
    const uint64_t id = AddEvent({.name = u"Dentist", .date = March(6), .files = u"/elsewhere/old.txt;"});
    db().ClearUndoHistory();
    const auto before = Snapshot();
    EXPECT_EQ(Run([&](TFormEditEvent& e) { return e.EditEvent(false, id); },
                  [&](TForm& f) {
                      auto& e = dynamic_cast<TFormEditEvent&>(f);
                      vcl::hooks::DrainMessages();
                      // The only stored file is removed and scan.png added. The Cancel button of
                      // the access frame then closes the editor, which returns 0, stores nothing
                      // and opens no step.
                      e.FrameFileSelector1->FilesList->SetSelected(0, true);
                      e.FrameFileSelector1->BtDel->Click();
                      vcl::hooks::AnswerFileDialog(InDir("scan.png"));
                      e.FrameFileSelector1->BtAdd->Click();
                      vcl::hooks::DrainMessages();
                      ASSERT_EQ(e.FrameFileSelector1->GetFileList(), u".scan.png;");
                      e.FrameAccessRestrictions1->BtCancel->Click();
                  }),
              0u);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db().CanUndo(), kelbo::ukNone);
}

TEST_F(Editor, APathWithASemicolonIsRefusedAndTheRestIsStored)
{
    dir.Write("odd;name.pdf", "x");
    dir.Write("a.pdf", "x");
    const uint64_t id = AddEvent({.name = u"Dentist", .date = March(6), .files = u"/elsewhere/old.txt;"});
    Run([&](TFormEditEvent& e) { return e.EditEvent(false, id); }, Ok([&](TFormEditEvent& e) {
            vcl::hooks::AnswerFileDialog(InDir("odd;name.pdf"));
            // The path with ";" is refused with a message that names it. The list keeps its one
            // file, and the caption stays "Files (1)".
            vcl::hooks::AnswerMessage(vcl::mrOk);
            e.FrameFileSelector1->BtAdd->Click();
            vcl::hooks::DrainMessages();
            ASSERT_EQ(vcl::hooks::ShownMessages().size(), 1u);
            EXPECT_NE(vcl::hooks::ShownMessages()[0].Text.find(u"odd;name.pdf"), std::u16string::npos);
            EXPECT_EQ(e.FrameFileSelector1->FileCount(), 1);
            EXPECT_EQ(e.FilesPanel->Caption(), u"Files (1)");
            vcl::hooks::AnswerFileDialog(InDir("a.pdf"));
            e.FrameFileSelector1->BtAdd->Click();
        }));
    EXPECT_EQ(StoredFiles(id), u"/elsewhere/old.txt;.a.pdf;") << "neither half of the refused path is stored";
}

TEST_F(Editor, PictureOfTheFilesSection)
{
    dir.Write("receipt.pdf", "%PDF");
    dir.Write("Scans/x-ray.png", "png");
    // The third path names a file not written here; it is still listed and counted, so the caption
    // reads "Files (3)".
    const uint64_t id = AddEvent({.name = u"Dentist", .date = March(6), .task = 1, .category = doctor,
                                  .comment = u"Bring the card",
                                  .files = u".receipt.pdf;.Scans/x-ray.png;/elsewhere/old letter.odt;"});
    Run([&](TFormEditEvent& e) { return e.EditEvent(false, id); }, [&](TForm& f) {
        vcl::hooks::DrainMessages();
        f.SetBounds(0, 0, 900, 560);
        auto& e = dynamic_cast<TFormEditEvent&>(f);
        e.BtExSettingsClick();
        e.FilesPanel->Expand();
        vcl::hooks::DrainMessages();
        EXPECT_EQ(e.FilesPanel->Caption(), u"Files (3)");
        EXPECT_TRUE(vcl::hooks::RenderToPng(f, PicturePath("event-editor-files.png")));
        f.SetModalResult(vcl::mrCancel);
    });
}

} // namespace
