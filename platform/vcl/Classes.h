#pragma once
// The object and component model: owners destroy what they own, components have a
// Name and a Tag, and string lists carry a 64-bit value per item ("objects").
#include "platform/vcl/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
    // Runs BeforeDestruction (forms fire OnDestroy there, while the whole object still
    // exists) and deletes the object.
    void Free();

protected:
    virtual void BeforeDestruction() {}
    friend class TComponent;
};

// Frees the object (if any) and clears the pointer.
template <class T>
void FreeAndNil(T*& object)
{
    T* o = object;
    object = nullptr;
    if (o)
        o->Free();
}

// Owns an object and frees it with Free when it goes out of scope: a dialog that its
// caller creates, runs and destroys at once (`TObjectPtr<TFormLogin> f(new TFormLogin(this));`).
struct TFreeObject {
    void operator()(TObject* object) const
    {
        if (object)
            object->Free();
    }
};
template <class T>
using TObjectPtr = std::unique_ptr<T, TFreeObject>;

using TNotifyEvent = std::function<void(TObject* sender)>;

enum class TOperation { opInsert, opRemove };

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::u16string& Name() const { return name_; }
    void SetName(const std::u16string& name) { name_ = name; }
    intptr_t Tag() const { return tag_; }
    void SetTag(intptr_t tag) { tag_ = tag; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
    // The owned component with this name (exact), or null.
    TComponent* FindComponent(const std::u16string& name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Frees every owned component, newest first.
    void DestroyComponents();

    // Asks to be told (through Notification) when `component` is destroyed.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);
    // True from the start of destruction.
    bool Destroying() const { return destroying_; }

protected:
    // Points a reference field at another component and watches it, so that
    // Notification can clear the field when that component goes away.
    template <class T>
    void SetLink(T*& field, T* value)
    {
        field = value;
        if (value)
            FreeNotification(value);
    }
    // Told when a component this one owns or watches goes away (opRemove).
    virtual void Notification(TComponent* component, TOperation operation);
    void BeforeDestruction() override;
    // Marks the start of destruction (derived destructors call it first).
    void SetDestroying() { destroying_ = true; }

private:
    TComponent* owner_ = nullptr;
    std::u16string name_;
    intptr_t tag_ = 0;
    bool destroying_ = false;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> watchers_; // told when this goes away
    std::vector<TComponent*> watched_;  // this is told when these go away
};

// A list of texts, each with a 64-bit value (the entry id of a picker, for example).
class TStrings {
public:
    virtual ~TStrings() = default;
    virtual int Count() const = 0;
    virtual std::u16string Get(int index) const = 0;
    virtual void Put(int index, const std::u16string& text) = 0;
    virtual uint64_t GetObject(int index) const = 0;
    virtual void PutObject(int index, uint64_t value) = 0;
    virtual void InsertObject(int index, const std::u16string& text, uint64_t value) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    // Batches changes (controls repaint once at EndUpdate).
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    std::u16string operator[](int index) const { return Get(index); }
    uint64_t Objects(int index) const { return GetObject(index); }
    int Add(const std::u16string& text) { return AddObject(text, 0); }
    int AddObject(const std::u16string& text, uint64_t value)
    {
        const int index = Count();
        InsertObject(index, text, value);
        return index;
    }
    void Insert(int index, const std::u16string& text) { InsertObject(index, text, 0); }
    int IndexOf(const std::u16string& text) const;
    int IndexOfObject(uint64_t value) const;
    // Lines joined by "\n"; SetText splits at "\n" (a "\r" before it is dropped).
    std::u16string Text() const;
    void SetText(const std::u16string& text);
    void Assign(const TStrings& other);
    std::vector<std::u16string> ToVector() const;
};

class TStringList : public TStrings {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::u16string> texts);
    int Count() const override { return static_cast<int>(items_.size()); }
    std::u16string Get(int index) const override { return items_.at(static_cast<size_t>(index)).first; }
    void Put(int index, const std::u16string& text) override { items_.at(static_cast<size_t>(index)).first = text; }
    uint64_t GetObject(int index) const override { return items_.at(static_cast<size_t>(index)).second; }
    void PutObject(int index, uint64_t value) override { items_.at(static_cast<size_t>(index)).second = value; }
    void InsertObject(int index, const std::u16string& text, uint64_t value) override;
    void Delete(int index) override;
    void Clear() override { items_.clear(); }

private:
    std::vector<std::pair<std::u16string, uint64_t>> items_;
};

} // namespace vcl
