// The currencies window: the list with search, the commands and the rate download.
#include "directories/CurrenciesForm.h"
#include "directories/WindowSettings.h"
#include "platform/rtl/Text.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/SysUtils.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "storage/EditedEntry.h"
#include "storage/RenamedIds.h"

#include <algorithm>

using namespace vcl;
using kelbo::TCurrency;

namespace {
const std::u16string kSection = u"CurrenciesWindow";
constexpr int kCurrenciesButtonHeight = 28;
constexpr int kCurrenciesButtonGap = 6;
constexpr int kMargin = 9;
constexpr int kCurrenciesRowHeight = 24;
constexpr TColor kCurrenciesSelected = 0xE8A766;  // RGB(102, 167, 232)
constexpr TColor kOddRow = 0xF5F5F4;    // RGB(244, 245, 245)
constexpr TColor kHiddenText = 0x808080;
// Pictures of ButtonIcons.
enum : int {
    kImgAdd = 0, kImgEdit = 1, kImgDelete = 2, kImgClose = 3, kImgDownload = 6, kImgDefault = 7, kImgRates = 8,
    kImgEnable = 11, kImgDisable = 12,
};
} // namespace

// The controls are built here in code rather than loaded, and the runner is created first so that
// a download can start from the first Execute.
TFormCurrencies::TFormCurrencies(TComponent* owner)
    : TForm(owner), runner_(std::make_unique<kelbo::TRequestRunner>())
{
    SetUpDialog(*this, u"FormCurrencies", 434, 461, 377, 431);

    ButtonIcons = TImageList::FromIconSet(this, u"ButtonIcons", u"CurrenciesButtons");
    SearchIcon = TImageList::FromIconSet(this, u"SearchIcon", u"SearchIcon");

    ButtonsPanel = new TPanel(this);
    ButtonsPanel->SetName(u"ButtonsPanel");
    ButtonsPanel->SetParent(this);
    ButtonsPanel->SetBevelOuter(TBevelCut::bvNone);
    // The width of 150 only holds until LayoutButtons, which sets the panel width from the widest
    // caption.
    ButtonsPanel->SetBounds(ClientWidth() - 150, 0, 150, ClientHeight());
    ButtonsPanel->SetAlign(TAlign::alRight);
    // A null click handler leaves OnClick unset, as for BtExit, whose modal result alone ends
    // ShowModal.
    auto button = [this](const std::u16string& name, int image, void (TFormCurrencies::*click)()) {
        auto* b = new TBitBtn(this);
        b->SetName(name);
        b->SetParent(ButtonsPanel);
        b->SetImages(ButtonIcons);
        b->SetImageIndex(image);
        if (click)
            b->OnClick = [this, click](TObject*) { (this->*click)(); };
        return b;
    };
    BtAdd = button(u"BtAdd", kImgAdd, &TFormCurrencies::BtAddClick);
    BtEdit = button(u"BtEdit", kImgEdit, &TFormCurrencies::BtEditClick);
    BtDel = button(u"BtDel", kImgDelete, &TFormCurrencies::BtDelClick);
    BtSetDefault = button(u"BtSetDefault", kImgDefault, &TFormCurrencies::BtSetDefaultClick);
    BtEnable = button(u"BtEnable", kImgEnable, &TFormCurrencies::BtEnableClick);
    BtExRate = button(u"BtExRate", kImgRates, &TFormCurrencies::BtExRateClick);
    BtDownloadExRates = button(u"BtDownloadExRates", kImgDownload, &TFormCurrencies::BtDownloadExRatesClick);
    BtExit = button(u"BtExit", kImgClose, nullptr);
    // Cancel plus mrCancel lets both Escape and a click on Close end the ShowModal in Execute.
    BtExit->SetCancel(true);
    BtExit->SetModalResult(mrCancel);

    LeftPanel = new TPanel(this);
    LeftPanel->SetName(u"LeftPanel");
    LeftPanel->SetParent(this);
    LeftPanel->SetBevelOuter(TBevelCut::bvNone);
    LeftPanel->SetAlignWithMargins(true);
    LeftPanel->SetMargins(kMargin, kMargin, 0, kMargin);
    LeftPanel->SetAlign(TAlign::alClient);

    SearchPanel = new TPanel(LeftPanel);
    SearchPanel->SetName(u"SearchPanel");
    SearchPanel->SetParent(LeftPanel);
    SearchPanel->SetBevelOuter(TBevelCut::bvNone);
    // The panel is 33 pixels high and the 25-pixel edit sits on its bottom, leaving an 8-pixel gap
    // between the list and the search box.
    SearchPanel->SetBounds(0, LeftPanel->Height() - 33, LeftPanel->Width(), 33);
    SearchPanel->SetAlign(TAlign::alBottom);
    EdSearch = new TButtonedEdit(this);
    EdSearch->SetName(u"EdSearch");
    EdSearch->SetParent(SearchPanel);
    EdSearch->SetBounds(0, 8, SearchPanel->Width(), 25);
    EdSearch->SetAlign(TAlign::alBottom);
    EdSearch->SetImages(SearchIcon);
    EdSearch->SetLeftButton({true, true, 1, u""});
    // The right button is the clear button; EdSearchChange shows it only while there is search
    // text, and EdSearchRightButtonClick empties the text.
    EdSearch->SetRightButton({false, true, 0, u""});
    EdSearch->OnChange = [this](TObject*) { EdSearchChange(); };
    EdSearch->OnRightButtonClick = [this](TObject*) { EdSearchRightButtonClick(); };

    LBCurrencies = new TListBox(this);
    LBCurrencies->SetName(u"LBCurrencies");
    LBCurrencies->SetParent(LeftPanel);
    // Rows are owner-drawn from rows_ by index, so Items and rows_ must stay the same length and
    // order; FillList is the only place that fills either, and it fills them in pairs.
    LBCurrencies->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    LBCurrencies->SetItemHeight(kCurrenciesRowHeight);
    LBCurrencies->SetAlign(TAlign::alClient);
    LBCurrencies->OnClick = [this](TObject*) { LBCurrenciesClick(); };
    LBCurrencies->OnDblClick = [this](TObject*) { BtEditClick(); };
    LBCurrencies->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
        LBCurrenciesDrawItem(index, rect, state);
    };
    // Key down only records the key; the action waits for a matching key up in LBCurrenciesKeyUp.
    LBCurrencies->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { LBCurrenciesKeyDown(key); };
    LBCurrencies->OnKeyUp = [this](TObject*, WORD& key, TShiftState) { LBCurrenciesKeyUp(key); };
    // The rate or code is drawn against the row's right edge, so a width change has to repaint
    // every row.
    OnResize = [this](TObject*) { LBCurrencies->Invalidate(); };

    BtAdd->SetCaption(Translate(4, u"Add"));
    BtEdit->SetCaption(Translate(5, u"Edit"));
    BtDel->SetCaption(Translate(6, u"Delete"));
    BtExit->SetCaption(Translate(8, u"Close"));
    BtDownloadExRates->SetCaption(Translate(27000, u"Download ex. rates"));
    SetCaption(Translate(3000, u"Currencies"));
    deletePrefix_ = Translate(3002, u"Delete currency");
    BtExRate->SetCaption(Translate(3003, u"Exchange rates"));
    BtSetDefault->SetCaption(Translate(3005, u"Set default"));
    textEnable_ = Translate(3006, u"Enable");
    textDisable_ = Translate(3007, u"Disable");
    // UpdateButtons later switches between textEnable_ and textDisable_ by the selected currency's
    // shown flag.
    BtEnable->SetCaption(textDisable_);
    EdSearch->SetTextHint(Translate(23013, u"Search"));
    // Called here with the default font and again in Execute after the font size from the settings
    // is applied, because text widths change with the size.
    LayoutButtons();
}

