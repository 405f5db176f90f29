#pragma once
// The column chooser: the frame TColumnsFrame (a check list of the columns with buttons
// that move the selected one) and the dialog TFormColumns around it. The CSV export
// dialog embeds the frame and calls LoadColumns and SaveColumns itself.
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "services/SettingsStorage.h"

#include <string>
#include <vector>

class TColumnsFrame : public vcl::TFrame {
public:
    explicit TColumnsFrame(vcl::TComponent* owner);

    // Lists the columns that are not unavailable, ticked when shown; selects the first.
    void LoadColumns(const std::u16string& section, const std::vector<Settings::TColumn>& layout);
    // Writes "ColumnsOrder_" + id = list position and "ShowColumns_" + id = 1 or 0.
    void SaveColumns();
    // Exchanges the selected entry with the one at the target index.
    void MoveSelected(int target);

    void BtColumnTopClick(vcl::TObject* sender);
    void BtColumnUpClick(vcl::TObject* sender);
    void BtColumnDownClick(vcl::TObject* sender);
    void BtColumnBottomClick(vcl::TObject* sender);
    void ColumnsListClick(vcl::TObject* sender);

    // The listed columns in list order (their Visible flags as loaded).
    const std::vector<Settings::TColumn>& Columns() const { return columns_; }
    const std::u16string& Section() const { return section_; }

    vcl::TCheckListBox* ColumnsList = nullptr;
    vcl::TButton* BtColumnTop = nullptr;
    vcl::TButton* BtColumnUp = nullptr;
    vcl::TButton* BtColumnDown = nullptr;
    vcl::TButton* BtColumnBottom = nullptr;
    vcl::TImageList* ButtonIcons = nullptr;

    void Resize() override;

private:
    void UpdateButtons();
    std::u16string section_;
    std::vector<Settings::TColumn> columns_;
};

class TFormColumns : public vcl::TForm {
public:
    explicit TFormColumns(vcl::TComponent* owner);
    // True when the user confirmed with OK and the layout (and the window size) was
    // written; nothing is written on Cancel.
    bool Execute(const std::u16string& section, const std::vector<Settings::TColumn>& layout);

    TColumnsFrame* ColumnsFrame1 = nullptr;
    vcl::TButton* BtOk = nullptr;
    vcl::TButton* BtCancel = nullptr;

private:
    int designedWidth_ = 0;
    int designedHeight_ = 0;
};
