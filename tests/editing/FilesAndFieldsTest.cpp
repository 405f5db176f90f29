// Attached files: the stored text's short forms read and written, the frame's list,
// height, adding (a path with ";" refused), removing and opening (one argument to the
// launcher; programs and launchers only after the user agrees). The extra fields'
// names: the dialog writes all three on OK outside the undo history, nothing on
// Cancel, and the editor reads them again either way. Pictures of both.
#include "editing/CustomFields.h"
#include "editing/FileSelector.h"
#include "editing/TransactionForm.h"
#include "platform/rtl/Utf.h"
#include "shell/WindowMessages.h"
#include "tests/editing/EditingFixture.h"
#include "tests/support/Waits.h"

#include <fstream>
#include <sys/stat.h>

using namespace vcl;
using kelbo::ADate;

namespace {

// ---- The stored text -------------------------------------------------------------------------

TEST(AttachedFilesCodec, ShortFormsWrittenAndRead)
{
    // Each pair holds the database folder, with its trailing separator, and the folder the
    // program's file system is mounted on. An empty field turns off its short form: "." needs the
    // first and ":" needs the second, as the root and noDatabase cases show.
    const TAttachedFilesPlaces usb{u"/media/ann/USB/Money/", u"/media/ann/USB"};
    const TAttachedFilesPlaces home{u"/home/ann/Money/", u"/media/ann/USB"};
    const TAttachedFilesPlaces root{u"/home/ann/Money/", u""};
    const TAttachedFilesPlaces noDatabase{u"", u""};
    struct Case {
        const char* what;
        TAttachedFilesPlaces places;
        std::u16string path, stored;
    };
    // Each case is checked both ways. For example, with home, "/home/ann/Money/Scans/r1.pdf" loses
    // the database folder "/home/ann/Money/" and gains the mark ".", giving ".Scans/r1.pdf".
    const Case cases[] = {
        {"inside the database folder", home, u"/home/ann/Money/Scans/r1.pdf", u".Scans/r1.pdf"},
        {"on the program's file system", home, u"/media/ann/USB/Docs/a.pdf", u":/Docs/a.pdf"},
        {"the database folder wins on the program's file system", usb, u"/media/ann/USB/Money/x.pdf", u".x.pdf"},
        {"elsewhere", home, u"/srv/shared/b.pdf", u"/srv/shared/b.pdf"},
        {"letter case counts", home, u"/Home/ann/Money/c.pdf", u"/Home/ann/Money/c.pdf"},
        {"a folder that only begins like the mount point", home, u"/media/ann/USB2/d.pdf", u"/media/ann/USB2/d.pdf"},
        {"no ':' form when the program runs from the root", root, u"/media/ann/USB/Docs/a.pdf",
         u"/media/ann/USB/Docs/a.pdf"},
        {"no '.' form without a database file", noDatabase, u"/home/ann/Money/e.pdf", u"/home/ann/Money/e.pdf"},
    };
    // Shorten then Expand must give back the exact path, so these stored forms lose nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AttachedFilesText::Shorten(c.path, c.places), c.stored);
        EXPECT_EQ(AttachedFilesText::Expand(c.stored, c.places), c.path);
    }

