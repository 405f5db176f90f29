/*
 * Makes a form's amount and number fields read as numbers before the form closes with OK. Add
 * wraps each edit's change handler so that every change re-marks the field; refused text gets the
 * refused background and the error as its hint, and the owner's colour is kept for later. The
 * wrapped close query runs AllRead: Check finds the first refused field that counts, then
 * CheckDates finds the first open date picker whose text does not read. Refuse brings the culprit
 * into view, focuses it and shows the error.
 */
#include "shell/AmountFields.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "services/Localization.h"
#include "services/Parsing.h"
#include "services/SettingsStorage.h"

#include <algorithm>
#include <cmath>

using namespace vcl;

namespace {
// The background of a field that does not read.
constexpr TColor kRefusedColor = RGB(0xFD, 0xE2, 0xE4);
} // namespace

TAmountFields::TAmountFields(TForm* form) : TComponent(form), form_(form)
{
    // The form's previous handler runs first. The check runs only when that handler still lets the
    // form close and the result is mrOk, so closing by Cancel never checks.
    previous_ = form->OnCloseQuery;
    form->OnCloseQuery = [this](TObject* sender, bool& canClose) {
        if (previous_)
            previous_(sender, canClose);
        if (canClose && form_->ModalResult() == mrOk)
            canClose = AllRead();
    };
}

void TAmountFields::Add(TEdit* edit, TField field)
{
    // Null edits and edits already added are ignored, so a change handler is never wrapped twice.
    if (!edit || std::find(edits_.begin(), edits_.end(), edit) != edits_.end())
        return;
    edits_.push_back(edit);
    fields_[edit] = std::move(field);
    TNotifyEvent own = edit->OnChange;
    edit->OnChange = [this, edit, own](TObject* sender) {
        if (own)
            own(sender);
        Mark(edit);
    };
    // Marks at once, so text already in the edit shows its state.
    Mark(edit);
}

std::optional<double> TAmountFields::Read(const std::u16string& text)
{
    // Empty text reads as 0, as the error texts tell the user.
    if (text.empty())
        return 0.0;
    const rtl::TFormatSettings& s = GetSettingsStorage().FormatSettings;
    return TryParseAmount(text, s.decimalSeparator, s.thousandSeparator);
}

bool TAmountFields::Readable(const TEdit* edit) const { return edit && Read(edit->Text()).has_value(); }

void TAmountFields::Fill(TEdit* edit, const std::u16string& text, double figure)
{
    if (!edit)
        return;
    // Known before the text is set, so that handlers of the change read the figure.
    filled_[edit] = {text, figure};
    // The text is taken back from the edit after SetText, because the edit may hold something
    // other than what was passed. Value compares against what the edit really holds.
    edit->SetText(text);
    filled_[edit].first = edit->Text();
}

double TAmountFields::Value(const TEdit* edit) const
{
    if (!edit)
        return 0.0;
    // The filled figure wins only while the text is exactly what Fill left. Once the user edits
    // the text, it is parsed again, and unreadable text gives 0.
    if (const auto f = filled_.find(edit); f != filled_.end() && f->second.first == edit->Text())
        return f->second.second;
    return Read(edit->Text()).value_or(0.0);
}

std::u16string TAmountFields::ErrorText(const std::u16string& text)
{
    return rtl::FillMarks(
        Translate(35400, u"\"%1\" is not an amount. Type a number, for example %2, or leave the field empty for 0."),
        {text, GetSettingsStorage().FormatFloat(1234.56, rtl::TFloatFormat::Fixed, 2, 15)});
}

std::u16string TAmountFields::NumberErrorText(const std::u16string& text)
{
    return rtl::FillMarks(
        Translate(35462, u"\"%1\" is not a number. Type a number, for example %2, or leave the field empty for 0."),
        {text, GetSettingsStorage().FormatFloat(2.5, rtl::TFloatFormat::General, 10, 10)});
}

std::u16string TAmountFields::ErrorTextOf(const TEdit* edit) const
{
    const auto field = fields_.find(edit);
    const bool number = field != fields_.end() && field->second.number;
    return number ? NumberErrorText(edit->Text()) : ErrorText(edit->Text());
}

std::u16string TAmountFields::DateErrorText(const std::u16string& text)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    return rtl::FillMarks(Translate(35460, u"\"%1\" is not a date. Type a date that exists, for example %2."),
                          {text, settings.FormatDate(std::floor(rtl::NowDateTime()))});
}

