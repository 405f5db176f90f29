#pragma once
// Message boxes and the common dialogs (open, save, folder, print). In test mode none
// of them is shown: each takes the next queued answer (TestHooks.h) and fails the test
// when there is none.
#include "platform/vcl/Classes.h"
#include "platform/vcl/Types.h"

#include <string>
#include <vector>

namespace vcl {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using TMsgDlgButtons = uint32_t;
enum : TMsgDlgButtons {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
    mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9,
    mbHelp = 1u << 10, mbClose = 1u << 11,
};
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Flags of Application->MessageBox.
enum : uint32_t {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100,
};

// A message box with the given buttons; returns the mr... value of the button chosen
// (mrCancel when closed otherwise).
int MessageDlg(const std::u16string& text, TMsgDlgType type, TMsgDlgButtons buttons);
// The same with the button that Enter chooses (one of the buttons, e.g. mbNo).
int MessageDlg(const std::u16string& text, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgButtons defaultButton);
// An information box with OK.
void ShowMessage(const std::u16string& text);

// The file dialogs. Filter is "Text files (*.txt)|*.txt|All files (*.*)|*.*";
// FilterIndex counts from 1.
enum : uint32_t {
    ofOverwritePrompt = 1u << 0, ofPathMustExist = 1u << 1, ofFileMustExist = 1u << 2,
    ofAllowMultiSelect = 1u << 3, ofHideReadOnly = 1u << 4,
};

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);
    // True when the user chose a file (FileName, FilterIndex and Files are set).
    virtual bool Execute();

    std::u16string Filter;
    int FilterIndex = 1;
    std::u16string FileName;
    std::vector<std::u16string> Files;
    std::u16string InitialDir;
    // Added to a chosen name that has no extension ("kbf", without the point).
    std::u16string DefaultExt;
    std::u16string Title;
    uint32_t Options = ofHideReadOnly;

protected:
    bool saving_ = false;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner);
};

// A save dialog with a choice of text encodings ("ANSI", "Unicode", ...).
class TSaveTextFileDialog : public TSaveDialog {
public:
    explicit TSaveTextFileDialog(TComponent* owner);
    bool Execute() override;
    std::vector<std::u16string> Encodings;
    int EncodingIndex = 0;
};

// Lets the user choose a folder; `folder` holds the folder to start in and, after a
// true result, the chosen one.
bool SelectDirectory(const std::u16string& title, std::u16string& folder);

// The print dialog: true when the user chose to print. With poSelection in Options the
// user may choose to print only the selection (PrintRange prSelection). The choices
// go to the process-wide printer (Printers.h).
enum class TPrintRange { prAllPages, prSelection, prPageNums };
using TPrintDialogOptions = uint32_t;
enum : TPrintDialogOptions { poPrintToFile = 1, poPageNums = 2, poSelection = 4, poDisablePrintToFile = 8 };

class TPrintDialog : public TComponent {
public:
    explicit TPrintDialog(TComponent* owner);
    bool Execute();
    int Copies = 1;
    TPrintDialogOptions Options = 0;
    TPrintRange PrintRange = TPrintRange::prAllPages;
    int FromPage = 0;
    int ToPage = 0;
};

} // namespace vcl