    // These are checked one way only: stored forms written with backslashes expand to forward
    // slashes, so Shorten would not give them back.
    struct Read {
        const char* what;
        TAttachedFilesPlaces places;
        std::u16string stored, path;
    };
    // "::\\Docs\\a.txt" drops the ":" mark and becomes "/media/ann/USB" plus ":\\Docs\\a.txt" with
    // its drive colon removed and its separators turned. With root's empty mount point,
    // ":/Docs/a.pdf" keeps only the rest, "/Docs/a.pdf".
    const Read reads[] = {
        {"written on Windows", home, u".Scans\\r1.pdf", u"/home/ann/Money/Scans/r1.pdf"},
        {"with a separator after the mark", home, u".\\docs\\r.pdf", u"/home/ann/Money/docs/r.pdf"},
        {"the Windows form of the program's drive", home, u"::\\Docs\\a.txt", u"/media/ann/USB/Docs/a.txt"},
        {"the program's file system is the root in this run", root, u":/Docs/a.pdf", u"/Docs/a.pdf"},
        {"a moved database reads its files from its new folder", usb, u".x.pdf", u"/media/ann/USB/Money/x.pdf"},
        {"no database file: the bare rest", noDatabase, u".x.pdf", u"x.pdf"},
        {"another system's path stays", home, u"C:\\gone\\old.txt", u"C:/gone/old.txt"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(AttachedFilesText::Expand(r.stored, r.places), r.path);
    }
}

// Read splits on ';', drops empty pieces and expands each one. Write drops empty paths, shortens
// the others and ends each with ';'.
TEST(AttachedFilesCodec, ListsAndSeparators)
{
    const TAttachedFilesPlaces places{u"/db/", u""};
    using Paths = std::vector<std::u16string>;
    // An empty text reads as no files, not as one empty path.
    EXPECT_EQ(AttachedFilesText::Read(u"", places), Paths{});
    EXPECT_EQ(AttachedFilesText::Read(u"/a;;/b", places), (Paths{u"/a", u"/b"}));
    EXPECT_EQ(AttachedFilesText::Read(u"/a;/b;", places), (Paths{u"/a", u"/b"}));
    EXPECT_EQ(AttachedFilesText::Read(u";;;", places), Paths{});
    EXPECT_EQ(AttachedFilesText::Read(u".r.pdf;/x", places), (Paths{u"/db/r.pdf", u"/x"}));
    EXPECT_EQ(AttachedFilesText::Write({u"/a", u"/b"}, places), u"/a;/b;");
    // The empty path is dropped and "/db/r.pdf" is written in its "." form.
    EXPECT_EQ(AttachedFilesText::Write({u"", u"/db/r.pdf"}, places), u".r.pdf;");
    EXPECT_EQ(AttachedFilesText::Write({}, places), u"");
    // A path with ";" would come back as two broken paths: it is not storable.
    EXPECT_FALSE(AttachedFilesText::Storable(u"/home/ann/a;b.pdf"));
    EXPECT_FALSE(AttachedFilesText::Storable(u""));
    EXPECT_TRUE(AttachedFilesText::Storable(u"/home/ann/a b.pdf"));
    // "/x/a;b.pdf" is written as "/x/a;b.pdf;" and read back as "/x/a" and "b.pdf". The second
    // piece has no mark, so it stays the bare rest.
    EXPECT_EQ(AttachedFilesText::Read(AttachedFilesText::Write({u"/x/a;b.pdf"}, places), places),
              (Paths{u"/x/a", u"b.pdf"}))
        << "why such a path is refused when it is added";
}

TEST(AttachedFilesCodec, IconsByKind)
{
    struct Case {
        std::u16string name;
        int icon;
    };
    // The icon follows the extension whatever its letter case ("JPG" gives 2), a Windows path
    // still finds its extension, and a name without one gets 1.
    for (const Case& c : {Case{u"/a/scan.JPG", 2}, Case{u"/a/r.pdf", 3}, Case{u"/a/t.ods", 4}, Case{u"/a/l.docx", 5},
                          Case{u"/a/b.tar", 6}, Case{u"/a/noext", 1}, Case{u"C:\\x\\y.png", 2}})
        EXPECT_EQ(AttachedFileIcon(c.name), c.icon) << std::string(c.name.begin(), c.name.end());
}

// ---- The frame -----------------------------------------------------------------------------------

class FileSelectorTest : public editing_test::EditingTest {
protected:
    // Created in SetUp as a child of host, filling it.
    TFrameFileSelector* frame = nullptr;
    std::string record; // the launcher's record of its arguments