TFormCurrencies::~TFormCurrencies()
{
    // The reply of a download still running is dropped with the runner.
    runner_.reset();
}

void TFormCurrencies::LayoutButtons()
{
    TCanvas& c = *Canvas();
    c.Font().Assign(Font());
    // Both Enable and Disable texts are measured because BtEnable may show either one later.
    // Starting at 50 keeps a minimum width for short captions.
    int w = 50;
    for (const std::u16string& text :
         {BtAdd->Caption(), BtEdit->Caption(), BtDel->Caption(), BtExit->Caption(), BtSetDefault->Caption(),
          textEnable_, textDisable_, BtExRate->Caption(), BtDownloadExRates->Caption()})
        w = std::max(w, c.TextWidth(text));
    // The panel is 52 pixels wider than the widest caption, to fit icon and margins, and is
    // clamped to 100..250. A widest caption of 120 gives a panel of 172 and buttons of 154, while
    // a caption of 220 is held to a 250 panel with 232-pixel buttons.
    const int panel = std::clamp(w + 52, 100, 250);
    ButtonsPanel->SetWidth(panel);
    const int width = panel - 2 * kMargin;
    int top = kMargin;
    for (TBitBtn* b : {BtAdd, BtEdit, BtDel, BtSetDefault, BtEnable}) {
        b->SetBounds(kMargin, top, width, kCurrenciesButtonHeight);
        top += kCurrenciesButtonHeight + kCurrenciesButtonGap;
    }
    // The rate commands stand apart from the editing ones.
    top += 2 * kCurrenciesButtonGap;
    for (TBitBtn* b : {BtExRate, BtDownloadExRates}) {
        b->SetBounds(kMargin, top, width, kCurrenciesButtonHeight);
        top += kCurrenciesButtonHeight + kCurrenciesButtonGap;
    }
    // Close is placed against the panel bottom, and the bottom anchor keeps it there when the
    // window is resized.
    BtExit->SetBounds(kMargin, ButtonsPanel->Height() - kMargin - kCurrenciesButtonHeight, width, kCurrenciesButtonHeight);
    BtExit->SetAnchors(akLeft | akBottom);
}

