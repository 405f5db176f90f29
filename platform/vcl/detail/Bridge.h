#pragma once
// Private to the layer: the link between our controls and their toolkit widgets.
// Only .cpp files of platform/vcl include this header.
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TestHooks.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QStyle;
class QPrinter;
class QAction;
class QWidgetAction;
class QMouseEvent;
class QEventLoop;

namespace vcl {
class TMenuItem;
class TForm;
class TImageList;
} // namespace vcl

namespace vcl::detail {

inline QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
inline std::u16string U(const QString& s) { return s.toStdU16String(); }
inline std::string U8(const std::u16string& s) { return Q(s).toStdString(); }
QColor QColorOf(TColor color);
QFont QFontOf(const TFont& font);
QRect QRectOf(const TRect& r);
TRect RectOf(const QRect& r);
Qt::CursorShape CursorShapeOf(TCursor cursor);
WORD VkOf(int qtKey);
int QtKeyOf(WORD vk);
// The modifiers, the text and the virtual key of key presses the tests send.
Qt::KeyboardModifiers ModifiersOf(TShiftState shift);
QString KeyTextOf(WORD key, TShiftState shift);
WORD VkOfCharacter(char16_t ch); // 0: no key of its own
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
QIcon IconOf(const TImageList* list, int index);
// The title a top-level window shows for a caption: the caption, followed by the
// application's title when the caption does not name the program already (the main
// window's "Kelbo Finance 1.0" stays as it is, a dialog's "Settings" becomes
// "Settings — Kelbo Finance"); the application's title alone for an empty caption.
QString WindowTitleOf(const std::u16string& caption);

// Runs an event handler; an escaping exception goes to the application's exception
// box (in test mode: to the failure handler).
void Guard(const std::function<void()>& call);
// False while the control or one of its parents is being destroyed.
bool CanFire(const TControl* control);

// Reports a failed test hook and throws hooks::ETestHook.
[[noreturn]] void HookFailure(const std::string& what);
bool InTestMode();
// Test mode off while a desktop test session runs (hooks::TDesktopSession).
void SetTestMode(bool on);
// Tells the failure handler without throwing.
void ReportFailure(const std::string& what);
// Records a message box shown in test mode.
void RecordMessage(const std::u16string& caption, const std::u16string& text, uint32_t buttons, int result,
                   uint32_t defaultButton = 0);
// A message box (test mode: the queued answer); returns the mr... value.
int ShowMessageBox(const std::u16string& caption, const std::u16string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   TMsgDlgButtons defaultButton = 0);
// "&File" -> "File", "&&" -> "&".
std::u16string StripAccel(const std::u16string& caption);

class EventBridge;

struct ControlImpl {
    explicit ControlImpl(QWidget* w);
    ~ControlImpl();
    QWidget* widget;               // sized and placed by the layer
    QWidget* client;               // where child controls live (widget unless a frame wraps them)
    QWidget* keyTarget;            // the widget that receives typed keys
    EventBridge* bridge = nullptr; // event filter that forwards to the control
    bool paints = false;           // the control's Paint draws after the widget's own painting
    bool paintsOnly = false;       // the widget draws nothing itself
    bool inPaint = false;
    bool clicksOnMouseUp = false;  // a left click fires Click (plain widgets)
    QWidget* menuBar = nullptr;    // forms: the main menu bar above the client area
    QEventLoop* modalLoop = nullptr;
    int defaultFocusPolicy = 0;
    // Consumes a mouse press before the widget sees it (split and drop-down arrows).
    std::function<bool(QMouseEvent*)> mousePressHook;
};

// Installs the event filter on the widget (and on extra widgets, e.g. an inner edit).
void Attach(TControl* control, ControlImpl& impl);
void AttachExtra(TControl* control, QWidget* extra);

// Binds a canvas to a painter for the duration of a paint.
class CanvasBinding {
public:
    CanvasBinding(TCanvas& canvas, QPainter& painter);
    ~CanvasBinding();

private:
    TCanvas& canvas_;
    QPainter* previous_;
};

struct CanvasImpl {
    QPainter* painter = nullptr;        // active painter (screen painting or own)
    QPaintDevice* device = nullptr;     // measures text for this device (the printer) when set
    int page = 0;                       // the printer's page number (recorded with each call)
    QImage* image = nullptr;            // bitmap target (painter begun lazily)
    std::unique_ptr<QPainter> own;      // painter on the image
    std::optional<QRect> clip;
    QPainter* P();
    void Flush();                        // ends the own painter (before the image is read)
};

// Font metrics of the canvas's surface (a printer's resolution, else the screen's).
QFontMetrics MetricsOf(const CanvasImpl& impl, const QFont& font);

struct BitmapImpl {
    QImage image;
};

struct ImageListImpl {
    std::vector<QIcon> icons;
};

struct MenuItemImpl {
    QAction* action = nullptr;      // plain row (or separator), with the sub-menu
    QWidgetAction* drawn = nullptr; // owner-drawn row
    QMenu* menu = nullptr;          // sub-menu, made when the item gets sub-items
    ~MenuItemImpl();
};

// The toolkit action that stands for a menu item (with its sub-menu).
QAction* ActionOf(TMenuItem* item);
// The one look of menu rows, plain and owner-drawn alike: the height of a row, and
// where a row's picture and caption begin (owner-drawn items draw at the same places).
constexpr int kMenuRowHeight = 22; // at least; a row is 6 pixels taller than its font
int MenuRowHeight(const QFontMetrics& metrics);
constexpr int kMenuSeparatorHeight = 8;
constexpr int kMenuIconLeft = 6;
constexpr int kMenuTextLeft = 32;
// The application's style: the base style with menu rows drawn in that one look.
QStyle* MakeApplicationStyle(QStyle* base);
// Fills an item's sub-menu from its visible sub-items.
void RebuildSubMenu(TMenuItem* item);
// Runs a handler of a control unless it is being destroyed; exceptions as in Guard.
void Fire(const TControl* control, const std::function<void()>& call);

// Test-mode state (TestHooks.cpp).
struct FileAnswer {
    bool cancel = false;
    std::u16string path;
    int filterIndex = 0;
    int encodingIndex = -1;
    std::function<void()> whileShown; // run when the dialog takes the answer
};
std::optional<std::function<void(TForm&)>> TakeModalAnswer();
int TakeMessageAnswer(const std::u16string& caption, const std::u16string& text, uint32_t buttons,
                      uint32_t defaultButton = 0);
std::optional<std::u16string> TakePopupPick(); // nullopt: none queued; empty: dismiss
// A queued pick of two characters starting with this one is a character typed into the
// open menu (hooks::TypeIntoPopupMenu).
constexpr char16_t kTypedIntoMenu = 0x0001;
// A queued pick of this one character is a mouse click outside the open menu
// (hooks::ClickOutsidePopupMenu); TakeOutsideClick gives where it landed.
constexpr char16_t kClickedOutsideMenu = 0x0002;
struct OutsideClick {
    TControl* control = nullptr;
    int x = 0;
    int y = 0;
};
OutsideClick TakeOutsideClick();
FileAnswer TakeFileAnswer(const std::u16string& title);
// The file types a file dialog answered by a hook offered, as its type list shows them.
void RecordFileTypes(std::vector<std::u16string> types);
FileAnswer TakeFolderAnswer(const std::u16string& title);
struct PrintAnswer {
    bool print = false;
    bool selection = false;
};
PrintAnswer TakePrintAnswer(const std::u16string& title);
// The toolkit printer behind the process-wide TPrinter (shared with the print dialog).
QPrinter& SharedQPrinter();

// The event pump of the main thread's call queue.
void InstallPump();

} // namespace vcl::detail