    void SetUp() override
    {
        EditingTest::SetUp();
        // The host gets its size before the frame is aligned to its client area.
        host->SetBounds(0, 0, 380, 320);
        frame = new TFrameFileSelector(host);
        frame->SetParent(host);
        frame->SetAlign(TAlign::alClient);
        // The frame is tied to the host's window, so its posted messages land in the host's
        // record, which tests count later.
        frame->Init(host->Handle());
        // Clears what Init recorded, so later counts start at zero.
        host->Take();
        // A launcher that appends its argument count and its first argument to a file.
        record = (dir / "launched.txt").string();
        // "$1" is quoted and the record is appended to, so a path with spaces arrives whole and
        // each launch adds its own line.
        dir.Write("launcher", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record + "'\n");
        ::chmod((dir / "launcher").c_str(), 0700);
        // The frame opens files through this script in place of the desktop's opener.
        frame->Launcher = (dir / "launcher").string();
    }
    // The UTF-16 full path of a file in the test's folder.
    std::u16string Path(const std::string& name) const { return (dir / name).u16string(); }
    // The launcher's lines once it wrote `count` of them (it runs by itself).
    std::vector<std::string> Launched(size_t count) const
    {
        // The whole file is read again on each poll, because the launcher writes to it at its own
        // pace.
        std::vector<std::string> lines;
        testing_support::PumpUntil([] {}, [&] {
            lines.clear();
            std::ifstream in(record);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            // PumpUntil may stop before `count` lines exist; callers check the size of what is
            // returned.
            return lines.size() >= count;
        });
        return lines;
    }
};

TEST_F(FileSelectorTest, ListHeightAndTheStoredText)
{
    // No file: the grey hint instead of the list.
    frame->SetFileList(u"");
    // 71 is the frame's height with no row; each row adds 40.
    EXPECT_EQ(frame->FileCount(), 0);
    EXPECT_TRUE(frame->LbFiles->Visible());
    EXPECT_FALSE(frame->FilesList->Visible());
    EXPECT_EQ(frame->LbFiles->Caption(), u"Click + to add file");
    EXPECT_EQ(frame->GetContentHeight(), 71);
    EXPECT_EQ(frame->GetFileList(), u"");

    dir.Write("Scans/r1.pdf", "%PDF");
    dir.Write("photo.png", "png");
    // The text holds an empty piece, a missing file, and a full path inside the database folder.
    frame->SetFileList(u".Scans/r1.pdf;;/nowhere/gone.txt;" + Path("photo.png") + u";");
    // Three rows: the empty piece between ";;" is dropped.
    ASSERT_EQ(frame->FileCount(), 3);
    EXPECT_EQ(frame->GetContentHeight(), 40 * 3 + 71);
    EXPECT_TRUE(frame->FilesList->Visible());
    EXPECT_FALSE(frame->LbFiles->Visible());
    const auto& f = frame->Files;
    EXPECT_EQ(f[0].FullPath, Path("Scans/r1.pdf"));
    EXPECT_EQ(f[0].FileName, u"r1.pdf");
    // The folder keeps its trailing separator.
    EXPECT_EQ(f[0].Folder, Path("Scans/"));
    EXPECT_TRUE(f[0].Exists);
    EXPECT_EQ(f[0].IconIndex, 3);
    // A missing file is still listed, marked as absent.
    EXPECT_FALSE(f[1].Exists);
    EXPECT_EQ(f[2].IconIndex, 2);
    // Written back with the database folder's short form.
    EXPECT_EQ(frame->GetFileList(), u".Scans/r1.pdf;/nowhere/gone.txt;.photo.png;");
    // Two refresh messages were recorded since SetUp, during a test that set the list twice.
    EXPECT_EQ(Count(host->Take(), UM_REFRESH), 2);
    // Nothing selected: nothing to remove or open.
    EXPECT_FALSE(frame->BtDel->Enabled());
    EXPECT_FALSE(frame->BtOpenFolder->Enabled());

    // The picture shows three rows, with the hint hidden.
    EXPECT_TRUE(hooks::RenderToPng(*host, PicturePath("file-selector.png")));
}

TEST_F(FileSelectorTest, AddingRefusesAPathWithASemicolon)
{
    dir.Write("a.pdf", "x");
    dir.Write("odd;name.pdf", "x");
    // Each queued answer is used by the next Click: a.pdf is added, odd;name.pdf is refused with a
    // message answered OK, and the cancelled dialog adds nothing.
    hooks::AnswerFileDialog(Path("a.pdf"));
    frame->BtAdd->Click();
    hooks::AnswerFileDialog(Path("odd;name.pdf"));
    hooks::AnswerMessage(mrOk);
    frame->BtAdd->Click();
    hooks::CancelFileDialog();
    frame->BtAdd->Click();
    ASSERT_EQ(frame->FileCount(), 1);
    EXPECT_EQ(frame->Files[0].FileName, u"a.pdf");
    EXPECT_EQ(frame->GetFileList(), u".a.pdf;");
    // Only the refusal shows a message; cancelling the dialog shows none.
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    EXPECT_NE(hooks::ShownMessages()[0].Text.find(u"odd;name.pdf"), std::u16string::npos);
}

TEST_F(FileSelectorTest, RemovingTheSelectedRows)
{
    // Four rows; rows 0 and 2 are selected, so /a and /c go.
    frame->SetFileList(u"/a;/b;/c;/d;");
    frame->FilesList->SetSelected(0, true);
    frame->FilesList->SetSelected(2, true);
    // The buttons are worked out again from the selection set just above.
    frame->UpdateButtons();
    EXPECT_TRUE(frame->BtDel->Enabled());
    EXPECT_TRUE(frame->BtOpenFolder->Enabled());
    frame->BtDel->Click();
    EXPECT_EQ(frame->GetFileList(), u"/b;/d;");
    EXPECT_FALSE(frame->BtDel->Enabled()) << "nothing is selected after a refresh";
}

TEST_F(FileSelectorTest, OpeningHandsOnePathToTheLauncher)
{
    // A name with spaces, ';' and shell syntax. It is put into Files directly, because Add refuses
    // any ';'.
    dir.Write("my receipt; rm -rf $(x).pdf", "x");
    dir.Write("script.sh", "#!/bin/sh\n");
    ::chmod((dir / "script.sh").c_str(), 0755);
    dir.Write("tool.desktop", "[Desktop Entry]\n");
    const std::u16string odd = Path("my receipt; rm -rf $(x).pdf");
    // Fields in order: full path, file name, folder, icon index, exists.
    frame->Files.push_back({odd, u"my receipt; rm -rf $(x).pdf", dir.Text(), 1, true});
    frame->Files.push_back({Path("script.sh"), u"script.sh", dir.Text(), 1, true});
    // Shows the rows pushed into Files.
    frame->RefreshList();

    // A double click opens the current row: one argument, the whole path.
    frame->FilesList->SetItemIndex(0);
    frame->FilesListDblClick();
    std::vector<std::string> lines = Launched(1);
    ASSERT_EQ(lines.size(), 1u);
    // "1|" means a single argument: the path reached the launcher untouched by any shell
    // splitting.
    EXPECT_EQ(lines[0], "1|" + rtl::ToUtf8(odd));

    // A program runs only after the user agrees; No runs nothing.
    hooks::AnswerMessage(mrNo);
    frame->FilesList->SetItemIndex(1);
    frame->FilesListDblClick();
    hooks::AnswerMessage(mrNo);
    EXPECT_FALSE(frame->OpenPath(Path("tool.desktop")));
    ASSERT_EQ(hooks::ShownMessages().size(), 2u);
    // The first question's default button is No, so pressing Enter does not run the program.
    EXPECT_EQ(hooks::ShownMessages()[0].DefaultButton, mbNo);
    hooks::AnswerMessage(mrYes);
    // Yes lets tool.desktop through as the second launch.
    EXPECT_TRUE(frame->OpenPath(Path("tool.desktop")));
    // Launched programs run by themselves: the next one starts once this one wrote its
    // line, so the record keeps their order.
    ASSERT_EQ(Launched(2).size(), 2u);
    // The folder of the current row.
    frame->FilesList->SetSelected(0, true);
    // Hands over the row's Folder, the test folder, as one argument.
    frame->BtOpenFolderClick();
    lines = Launched(3);
    ASSERT_EQ(lines.size(), 3u) << "the refused program never reached the launcher";
    EXPECT_EQ(lines[1], "1|" + (dir / "tool.desktop").string());
    EXPECT_EQ(lines[2], "1|" + rtl::ToUtf8(dir.Text()));

    // A stored text that names no full path (from another program or a damaged
    // merge) is never handed over: the launcher would take it for an option or an
    // address.
    for (const std::u16string& bad : {std::u16string(u"--help"), std::u16string(u"https://example.org/x")}) {
        hooks::AnswerMessage(mrOk);
        EXPECT_FALSE(frame->OpenPath(bad));
    }
    // Five messages: two Nos, the Yes, and one refusal for each bad text.
    EXPECT_EQ(hooks::ShownMessages().size(), 5u);
    // The record still has three lines, so neither bad text reached the launcher.
    EXPECT_EQ(Launched(3).size(), 3u);
}

// ---- The extra fields' names ----------------------------------------------------------------------

class CustomFieldsTest : public editing_test::EditingTest {};

TEST_F(CustomFieldsTest, OkWritesTheChangedNamesOutsideTheUndoHistory)
{
    // Properties 0 to 2 hold the three names; 2 starts empty.
    db->SetStringProperty(0, u"Receipt");
    db->SetStringProperty(1, u"Checked");
    db->SetStringProperty(2, u"");
    // A step that can be redone, which the names must not end.
    const uint64_t account = Account(u"Wallet");
    db->Undo();
    ASSERT_EQ(db->CanRedo(), kelbo::ukAdd);
    const uint32_t step = db->UndoStepNumber();
    // The stamp of name 1 shows whether OK wrote an unchanged name.
    const uint64_t stamp1 = db->stringSlots[1].stamp;

    // The handler runs when the dialog starts its modal loop.
    hooks::AnswerModal([](TForm& f) {
        auto& dialog = dynamic_cast<TCustomFieldsForm&>(f);
        TCustomFieldsFrame& names = *dialog.CustomFieldsFrame1;
        // Named as the Tools menu's command and the editor's panel that open it (one text).
        EXPECT_EQ(dialog.Caption(), u"Extra fields");
        EXPECT_EQ(names.LbCustom1->Caption(), u"Custom field #1");
        EXPECT_EQ(names.EdCustom1Name->Text(), u"Receipt");
        EXPECT_EQ(names.EdCustom2Name->Text(), u"Checked");
        EXPECT_EQ(names.EdCustom3Name->Text(), u"");
        // Leading and trailing spaces are kept.
        names.EdCustom1Name->SetText(u" Invoice no. ");
        names.EdCustom3Name->SetText(u"Project code");
        EXPECT_TRUE(hooks::RenderToPng(dialog, PicturePath("custom-fields.png")));
        dialog.BtOk->Click();
    });
    {
        TObjectPtr<TCustomFieldsForm> dialog(new TCustomFieldsForm(owner));
        EXPECT_TRUE(dialog->Execute());
    }
    EXPECT_EQ(db->GetStringProperty(0), u" Invoice no. "); // as typed
    EXPECT_EQ(db->GetStringProperty(1), u"Checked");
    EXPECT_EQ(db->GetStringProperty(2), u"Project code");
    EXPECT_EQ(db->stringSlots[1].stamp, stamp1) << "a name left as shown is not written";
    EXPECT_EQ(db->UndoStepNumber(), step) << "no undo step";
    EXPECT_EQ(db->CanRedo(), kelbo::ukAdd) << "the step to redo stays";
    db->Redo();
    // Redo still brings the Wallet account back, so the name writes did not drop the redo step.
    EXPECT_TRUE(db->EntryExists(account, kelbo::kPartDirectories));

    // Cancel writes nothing.
    hooks::AnswerModal([](TForm& f) {
        auto& dialog = dynamic_cast<TCustomFieldsForm&>(f);
        dialog.CustomFieldsFrame1->EdCustom2Name->SetText(u"Lost");
        dialog.BtCancel->Click();
    });
    // The stamp after OK; Cancel must leave it unchanged.
    const uint64_t stamp2 = db->stringSlots[1].stamp;
    {
        TObjectPtr<TCustomFieldsForm> dialog(new TCustomFieldsForm(owner));
        EXPECT_FALSE(dialog->Execute());
    }
    EXPECT_EQ(db->GetStringProperty(1), u"Checked");
    EXPECT_EQ(db->stringSlots[1].stamp, stamp2);
}

TEST_F(CustomFieldsTest, TheEditorReadsTheNamesAgainAfterTheDialog)
{
    Account(u"Cash");
    db->SetStringProperty(1, u"Checked");
    hooks::AnswerModal([](TForm& f) {
        auto& e = dynamic_cast<TFormTransaction&>(f);
        // Lets the editor handle its queued messages before its captions are checked.
        hooks::DrainMessages();
        EXPECT_TRUE(e.BtSetCustomFields->Visible());
        EXPECT_EQ(e.CBCustom1->Caption(), u"Checked");
        // OK: the new name of the check box (property 1) is its caption at once.
        hooks::AnswerModal([](TForm& d) {
            dynamic_cast<TCustomFieldsForm&>(d).CustomFieldsFrame1->EdCustom2Name->SetText(u"Paid");
            // Closes the names dialog as OK does.
            d.SetModalResult(mrOk);
        });
        e.BtSetCustomFields->Click();
        EXPECT_EQ(e.CBCustom1->Caption(), u"Paid");
        // Property 0 was never set in this test, and LbCustom2 shows the default caption.
        EXPECT_EQ(e.LbCustom2->Caption(), u"Custom field #1") << "the text fields keep theirs";
        // Cancel: the names are read again all the same (another window may have
        // changed them meanwhile).
        GetDatabase().SetStringProperty(2, u"Changed elsewhere");
        hooks::AnswerModal([](TForm& d) { d.SetModalResult(mrCancel); });
        e.BtSetCustomFields->Click();
        EXPECT_EQ(e.LbCustom3->Caption(), u"Changed elsewhere");
        // Cancelling the editor makes ExecuteNew return 0.
        e.FrameAccessRestrictions1->BtCancel->Click();
    });
    TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
    EXPECT_EQ(editor->ExecuteNew(false, true, 0, ADate::FromYmd(2024, 2, 3).ToDateTime(), 0, 0), 0u);
}

TEST_F(CustomFieldsTest, TheEditorKeepsItsAttachedFiles)
{
    const uint64_t cash = Account(u"Cash");
    dir.Write("receipt.pdf", "%PDF");
    kelbo::TTransaction t;
    t.sourceAccountId = cash;
    t.sourceAmount = 5;
    t.date = ADate::FromYmd(2024, 2, 1);
    t.description = u"Filed";
    // Two files: one in the "." form and one that does not exist.
    t.files = u".receipt.pdf;/elsewhere/old.txt;";
    const uint64_t id = AddTransaction(t);
    hooks::AnswerModal([&](TForm& f) {
        auto& e = dynamic_cast<TFormTransaction&>(f);
        hooks::DrainMessages();
        EXPECT_EQ(e.FilesPanel->Caption(), u"Files (2)");
        e.FilesPanel->Expand();
        // 40 per row plus 71: 151 for two files.
        EXPECT_EQ(e.FilesPanel->ClientHeight(), 40 * 2 + 71);
        hooks::AnswerFileDialog((dir / "receipt.pdf").u16string());
        // The same file again: the list does not drop duplicates.
        e.FileSelector->BtAdd->Click();
        hooks::DrainMessages();
        EXPECT_EQ(e.FilesPanel->Caption(), u"Files (3)");
        EXPECT_EQ(e.FilesPanel->ClientHeight(), 40 * 3 + 71);
        e.SetBounds(0, 0, 960, 640);
        EXPECT_TRUE(hooks::RenderToPng(e, PicturePath("editor-files.png")));
        // OK saves, so ExecuteEdit returns the edited id.
        e.FrameAccessRestrictions1->BtOk->Click();
    });
    TObjectPtr<TFormTransaction> editor(new TFormTransaction(owner));
    EXPECT_EQ(editor->ExecuteEdit(false, id), id);
    // The added file is appended in the same "." form as the first.
    EXPECT_EQ(StoredTransaction(id).files, u".receipt.pdf;/elsewhere/old.txt;.receipt.pdf;");
}

} // namespace