void TFormCurrencies::Execute()
{
    Settings::CSettingsStorage& settings = GetSettingsStorage();
    Font().SetSize(settings.GetFontSize());
    LBCurrencies->Font().SetName(GetUiFontName());
    LBCurrencies->Font().SetSize(settings.FontSize);
    ReadWindowSettings(*this, kSection, 450, 500);
    LayoutButtons();
    // db_ must be set before FillList, which leaves the list empty while there is no database.
    db_ = &GetDatabase();
    FillList();
    ShowModal();
    // Closing the window drops the reply of a download still running.
    runner_->Stop();
    // download_ is still set only if no reply arrived before closing; the busy cursor and disabled
    // button it brought are undone here since OnDownloadExRatesDone will not run.
    if (download_) {
        download_.reset();
        busy_.reset();
        BtDownloadExRates->SetEnabled(true);
    }
    WriteWindowSettings(*this, kSection);
}

const TCurrency* TFormCurrencies::Selected() const
{
    const int i = LBCurrencies->ItemIndex();
    // ItemIndex is -1 with no selection; the range check also covers a list index without a
    // matching row.
    return i >= 0 && i < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(i)] : nullptr;
}

void TFormCurrencies::FillList()
{
    LBCurrencies->Clear();
    rows_.clear();
    if (!db_)
        return;
    std::vector<TCurrency> all;
    db_->GetCurrenciesSorted(all, true);
    // Both the search and each name and code are upper-cased, so matching ignores case: typing
    // "eu" keeps a currency with code "EUR" or a name containing "Eu".
    const std::u16string search = AnsiUpperCase(EdSearch->Text());
    LBCurrencies->Items().BeginUpdate();
    for (TCurrency& c : all) {
        if (!search.empty() && AnsiUpperCase(c.name).find(search) == std::u16string::npos &&
            AnsiUpperCase(c.GetCode()).find(search) == std::u16string::npos)
            continue;
        // The rows draw the currencies themselves; their texts are the names, by
        // which typed letters find a currency.
        LBCurrencies->Items().Add(c.name);
        // The name is added to Items before the move, because moving first would leave c.name
        // empty.
        rows_.push_back(std::move(c));
    }
    LBCurrencies->Items().EndUpdate();
    // With no rows nothing is selected, so Selected is null and UpdateButtons leaves only the
    // stateless buttons enabled.
    if (!rows_.empty())
        LBCurrencies->SetItemIndex(0);
    UpdateButtons();
}

