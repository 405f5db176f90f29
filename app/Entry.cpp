/*
 * Starts the windowed program and turns its outcome into an exit code. It first checks that a
 * display exists. It then initialises the global Application, builds the main form through the
 * caller's factory and runs the message loop. Any exception that escapes gives code 1. The main
 * form is freed on every path that reaches the loop's try block.
 */
#include "app/Entry.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Utf.h"
#include "services/Version.h"

#include <cstdio>
#include <exception>

bool DisplayAvailable()
{
    // Any one of the three variables having a non-empty value is enough; a variable that is set
    // but empty counts as unset.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const auto value = rtl::GetEnv(name);
        if (value && !value->empty())
            return true;
    }
    return false;
}

int RunApplication(const std::function<vcl::TForm*()>& createMainForm)
{
    using vcl::Application;
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "kelbo-finance: no display to show the window on (DISPLAY is not set).\n"
                             "On a machine without a desktop start it under a virtual one: xvfb-run kelbo-finance\n");
        return 2;
    }
    vcl::TForm* mainForm = nullptr;
    try {
        Application->Initialize();
        Application->SetTitle(kApplicationTitle);
        mainForm = createMainForm();
        Application->SetMainForm(mainForm);
        Application->Run();
    } catch (const std::exception& e) {
        // Start-up failed (or the loop ended by an error): shown, and the exit code says so.
        const std::u16string text = rtl::FromUtf8(e.what());
        // Before Initialize has finished there may be no application to show a message, so the
        // text goes to standard error instead.
        if (Application->Initialized())
            Application->ShowException(text);
        else
            std::fprintf(stderr, "kelbo-finance: %s\n", e.what());
        vcl::FreeAndNil(mainForm);
        Application->SetMainForm(nullptr);
        return 1;
    } catch (...) {
        if (Application->Initialized())
            Application->ShowException(std::u16string());
        vcl::FreeAndNil(mainForm);
        Application->SetMainForm(nullptr);
        return 1;
    }
    // The form is detached from the application before it is freed, so the application is left
    // holding no pointer to a freed window.
    Application->SetMainForm(nullptr);
    vcl::FreeAndNil(mainForm);
    return 0;
}

std::vector<std::u16string> ProgramArguments(int argc, char** argv)
{
    std::vector<std::u16string> args;
    // Starts at 1 to skip the program's name; with argc of 1 the result is empty.
    for (int i = 1; i < argc; ++i)
        args.push_back(rtl::FromUtf8(argv[i]));
    return args;
}
