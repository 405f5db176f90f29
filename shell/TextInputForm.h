#pragma once
// TFormTextInput: the modal one-line text dialog (a caption, one edit box, OK and
// Cancel).
//
//     vcl::TObjectPtr<TFormTextInput> input(new TFormTextInput(this));
//     std::u16string text;
//     if (input->Execute(u"Comment", text)) ...
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

class TFormTextInput : public vcl::TForm {
public:
    explicit TFormTextInput(vcl::TComponent* owner);
    // Shows the dialog with the caption and the text; true and the edited text on OK,
    // false (text unchanged) on Cancel.
    bool Execute(const std::u16string& caption, std::u16string& text);

    vcl::TEdit* EdText = nullptr;
    vcl::TButton* BtOk = nullptr;
    vcl::TButton* BtCancel = nullptr;
};