void TFormCurrencies::UpdateButtons()
{
    const TCurrency* c = Selected();
    // The "<none>" row (id 0) stands for no currency: only Edit (a new one) acts on it.
    const bool stored = c && c->Id() != 0;
    BtEdit->SetEnabled(c != nullptr);
    BtSetDefault->SetEnabled(stored);
    BtEnable->SetEnabled(stored);
    // Delete also needs reserved23 to be zero; BtDelClick checks the same field again before
    // acting.
    BtDel->SetEnabled(stored && c->reserved23 == 0);
    // With no selection the button offers Disable.
    const bool shown = !c || c->shown != 0;
    BtEnable->SetCaption(shown ? textDisable_ : textEnable_);
    BtEnable->SetImageIndex(shown ? kImgDisable : kImgEnable);
}

void TFormCurrencies::LBCurrenciesClick() { UpdateButtons(); }

void TFormCurrencies::LBCurrenciesDrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    if (index < 0 || index >= static_cast<int>(rows_.size()) || !db_)
        return;
    const TCurrency& c = rows_[static_cast<size_t>(index)];
    TCanvas& canvas = *LBCurrencies->Canvas();
    const bool selected = (state & odSelected) != 0;
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    // Unselected rows alternate by index: even rows white, odd rows kOddRow. The colour follows
    // the list index, so it changes when the search removes rows.
    canvas.Brush().SetColor(selected ? kCurrenciesSelected : (index % 2 == 0 ? clWhite : kOddRow));
    canvas.FillRect(rect);
    canvas.Font().SetColor(selected ? clWhite : (c.shown ? clBlack : kHiddenText));
    // A clear brush lets the texts below draw over the stripe colour without boxes of their own.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);

    // Right side: the default currency's mark, a shown currency's rate, a hidden one's code.
    int rightWidth = 0;
    const uint64_t defaultId = db_->DefaultCurrencyId;
    if (c.Id() == defaultId) {
        rightWidth = ButtonIcons->Width();
        // The icon is centred vertically: a 24-pixel row with a 16-pixel icon puts it 4 pixels
        // below the row top.
        ButtonIcons->Draw(canvas, rect.Right - 4 - rightWidth, rect.Top + (rect.Height() - ButtonIcons->Height()) / 2,
                          kImgDefault);
    } else {
        // The rate is the currency's rate against the default one, formatted as an amount of the
        // default currency; hidden currencies show their code instead.
        const std::u16string text = c.shown ? db_->FormatAmount(db_->GetExRate(c.Id(), defaultId), defaultId, true)
                                            : c.GetCode();
        rightWidth = canvas.TextWidth(text);
        const int y = rect.Top + (rect.Height() - canvas.TextHeight(text)) / 2;
        canvas.TextRect(rect, rect.Right - 4 - rightWidth, y, text);
    }
    TRect nameRect = rect;
    // The name stops 8 pixels before the right text and at least 50 pixels before the edge. With
    // Right 300 and a right text 60 wide, min(250, 228) gives 228.
    nameRect.Right = std::min(rect.Right - 50, rect.Right - 4 - rightWidth - 8);
    const int y = rect.Top + (rect.Height() - canvas.TextHeight(c.name)) / 2;
    canvas.TextRect(nameRect, rect.Left + 4, y, c.name);
}

void TFormCurrencies::LBCurrenciesKeyDown(WORD& key) { keyDown_ = key; }

void TFormCurrencies::LBCurrenciesKeyUp(WORD& key)
{
    // Only a key pressed down in the list acts (not the Enter that closed an editor).
    const WORD pressed = keyDown_;
    // Clearing keyDown_ means a second key up without a new key down does nothing.
    keyDown_ = 0;
    if (key != pressed)
        return;
    switch (key) {
    case VK_RETURN: BtEditClick(); break;
    case VK_DELETE:
        // The Delete key honours the same state as the button, so a row whose Delete button is
        // disabled is not offered for deletion.
        if (BtDel->Enabled())
            BtDelClick();
        break;
    case VK_INSERT: BtAddClick(); break;
    default: break;
    }
}

