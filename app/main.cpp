// kelbo-finance: the desktop program. The parts of the program that the main window
// calls (pages, dialogs, synchronisation) are wired in app/Parts.cpp as they come.
#include "app/Entry.h"
#include "app/Parts.h"
#include "listview/SharedImages.h"
#include "shell/MainForm.h"

int main(int argc, char** argv)
{
    TMainFormParts parts = ProgramParts();
    parts.arguments = ProgramArguments(argc, argv);
    const int code = RunApplication([&] { return MakeMainForm(std::move(parts)); });
    // The window and its icons are gone: the lists must not draw with them.
    SetSharedEntryIcons(nullptr, nullptr);
    return code;
}
