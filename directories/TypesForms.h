#pragma once
// The two windows around the directory tree frame:
// - TFormTypes, the directories window: one tool button per directory and the frame
//   in editing mode; the main window opens it with the directory to show.
// - TFormSelectType, the entry picker of the whole program: the frame in picking
//   mode, for one entry (the "none" row stands for no entry) or several.
//
//     vcl::TObjectPtr<TFormSelectType> picker(new TFormSelectType(this));
//     categoryId = picker->SelectEntry(categoryId, kelbo::dkExpense);
//
//     vcl::TObjectPtr<TFormSelectType> picker(new TFormSelectType(this));
//     if (picker->SelectEntries(tagIds, kelbo::dkTags)) ...
#include "directories/CategoriesFrame.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

#include <cstdint>
#include <vector>

class TFormTypes : public vcl::TForm {
public:
    explicit TFormTypes(vcl::TComponent* owner);
    ~TFormTypes() override;

    // Shows the window modally on the directory of the kind until it is closed.
    void Execute(uint64_t kind);
    // Loads the frame for editing the kind; the tool button of the kind is down and
    // the title names the directory ("Categories", or the button's caption for
    // family members, payees, projects and tags).
    void SelectKind(uint64_t kind);
    void Dispatch(vcl::TMessage& message) override;

    TFrameCategories* FrameCategories1 = nullptr;
    vcl::TToolBar* ToolBar1 = nullptr;
    vcl::TImageList* ToolBarImages = nullptr;
    vcl::TToolButton* BtTransactions = nullptr;
    vcl::TToolButton* BtEvents = nullptr;
    vcl::TToolButton* BtBudget = nullptr;
    vcl::TToolButton* BtLoans = nullptr;
    vcl::TToolButton* ToolButton1 = nullptr;
    vcl::TToolButton* BtFamily = nullptr;
    vcl::TToolButton* BtPayee = nullptr;
    vcl::TToolButton* BtProjects = nullptr;
    vcl::TToolButton* BtTags = nullptr;

private:
    int designedWidth_ = 0;
    int designedHeight_ = 0;
};

class TFormSelectType : public vcl::TForm {
public:
    explicit TFormSelectType(vcl::TComponent* owner);

    // One entry of the kind: the chosen id after OK (0 for "none" or no row), the
    // current id unchanged otherwise.
    uint64_t SelectEntry(uint64_t currentId, uint64_t kind);
    // Several entries: after OK the list holds the selected ids in tree order and the
    // result is true; otherwise the list stays as it was.
    bool SelectEntries(std::vector<uint64_t>& ids, uint64_t kind);
    // Caption, font size, frame binding and window size for the kind.
    void Prepare(uint64_t kind);
    void Dispatch(vcl::TMessage& message) override;

    TFrameCategories* FrameCategories1 = nullptr;

private:
    void Finish();
    int designedWidth_ = 0;
    int designedHeight_ = 0;
};
