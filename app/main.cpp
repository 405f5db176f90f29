// kelbo-finance: the desktop program. The parts of the program that the main window
// calls (pages, dialogs, synchronisation) are wired in here as they come.
#include "app/Entry.h"
#include "app/SyncChannel.h"
#include "listview/SharedImages.h"
#include "shell/MainForm.h"
#include "transactions/TransactionsPage.h"

int main(int argc, char** argv)
{
    TMainFormParts parts;
    parts.arguments = ProgramArguments(argc, argv);
    parts.createSyncChannel = CreateSyncChannel;
    parts.createPage = [](int page, vcl::TComponent* owner) -> TPageFrame* {
        switch (page) {
        case pgTransactions: return new TTransactionsViewFrame(owner);
        default: return nullptr; // still empty
        }
    };
    const int code = RunApplication([&] {
        auto* window = new TFormMain(nullptr, std::move(parts));
        // The lists draw directory entries with the window's entry icons.
        SetSharedEntryIcons(window->CategoriesIcons16, window->CategoriesIcons24);
        return window;
    });
    SetSharedEntryIcons(nullptr, nullptr);
    return code;
}
