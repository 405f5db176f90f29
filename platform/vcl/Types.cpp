/*
 * Resolves colours to plain RGB and converts keyboard shortcuts to and from their text. ColorToRGB
 * looks up system colours, which carry 0xFF in the high byte, in a 31-entry palette indexed by
 * their low byte. ShortCutToText and TextToShortCut share the kKeyNames table, so named keys
 * convert both ways by the same names.
 */
#include "platform/vcl/Types.h"

#include <array>

namespace vcl {
namespace {

// The light palette behind the system colours (0x00BBGGRR).
constexpr std::array<TColor, 31> kSystemColors = {
    RGB(0xF0, 0xF0, 0xF0), // clScrollBar
    RGB(0xF3, 0xF4, 0xF6), // clBackground
    RGB(0x99, 0xB4, 0xD1), // clActiveCaption
    RGB(0xBF, 0xCD, 0xDB), // clInactiveCaption
    RGB(0xFF, 0xFF, 0xFF), // clMenu
    RGB(0xFF, 0xFF, 0xFF), // clWindow
    RGB(0x64, 0x64, 0x64), // clWindowFrame
    RGB(0x1E, 0x1E, 0x1E), // clMenuText
    RGB(0x1E, 0x1E, 0x1E), // clWindowText
    RGB(0x1E, 0x1E, 0x1E), // clCaptionText
    RGB(0xB4, 0xB4, 0xB4), // clActiveBorder
    RGB(0xF4, 0xF7, 0xFC), // clInactiveBorder
    RGB(0xAB, 0xAB, 0xAB), // clAppWorkSpace
    RGB(0x66, 0xA7, 0xE8), // clHighlight
    RGB(0xFF, 0xFF, 0xFF), // clHighlightText
    RGB(0xF3, 0xF4, 0xF6), // clBtnFace
    RGB(0xC4, 0xC8, 0xCE), // clBtnShadow
    RGB(0x8C, 0x8C, 0x8C), // clGrayText
    RGB(0x1E, 0x1E, 0x1E), // clBtnText
    RGB(0x60, 0x60, 0x60), // clInactiveCaptionText
    RGB(0xFF, 0xFF, 0xFF), // clBtnHighlight
    RGB(0x69, 0x69, 0x69), // cl3DDkShadow
    RGB(0xE3, 0xE3, 0xE3), // cl3DLight
    RGB(0x1E, 0x1E, 0x1E), // clInfoText
    RGB(0xFF, 0xFF, 0xE1), // clInfoBk
    RGB(0xF3, 0xF4, 0xF6), // (unused 25)
    RGB(0x00, 0x66, 0xCC), // clHotLight
    RGB(0xB9, 0xD1, 0xEA), // clGradientActiveCaption
    RGB(0xD7, 0xE4, 0xF2), // clGradientInactiveCaption
    RGB(0x66, 0xA7, 0xE8), // clMenuHighlight
    RGB(0xF3, 0xF4, 0xF6), // clMenuBar
};

struct KeyName {
    WORD key;
    const char16_t* name;
};
// Searched front to back by both directions, so the first entry for a key or name wins.
constexpr KeyName kKeyNames[] = {
    {VK_BACK, u"BkSp"}, {VK_TAB, u"Tab"}, {VK_RETURN, u"Enter"}, {VK_ESCAPE, u"Esc"}, {VK_SPACE, u"Space"},
    {VK_PRIOR, u"PgUp"}, {VK_NEXT, u"PgDn"}, {VK_END, u"End"}, {VK_HOME, u"Home"}, {VK_LEFT, u"Left"},
    {VK_UP, u"Up"}, {VK_RIGHT, u"Right"}, {VK_DOWN, u"Down"}, {VK_INSERT, u"Ins"}, {VK_DELETE, u"Del"},
    {VK_ADD, u"Num +"}, {VK_SUBTRACT, u"Num -"}, {VK_MULTIPLY, u"Num *"}, {VK_DIVIDE, u"Num /"},
    {VK_F1, u"F1"}, {VK_F2, u"F2"}, {VK_F3, u"F3"}, {VK_F4, u"F4"}, {VK_F5, u"F5"}, {VK_F6, u"F6"},
    {VK_F7, u"F7"}, {VK_F8, u"F8"}, {VK_F9, u"F9"}, {VK_F10, u"F10"}, {VK_F11, u"F11"}, {VK_F12, u"F12"},
};

// Named keys come first; digits and capital letters stand for themselves, and any other key gives
// an empty string.
std::u16string KeyText(WORD key)
{
    for (const auto& k : kKeyNames)
        if (k.key == key)
            return k.name;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::u16string(1, static_cast<char16_t>(key));
    return {};
}

} // namespace

TColor ColorToRGB(TColor color)
{
    // Neither clNone nor clDefault names a colour, so both resolve to white.
    if (color == clNone || color == clDefault)
        return clWhite;
    // A system colour: its low byte indexes the palette, so 0xFF00000D gives the clHighlight
    // entry; an index of 31 or more gives white.
    if ((static_cast<uint32_t>(color) & 0xFF000000u) == 0xFF000000u) {
        const uint32_t index = static_cast<uint32_t>(color) & 0xFFu;
        return index < kSystemColors.size() ? kSystemColors[index] : clWhite;
    }
    // Any other colour keeps its low three bytes, with the high byte cleared.
    return color & 0x00FFFFFF;
}

// The key comes from the low byte, and a key without a name gives empty text whatever modifiers
// are set. Prefixes always come in the order Shift, Ctrl, Alt: scCtrl|scShift|'S' gives
// "Shift+Ctrl+S".
std::u16string ShortCutToText(TShortCut shortcut)
{
    const std::u16string key = KeyText(static_cast<WORD>(shortcut & 0xFF));
    if (key.empty())
        return {};
    std::u16string text;
    if (shortcut & scShift)
        text += u"Shift+";
    if (shortcut & scCtrl)
        text += u"Ctrl+";
    if (shortcut & scAlt)
        text += u"Alt+";
    return text + key;
}

// Repeats passes over the prefixes until one finds none, so they may come in any order:
// "Ctrl+Shift+F5" gives scCtrl|scShift|VK_F5. Matching is case-sensitive, so "ctrl+A" gives
// scNone.
TShortCut TextToShortCut(const std::u16string& text)
{
    std::u16string rest = text;
    TShortCut flags = 0;
    const struct {
        const char16_t* prefix;
        TShortCut flag;
    } prefixes[] = {{u"Shift+", scShift}, {u"Ctrl+", scCtrl}, {u"Alt+", scAlt}};
    bool found = true;
    while (found) {
        found = false;
        for (const auto& p : prefixes) {
            const std::u16string pre = p.prefix;
            // The text must be longer than the prefix, so a bare "Shift+" is kept whole, matches
            // no key and gives scNone.
            if (rest.size() > pre.size() && rest.compare(0, pre.size(), pre) == 0) {
                flags |= p.flag;
                rest.erase(0, pre.size());
                found = true;
            }
        }
    }
    for (const auto& k : kKeyNames)
        if (rest == k.name)
            return static_cast<TShortCut>(flags | k.key);
    // A single character is accepted in either case: "Ctrl+a" gives scCtrl|'A'. Anything else
    // falls through to scNone.
    if (rest.size() == 1) {
        char16_t c = rest[0];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char16_t>(c - 'a' + 'A');
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            return static_cast<TShortCut>(flags | c);
    }
    return scNone;
}

} // namespace vcl
