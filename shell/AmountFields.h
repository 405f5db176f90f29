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
// The check runs in the form's OnCloseQuery (a handler set before Add keeps running
// first) and only when the form closes with OK; Cancel always closes.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class TAmountFields : public vcl::TComponent {
public:
    explicit TAmountFields(vcl::TForm* form);

    // Watches the edit (its own OnChange keeps running first).
    void Add(vcl::TEdit* edit);
    // The amount a text stands for with the user's separators: 0 for an empty text,
    // nullopt for one that does not read.
    static std::optional<double> Read(const std::u16string& text);
    // The field's amount; 0 while it does not read (OK cannot close then).
    double Value(const vcl::TEdit* edit) const;
    bool Readable(const vcl::TEdit* edit) const;
    // Marks or unmarks every field; the first field that does not read, or null (a
    // field that is hidden or disabled does not hold OK back).
    vcl::TEdit* Check();
    // What OK asks (an editor that stores in OK's click asks it first): true when every
    // field reads; else the first that does not takes the focus, a message names its
    // text, and false.
    bool AllRead();
    // The first date picker of the form, in tab order, whose text reads as no date;
    // null when none (hidden and disabled pickers do not count).
    vcl::TDateTimePicker* CheckDates() const;
    // The message of a text that does not read.
    static std::u16string ErrorText(const std::u16string& text);
    // The message of a typed text that is no date.
    static std::u16string DateErrorText(const std::u16string& text);

private:
    void Mark(vcl::TEdit* edit);

    vcl::TForm* form_;
    std::vector<vcl::TEdit*> edits_;
    // The background a marked field had before (its owner may have set one).
    std::map<vcl::TEdit*, vcl::TColor> ownColors_;
    vcl::TCloseQueryEvent previous_;
};
