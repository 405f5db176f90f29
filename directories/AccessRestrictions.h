#pragma once
// TFrameAccessRestrictions: the bar at the bottom of every entry editor. OK and Cancel
// on the right; on the left the access button, whose menu shows and edits the three
// access fields of the edited entry (read-only, hidden, owner). The bar decides in the
// user interface who may change them and disables OK when the current user may not
// change the entry; the storage core enforces the same rules when the entry is stored.
//
// The host editor calls Init once, SetAccess when the entry is loaded, optionally
// Lock, EnableOk whenever its own verdict on OK changes, and after OK reads the
// choices with GetAccess (or ApplyTo) into the entry it stores:
//
//     FrameAccessRestrictions1->Init(Handle());
//     FrameAccessRestrictions1->SetAccess(entry.ReadOnly(), entry.Hidden(), entry.Owner());
//     if (ShowModal() == vcl::mrOk) FrameAccessRestrictions1->ApplyTo(entry);
#include "model/Users.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

#include <cstdint>
#include <string>
#include <vector>

class TDataBase;
namespace kelbo {
class TBaseEntry;
}

class TFrameAccessRestrictions : public vcl::TFrame {
public:
    explicit TFrameAccessRestrictions(vcl::TComponent* owner);
    ~TFrameAccessRestrictions() override;

    // Binds the bar to its editor (once, before the first SetAccess): captions, the
    // database, the access button shown.
    void Init(vcl::HWND host);
    // Loads the edited entry's access fields and rebuilds the Owner submenu (one
    // radio item per user, the administrator first). Only the administrator may pick
    // an owner; only the administrator and the owner may change "Read only" and
    // "Hidden"; a read-only entry of another user locks the bar.
    void SetAccess(bool readOnly, bool hidden, uint64_t ownerId);
    // OK, "Read only" and "Hidden" disabled for good (the owner items keep their state).
    void Lock();
    bool Locked() const { return locked_; }
    // The editor's verdict on OK; ignored once the bar is locked.
    void EnableOk(bool enabled);

    // The access fields to store after OK. What the current user may not change comes
    // back as it was loaded: the owner for every user but the administrator, the two
    // flags for a user who is neither the administrator nor the loaded owner.
    void GetAccess(uint8_t& readOnly, uint8_t& hidden, uint64_t& ownerId) const;
    // GetAccess written into the entry (TBaseEntry::SetAccess).
    void ApplyTo(kelbo::TBaseEntry& entry) const;

    // Handlers.
    void BtAccessClick();
    void OwnerMenuItemClick(vcl::TObject* sender);

    // The owner as chosen (0: the administrator).
    uint64_t OwnerId = 0;
    // The users of the Owner submenu, the administrator first; an item's Tag is its
    // position here.
    const std::vector<kelbo::TUser>& Users() const { return users_; }

    vcl::TBitBtn* BtAccess = nullptr;
    vcl::TBitBtn* BtOk = nullptr;
    vcl::TBitBtn* BtCancel = nullptr;
    vcl::TPopupMenu* AccessMenu = nullptr;
    vcl::TMenuItem* BtReadOnly = nullptr;
    vcl::TMenuItem* BtHidden = nullptr;
    vcl::TMenuItem* BtOwner = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;

private:
    // Whether the current user may change the two flags of the loaded entry.
    bool MayChangeFlags() const;
    uint64_t CurrentUser() const;
    void CheckOwnerItem();

    vcl::HWND host_ = 0;
    TDataBase* db_ = nullptr;
    std::vector<kelbo::TUser> users_;
    std::u16string administratorCaption_;
    bool locked_ = false;
    bool loaded_ = false;
    bool loadedReadOnly_ = false;
    bool loadedHidden_ = false;
    uint64_t loadedOwner_ = 0;
};
