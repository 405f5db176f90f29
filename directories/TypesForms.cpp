/*
 * Builds the directories window and the entry picker around one embedded tree frame. TFormTypes
 * makes a checkable tool button per directory kind, each carrying its kind in its Tag, and a click
 * reloads the frame for that kind through SelectKind. TFormSelectType sets a caption and size for
 * a kind, loads the frame in picking mode and turns the frame's chosen message into OK. Both bind
 * the frame to their window handle before loading it, and both save their size in a settings
 * section of their own after the modal loop ends.
 */
#include "directories/TypesForms.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"

using namespace vcl;

namespace {
// Separate sections keep the two windows' sizes apart, so resizing the picker leaves the
// directories window as it was.
const std::u16string kTypesSection = u"CategoriesForm";
const std::u16string kSelectSection = u"SelectCategoryWindow";

// The tree frame filling the window; the tree takes the focus when it is shown.
TFrameCategories* EmbedFrame(TForm& form)
{
    auto* frame = new TFrameCategories(&form);
    frame->SetParent(&form);
    frame->SetAlign(TAlign::alClient);
    // Runs on each activation: the tree takes the focus only when it can accept it, and its header
    // is repainted either way.
    form.OnActivate = [frame](TObject*) {
        if (frame->CategoriesTree->CanFocus())
            frame->CategoriesTree->SetFocus();
        frame->CategoriesTree->Header().Invalidate();
    };
    return frame;
}
} // namespace

// ---- TFormTypes ----------------------------------------------------------------------

TFormTypes::TFormTypes(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormTypes", 720, 480, 431, 377);
    // The designed size is read after SetUpDialog; ReadWindowSettings falls back to it when the
    // section holds no size yet.
    designedWidth_ = Width();
    designedHeight_ = Height();
    SetCaption(Translate(7000, u"Categories"));

    ToolBarImages = TImageList::FromIconSet(this, u"ToolBarImages", u"TypesToolBarImages", 24);
    ToolBar1 = new TToolBar(this);
    ToolBar1->SetName(u"ToolBar1");
    ToolBar1->SetParent(this);
    ToolBar1->SetImages(ToolBarImages);
    ToolBar1->SetShowCaptions(true);
    ToolBar1->SetList(true);
    ToolBar1->SetButtonHeight(34);
    ToolBar1->SetAutoSize(true);
    ToolBar1->SetAlign(TAlign::alTop);

    struct Setup {
        TToolButton*& button;
        const char16_t* name;
        uint32_t textId;
        const char16_t* caption;
        uint64_t kind;
        int image;
    };
    // The row with kind 0 is the separator: the loop gives it an 8-pixel width and skips the
    // handler, tag, image and caption.
    Setup setups[] = {
        {BtTransactions, u"BtTransactions", 1011, u"Transactions", kelbo::dkTransaction, 0},
        {BtEvents, u"BtEvents", 58, u"Events", kelbo::dkEventCategories, 3},
        {BtBudget, u"BtBudget", 1081, u"Budget", kelbo::dkBudgetCategories, 9},
        {BtLoans, u"BtLoans", 1102, u"Loans", kelbo::dkLoanCategories, 5},
        {ToolButton1, u"ToolButton1", 0, u"", 0, -1},
        {BtFamily, u"BtFamily", 7005, u"Family members", kelbo::dkFamilyMembers, 1},
        {BtPayee, u"BtPayee", 33004, u"Payee", kelbo::dkPayees, 2},
        {BtProjects, u"BtProjects", 57, u"Projects", kelbo::dkProjects, 8},
        {BtTags, u"BtTags", 7006, u"Tags", kelbo::dkTags, 6},
    };
    for (Setup& s : setups) {
        s.button = new TToolButton(this);
        s.button->SetName(s.name);
        s.button->SetParent(ToolBar1);
        // A check-style button that stays down until another button of the group is pressed.
        if (s.kind == 0) {
            s.button->SetStyle(TToolButtonStyle::tbsSeparator);
            s.button->SetWidth(8);
            continue;
        }
        s.button->SetStyle(TToolButtonStyle::tbsCheck);
        s.button->SetGrouped(true);
        s.button->SetAutoSize(true);
        s.button->SetImageIndex(s.image);
        // The kind rides in the Tag and the click handler reads it back, so one lambda serves
        // every button.
        s.button->SetTag(static_cast<intptr_t>(s.kind));
        s.button->SetCaption(Translate(s.textId, s.caption));
        s.button->OnClick = [this](TObject* sender) {
            SelectKind(static_cast<uint64_t>(static_cast<TToolButton*>(sender)->Tag()));
        };
    }

    FrameCategories1 = EmbedFrame(*this);
    // On destroy the frame releases the database it was given in Init.
    OnDestroy = [this](TObject*) { FrameCategories1->Detach(); };
}

