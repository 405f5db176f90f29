/*
 * Shared helpers for the directory dialogs. SetUpDialog gives a resizable dialog its common start.
 * ReadWindowSettings and WriteWindowSettings restore and keep its size and maximized state in a
 * named settings section. StoreEditedEntry writes an editor's entry to the database inside an undo
 * step. The forms call SetUpDialog in their constructors, ReadWindowSettings before ShowModal and
 * WriteWindowSettings after it, so the minimum size set by SetUpDialog bounds the size read back.
 */
#include "directories/WindowSettings.h"
#include "platform/vcl/Dialogs.h"
#include "services/Clamp.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "services/SharedHeaderConstants.h"
#include "storage/DataBase.h"
#include "storage/EditedEntry.h"

void SetUpDialog(vcl::TForm& form, const std::u16string& name, int clientWidth, int clientHeight, int minWidth,
                 int minHeight)
{
    form.SetName(name);
    form.SetBorderStyle(vcl::TFormBorderStyle::bsSizeable);
    form.SetPosition(vcl::TPosition::poOwnerFormCenter);
    form.Font().SetName(GetUiFontName());
    form.SetClientWidth(clientWidth);
    form.SetClientHeight(clientHeight);
    // These minimums also serve as the lower bound in ReadWindowSettings.
    form.SetConstraints(minWidth, minHeight);
}

void ReadWindowSettings(vcl::TForm& form, const std::u16string& section, int defaultWidth, int defaultHeight)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    // For example, with a minimum of 431 on a screen 1920 wide, a stored 5000 gives 1920 and a
    // stored 100 gives 431.
    const int width = Clamp(settings.ReadInteger(section, kKeyWindowWidth, defaultWidth),
                            form.Constraints().MinWidth, vcl::Screen->Width());
    const int height = Clamp(settings.ReadInteger(section, kKeyWindowHeight, defaultHeight),
                             form.Constraints().MinHeight, vcl::Screen->Height());
    // Left and top stay as they are, so the window keeps the placement it already has.
    form.SetBounds(form.Left(), form.Top(), width, height);
    form.SetWindowState(settings.ReadInteger(section, kKeyWindowMaximized, 0) != 0 ? vcl::TWindowState::wsMaximized
                                                                                    : vcl::TWindowState::wsNormal);
}

void WriteWindowSettings(vcl::TForm& form, const std::u16string& section)
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    const vcl::TWindowState state = form.WindowState();
    settings.WriteInteger(section, kKeyWindowMaximized, state == vcl::TWindowState::wsMaximized ? 1 : 0);
    // A maximized window keeps the size it was last given in its normal state. A minimized one
    // writes 0 for maximized and no size.
    if (state == vcl::TWindowState::wsNormal) {
        settings.WriteInteger(section, kKeyWindowWidth, form.Width());
        settings.WriteInteger(section, kKeyWindowHeight, form.Height());
    }
}

uint64_t StoreEditedEntry(TDataBase& db, std::unique_ptr<kelbo::TBaseEntry> entry, uint64_t id,
                          const kelbo::TEditedEntry* edited, bool sayRefused)
{
    if (edited) {
        edited->Follow(*entry);
        // The id follows renames too. When it comes out 0, the entry is added as new rather than
        // stored over an id.
        id = edited->Follow(id);
        if (id != 0)
            edited->TakeStoredChanges(*entry);
    }
    const uint64_t step = db.BeginUndoStep(id != 0 ? kelbo::ukEdit : kelbo::ukAdd);
    // StoreEntry reports success with a nonzero result, and the id is then returned. AddEntry
    // returns the new id, or 0 on failure.
    const uint64_t stored = id != 0 ? (db.StoreEntry(entry, kelbo::CurrentStamp()) != 0 ? id : 0)
                                    : db.AddEntry(entry, 0, kelbo::CurrentStamp());
    if (stored == 0) {
        // A refused store leaves its undo step reverted.
        db.UndoStepOf(step);
        if (sayRefused)
            vcl::MessageDlg(EntryRefusedText(db.IdsUsedUp(), Translate(2091, u"The entry was not stored: it is "
                                                                                 u"read-only for you or no longer exists.")),
                            vcl::TMsgDlgType::mtError, vcl::mbOK);
    }
    return stored;
}
