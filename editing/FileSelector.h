#pragma once
// TFrameFileSelector: the list of an entry's attached files, with buttons to add a
// file, remove the selected ones and open the folder of the current one; a double
// click opens the file with the desktop's default program. Files are never copied:
// the entry keeps the text of their paths (AttachedFiles.h).
//
// Every host embeds it the same way (the transaction editor in its "Files" panel; the
// split and event editors in theirs, with margins of 9):
//
//     FileSelector = new TFrameFileSelector(FilesPanel);
//     FileSelector->SetParent(FilesPanel);
//     FileSelector->SetAlign(vcl::TAlign::alClient);
//     FileSelector->Init(Handle());               // posts UM_REFRESH to the host
//     FileSelector->SetFileList(entry.files);     // when the form is filled
//     ...
//     // UM_REFRESH: FilesPanel->SetClientHeight(FileSelector->GetContentHeight());
//     //             caption: "Files (" + FileSelector->FileCount() + ")"
//     entry.files = FileSelector->GetFileList();  // when the form is read back
//
// Opening runs the launcher (xdg-open) with the path as its one argument, never a
// shell. Paths come from synchronised and merged databases, so a file that would run
// as a program (an executable or a desktop launcher) is opened only after the user
// confirms, and a path that is not absolute is not handed to the launcher at all.
#include "editing/AttachedFiles.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

#include <string>
#include <vector>

class TFrameFileSelector : public vcl::TFrame {
public:
    // One listed file.
    struct FileInfo {
        std::u16string FullPath;
        std::u16string FileName;
        std::u16string Folder; // with its final "/"
        int IconIndex = 1;     // in FileIcons
        bool Exists = false;   // when it was listed
    };

    explicit TFrameFileSelector(vcl::TComponent* owner);

    // Once: the host that receives UM_REFRESH whenever the list changes; captions.
    void Init(vcl::HWND host);
    // Lists the files of a stored text (short forms expanded for the open database).
    void SetFileList(const std::u16string& text);
    // The stored text of the list.
    std::u16string GetFileList() const;
    // A stored text as GetFileList would give it back for the same files: each path in
    // the open database's form, "/" for "\", one ";" after each. An editor compares the
    // list its user left with the entry as loaded in this form.
    std::u16string NormalFileList(const std::u16string& text) const;
    // The entry with its files text in that form: an editor keeps its entry as loaded
    // so, and stores so the entry it merged with the one stored at OK.
    template <class T>
    T WithNormalFiles(T entry) const
    {
        entry.files = NormalFileList(entry.files);
        return entry;
    }
    // Appends one stored path (short forms expanded); nothing for an empty path. The
    // list box is refreshed by RefreshList.
    void AddFile(const std::u16string& stored);
    void RefreshList();
    void UpdateButtons();
    // 40 pixels a file, the frame's margins, the buttons' row and some room.
    int GetContentHeight() const;
    int FileCount() const { return static_cast<int>(Files.size()); }

    // Opens a path with the launcher (see above); false when nothing was started.
    bool OpenPath(const std::u16string& path);

    // Handlers.
    void FilesListDrawItem(int index, const vcl::TRect& rect, vcl::TOwnerDrawState state);
    void FilesListDblClick();
    void BtAddClick();
    void BtDelClick();
    void BtOpenFolderClick();

    std::vector<FileInfo> Files;
    // The program that opens files and folders ("xdg-open"; tests put a recorder here).
    std::string Launcher = "xdg-open";

    vcl::TPanel* Panel1 = nullptr;
    vcl::TLabel* LbFiles = nullptr;
    vcl::TSpeedButton* BtAdd = nullptr;
    vcl::TSpeedButton* BtDel = nullptr;
    vcl::TSpeedButton* BtOpenFolder = nullptr;
    vcl::TListBox* FilesList = nullptr;
    vcl::TImageList* FileIcons = nullptr;
    vcl::TImageList* ButtonImages = nullptr;
    vcl::TOpenDialog* OpenDialog1 = nullptr;

    static constexpr int kItemHeight = 40;
    static constexpr int kMargin = 8;
    static constexpr int kListTop = 23;

private:
    TAttachedFilesPlaces Places() const;
    // A full path as a listed file: its name, folder, picture, and whether it exists.
    static FileInfo Describe(const std::u16string& path);

    vcl::HWND host_ = 0;
    std::u16string missingFileText_;
};
