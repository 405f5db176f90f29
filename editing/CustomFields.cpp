// The dialog of the extra fields' names.
#include "editing/CustomFields.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"

using namespace vcl;

namespace {

constexpr int kFrameWidth = 280;
constexpr int kRowStep = 58;
constexpr int kEditHeight = 26;

} // namespace

TCustomFieldsFrame::TCustomFieldsFrame(TComponent* owner) : TFrame(owner)
{
    SetName(u"CustomFieldsFrame");
    SetBounds(0, 0, kFrameWidth, 3 * kRowStep - 8);
    SetTabStop(true);
    auto row = [this](int index, TLabel*& label, TEdit*& edit) {
        const int top = index * kRowStep;
        label = new TLabel(this);
        label->SetName(u"LbCustom" + std::u16string(1, static_cast<char16_t>(u'1' + index)));
        label->SetParent(this);
        label->SetAutoSize(false);
        label->SetBounds(0, top, kFrameWidth, 18);
        label->SetAnchors(akLeft | akTop | akRight);
        edit = new TEdit(this);
        edit->SetName(u"EdCustom" + std::u16string(1, static_cast<char16_t>(u'1' + index)) + u"Name");
        edit->SetParent(this);
        edit->SetBounds(0, top + 20, kFrameWidth, kEditHeight);
        edit->SetAnchors(akLeft | akTop | akRight);
        edit->SetMaxLength(65535);
        label->SetFocusControl(edit);
    };
    row(0, LbCustom1, EdCustom1Name);
    row(1, LbCustom2, EdCustom2Name);
    row(2, LbCustom3, EdCustom3Name);
}

void TCustomFieldsFrame::LoadNames()
{
    LbCustom1->SetCaption(Translate(16007, u"Custom field #1"));
    LbCustom2->SetCaption(Translate(16008, u"Custom field #2"));
    LbCustom3->SetCaption(Translate(16009, u"Custom field #3"));
    database_ = &GetDatabase();
    for (int i = 0; i < 3; ++i) {
        loaded_[static_cast<size_t>(i)] = database_->GetStringProperty(i);
        Edit(i)->SetText(loaded_[static_cast<size_t>(i)]);
    }
}

vcl::TEdit* TCustomFieldsFrame::Edit(int index) const
{
    return index == 0 ? EdCustom1Name : index == 1 ? EdCustom2Name : EdCustom3Name;
}

void TCustomFieldsFrame::SaveNames()
{
    if (!database_)
        return;
    // What other windows saved first; then only the names the user changed from what
    // the dialog showed are written, so another window's new name of a field the user
    // left stays. The names are no undoable entries, so no undo step is opened (an
    // empty one would offer an Undo that does nothing and end the steps that could be
    // redone).
    database_->TakeInOtherWriters();
    for (int i = 0; i < 3; ++i) {
        const std::u16string typed = Edit(i)->Text();
        if (typed != loaded_[static_cast<size_t>(i)])
            database_->SetStringProperty(i, typed);
    }
}

TCustomFieldsForm::TCustomFieldsForm(TComponent* owner) : TForm(owner)
{
    SetName(u"CustomFieldsForm");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poOwnerFormCenter);
    Font().SetName(GetUiFontName());
    // The text of the Tools menu's command and of the editor's panel that open it.
    SetCaption(Translate(16010, u"Extra fields"));
    const int width = kFrameWidth + 2 * 12;
    SetClientWidth(width);
    SetClientHeight(3 * kRowStep - 8 + 12 + 16 + 28 + 12);
    CustomFieldsFrame1 = new TCustomFieldsFrame(this);
    CustomFieldsFrame1->SetParent(this);
    CustomFieldsFrame1->SetBounds(12, 12, kFrameWidth, 3 * kRowStep - 8);
    CustomFieldsFrame1->SetAnchors(akLeft | akTop | akRight);
    auto button = [this](const std::u16string& name, int left, TModalResult result) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetBounds(left, ClientHeight() - 12 - 28, 96, 28);
        b->SetAnchors(akRight | akBottom);
        b->SetModalResult(result);
        return b;
    };
    BtOk = button(u"BtOk", width - 12 - 96 - 8 - 96, mrOk);
    BtOk->SetCaption(Translate(1, u"OK"));
    BtOk->SetDefault(true);
    BtCancel = button(u"BtCancel", width - 12 - 96, mrCancel);
    BtCancel->SetCaption(Translate(2, u"Cancel"));
    BtCancel->SetCancel(true);
    OnActivate = [this](TObject*) { CustomFieldsFrame1->EdCustom1Name->SetFocus(); };
}

bool TCustomFieldsForm::Execute()
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    CustomFieldsFrame1->LoadNames();
    if (ShowModal() != mrOk)
        return false;
    CustomFieldsFrame1->SaveNames();
    return true;
}
