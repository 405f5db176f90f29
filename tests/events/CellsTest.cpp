// The cells of the events list, its column captions, the header's layout and sort state
// per database, the width of its buttons panel, and printing.
#include "tests/events/EventsFixture.h"

#include "listview/ColumnsForm.h"
#include "platform/vcl/Printers.h"

using namespace events_test;

namespace {

class Cells : public EventsTest {};

TEST_F(Cells, EveryColumnOfATaskAndAnEvent)
{
    const uint64_t carol = AddUser(u"Carol");
    Ev task{.name = u"Renew passport", .date = March(14), .task = 1, .status = kelbo::esCompleted,
            .priority = kelbo::epVeryHigh, .category = doctor, .member = bob, .payee = shop, .project = trip,
            .tags = {tagA, tagB}, .comment = u"Bring photos", .files = u"/docs/form.pdf"};
    const uint64_t id = AddEvent(task);
    {
        // The task is read back, its access set and written again in an edit undo step. The two
        // flags set here show as the Hidden and ReadOnly pictures of the Access cell, and the
        // owner shows as that user's name in the Owner cell.
        kelbo::TEvent e = Stored(id);
        e.SetAccess(1, 1, carol);
        db().BeginUndoStep(kelbo::ukEdit);
        db().UpdateEvent(e);
    }
    // No category has the id 999999, so this entry checks that an unknown category gives an empty
    // Category cell rather than a chip or a failure.
    const uint64_t event = AddEvent({.name = u"Picnic", .date = March(15), .category = 999999});
    Bind();
    // Comment and the last four columns are hidden by default; showing them all lets every
    // column's cell be read below.
    ShowAllColumns();
    list->SetContent(false, false);
    Fill();
    vt::PVirtualNode n = EntryNode(id);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(Text(n, C::Name), u"Renew passport");
    EXPECT_EQ(Text(n, C::Comment), u"Bring photos");
    // The Date cell keeps the day's number as an integer and shows it formatted: March(14) reads
    // "14.03.2024".
    EXPECT_EQ(Cell(n, C::Date)->kind, ckInteger);
    EXPECT_EQ(Cell(n, C::Date)->intValue, March(14).value);
    EXPECT_EQ(Text(n, C::Date), u"14.03.2024");
    EXPECT_EQ(Text(n, C::Status), u"Completed");
    // The status value is also the picture's index: Completed is 2 and shows picture 2 of the
    // status icons.
    EXPECT_EQ(Cell(n, C::Status)->intValue, 2);
    EXPECT_EQ(Cell(n, C::Status)->imageIndexes, std::vector<int32_t>{2});
    EXPECT_EQ(Cell(n, C::Status)->imageList, list->StatusIcons);
    EXPECT_EQ(Text(n, C::Priority), u"Very hi");
    EXPECT_EQ(Cell(n, C::Priority)->imageList, list->PriorityIcons);
    // Category and Owner give one chip each, and Tags one chip per tag: two here, for tagA and
    // tagB.
    EXPECT_EQ(Cell(n, C::Category)->chips.size(), 1u);
    EXPECT_EQ(Text(n, C::Category), u"Doctor");
    EXPECT_EQ(Text(n, C::FamilyMember), u"Bob");
    EXPECT_EQ(Text(n, C::Payee), u"Corner shop");
    EXPECT_EQ(Text(n, C::Project), u"Trip");
    EXPECT_EQ(Cell(n, C::Tags)->chips.size(), 2u);
    EXPECT_EQ(Cell(n, C::Files)->imageIndexes, std::vector<int32_t>{EventIcon::Files});
    // With both access flags set, the Access cell lists Hidden before ReadOnly.
    EXPECT_EQ(Cell(n, C::Access)->imageIndexes, (std::vector<int32_t>{EventIcon::Hidden, EventIcon::ReadOnly}));
    EXPECT_EQ(Text(n, C::Owner), u"Carol");
    EXPECT_EQ(Cell(n, C::Owner)->chips.size(), 1u);

    // An event: no status or priority; a missing category gives no chip; the owner 0
    // (no user of that id) reads "Administrator"; no files, no access pictures.
    vt::PVirtualNode e = EntryNode(event);
    EXPECT_EQ(Text(e, C::Status), u"");
    EXPECT_TRUE(Cell(e, C::Status)->imageIndexes.empty());
    EXPECT_TRUE(Cell(e, C::Priority)->imageIndexes.empty());
    EXPECT_TRUE(Cell(e, C::Category)->chips.empty());
    EXPECT_EQ(Text(e, C::Owner), u"Administrator");
    EXPECT_TRUE(Cell(e, C::Files)->imageIndexes.empty());
    EXPECT_TRUE(Cell(e, C::Access)->imageIndexes.empty());
}

// Status and priority past the named values keep their raw number in the cell, and the status
// keeps it as the picture index even at 255, but get no text. In-range pairs get their captions,
// so 0,0 reads "Failed" and "Very low", and 1,3 reads "In progress" and "Hi".
TEST_F(Cells, StatusAndPriorityOutOfRangeKeepPictureAndNumberWithoutText)
{
    struct Case {
        uint8_t status, priority;
        const char16_t* statusText;
        const char16_t* priorityText;
    };
    const Case cases[] = {
        {7, 255, u"", u""},
        {255, 5, u"", u""},
        {0, 0, u"Failed", u"Very low"},
        {1, 3, u"In progress", u"Hi"},
    };
    std::vector<uint64_t> ids;
    for (const Case& c : cases)
        ids.push_back(AddEvent({.name = u"Odd", .date = March(10), .task = 1, .status = c.status,
                                .priority = c.priority}));
    Bind();
    list->SetContent(false, false);
    Fill();
    for (size_t i = 0; i < ids.size(); ++i) {
        // The case's index names the failing row of cases in the test output.
        SCOPED_TRACE(i);
        vt::PVirtualNode n = EntryNode(ids[i]);
        EXPECT_EQ(Text(n, C::Status), cases[i].statusText);
        EXPECT_EQ(Cell(n, C::Status)->intValue, cases[i].status);
        EXPECT_EQ(Cell(n, C::Status)->imageIndexes, std::vector<int32_t>{cases[i].status});
        EXPECT_EQ(Text(n, C::Priority), cases[i].priorityText);
        EXPECT_EQ(Cell(n, C::Priority)->intValue, cases[i].priority);
    }
}

// Each known column id gets its caption. Any other id, above the range (13) or below it (-1),
// falls back to "Column #" followed by the id.
TEST_F(Cells, ColumnCaptions)
{
    Bind();
    const std::pair<int32_t, const char16_t*> captions[] = {
        {C::Name, u"Name"},       {C::Comment, u"Comment"}, {C::Date, u"Date"},
        {C::Status, u"Status"},   {C::Priority, u"Priority"}, {C::Category, u"Category"},
        {C::FamilyMember, u"Family member"}, {C::Payee, u"Payee"}, {C::Project, u"Project"},
        {C::Tags, u"Tags"},       {C::Files, u"Files"},     {C::Access, u"Access rights"},
        {C::Owner, u"Owner"},     {13, u"Column #13"},      {-1, u"Column #-1"},
    };
    for (const auto& [id, caption] : captions)
        EXPECT_EQ(list->ColumnCaption(id), caption) << id;
}

TEST_F(Cells, HeaderStateIsKeptPerDatabase)
{
    AddEvent({.name = u"Bravo", .date = March(2)});
    AddEvent({.name = u"Alpha", .date = March(3)});
    Bind();
    list->SetContent(false, false);
    Fill();
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // Default layout: Name and Date to Project shown, Comment and the last four hidden.
    std::vector<int32_t> shown;
    // A header column's Tag is its column id, so this collects the ids of the visible columns in
    // header order. 0 is Name and 2 to 8 run from Date to Project; Comment (1) is missing.
    for (int i = 0; i < Tree().Header().Columns().Count(); ++i)
        if (Tree().Header().Columns().Items(i)->Visible())
            shown.push_back(static_cast<int32_t>(Tree().Header().Columns().Items(i)->Tag()));
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7, 8}));
    // Bravo is added first and dated earlier, so Alpha coming first shows the default sort is by
    // name, not by insertion order or by date.
    EXPECT_EQ(Caption(Tree().GetFirst()), u"Alpha") << "ascending by name";

    // Clicking the sort column flips the direction; another column keeps it. Both are
    // stored in the layout section at each click.
    vt::TVTHeaderHitInfo hit;
    hit.Button = vcl::TMouseButton::mbLeft;
    // hit.Column is a header position; with the default layout, position 0 is Name.
    hit.Column = 0;
    Tree().OnHeaderClick(&Tree().Header(), hit);
    // The click on the current sort column flips it to descending, stored as SortOrder 0, and
    // Bravo now leads.
    EXPECT_EQ(settings.ReadInteger(Section(), u"SortOrder", -1), 0);
    EXPECT_EQ(Caption(Tree().GetFirst()), u"Bravo");
    hit.Column = 1; // Date
    Tree().OnHeaderClick(&Tree().Header(), hit);
    // Moving to Date keeps SortOrder 0; for dates that puts the latest entry, Alpha on March 3,
    // first.
    EXPECT_EQ(settings.ReadInteger(Section(), u"SortIndex", -1), C::Date);
    EXPECT_EQ(settings.ReadInteger(Section(), u"SortOrder", -1), 0);
    EXPECT_EQ(Caption(Tree().GetFirst()), u"Alpha") << "latest first";
    Tree().OnHeaderClick(&Tree().Header(), hit);
    Tree().OnHeaderClick(&Tree().Header(), hit);
    EXPECT_EQ(settings.ReadInteger(Section(), u"SortOrder", -1), 0) << "two clicks: back to the first direction";
    // No header column has position 99; the click must leave the stored state and the rows as they
    // are.
    hit.Column = 99;
    Tree().OnHeaderClick(&Tree().Header(), hit); // outside the header: nothing

    // A resize stores the width (the name column takes the rest of the width, so the
    // user resizes the others); a drag stores the order and asks for a refill.
    EXPECT_EQ(Tree().Header().Columns().Items(Tree().Header().AutoSizeColumn())->Tag(), C::Name);
    // Position 1 is Date, whose id is 2. The width is stored under ColumnWidth_2, so the keys go
    // by column id, not by position.
    Tree().Header().Columns().Items(1)->SetWidth(333);
    Tree().OnColumnResize(&Tree().Header(), 1);
    EXPECT_EQ(settings.ReadInteger(Section(), u"ColumnWidth_2", -1), 333);
    // Take clears what the host has recorded so far, so Refreshes below counts only the drag's
    // request.
    host->Take();
    // Date is dragged to position 0. ColumnsOrder_2 stores that new position under Date's id.
    Tree().Header().Columns().Items(1)->SetPosition(0);
    Tree().OnHeaderDragged(&Tree().Header(), 1, 1);
    EXPECT_EQ(settings.ReadInteger(Section(), u"ColumnsOrder_2", -1), 0);
    EXPECT_EQ(Refreshes(), 1);
    EXPECT_EQ(Tree().TotalCount(), 0u) << "cleared until the host refills";

    // Another database: its own layout at the next fill.
    const auto other = (dir / "other.kbf").u16string();
    // A new database is created, opened and logged into as user 0. Its section holds no stored
    // layout, so the next Fill puts Name back at position 0 with the default width of 150.
    ASSERT_EQ(db().CreateNew(other), drDone);
    ASSERT_EQ(db().Open(other), drDone);
    ASSERT_TRUE(db().Login(0));
    Fill();
    EXPECT_EQ(Tree().Header().Columns().Items(0)->Tag(), C::Name);
    EXPECT_EQ(Tree().Header().Columns().Items(0)->Width(), 150);
}

