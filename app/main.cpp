// kelbo-finance: the desktop program. The parts of the program that the main window
// calls (pages, dialogs, synchronisation) are wired in here as they come.
#include "app/Entry.h"
#include "app/SyncChannel.h"
#include "shell/MainForm.h"

int main(int argc, char** argv)
{
    TMainFormParts parts;
    parts.arguments = ProgramArguments(argc, argv);
    parts.createSyncChannel = CreateSyncChannel;
    return RunApplication([&] { return new TFormMain(nullptr, std::move(parts)); });
}
