// The attached-files frame: the list with its pictures, adding, removing and opening.
#include "editing/FileSelector.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Shell.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Utf.h"
#include "services/Localization.h"
#include "shell/EntryDrawing.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

using namespace vcl;

namespace {

// Colours of the drawn rows: the frame lines, the stripe of odd rows, and the folder line under a
// file name.
constexpr TColor kRowLine = RGB(0xD8, 0xD8, 0xD8);
constexpr TColor kOddRow = RGB(0xF7, 0xF7, 0xF7);
constexpr TColor kFolderText = RGB(0xA0, 0xA0, 0xA0);

// A file that the desktop would run rather than show: a program or a launcher.
bool RunsAsProgram(const std::u16string& path)
{
    // The extension test upper-cases the name, so ".desktop" counts in any case; other files count
    // only when the executable test says so.
    return rtl::ToUpper(rtl::FileNameOf(path)).ends_with(u".DESKTOP") || rtl::IsExecutableFile(rtl::ToPath(path));
}

} // namespace

TFrameFileSelector::TFrameFileSelector(TComponent* owner) : TFrame(owner)
{
    SetName(u"FrameFileSelector");
    SetBounds(0, 0, 320, 200);
    FileIcons = TImageList::FromIconSet(this, u"FileIcons", u"FileIcons", 32);
    ButtonImages = TImageList::FromIconSet(this, u"ButtonImages", u"FileSelectorImages");

    Panel1 = new TPanel(this);
    Panel1->SetName(u"Panel1");
    Panel1->SetParent(this);
    Panel1->SetBevelOuter(TBevelCut::bvNone);
    Panel1->SetAlign(TAlign::alClient);
    Panel1->SetAlignWithMargins(true);
    Panel1->SetMargins(kMargin, kMargin, kMargin, kMargin);
    const int width = Panel1->ClientWidth();

    auto button = [&](const std::u16string& name, int image, int fromRight) {
        auto* b = new TSpeedButton(this);
        b->SetName(name);
        b->SetParent(Panel1);
        // Buttons are placed from the right edge and anchored there: fromRight 111, 72 and 33 put
        // three 33-wide buttons 6 pixels apart, ending at the panel's right side.
        b->SetBounds(width - fromRight, 0, 33, 22);
        b->SetAnchors(akTop | akRight);
        b->SetFlat(true);
        SetButtonImage(b, ButtonImages, image);
        return b;
    };
    BtAdd = button(u"BtAdd", 0, 3 * 33 + 2 * 6);
    BtDel = button(u"BtDel", 1, 2 * 33 + 6);
    BtOpenFolder = button(u"BtOpenFolder", 2, 33);
    BtAdd->OnClick = [this](TObject*) { BtAddClick(); };
    BtDel->OnClick = [this](TObject*) { BtDelClick(); };
    BtOpenFolder->OnClick = [this](TObject*) { BtOpenFolderClick(); };

    LbFiles = new TLabel(this);
    LbFiles->SetName(u"LbFiles");
    LbFiles->SetParent(Panel1);
    LbFiles->SetAutoSize(false);
    // The label takes the width left of the three buttons, less 4 pixels more.
    LbFiles->SetBounds(0, 3, width - 3 * 33 - 2 * 6 - 4, 17);
    LbFiles->SetAnchors(akLeft | akTop | akRight);

    FilesList = new TListBox(this);
    FilesList->SetName(u"FilesList");
    FilesList->SetParent(Panel1);
    FilesList->SetBounds(0, kListTop, width, Panel1->ClientHeight() - kListTop);
    FilesList->SetAnchors(akLeft | akTop | akRight | akBottom);
    // Owner-drawn with a fixed row height, so FilesListDrawItem paints the icon, name and folder
    // line of each row.
    FilesList->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    FilesList->SetItemHeight(kItemHeight);
    FilesList->SetMultiSelect(true);
    FilesList->SetColor(clBtnFace);
    FilesList->OnDrawItem = [this](TWinControl*, int index, const TRect& r, TOwnerDrawState state) {
        FilesListDrawItem(index, r, state);
    };
    // A click changes the selection, which enables or disables the remove and open-folder buttons.
    FilesList->OnClick = [this](TObject*) { UpdateButtons(); };
    FilesList->OnDblClick = [this](TObject*) { FilesListDblClick(); };

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName(u"OpenDialog1");
    OpenDialog1->Options = ofFileMustExist | ofHideReadOnly;
    // At construction the list is empty, so the label shows and remove and open-folder start
    // disabled.
    RefreshList();
}