TFormTypes::~TFormTypes() = default;

void TFormTypes::Execute(uint64_t kind)
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    // The frame is bound to the window handle before SelectKind loads it. The saved size is
    // applied before the modal loop and written after it.
    FrameCategories1->Init(Handle());
    ReadWindowSettings(*this, kTypesSection, designedWidth_, designedHeight_);
    SelectKind(kind);
    ShowModal();
    WriteWindowSettings(*this, kTypesSection);
}

void TFormTypes::SelectKind(uint64_t kind)
{
    FrameCategories1->Load(false, 0, kind);
    // Each button is set explicitly, so only the button whose Tag equals the kind is down. A kind
    // that no button carries leaves all of them up.
    for (TToolButton* b : {BtTransactions, BtEvents, BtBudget, BtLoans, BtFamily, BtPayee, BtProjects, BtTags})
        b->SetDown(static_cast<uint64_t>(b->Tag()) == kind);
    // The title names the directory shown: the categories of the four buttons before
    // the separator are "Categories", the other directories go by their button.
    std::u16string title = Translate(7000, u"Categories");
    // At most one of these is down after the loop above, so the title is that button's caption or
    // stays "Categories".
    for (TToolButton* b : {BtFamily, BtPayee, BtProjects, BtTags})
        if (b->Down())
            title = b->Caption();
    SetCaption(title);
}

void TFormTypes::Dispatch(TMessage& message)
{
    // The chosen message is swallowed: in the editing window a double click on a row does not
    // close it.
    if (message.Msg == UM_ENTRY_CHOSEN)
        return;
    TForm::Dispatch(message);
}

// ---- TFormSelectType -----------------------------------------------------------------

TFormSelectType::TFormSelectType(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormSelectType", 560, 440, 333, 300);
    designedWidth_ = Width();
    designedHeight_ = Height();

    FrameCategories1 = EmbedFrame(*this);
}

void TFormSelectType::Prepare(uint64_t kind)
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    switch (kind) {
    case kelbo::dkFamilyMembers: SetCaption(Translate(7005, u"Family members")); break;
    case kelbo::dkTags: SetCaption(Translate(408, u"Tags")); break;
    case kelbo::dkPayees: SetCaption(Translate(33004, u"Payee")); break;
    case kelbo::dkProjects: SetCaption(Translate(57, u"Projects")); break;
    // Any kind without a case of its own, category kinds included, gets the title "Categories".
    default: SetCaption(Translate(1007, u"Categories")); break;
    }
    FrameCategories1->Init(Handle());
    ReadWindowSettings(*this, kSelectSection, designedWidth_, designedHeight_);
}

uint64_t TFormSelectType::SelectEntry(uint64_t currentId, uint64_t kind)
{
    Prepare(kind);
    // true selects picking mode with currentId as the focused row.
    FrameCategories1->Load(true, currentId, kind);
    const bool ok = ShowModal() == mrOk;
    Finish();
    // The frame is detached by Finish before GetFocusedId is read; after Cancel or closing,
    // currentId comes back untouched.
    return ok ? FrameCategories1->GetFocusedId() : currentId;
}

bool TFormSelectType::SelectEntries(std::vector<uint64_t>& ids, uint64_t kind)
{
    Prepare(kind);
    // ids goes in as the preset selection and is overwritten with the frame's selection only on
    // OK.
    FrameCategories1->LoadSelected(ids, kind);
    const bool ok = ShowModal() == mrOk;
    Finish();
    if (!ok)
        return false;
    FrameCategories1->GetSelectedIds(ids);
    return true;
}

void TFormSelectType::Finish()
{
    // The window is closed: the frame lets go of the database, the size is kept.
    FrameCategories1->Detach();
    WriteWindowSettings(*this, kSelectSection);
}

void TFormSelectType::Dispatch(TMessage& message)
{
    if (message.Msg == UM_ENTRY_CHOSEN) {
        // A double click on a row counts as OK and ends the modal loop.
        SetModalResult(mrOk);
        return;
    }
    TForm::Dispatch(message);
}
