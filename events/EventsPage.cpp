/*
 * Builds the Events page and the modal events window, each a tool bar above an events list, and
 * routes their messages. Both hosts answer UM_REFRESH with RefreshEventsFromToolBar, which passes
 * the tool bar's choices to the list in the order SetContent, SetGrouping, ShowPeriod. Other tool
 * bar and list messages go through DispatchEventsHostMessage, but only while bound_ is set. bound_
 * is set once both parts are bound and cleared when both are released, so a second release does
 * nothing.
 */
#include "events/EventsPage.h"

#include "directories/WindowSettings.h"
#include "listview/VTPrint.h"
#include "platform/vcl/Dialogs.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "shell/WindowMessages.h"
#include "storage/DataBase.h"

using namespace vcl;

namespace {

// The bar's bottom margin of 6 and the list's top margin of 0 leave a 6-pixel gap between them;
// kGap rims the other sides.
constexpr int kGap = 8;

// The tool bar on top and the list filling the rest, as both hosts lay them out.
void PlaceBarAndList(TWinControl& host, TEventsFilterFrame& bar, TEventsFrame& list)
{
    // The bar is aligned to the top first, so the list's alClient fills only what is left below
    // the 32-pixel bar.
    bar.SetParent(&host);
    bar.SetAlign(TAlign::alTop);
    bar.SetHeight(32);
    bar.SetAlignWithMargins(true);
    bar.SetMargins(kGap, kGap, kGap, 6);
    list.SetParent(&host);
    list.SetAlign(TAlign::alClient);
    list.SetAlignWithMargins(true);
    list.SetMargins(kGap, 0, kGap, kGap);
}

bool DatabaseOpen() { return GetDatabase().IsOpen(); }

} // namespace

void RefreshEventsFromToolBar(const TEventsFilterFrame& bar, TEventsFrame& list)
{
    // These hosts never ask for day rows; a checked "Events and tasks" item turns on the kind
    // rows.
    list.SetContent(bar.BtEventsTasks->Checked(), false);
    list.SetGrouping(bar.BtCategories->Checked(), bar.BtFamily->Checked(), bar.BtPayee->Checked(),
                     bar.BtProjects->Checked());
    list.ShowPeriod(bar.IsEventFilterOn(), bar.GetEventStatus(), bar.FromDay(), bar.ToDay());
}

bool DispatchEventsHostMessage(TMessage& message, HWND self, TEventsFrame& list)
{
    switch (message.Msg) {
    case UM_CUSTOMIZE_COLUMNS: list.CustomizeColumns(); return true;
    case UM_SHOW_FILTERS:
        // Any LParam but 1 hides. A refill follows because a fill takes its filter values from the
        // list's filter bar while it is shown and from the tool bar's status otherwise.
        list.ShowFilterPanel(message.LParam == 1);
        PostMessage(self, UM_REFRESH, 0, 0);
        return true;
    // Showing or hiding the actions panel changes no rows, so no refill is posted.
    case UM_SHOW_ACTIONS: list.ShowActionsPanel(message.LParam == 1); return true;
    default: return false;
    }
}

// ---- the page ---------------------------------------------------------------------------

TEventsViewFrame::TEventsViewFrame(TComponent* owner) : TPageFrame(owner, pgEvents)
{
    SetName(u"EventsViewFrame");
    EventsFilterFrame1 = new TEventsFilterFrame(this);
    EventsFrame1 = new TEventsFrame(this);
    PlaceBarAndList(*this, *EventsFilterFrame1, *EventsFrame1);
}

void TEventsViewFrame::Init()
{
    if (bound_)
        return;
    section_ = u"EventsFrame";
    EventsFilterFrame1->Init(Handle(), section_ + u"_View");
    // The page shows no Close button and lists events, not scheduled events.
    EventsFrame1->Init(Handle(), section_, false, false, false);
    bound_ = true;
}

void TEventsViewFrame::Localize()
{
    EventsFilterFrame1->Localize();
    EventsFrame1->Localize();
}

void TEventsViewFrame::Activate()
{
    // Does nothing before Init or without an open database. The refill is posted, so it runs later
    // through Dispatch and Refresh.
    if (!bound_ || !DatabaseOpen())
        return;
    EventsFilterFrame1->Activate();
    PostMessage(Handle(), UM_REFRESH, 0, 0);
    EventsFrame1->FocusList();
}

void TEventsViewFrame::HandleAction(int command)
{
    // Both parts get every command; the list acts on 1..4 and the tool bar on 5..7.
    EventsFrame1->HandleAction(command);
    EventsFilterFrame1->HandleAction(command);
}

