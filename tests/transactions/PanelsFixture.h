#pragma once
// Fixture of the filter bar and bulk-actions panel tests: the transactions fixture
// (database, host, list), a host that keeps the parameters of every message posted to
// it, and helpers to make a free-standing bar or panel or a list that carries both.
#include "directories/CategoriesFrame.h"
#include "directories/SelectAccount.h"
#include "directories/TypesForms.h"
#include "shell/TextInputForm.h"
#include "tests/transactions/TransactionsFixture.h"
#include "transactions/ActionsFrame.h"
#include "transactions/FiltersFrame.h"

namespace transactions_test {

struct Posted {
    uint32_t msg;
    uintptr_t w;
    intptr_t l;
};

// A window that keeps every program message posted to it with its parameters.
class TRecorder : public vcl::TForm {
public:
    explicit TRecorder(vcl::TComponent* owner) : TForm(owner) {}
    void Dispatch(vcl::TMessage& m) override
    {
        if (m.Msg >= vcl::WM_USER) {
            posted.push_back({m.Msg, m.WParam, m.LParam});
            return;
        }
        TForm::Dispatch(m);
    }
    int Count(uint32_t msg) const
    {
        int n = 0;
        for (const Posted& p : posted)
            n += p.msg == msg;
        return n;
    }
    // The codes of the UM_BULK_ACTION messages (after checking wParam equals lParam).
    std::vector<intptr_t> Codes() const
    {
        std::vector<intptr_t> out;
        for (const Posted& p : posted)
            if (p.msg == UM_BULK_ACTION) {
                EXPECT_EQ(static_cast<intptr_t>(p.w), p.l);
                out.push_back(p.l);
            }
        return out;
    }
    std::vector<Posted> posted;
};

// Frees a transactions fixture's list and makes one that carries the real filter bar
// and bulk-actions panel (the makers stay set until the fixture's tear-down).
inline TTransactionsFrame* RemakeListWithRealPanels(vcl::TForm* host, TTransactionsFrame* old)
{
    old->Free();
    listpanels::SetListPanelMakers({[](vcl::TWinControl* parent) -> listpanels::IListFilterBar* {
                                        return new TFrameFilters(parent);
                                    },
                                    [](vcl::TWinControl* parent) -> listpanels::IBulkActionsPanel* {
                                        return new TFrameActions(parent);
                                    }});
    auto* list = new TTransactionsFrame(host);
    list->SetParent(host);
    list->SetAlign(vcl::TAlign::alClient);
    return list;
}

class PanelsTest : public TransactionsTest {
protected:
    TRecorder* recorder = nullptr;

    void SetUp() override
    {
        TransactionsTest::SetUp();
        recorder = new TRecorder(host);
        recorder->SetBounds(0, 0, 900, 300);
    }

    // Posted messages reach their windows.
    static void Drain() { vcl::hooks::DrainMessages(); }

    // A filter bar on its own, bound to the recorder as the transactions list binds it.
    TFrameFilters* MakeBar(bool account = true)
    {
        auto* bar = new TFrameFilters(recorder);
        bar->SetParent(recorder);
        bar->SetAlign(vcl::TAlign::alTop);
        bar->Init(recorder->Handle(), u"TestList_Filters", kelbo::dkTransaction, account, true, false, true, false,
                  false, true, true);
        bar->Localize();
        bar->Reload();
        return bar;
    }

    // A bulk-actions panel on its own, bound to the recorder with every button.
    TFrameActions* MakePanel()
    {
        auto* panel = new TFrameActions(recorder);
        panel->SetParent(recorder);
        panel->SetAlign(vcl::TAlign::alLeft);
        panel->Init(recorder->Handle(), true, kelbo::dkTransaction, true, true, true, true, true, true, true);
        panel->Localize();
        panel->Reload();
        return panel;
    }

    // Replaces the fixture's list by one that carries the real bar and panel.
    void UseRealPanels()
    {
        filterBar = nullptr;
        actions = nullptr;
        list = RemakeListWithRealPanels(host, list);
    }
    TFrameFilters& ListBar() { return dynamic_cast<TFrameFilters&>(*list->FFilters); }
    TFrameActions& ListPanel() { return dynamic_cast<TFrameActions&>(*list->FrameActions1); }

    // Drops a menu of a tool button or split button down with a queued pick.
    template <class Button>
    static void Pick(Button* button, const std::u16string& item)
    {
        vcl::hooks::PickPopupItem(item);
        button->DropDown();
    }
    // Several menus one after the other: the first is the button's own.
    template <class Button>
    static void Picks(Button* button, std::initializer_list<std::u16string> items)
    {
        for (const std::u16string& item : items)
            vcl::hooks::PickPopupItem(item);
        button->DropDown();
    }
    static std::u16string Id(uint64_t id) { return rtl::UIntToText(id); }

    // The entry row of a transaction.
    vt::PVirtualNode EntryNode(uint64_t id)
    {
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            if (VTRow* r = RowOf(n); r && r->kind == rkEntry && r->key == id)
                return n;
        return nullptr;
    }
    void Select(std::initializer_list<vt::PVirtualNode> nodes)
    {
        Tree().ClearSelection();
        for (vt::PVirtualNode n : nodes) {
            ASSERT_NE(n, nullptr);
            Tree().SetSelected(n, true);
        }
    }
    // The ids of the entry rows of the list.
    std::set<uint64_t> EntryIds()
    {
        std::set<uint64_t> out;
        for (vt::PVirtualNode n = Tree().GetFirst(); n; n = Tree().GetNext(n))
            if (VTRow* r = RowOf(n); r && r->kind == rkEntry)
                out.insert(r->key);
        return out;
    }
};

} // namespace transactions_test
