#pragma once
// TAboutBox: the product's name, picture and version, the maker's notice, the link to
// the maker's web site, the credit of the icon set with its link, and the translator's
// credit lines (texts 10002 and 10003 of the language file; empty in English).
//
//     vcl::TObjectPtr<TAboutBox> about(new TAboutBox(this));
//     about->ShowModal();
#include "platform/vcl/Vcl.h"

#include <string>

class TAboutBox : public vcl::TForm {
public:
    // Fills the box: texts, the version, the notice ending with the current year.
    explicit TAboutBox(vcl::TComponent* owner);

    // The links: open the address in the user's browser (OpenDocument).
    void CompanyURLClick();
    void lbIconsClick();

    vcl::TPanel* Panel1;
    vcl::TImage* ProgramIcon;
    vcl::TLabel* ProductName;
    vcl::TLabel* LbVersion;
    vcl::TLabel* Copyright;
    vcl::TLabel* CompanyURL;
    vcl::TLabel* LbRightsReserved;
    vcl::TLabel* lbIcons;
    vcl::TLabel* LbTranslation;
    vcl::TLabel* LbTranslatorName;
    vcl::TButton* BtOk;
    vcl::TImageList* AboutImages;
};

// The web page of the icon set the program draws with (the About box's credit link).
std::u16string IconSetAddress();
