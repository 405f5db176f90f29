// The entry-icon catalogue: the pictures 1..1600 of the shared entry-icon lists
// "CategoriesIcons16" and "CategoriesIcons24" (an entry's icon index names one; 0 is
// no icon), in eleven groups for the icon picker. The pictures are glyphs of the Noto
// Color Emoji font (Debian package fonts-noto-color-emoji, installed by scripts/setup)
// drawn through the toolkit (without variation selectors: the font draws its colour
// pictures anyway). Each row is (group, icon index, glyph in UTF-8); rows run
// group by group in the picker's order, and within a group in the order the picker
// shows them. Every index from 1 to 1600 stands in exactly one row: a test checks
// that, the group sizes and that the installed font draws every glyph as one picture.
#include "platform/vcl/ImgList.h"

namespace vcl {

const char* EntryIconFontName() { return "Noto Color Emoji"; }

const std::vector<TEntryIconGroup>& EntryIconGroups()
{
    // Text id and English name of the group, the index of its own icon, its size.
    static const std::vector<TEntryIconGroup> groups = {
        {500, "Accounting", 611, 122},
        {501, "Office", 281, 87},
        {502, "Multimedia", 30, 75},
        {503, "Industry", 338, 164},
        {504, "Transportation", 1077, 118},
        {507, "Environment", 209, 157},
        {508, "People", 997, 113},
        {509, "Food", 1122, 194},
        {510, "Objects", 121, 216},
        {511, "Symbols", 294, 186},
        {514, "Goods", 1127, 168},
    };
    return groups;
}

const std::vector<TEntryIcon>& EntryIconCatalogue()
{
    static const std::vector<TEntryIcon> icons = {
        // Accounting
        {0, 175, "\U0001F4B3"}, // credit card
        {0, 176, "\U0001F4B5"}, // dollar banknote
        {0, 177, "\U0001F4B6"}, // euro banknote
        {0, 178, "\U0001F4B7"}, // pound banknote
        {0, 644, "\U0001F4B4"}, // yen banknote
        {0, 857, "\U0001FA99"}, // coin
        {0, 1535, "\U0001F4B8"}, // money with wings
        {0, 1591, "\U0001F3E6"}, // bank
        {0, 611, "\U0001F4B0"}, // money bag
        {0, 2, "\U0001F9FE"}, // receipt
        {0, 3, "\U0001F4B9"}, // chart increasing with yen
        {0, 4, "\U0001F4C8"}, // chart increasing
        {0, 5, "\U0001F4C9"}, // chart decreasing
        {0, 6, "\U0001F4CA"}, // bar chart
        {0, 12, "\U0001F9EE"}, // abacus
        {0, 13, "\U0001F4B1"}, // currency exchange
        {0, 22, "\U0001F4B2"}, // heavy dollar sign
        {0, 23, "\U0001F3E7"}, // ATM sign
        {0, 24, "\u2696"}, // balance scale
        {0, 25, "\U0001F48E"}, // gem stone
        {0, 26, "\U0001FAAA"}, // identification card
        {0, 27, "\U0001F4AF"}, // hundred points
        {0, 28, "\U0001F91D"}, // handshake
        {0, 29, "\U0001F3DB"}, // classical building
        {0, 31, "\U0001F3E2"}, // office building
        {0, 32, "\U0001F5F3"}, // ballot box with ballot
        {0, 33, "\U0001F4C5"}, // calendar
        {0, 34, "\U0001F4C6"}, // tear-off calendar
        {0, 35, "\U0001F5D3"}, // spiral calendar
        {0, 36, "\U0001F4C7"}, // card index
        {0, 37, "\U0001F5C3"}, // card file box
        {0, 40, "\U0001F5C4"}, // file cabinet
        {0, 41, "\U0001F4CB"}, // clipboard
        {0, 45, "\u2716"}, // multiply
        {0, 47, "\u2795"}, // plus
        {0, 48, "\u2796"}, // minus
        {0, 49, "\u2797"}, // divide
        {0, 50, "\U0001F7F0"}, // heavy equals sign
        {0, 51, "\u267E"}, // infinity
        {0, 52, "#\u20E3"}, // keycap: #
        {0, 53, "*\u20E3"}, // keycap: asterisk
        {0, 54, "0\u20E3"}, // keycap: 0
        {0, 55, "1\u20E3"}, // keycap: 1
        {0, 56, "2\u20E3"}, // keycap: 2
        {0, 57, "3\u20E3"}, // keycap: 3
        {0, 59, "4\u20E3"}, // keycap: 4
        {0, 60, "5\u20E3"}, // keycap: 5
        {0, 62, "6\u20E3"}, // keycap: 6
        {0, 66, "7\u20E3"}, // keycap: 7
        {0, 74, "8\u20E3"}, // keycap: 8
        {0, 75, "9\u20E3"}, // keycap: 9
        {0, 76, "\U0001F51F"}, // keycap: 10
        {0, 77, "\U0001F512"}, // locked
        {0, 78, "\U0001F513"}, // unlocked
        {0, 79, "\U0001F50F"}, // locked with pen
        {0, 80, "\U0001F510"}, // locked with key
        {0, 81, "\U0001F511"}, // key
        {0, 82, "\U0001F5DD"}, // old key
        {0, 83, "\U0001F4D4"}, // notebook with decorative cover
        {0, 84, "\U0001F4D5"}, // closed book
        {0, 85, "\U0001F4D6"}, // open book
        {0, 86, "\U0001F4D7"}, // green book
        {0, 87, "\U0001F4D8"}, // blue book
        {0, 88, "\U0001F4D9"}, // orange book
        {0, 89, "\U0001F4DA"}, // books
        {0, 90, "\U0001F4D3"}, // notebook
        {0, 91, "\U0001F4D2"}, // ledger
        {0, 92, "\U0001F4C3"}, // page with curl
        {0, 93, "\U0001F4DC"}, // scroll
        {0, 94, "\U0001F4C4"}, // page facing up
        {0, 95, "\U0001F4F0"}, // newspaper
        {0, 96, "\U0001F5DE"}, // rolled-up newspaper
        {0, 97, "\U0001F4D1"}, // bookmark tabs
        {0, 98, "\U0001F516"}, // bookmark
        {0, 99, "\U0001F3F7"}, // label
        {0, 100, "\U0001F520"}, // input latin uppercase
        {0, 101, "\U0001F521"}, // input latin lowercase
        {0, 102, "\U0001F522"}, // input numbers
        {0, 103, "\U0001F523"}, // input symbols
        {0, 104, "\U0001F524"}, // input latin letters
        {0, 105, "\U0001F170"}, // A button (blood type)
        {0, 106, "\U0001F18E"}, // AB button (blood type)
        {0, 107, "\U0001F171"}, // B button (blood type)
        {0, 108, "\U0001F191"}, // CL button
        {0, 109, "\U0001F192"}, // COOL button
        {0, 110, "\U0001F193"}, // FREE button
        {0, 111, "\u2139"}, // information
        {0, 112, "\U0001F194"}, // ID button
        {0, 113, "\u24C2"}, // circled M
        {0, 114, "\U0001F195"}, // NEW button
        {0, 115, "\U0001F196"}, // NG button
        {0, 116, "\U0001F17E"}, // O button (blood type)
        {0, 117, "\U0001F197"}, // OK button
        {0, 118, "\U0001F17F"}, // P button
        {0, 119, "\U0001F198"}, // SOS button
        {0, 120, "\U0001F199"}, // UP! button
        {0, 122, "\U0001F19A"}, // VS button
        {0, 123, "\U0001F201"}, // Japanese “here” button
        {0, 124, "\U0001F202"}, // Japanese “service charge” button
        {0, 125, "\U0001F237"}, // Japanese “monthly amount” button
        {0, 126, "\U0001F236"}, // Japanese “not free of charge” button
        {0, 127, "\U0001F22F"}, // Japanese “reserved” button
        {0, 128, "\U0001F250"}, // Japanese “bargain” button
        {0, 129, "\U0001F239"}, // Japanese “discount” button
        {0, 130, "\U0001F21A"}, // Japanese “free of charge” button
        {0, 131, "\U0001F232"}, // Japanese “prohibited” button
        {0, 132, "\U0001F251"}, // Japanese “acceptable” button
        {0, 133, "\U0001F238"}, // Japanese “application” button
        {0, 134, "\U0001F234"}, // Japanese “passing grade” button
        {0, 135, "\U0001F233"}, // Japanese “vacancy” button
        {0, 136, "\u3297"}, // Japanese “congratulations” button
        {0, 137, "\u3299"}, // Japanese “secret” button
        {0, 138, "\U0001F23A"}, // Japanese “open for business” button
        {0, 139, "\U0001F235"}, // Japanese “no vacancy” button
        {0, 140, "\u2705"}, // check mark button
        {0, 141, "\u2611"}, // check box with check
        {0, 142, "\u2714"}, // check mark
        {0, 143, "\u274C"}, // cross mark
        {0, 144, "\u274E"}, // cross mark button
        {0, 145, "\u00A9"}, // copyright
        {0, 146, "\u00AE"}, // registered
        {0, 147, "\u2122"}, // trade mark
        // Office
        {1, 10, "\U0001F4C1"}, // file folder
        {1, 11, "\U0001F4C2"}, // open file folder
        {1, 14, "\U0001F5C2"}, // card index dividers
        {1, 39, "\U0001F4CE"}, // paperclip
        {1, 42, "\U0001F587"}, // linked paperclips
        {1, 43, "\U0001F4CC"}, // pushpin
        {1, 44, "\U0001F4CD"}, // round pushpin
        {1, 46, "\u2702"}, // scissors
        {1, 281, "\U0001F4BC"}, // briefcase
        {1, 148, "\U0001F4CF"}, // straight ruler
        {1, 149, "\U0001F4D0"}, // triangular ruler
        {1, 150, "\U0001F5D2"}, // spiral notepad
        {1, 151, "\U0001F5D1"}, // wastebasket
        {1, 152, "\U0001F58A"}, // pen
        {1, 153, "\U0001F58B"}, // fountain pen
        {1, 154, "\u2712"}, // black nib
        {1, 155, "\u270F"}, // pencil
        {1, 156, "\U0001F58D"}, // crayon
        {1, 157, "\U0001F58C"}, // paintbrush
        {1, 158, "\U0001F4DD"}, // memo
        {1, 159, "\u2709"}, // envelope
        {1, 160, "\U0001F4E7"}, // e-mail
        {1, 161, "\U0001F4E8"}, // incoming envelope
        {1, 162, "\U0001F4E9"}, // envelope with arrow
        {1, 163, "\U0001F4E4"}, // outbox tray
        {1, 164, "\U0001F4E5"}, // inbox tray
        {1, 165, "\U0001F4E6"}, // package
        {1, 166, "\U0001F4EB"}, // closed mailbox with raised flag
        {1, 167, "\U0001F4EA"}, // closed mailbox with lowered flag
        {1, 168, "\U0001F4EC"}, // open mailbox with raised flag
        {1, 169, "\U0001F4ED"}, // open mailbox with lowered flag
        {1, 170, "\U0001F4EE"}, // postbox
        {1, 171, "\U0001F4BB"}, // laptop
        {1, 172, "\U0001F5A5"}, // desktop computer
        {1, 173, "\U0001F5A8"}, // printer
        {1, 174, "\u2328"}, // keyboard
        {1, 179, "\U0001F5B1"}, // computer mouse
        {1, 180, "\U0001F5B2"}, // trackball
        {1, 181, "\U0001F4BD"}, // computer disk
        {1, 182, "\U0001F4BE"}, // floppy disk
        {1, 183, "\U0001F4BF"}, // optical disk
        {1, 184, "\U0001F4C0"}, // dvd
        {1, 185, "\U0001F50B"}, // battery
        {1, 186, "\U0001FAAB"}, // low battery
        {1, 187, "\U0001F50C"}, // electric plug
        {1, 188, "\U0001F4F1"}, // mobile phone
        {1, 189, "\U0001F4F2"}, // mobile phone with arrow
        {1, 190, "\u260E"}, // telephone
        {1, 191, "\U0001F4DE"}, // telephone receiver
        {1, 192, "\U0001F4DF"}, // pager
        {1, 193, "\U0001F4E0"}, // fax machine
        {1, 194, "\U0001F9D1\u200D\U0001F4BC"}, // office worker
        {1, 195, "\U0001F468\u200D\U0001F4BC"}, // man office worker
        {1, 196, "\U0001F469\u200D\U0001F4BC"}, // woman office worker
        {1, 197, "\U0001F9D1\u200D\U0001F4BB"}, // technologist
        {1, 198, "\U0001F468\u200D\U0001F4BB"}, // man technologist
        {1, 199, "\U0001F469\u200D\U0001F4BB"}, // woman technologist
        {1, 200, "\U0001F9D1\u200D\U0001F3EB"}, // teacher
        {1, 201, "\U0001F468\u200D\U0001F3EB"}, // man teacher
        {1, 202, "\U0001F469\u200D\U0001F3EB"}, // woman teacher
        {1, 203, "\U0001F9D1\u200D\U0001F393"}, // student
        {1, 204, "\U0001F468\u200D\U0001F393"}, // man student
        {1, 205, "\U0001F469\u200D\U0001F393"}, // woman student
        {1, 206, "\U0001F3EB"}, // school
        {1, 207, "\u231B"}, // hourglass done
        {1, 208, "\u23F3"}, // hourglass not done
        {1, 212, "\u231A"}, // watch
        {1, 213, "\u23F0"}, // alarm clock
        {1, 214, "\u23F1"}, // stopwatch
        {1, 215, "\u23F2"}, // timer clock
        {1, 216, "\U0001F570"}, // mantelpiece clock
        {1, 217, "\U0001F55B"}, // twelve o’clock
        {1, 218, "\U0001F567"}, // twelve-thirty
        {1, 219, "\U0001F550"}, // one o’clock
        {1, 220, "\U0001F55C"}, // one-thirty
        {1, 221, "\U0001F551"}, // two o’clock
        {1, 222, "\U0001F55D"}, // two-thirty
        {1, 223, "\U0001F552"}, // three o’clock
        {1, 224, "\U0001F55E"}, // three-thirty
        {1, 225, "\U0001F553"}, // four o’clock
        {1, 226, "\U0001F55F"}, // four-thirty
        {1, 227, "\U0001F554"}, // five o’clock
        {1, 228, "\U0001F560"}, // five-thirty
        {1, 229, "\U0001F555"}, // six o’clock
        {1, 230, "\U0001F561"}, // six-thirty
        {1, 231, "\U0001F556"}, // seven o’clock
        {1, 232, "\U0001F562"}, // seven-thirty
        // Multimedia
        {2, 7, "\U0001F3B5"}, // musical note
        {2, 15, "\U0001F3B6"}, // musical notes
        {2, 16, "\U0001F3A7"}, // headphone
        {2, 17, "\U0001F4FB"}, // radio
        {2, 18, "\U0001F4FA"}, // television
        {2, 19, "\U0001F4F7"}, // camera
        {2, 20, "\U0001F4F8"}, // camera with flash
        {2, 21, "\U0001F4F9"}, // video camera
        {2, 30, "\U0001F3AC"}, // clapper board
        {2, 233, "\U0001F3A5"}, // movie camera
        {2, 234, "\U0001F39E"}, // film frames
        {2, 235, "\U0001F4FD"}, // film projector
        {2, 236, "\U0001F3A4"}, // microphone
        {2, 237, "\U0001F3BC"}, // musical score
        {2, 238, "\U0001F3B9"}, // musical keyboard
        {2, 239, "\U0001F3B8"}, // guitar
        {2, 240, "\U0001F3BB"}, // violin
        {2, 241, "\U0001F3BA"}, // trumpet
        {2, 246, "\U0001F3B7"}, // saxophone
        {2, 248, "\U0001F941"}, // drum
        {2, 249, "\U0001FA98"}, // long drum
        {2, 250, "\U0001FA97"}, // accordion
        {2, 251, "\U0001FA95"}, // banjo
        {2, 252, "\U0001FA88"}, // flute
        {2, 253, "\U0001FA87"}, // maracas
        {2, 254, "\U0001F399"}, // studio microphone
        {2, 255, "\U0001F39A"}, // level slider
        {2, 256, "\U0001F39B"}, // control knobs
        {2, 257, "\U0001F4FC"}, // videocassette
        {2, 258, "\U0001F50A"}, // speaker high volume
        {2, 259, "\U0001F509"}, // speaker medium volume
        {2, 260, "\U0001F508"}, // speaker low volume
        {2, 261, "\U0001F507"}, // muted speaker
        {2, 262, "\U0001F4E2"}, // loudspeaker
        {2, 263, "\U0001F4E3"}, // megaphone
        {2, 264, "\U0001F4EF"}, // postal horn
        {2, 265, "\U0001F514"}, // bell
        {2, 266, "\U0001F515"}, // bell with slash
        {2, 267, "\U0001F3A8"}, // artist palette
        {2, 268, "\U0001F5BC"}, // framed picture
        {2, 269, "\U0001F3AD"}, // performing arts
        {2, 270, "\U0001F3AE"}, // video game
        {2, 271, "\U0001F579"}, // joystick
        {2, 272, "\U0001F9D1\u200D\U0001F3A4"}, // singer
        {2, 273, "\U0001F468\u200D\U0001F3A4"}, // man singer
        {2, 274, "\U0001F469\u200D\U0001F3A4"}, // woman singer
        {2, 275, "\U0001F9D1\u200D\U0001F3A8"}, // artist
        {2, 279, "\U0001F468\u200D\U0001F3A8"}, // man artist
        {2, 280, "\U0001F469\u200D\U0001F3A8"}, // woman artist
        {2, 282, "\U0001F483"}, // woman dancing
        {2, 283, "\U0001F57A"}, // man dancing
        {2, 284, "\U0001F3A6"}, // cinema
        {2, 285, "\U0001F4F6"}, // antenna bars
        {2, 286, "\U0001F50D"}, // magnifying glass tilted left
        {2, 287, "\U0001F50E"}, // magnifying glass tilted right
        {2, 288, "\U0001F56F"}, // candle
        {2, 289, "\U0001F4A1"}, // light bulb
        {2, 290, "\U0001F526"}, // flashlight
        {2, 291, "\U0001F3EE"}, // red paper lantern
        {2, 292, "\U0001FA94"}, // diya lamp
        {2, 293, "\U0001F500"}, // shuffle tracks button
        {2, 295, "\U0001F501"}, // repeat button
        {2, 296, "\U0001F502"}, // repeat single button
        {2, 297, "\u25B6"}, // play button
        {2, 298, "\u23E9"}, // fast-forward button
        {2, 299, "\u23ED"}, // next track button
        {2, 300, "\u23EF"}, // play or pause button
        {2, 301, "\u25C0"}, // reverse button
        {2, 302, "\u23EA"}, // fast reverse button
        {2, 303, "\u23EE"}, // last track button
        {2, 307, "\U0001F53C"}, // upwards button
        {2, 309, "\u23EB"}, // fast up button
        {2, 311, "\U0001F53D"}, // downwards button
        {2, 312, "\u23EC"}, // fast down button
        {2, 313, "\u23F8"}, // pause button
        // Industry
        {3, 65, "\U0001F3D7"}, // building construction
        {3, 67, "\U0001F527"}, // wrench
        {3, 68, "\U0001F528"}, // hammer
        {3, 69, "\u2692"}, // hammer and pick
        {3, 70, "\U0001F6E0"}, // hammer and wrench
        {3, 71, "\u26CF"}, // pick
        {3, 72, "\U0001FA9A"}, // carpentry saw
        {3, 73, "\U0001F529"}, // nut and bolt
        {3, 338, "\U0001F3ED"}, // factory
        {3, 314, "\u2699"}, // gear
        {3, 315, "\U0001F5DC"}, // clamp
        {3, 316, "\U0001F9F0"}, // toolbox
        {3, 318, "\U0001F9F2"}, // magnet
        {3, 319, "\U0001FA9C"}, // ladder
        {3, 320, "\U0001F9F1"}, // brick
        {3, 321, "\U0001FAA8"}, // rock
        {3, 322, "\U0001FAB5"}, // wood
        {3, 323, "\u26D3"}, // chains
        {3, 324, "\U0001FA9D"}, // hook
        {3, 325, "\U0001F6E2"}, // oil drum
        {3, 326, "\u26FD"}, // fuel pump
        {3, 327, "\U0001F6A7"}, // construction
        {3, 328, "\U0001F52C"}, // microscope
        {3, 329, "\U0001F52D"}, // telescope
        {3, 330, "\U0001F9EA"}, // test tube
        {3, 331, "\U0001F9EB"}, // petri dish
        {3, 332, "\U0001F9EC"}, // dna
        {3, 333, "\U0001F4E1"}, // satellite antenna
        {3, 334, "\U0001F489"}, // syringe
        {3, 335, "\U0001FA78"}, // drop of blood
        {3, 336, "\U0001F48A"}, // pill
        {3, 337, "\U0001FA79"}, // adhesive bandage
        {3, 339, "\U0001FA7C"}, // crutch
        {3, 340, "\U0001FA7A"}, // stethoscope
        {3, 341, "\U0001FA7B"}, // x-ray
        {3, 342, "\U0001F477"}, // construction worker
        {3, 343, "\U0001F477\u200D\u2642"}, // man construction worker
        {3, 344, "\U0001F477\u200D\u2640"}, // woman construction worker
        {3, 345, "\U0001F9D1\u200D\U0001F3ED"}, // factory worker
        {3, 346, "\U0001F468\u200D\U0001F3ED"}, // man factory worker
        {3, 347, "\U0001F469\u200D\U0001F3ED"}, // woman factory worker
        {3, 348, "\U0001F9D1\u200D\U0001F527"}, // mechanic
        {3, 349, "\U0001F468\u200D\U0001F527"}, // man mechanic
        {3, 350, "\U0001F469\u200D\U0001F527"}, // woman mechanic
        {3, 351, "\U0001F9D1\u200D\U0001F52C"}, // scientist
        {3, 352, "\U0001F468\u200D\U0001F52C"}, // man scientist
        {3, 353, "\U0001F469\u200D\U0001F52C"}, // woman scientist
        {3, 354, "\U0001F9D1\u200D\U0001F692"}, // firefighter
        {3, 355, "\U0001F468\u200D\U0001F692"}, // man firefighter
        {3, 357, "\U0001F469\u200D\U0001F692"}, // woman firefighter
        {3, 358, "\U0001F9D1\u200D\U0001F33E"}, // farmer
        {3, 359, "\U0001F468\u200D\U0001F33E"}, // man farmer
        {3, 360, "\U0001F469\u200D\U0001F33E"}, // woman farmer
        {3, 361, "\U0001F9D1\u200D\u2695"}, // health worker
        {3, 362, "\U0001F468\u200D\u2695"}, // man health worker
        {3, 365, "\U0001F469\u200D\u2695"}, // woman health worker
        {3, 366, "\U0001F9D1\u200D\u2696"}, // judge
        {3, 367, "\U0001F468\u200D\u2696"}, // man judge
        {3, 368, "\U0001F469\u200D\u2696"}, // woman judge
        {3, 369, "\U0001F46E"}, // police officer
        {3, 370, "\U0001F46E\u200D\u2642"}, // man police officer
        {3, 371, "\U0001F46E\u200D\u2640"}, // woman police officer
        {3, 372, "\U0001F575"}, // detective
        {3, 373, "\U0001F482"}, // guard
        {3, 374, "\U0001F977"}, // ninja
        {3, 375, "\u2622"}, // radioactive
        {3, 376, "\u2623"}, // biohazard
        {3, 377, "\u26A0"}, // warning
        {3, 378, "\U0001FA93"}, // axe
        {3, 379, "\U0001F5E1"}, // dagger
        {3, 380, "\u2694"}, // crossed swords
        {3, 381, "\U0001F4A3"}, // bomb
        {3, 382, "\U0001FA83"}, // boomerang
        {3, 383, "\U0001F3F9"}, // bow and arrow
        {3, 384, "\U0001F6E1"}, // shield
        {3, 385, "\U0001FA9B"}, // screwdriver
        {3, 386, "\U0001F9AF"}, // white cane
        {3, 387, "\U0001F517"}, // link
        {3, 388, "\u2697"}, // alembic
        {3, 389, "\U0001F3DF"}, // stadium
        {3, 390, "\U0001F6D6"}, // hut
        {3, 391, "\U0001F3D8"}, // houses
        {3, 392, "\U0001F3DA"}, // derelict house
        {3, 393, "\U0001F3E0"}, // house
        {3, 395, "\U0001F3E1"}, // house with garden
        {3, 398, "\U0001F3E3"}, // Japanese post office
        {3, 399, "\U0001F3E4"}, // post office
        {3, 400, "\U0001F3E5"}, // hospital
        {3, 401, "\U0001F3E8"}, // hotel
        {3, 402, "\U0001F3E9"}, // love hotel
        {3, 403, "\U0001F3EA"}, // convenience store
        {3, 404, "\U0001F3EC"}, // department store
        {3, 405, "\U0001F3EF"}, // Japanese castle
        {3, 408, "\U0001F3F0"}, // castle
        {3, 409, "\U0001F492"}, // wedding
        {3, 410, "\U0001F5FC"}, // Tokyo tower
        {3, 411, "\U0001F5FD"}, // Statue of Liberty
        {3, 412, "\u26EA"}, // church
        {3, 413, "\U0001F54C"}, // mosque
        {3, 414, "\U0001F6D5"}, // hindu temple
        {3, 415, "\U0001F54D"}, // synagogue
        {3, 416, "\u26E9"}, // shinto shrine
        {3, 417, "\U0001F54B"}, // kaaba
        {3, 418, "\u26F2"}, // fountain
        {3, 423, "\u26FA"}, // tent
        {3, 424, "\U0001F301"}, // foggy
        {3, 425, "\U0001F303"}, // night with stars
        {3, 426, "\U0001F3D9"}, // cityscape
        {3, 427, "\U0001F304"}, // sunrise over mountains
        {3, 428, "\U0001F305"}, // sunrise
        {3, 429, "\U0001F306"}, // cityscape at dusk
        {3, 430, "\U0001F307"}, // sunset
        {3, 431, "\U0001F309"}, // bridge at night
        {3, 432, "\u2668"}, // hot springs
        {3, 433, "\U0001F3A0"}, // carousel horse
        {3, 434, "\U0001F6DD"}, // playground slide
        {3, 435, "\U0001F3A1"}, // ferris wheel
        {3, 436, "\U0001F3A2"}, // roller coaster
        {3, 437, "\U0001F488"}, // barber pole
        {3, 438, "\U0001F3AA"}, // circus tent
        {3, 439, "\U0001F6B8"}, // children crossing
        {3, 440, "\u26D4"}, // no entry
        {3, 441, "\U0001F6AB"}, // prohibited
        {3, 442, "\U0001F6B3"}, // no bicycles
        {3, 443, "\U0001F6AD"}, // no smoking
        {3, 444, "\U0001F6AF"}, // no littering
        {3, 445, "\U0001F6B1"}, // non-potable water
        {3, 446, "\U0001F6B7"}, // no pedestrians
        {3, 447, "\U0001F4F5"}, // no mobile phones
        {3, 448, "\U0001F51E"}, // no one under eighteen
        {3, 449, "\U0001F6AE"}, // litter in bin sign
        {3, 450, "\U0001F6B0"}, // potable water
        {3, 451, "\u267F"}, // wheelchair symbol
        {3, 452, "\U0001F6B9"}, // men’s room
        {3, 453, "\U0001F6BA"}, // women’s room
        {3, 454, "\U0001F6BB"}, // restroom
        {3, 455, "\U0001F6BC"}, // baby symbol
        {3, 456, "\U0001F6BE"}, // water closet
        {3, 457, "\U0001F6C2"}, // passport control
        {3, 458, "\U0001F6C3"}, // customs
        {3, 459, "\U0001F6C4"}, // baggage claim
        {3, 460, "\U0001F6C5"}, // left luggage
        {3, 461, "\U0001F6AC"}, // cigarette
        {3, 462, "\u26B0"}, // coffin
        {3, 463, "\U0001FAA6"}, // headstone
        {3, 464, "\u26B1"}, // funeral urn
        {3, 465, "\U0001F9FF"}, // nazar amulet
        {3, 466, "\U0001FAAC"}, // hamsa
        {3, 467, "\U0001F5FF"}, // moai
        {3, 468, "\U0001FAA7"}, // placard
        {3, 469, "\U0001F644"}, // face with rolling eyes
        {3, 470, "\U0001F62C"}, // grimacing face
        {3, 473, "\U0001F62E\u200D\U0001F4A8"}, // face exhaling
        {3, 474, "\U0001F925"}, // lying face
        {3, 475, "\U0001FAE8"}, // shaking face
        {3, 476, "\U0001F60C"}, // relieved face
        {3, 477, "\U0001F614"}, // pensive face
        {3, 478, "\U0001F62A"}, // sleepy face
        {3, 479, "\U0001F634"}, // sleeping face
        {3, 480, "\U0001F637"}, // face with medical mask
        {3, 481, "\U0001F912"}, // face with thermometer
        {3, 482, "\U0001F915"}, // face with head-bandage
        {3, 483, "\U0001F922"}, // nauseated face
        {3, 484, "\U0001F92E"}, // face vomiting
        // Transportation
        {4, 472, "\U0001F695"}, // taxi
        {4, 310, "\U0001F699"}, // sport utility vehicle
        {4, 471, "\U0001F68C"}, // bus
        {4, 317, "\U0001F68E"}, // trolleybus
        {4, 304, "\U0001F3CE"}, // racing car
        {4, 305, "\U0001F693"}, // police car
        {4, 306, "\U0001F691"}, // ambulance
        {4, 308, "\U0001F692"}, // fire engine
        {4, 1077, "\U0001F697"}, // automobile
        {4, 485, "\U0001F690"}, // minibus
        {4, 486, "\U0001F6FB"}, // pickup truck
        {4, 487, "\U0001F69A"}, // delivery truck
        {4, 488, "\U0001F69B"}, // articulated lorry
        {4, 489, "\U0001F69C"}, // tractor
        {4, 490, "\U0001F6F5"}, // motor scooter
        {4, 491, "\U0001F3CD"}, // motorcycle
        {4, 492, "\U0001F6FA"}, // auto rickshaw
        {4, 493, "\U0001F6B2"}, // bicycle
        {4, 494, "\U0001F6F4"}, // kick scooter
        {4, 495, "\U0001F6F9"}, // skateboard
        {4, 496, "\U0001F6FC"}, // roller skate
        {4, 497, "\U0001F6A8"}, // police car light
        {4, 498, "\U0001F694"}, // oncoming police car
        {4, 499, "\U0001F68D"}, // oncoming bus
        {4, 500, "\U0001F698"}, // oncoming automobile
        {4, 501, "\U0001F696"}, // oncoming taxi
        {4, 502, "\U0001F6A1"}, // aerial tramway
        {4, 503, "\U0001F6A0"}, // mountain cableway
        {4, 504, "\U0001F69F"}, // suspension railway
        {4, 505, "\U0001F683"}, // railway car
        {4, 506, "\U0001F68B"}, // tram car
        {4, 507, "\U0001F69E"}, // mountain railway
        {4, 508, "\U0001F69D"}, // monorail
        {4, 509, "\U0001F684"}, // high-speed train
        {4, 510, "\U0001F685"}, // bullet train
        {4, 511, "\U0001F688"}, // light rail
        {4, 512, "\U0001F682"}, // locomotive
        {4, 513, "\U0001F686"}, // train
        {4, 514, "\U0001F687"}, // metro
        {4, 515, "\U0001F68A"}, // tram
        {4, 516, "\U0001F689"}, // station
        {4, 517, "\u2708"}, // airplane
        {4, 518, "\U0001F6EB"}, // airplane departure
        {4, 519, "\U0001F6EC"}, // airplane arrival
        {4, 522, "\U0001F6E9"}, // small airplane
        {4, 523, "\U0001F4BA"}, // seat
        {4, 524, "\U0001F681"}, // helicopter
        {4, 526, "\U0001F6F0"}, // satellite
        {4, 527, "\U0001F680"}, // rocket
        {4, 528, "\U0001F6F8"}, // flying saucer
        {4, 529, "\U0001F6F6"}, // canoe
        {4, 530, "\u26F5"}, // sailboat
        {4, 531, "\U0001F6A4"}, // speedboat
        {4, 532, "\U0001F6E5"}, // motor boat
        {4, 533, "\U0001F6F3"}, // passenger ship
        {4, 534, "\u26F4"}, // ferry
        {4, 535, "\U0001F6A2"}, // ship
        {4, 536, "\u2693"}, // anchor
        {4, 537, "\U0001F6DF"}, // ring buoy
        {4, 538, "\U0001F68F"}, // bus stop
        {4, 539, "\U0001F6E3"}, // motorway
        {4, 540, "\U0001F6E4"}, // railway track
        {4, 541, "\U0001F6DE"}, // wheel
        {4, 542, "\U0001F6A6"}, // vertical traffic light
        {4, 543, "\U0001F6A5"}, // horizontal traffic light
        {4, 544, "\U0001F5FA"}, // world map
        {4, 545, "\U0001F9ED"}, // compass
        {4, 546, "\U0001F9F3"}, // luggage
        {4, 547, "\U0001F6CE"}, // bellhop bell
        {4, 548, "\U0001F30D"}, // globe showing Europe-Africa
        {4, 549, "\U0001F30E"}, // globe showing Americas
        {4, 550, "\U0001F30F"}, // globe showing Asia-Australia
        {4, 551, "\U0001F310"}, // globe with meridians
        {4, 552, "\U0001F5FE"}, // map of Japan
        {4, 553, "\U0001F9D1\u200D\u2708"}, // pilot
        {4, 554, "\U0001F468\u200D\u2708"}, // man pilot
        {4, 555, "\U0001F469\u200D\u2708"}, // woman pilot
        {4, 556, "\U0001F9D1\u200D\U0001F680"}, // astronaut
        {4, 557, "\U0001F468\u200D\U0001F680"}, // man astronaut
        {4, 558, "\U0001F469\u200D\U0001F680"}, // woman astronaut
        {4, 559, "\U0001F6B6"}, // person walking
        {4, 560, "\U0001F3C3"}, // person running
        {4, 561, "\U0001F3C1"}, // chequered flag
        {4, 562, "\U0001F6A9"}, // triangular flag
        {4, 563, "\U0001F38C"}, // crossed flags
        {4, 564, "\U0001F3F4"}, // black flag
        {4, 565, "\U0001F3F3"}, // white flag
        {4, 566, "\U0001F3F4\u200D\u2620"}, // pirate flag
        {4, 567, "\U0001F3F3\u200D\U0001F308"}, // rainbow flag
        {4, 568, "\U0001F3F3\u200D\u26A7"}, // transgender flag
        {4, 569, "\U0001F9BD"}, // manual wheelchair
        {4, 570, "\U0001F9BC"}, // motorized wheelchair
        {4, 571, "\U0001F6D1"}, // stop sign
        {4, 572, "\U0001FA82"}, // parachute
        {4, 573, "\U0001F1EA\U0001F1FA"}, // flag: European Union
        {4, 574, "\U0001F1FA\U0001F1F3"}, // flag: United Nations
        {4, 575, "\U0001F1FA\U0001F1F8"}, // flag: United States
        {4, 576, "\U0001F1EC\U0001F1E7"}, // flag: United Kingdom
        {4, 577, "\U0001F1E9\U0001F1EA"}, // flag: Germany
        {4, 578, "\U0001F1EB\U0001F1F7"}, // flag: France
        {4, 579, "\U0001F1EE\U0001F1F9"}, // flag: Italy
        {4, 580, "\U0001F1EA\U0001F1F8"}, // flag: Spain
        {4, 581, "\U0001F1F5\U0001F1F9"}, // flag: Portugal
        {4, 582, "\U0001F1F3\U0001F1F1"}, // flag: Netherlands
        {4, 583, "\U0001F1E7\U0001F1EA"}, // flag: Belgium
        {4, 584, "\U0001F1E8\U0001F1ED"}, // flag: Switzerland
        {4, 585, "\U0001F1E6\U0001F1F9"}, // flag: Austria
        {4, 586, "\U0001F1F5\U0001F1F1"}, // flag: Poland
        {4, 587, "\U0001F1E8\U0001F1FF"}, // flag: Czechia
        {4, 588, "\U0001F1F8\U0001F1EA"}, // flag: Sweden
        {4, 589, "\U0001F1F3\U0001F1F4"}, // flag: Norway
        {4, 590, "\U0001F1E9\U0001F1F0"}, // flag: Denmark
        {4, 591, "\U0001F1EB\U0001F1EE"}, // flag: Finland
        {4, 592, "\U0001F1EE\U0001F1EA"}, // flag: Ireland
        {4, 593, "\U0001F1EC\U0001F1F7"}, // flag: Greece
        {4, 594, "\U0001F1F9\U0001F1F7"}, // flag: Turkey
        {4, 595, "\U0001F1FA\U0001F1E6"}, // flag: Ukraine
        {4, 596, "\U0001F1E8\U0001F1E6"}, // flag: Canada
        // Environment
        {5, 209, "\U0001F333"}, // deciduous tree
        {5, 210, "\U0001F332"}, // evergreen tree
        {5, 211, "\U0001F334"}, // palm tree
        {5, 1192, "\U0001F335"}, // cactus
        {5, 1208, "\U0001F331"}, // seedling
        {5, 1244, "\U0001F33F"}, // herb
        {5, 1331, "\u2618"}, // shamrock
        {5, 1538, "\U0001F340"}, // four leaf clover
        {5, 597, "\U0001F341"}, // maple leaf
        {5, 598, "\U0001F342"}, // fallen leaf
        {5, 599, "\U0001F343"}, // leaf fluttering in wind
        {5, 600, "\U0001F33E"}, // sheaf of rice
        {5, 601, "\U0001FAB4"}, // potted plant
        {5, 602, "\U0001F337"}, // tulip
        {5, 603, "\U0001F339"}, // rose
        {5, 604, "\U0001F33A"}, // hibiscus
        {5, 605, "\U0001F338"}, // cherry blossom
        {5, 606, "\U0001F33C"}, // blossom
        {5, 607, "\U0001F33B"}, // sunflower
        {5, 608, "\U0001F490"}, // bouquet
        {5, 609, "\U0001FAB7"}, // lotus
        {5, 610, "\u2600"}, // sun
        {5, 612, "\U0001F324"}, // sun behind small cloud
        {5, 613, "\u26C5"}, // sun behind cloud
        {5, 614, "\U0001F327"}, // cloud with rain
        {5, 615, "\u26C8"}, // cloud with lightning and rain
        {5, 616, "\U0001F329"}, // cloud with lightning
        {5, 617, "\U0001F328"}, // cloud with snow
        {5, 618, "\u2744"}, // snowflake
        {5, 619, "\u2603"}, // snowman
        {5, 620, "\u26C4"}, // snowman without snow
        {5, 621, "\U0001F308"}, // rainbow
        {5, 622, "\u2614"}, // umbrella with rain drops
        {5, 623, "\U0001F4A7"}, // droplet
        {5, 624, "\U0001F30A"}, // water wave
        {5, 625, "\U0001F525"}, // fire
        {5, 626, "\U0001F319"}, // crescent moon
        {5, 627, "\u2B50"}, // star
        {5, 628, "\U0001F31F"}, // glowing star
        {5, 629, "\u26A1"}, // high voltage
        {5, 630, "\U0001F32A"}, // tornado
        {5, 631, "\U0001F32B"}, // fog
        {5, 632, "\U0001F32C"}, // wind face
        {5, 633, "\U0001F3D4"}, // snow-capped mountain
        {5, 634, "\u26F0"}, // mountain
        {5, 635, "\U0001F30B"}, // volcano
        {5, 636, "\U0001F5FB"}, // mount fuji
        {5, 637, "\U0001F3D5"}, // camping
        {5, 638, "\U0001F3D6"}, // beach with umbrella
        {5, 639, "\U0001F3DC"}, // desert
        {5, 640, "\U0001F3DD"}, // desert island
        {5, 641, "\U0001F3DE"}, // national park
        {5, 642, "\U0001F436"}, // dog face
        {5, 643, "\U0001F431"}, // cat face
        {5, 645, "\U0001F42D"}, // mouse face
        {5, 646, "\U0001F439"}, // hamster
        {5, 647, "\U0001F430"}, // rabbit face
        {5, 648, "\U0001F98A"}, // fox
        {5, 649, "\U0001F43B"}, // bear
        {5, 650, "\U0001F43C"}, // panda
        {5, 651, "\U0001F428"}, // koala
        {5, 652, "\U0001F42F"}, // tiger face
        {5, 653, "\U0001F981"}, // lion
        {5, 654, "\U0001F438"}, // frog
        {5, 655, "\U0001F435"}, // monkey face
        {5, 656, "\U0001F4AE"}, // white flower
        {5, 657, "\U0001F3F5"}, // rosette
        {5, 658, "\U0001F940"}, // wilted flower
        {5, 659, "\U0001FABB"}, // hyacinth
        {5, 660, "\U0001FAB9"}, // empty nest
        {5, 661, "\U0001FABA"}, // nest with eggs
        {5, 662, "\U0001F344"}, // mushroom
        {5, 663, "\U0001F311"}, // new moon
        {5, 664, "\U0001F312"}, // waxing crescent moon
        {5, 665, "\U0001F313"}, // first quarter moon
        {5, 666, "\U0001F314"}, // waxing gibbous moon
        {5, 667, "\U0001F315"}, // full moon
        {5, 668, "\U0001F316"}, // waning gibbous moon
        {5, 669, "\U0001F317"}, // last quarter moon
        {5, 670, "\U0001F318"}, // waning crescent moon
        {5, 671, "\U0001F31A"}, // new moon face
        {5, 672, "\U0001F31B"}, // first quarter moon face
        {5, 673, "\U0001F31C"}, // last quarter moon face
        {5, 674, "\U0001F321"}, // thermometer
        {5, 675, "\U0001F31D"}, // full moon face
        {5, 676, "\U0001F31E"}, // sun with face
        {5, 677, "\U0001FA90"}, // ringed planet
        {5, 678, "\U0001F320"}, // shooting star
        {5, 679, "\U0001F30C"}, // milky way
        {5, 680, "\u2601"}, // cloud
        {5, 681, "\U0001F325"}, // sun behind large cloud
        {5, 682, "\U0001F326"}, // sun behind rain cloud
        {5, 683, "\U0001F300"}, // cyclone
        {5, 684, "\U0001F302"}, // closed umbrella
        {5, 685, "\u2602"}, // umbrella
        {5, 686, "\u26F1"}, // umbrella on ground
        {5, 687, "\u2604"}, // comet
        {5, 688, "\U0001F412"}, // monkey
        {5, 689, "\U0001F98D"}, // gorilla
        {5, 690, "\U0001F9A7"}, // orangutan
        {5, 691, "\U0001F415"}, // dog
        {5, 692, "\U0001F9AE"}, // guide dog
        {5, 693, "\U0001F415\u200D\U0001F9BA"}, // service dog
        {5, 694, "\U0001F429"}, // poodle
        {5, 695, "\U0001F43A"}, // wolf
        {5, 696, "\U0001F99D"}, // raccoon
        {5, 697, "\U0001F408"}, // cat
        {5, 698, "\U0001F408\u200D\u2B1B"}, // black cat
        {5, 699, "\U0001F405"}, // tiger
        {5, 700, "\U0001F406"}, // leopard
        {5, 701, "\U0001F434"}, // horse face
        {5, 702, "\U0001FACE"}, // moose
        {5, 703, "\U0001FACF"}, // donkey
        {5, 704, "\U0001F40E"}, // horse
        {5, 705, "\U0001F984"}, // unicorn
        {5, 706, "\U0001F993"}, // zebra
        {5, 707, "\U0001F98C"}, // deer
        {5, 708, "\U0001F9AC"}, // bison
        {5, 709, "\U0001F42E"}, // cow face
        {5, 710, "\U0001F402"}, // ox
        {5, 711, "\U0001F403"}, // water buffalo
        {5, 712, "\U0001F404"}, // cow
        {5, 713, "\U0001F437"}, // pig face
        {5, 714, "\U0001F416"}, // pig
        {5, 715, "\U0001F417"}, // boar
        {5, 716, "\U0001F43D"}, // pig nose
        {5, 717, "\U0001F40F"}, // ram
        {5, 718, "\U0001F411"}, // ewe
        {5, 719, "\U0001F410"}, // goat
        {5, 720, "\U0001F42A"}, // camel
        {5, 721, "\U0001F42B"}, // two-hump camel
        {5, 722, "\U0001F999"}, // llama
        {5, 723, "\U0001F992"}, // giraffe
        {5, 724, "\U0001F418"}, // elephant
        {5, 726, "\U0001F9A3"}, // mammoth
        {5, 727, "\U0001F98F"}, // rhinoceros
        {5, 728, "\U0001F99B"}, // hippopotamus
        {5, 729, "\U0001F401"}, // mouse
        {5, 730, "\U0001F400"}, // rat
        {5, 731, "\U0001F407"}, // rabbit
        {5, 732, "\U0001F43F"}, // chipmunk
        {5, 733, "\U0001F9AB"}, // beaver
        {5, 734, "\U0001F994"}, // hedgehog
        {5, 735, "\U0001F987"}, // bat
        {5, 736, "\U0001F43B\u200D\u2744"}, // polar bear
        {5, 738, "\U0001F9A5"}, // sloth
        {5, 739, "\U0001F9A6"}, // otter
        {5, 740, "\U0001F9A8"}, // skunk
        {5, 741, "\U0001F998"}, // kangaroo
        {5, 742, "\U0001F9A1"}, // badger
        {5, 743, "\U0001F43E"}, // paw prints
        {5, 744, "\U0001F40A"}, // crocodile
        {5, 745, "\U0001F422"}, // turtle
        {5, 746, "\U0001F98E"}, // lizard
        {5, 747, "\U0001F40D"}, // snake
        {5, 748, "\U0001F432"}, // dragon face
        {5, 749, "\U0001F409"}, // dragon
        // People
        {6, 356, "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"}, // family: man, woman, girl, boy
        {6, 363, "\U0001F468\u200D\U0001F469\u200D\U0001F466"}, // family: man, woman, boy
        {6, 364, "\U0001F468\u200D\U0001F469\u200D\U0001F467"}, // family: man, woman, girl
        {6, 394, "\U0001F9D1"}, // person
        {6, 396, "\U0001F468"}, // man
        {6, 397, "\U0001F469"}, // woman
        {6, 406, "\U0001F476"}, // baby
        {6, 407, "\U0001F9D2"}, // child
        {6, 997, "\U0001F46A"}, // family
        {6, 750, "\U0001F466"}, // boy
        {6, 751, "\U0001F467"}, // girl
        {6, 752, "\U0001F9D3"}, // older person
        {6, 753, "\U0001F474"}, // old man
        {6, 754, "\U0001F475"}, // old woman
        {6, 755, "\U0001F9D4"}, // person: beard
        {6, 756, "\U0001F471"}, // person: blond hair
        {6, 757, "\U0001F9D1\u200D\U0001F91D\u200D\U0001F9D1"}, // people holding hands
        {6, 759, "\U0001F46B"}, // woman and man holding hands
        {6, 760, "\U0001F46D"}, // women holding hands
        {6, 761, "\U0001F46C"}, // men holding hands
        {6, 762, "\U0001F491"}, // couple with heart
        {6, 763, "\U0001F48F"}, // kiss
        {6, 764, "\U0001F930"}, // pregnant woman
        {6, 765, "\U0001F931"}, // breast-feeding
        {6, 766, "\U0001F9D1\u200D\U0001F37C"}, // person feeding baby
        {6, 767, "\U0001F469\u200D\U0001F37C"}, // woman feeding baby
        {6, 768, "\U0001F468\u200D\U0001F37C"}, // man feeding baby
        {6, 769, "\U0001F470"}, // person with veil
        {6, 770, "\U0001F935"}, // person in tuxedo
        {6, 771, "\U0001F478"}, // princess
        {6, 772, "\U0001F934"}, // prince
        {6, 773, "\U0001FAC5"}, // person with crown
        {6, 774, "\U0001F47C"}, // baby angel
        {6, 775, "\U0001F385"}, // Santa Claus
        {6, 776, "\U0001F936"}, // Mrs. Claus
        {6, 777, "\U0001F9D1\u200D\U0001F384"}, // mx claus
        {6, 778, "\U0001F9D1\u200D\U0001F9AF"}, // person with white cane
        {6, 779, "\U0001F9D1\u200D\U0001F9BC"}, // person in motorized wheelchair
        {6, 780, "\U0001F9D1\u200D\U0001F9BD"}, // person in manual wheelchair
        {6, 781, "\U0001F64B"}, // person raising hand
        {6, 782, "\U0001F481"}, // person tipping hand
        {6, 783, "\U0001F646"}, // person gesturing OK
        {6, 784, "\U0001F645"}, // person gesturing NO
        {6, 785, "\U0001F937"}, // person shrugging
        {6, 786, "\U0001F926"}, // person facepalming
        {6, 787, "\U0001F647"}, // person bowing
        {6, 788, "\U0001F486"}, // person getting massage
        {6, 789, "\U0001F487"}, // person getting haircut
        {6, 790, "\U0001F9D6"}, // person in steamy room
        {6, 791, "\U0001F9D8"}, // person in lotus position
        {6, 792, "\U0001F6C0"}, // person taking bath
        {6, 793, "\U0001F6CC"}, // person in bed
        {6, 794, "\U0001F9CD"}, // person standing
        {6, 796, "\U0001F9CE"}, // person kneeling
        {6, 797, "\U0001F5E3"}, // speaking head
        {6, 798, "\U0001F464"}, // bust in silhouette
        {6, 799, "\U0001F465"}, // busts in silhouette
        {6, 800, "\U0001FAC2"}, // people hugging
        {6, 801, "\U0001F463"}, // footprints
        {6, 802, "\U0001F9D4\u200D\u2642"}, // man: beard
        {6, 803, "\U0001F9D4\u200D\u2640"}, // woman: beard
        {6, 804, "\U0001F471\u200D\u2640"}, // woman: blond hair
        {6, 805, "\U0001F471\u200D\u2642"}, // man: blond hair
        {6, 806, "\U0001F469\u200D\u2764\u200D\U0001F48B\u200D\U0001F468"}, // kiss: woman, man
        {6, 807, "\U0001F468\u200D\u2764\u200D\U0001F48B\u200D\U0001F468"}, // kiss: man, man
        {6, 808, "\U0001F469\u200D\u2764\u200D\U0001F48B\u200D\U0001F469"}, // kiss: woman, woman
        {6, 809, "\U0001F469\u200D\u2764\u200D\U0001F468"}, // couple with heart: woman, man
        {6, 810, "\U0001F468\u200D\u2764\u200D\U0001F468"}, // couple with heart: man, man
        {6, 811, "\U0001F469\u200D\u2764\u200D\U0001F469"}, // couple with heart: woman, woman
        {6, 812, "\U0001F468\u200D\U0001F469\u200D\U0001F466\u200D\U0001F466"}, // family: man, woman, boy, boy
        {6, 813, "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F467"}, // family: man, woman, girl, girl
        {6, 814, "\U0001F468\u200D\U0001F468\u200D\U0001F466"}, // family: man, man, boy
        {6, 815, "\U0001F468\u200D\U0001F468\u200D\U0001F467"}, // family: man, man, girl
        {6, 816, "\U0001F468\u200D\U0001F468\u200D\U0001F467\u200D\U0001F466"}, // family: man, man, girl, boy
        {6, 817, "\U0001F468\u200D\U0001F468\u200D\U0001F466\u200D\U0001F466"}, // family: man, man, boy, boy
        {6, 818, "\U0001F468\u200D\U0001F468\u200D\U0001F467\u200D\U0001F467"}, // family: man, man, girl, girl
        {6, 819, "\U0001F469\u200D\U0001F469\u200D\U0001F466"}, // family: woman, woman, boy
        {6, 820, "\U0001F469\u200D\U0001F469\u200D\U0001F467"}, // family: woman, woman, girl
        {6, 821, "\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"}, // family: woman, woman, girl, boy
        {6, 822, "\U0001F469\u200D\U0001F469\u200D\U0001F466\u200D\U0001F466"}, // family: woman, woman, boy, boy
        {6, 823, "\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F467"}, // family: woman, woman, girl, girl
        {6, 824, "\U0001F468\u200D\U0001F466"}, // family: man, boy
        {6, 825, "\U0001F468\u200D\U0001F466\u200D\U0001F466"}, // family: man, boy, boy
        {6, 826, "\U0001F468\u200D\U0001F467"}, // family: man, girl
        {6, 827, "\U0001F468\u200D\U0001F467\u200D\U0001F466"}, // family: man, girl, boy
        {6, 828, "\U0001F468\u200D\U0001F467\u200D\U0001F467"}, // family: man, girl, girl
        {6, 829, "\U0001F469\u200D\U0001F466"}, // family: woman, boy
        {6, 830, "\U0001F469\u200D\U0001F466\u200D\U0001F466"}, // family: woman, boy, boy
        {6, 831, "\U0001F469\u200D\U0001F467"}, // family: woman, girl
        {6, 832, "\U0001F469\u200D\U0001F467\u200D\U0001F466"}, // family: woman, girl, boy
        {6, 833, "\U0001F469\u200D\U0001F467\u200D\U0001F467"}, // family: woman, girl, girl
        {6, 834, "\U0001F64D"}, // person frowning
        {6, 835, "\U0001F64E"}, // person pouting
        {6, 836, "\U0001F9CF"}, // deaf person
        {6, 837, "\U0001F468\u200D\U0001F9AF"}, // man with white cane
        {6, 838, "\U0001F469\u200D\U0001F9AF"}, // woman with white cane
        {6, 839, "\U0001F468\u200D\U0001F9BC"}, // man in motorized wheelchair
        {6, 840, "\U0001F469\u200D\U0001F9BC"}, // woman in motorized wheelchair
        {6, 841, "\U0001F468\u200D\U0001F9BD"}, // man in manual wheelchair
        {6, 842, "\U0001F469\u200D\U0001F9BD"}, // woman in manual wheelchair
        {6, 843, "\U0001F574"}, // person in suit levitating
        {6, 844, "\U0001F46F"}, // people with bunny ears
        {6, 845, "\U0001F9D7"}, // person climbing
        {6, 846, "\U0001F9B8"}, // superhero
        {6, 847, "\U0001F9B9"}, // supervillain
        {6, 848, "\U0001F9D9"}, // mage
        {6, 849, "\U0001F9DA"}, // fairy
        {6, 850, "\U0001F9DB"}, // vampire
        {6, 851, "\U0001F9DC"}, // merperson
        {6, 852, "\U0001F9DD"}, // elf
        {6, 853, "\U0001F9DE"}, // genie
        {6, 854, "\U0001F9DF"}, // zombie
        {6, 855, "\U0001F9CC"}, // troll
        // Food
        {7, 419, "\U0001F34E"}, // red apple
        {7, 420, "\U0001F34F"}, // green apple
        {7, 421, "\U0001F350"}, // pear
        {7, 422, "\U0001F34A"}, // tangerine
        {7, 725, "\U0001F34B"}, // lemon
        {7, 737, "\U0001F34C"}, // banana
        {7, 856, "\U0001F349"}, // watermelon
        {7, 860, "\U0001F347"}, // grapes
        {7, 1122, "\U0001F354"}, // hamburger
        {7, 858, "\U0001F353"}, // strawberry
        {7, 859, "\U0001FAD0"}, // blueberries
        {7, 861, "\U0001F348"}, // melon
        {7, 862, "\U0001F352"}, // cherries
        {7, 863, "\U0001F351"}, // peach
        {7, 864, "\U0001F96D"}, // mango
        {7, 865, "\U0001F34D"}, // pineapple
        {7, 866, "\U0001F965"}, // coconut
        {7, 867, "\U0001F95D"}, // kiwi fruit
        {7, 868, "\U0001F345"}, // tomato
        {7, 869, "\U0001F346"}, // eggplant
        {7, 870, "\U0001F951"}, // avocado
        {7, 871, "\U0001F966"}, // broccoli
        {7, 872, "\U0001F96C"}, // leafy green
        {7, 873, "\U0001F952"}, // cucumber
        {7, 874, "\U0001F336"}, // hot pepper
        {7, 875, "\U0001FAD1"}, // bell pepper
        {7, 876, "\U0001F33D"}, // ear of corn
        {7, 877, "\U0001F955"}, // carrot
        {7, 878, "\U0001FAD2"}, // olive
        {7, 879, "\U0001F9C4"}, // garlic
        {7, 880, "\U0001F9C5"}, // onion
        {7, 881, "\U0001F954"}, // potato
        {7, 882, "\U0001F360"}, // roasted sweet potato
        {7, 883, "\U0001F950"}, // croissant
        {7, 884, "\U0001F96F"}, // bagel
        {7, 885, "\U0001F35E"}, // bread
        {7, 886, "\U0001F956"}, // baguette bread
        {7, 887, "\U0001F968"}, // pretzel
        {7, 888, "\U0001F9C0"}, // cheese wedge
        {7, 889, "\U0001F95A"}, // egg
        {7, 890, "\U0001F373"}, // cooking
        {7, 891, "\U0001F9C8"}, // butter
        {7, 892, "\U0001F95E"}, // pancakes
        {7, 893, "\U0001F9C7"}, // waffle
        {7, 894, "\U0001F953"}, // bacon
        {7, 895, "\U0001F969"}, // cut of meat
        {7, 896, "\U0001F357"}, // poultry leg
        {7, 897, "\U0001F356"}, // meat on bone
        {7, 898, "\U0001F32D"}, // hot dog
        {7, 899, "\U0001F35F"}, // french fries
        {7, 900, "\U0001F355"}, // pizza
        {7, 901, "\U0001F96A"}, // sandwich
        {7, 902, "\U0001F959"}, // stuffed flatbread
        {7, 903, "\U0001F9C6"}, // falafel
        {7, 904, "\U0001F32E"}, // taco
        {7, 905, "\U0001F32F"}, // burrito
        {7, 906, "\U0001F957"}, // green salad
        {7, 907, "\U0001F958"}, // shallow pan of food
        {7, 908, "\U0001F35D"}, // spaghetti
        {7, 909, "\U0001F35C"}, // steaming bowl
        {7, 910, "\U0001F372"}, // pot of food
        {7, 911, "\U0001F35B"}, // curry rice
        {7, 912, "\U0001F363"}, // sushi
        {7, 913, "\U0001F371"}, // bento box
        {7, 914, "\U0001F95F"}, // dumpling
        {7, 915, "\U0001F364"}, // fried shrimp
        {7, 916, "\U0001F359"}, // rice ball
        {7, 917, "\U0001F35A"}, // cooked rice
        {7, 918, "\U0001F358"}, // rice cracker
        {7, 919, "\U0001F365"}, // fish cake with swirl
        {7, 920, "\U0001F960"}, // fortune cookie
        {7, 921, "\U0001F96E"}, // moon cake
        {7, 922, "\U0001F362"}, // oden
        {7, 923, "\U0001F361"}, // dango
        {7, 924, "\U0001F367"}, // shaved ice
        {7, 925, "\U0001F368"}, // ice cream
        {7, 926, "\U0001F366"}, // soft ice cream
        {7, 927, "\U0001F967"}, // pie
        {7, 928, "\U0001F9C1"}, // cupcake
        {7, 929, "\U0001F370"}, // shortcake
        {7, 930, "\U0001F382"}, // birthday cake
        {7, 931, "\U0001F36E"}, // custard
        {7, 932, "\U0001F36D"}, // lollipop
        {7, 933, "\U0001F36C"}, // candy
        {7, 934, "\U0001F36B"}, // chocolate bar
        {7, 935, "\U0001F37F"}, // popcorn
        {7, 936, "\U0001F369"}, // doughnut
        {7, 937, "\U0001F36A"}, // cookie
        {7, 938, "\U0001F330"}, // chestnut
        {7, 939, "\U0001F95C"}, // peanuts
        {7, 940, "\U0001F36F"}, // honey pot
        {7, 941, "\U0001F95B"}, // glass of milk
        {7, 942, "\U0001F37C"}, // baby bottle
        {7, 943, "\u2615"}, // hot beverage
        {7, 944, "\U0001FAD6"}, // teapot
        {7, 945, "\U0001F375"}, // teacup without handle
        {7, 946, "\U0001F9C3"}, // beverage box
        {7, 947, "\U0001F964"}, // cup with straw
        {7, 948, "\U0001F9CB"}, // bubble tea
        {7, 949, "\U0001F376"}, // sake
        {7, 950, "\U0001F37A"}, // beer mug
        {7, 951, "\U0001F37B"}, // clinking beer mugs
        {7, 952, "\U0001F942"}, // clinking glasses
        {7, 953, "\U0001F377"}, // wine glass
        {7, 954, "\U0001F943"}, // tumbler glass
        {7, 955, "\U0001F378"}, // cocktail glass
        {7, 956, "\U0001F379"}, // tropical drink
        {7, 957, "\U0001F9C9"}, // mate
        {7, 958, "\U0001F37E"}, // bottle with popping cork
        {7, 959, "\U0001F9CA"}, // ice
        {7, 960, "\U0001F944"}, // spoon
        {7, 961, "\U0001F374"}, // fork and knife
        {7, 962, "\U0001F37D"}, // fork and knife with plate
        {7, 963, "\U0001F963"}, // bowl with spoon
        {7, 964, "\U0001F961"}, // takeout box
        {7, 965, "\U0001F962"}, // chopsticks
        {7, 966, "\U0001F9C2"}, // salt
        {7, 967, "\U0001F52A"}, // kitchen knife
        {7, 968, "\U0001F3FA"}, // amphora
        {7, 969, "\U0001F9D1\u200D\U0001F373"}, // cook
        {7, 970, "\U0001F468\u200D\U0001F373"}, // man cook
        {7, 971, "\U0001F469\u200D\U0001F373"}, // woman cook
        {7, 972, "\U0001F60B"}, // face savoring food
        {7, 973, "\U0001F924"}, // drooling face
        {7, 974, "\U0001F6D2"}, // shopping cart
        {7, 975, "\U0001F9FA"}, // basket
        {7, 976, "\U0001F413"}, // rooster
        {7, 977, "\U0001F414"}, // chicken
        {7, 978, "\U0001F983"}, // turkey
        {7, 979, "\U0001F423"}, // hatching chick
        {7, 980, "\U0001F424"}, // baby chick
        {7, 981, "\U0001F425"}, // front-facing baby chick
        {7, 982, "\U0001F986"}, // duck
        {7, 983, "\U0001F41D"}, // honeybee
        {7, 984, "\U0001FAD8"}, // beans
        {7, 985, "\U0001FADA"}, // ginger root
        {7, 986, "\U0001FADB"}, // pea pod
        {7, 987, "\U0001FAD3"}, // flatbread
        {7, 988, "\U0001FAD4"}, // tamale
        {7, 989, "\U0001FAD5"}, // fondue
        {7, 990, "\U0001F96B"}, // canned food
        {7, 991, "\U0001F980"}, // crab
        {7, 992, "\U0001F99E"}, // lobster
        {7, 993, "\U0001F990"}, // shrimp
        {7, 994, "\U0001F991"}, // squid
        {7, 995, "\U0001F9AA"}, // oyster
        {7, 996, "\U0001FAD7"}, // pouring liquid
        {7, 998, "\U0001FAD9"}, // jar
        {7, 999, "\U0001F433"}, // spouting whale
        {7, 1000, "\U0001F40B"}, // whale
        {7, 1001, "\U0001F42C"}, // dolphin
        {7, 1002, "\U0001F9AD"}, // seal
        {7, 1003, "\U0001F41F"}, // fish
        {7, 1004, "\U0001F420"}, // tropical fish
        {7, 1005, "\U0001F421"}, // blowfish
        {7, 1006, "\U0001F988"}, // shark
        {7, 1007, "\U0001F419"}, // octopus
        {7, 1008, "\U0001F41A"}, // spiral shell
        {7, 1009, "\U0001FAB8"}, // coral
        {7, 1010, "\U0001FABC"}, // jellyfish
        {7, 1011, "\U0001F426"}, // bird
        {7, 1012, "\U0001F427"}, // penguin
        {7, 1013, "\U0001F54A"}, // dove
        {7, 1014, "\U0001F985"}, // eagle
        {7, 1015, "\U0001F9A2"}, // swan
        {7, 1016, "\U0001F989"}, // owl
        {7, 1017, "\U0001F9A4"}, // dodo
        {7, 1018, "\U0001FAB6"}, // feather
        {7, 1019, "\U0001F9A9"}, // flamingo
        {7, 1020, "\U0001F99A"}, // peacock
        {7, 1021, "\U0001F99C"}, // parrot
        {7, 1022, "\U0001FABD"}, // wing
        {7, 1023, "\U0001F426\u200D\u2B1B"}, // black bird
        {7, 1024, "\U0001FABF"}, // goose
        {7, 1025, "\U0001F927"}, // sneezing face
        {7, 1026, "\U0001F975"}, // hot face
        {7, 1027, "\U0001F976"}, // cold face
        {7, 1028, "\U0001F974"}, // woozy face
        {7, 1029, "\U0001F635"}, // face with crossed-out eyes
        {7, 1030, "\U0001F635\u200D\U0001F4AB"}, // face with spiral eyes
        {7, 1031, "\U0001F92F"}, // exploding head
        {7, 1032, "\U0001F920"}, // cowboy hat face
        {7, 1033, "\U0001F973"}, // partying face
        {7, 1034, "\U0001F978"}, // disguised face
        {7, 1035, "\U0001F60E"}, // smiling face with sunglasses
        {7, 1036, "\U0001F913"}, // nerd face
        {7, 1037, "\U0001F9D0"}, // face with monocle
        {7, 1038, "\U0001F615"}, // confused face
        {7, 1039, "\U0001FAE4"}, // face with diagonal mouth
        {7, 1040, "\U0001F61F"}, // worried face
        {7, 1041, "\U0001F641"}, // slightly frowning face
        {7, 1042, "\u2639"}, // frowning face
        {7, 1043, "\U0001F62E"}, // face with open mouth
        {7, 1044, "\U0001F62F"}, // hushed face
        // Objects
        {8, 1, "\U0001F6AA"}, // door
        {8, 8, "\U0001F6CF"}, // bed
        {8, 9, "\U0001F6CB"}, // couch and lamp
        {8, 38, "\U0001FA91"}, // chair
        {8, 58, "\U0001F6BD"}, // toilet
        {8, 61, "\U0001F6BF"}, // shower
        {8, 63, "\U0001F6C1"}, // bathtub
        {8, 64, "\U0001FA9E"}, // mirror
        {8, 121, "\U0001F381"}, // wrapped gift
        {8, 1045, "\U0001FA9F"}, // window
        {8, 1046, "\U0001F9F9"}, // broom
        {8, 1047, "\U0001F9FB"}, // roll of paper
        {8, 1048, "\U0001FAA3"}, // bucket
        {8, 1049, "\U0001F9FC"}, // soap
        {8, 1050, "\U0001F9FD"}, // sponge
        {8, 1051, "\U0001F9EF"}, // fire extinguisher
        {8, 1052, "\U0001F9F4"}, // lotion bottle
        {8, 1054, "\U0001FAA5"}, // toothbrush
        {8, 1055, "\U0001FA92"}, // razor
        {8, 1056, "\U0001F388"}, // balloon
        {8, 1057, "\U0001F380"}, // ribbon
        {8, 1058, "\U0001F9F8"}, // teddy bear
        {8, 1059, "\U0001FA85"}, // piñata
        {8, 1060, "\U0001FA86"}, // nesting dolls
        {8, 1061, "\U0001F9F5"}, // thread
        {8, 1062, "\U0001F9F6"}, // yarn
        {8, 1063, "\U0001FAA1"}, // sewing needle
        {8, 1064, "\U0001F9F7"}, // safety pin
        {8, 1065, "\U0001F52E"}, // crystal ball
        {8, 1066, "\U0001F4FF"}, // prayer beads
        {8, 1067, "\U0001F52B"}, // water pistol
        {8, 1068, "\U0001F9E8"}, // firecracker
        {8, 1069, "\U0001F6D7"}, // elevator
        {8, 1070, "\U0001FAA4"}, // mouse trap
        {8, 1071, "\U0001FAA0"}, // plunger
        {8, 1072, "\U0001FAE7"}, // bubbles
        {8, 1073, "\U0001F3AF"}, // bullseye
        {8, 1074, "\U0001FA80"}, // yo-yo
        {8, 1075, "\U0001FA81"}, // kite
        {8, 1076, "\U0001F3B1"}, // pool 8 ball
        {8, 1078, "\U0001FA84"}, // magic wand
        {8, 1079, "\U0001F3B0"}, // slot machine
        {8, 1080, "\U0001F3B2"}, // game die
        {8, 1081, "\U0001F9E9"}, // puzzle piece
        {8, 1082, "\U0001FAA9"}, // mirror ball
        {8, 1083, "\u2660"}, // spade suit
        {8, 1084, "\u2665"}, // heart suit
        {8, 1085, "\u2666"}, // diamond suit
        {8, 1086, "\u2663"}, // club suit
        {8, 1087, "\u265F"}, // chess pawn
        {8, 1088, "\U0001F0CF"}, // joker
        {8, 1089, "\U0001F004"}, // mahjong red dragon
        {8, 1090, "\U0001F3B4"}, // flower playing cards
        {8, 1091, "\U0001F383"}, // jack-o-lantern
        {8, 1092, "\U0001F384"}, // Christmas tree
        {8, 1093, "\U0001F386"}, // fireworks
        {8, 1094, "\U0001F387"}, // sparkler
        {8, 1095, "\u2728"}, // sparkles
        {8, 1096, "\U0001F389"}, // party popper
        {8, 1097, "\U0001F38A"}, // confetti ball
        {8, 1098, "\U0001F38B"}, // tanabata tree
        {8, 1099, "\U0001F38D"}, // pine decoration
        {8, 1100, "\U0001F38E"}, // Japanese dolls
        {8, 1101, "\U0001F38F"}, // carp streamer
        {8, 1102, "\U0001F390"}, // wind chime
        {8, 1103, "\U0001F391"}, // moon viewing ceremony
        {8, 1104, "\U0001F9E7"}, // red envelope
        {8, 1105, "\U0001F397"}, // reminder ribbon
        {8, 1106, "\U0001F39F"}, // admission tickets
        {8, 1107, "\U0001F3AB"}, // ticket
        {8, 1108, "\U0001FAA2"}, // knot
        {8, 1109, "\U0001F44B"}, // waving hand
        {8, 1110, "\U0001F91A"}, // raised back of hand
        {8, 1111, "\U0001F590"}, // hand with fingers splayed
        {8, 1112, "\u270B"}, // raised hand
        {8, 1113, "\U0001F596"}, // vulcan salute
        {8, 1114, "\U0001FAF1"}, // rightwards hand
        {8, 1115, "\U0001FAF2"}, // leftwards hand
        {8, 1116, "\U0001FAF3"}, // palm down hand
        {8, 1117, "\U0001FAF4"}, // palm up hand
        {8, 1118, "\U0001FAF7"}, // leftwards pushing hand
        {8, 1119, "\U0001FAF8"}, // rightwards pushing hand
        {8, 1120, "\U0001F44C"}, // OK hand
        {8, 1121, "\U0001F90C"}, // pinched fingers
        {8, 1123, "\U0001F90F"}, // pinching hand
        {8, 1124, "\u270C"}, // victory hand
        {8, 1125, "\U0001F91E"}, // crossed fingers
        {8, 1126, "\U0001FAF0"}, // hand with index finger and thumb crossed
        {8, 1128, "\U0001F91F"}, // love-you gesture
        {8, 1129, "\U0001F918"}, // sign of the horns
        {8, 1130, "\U0001F919"}, // call me hand
        {8, 1131, "\U0001F448"}, // backhand index pointing left
        {8, 1132, "\U0001F449"}, // backhand index pointing right
        {8, 1133, "\U0001F446"}, // backhand index pointing up
        {8, 1134, "\U0001F595"}, // middle finger
        {8, 1135, "\U0001F447"}, // backhand index pointing down
        {8, 1136, "\u261D"}, // index pointing up
        {8, 1137, "\U0001FAF5"}, // index pointing at the viewer
        {8, 1138, "\U0001F44D"}, // thumbs up
        {8, 1139, "\U0001F44E"}, // thumbs down
        {8, 1140, "\u270A"}, // raised fist
        {8, 1141, "\U0001F44A"}, // oncoming fist
        {8, 1142, "\U0001F91B"}, // left-facing fist
        {8, 1143, "\U0001F91C"}, // right-facing fist
        {8, 1144, "\U0001F44F"}, // clapping hands
        {8, 1145, "\U0001F64C"}, // raising hands
        {8, 1146, "\U0001FAF6"}, // heart hands
        {8, 1147, "\U0001F450"}, // open hands
        {8, 1148, "\U0001F932"}, // palms up together
        {8, 1149, "\U0001F64F"}, // folded hands
        {8, 1150, "\u270D"}, // writing hand
        {8, 1151, "\U0001F485"}, // nail polish
        {8, 1152, "\U0001F933"}, // selfie
        {8, 1153, "\U0001F632"}, // astonished face
        {8, 1154, "\U0001F633"}, // flushed face
        {8, 1155, "\U0001F97A"}, // pleading face
        {8, 1156, "\U0001F979"}, // face holding back tears
        {8, 1157, "\U0001F626"}, // frowning face with open mouth
        {8, 1158, "\U0001F627"}, // anguished face
        {8, 1159, "\U0001F628"}, // fearful face
        {8, 1160, "\U0001F630"}, // anxious face with sweat
        {8, 1161, "\U0001F625"}, // sad but relieved face
        {8, 1162, "\U0001F622"}, // crying face
        {8, 1163, "\U0001F62D"}, // loudly crying face
        {8, 1164, "\U0001F631"}, // face screaming in fear
        {8, 1165, "\U0001F616"}, // confounded face
        {8, 1166, "\U0001F623"}, // persevering face
        {8, 1167, "\U0001F61E"}, // disappointed face
        {8, 1168, "\U0001F613"}, // downcast face with sweat
        {8, 1169, "\U0001F629"}, // weary face
        {8, 1170, "\U0001F62B"}, // tired face
        {8, 1171, "\U0001F971"}, // yawning face
        {8, 1172, "\U0001F624"}, // face with steam from nose
        {8, 1173, "\U0001F621"}, // enraged face
        {8, 1174, "\U0001F620"}, // angry face
        {8, 1175, "\U0001F92C"}, // face with symbols on mouth
        {8, 1176, "\U0001F608"}, // smiling face with horns
        {8, 1177, "\U0001F47F"}, // angry face with horns
        {8, 1178, "\U0001F480"}, // skull
        {8, 1179, "\u2620"}, // skull and crossbones
        {8, 1180, "\U0001F4A9"}, // pile of poo
        {8, 1181, "\U0001F921"}, // clown face
        {8, 1182, "\U0001F479"}, // ogre
        {8, 1183, "\U0001F47A"}, // goblin
        {8, 1184, "\U0001F47B"}, // ghost
        {8, 1185, "\U0001F47D"}, // alien
        {8, 1186, "\U0001F47E"}, // alien monster
        {8, 1187, "\U0001F916"}, // robot
        {8, 1188, "\U0001F63A"}, // grinning cat
        {8, 1189, "\U0001F638"}, // grinning cat with smiling eyes
        {8, 1190, "\U0001F639"}, // cat with tears of joy
        {8, 1191, "\U0001F63B"}, // smiling cat with heart-eyes
        {8, 1193, "\U0001F63C"}, // cat with wry smile
        {8, 1194, "\U0001F63D"}, // kissing cat
        {8, 1195, "\U0001F640"}, // weary cat
        {8, 1196, "\U0001F63F"}, // crying cat
        {8, 1197, "\U0001F63E"}, // pouting cat
        {8, 1198, "\U0001F648"}, // see-no-evil monkey
        {8, 1199, "\U0001F649"}, // hear-no-evil monkey
        {8, 1200, "\U0001F64A"}, // speak-no-evil monkey
        {8, 1201, "\U0001F4AA"}, // flexed biceps
        {8, 1202, "\U0001F9BE"}, // mechanical arm
        {8, 1203, "\U0001F9BF"}, // mechanical leg
        {8, 1204, "\U0001F9B5"}, // leg
        {8, 1205, "\U0001F9B6"}, // foot
        {8, 1206, "\U0001F442"}, // ear
        {8, 1207, "\U0001F9BB"}, // ear with hearing aid
        {8, 1209, "\U0001F443"}, // nose
        {8, 1210, "\U0001F9E0"}, // brain
        {8, 1211, "\U0001FAC0"}, // anatomical heart
        {8, 1212, "\U0001FAC1"}, // lungs
        {8, 1213, "\U0001F9B7"}, // tooth
        {8, 1214, "\U0001F9B4"}, // bone
        {8, 1215, "\U0001F440"}, // eyes
        {8, 1216, "\U0001F441"}, // eye
        {8, 1217, "\U0001F445"}, // tongue
        {8, 1218, "\U0001F444"}, // mouth
        {8, 1219, "\U0001FAE6"}, // biting lip
        {8, 1220, "\U0001F473"}, // person wearing turban
        {8, 1221, "\U0001F472"}, // person with skullcap
        {8, 1222, "\U0001F9D5"}, // woman with headscarf
        {8, 1223, "\U0001FAC3"}, // pregnant man
        {8, 1224, "\U0001FAC4"}, // pregnant person
        {8, 1225, "\U0001F575\u200D\u2642"}, // man detective
        {8, 1226, "\U0001F575\u200D\u2640"}, // woman detective
        {8, 1227, "\U0001F482\u200D\u2642"}, // man guard
        {8, 1228, "\U0001F482\u200D\u2640"}, // woman guard
        {8, 1229, "\U0001F473\u200D\u2642"}, // man wearing turban
        {8, 1230, "\U0001F473\u200D\u2640"}, // woman wearing turban
        {8, 1231, "\U0001F935\u200D\u2642"}, // man in tuxedo
        {8, 1232, "\U0001F935\u200D\u2640"}, // woman in tuxedo
        {8, 1233, "\U0001F470\u200D\u2642"}, // man with veil
        {8, 1234, "\U0001F470\u200D\u2640"}, // woman with veil
        {8, 1235, "\U0001F9B8\u200D\u2642"}, // man superhero
        {8, 1236, "\U0001F9B8\u200D\u2640"}, // woman superhero
        {8, 1237, "\U0001F9B9\u200D\u2642"}, // man supervillain
        {8, 1238, "\U0001F9B9\u200D\u2640"}, // woman supervillain
        {8, 1239, "\U0001F9D9\u200D\u2642"}, // man mage
        {8, 1240, "\U0001F9D9\u200D\u2640"}, // woman mage
        {8, 1241, "\U0001F9DA\u200D\u2642"}, // man fairy
        {8, 1242, "\U0001F9DA\u200D\u2640"}, // woman fairy
        {8, 1243, "\U0001F9DB\u200D\u2642"}, // man vampire
        {8, 1245, "\U0001F9DB\u200D\u2640"}, // woman vampire
        {8, 1246, "\U0001F9DC\u200D\u2642"}, // merman
        {8, 1247, "\U0001F9DC\u200D\u2640"}, // mermaid
        {8, 1248, "\U0001F9DD\u200D\u2642"}, // man elf
        {8, 1249, "\U0001F9DD\u200D\u2640"}, // woman elf
        {8, 1250, "\U0001F9DE\u200D\u2642"}, // man genie
        {8, 1251, "\U0001F9DE\u200D\u2640"}, // woman genie
        {8, 1252, "\U0001F9DF\u200D\u2642"}, // man zombie
        {8, 1253, "\U0001F9DF\u200D\u2640"}, // woman zombie
        {8, 1254, "\U0001F486\u200D\u2642"}, // man getting massage
        {8, 1255, "\U0001F486\u200D\u2640"}, // woman getting massage
        {8, 1256, "\U0001F487\u200D\u2642"}, // man getting haircut
        {8, 1257, "\U0001F487\u200D\u2640"}, // woman getting haircut
        {8, 1258, "\U0001F6B6\u200D\u2642"}, // man walking
        // Symbols
        {9, 242, "\U0001F9E1"}, // orange heart
        {9, 243, "\U0001F49B"}, // yellow heart
        {9, 244, "\U0001F49A"}, // green heart
        {9, 245, "\U0001F499"}, // blue heart
        {9, 247, "\U0001F49C"}, // purple heart
        {9, 276, "\U0001F5A4"}, // black heart
        {9, 277, "\U0001F90D"}, // white heart
        {9, 278, "\U0001F90E"}, // brown heart
        {9, 294, "\u2764"}, // red heart
        {9, 1259, "\U0001F494"}, // broken heart
        {9, 1260, "\u2763"}, // heart exclamation
        {9, 1261, "\U0001F495"}, // two hearts
        {9, 1262, "\U0001F49E"}, // revolving hearts
        {9, 1263, "\U0001F493"}, // beating heart
        {9, 1264, "\U0001F497"}, // growing heart
        {9, 1265, "\U0001F496"}, // sparkling heart
        {9, 1266, "\U0001F498"}, // heart with arrow
        {9, 1267, "\U0001F49D"}, // heart with ribbon
        {9, 1268, "\U0001F4AB"}, // dizzy
        {9, 1269, "\u267B"}, // recycling symbol
        {9, 1270, "\u269C"}, // fleur-de-lis
        {9, 1271, "\U0001F531"}, // trident emblem
        {9, 1272, "\U0001F4DB"}, // name badge
        {9, 1273, "\U0001F530"}, // Japanese symbol for beginner
        {9, 1274, "\u2B55"}, // hollow red circle
        {9, 1275, "\u262E"}, // peace symbol
        {9, 1276, "\u262F"}, // yin yang
        {9, 1277, "\u271D"}, // latin cross
        {9, 1278, "\u262A"}, // star and crescent
        {9, 1279, "\U0001F549"}, // om
        {9, 1280, "\u2638"}, // wheel of dharma
        {9, 1281, "\u2721"}, // star of David
        {9, 1282, "\U0001F52F"}, // dotted six-pointed star
        {9, 1283, "\U0001F54E"}, // menorah
        {9, 1284, "\u2626"}, // orthodox cross
        {9, 1285, "\U0001F6D0"}, // place of worship
        {9, 1286, "\u269B"}, // atom symbol
        {9, 1287, "\u2648"}, // Aries
        {9, 1288, "\u2649"}, // Taurus
        {9, 1289, "\u264A"}, // Gemini
        {9, 1290, "\u264B"}, // Cancer
        {9, 1291, "\u264C"}, // Leo
        {9, 1292, "\u264D"}, // Virgo
        {9, 1293, "\u264E"}, // Libra
        {9, 1294, "\u264F"}, // Scorpio
        {9, 1295, "\u2650"}, // Sagittarius
        {9, 1296, "\u2651"}, // Capricorn
        {9, 1297, "\u2652"}, // Aquarius
        {9, 1298, "\u2653"}, // Pisces
        {9, 1299, "\u26CE"}, // Ophiuchus
        {9, 1300, "\u2640"}, // female sign
        {9, 1301, "\u2642"}, // male sign
        {9, 1302, "\u26A7"}, // transgender symbol
        {9, 1303, "\u2753"}, // red question mark
        {9, 1304, "\u2757"}, // red exclamation mark
        {9, 1305, "\u203C"}, // double exclamation mark
        {9, 1306, "\u2049"}, // exclamation question mark
        {9, 1307, "\U0001F4A4"}, // ZZZ
        {9, 1308, "\U0001F4A2"}, // anger symbol
        {9, 1309, "\U0001F4A5"}, // collision
        {9, 1310, "\U0001F4A6"}, // sweat droplets
        {9, 1311, "\U0001F4A8"}, // dashing away
        {9, 1312, "\U0001F4AC"}, // speech balloon
        {9, 1313, "\U0001F4AD"}, // thought balloon
        {9, 1314, "\U0001F534"}, // red circle
        {9, 1315, "\U0001F7E0"}, // orange circle
        {9, 1316, "\U0001F7E1"}, // yellow circle
        {9, 1317, "\U0001F7E2"}, // green circle
        {9, 1318, "\U0001F535"}, // blue circle
        {9, 1319, "\U0001F7E3"}, // purple circle
        {9, 1320, "\U0001F7E4"}, // brown circle
        {9, 1321, "\u26AB"}, // black circle
        {9, 1322, "\u26AA"}, // white circle
        {9, 1323, "\U0001F7E5"}, // red square
        {9, 1324, "\U0001F7E7"}, // orange square
        {9, 1325, "\U0001F7E8"}, // yellow square
        {9, 1326, "\U0001F7E9"}, // green square
        {9, 1327, "\U0001F7E6"}, // blue square
        {9, 1328, "\U0001F7EA"}, // purple square
        {9, 1329, "\U0001F7EB"}, // brown square
        {9, 1330, "\u2B1B"}, // black large square
        {9, 1332, "\u2B1C"}, // white large square
        {9, 1333, "\U0001F536"}, // large orange diamond
        {9, 1334, "\U0001F537"}, // large blue diamond
        {9, 1335, "\U0001F538"}, // small orange diamond
        {9, 1336, "\U0001F539"}, // small blue diamond
        {9, 1337, "\U0001F53A"}, // red triangle pointed up
        {9, 1338, "\U0001F53B"}, // red triangle pointed down
        {9, 1339, "\U0001F4A0"}, // diamond with a dot
        {9, 1340, "\U0001F518"}, // radio button
        {9, 1341, "\U0001F533"}, // white square button
        {9, 1342, "\U0001F532"}, // black square button
        {9, 1343, "\u2B06"}, // up arrow
        {9, 1344, "\u2197"}, // up-right arrow
        {9, 1345, "\u27A1"}, // right arrow
        {9, 1346, "\u2198"}, // down-right arrow
        {9, 1347, "\u2B07"}, // down arrow
        {9, 1348, "\u2199"}, // down-left arrow
        {9, 1349, "\u2B05"}, // left arrow
        {9, 1350, "\u2196"}, // up-left arrow
        {9, 1351, "\u2195"}, // up-down arrow
        {9, 1352, "\u2194"}, // left-right arrow
        {9, 1353, "\u21A9"}, // right arrow curving left
        {9, 1354, "\u21AA"}, // left arrow curving right
        {9, 1355, "\u2934"}, // right arrow curving up
        {9, 1356, "\u2935"}, // right arrow curving down
        {9, 1357, "\U0001F503"}, // clockwise vertical arrows
        {9, 1358, "\U0001F504"}, // counterclockwise arrows button
        {9, 1359, "\U0001F519"}, // BACK arrow
        {9, 1360, "\U0001F51A"}, // END arrow
        {9, 1361, "\U0001F51B"}, // ON! arrow
        {9, 1362, "\U0001F51C"}, // SOON arrow
        {9, 1363, "\U0001F51D"}, // TOP arrow
        {9, 1364, "\U0001F48C"}, // love letter
        {9, 1365, "\U0001F49F"}, // heart decoration
        {9, 1366, "\u2764\u200D\U0001F525"}, // heart on fire
        {9, 1367, "\u2764\u200D\U0001FA79"}, // mending heart
        {9, 1368, "\U0001FA77"}, // pink heart
        {9, 1369, "\U0001FA75"}, // light blue heart
        {9, 1370, "\U0001FA76"}, // grey heart
        {9, 1371, "\U0001F48B"}, // kiss mark
        {9, 1372, "\U0001F573"}, // hole
        {9, 1373, "\U0001F441\u200D\U0001F5E8"}, // eye in speech bubble
        {9, 1375, "\U0001F5E8"}, // left speech bubble
        {9, 1376, "\U0001F5EF"}, // right anger bubble
        {9, 1377, "\U0001FAAF"}, // khanda
        {9, 1378, "\u2754"}, // white question mark
        {9, 1379, "\u2755"}, // white exclamation mark
        {9, 1380, "\u3030"}, // wavy dash
        {9, 1381, "\u2695"}, // medical symbol
        {9, 1382, "\u27B0"}, // curly loop
        {9, 1383, "\u27BF"}, // double curly loop
        {9, 1384, "\u303D"}, // part alternation mark
        {9, 1385, "\u2733"}, // eight-spoked asterisk
        {9, 1386, "\u2734"}, // eight-pointed star
        {9, 1387, "\u2747"}, // sparkle
        {9, 1388, "\u25FC"}, // black medium square
        {9, 1389, "\u25FB"}, // white medium square
        {9, 1390, "\u25FE"}, // black medium-small square
        {9, 1391, "\u25FD"}, // white medium-small square
        {9, 1392, "\u25AA"}, // black small square
        {9, 1393, "\u25AB"}, // white small square
        {9, 1394, "\U0001F600"}, // grinning face
        {9, 1395, "\U0001F603"}, // grinning face with big eyes
        {9, 1396, "\U0001F604"}, // grinning face with smiling eyes
        {9, 1397, "\U0001F601"}, // beaming face with smiling eyes
        {9, 1398, "\U0001F606"}, // grinning squinting face
        {9, 1399, "\U0001F605"}, // grinning face with sweat
        {9, 1400, "\U0001F923"}, // rolling on the floor laughing
        {9, 1401, "\U0001F602"}, // face with tears of joy
        {9, 1402, "\U0001F642"}, // slightly smiling face
        {9, 1403, "\U0001F643"}, // upside-down face
        {9, 1404, "\U0001FAE0"}, // melting face
        {9, 1405, "\U0001F609"}, // winking face
        {9, 1406, "\U0001F60A"}, // smiling face with smiling eyes
        {9, 1407, "\U0001F607"}, // smiling face with halo
        {9, 1408, "\U0001F970"}, // smiling face with hearts
        {9, 1409, "\U0001F60D"}, // smiling face with heart-eyes
        {9, 1410, "\U0001F929"}, // star-struck
        {9, 1411, "\U0001F618"}, // face blowing a kiss
        {9, 1412, "\U0001F617"}, // kissing face
        {9, 1413, "\u263A"}, // smiling face
        {9, 1414, "\U0001F61A"}, // kissing face with closed eyes
        {9, 1415, "\U0001F619"}, // kissing face with smiling eyes
        {9, 1416, "\U0001F972"}, // smiling face with tear
        {9, 1417, "\U0001F61B"}, // face with tongue
        {9, 1418, "\U0001F61C"}, // winking face with tongue
        {9, 1419, "\U0001F92A"}, // zany face
        {9, 1420, "\U0001F61D"}, // squinting face with tongue
        {9, 1421, "\U0001F911"}, // money-mouth face
        {9, 1422, "\U0001F917"}, // smiling face with open hands
        {9, 1423, "\U0001F92D"}, // face with hand over mouth
        {9, 1424, "\U0001FAE2"}, // face with open eyes and hand over mouth
        {9, 1425, "\U0001FAE3"}, // face with peeking eye
        {9, 1426, "\U0001F92B"}, // shushing face
        {9, 1427, "\U0001F914"}, // thinking face
        {9, 1428, "\U0001FAE1"}, // saluting face
        {9, 1429, "\U0001F910"}, // zipper-mouth face
        {9, 1430, "\U0001F928"}, // face with raised eyebrow
        {9, 1431, "\U0001F610"}, // neutral face
        {9, 1432, "\U0001F611"}, // expressionless face
        {9, 1433, "\U0001F636"}, // face without mouth
        {9, 1434, "\U0001FAE5"}, // dotted line face
        {9, 1435, "\U0001F636\u200D\U0001F32B"}, // face in clouds
        {9, 1436, "\U0001F60F"}, // smirking face
        {9, 1437, "\U0001F612"}, // unamused face
        // Goods
        {10, 520, "\U0001F455"}, // t-shirt
        {10, 521, "\U0001F456"}, // jeans
        {10, 525, "\U0001F457"}, // dress
        {10, 758, "\U0001F454"}, // necktie
        {10, 795, "\U0001F9E5"}, // coat
        {10, 1053, "\U0001F97C"}, // lab coat
        {10, 1374, "\U0001F9BA"}, // safety vest
        {10, 1583, "\U0001F45A"}, // woman’s clothes
        {10, 1127, "\U0001F6CD"}, // shopping bags
        {10, 1438, "\U0001F458"}, // kimono
        {10, 1439, "\U0001F97B"}, // sari
        {10, 1440, "\U0001FA71"}, // one-piece swimsuit
        {10, 1441, "\U0001FA72"}, // briefs
        {10, 1442, "\U0001FA73"}, // shorts
        {10, 1443, "\U0001F459"}, // bikini
        {10, 1444, "\U0001F9E3"}, // scarf
        {10, 1445, "\U0001F9E4"}, // gloves
        {10, 1446, "\U0001F9E6"}, // socks
        {10, 1447, "\U0001F452"}, // woman’s hat
        {10, 1448, "\U0001F3A9"}, // top hat
        {10, 1449, "\U0001F9E2"}, // billed cap
        {10, 1450, "\u26D1"}, // rescue worker’s helmet
        {10, 1451, "\U0001FA96"}, // military helmet
        {10, 1452, "\U0001F393"}, // graduation cap
        {10, 1453, "\U0001F451"}, // crown
        {10, 1454, "\U0001F48D"}, // ring
        {10, 1455, "\U0001F484"}, // lipstick
        {10, 1456, "\U0001F453"}, // glasses
        {10, 1457, "\U0001F576"}, // sunglasses
        {10, 1458, "\U0001F97D"}, // goggles
        {10, 1459, "\U0001F45B"}, // purse
        {10, 1460, "\U0001F45C"}, // handbag
        {10, 1461, "\U0001F45D"}, // clutch bag
        {10, 1462, "\U0001F392"}, // backpack
        {10, 1463, "\U0001FA74"}, // thong sandal
        {10, 1464, "\U0001F45E"}, // man’s shoe
        {10, 1465, "\U0001F45F"}, // running shoe
        {10, 1466, "\U0001F97E"}, // hiking boot
        {10, 1467, "\U0001F97F"}, // flat shoe
        {10, 1468, "\U0001F460"}, // high-heeled shoe
        {10, 1469, "\U0001F461"}, // woman’s sandal
        {10, 1470, "\U0001FA70"}, // ballet shoes
        {10, 1471, "\U0001F462"}, // woman’s boot
        {10, 1472, "\U0001FAAE"}, // hair pick
        {10, 1473, "\U0001FAAD"}, // folding hand fan
        {10, 1474, "\u26BD"}, // soccer ball
        {10, 1475, "\U0001F3C0"}, // basketball
        {10, 1476, "\U0001F3C8"}, // american football
        {10, 1477, "\u26BE"}, // baseball
        {10, 1478, "\U0001F94E"}, // softball
        {10, 1479, "\U0001F3BE"}, // tennis
        {10, 1480, "\U0001F3D0"}, // volleyball
        {10, 1481, "\U0001F3C9"}, // rugby football
        {10, 1482, "\U0001F94F"}, // flying disc
        {10, 1483, "\U0001F3B3"}, // bowling
        {10, 1484, "\U0001F3CF"}, // cricket game
        {10, 1485, "\U0001F3D1"}, // field hockey
        {10, 1486, "\U0001F3D2"}, // ice hockey
        {10, 1487, "\U0001F94D"}, // lacrosse
        {10, 1488, "\U0001F3D3"}, // ping pong
        {10, 1489, "\U0001F3F8"}, // badminton
        {10, 1490, "\U0001F94A"}, // boxing glove
        {10, 1491, "\U0001F94B"}, // martial arts uniform
        {10, 1492, "\U0001F945"}, // goal net
        {10, 1493, "\u26F3"}, // flag in hole
        {10, 1494, "\u26F8"}, // ice skate
        {10, 1495, "\U0001F3A3"}, // fishing pole
        {10, 1496, "\U0001F93F"}, // diving mask
        {10, 1497, "\U0001F3BD"}, // running shirt
        {10, 1498, "\U0001F3BF"}, // skis
        {10, 1499, "\U0001F6F7"}, // sled
        {10, 1500, "\U0001F94C"}, // curling stone
        {10, 1501, "\U0001F3C6"}, // trophy
        {10, 1502, "\U0001F3C5"}, // sports medal
        {10, 1503, "\U0001F947"}, // 1st place medal
        {10, 1504, "\U0001F948"}, // 2nd place medal
        {10, 1505, "\U0001F949"}, // 3rd place medal
        {10, 1506, "\U0001F396"}, // military medal
        {10, 1507, "\U0001F93A"}, // person fencing
        {10, 1508, "\U0001F3C7"}, // horse racing
        {10, 1509, "\u26F7"}, // skier
        {10, 1510, "\U0001F3C2"}, // snowboarder
        {10, 1511, "\U0001F3CC"}, // person golfing
        {10, 1512, "\U0001F3C4"}, // person surfing
        {10, 1513, "\U0001F6A3"}, // person rowing boat
        {10, 1514, "\U0001F3CA"}, // person swimming
        {10, 1515, "\u26F9"}, // person bouncing ball
        {10, 1516, "\U0001F3CB"}, // person lifting weights
        {10, 1517, "\U0001F6B4"}, // person biking
        {10, 1518, "\U0001F6B5"}, // person mountain biking
        {10, 1519, "\U0001F938"}, // person cartwheeling
        {10, 1520, "\U0001F93C"}, // people wrestling
        {10, 1521, "\U0001F93D"}, // person playing water polo
        {10, 1522, "\U0001F93E"}, // person playing handball
        {10, 1523, "\U0001F939"}, // person juggling
        {10, 1524, "\U0001F3CC\u200D\u2642"}, // man golfing
        {10, 1525, "\U0001F3CC\u200D\u2640"}, // woman golfing
        {10, 1526, "\U0001F3C4\u200D\u2642"}, // man surfing
        {10, 1527, "\U0001F3C4\u200D\u2640"}, // woman surfing
        {10, 1528, "\U0001F6A3\u200D\u2642"}, // man rowing boat
        {10, 1529, "\U0001F6A3\u200D\u2640"}, // woman rowing boat
        {10, 1530, "\U0001F3CA\u200D\u2642"}, // man swimming
        {10, 1531, "\U0001F3CA\u200D\u2640"}, // woman swimming
        {10, 1532, "\u26F9\u200D\u2642"}, // man bouncing ball
        {10, 1533, "\u26F9\u200D\u2640"}, // woman bouncing ball
        {10, 1534, "\U0001F3CB\u200D\u2642"}, // man lifting weights
        {10, 1536, "\U0001F3CB\u200D\u2640"}, // woman lifting weights
        {10, 1537, "\U0001F6B4\u200D\u2642"}, // man biking
        {10, 1539, "\U0001F6B4\u200D\u2640"}, // woman biking
        {10, 1540, "\U0001F6B5\u200D\u2642"}, // man mountain biking
        {10, 1541, "\U0001F6B5\u200D\u2640"}, // woman mountain biking
        {10, 1542, "\U0001F938\u200D\u2642"}, // man cartwheeling
        {10, 1543, "\U0001F938\u200D\u2640"}, // woman cartwheeling
        {10, 1544, "\U0001F93C\u200D\u2642"}, // men wrestling
        {10, 1545, "\U0001F93C\u200D\u2640"}, // women wrestling
        {10, 1546, "\U0001F93D\u200D\u2642"}, // man playing water polo
        {10, 1547, "\U0001F93D\u200D\u2640"}, // woman playing water polo
        {10, 1548, "\U0001F93E\u200D\u2642"}, // man playing handball
        {10, 1549, "\U0001F93E\u200D\u2640"}, // woman playing handball
        {10, 1550, "\U0001F939\u200D\u2642"}, // man juggling
        {10, 1551, "\U0001F939\u200D\u2640"}, // woman juggling
        {10, 1552, "\U0001F6B6\u200D\u2640"}, // woman walking
        {10, 1553, "\U0001F9CD\u200D\u2642"}, // man standing
        {10, 1554, "\U0001F9CD\u200D\u2640"}, // woman standing
        {10, 1555, "\U0001F9CE\u200D\u2642"}, // man kneeling
        {10, 1556, "\U0001F9CE\u200D\u2640"}, // woman kneeling
        {10, 1557, "\U0001F3C3\u200D\u2642"}, // man running
        {10, 1558, "\U0001F3C3\u200D\u2640"}, // woman running
        {10, 1559, "\U0001F46F\u200D\u2642"}, // men with bunny ears
        {10, 1560, "\U0001F46F\u200D\u2640"}, // women with bunny ears
        {10, 1561, "\U0001F9D6\u200D\u2642"}, // man in steamy room
        {10, 1562, "\U0001F9D6\u200D\u2640"}, // woman in steamy room
        {10, 1563, "\U0001F9D7\u200D\u2642"}, // man climbing
        {10, 1564, "\U0001F9D7\u200D\u2640"}, // woman climbing
        {10, 1565, "\U0001F64D\u200D\u2642"}, // man frowning
        {10, 1566, "\U0001F64D\u200D\u2640"}, // woman frowning
        {10, 1567, "\U0001F64E\u200D\u2642"}, // man pouting
        {10, 1568, "\U0001F64E\u200D\u2640"}, // woman pouting
        {10, 1569, "\U0001F645\u200D\u2642"}, // man gesturing NO
        {10, 1570, "\U0001F645\u200D\u2640"}, // woman gesturing NO
        {10, 1571, "\U0001F646\u200D\u2642"}, // man gesturing OK
        {10, 1572, "\U0001F646\u200D\u2640"}, // woman gesturing OK
        {10, 1573, "\U0001F481\u200D\u2642"}, // man tipping hand
        {10, 1574, "\U0001F481\u200D\u2640"}, // woman tipping hand
        {10, 1575, "\U0001F64B\u200D\u2642"}, // man raising hand
        {10, 1576, "\U0001F64B\u200D\u2640"}, // woman raising hand
        {10, 1577, "\U0001F9CF\u200D\u2642"}, // deaf man
        {10, 1578, "\U0001F9CF\u200D\u2640"}, // deaf woman
        {10, 1579, "\U0001F647\u200D\u2642"}, // man bowing
        {10, 1580, "\U0001F647\u200D\u2640"}, // woman bowing
        {10, 1581, "\U0001F926\u200D\u2642"}, // man facepalming
        {10, 1582, "\U0001F926\u200D\u2640"}, // woman facepalming
        {10, 1584, "\U0001F937\u200D\u2642"}, // man shrugging
        {10, 1585, "\U0001F937\u200D\u2640"}, // woman shrugging
        {10, 1586, "\U0001F1E6\U0001F1E8"}, // flag: Ascension Island
        {10, 1587, "\U0001F1E6\U0001F1E9"}, // flag: Andorra
        {10, 1588, "\U0001F1E6\U0001F1EA"}, // flag: United Arab Emirates
        {10, 1589, "\U0001F1E6\U0001F1EB"}, // flag: Afghanistan
        {10, 1590, "\U0001F1E6\U0001F1EC"}, // flag: Antigua & Barbuda
        {10, 1592, "\U0001F1E6\U0001F1EE"}, // flag: Anguilla
        {10, 1593, "\U0001F1E6\U0001F1F1"}, // flag: Albania
        {10, 1594, "\U0001F1E6\U0001F1F2"}, // flag: Armenia
        {10, 1595, "\U0001F1E6\U0001F1F4"}, // flag: Angola
        {10, 1596, "\U0001F1E6\U0001F1F6"}, // flag: Antarctica
        {10, 1597, "\U0001F1E6\U0001F1F7"}, // flag: Argentina
        {10, 1598, "\U0001F1E6\U0001F1F8"}, // flag: American Samoa
        {10, 1599, "\U0001F1E6\U0001F1FA"}, // flag: Australia
        {10, 1600, "\U0001F1E6\U0001F1FC"}, // flag: Aruba
    };
    return icons;
}

} // namespace vcl
