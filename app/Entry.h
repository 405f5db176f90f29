#pragma once
// The program entry: the application object, the main window and the message loop.
#include "platform/vcl/Forms.h"

#include <functional>
#include <string>
#include <vector>

// True when there is a display to show windows on: an X11 or Wayland session, or a
// platform named in QT_QPA_PLATFORM (such as "offscreen").
bool DisplayAvailable();

// Initialises the application, names it "Kelbo Finance", creates the main window
// and runs the message loop until that window closes; then frees the window.
// Returns 0 after a normal end, 1 when start-up failed (the exception that escaped
// was shown), 2 when there is no display (said on standard error).
int RunApplication(const std::function<vcl::TForm*()>& createMainForm);

// The command-line arguments after the program's name, as texts.
std::vector<std::u16string> ProgramArguments(int argc, char** argv);
