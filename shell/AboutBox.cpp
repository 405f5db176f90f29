/*
 * Builds the About box in code. The constructor lays out the picture panel, the labels and the OK
 * button at fixed positions. It then fills the texts from the language file, the clock, the
 * version and the home-page address. Each of the two link labels opens its address through
 * OpenDocument when clicked, and the home-page link shows the address shortened by LinkCaption.
 * The notice ends with the year of today's date, so it moves forward each year without a rebuild.
 */
#include "shell/AboutBox.h"

#include "platform/rtl/Calendar.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/SettingsStorage.h"
#include "services/Version.h"
#include "shell/DialogParts.h"

using namespace vcl;

namespace {

// The first year of the notice; the last one is the year the box is opened in.
constexpr int kFirstYear = 2021;

// A web address as a link caption: without its scheme and a trailing "/".
std::u16string LinkCaption(std::u16string address)
{
    for (const char16_t* scheme : {u"https://", u"http://"}) {
        if (rtl::StartsWithIgnoreCase(address, scheme)) {
            address.erase(0, std::u16string(scheme).size());
            break;
        }
    }
    // Every trailing slash goes, so "site//" becomes "site"; an address made only of slashes
    // leaves empty text.
    while (!address.empty() && address.back() == u'/')
        address.pop_back();
    return address;
}

} // namespace

std::u16string IconSetAddress() { return u"https://invent.kde.org/frameworks/breeze-icons"; }

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner)
{
    SetUpDialog(*this, u"AboutBox", 470, 244);
    const std::u16string fontName = GetUiFontName();
    const int fontSize = GetSettingsStorage().GetFontSize();
    Font().SetSize(fontSize);

    // The white picture panel on the left.
    Panel1 = new TPanel(this);
    Panel1->SetName(u"Panel1");
    Panel1->SetParent(this);
    // ClientHeight is read now, so the panel is only as tall as the form is at this point of
    // construction.
    Panel1->SetBounds(0, 0, 140, ClientHeight());
    Panel1->SetColor(clWhite);
    AboutImages = TImageList::FromIconSet(this, u"AboutImages", u"AboutImages", 96);
    ProgramIcon = new TImage(this);
    ProgramIcon->SetName(u"ProgramIcon");
    ProgramIcon->SetParent(Panel1);
    ProgramIcon->SetBounds(22, 24, 96, 96);
    ProgramIcon->Picture().SetSize(96, 96);
    // Draws image 0 of the list at 0,0 onto the picture, which was sized to 96 first so the whole
    // icon fits.
    AboutImages->Draw(ProgramIcon->Picture().Canvas(), 0, 0, 0);

    constexpr int left = 160;
    ProductName = AddLabel(*this, u"ProductName", left, 20);
    ProductName->Font().SetName(fontName);
    ProductName->Font().SetSize(16);
    ProductName->Font().SetStyle(fsBold);
    ProductName->Font().SetColor(clNavy);
    LbVersion = AddLabel(*this, u"LbVersion", left, 54);
    LbVersion->Font().SetName(fontName);
    LbVersion->Font().SetStyle(fsBold);
    LbVersion->Font().SetColor(clGray);
    Copyright = AddLabel(*this, u"Copyright", left, 86);
    CompanyURL = AddLabel(*this, u"CompanyURL", left, 108);
    LbRightsReserved = AddLabel(*this, u"LbRightsReserved", left, 130);
    lbIcons = AddLabel(*this, u"lbIcons", left, 152);
    LbTranslation = AddLabel(*this, u"LbTranslation", left, 174);
    LbTranslatorName = AddLabel(*this, u"LbTranslatorName", left, 192);
    // Both links get blue underlined text and the hand cursor, with their size set explicitly to
    // the stored font size.
    for (TLabel* link : {CompanyURL, lbIcons}) {
        link->Font().SetName(fontName);
        link->Font().SetSize(fontSize);
        link->Font().SetColor(clBlue);
        link->Font().SetStyle(fsUnderline);
        link->SetCursor(crHandPoint);
    }
    CompanyURL->OnClick = [this](TObject*) { CompanyURLClick(); };
    lbIcons->OnClick = [this](TObject*) { lbIconsClick(); };

    BtOk = new TButton(this);
    BtOk->SetName(u"BtOk");
    BtOk->SetParent(this);
    // Anchored 12 pixels from the right edge and 40 from the bottom. As both default and cancel
    // button, Enter and Esc each close the box with mrOk.
    BtOk->SetBounds(ClientWidth() - 12 - 88, ClientHeight() - 40, 88, 28);
    BtOk->SetDefault(true);
    BtOk->SetCancel(true);
    BtOk->SetModalResult(mrOk);

    SetCaption(Translate(10000, u"About"));
    BtOk->SetCaption(Translate(1, u"OK"));
    LbRightsReserved->SetCaption(Translate(10001, u"All rights reserved"));
    // Empty defaults: without a translation, the two credit lines show nothing.
    LbTranslation->SetCaption(Translate(10002, u""));
    LbTranslatorName->SetCaption(Translate(10003, u""));

    const int year = rtl::CivilFromDays(rtl::TodayDays()).year;
    Copyright->SetCaption(u"Copyright \u00A9 Kelbo Finance, " + rtl::IntToText(kFirstYear) + u"-" +
                          rtl::IntToText(year));
    ProductName->SetCaption(kApplicationTitle);
    LbVersion->SetCaption(GetVersionString(true));
    CompanyURL->SetCaption(LinkCaption(GetHomePageAddress()));
    lbIcons->SetCaption(Translate(10004, u"Icons: Breeze, by the KDE community"));
}

void TAboutBox::CompanyURLClick() { OpenDocument(GetHomePageAddress()); }

void TAboutBox::lbIconsClick() { OpenDocument(IconSetAddress()); }
