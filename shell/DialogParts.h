#pragma once
// The parts the shell's small dialogs are made of: the dialog window itself, labels,
// edits, and the OK and Cancel buttons at the bottom right.
#include "platform/vcl/Vcl.h"

#include <string>

// A fixed-size dialog centred on its owner, in the interface font, with that client size.
void SetUpDialog(vcl::TForm& form, const std::u16string& name, int width, int height);
// A label (owner: the form) on the parent (null: the form itself) at that place.
vcl::TLabel* AddLabel(vcl::TForm& form, const std::u16string& name, int left, int top,
                      vcl::TWinControl* parent = nullptr);
vcl::TEdit* AddEdit(vcl::TForm& form, const std::u16string& name, int left, int top, int width, bool password);
// OK (the default button, with that modal result: mrNone when its click decides) and
// Cancel (the cancel button, modal result Cancel) at the bottom right of the form.
void AddButtons(vcl::TForm& form, vcl::TButton*& ok, vcl::TButton*& cancel, vcl::TModalResult okResult = vcl::mrNone);

// For a file name that a save dialog did not see (it added an extension to the
// name chosen there), the question the dialog would have asked: true when no such
// file exists or the user answers Yes to replacing it.
bool MayReplaceFile(const std::u16string& name);
