#include "shell/TextInputForm.h"

#include "services/Localization.h"
#include "services/SettingsStorage.h"

using namespace vcl;

TFormTextInput::TFormTextInput(TComponent* owner) : TForm(owner)
{
    SetName(u"FormTextInput");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poOwnerFormCenter);
    Font().SetName(GetUiFontName());
    SetClientWidth(400);
    SetClientHeight(96);

    EdText = new TEdit(this);
    EdText->SetName(u"EdText");
    EdText->SetParent(this);
    EdText->SetBounds(12, 14, 376, 25);
    EdText->SetAnchors(akLeft | akTop | akRight);

    BtOk = new TButton(this);
    BtOk->SetName(u"BtOk");
    BtOk->SetParent(this);
    BtOk->SetBounds(400 - 12 - 2 * 88 - 6, 56, 88, 28);
    BtOk->SetAnchors(akRight | akBottom);
    BtOk->SetDefault(true);
    BtOk->SetModalResult(mrOk);
    BtCancel = new TButton(this);
    BtCancel->SetName(u"BtCancel");
    BtCancel->SetParent(this);
    BtCancel->SetBounds(400 - 12 - 88, 56, 88, 28);
    BtCancel->SetAnchors(akRight | akBottom);
    BtCancel->SetCancel(true);
    BtCancel->SetModalResult(mrCancel);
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