void TFrameFileSelector::Init(HWND host)
{
    // From now on every RefreshList posts UM_REFRESH to this window.
    host_ = host;
    missingFileText_ = Translate(2060, u"file not found (deleted or moved)");
    LbFiles->SetCaption(Translate(2062, u"Click + to add file"));
    LbFiles->Font().SetColor(clGrayText);
    OpenDialog1->Title = Translate(2075, u"Attach a file");
    BtAdd->SetHint(Translate(2076, u"Add a file"));
    BtDel->SetHint(Translate(2077, u"Remove the selected files"));
    BtOpenFolder->SetHint(Translate(2078, u"Open the folder"));
    for (TSpeedButton* b : {BtAdd, BtDel, BtOpenFolder})
        b->SetShowHint(true);
}

TAttachedFilesPlaces TFrameFileSelector::Places() const
{
    TDataBase& db = GetDatabase();
    // Without an open database the places are computed from an empty file name.
    return AttachedFilesPlaces(db.IsOpen() ? db.FileName() : std::u16string());
}

// ---- the list -------------------------------------------------------------------------------------

TFrameFileSelector::FileInfo TFrameFileSelector::Describe(const std::u16string& path)
{
    FileInfo info;
    info.FullPath = path;
    info.FileName = rtl::FileNameOf(path);
    // Folder is the path with the file name cut off, trailing separator kept: "/data/a.txt" gives
    // "a.txt" and "/data/".
    info.Folder = path.substr(0, path.size() - info.FileName.size());
    // Existence is checked once here; a file deleted later still draws as present until its path
    // is described again.
    info.Exists = rtl::FileExists(rtl::ToPath(path));
    info.IconIndex = AttachedFileIcon(path);
    return info;
}

void TFrameFileSelector::SetFileList(const std::u16string& text)
{
    // Replaces the current files; the text is read against the current places.
    Files.clear();
    const TAttachedFilesPlaces places = Places();
    for (const std::u16string& path : AttachedFilesText::Read(text, places))
        Files.push_back(Describe(path));
    RefreshList();
}

std::u16string TFrameFileSelector::NormalFileList(const std::u16string& text) const
{
    const TAttachedFilesPlaces places = Places();
    // Reading and writing with the same places gives the text in the form GetFileList would write
    // for the same paths.
    return AttachedFilesText::Write(AttachedFilesText::Read(text, places), places);
}

void TFrameFileSelector::AddFile(const std::u16string& stored)
{
    if (stored.empty())
        return;
    // The stored text is expanded to a full path first. Nothing is redrawn and duplicates are not
    // checked here, so callers follow with RefreshList.
    Files.push_back(Describe(AttachedFilesText::Expand(stored, Places())));
}

std::u16string TFrameFileSelector::GetFileList() const
{
    std::vector<std::u16string> paths;
    for (const FileInfo& f : Files)
        paths.push_back(f.FullPath);
    return AttachedFilesText::Write(paths, Places());
}

void TFrameFileSelector::RefreshList()
{
    // Files stays the only source: the items hold just the names, and drawing reads everything
    // else from Files by index.
    FilesList->Clear();
    for (const FileInfo& f : Files)
        FilesList->Items().Add(f.FileName);
    FilesList->SetVisible(!Files.empty());
    LbFiles->SetVisible(Files.empty());
    UpdateButtons();
    // PostMessage returns at once, so the host handles the refresh after this call has finished.
    if (host_)
        PostMessage(host_, UM_REFRESH, 0, 0);
}

void TFrameFileSelector::UpdateButtons()
{
    // Add stays enabled; removing and opening a folder need at least one selected row.
    const bool any = FilesList->SelCount() > 0;
    BtDel->SetEnabled(any);
    BtOpenFolder->SetEnabled(any);
}

int TFrameFileSelector::GetContentHeight() const
{
    // Grows by one item height per file, plus a margin on each side, the list's top offset and 32
    // pixels.
    return FilesList->Items().Count() * FilesList->ItemHeight() + 2 * kMargin + kListTop + 32;
}

