/*
 * Implements ownership, free notification and the string list model. A component inserted into an
 * owner is freed by that owner in DestroyComponents, newest first. The destructor then tells every
 * watcher through Notification, unlinks itself from both watch lists, and lastly leaves its owner
 * and notifies it. Watch links are two-sided (watched_ on the watcher, watchers_ on the watched),
 * and FreeNotification and RemoveFreeNotification update both sides together.
 */
#include "platform/vcl/Classes.h"

#include <algorithm>

namespace vcl {

void TObject::Free()
{
    // BeforeDestruction runs while the object's dynamic type is still whole, before any destructor
    // has run.
    BeforeDestruction();
    delete this;
}

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Set before the children go, so any code they reach can test Destroying.
    destroying_ = true;
    // Owned components go first, while this object's watch lists are still intact.
    DestroyComponents();
    // Tell the components watching this one, and stop watching others.
    std::vector<TComponent*> watchers;
    // Swapped out first, so a watcher's Notification can add or drop links without changing the
    // list being walked.
    watchers.swap(watchers_);
    for (TComponent* w : watchers) {
        // Each watcher drops this object from its watched_ before it is told, so it holds no link
        // to a half-destroyed component.
        auto& list = w->watched_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        w->Notification(this, TOperation::opRemove);
    }
    // Stops watching others, so their later destruction never calls back into this object.
    for (TComponent* c : watched_) {
        auto& list = c->watchers_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    watched_.clear();
    if (owner_) {
        // Reached only when this object is freed directly: DestroyComponents clears owner_ first.
        // The owner is told after RemoveComponent, so its Notification no longer finds this object
        // among its components.
        TComponent* owner = owner_;
        owner->RemoveComponent(this);
        owner->Notification(this, TOperation::opRemove);
    }
}

void TComponent::BeforeDestruction()
{
    destroying_ = true;
}

TComponent* TComponent::FindComponent(const std::u16string& name) const
{
    // An empty name never matches, not even components that have no name.
    if (name.empty())
        return nullptr;
    for (TComponent* c : components_)
        if (c->name_ == name)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    // Null, and a component this object already owns, are ignored; one owned elsewhere moves here.
    if (!component || component->owner_ == this)
        return;
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component)
{
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it != components_.end()) {
        components_.erase(it);
        component->owner_ = nullptr;
    }
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // owner_ is cleared before Free, so the child's destructor neither removes itself from
        // this list again nor notifies this owner.
        c->owner_ = nullptr;
        c->Free();
    }
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // A link is made once; asking again, or for oneself, changes nothing.
    if (std::find(watched_.begin(), watched_.end(), component) != watched_.end())
        return;
    watched_.push_back(component);
    component->watchers_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    watched_.erase(std::remove(watched_.begin(), watched_.end(), component), watched_.end());
    auto& list = component->watchers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TComponent::Notification(TComponent*, TOperation) {}

// ---- TStrings ------------------------------------------------------------------------

int TStrings::IndexOf(const std::u16string& text) const
{
    // The first exact match by index order; -1 when none matches.
    for (int i = 0, n = Count(); i < n; ++i)
        if (Get(i) == text)
            return i;
    return -1;
}

int TStrings::IndexOfObject(uint64_t value) const
{
    for (int i = 0, n = Count(); i < n; ++i)
        if (GetObject(i) == value)
            return i;
    return -1;
}

std::u16string TStrings::Text() const
{
    std::u16string out;
    for (int i = 0, n = Count(); i < n; ++i) {
        // No newline after the last line: three lines give two, and an empty list gives an empty
        // text.
        if (i)
            out += u'\n';
        out += Get(i);
    }
    return out;
}

void TStrings::SetText(const std::u16string& text)
{
    BeginUpdate();
    Clear();
    // An empty text leaves the list empty, not one empty line. Otherwise a text ending in a
    // newline adds a last empty line: "a\r\nb\n" gives "a", "b" and "".
    if (!text.empty()) {
        size_t start = 0;
        while (true) {
            size_t end = text.find(u'\n', start);
            std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
            if (!line.empty() && line.back() == u'\r')
                line.pop_back();
            Add(line);
            if (end == std::u16string::npos)
                break;
            start = end + 1;
        }
    }
    EndUpdate();
}

void TStrings::Assign(const TStrings& other)
{
    // Without this check, Clear would empty the source before it is copied.
    if (&other == this)
        return;
    BeginUpdate();
    Clear();
    // The 64-bit values are copied along with the texts.
    for (int i = 0, n = other.Count(); i < n; ++i)
        AddObject(other.Get(i), other.GetObject(i));
    EndUpdate();
}

std::vector<std::u16string> TStrings::ToVector() const
{
    std::vector<std::u16string> out;
    for (int i = 0, n = Count(); i < n; ++i)
        out.push_back(Get(i));
    return out;
}

TStringList::TStringList(std::initializer_list<std::u16string> texts)
{
    for (const auto& t : texts)
        items_.emplace_back(t, 0);
}

void TStringList::InsertObject(int index, const std::u16string& text, uint64_t value)
{
    // The index is clamped to 0..Count, so -5 inserts at the front and any index past the end
    // appends.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, {text, value});
}

void TStringList::Delete(int index)
{
    // An index out of range is ignored.
    if (index >= 0 && index < Count())
        items_.erase(items_.begin() + index);
}

} // namespace vcl
