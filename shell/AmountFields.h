#pragma once
// Amount fields that refuse what does not read as an amount. An editor hands its
// amount edits over once; while a field's text does not read (ParseAmount would fall
// back, as for "abc" or "1.2.3"), the field is marked (a light red background, the
// reason as its hint; the field's own background comes back once it reads), and OK
// does not close the editor: the first such field takes the focus and a message names
// its text. An empty field reads as 0.
//
//     amounts_ = new TAmountFields(this);                // owner: the editor form
//     amounts_->Add(EdInitialBalance);
//     ...
//     if (ShowModal() != vcl::mrOk) return 0;
//     account_.initialBalance = amounts_->Value(EdInitialBalance);
//
// A stored figure is shown with Fill, in the field's decimals: while the field shows
// that text, Value gives the figure itself, so that a figure finer than the field
// (1,027.2916 shown as 1,027.29) is stored as it was where the user left the field.
//
// The check runs in the form's OnCloseQuery (a handler set before Add keeps running
// first) and only when the form closes with OK; Cancel always closes.
//
// A field counts while the user can see it. An editor that keeps a field out of view
// while it still reads it (a line editor's edit over a grid column scrolled away, a
// field on a side panel the user hid) says so when it adds the field: `held` tells
// whether the field counts while out of view, and `show` brings it into view before
// it takes the focus (a collapsed panel around a field is expanded without being
// asked). A quantity or a rate (`number`) is named "not a number" rather than "not an
// amount".
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TAmountFields : public vcl::TComponent {
public:
    struct TField {
        bool number = false;           // a quantity or a rate rather than money
        std::function<bool()> held;    // counts while out of view
        std::function<void()> show;    // brings it into view
    };

    explicit TAmountFields(vcl::TForm* form);

    // Watches the edit (its own OnChange keeps running first).
    void Add(vcl::TEdit* edit) { Add(edit, TField()); }
    void Add(vcl::TEdit* edit, TField field);
    // The amount a text stands for with the user's separators: 0 for an empty text,
    // nullopt for one that does not read.
    static std::optional<double> Read(const std::u16string& text);
    // Shows the figure in the field as `text`.
    void Fill(vcl::TEdit* edit, const std::u16string& text, double figure);
    // The field's amount: the figure filled while the field shows the text filled
    // with it; 0 while it does not read (OK cannot close then).
    double Value(const vcl::TEdit* edit) const;
    bool Readable(const vcl::TEdit* edit) const;
    // Marks or unmarks every field; the first field that does not read, or null (a
    // field that is disabled, or hidden and not held, does not hold OK back).
    vcl::TEdit* Check();
    // True when every field reads; else the first that does not is brought into view
    // and takes the focus, a message names its text, and false.
    bool AmountsRead();
    // What OK asks (an editor that stores in OK's click asks it first): the fields as
    // AmountsRead, then the date pickers.
    bool AllRead();
    // The first date picker of the form, in tab order, whose text reads as no date;
    // null when none (hidden and disabled pickers do not count).
    vcl::TDateTimePicker* CheckDates() const;
    // The message of a text that does not read: as an amount, as a number.
    static std::u16string ErrorText(const std::u16string& text);
    static std::u16string NumberErrorText(const std::u16string& text);
    // The message of the field's text.
    std::u16string ErrorTextOf(const vcl::TEdit* edit) const;
    // The message of a typed text that is no date.
    static std::u16string DateErrorText(const std::u16string& text);

private:
    void Mark(vcl::TEdit* edit);
    bool Counts(const vcl::TEdit* edit) const;
    // Brings the field into view and gives it the focus, then shows the message.
    void Refuse(vcl::TWinControl* control, const std::u16string& message);

    vcl::TForm* form_;
    std::vector<vcl::TEdit*> edits_;
    std::map<const vcl::TEdit*, TField> fields_;
    // The figure each field was filled with, and the text that shows it.
    std::map<const vcl::TEdit*, std::pair<std::u16string, double>> filled_;
    // The background a marked field had before (its owner may have set one).
    std::map<vcl::TEdit*, vcl::TColor> ownColors_;
    vcl::TCloseQueryEvent previous_;
};