TEST_F(Cells, ColumnChooserFromARightClick)
{
    AddEvent({.name = u"Bravo", .date = March(2)});
    Bind();
    Fill();
    host->Take();
    // The queued answer runs when the chooser is shown modally. It checks that every EventColumn
    // is offered and then cancels.
    vcl::hooks::AnswerModal([](vcl::TForm& f) {
        auto& chooser = dynamic_cast<TFormColumns&>(f);
        EXPECT_EQ(chooser.ColumnsFrame1->Columns().size(), static_cast<size_t>(EventColumn::Count));
        f.SetModalResult(vcl::mrCancel);
    });
    vt::TVTHeaderHitInfo hit;
    hit.Button = vcl::TMouseButton::mbRight;
    hit.Column = 0;
    Tree().OnHeaderClick(&Tree().Header(), hit);
    EXPECT_EQ(Refreshes(), 0) << "cancelled: nothing to refill";
}

TEST_F(Cells, ButtonsPanelFitsItsCaptionsBetweenLimits)
{
    Bind();
    const std::pair<int, int> widths[] = {{10, 100}, {140, 140}, {400, 250}};
    // Localize sets the panel's width from categorizeWidth, kept between limits: 10 is raised to
    // 100, 140 stays 140, and 400 is cut to 250.
    for (const auto& [categorize, expected] : widths) {
        actions->categorizeWidth = categorize;
        list->Localize();
        EXPECT_EQ(list->ButtonsPanel->Width(), expected) << categorize;
    }
}