void TEventsViewFrame::Print()
{
    // Cancelling the print dialog prints nothing.
    TObjectPtr<TPrintDialog> dialog(new TPrintDialog(this));
    if (!dialog->Execute())
        return;
    VTUtils::VTPrintDocument(Translate(1048, u"Kelbo Personal Finance report"), Font().Name(), false,
                             [this](int& y, int m) { EventsFrame1->Print(y, m); });
}

void TEventsViewFrame::SaveSettings()
{
    if (!bound_)
        return;
    EventsFilterFrame1->SaveSettings();
    // Release unbinds the list, so a later Init binds both parts again.
    EventsFrame1->Release();
    bound_ = false;
}

void TEventsViewFrame::Refresh()
{
    if (bound_ && DatabaseOpen())
        RefreshEventsFromToolBar(*EventsFilterFrame1, *EventsFrame1);
}

void TEventsViewFrame::Dispatch(TMessage& message)
{
    // UM_REFRESH is taken even while unbound; Refresh checks bound_ itself.
    if (message.Msg == UM_REFRESH) {
        Refresh();
        return;
    }
    if (bound_ && DispatchEventsHostMessage(message, Handle(), *EventsFrame1))
        return;
    TPageFrame::Dispatch(message);
}

// ---- the window -------------------------------------------------------------------------

TFormEvents::TFormEvents(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"FormEvents", 884, 511, kMinWidth, kMinHeight);
    EventsFilterFrame1 = new TEventsFilterFrame(this);
    EventsFrame1 = new TEventsFrame(this);
    PlaceBarAndList(*this, *EventsFilterFrame1, *EventsFrame1);

    ActionList1 = new TActionList(this);
    ActionList1->SetName(u"ActionList1");
    // Each action is owned by ActionList1; its shortcut runs the given closure.
    auto action = [this](const std::u16string& name, WORD key, TShiftState shift, std::function<void()> run) {
        auto* a = new TAction(ActionList1);
        a->SetName(name);
        a->SetShortCut(ShortCut(key, shift));
        a->OnExecute = [run = std::move(run)](TObject*) { run(); };
        return a;
    };
    // list(c) and bar(c) make closures that pass command c to the list or the tool bar.
    auto list = [this](int command) { return [this, command] { EventsFrame1->HandleAction(command); }; };
    auto bar = [this](int command) { return [this, command] { EventsFilterFrame1->HandleAction(command); }; };
    ActionAdd = action(u"ActionAdd", VK_INSERT, 0, list(vcAdd));
    ActionCopy = action(u"ActionCopy", 'C', ssCtrl, list(vcCopy));
    ActionEdit = action(u"ActionEdit", VK_RETURN, 0, list(vcEdit));
    ActionDelete = action(u"ActionDelete", VK_DELETE, 0, list(vcDelete));
    ActionNext = action(u"ActionNext", VK_RIGHT, ssAlt, bar(vcNextPeriod));
    ActionPrev = action(u"ActionPrev", VK_LEFT, ssAlt, bar(vcPreviousPeriod));
    ActionSearch = action(u"ActionSearch", 'F', ssCtrl, bar(vcSearch));

    OnActivate = [this](TObject*) { EventsFrame1->FocusList(); };
    OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
}

void TFormEvents::Execute(kelbo::ADate first, kelbo::ADate last)
{
    Font().SetSize(GetSettingsStorage().GetFontSize());
    SetCaption(Translate(1110, u"Events and tasks"));
    ReadWindowSettings(*this, section_, 900, 550);
    // The list binds with a Close button. The tool bar's SetPeriod follows its Init because, while
    // unbound, SetPeriod only gives up the shared period. bound_ is set before the posted refill
    // so Refresh passes its guard.
    EventsFrame1->Init(Handle(), section_, false, true, false);
    EventsFilterFrame1->Init(Handle(), section_ + u"_Settings");
    EventsFilterFrame1->Localize();
    EventsFrame1->Localize();
    EventsFilterFrame1->SetPeriod(first, last);
    bound_ = true;
    PostMessage(Handle(), UM_REFRESH, 0, 0);
    ShowModal();
}

void TFormEvents::FormClose()
{
    // Guarded so closing again writes no settings and releases nothing twice.
    if (!bound_)
        return;
    WriteWindowSettings(*this, section_);
    EventsFilterFrame1->SaveSettings();
    EventsFrame1->Release();
    bound_ = false;
}

void TFormEvents::Refresh()
{
    if (bound_ && DatabaseOpen())
        RefreshEventsFromToolBar(*EventsFilterFrame1, *EventsFrame1);
}

void TFormEvents::Dispatch(TMessage& message)
{
    if (message.Msg == UM_REFRESH) {
        Refresh();
        return;
    }
    if (bound_ && DispatchEventsHostMessage(message, Handle(), *EventsFrame1))
        return;
    TForm::Dispatch(message);
}
