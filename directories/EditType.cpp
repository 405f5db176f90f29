/*
 * A modal editor for one directory entry, held as a TCategory. The constructor builds the controls
 * and a scope menu on the name field's left button. Execute loads the entry by id, or sets up a
 * new one under the parent, fills the controls, runs the dialog and on OK writes the access, name
 * and notes back into entry_ before storing it. entry_ is the state shared with the handlers: the
 * icon picker and the scope menu change it while the dialog is open, and Execute stores what they
 * left. The scope handlers only change entry_.parentId; UpdateScopeImage then shows the matching
 * image.
 */
#include "directories/EditType.h"
#include "directories/ImagePicker.h"
#include "directories/WindowSettings.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/EntryDrawing.h"
#include "storage/DataBase.h"
#include "storage/EditedEntry.h"

using namespace vcl;
using kelbo::TCategory;

TFormEditType::TFormEditType(TComponent* owner) : TForm(owner)
{
    SetName(u"FormEditType");
    // The captions set here in English are replaced further down. Execute then sets the window
    // caption again according to the kind of entry.
    SetCaption(u"Category");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetPosition(TPosition::poOwnerFormCenter);
    Font().SetName(GetUiFontName());
    SetClientWidth(451);
    SetClientHeight(262);

    // Images 0, 1 and 2 of this list stand for income and expenses, income only and expenses only.
    // Both the menu and the name field's left button use them.
    TypeIcon = TImageList::FromIconSet(this, u"TypeIcon", u"TypeIcon");

    BtIcon = new TBitBtn(this);
    BtIcon->SetName(u"BtIcon");
    BtIcon->SetParent(this);
    BtIcon->SetBounds(12, 12, 72, 72);
    BtIcon->SetCaption(u"Icon");
    // The icon button is left out of the tab order, so tabbing moves between the text fields and
    // the access frame.
    BtIcon->SetTabStop(false);
    BtIcon->OnClick = [this](TObject*) { BtIconClick(); };

    LbName = new TLabel(this);
    LbName->SetName(u"LbName");
    LbName->SetParent(this);
    LbName->SetBounds(96, 12, 200, 17);
    LbName->SetCaption(u"Name");
    EdName = new TButtonedEdit(this);
    EdName->SetName(u"EdName");
    EdName->SetParent(this);
    // The name field reaches to 12 pixels from the right edge. Its right anchor keeps that gap
    // when the form is resized.
    EdName->SetBounds(96, 32, ClientWidth() - 96 - 12, 25);
    EdName->SetAnchors(akLeft | akTop | akRight);
    EdName->SetMaxLength(65535);
    EdName->SetImages(TypeIcon);

    LbComment = new TLabel(this);
    LbComment->SetName(u"LbComment");
    LbComment->SetParent(this);
    LbComment->SetBounds(96, 66, 200, 17);
    LbComment->SetCaption(u"Notes");
    EdComment = new TMemo(this);
    EdComment->SetName(u"EdComment");
    EdComment->SetParent(this);
    // The notes memo fills the space from y 86 down to 50 pixels above the bottom. The 42 pixel
    // access frame sits in the lower part of that margin.
    EdComment->SetBounds(96, 86, ClientWidth() - 96 - 12, ClientHeight() - 86 - 50);
    EdComment->SetAnchors(akAll);
    EdComment->SetMaxLength(65535);
    EdComment->SetScrollBars(TScrollStyle::ssVertical);

    FrameAccessRestrictions1 = new TFrameAccessRestrictions(this);
    FrameAccessRestrictions1->SetParent(this);
    FrameAccessRestrictions1->SetBounds(0, ClientHeight() - 42, ClientWidth(), 42);
    FrameAccessRestrictions1->SetAlign(TAlign::alBottom);

    TypeMenu = new TPopupMenu(this);
    TypeMenu->SetName(u"TypeMenu");
    TypeMenu->SetImages(TypeIcon);
    // Each menu item captures its scope and calls SetScope with it. The image index given here
    // matches the one UpdateScopeImage chooses for that scope.
    auto item = [this](const std::u16string& name, const std::u16string& caption, int image, uint64_t scope) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->SetCaption(caption);
        i->SetImageIndex(image);
        i->OnClick = [this, scope](TObject*) { SetScope(scope); };
        TypeMenu->Items()->Add(i);
        return i;
    };
    BtAll = item(u"BtAll", Translate(23003, u"Income and expenses"), 0, kelbo::dkTransaction);
    BtIncome = item(u"BtIncome", Translate(1038, u"Income"), 1, kelbo::dkIncome);
    BtExpenses = item(u"BtExpenses", Translate(1039, u"Expenses"), 2, kelbo::dkExpense);
    EdName->OnLeftButtonClick = [this](TObject*) {
        // The menu opens below the field's left edge: client point (0, Height) is turned into
        // screen coordinates.
        const TPoint p = EdName->ClientToScreen(TPoint{0, EdName->Height()});
        TypeMenu->SetPopupComponent(EdName);
        TypeMenu->Popup(p.X, p.Y);
    };

    LbName->SetCaption(Translate(9, u"Name"));
    LbComment->SetCaption(Translate(405, u"Notes"));
    BtIcon->SetCaption(Translate(6007, u"Icon"));
    OnActivate = [this](TObject*) {
        if (EdName->CanFocus())
            EdName->SetFocus();
    };
}