void TFrameFileSelector::FilesListDrawItem(int index, const TRect& r, TOwnerDrawState state)
{
    TCanvas& c = *FilesList->Canvas();
    const bool selected = (state & odSelected) != 0;
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Pen().SetColor(kRowLine);
    if (selected) {
        c.Brush().SetColor(clHighlight);
        c.FillRect(r);
        c.Font().SetColor(clHighlightText);
    } else {
        c.Brush().SetColor(index % 2 ? kOddRow : clWhite);
        c.FillRect(r);
        c.Font().SetColor(clWindowText);
    }
    // The row's frame: both sides and the bottom; the top only for the first row.
    c.MoveTo(r.Left, r.Top);
    c.LineTo(r.Left, r.Bottom - 1);
    c.LineTo(r.Right - 1, r.Bottom - 1);
    c.LineTo(r.Right - 1, r.Top - 1);
    if (index == 0) {
        c.MoveTo(r.Left, r.Top);
        c.LineTo(r.Right - 1, r.Top);
    }
    // The background and frame are drawn before this test, so a row with no matching file still
    // gets them.
    if (index < 0 || index >= static_cast<int>(Files.size()))
        return;
    const FileInfo& f = Files[static_cast<size_t>(index)];
    FileIcons->Draw(c, r.Left + 4, r.Top + 4, f.IconIndex);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.TextOut(r.Left + 40, r.Top + 4, f.FileName);
    // The font size is saved and restored, so the next row's name is drawn at the list's size and
    // not at 8.
    const int size = c.Font().Size();
    c.Font().SetSize(8);
    // A missing file shows the translated missing-file text in red in place of its folder.
    if (f.Exists) {
        c.Font().SetColor(selected ? clWhite : kFolderText);
        c.TextOut(r.Left + 40, r.Top + 21, f.Folder);
    } else {
        c.Font().SetColor(clRed);
        c.TextOut(r.Left + 40, r.Top + 21, missingFileText_);
    }
    c.Font().SetSize(size);
    c.Brush().SetStyle(TBrushStyle::bsSolid);
}

// ---- the buttons and opening ----------------------------------------------------------------------

bool TFrameFileSelector::OpenPath(const std::u16string& path)
{
    // Only a full path goes to the launcher, which would take "-x" for an option and
    // "https://..." for an address.
    if (path.empty() || path[0] != u'/') {
        MessageDlg(Translate(2079, u"This attachment does not name a file:") + u"\n" + path, TMsgDlgType::mtError,
                   mbOK);
        return false;
    }
    // The warning defaults to No; only an explicit Yes goes on to the launcher.
    if (RunsAsProgram(path) &&
        MessageDlg(Translate(2094, u"This file is a program or a launcher: opening it runs it. Run it anyway?") +
                       u"\n" + path,
                   TMsgDlgType::mtWarning, mbYesNo, mbNo) != mrYes)
        return false;
    // The path goes to the launcher as UTF-8; a failed launch ends in the error message and false.
    if (rtl::ShellOpen(rtl::ToUtf8(path), Launcher))
        return true;
    MessageDlg(Translate(2095, u"The file could not be opened:") + u"\n" + path, TMsgDlgType::mtError, mbOK);
    return false;
}

void TFrameFileSelector::FilesListDblClick()
{
    // ItemIndex is -1 when no row has the focus; the range test also covers a list that is out of
    // step with Files.
    const int i = FilesList->ItemIndex();
    if (i >= 0 && i < static_cast<int>(Files.size()))
        OpenPath(Files[static_cast<size_t>(i)].FullPath);
}

void TFrameFileSelector::BtOpenFolderClick()
{
    const int i = FilesList->ItemIndex();
    // Only the focused row's folder opens, even when several rows are selected, and it goes
    // through the same checks as a file.
    if (i >= 0 && i < static_cast<int>(Files.size()))
        OpenPath(Files[static_cast<size_t>(i)].Folder);
}

void TFrameFileSelector::BtAddClick()
{
    // Execute returns false when the dialog is cancelled.
    if (!OpenDialog1->Execute())
        return;
    const std::u16string path = OpenDialog1->FileName;
    // The stored text separates paths with ";": such a path would come back as two
    // broken ones.
    if (!AttachedFilesText::Storable(path)) {
        MessageDlg(Translate(2093, u"A file whose path contains \";\" cannot be attached. Rename it or move it "
                                   u"to another folder.") +
                       u"\n" + path,
                   TMsgDlgType::mtError, mbOK);
        return;
    }
    AddFile(path);
    RefreshList();
}

void TFrameFileSelector::BtDelClick()
{
    std::vector<FileInfo> kept;
    for (size_t i = 0; i < Files.size(); ++i)
        if (static_cast<int>(i) >= FilesList->Items().Count() || !FilesList->Selected(static_cast<int>(i)))
            kept.push_back(std::move(Files[i]));
    Files = std::move(kept);
    RefreshList();
}
