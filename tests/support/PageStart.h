#pragma once
// Starting a page in the page tests as the main window does.
#include "platform/vcl/TestHooks.h"
#include "shell/PageFrame.h"

namespace testing_support {

// Binds the page, localizes and activates it, then runs the messages that queued.
inline void StartPage(TPageFrame& page)
{
    page.Init();
    page.Localize();
    page.Activate();
    vcl::hooks::DrainMessages();
}

} // namespace testing_support