void TAmountFields::Mark(TEdit* edit)
{
    const bool readable = Readable(edit);
    if (!readable) {
        // A background the owner set meanwhile (a marked field moved to another row of
        // a grid) is the one to come back.
        if (edit->Color() != kRefusedColor)
            ownColors_[edit] = edit->Color();
        edit->SetColor(kRefusedColor);
    } else if (auto own = ownColors_.find(edit); own != ownColors_.end()) {
        // The owner's colour comes back only while the refused colour is still showing; a colour
        // the owner set meanwhile is left alone.
        if (edit->Color() == kRefusedColor)
            edit->SetColor(own->second);
        ownColors_.erase(own);
    }
    edit->SetHint(readable ? std::u16string() : ErrorTextOf(edit));
    edit->SetShowHint(!readable);
}

namespace {
// A field the user can see and type into. A hidden one counts only when its editor
// holds it (TField::held): otherwise the editor does not read it.
bool Open(const TControl* c)
{
    if (!c->Enabled())
        return false;
    // A hidden ancestor hides the control too, so the walk goes all the way to the top.
    for (; c; c = c->Parent())
        if (!c->Visible())
            return false;
    return true;
}
} // namespace

namespace {
// The date pickers below a control, in tab order.
void CollectPickers(TWinControl* parent, std::vector<TDateTimePicker*>& out)
{
    std::vector<TControl*> children;
    for (int i = 0; i < parent->ControlCount(); ++i)
        children.push_back(parent->Controls(i));
    // stable_sort keeps controls with equal tab order in list order; controls that are not windows
    // count as tab order 0.
    std::stable_sort(children.begin(), children.end(), [](TControl* a, TControl* b) {
        const auto* wa = dynamic_cast<TWinControl*>(a);
        const auto* wb = dynamic_cast<TWinControl*>(b);
        return (wa ? wa->TabOrder() : 0) < (wb ? wb->TabOrder() : 0);
    });
    for (TControl* c : children) {
        if (auto* picker = dynamic_cast<TDateTimePicker*>(c))
            out.push_back(picker);
        else if (auto* w = dynamic_cast<TWinControl*>(c))
            CollectPickers(w, out);
    }
}
} // namespace

TDateTimePicker* TAmountFields::CheckDates() const
{
    std::vector<TDateTimePicker*> pickers;
    CollectPickers(form_, pickers);
    for (TDateTimePicker* picker : pickers)
        if (!picker->TextReadable() && Open(picker))
            return picker;
    return nullptr;
}

bool TAmountFields::Counts(const TEdit* edit) const
{
    if (Open(edit))
        return true;
    const auto field = fields_.find(edit);
    // A hidden edit counts only when it is enabled and its field's held callback reports that its
    // editor holds it.
    return edit->Enabled() && field != fields_.end() && field->second.held && field->second.held();
}

TEdit* TAmountFields::Check()
{
    TEdit* first = nullptr;
    for (TEdit* edit : edits_) {
        Mark(edit);
        // Every edit is re-marked even after the first refused one is found, so all refused fields
        // show their colour.
        if (!first && !Readable(edit) && Counts(edit))
            first = edit;
    }
    return first;
}

void TAmountFields::Refuse(TWinControl* control, const std::u16string& message)
{
    // Nothing is stored while a field does not read: the editor stays open on it, in view.
    if (auto* edit = dynamic_cast<TEdit*>(control)) {
        const auto field = fields_.find(edit);
        // A hidden field is first shown through its show callback. Then every collapsed category
        // panel above the control is expanded, so that focus can reach it.
        if (field != fields_.end() && field->second.show && !Open(edit))
            field->second.show();
    }
    for (TControl* c = control->Parent(); c; c = c->Parent())
        if (auto* panel = dynamic_cast<TCategoryPanel*>(c); panel && panel->Collapsed())
            panel->Expand();
    if (control->CanFocus())
        control->SetFocus();
    MessageDlg(message, TMsgDlgType::mtError, mbOK);
}

bool TAmountFields::AmountsRead()
{
    TEdit* refused = Check();
    if (!refused)
        return true;
    Refuse(refused, ErrorTextOf(refused));
    return false;
}

bool TAmountFields::AllRead()
{
    if (!AmountsRead())
        return false;
    TDateTimePicker* picker = CheckDates();
    if (!picker)
        return true;
    Refuse(picker, DateErrorText(picker->Text()));
    return false;
}
