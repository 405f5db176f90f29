#pragma once
// The names of the three extra fields of transactions and splits (two texts and a
// check box), kept per database as its string properties 0 (first text), 1 (check
// box) and 2 (second text). TCustomFieldsForm edits them; it is opened by the
// extra-fields panel's "..." button of the transaction and split editors and by the
// main window's "Extra fields" command:
//
//     vcl::TObjectPtr<TCustomFieldsForm> dialog(new TCustomFieldsForm(this));
//     dialog->Execute();              // true after OK
//     ReadExtraFieldNames();          // the editors read the names again either way
//
// OK first takes in what other windows saved, then writes, as typed, each name the
// user changed from the one the dialog showed; a name left as shown is not written,
// so another window's change of it stays. The writes stay outside the undo history
// (they open no undo step and keep the steps to redo). Cancel, Escape and the close
// box write nothing.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <array>
#include <string>

class TDataBase;

class TCustomFieldsFrame : public vcl::TFrame {
public:
    explicit TCustomFieldsFrame(vcl::TComponent* owner);
    // The captions and the three names of the open database.
    void LoadNames();
    // Writes the names the user changed (see above).
    void SaveNames();

    vcl::TLabel* LbCustom1 = nullptr;
    vcl::TEdit* EdCustom1Name = nullptr;
    vcl::TLabel* LbCustom2 = nullptr;
    vcl::TEdit* EdCustom2Name = nullptr;
    vcl::TLabel* LbCustom3 = nullptr;
    vcl::TEdit* EdCustom3Name = nullptr;

private:
    vcl::TEdit* Edit(int index) const;

    TDataBase* database_ = nullptr;
    // The names as the dialog showed them.
    std::array<std::u16string, 3> loaded_;
};

class TCustomFieldsForm : public vcl::TForm {
public:
    explicit TCustomFieldsForm(vcl::TComponent* owner);
    // Shows the dialog; true (names written) on OK.
    bool Execute();

    TCustomFieldsFrame* CustomFieldsFrame1 = nullptr;
    vcl::TButton* BtOk = nullptr;
    vcl::TButton* BtCancel = nullptr;
};
