/*
 * Builds the pieces of the shell's small fixed-size dialogs: the form's look and client size,
 * labels and edits placed on it, an OK and Cancel pair at the bottom right, and a confirmation
 * before replacing a file. AddButtons reads the form's client size, so SetUpDialog must run first;
 * the form owns every control it adds.
 */
#include "shell/DialogParts.h"

#include "platform/rtl/Files.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"

using namespace vcl;

void SetUpDialog(TForm& form, const std::u16string& name, int width, int height)
{
    form.SetName(name);
    form.SetBorderStyle(TFormBorderStyle::bsDialog);
    form.SetPosition(TPosition::poOwnerFormCenter);
    form.Font().SetName(GetUiFontName());
    form.SetClientWidth(width);
    form.SetClientHeight(height);
}

TLabel* AddLabel(TForm& form, const std::u16string& name, int left, int top, TWinControl* parent)
{
    auto* label = new TLabel(&form);
    label->SetName(name);
    // The form always owns the label; only its parent may be another control.
    label->SetParent(parent ? parent : &form);
    // Only moves the label and keeps its current size.
    label->SetBounds(left, top, label->Width(), label->Height());
    return label;
}

TEdit* AddEdit(TForm& form, const std::u16string& name, int left, int top, int width, bool password)
{
    auto* edit = new TEdit(&form);
    edit->SetName(name);
    edit->SetParent(&form);
    // Edits get a fixed height of 25 pixels.
    edit->SetBounds(left, top, width, 25);
    if (password)
        edit->SetPasswordChar(u'*');
    return edit;
}

void AddButtons(TForm& form, TButton*& ok, TButton*& cancel, TModalResult okResult)
{
    const int top = form.ClientHeight() - 40;
    const int right = form.ClientWidth() - 12;
    ok = new TButton(&form);
    ok->SetName(u"BtOk");
    ok->SetParent(&form);
    ok->SetCaption(u"OK");
    // With a client width of 380, right is 368, so Cancel spans 280 to 368 and OK spans 186 to
    // 274, with a 6-pixel gap between them.
    ok->SetBounds(right - 2 * 88 - 6, top, 88, 28);
    // The anchors keep both buttons at the bottom right if the form is resized.
    ok->SetAnchors(akRight | akBottom);
    ok->SetDefault(true);
    ok->SetModalResult(okResult);
    cancel = new TButton(&form);
    cancel->SetName(u"BtCancel");
    cancel->SetParent(&form);
    cancel->SetCaption(u"Cancel");
    cancel->SetBounds(right - 88, top, 88, 28);
    cancel->SetAnchors(akRight | akBottom);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
}

bool MayReplaceFile(const std::u16string& name)
{
    // The short-circuit means the question is asked only when the file already exists.
    return !rtl::FileExists(rtl::ToPath(name)) ||
           MessageDlg(name + u"\n" + Translate(9141, u"The file already exists. Replace it?"),
                      TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
}
