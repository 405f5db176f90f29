#pragma once
// The Events page of the main window and the modal events window: each joins the
// events tool bar (on top) and the events list (filling the rest).
//
// Neither owns data. Every UM_REFRESH (from the tool bar, the list or the host itself)
// becomes one fill of the list: "Events and tasks" apart or together, the grouping of
// the Group by menu, the tool bar's status filter and its period. The page shows the
// shared period of the pages, and a period the user chooses there becomes the shared
// one; the window keeps a period of its own (the month grid opens it for one day).
//
// Settings: the page binds its list to "EventsFrame" (filter bar "EventsFrame_Filters",
// column layouts per database) and its tool bar to "EventsFrame_View"; the window
// binds its list to "EventsForm", its tool bar to "EventsForm_Settings", and keeps its
// size in "EventsForm" ("WindowWidth", default 900, at least 700; "WindowHeight",
// default 550, at least 550; "WindowMaximized").
#include "events/EventsFrame.h"
#include "events/EventsToolBar.h"
#include "platform/vcl/ActnList.h"
#include "shell/PageFrame.h"

#include <string>

class TEventsViewFrame : public TPageFrame {
public:
    explicit TEventsViewFrame(vcl::TComponent* owner);

    // ---- page protocol
    void Init() override;
    void Localize() override;
    void Activate() override;
    // 1..4 reach the list; then the tool bar: 5 and 6 step the period, 7 shows or
    // hides the list's filter bar.
    void HandleAction(int command) override;
    void Print() override;
    void SaveSettings() override;
    void Dispatch(vcl::TMessage& message) override;

    // The UM_REFRESH step: the list filled from the tool bar.
    void Refresh();
    const std::u16string& Section() const { return section_; }

    TEventsFilterFrame* EventsFilterFrame1 = nullptr;
    TEventsFrame* EventsFrame1 = nullptr;

private:
    std::u16string section_;
    bool bound_ = false;
};

class TFormEvents : public vcl::TForm {
public:
    explicit TFormEvents(vcl::TComponent* owner);

    // Shows the events of the period (its own, which the user may move) modally and
    // returns when the window closes; the caller frees the window.
    void Execute(kelbo::ADate first, kelbo::ADate last);
    // The UM_REFRESH step, as the page's.
    void Refresh();
    void Dispatch(vcl::TMessage& message) override;
    const std::u16string& Section() const { return section_; }

    static constexpr int kMinWidth = 700;
    static constexpr int kMinHeight = 550;

    TEventsFilterFrame* EventsFilterFrame1 = nullptr;
    TEventsFrame* EventsFrame1 = nullptr;
    vcl::TActionList* ActionList1 = nullptr;
    vcl::TAction* ActionAdd = nullptr;
    vcl::TAction* ActionCopy = nullptr;
    vcl::TAction* ActionEdit = nullptr;
    vcl::TAction* ActionDelete = nullptr;
    vcl::TAction* ActionNext = nullptr;
    vcl::TAction* ActionPrev = nullptr;
    vcl::TAction* ActionSearch = nullptr;

private:
    void FormClose();

    std::u16string section_ = u"EventsForm";
    bool bound_ = false;
};

// The refill of an events list from its tool bar, shared by the page and the window.
void RefreshEventsFromToolBar(const TEventsFilterFrame& bar, TEventsFrame& list);
// The messages the page and the window answer alike (the tool bar's and the list's);
// false for any other message.
bool DispatchEventsHostMessage(vcl::TMessage& message, vcl::HWND self, TEventsFrame& list);
