#include "platform/vcl/ActnList.h"

#include <algorithm>

namespace vcl {

TAction::TAction(TComponent* owner) : TComponent(owner)
{
    if (auto* list = dynamic_cast<TActionList*>(owner))
        SetActionList(list);
}

TAction::~TAction() { SetActionList(nullptr); }

void TAction::SetActionList(TActionList* list)
{
    if (list_ == list)
        return;
    if (list_)
        std::erase(list_->actions_, this);
    list_ = list;
    if (list_)
        list_->actions_.push_back(this);
}

bool TAction::Execute()
{
    if (!enabled_ || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

TActionList::TActionList(TComponent* owner) : TComponent(owner) {}

TActionList::~TActionList()
{
    // Actions it owns go after this body; none of them may reach back into the list.
    for (TAction* a : actions_)
        a->list_ = nullptr;
    actions_.clear();
}

bool TActionList::IsShortCut(TShortCut shortcut)
{
    if (shortcut == scNone)
        return false;
    // A copy: an action may change the list while it runs.
    const std::vector<TAction*> actions = actions_;
    for (TAction* a : actions)
        if (a->ShortCut() == shortcut && a->Enabled() && a->OnExecute)
            return a->Execute();
    return false;
}

} // namespace vcl
