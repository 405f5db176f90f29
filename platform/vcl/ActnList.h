#pragma once
// Actions with keyboard shortcuts: the shortcuts of a window that has no menu for
// them. A form asks the action lists it owns for a pressed key right after its main
// menu (TForm::IsShortCut), before the focused control sees the key:
//
//     ActionList1 = new vcl::TActionList(this);          // owner: the form
//     auto* add = new vcl::TAction(ActionList1);          // listed in its owner list
//     add->SetShortCut(vcl::ShortCut(vcl::VK_INSERT, 0));
//     add->OnExecute = [this](vcl::TObject*) { ... };
#include "platform/vcl/Classes.h"
#include "platform/vcl/Types.h"

#include <string>
#include <vector>

namespace vcl {

class TActionList;

class TAction : public TComponent {
public:
    // An action made with a TActionList as owner is listed in it.
    explicit TAction(TComponent* owner);
    ~TAction() override;

    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut shortcut) { shortCut_ = shortcut; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(const std::u16string& caption) { caption_ = caption; }
    TActionList* ActionList() const { return list_; }
    // Moves the action into a list (null: into none).
    void SetActionList(TActionList* list);

    // Runs OnExecute when the action is enabled and has one; true when it ran.
    bool Execute();

    TNotifyEvent OnExecute;

private:
    friend class TActionList;
    TShortCut shortCut_ = scNone;
    bool enabled_ = true;
    std::u16string caption_;
    TActionList* list_ = nullptr;
};

class TActionList : public TComponent {
public:
    explicit TActionList(TComponent* owner);
    ~TActionList() override;

    int ActionCount() const { return static_cast<int>(actions_.size()); }
    TAction* Actions(int index) const { return actions_.at(static_cast<size_t>(index)); }
    // Runs the first enabled action with this shortcut; true when one ran.
    bool IsShortCut(TShortCut shortcut);

private:
    friend class TAction;
    std::vector<TAction*> actions_;
};

} // namespace vcl
