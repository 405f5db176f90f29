#pragma once
// The main window's synchronisation channel: the synchronisation engine's cycle
// driver on the program's database, reporting back to the window.
#include "shell/SyncChannel.h"

#include <memory>

class TFormMain;

std::unique_ptr<ISyncChannel> CreateSyncChannel(TFormMain& window);
