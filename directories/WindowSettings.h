#pragma once
// What the directory windows share: the message the tree frame posts to its host and
// the size and state of a resizable dialog kept in its own settings section.
#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"
#include "shell/WindowMessages.h"

#include <cstdint>
#include <memory>
#include <string>

class TDataBase;
namespace kelbo {
class TBaseEntry;
class TEditedEntry;
}

// UM_ENTRY_CHOSEN (shell/WindowMessages.h) is posted by the directory tree to its
// host when a row is chosen by a double click while the tree serves a picker
// (wParam 0, lParam 0).

// The common start of a resizable dialog: name, border, centred on its owner, the
// user-interface font, the designed client size and the minimum window size.
void SetUpDialog(vcl::TForm& form, const std::u16string& name, int clientWidth, int clientHeight, int minWidth,
                 int minHeight);

// Width and height from "WindowWidth" and "WindowHeight" of the section (defaults:
// the given size), each clamped between the form's minimum and the screen's size;
// maximized when "WindowMaximized" is not 0.
void ReadWindowSettings(vcl::TForm& form, const std::u16string& section, int defaultWidth, int defaultHeight);
// Writes "WindowMaximized" (1 or 0) and, only while the window is in its normal state,
// "WindowWidth" and "WindowHeight" with its size.
void WriteWindowSettings(vcl::TForm& form, const std::u16string& section);

// Stores an entry editor's result in an undo step of its own: with id 0 added as a
// new entry (kind 2), else stored over the entry of the id (kind 3). With `edited`
// (made when the editor read its entry, which it keeps as loaded) the entry and the
// id follow the renames since, so that an entry renamed meanwhile is stored under its
// id now, and every field the user left as loaded takes the value stored now
// (another window's change taken in while the editor was open). Returns the id of
// the stored entry; 0, with the step reverted, when the store was refused, which
// (with `sayRefused`) a message tells the user.
uint64_t StoreEditedEntry(TDataBase& db, std::unique_ptr<kelbo::TBaseEntry> entry, uint64_t id,
                          const kelbo::TEditedEntry* edited = nullptr, bool sayRefused = false);
