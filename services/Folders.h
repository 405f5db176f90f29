#pragma once
// The install mode and the folders of the program. Folder texts end with "/".
//
// Mode 0 (installed): data in the documents folder, settings in the XDG config
// folder, cache in the XDG cache folder, each in "Kelbo Finance/". Any other mode
// (portable): data in "Data/" and cache in "Cache/" of the program folder, the
// settings in the program folder itself. The mode is the first byte of a
// "mode.dat" in the program folder or in "App/KelboPersonalFinance/" below it;
// without a readable one it is 3.
#include <cstdint>
#include <string>

// Reads the install mode from "mode.dat".
void ReadInstallMode();
// The mode read, 0 before ReadInstallMode.
uint8_t GetInstallMode();
// Sets the mode directly (tests and tools).
void SetInstallMode(uint8_t mode);

// The folder of the running executable.
std::u16string GetProgramFolder();
// Puts another folder in place of the executable's (tests and tools); an empty
// text restores the executable's folder.
void SetProgramFolder(const std::u16string& folder);

// The folders of the mode, created (one level) when missing; the program folder
// when they cannot be created.
std::u16string GetDataFolder();
std::u16string GetSettingsFolder();
std::u16string GetCacheFolder();

// The user's folders, without "/" at the end; empty when the system cannot name
// them. The config and cache folders are created (private to the user) when they
// do not exist yet.
std::u16string GetDocumentsFolder();
std::u16string GetAppDataFolder();
std::u16string GetUserCacheFolder();
