#include "shell/AmountFields.h"

#include "platform/vcl/Dialogs.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"

#include <algorithm>

using namespace vcl;

namespace {
// The background of a field that does not read.
constexpr TColor kRefusedColor = RGB(0xFD, 0xE2, 0xE4);
} // namespace

TAmountFields::TAmountFields(TForm* form) : TComponent(form), form_(form)
{
    previous_ = form->OnCloseQuery;
    form->OnCloseQuery = [this](TObject* sender, bool& canClose) {
        if (previous_)
            previous_(sender, canClose);
        if (canClose)
            CloseQuery(canClose);
    };
}

void TAmountFields::Add(TEdit* edit)
{
    if (!edit || std::find(edits_.begin(), edits_.end(), edit) != edits_.end())
        return;
    edits_.push_back(edit);
    TNotifyEvent own = edit->OnChange;
    edit->OnChange = [this, edit, own](TObject* sender) {
        if (own)
            own(sender);
        Mark(edit);
    };
    Mark(edit);
}

std::optional<double> TAmountFields::Read(const std::u16string& text)
{
    if (text.empty())
        return 0.0;
    const rtl::TFormatSettings& s = GetSettingsStorage().FormatSettings;
    return TryParseAmount(text, s.decimalSeparator, s.thousandSeparator);
}

bool TAmountFields::Readable(const TEdit* edit) const { return edit && Read(edit->Text()).has_value(); }

double TAmountFields::Value(const TEdit* edit) const { return edit ? Read(edit->Text()).value_or(0.0) : 0.0; }

std::u16string TAmountFields::ErrorText(const std::u16string& text)
{
    std::u16string message =
        Translate(35400, u"\"%1\" is not an amount. Type a number, for example %2, or leave the field empty for 0.");
    const std::u16string example = GetSettingsStorage().FormatFloat(1234.56, rtl::TFloatFormat::Fixed, 2, 15);
    for (const auto& [mark, value] : {std::pair<std::u16string, std::u16string>{u"%1", text}, {u"%2", example}}) {
        const size_t at = message.find(mark);
        if (at != std::u16string::npos)
            message.replace(at, mark.size(), value);
    }
    return message;
}

void TAmountFields::Mark(TEdit* edit)
{
    const bool readable = Readable(edit);
    edit->SetColor(readable ? clDefault : kRefusedColor);
    edit->SetHint(readable ? std::u16string() : ErrorText(edit->Text()));
    edit->SetShowHint(!readable);
}

namespace {
// A field the user can see and type into (a field on a hidden panel is not asked of
// him: its editor reads it as before).
bool Open(const TControl* c)
{
    if (!c->Enabled())
        return false;
    for (; c; c = c->Parent())
        if (!c->Visible())
            return false;
    return true;
}
} // namespace

TEdit* TAmountFields::Check()
{
    TEdit* first = nullptr;
    for (TEdit* edit : edits_) {
        Mark(edit);
        if (!first && !Readable(edit) && Open(edit))
            first = edit;
    }
    return first;
}

void TAmountFields::CloseQuery(bool& canClose)
{
    if (form_->ModalResult() != mrOk)
        return;
    TEdit* refused = Check();
    if (!refused)
        return;
    // Nothing is stored while a field does not read: the editor stays open on it.
    canClose = false;
    if (refused->CanFocus())
        refused->SetFocus();
    MessageDlg(ErrorText(refused->Text()), TMsgDlgType::mtError, mbOK);
}