void TFormCurrencies::EdSearchChange()
{
    TButtonedEdit::TEditButton clear = EdSearch->RightButton();
    clear.Visible = !EdSearch->Text().empty();
    EdSearch->SetRightButton(clear);
    FillList();
}

void TFormCurrencies::EdSearchRightButtonClick()
{
    EdSearch->SetText(u"");
    if (LBCurrencies->CanFocus())
        LBCurrencies->SetFocus();
    FillList();
}

void TFormCurrencies::BtAddClick()
{
    TObjectPtr<TFormEditCurrency> editor(new TFormEditCurrency(this));
    // Execute returns 0 on Cancel, so the list is only rebuilt after something was stored.
    if (editor->Execute(0) != 0)
        FillList();
}

void TFormCurrencies::BtEditClick()
{
    const TCurrency* c = Selected();
    if (!c)
        return;
    TObjectPtr<TFormEditCurrency> editor(new TFormEditCurrency(this));
    if (editor->Execute(c->Id()) != 0)
        FillList();
}

void TFormCurrencies::BtDelClick()
{
    const TCurrency* c = Selected();
    if (!c || c->Id() == 0 || c->reserved23 != 0 || !db_)
        return;
    // The id and name are copied because c points into rows_, and the ids the database uses may
    // change with the take-in below.
    const uint64_t listed = c->Id();
    const std::u16string name = c->name;
    // Whether anything uses the currency is decided against what other windows saved:
    // taken in before the check (the take-in may give the currency a new id).
    const kelbo::TRenamedIds renamed(*db_);
    db_->TakeInOtherWriters();
    std::u16string refusal;
    if (!db_->MayDeleteCurrency(renamed.Follow(listed), &refusal)) {
        MessageDlg(refusal, TMsgDlgType::mtWarning, mbOK);
        return;
    }
    if (MessageDlg(deletePrefix_ + u" \"" + name + u"\"?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    // The step takes in again what was saved while the question was shown, and the
    // check is made again on it.
    const uint64_t step = db_->BeginUndoStep(kelbo::ukDelete);
    const uint64_t id = renamed.Follow(listed);
    if (!db_->MayDeleteCurrency(id, &refusal)) {
        db_->UndoStepOf(step);
        MessageDlg(refusal, TMsgDlgType::mtWarning, mbOK);
    } else if (!db_->RemoveEntry(kelbo::kPartDirectories, id)) {
        db_->UndoStepOf(step);
        MessageDlg(Translate(3017, u"The currency could not be deleted."), TMsgDlgType::mtError, mbOK);
    }
    // The list is rebuilt in every case past the question, so it shows whatever the take-ins and
    // the deletion left.
    FillList();
}

void TFormCurrencies::BtSetDefaultClick()
{
    const TCurrency* c = Selected();
    if (!c || c->Id() == 0 || !db_)
        return;
    // Stored at once, after what other windows saved was taken in.
    db_->SetDefaultCurrency(c->Id());
    // Only a repaint is needed: the default mark and every rate are drawn against
    // DefaultCurrencyId at paint time, and rows_ itself does not change.
    LBCurrencies->Invalidate();
}

void TFormCurrencies::BtEnableClick()
{
    const TCurrency* c = Selected();
    if (!c || c->Id() == 0 || !db_)
        return;
    // The list's copy is the currency as loaded: only the flag the user switched is
    // stored, whatever another window changed in it since the list was filled.
    kelbo::TEditedEntry edited(*db_);
    edited.KeepLoaded(*c);
    auto copy = std::make_unique<TCurrency>(*c);
    // The flag flips, 1 to 0 or 0 to 1, on a copy; the listed row stays as loaded until FillList.
    copy->shown = c->shown ? 0 : 1;
    // StoreEditedEntry returns 0 when the change was not stored; IdsUsedUp is passed so that the
    // refusal text can match the reason.
    if (StoreEditedEntry(*db_, std::move(copy), c->Id(), &edited) == 0)
        MessageDlg(EntryRefusedText(db_->IdsUsedUp(), Translate(3018, u"The currency could not be changed.")),
                   TMsgDlgType::mtError, mbOK);
    FillList();
}

void TFormCurrencies::BtExRateClick()
{
    TObjectPtr<TFormExchangeRate> editor(new TFormExchangeRate(this));
    editor->Execute();
    // The rate editor stores its changes itself, so repainting the rates column is enough.
    LBCurrencies->Invalidate();
}

void TFormCurrencies::BtDownloadExRatesClick()
{
    // download_ doubles as the running flag, so a second click while a download runs is ignored.
    if (download_ || !db_)
        return;
    const TExRatesService service = ReadExRatesService();
    if (!service.Configured()) {
        MessageDlg(Translate(27010, u"No exchange-rates service is set. Enter its https address as \"ServiceUrl\" "
                                    u"in the section \"ExchangeRates\" of the settings."),
                   TMsgDlgType::mtInformation, mbOK);
        return;
    }
    busy_ = std::make_unique<TBusyCursor>();
    BtDownloadExRates->SetEnabled(false);
    download_ = KBUtils::StartExRatesDownload(*runner_, *db_, service,
                                              [this](KBUtils::TDownloadExRatesThread& t) { OnDownloadExRatesDone(t); });
    // A null task means nothing was started and no reply will come, so the busy state is undone
    // here instead of in OnDownloadExRatesDone.
    if (!download_) {
        busy_.reset();
        BtDownloadExRates->SetEnabled(true);
    }
}

void TFormCurrencies::OnDownloadExRatesDone(KBUtils::TDownloadExRatesThread& download)
{
    // The busy state is cleared before any result is examined, so every return path below leaves
    // the button usable again.
    download_.reset();
    busy_.reset();
    BtDownloadExRates->SetEnabled(true);
    if (download.result == KBUtils::kExRatesBadStatus) {
        // The connection worked: the service itself refused, and its status says why.
        std::u16string text = Translate(35404, u"The exchange-rates service answered with an error (HTTP %1).");
        const size_t mark = text.find(u"%1");
        if (mark != std::u16string::npos)
            text.replace(mark, 2, rtl::IntToText(download.status));
        MessageDlg(text, TMsgDlgType::mtError, mbOK);
        return;
    }
    if (download.result != 0) {
        const std::u16string text = download.result == KBUtils::kExRatesBadReply
                                        ? Translate(27011, u"The exchange-rates service sent a reply that cannot be read.")
                                        : Translate(27003, u"Can't establish connection.");
        // Any other nonzero result is either an unreadable reply or, for every remaining value, a
        // connection failure; the number is appended in parentheses.
        MessageDlg(text + u" (" + rtl::IntToText(download.result) + u")", TMsgDlgType::mtError, mbOK);
        return;
    }
    // Rates are parsed and stored only on result 0; the repaint shows them even when some codes
    // failed.
    download.ParseExRatesReply(*db_);
    LBCurrencies->Invalidate();
    if (download.failedCodes.empty() && download.unaskable.empty())
        return;
    // Every currency of a failed code, also those the search hides.
    std::vector<TCurrency> all;
    db_->GetCurrenciesSorted(all, true);
    std::u16string text;
    if (!download.failedCodes.empty()) {
        text = Translate(27004, u"Can't update:") + u"\n";
        // Each failed code is matched against the full list, so every currency sharing that code
        // is named, and a code matching no currency adds no line.
        for (const std::u16string& code : download.failedCodes)
            for (const TCurrency& c : all)
                if (c.GetCode() == code)
                    text += u"\n" + c.name + u" (" + code + u")";
    }
    // Currencies marked for update that could not be asked for at all are named too,
    // rather than left out without a word.
    if (!download.unaskable.empty()) {
        if (!text.empty())
            text += u"\n\n";
        text += Translate(35461, u"No rate can be asked for a currency whose code is not letters only, "
                                 u"such as EUR. Give these currencies their ISO code:") +
                u"\n";
        for (uint64_t id : download.unaskable)
            for (const TCurrency& c : all)
                if (c.Id() == id)
                    text += u"\n" + c.name + (c.GetCode().empty() ? u"" : u" (" + c.GetCode() + u")");
    }
    MessageDlg(text, TMsgDlgType::mtWarning, mbOK);
}
