// The About box and the text input dialog.
#include "tests/shell/ShellTest.h"

#include "services/DatabaseFiles.h"
#include "services/Localization.h"
#include "services/Version.h"
#include "shell/AboutBox.h"
#include "shell/ShellDialogs.h"
#include "shell/TextInputForm.h"

using namespace shell_test;
using namespace vcl;

namespace {

// Fixture that swaps the document opener for a recorder, so clicks on the box's links are
// collected in opened and no browser starts.
class About : public ShellTest {
protected:
    std::vector<std::u16string> opened;
    void SetUp() override
    {
        ShellTest::SetUp();
        // The opener reports every open as done by returning true.
        SetDocumentOpener([this](const std::u16string& target) {
            opened.push_back(target);
            return true;
        });
    }
    // TearDown removes the recorder and reloads the localization kit from an empty path, so a
    // translation loaded by one test does not carry into the next.
    void TearDown() override
    {
        SetDocumentOpener(nullptr);
        CreateLocalizationKit(u"");
        ShellTest::TearDown();
    }
};

TEST_F(About, NoticeEndsWithTheYearOfTheDay)
{
    // Two years show that the notice follows the clock instead of holding one fixed year.
    for (int year : {2024, 2031}) {
        time.Clock().Set(year, 6, 1, 12);
        TObjectPtr<TAboutBox> box(new TAboutBox(nullptr));
        const std::u16string notice = box->Copyright->Caption();
        // find gives where the year starts, and adding its four digits must reach the end of the
        // caption. The year is therefore the last text of the notice: for a notice ending in
        // "2024", the position plus 4 equals its size.
        EXPECT_EQ(notice.find(rtl::IntToText(year)) + 4, notice.size()) << rtl::ToUtf8(notice);
    }
}

TEST_F(About, ProductVersionAndTranslationLines)
{
    {
        TObjectPtr<TAboutBox> box(new TAboutBox(nullptr));
        EXPECT_EQ(box->ProductName->Caption(), u"Kelbo Finance");
        // major.minor.release.build
        const std::u16string version = box->LbVersion->Caption();
        EXPECT_EQ(version, GetVersionString(true));
        EXPECT_EQ(std::count(version.begin(), version.end(), u'.'), 3) << rtl::ToUtf8(version);
        EXPECT_EQ(box->Caption(), u"About");
        EXPECT_EQ(box->LbRightsReserved->Caption(), u"All rights reserved");
        EXPECT_TRUE(box->LbTranslation->Caption().empty());
        EXPECT_TRUE(box->LbTranslatorName->Caption().empty());
        EXPECT_TRUE(box->AboutImages->HasImage(0)) << "the picture is a row of the icon table";
    }
    // Writes a translation file into the program's Lang folder. A box built after the kit loads it
    // shows the file's two texts on the translation lines, which were empty above.
    dir.Write("program/Lang/Test.txt", "\xEF\xBB\xBF"
                                       "10002 = \"Translated by\";\n10003 = \"A. Translator\";\n");
    CreateLocalizationKit(program + u"Lang/Test.txt");
    TObjectPtr<TAboutBox> box(new TAboutBox(nullptr));
    EXPECT_EQ(box->LbTranslation->Caption(), u"Translated by");
    EXPECT_EQ(box->LbTranslatorName->Caption(), u"A. Translator");
}

TEST_F(About, LinksOpenInTheBrowser)
{
    TObjectPtr<TAboutBox> box(new TAboutBox(nullptr));
    box->CompanyURL->Click();
    box->lbIcons->Click();
    // The recorded order follows the click order: first the home page address, then the icon set's
    // address.
    EXPECT_EQ(opened, (std::vector<std::u16string>{GetHomePageAddress(), IconSetAddress()}));
    EXPECT_EQ(box->CompanyURL->Caption(), u"www.kelbofinance.com");
}

TEST_F(About, HelpAboutShowsItAndItLooksRight)
{
    AddShellDialogs(parts);
    Create();
    bool shown = false;
    // The hook answers the modal About box when it appears. It renders the box to a picture, then
    // Escape must close it with mrOk.
    hooks::AnswerModal([&](TForm& f) {
        shown = dynamic_cast<TAboutBox*>(&f) != nullptr;
        ASSERT_TRUE(hooks::RenderToPng(f, PicturePath("about-box.png")));
        hooks::PressKey(dynamic_cast<TAboutBox&>(f), VK_ESCAPE);
        EXPECT_EQ(f.ModalResult(), mrOk);
    });
    form->BtAbout->Click();
    EXPECT_TRUE(shown);
}

class TextInput : public testing_support::UiTest {};

TEST_F(TextInput, OkHandsBackTheTextCancelKeepsTheCallersText)
{
    // One pass per answer. The hook edits the text, then presses Ok or Cancel.
    for (int answer : {mrOk, mrCancel}) {
        TObjectPtr<TFormTextInput> input(new TFormTextInput(nullptr));
        // answer is captured by value because the hook only runs later, inside Execute.
        hooks::AnswerModal([answer](TForm& f) {
            auto& form = dynamic_cast<TFormTextInput&>(f);
            EXPECT_EQ(form.Caption(), u"Comment");
            EXPECT_EQ(form.EdText->Text(), u"old text");
            form.EdText->SetText(u"new text");
            (answer == mrOk ? form.BtOk : form.BtCancel)->Click();
        });
        std::u16string text = u"old text";
        // Execute returns true only for Ok. Only then does the caller's string receive the edited
        // text; after Cancel it keeps "old text".
        EXPECT_EQ(input->Execute(u"Comment", text), answer == mrOk);
        EXPECT_EQ(text, answer == mrOk ? u"new text" : u"old text");
    }
}

} // namespace