// A nonzero id loads that stored entry and ignores the parent. Id 0 sets up a new entry under the
// parent. It returns the stored id, or 0 when the id names no category, the user cancels or
// nothing is stored.
uint64_t TFormEditType::Execute(uint64_t id, uint64_t parentId)
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    TDataBase& db = GetDatabase();
    kelbo::TEditedEntry edited(db);
    // The frame is given the window handle on each call, before it is locked or filled below.
    FrameAccessRestrictions1->Init(Handle());
    // The icon button first shows image 0. The entry's own icon is set after loading, further
    // down.
    SetButtonImage(BtIcon, LargeEntryIcons(), 0);

    if (id != 0) {
        const kelbo::TBaseEntry* stored = db.FindEntry(id, kelbo::kPartDirectories);
        // A missing entry, or one of another class, returns 0 without showing the dialog.
        if (!stored || stored->ClassCode() != kelbo::kCategoryCode)
            return 0;
        entry_ = *static_cast<const TCategory*>(stored);
        entry_.LoadTexts(db);
        edited.KeepLoaded(entry_);
        // A read-only stored entry locks the access frame.
        if (db.IsCategoryReadOnly(id))
            FrameAccessRestrictions1->Lock();
    } else {
        entry_ = TCategory();
        entry_.SetAccess(0, 0, db.CurrentUser());
        // The parent is either a directory kind or an entry id. It also decides the caption and
        // the scope button below.
        entry_.parentId = parentId;
        // Nothing is added below another user's read-only entry.
        if (db.IsCategoryReadOnly(parentId))
            FrameAccessRestrictions1->Lock();
    }

    // Only the four directory kinds get their own caption. An entry whose parent is another
    // entry's id falls through to "Category", even when it sits inside the payees or the tags.
    switch (entry_.parentId) {
    case kelbo::dkFamilyMembers: SetCaption(Translate(407, u"Family member")); break;
    case kelbo::dkPayees: SetCaption(Translate(419, u"Payee")); break;
    case kelbo::dkProjects: SetCaption(Translate(427, u"Project")); break;
    case kelbo::dkTags: SetCaption(Translate(1079, u"Tag")); break;
    default: SetCaption(Translate(406, u"Category")); break;
    }
    EdName->SetText(entry_.name);
    EdComment->SetText(entry_.notes);
    // The scope button is only shown when the parent is one of the three transaction kinds, that
    // is, for a top-level transaction category.
    const bool scoped = entry_.parentId == kelbo::dkIncome || entry_.parentId == kelbo::dkExpense ||
                        entry_.parentId == kelbo::dkTransaction;
    EdName->SetLeftButton({scoped, true, 0, Translate(23003, u"Income and expenses")});
    UpdateScopeImage();
    FrameAccessRestrictions1->SetAccess(entry_.ReadOnly() != 0, entry_.Hidden() != 0, entry_.Owner());
    SetButtonImage(BtIcon, LargeEntryIcons(), entry_.icon);

    // On cancel nothing is stored, although entry_ may still hold the icon or scope chosen while
    // the dialog was open.
    if (ShowModal() != mrOk)
        return 0;

    // The access frame's settings go in first, then the name and notes. The icon and parentId are
    // already in entry_ from the handlers.
    FrameAccessRestrictions1->ApplyTo(entry_);
    entry_.name = EdName->Text();
    entry_.notes = EdComment->Text();
    return StoreEditedEntry(db, std::make_unique<TCategory>(entry_), id, &edited, true);
}

void TFormEditType::BtIconClick()
{
    // The picker is given entry_.icon and the button. Execute later stores whatever entry_.icon
    // then holds.
    PickEntryIcon(this, entry_.icon, BtIcon);
}

void TFormEditType::SetScope(uint64_t parentId)
{
    // The scope is the parent itself. Picking one changes where the stored category sits: under
    // income, under expenses, or under the kind that covers both.
    entry_.parentId = parentId;
    UpdateScopeImage();
}

// These three handlers do the same as the menu items built in the constructor.
void TFormEditType::BtAllClick() { SetScope(kelbo::dkTransaction); }

void TFormEditType::BtIncomeClick() { SetScope(kelbo::dkIncome); }

void TFormEditType::BtExpensesClick() { SetScope(kelbo::dkExpense); }

void TFormEditType::UpdateScopeImage()
{
    TButtonedEdit::TEditButton button = EdName->LeftButton();
    // Income shows image 1 and expenses image 2. Every other parent, dkTransaction included, shows
    // image 0.
    button.ImageIndex = entry_.parentId == kelbo::dkIncome ? 1 : (entry_.parentId == kelbo::dkExpense ? 2 : 0);
    EdName->SetLeftButton(button);
}
