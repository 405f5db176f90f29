/*
 * Builds the one-line text dialog in code and runs it modally, handing back the edited text only
 * on OK.
 */
#include "shell/TextInputForm.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/DialogParts.h"

using namespace vcl;

TFormTextInput::TFormTextInput(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormTextInput", 400, 96);
    EdText = AddEdit(*this, u"EdText", 12, 14, 376, false);
    EdText->SetAnchors(akLeft | akTop | akRight);
    AddButtons(*this, BtOk, BtCancel, mrOk);
    // Each time the form activates, focus goes to the edit so typing starts there; CanFocus keeps
    // SetFocus from being called on an edit that cannot take focus.
    OnActivate = [this](TObject*) {
        if (EdText->CanFocus())
            EdText->SetFocus();
    };
}

bool TFormTextInput::Execute(const std::u16string& caption, std::u16string& text)
{
    SetCaption(caption);
    BtOk->SetCaption(Translate(1, u"OK"));
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    EdText->SetText(text);
    if (ShowModal() != mrOk)
        return false;
    text = EdText->Text();
    return true;
}