TEST_F(Cells, PrintsHeaderAndRows)
{
    AddEvent({.name = u"Dentist", .date = March(6), .task = 1, .category = doctor});
    AddEvent({.name = u"Concert", .date = March(7)});
    Bind();
    // With this content setting the printout carries the "Tasks" and "Events" rows that are looked
    // for below.
    list->SetContent(true, false);
    Fill();
    std::vector<vcl::TCanvasOp> ops;
    vcl::TPrinter* printer = vcl::Printer();
    printer->SetTitle(u"Events");
    ASSERT_TRUE(printer->BeginDoc());
    // The recorder collects every canvas operation drawn during Print. It is removed before
    // EndDoc, so only the list's own texts are checked.
    printer->Canvas().SetRecorder([&](const vcl::TCanvasOp& op) { ops.push_back(op); });
    int y = 40;
    // y is passed in and moved down by Print as it draws; its final value is checked at the end.
    list->Print(y, 40);
    printer->Canvas().SetRecorder(nullptr);
    printer->EndDoc();
    std::vector<std::u16string> texts;
    for (const vcl::TCanvasOp& op : ops)
        if (!op.text.empty())
            texts.push_back(op.text);
    auto has = [&](const std::u16string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    for (const char16_t* t : {u"Name", u"Date", u"Status", u"Tasks", u"Events", u"Dentist", u"Concert"})
        EXPECT_TRUE(has(t)) << rtl::ToUtf8(t);
    EXPECT_FALSE(has(u"Comment")) << "a hidden column is not printed";
    EXPECT_GT(y, 40 + 4 * 40) << "the position ends below the rows";
}

} // namespace
