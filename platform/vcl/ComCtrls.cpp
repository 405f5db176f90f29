/*
 * Implements the common controls on toolkit widgets: a page control with tab sheets, a date picker
 * that reads whole typed dates, a month calendar, an up-down pair, tool buttons with a tool bar
 * that moves what does not fit into a chevron menu, and a status bar that paints its panels. Each
 * control keeps its state in fields and pushes it into its widget. Widget signals come back
 * through detail::Fire, and a syncing_ flag set around updates made by the program keeps those
 * from counting as the user's. Dates are doubles: whole days from kEpoch, with the fraction as the
 * time of day.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/rtl/Calendar.h"
#include "platform/rtl/Clock.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/detail/Bridge.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace vcl {

using detail::Q;

// ---- TTabSheet, TPageControl ---------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QWidget))
{
    Impl().paints = true;
}

TTabSheet::~TTabSheet()
{
    SetDestroying();
    // Leaves its page control, so the control's list and active page never point at a destroyed
    // sheet.
    if (pageControl_)
        pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl)
{
    if (pageControl_ == pageControl)
        return;
    // A sheet sits in at most one page control's list: it leaves the old one before it joins the
    // new one.
    if (pageControl_)
        pageControl_->RemovePage(this);
    pageControl_ = pageControl;
    SetParent(pageControl);
    if (pageControl) {
        // A sheet placed in a control fills its client area, and AddPage makes it active when the
        // control had no active page.
        SetAlign(TAlign::alClient);
        pageControl->AddPage(this);
    }
}

// The index in the whole page list, hidden tabs included, so it can differ from the tab bar's
// index; -1 when the sheet is in no control.
int TTabSheet::PageIndex() const
{
    if (!pageControl_)
        return -1;
    for (int i = 0; i < pageControl_->PageCount(); ++i)
        if (pageControl_->Pages(i) == this)
            return i;
    return -1;
}

void TTabSheet::SetTabVisible(bool value)
{
    // The tab bar is rebuilt from scratch on any change of a tab's visibility, picture or caption.
    tabVisible_ = value;
    if (pageControl_)
        pageControl_->UpdateTabs();
}

void TTabSheet::SetImageIndex(int index)
{
    imageIndex_ = index;
    if (pageControl_)
        pageControl_->UpdateTabs();
}

void TTabSheet::CaptionChanged()
{
    if (pageControl_)
        pageControl_->UpdateTabs();
}

namespace {
detail::ControlImpl* MakePageControlImpl()
{
    auto* w = new QWidget;
    auto* bar = new QTabBar(w);
    // The bar is found again by this object name (TabsOf); LayoutTabs places it and the client
    // widget.
    bar->setObjectName(QStringLiteral("tabs"));
    bar->setDrawBase(false);
    bar->setExpanding(false);
    // The sheets live in a client widget inside the frame below the tabs.
    auto* client = new QWidget(w);
    auto* impl = new detail::ControlImpl(w);
    impl->client = client;
    return impl;
}
QTabBar* TabsOf(const TPageControl* pc) { return pc->Impl().widget->findChild<QTabBar*>(QStringLiteral("tabs")); }
} // namespace

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner, MakePageControlImpl())
{
    Impl().paints = true;
    QTabBar* bar = TabsOf(this);
    QObject::connect(bar, &QTabBar::currentChanged, bar, [this](int index) {
        // UpdateTabs removes and adds tabs, which fires currentChanged; syncing_ keeps those
        // signals from counting as the user's choice.
        if (!syncing_)
            detail::Fire(this, [=, this] { UserSelected(index); });
    });
    PlaceBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl()
{
    SetDestroying();
    for (TTabSheet* p : pages_)
        p->pageControl_ = nullptr;
    pages_.clear();
    active_ = nullptr;
}

TRect TPageControl::ClientRect() const
{
    // The sheets' area is the width less 2 pixels of frame on each side, and the height less the
    // tab row and 4 pixels, never negative. With a tab row 21 high, a 289 by 193 control gives 285
    // by 168.
    const int top = TabsOf(this)->sizeHint().height();
    return Rect(0, 0, std::max(0, Width() - 4), std::max(0, Height() - top - 4));
}

void TPageControl::LayoutTabs()
{
    QTabBar* bar = TabsOf(this);
    const int top = bar->sizeHint().height();
    // The tab row spans the inner width; the client widget sits 2 pixels below it, inside the
    // frame that Paint draws.
    bar->setGeometry(2, 0, std::max(0, Width() - 4), top);
    Impl().client->setGeometry(2, top + 2, std::max(0, Width() - 4), std::max(0, Height() - top - 4));
}

void TPageControl::Resize()
{
    LayoutTabs();
    TWinControl::Resize();
}

void TPageControl::Paint()
{
    QPainter* painter = Canvas()->Impl().painter;
    if (painter) {
        QStyleOptionTabWidgetFrame opt;
        opt.initFrom(Impl().widget);
        const int top = TabsOf(this)->sizeHint().height();
        // The frame starts below the tab row, with the tabs along its top edge (RoundedNorth).
        opt.rect = QRect(0, top, Width(), Height() - top);
        opt.shape = QTabBar::RoundedNorth;
        Impl().widget->style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, painter, Impl().widget);
    }
    TWinControl::Paint();
}

void TPageControl::AddPage(TTabSheet* page)
{
    // A page added twice is listed once; the first page added becomes the active one.
    if (std::find(pages_.begin(), pages_.end(), page) == pages_.end())
        pages_.push_back(page);
    if (!active_)
        active_ = page;
    UpdateTabs();
}

void TPageControl::RemovePage(TTabSheet* page)
{
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
    // Removing the active page activates the first page left, or none; while the control is being
    // destroyed the bar is not rebuilt.
    if (active_ == page)
        active_ = pages_.empty() ? nullptr : pages_.front();
    if (!Destroying())
        UpdateTabs();
}

void TPageControl::UpdateTabs()
{
    QTabBar* bar = TabsOf(this);
    // Every tab is removed, then one is added per page with a visible tab, so a tab's index counts
    // only visible tabs. UserSelected maps it back in the same way.
    syncing_ = true;
    while (bar->count() > 0)
        bar->removeTab(0);
    for (TTabSheet* p : pages_) {
        if (!p->TabVisible())
            continue;
        const int t = bar->addTab(detail::IconOf(images_, p->ImageIndex()), Q(p->Caption()));
        if (p == active_)
            bar->setCurrentIndex(t);
    }
    // Only the active page's widget shows, and only while that page is Visible; every other sheet
    // is hidden.
    for (TTabSheet* p : pages_)
        p->Impl().widget->setVisible(p == active_ && p->Visible());
    syncing_ = false;
    // The height of the tab row may have changed with the first or last tab.
    LayoutTabs();
    Realign();
}

TTabSheet* TPageControl::ActivePage() const { return active_; }

void TPageControl::SetActivePage(TTabSheet* page)
{
    // A page of another control is ignored; null clears the active page and hides every sheet.
    if (page && std::find(pages_.begin(), pages_.end(), page) == pages_.end())
        return;
    active_ = page;
    UpdateTabs();
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index)
{
    // An index out of range clears the active page, as null does.
    SetActivePage(index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr);
}

void TPageControl::SetImages(TImageList* images)
{
    SetLink(images_, images);
    UpdateTabs();
}

void TPageControl::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    // The watched image list is going away: the tabs are rebuilt without pictures, unless the
    // control itself is being destroyed.
    if (operation == TOperation::opRemove && component == images_) {
        images_ = nullptr;
        if (!Destroying())
            UpdateTabs();
    }
}

void TPageControl::UserSelected(int tabIndex)
{
    // Maps the bar's index back to a page by counting only pages with visible tabs: for pages A, B
    // (tab hidden) and C, tab 1 is C.
    TTabSheet* chosen = nullptr;
    int t = 0;
    for (TTabSheet* p : pages_) {
        if (!p->TabVisible())
            continue;
        if (t++ == tabIndex) {
            chosen = p;
            break;
        }
    }
    if (!chosen || chosen == active_)
        return;
    bool allow = true;
    // OnChanging may veto the change by clearing allow; UpdateTabs then moves the bar's current
    // tab back to the page still active.
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow) {
        UpdateTabs();
        return;
    }
    // OnChange fires only after the new page is active and shown.
    SetActivePage(chosen);
    if (OnChange)
        OnChange(this);
}

// ---- TDateTimePicker -----------------------------------------------------------------

namespace {
// Day 0 of the double date values; ToQt and FromQt count days from it.
const QDate kEpoch(1899, 12, 30);

QDateTime ToQt(double value)
{
    // The floor gives the day, so a negative value still gets a fraction in 0..1: for -0.25 the
    // floor is -1 and the fraction 0.75, which is 18:00 on the day before kEpoch.
    const double days = std::floor(value);
    const double fraction = value - days;
    const QDate date = kEpoch.addDays(static_cast<qint64>(days));
    // The fraction is rounded to whole milliseconds; the modulo turns a fraction that rounds up to
    // a full day into 00:00 of the same day, not of the next.
    return QDateTime(date, QTime(0, 0).addMSecs(static_cast<int>(std::lround(fraction * 86400000.0)) % 86400000));
}

double FromQt(const QDateTime& dt)
{
    // The reverse of ToQt: days from kEpoch plus the milliseconds of the day over 86400000, so
    // 12:00 adds 0.5.
    return static_cast<double>(kEpoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

std::function<int()>& FirstDayOfWeekSource()
{
    // Empty until SetFirstDayOfWeekSource is called.
    static std::function<int()> source;
    return source;
}

void ApplyFirstDayOfWeek(QCalendarWidget* calendar)
{
    // Without a source, or without a calendar, the calendar keeps its own first day of the week.
    if (!calendar || !FirstDayOfWeekSource())
        return;
    int day = -1;
    // The source is called under detail::Guard; day stays -1 when the call does not set it, and
    // any result outside 0..6 leaves the calendar as it is. The source counts Monday 0 to Sunday
    // 6.
    detail::Guard([&] { day = FirstDayOfWeekSource()(); });
    if (day >= 0 && day <= 6)
        calendar->setFirstDayOfWeek(static_cast<Qt::DayOfWeek>(day + 1)); // Qt: Monday 1 .. Sunday 7
}

// The background of a date field whose text reads as no date (as amount fields are marked).
const QColor kUnreadableColor(0xFD, 0xE2, 0xE4);

// A two-digit year in the hundred years around this one.
int FullYear(int year, int digits)
{
    // Years of more than two digits are taken as typed.
    if (digits > 2)
        return year;
    // A two-digit year becomes the one year ending in those digits within 50 years before the
    // current year to 49 after it. For a current year ending in 40, typing 95 first gives 95 of
    // the current century, which lies more than 49 ahead, so 100 is taken off.
    const int current = static_cast<int>(rtl::CivilFromDays(rtl::TodayDays()).year);
    int full = current / 100 * 100 + year;
    if (full > current + 49)
        full -= 100;
    else if (full < current - 50)
        full += 100;
    return full;
}

// The order of day (0), month (1) and year (2) in a display format; the weekday names
// (ddd, dddd) are not the day.
std::vector<int> FieldOrder(const QString& format)
{
    // Adds a field only the first time it is seen, so the first occurrence in the format sets the
    // order.
    std::vector<int> order;
    auto add = [&order](int field) {
        if (std::find(order.begin(), order.end(), field) == order.end())
            order.push_back(field);
    };
    // The format is read in runs of one repeated letter: "yyyy" is one run of four.
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (c == u'\'') { // quoted text
            const qsizetype close = format.indexOf(u'\'', i + 1);
            // Quoted text is skipped up to its closing quote, or to the end when no quote closes
            // it.
            i = close < 0 ? format.size() : close + 1;
            continue;
        }
        // A run of three or more d is a weekday name and is not the day; any run of M or y is the
        // month or the year.
        if (c == u'd' && run <= 2)
            add(0);
        else if (c == u'M')
            add(1);
        else if (c == u'y')
            add(2);
        i += run;
    }
    // Fields the format lacks are added in day, month, year order, so the result always holds all
    // three. "dddd, d. MMMM yyyy" gives day, month, year, and "MM/dd/yy" gives month, day, year.
    for (int field : {0, 1, 2})
        add(field);
    return order;
}

// The text and format without weekday names (a weekday that does not fit the date
// typed must not make it unreadable).
QString WithoutWeekday(QString text, bool isFormat)
{
    static const QRegularExpression weekdayFormat(QStringLiteral("d{3,4}"));
    if (isFormat) {
        // For a format, every run of three or four d goes: "dddd, dd.MM.yyyy" becomes ",
        // dd.MM.yyyy" before the edges are trimmed.
        text.remove(weekdayFormat);
    } else {
        const QLocale locale;
        // For a text, the locale's long and short names of each weekday go as whole words, in any
        // case.
        for (int day = 1; day <= 7; ++day)
            for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
                const QRegularExpression name(QStringLiteral("\\b") + QRegularExpression::escape(locale.dayName(day, type)) +
                                                  QStringLiteral("\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
                text.remove(name);
            }
    }
    // The separators that stood beside the name.
    static const QRegularExpression edges(QStringLiteral("^[\\s,]+|[\\s,]+$"));
    // Only spaces and commas at the two ends are trimmed; a weekday name in the middle leaves its
    // separators in the text.
    return text.remove(edges);
}

// A typed text read as a date: the display format (with or without its weekday), else
// its numbers in the format's order of day, month and year, written apart or as one
// run of digits ("15012027"); the year has two or four digits, and is the one of
// `current` when only day and month are given. Invalid: no date.
QDate ReadTypedDate(const QString& typed, const QString& format, const QDate& current)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const QLocale locale;
    // The locale's parse is tried first with the whole display format, then with the weekday taken
    // out of both the text and the format.
    for (const QDate date : {locale.toDate(text, format),
                             locale.toDate(WithoutWeekday(text, false), WithoutWeekday(format, true))})
        if (date.isValid())
            return date;
    // Any letter left means the numbers alone cannot give the date, for example a month name the
    // format does not match.
    for (QChar c : text)
        if (c.isLetter())
            return {};
    std::vector<QString> groups;
    QString digits;
    // Every non-digit separates two groups of digits, so "7-3-45" gives 7, 3 and 45, and
    // separators that follow one another count as one.
    for (QChar c : text) {
        if (c.isDigit()) {
            digits += c;
        } else if (!digits.isEmpty()) {
            groups.push_back(digits);
            digits.clear();
        }
    }
    if (!digits.isEmpty())
        groups.push_back(digits);
    std::vector<int> order = FieldOrder(format);
    // A single run of 6 or 8 digits is cut in the format's order: two digits each for the day and
    // the month, and the remaining 2 or 4 for the year. With the order month, day, year, "070345"
    // gives 07, 03 and 45.
    if (groups.size() == 1 && (groups[0].size() == 6 || groups[0].size() == 8)) {
        // One run of digits: two digits for the day and the month, the rest the year.
        const QString run = groups[0];
        groups.clear();
        qsizetype at = 0;
        for (int field : order) {
            const qsizetype width = field == 2 ? run.size() - 4 : 2;
            groups.push_back(run.mid(at, width));
            at += width;
        }
    }
    // Two groups are the day and the month in the format's order; the year stays as the year of
    // current, or 0 when current is not valid.
    if (groups.size() == 2)
        order.erase(std::find(order.begin(), order.end(), 2));
    // A count of groups other than the fields expected gives no date, and so does a single group
    // that is not a run of 6 or 8 digits.
    if (groups.size() != order.size() || groups.size() < 2)
        return {};
    int day = 0, month = 0, year = current.isValid() ? current.year() : 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        const auto digitCount = groups[i].size();
        const int value = groups[i].toInt();
        if (order[i] == 0 || order[i] == 1) {
            // The day and the month take at most two digits each.
            if (digitCount > 2)
                return {};
            (order[i] == 0 ? day : month) = value;
        } else {
            // The year takes exactly two or four digits; two are widened by FullYear.
            if (digitCount != 2 && digitCount != 4)
                return {};
            year = FullYear(value, static_cast<int>(digitCount));
        }
    }
    // QDate refuses a day or month that cannot exist, such as day 31 in a 30-day month, and the
    // date returned is then invalid.
    return QDate(year, month, day);
}

} // namespace

namespace detail {

// The toolkit's date field with whole-date typing: while `typing_`, the text is the
// user's own. The line's signals are held back then, so the field's own parser never
// sees the text and corrects nothing, and each change that reads as a date becomes
// the picker's date at once.
class DateTimeEdit : public QDateTimeEdit {
public:
    // picker_ owns this widget: it supplies the current date for reading typed text and is told
    // each typed date.
    explicit DateTimeEdit(TDateTimePicker* picker) : picker_(picker) {}

    bool Readable() const
    {
        // While typing, readable means a date within the widget's minimum and maximum; otherwise
        // the field's own parser decides.
        if (typing_)
            return TypedDate().isValid();
        QString text = lineEdit()->text();
        int pos = 0;
        return QDateTimeEdit::validate(text, pos) == QValidator::Acceptable;
    }
    QString Text() const { return lineEdit()->text(); }
    // The program sets the date: typed text that did not read goes.
    void StopTyping()
    {
        // Only ends the typing state; the text stays until the next setDateTime replaces it, as
        // Apply and EndTyping do.
        typing_ = false;
        lineEdit()->blockSignals(false);
        Mark(false);
    }

protected:
    QValidator::State validate(QString& text, int& pos) const override
    {
        // While typing, every text counts as Intermediate, so the base never fixes it up or
        // refuses a keystroke.
        return typing_ ? QValidator::Intermediate : QDateTimeEdit::validate(text, pos);
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        // Read-only fields and time fields, which have no calendar popup, keep the toolkit's
        // part-by-part input.
        if (isReadOnly() || !calendarPopup()) {
            QDateTimeEdit::keyPressEvent(e);
            return;
        }
        const bool opensCalendar = e->key() == Qt::Key_F4 || ((e->modifiers() & Qt::AltModifier) &&
                                                              (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up));
        if (opensCalendar) {
            // Typing is ended first so the calendar starts from the picker's date, and the first
            // day of the week is set before the base opens the popup.
            EndTyping();
            ApplyFirstDayOfWeek(calendarWidget());
            QDateTimeEdit::keyPressEvent(e);
            return;
        }
        const QString typed = e->text();
        // A character is printable text (code 0x20 or above) typed without Ctrl or Alt; Shift is
        // allowed.
        const bool character = !typed.isEmpty() && typed[0].unicode() >= 0x20 &&
                               !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Paste and cut count as erasing, since they too start a plain edit of the text.
        const bool erases = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
                            e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
        // Typing is plain editing of the text, never the field's part-by-part input
        // (which takes "15.01.2027" typed over 10.02.2026 as 15.02.2026).
        if (!typing_ && (character || erases))
            StartTyping();
        if (!typing_) {
            QDateTimeEdit::keyPressEvent(e);
            return;
        }
        QLineEdit* line = lineEdit();
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter tries to end typing and is then ignored, so it goes on to the parent, such as
            // a dialog's default button.
            EndTyping();
            e->ignore();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Stepping starts from a date: not from a text that reads as none.
            if (EndTyping())
                QDateTimeEdit::keyPressEvent(e);
            return;
        default: break;
        }
        // Editing and caret keys go straight to the line edit, past the base's part handling, and
        // Typed then reads the new text; every other key still goes to the base.
        if (character || erases || e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Copy) ||
            e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Home ||
            e->key() == Qt::Key_End) {
            line->event(e); // plain editing of the line, no parts
            Typed();
            return;
        }
        QDateTimeEdit::keyPressEvent(e);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        // Without a calendar popup (a time field), a click ends typing and keeps the base's
        // handling.
        if (!calendarPopup()) {
            EndTyping();
            QDateTimeEdit::mousePressEvent(e);
            return;
        }
        if (!OnDropDownButton(e->position().toPoint())) {
            // The toolkit takes a press on the frame around the text for one on a
            // step-up arrow this field does not show, and moves the date. A click
            // places the caret and nothing more.
            PlaceCaret(e->position().toPoint());
            e->accept();
            return;
        }
        // The drop-down button: the calendar starts from the date, not from a text.
        EndTyping();
        ApplyFirstDayOfWeek(calendarWidget());
        QDateTimeEdit::mousePressEvent(e);
    }

    void focusInEvent(QFocusEvent* e) override
    {
        // The field's own handling would show its last date over the typed text.
        if (!typing_) {
            QDateTimeEdit::focusInEvent(e);
            // Tabbed into, the whole date is selected, so a date typed replaces it.
            if (calendarPopup() && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason))
                lineEdit()->selectAll();
            return;
        }
        // While typing, the focus reaches the line edit directly and QWidget's handler runs in
        // place of the base's, so the typed text stays.
        lineEdit()->event(e);
        if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason)
            lineEdit()->selectAll();
        QWidget::focusInEvent(e);
    }

    void hideEvent(QHideEvent* e) override
    {
        // While typing, QDateTimeEdit's hide handling is skipped for QWidget's, as on focus.
        if (typing_)
            QWidget::hideEvent(e);
        else
            QDateTimeEdit::hideEvent(e);
    }

    void contextMenuEvent(QContextMenuEvent* e) override
    {
        QDateTimeEdit::contextMenuEvent(e);
        if (typing_) // pasted or cut from the menu
            Typed();
    }

    bool focusNextPrevChild(bool next) override
    {
        // Tab goes on to the next field while a text is typed (not to the next part).
        if (typing_)
            return QWidget::focusNextPrevChild(next);
        return QDateTimeEdit::focusNextPrevChild(next);
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        // A text that reads as no date stays as typed, marked, until the user mends it.
        if (typing_) {
            // Leaving the field: Typed reads the last text. When it reads as no date, the line
            // edit and QWidget get the event but the base does not, so the field's last date never
            // replaces the text.
            Typed();
            if (!EndTyping()) {
                lineEdit()->event(e);
                QWidget::focusOutEvent(e);
                return;
            }
        }
        QDateTimeEdit::focusOutEvent(e);
    }

private:
    bool OnDropDownButton(const QPoint& at) const
    {
        // The point is hit-tested as on an editable combo box, which is how a date field with a
        // calendar popup is drawn, and counts only on the arrow part.
        QStyleOptionComboBox option;
        option.initFrom(this);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        return style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, at, this) == QStyle::SC_ComboBoxArrow;
    }
    // The caret where the text line is nearest to the point.
    void PlaceCaret(const QPoint& at)
    {
        // The accepted press skips the base's handling, so the click takes the focus here when the
        // focus policy allows clicks.
        if (!hasFocus() && focusPolicy() & Qt::ClickFocus)
            setFocus(Qt::MouseFocusReason);
        QLineEdit* line = lineEdit();
        const QPoint p = line->mapFrom(this, at);
        // The point is clamped into the line's rectangle, so a press on the frame puts the caret
        // at the nearest text position.
        const QPoint inside(std::clamp(p.x(), 0, std::max(0, line->width() - 1)),
                            std::clamp(p.y(), 0, std::max(0, line->height() - 1)));
        line->setCursorPosition(line->cursorPositionAt(inside));
    }
    void StartTyping()
    {
        typing_ = true;
        // With the line's signals blocked, the base never sees the text change and never parses
        // it.
        lineEdit()->blockSignals(true);
    }
    QDate TypedDate() const
    {
        // Read with the picker's current date, whose year fills in when only the day and month are
        // typed; a date outside the widget's range does not count.
        const QDate date = ReadTypedDate(lineEdit()->text(), displayFormat(), ToQt(picker_->DateTime()).date());
        return date.isValid() && date >= minimumDate() && date <= maximumDate() ? date : QDate();
    }
    // The typed text changed: a date it reads as is the picker's at once.
    void Typed()
    {
        const QDate date = TypedDate();
        Mark(!date.isValid());
        // The date goes to the picker through WidgetTyped, which keeps the time of day; the
        // widget's own date is not set while typing.
        if (date.isValid())
            detail::Fire(picker_, [&] { picker_->WidgetTyped(static_cast<double>(kEpoch.daysTo(date))); });
    }
    // Back to the date shown in the display format; false (still typing) when the
    // text reads as no date.
    bool EndTyping()
    {
        if (!typing_)
            return true;
        // An unreadable text keeps the typing state, and with it the text and its mark.
        if (!TypedDate().isValid())
            return false;
        StopTyping();
        // The widget then shows the picker's date in the display format; with its signals blocked,
        // dateTimeChanged does not reach WidgetChanged, as value_ already holds that date.
        const QSignalBlocker block(this);
        setDateTime(ToQt(picker_->DateTime()));
        return true;
    }
    void Mark(bool unreadable)
    {
        QLineEdit* line = lineEdit();
        QPalette pal = line->palette();
        // Marked, the line gets the unreadable colour; unmarked, the widget's own base colour,
        // with the line's own background fill turned off.
        pal.setColor(QPalette::Base, unreadable ? kUnreadableColor : palette().color(QPalette::Base));
        line->setPalette(pal);
        line->setAutoFillBackground(unreadable);
    }

    TDateTimePicker* picker_;
    bool typing_ = false;
};

} // namespace detail

// Read each time a calendar popup opens and in CalendarFirstDayOfWeek; TMonthCalendar reads it
// only when it is made.
void SetFirstDayOfWeekSource(std::function<int()> source) { FirstDayOfWeekSource() = std::move(source); }

TDateTimePicker::TDateTimePicker(TComponent* owner)
    : TWinControl(owner, new detail::ControlImpl(new detail::DateTimeEdit(this)))
{
    auto* edit = static_cast<QDateTimeEdit*>(Impl().widget);
    edit->setTimeSpec(Qt::LocalTime);
    // dateTimeChanged brings the user's stepping and calendar picks to WidgetChanged, which fires
    // OnChange.
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this] { WidgetChanged(); });
    SetKind(TDateTimeKind::dtkDate);
    PlaceBounds(0, 0, 120, 23);
}

void TDateTimePicker::SetDateTime(double value)
{
    value_ = value;
    // Apply ends any typing and shows the new value; syncing_ keeps the widget's change signal
    // from firing OnChange.
    Apply();
}

double TDateTimePicker::Date() const { return std::floor(value_); }

// Replaces the day and keeps the time of day: with value_ 10.75 and value 20.3, the result is
// 20.75.
void TDateTimePicker::SetDate(double value) { SetDateTime(std::floor(value) + (value_ - std::floor(value_))); }

void TDateTimePicker::SetKind(TDateTimeKind kind)
{
    kind_ = kind;
    auto* edit = static_cast<QDateTimeEdit*>(Impl().widget);
    // Only date pickers get a calendar popup; SetFormat(u"") then picks the kind's default format.
    edit->setCalendarPopup(kind == TDateTimeKind::dtkDate);
    SetFormat(u"");
}

void TDateTimePicker::SetFormat(const std::u16string& format)
{
    auto* edit = static_cast<QDateTimeEdit*>(Impl().widget);
    // An empty format gives the locale's short date format for dates and the 24-hour "HH:mm" for
    // times.
    const QString display = !format.empty()                    ? Q(format)
                            : kind_ == TDateTimeKind::dtkDate ? QLocale().dateFormat(QLocale::ShortFormat)
                                                              : QStringLiteral("HH:mm");
    // The same format again (as on every resize) leaves a text being typed alone.
    if (display == edit->displayFormat())
        return;
    // A new format ends typing without reading the text; setDisplayFormat then shows the field's
    // date in the new format.
    static_cast<detail::DateTimeEdit*>(edit)->StopTyping();
    edit->setDisplayFormat(display);
}

namespace {
QCheckBox* PickerCheckbox(const TDateTimePicker& picker)
{
    // The check box is looked up by its object name among the direct children only.
    return picker.Impl().widget->findChild<QCheckBox*>(QStringLiteral("check"), Qt::FindDirectChildrenOnly);
}
QLineEdit* PickerLineEdit(const TDateTimePicker& picker)
{
    return picker.Impl().widget->findChild<QLineEdit*>();
}
} // namespace

void TDateTimePicker::SetShowCheckbox(bool value)
{
    if (showCheckbox_ == value)
        return;
    showCheckbox_ = value;
    QCheckBox* box = PickerCheckbox(*this);
    // The box is made the first time it is shown and kept afterwards, only hidden when switched
    // off; its clicks go through ClickCheckbox.
    if (!box && value) {
        box = new QCheckBox(Impl().widget);
        box->setObjectName(QStringLiteral("check"));
        box->setFocusPolicy(Qt::NoFocus);
        QObject::connect(box, &QCheckBox::clicked, box, [this] { detail::Fire(this, [this] { ClickCheckbox(); }); });
    }
    if (box)
        box->setVisible(value);
    if (QLineEdit* line = PickerLineEdit(*this))
        line->setTextMargins(value ? 22 : 0, 0, 0, 0);
    // Resize places the box, then ApplyChecked sets its state and whether the text can be edited.
    Resize();
    ApplyChecked();
}

void TDateTimePicker::SetChecked(bool value)
{
    checked_ = value;
    ApplyChecked();
}

void TDateTimePicker::ApplyChecked()
{
    QCheckBox* box = PickerCheckbox(*this);
    if (box) {
        // The box is set with its signals blocked, so setting it is not taken as the user's click.
        const QSignalBlocker block(box);
        box->setChecked(checked_);
    }
    // Unchecked: the date shows greyed and cannot be edited.
    const bool editable = !showCheckbox_ || checked_;
    if (QLineEdit* line = PickerLineEdit(*this)) {
        QPalette pal = line->palette();
        // Editable text gets a fixed dark colour, unchecked text clGrayText.
        pal.setColor(QPalette::Text, editable ? QColor(0x23, 0x26, 0x2B) : detail::QColorOf(clGrayText));
        line->setPalette(pal);
    }
    // A read-only field also takes the base's path in keyPressEvent, so no typing starts.
    static_cast<QDateTimeEdit*>(Impl().widget)->setReadOnly(!editable);
}

void TDateTimePicker::ClickCheckbox()
{
    // Only a shown box toggles: checked_ flips and OnChange fires, while the date itself stays as
    // it was.
    if (!showCheckbox_)
        return;
    checked_ = !checked_;
    ApplyChecked();
    if (OnChange)
        OnChange(this);
}

void TDateTimePicker::Resize()
{
    if (QCheckBox* box = PickerCheckbox(*this)) {
        const QSize hint = box->sizeHint();
        // The box sits at x 5, centred vertically, its top never above 0.
        box->setGeometry(5, std::max(0, (Height() - hint.height()) / 2), hint.width(), hint.height());
    }
    TWinControl::Resize();
}

void TDateTimePicker::SetMinDate(double value)
{
    minDate_ = value;
    Apply();
}

void TDateTimePicker::SetMaxDate(double value)
{
    maxDate_ = value;
    Apply();
}

void TDateTimePicker::Apply()
{
    auto* edit = static_cast<detail::DateTimeEdit*>(Impl().widget);
    // Typing ends first: the range and date set here replace whatever text was being typed.
    edit->StopTyping();
    syncing_ = true;
    // A bound of 0 means none, and the widget gets its widest range of years 100 to 9999 instead.
    edit->setMinimumDateTime(minDate_ != 0 ? ToQt(minDate_) : QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    edit->setMaximumDateTime(maxDate_ != 0 ? ToQt(maxDate_) : QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    edit->setDateTime(ToQt(value_));
    // syncing_ was set while the setters ran, so their change signals reach WidgetChanged and are
    // dropped there.
    syncing_ = false;
}

void TDateTimePicker::WidgetChanged()
{
    if (syncing_)
        return;
    // The widget's date and time are read back; an unchanged value fires nothing.
    const double now = FromQt(static_cast<QDateTimeEdit*>(Impl().widget)->dateTime());
    if (now == value_)
        return;
    value_ = now;
    if (OnChange)
        detail::Fire(this, [this] { OnChange(this); });
}

void TDateTimePicker::WidgetTyped(double date)
{
    // The time of day stays.
    const double now = std::floor(date) + (value_ - std::floor(value_));
    // Called from Typed, already inside detail::Fire, so OnChange is called directly; a typed date
    // equal to the current day fires nothing.
    if (now == value_)
        return;
    value_ = now;
    if (OnChange)
        OnChange(this);
}

int TDateTimePicker::CalendarFirstDayOfWeek()
{
    QCalendarWidget* calendar = static_cast<QDateTimeEdit*>(Impl().widget)->calendarWidget();
    // The source is applied first, so the answer matches what the popup will show; 0 is Monday and
    // 6 Sunday.
    ApplyFirstDayOfWeek(calendar);
    return static_cast<int>(calendar->firstDayOfWeek()) - 1;
}

bool TDateTimePicker::TextReadable() const { return static_cast<detail::DateTimeEdit*>(Impl().widget)->Readable(); }

std::u16string TDateTimePicker::Text() const
{
    return static_cast<detail::DateTimeEdit*>(Impl().widget)->Text().toStdU16String();
}

// ---- TMonthCalendar -------------------------------------------------------------------

TMonthCalendar::TMonthCalendar(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QCalendarWidget))
{
    auto* calendar = static_cast<QCalendarWidget*>(Impl().widget);
    calendar->setGridVisible(false);
    // No week numbers and no grid; day names in their short form.
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    ApplyFirstDayOfWeek(calendar);
    // A click and an activation (such as Enter on a day) both pick the selected day.
    QObject::connect(calendar, &QCalendarWidget::clicked, calendar, [this] { WidgetPicked(); });
    QObject::connect(calendar, &QCalendarWidget::activated, calendar, [this] { WidgetPicked(); });
    // value_ starts as the widget's selected day, in whole days.
    value_ = std::floor(FromQt(QDateTime(calendar->selectedDate(), QTime(0, 0))));
    PlaceBounds(0, 0, 290, 200);
}

void TMonthCalendar::SetDate(double value)
{
    // Only whole days are kept; any time of day is dropped.
    value_ = std::floor(value);
    syncing_ = true;
    static_cast<QCalendarWidget*>(Impl().widget)->setSelectedDate(ToQt(value_).date());
    syncing_ = false;
}

int TMonthCalendar::FirstDayOfWeek() const
{
    // Counts Monday 0 to Sunday 6, as the first-day source does.
    return static_cast<int>(static_cast<QCalendarWidget*>(Impl().widget)->firstDayOfWeek()) - 1;
}

void TMonthCalendar::WidgetPicked()
{
    if (syncing_)
        return;
    const QDate date = static_cast<QCalendarWidget*>(Impl().widget)->selectedDate();
    // value_ takes the day picked, then OnClick fires through detail::Fire.
    value_ = std::floor(FromQt(QDateTime(date, QTime(0, 0))));
    if (OnClick)
        detail::Fire(this, [this] { OnClick(this); });
}

// ---- TUpDown -------------------------------------------------------------------------

namespace {
detail::ControlImpl* MakeUpDownImpl()
{
    auto* w = new QWidget;
    // Two auto-repeating arrow buttons that never take the focus; the constructor and Resize find
    // them again by their names "up" and "down".
    for (const char* name : {"up", "down"}) {
        auto* b = new QToolButton(w);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(name[0] == 'u' ? Qt::UpArrow : Qt::DownArrow);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    return new detail::ControlImpl(w);
}
} // namespace

TUpDown::TUpDown(TComponent* owner) : TWinControl(owner, MakeUpDownImpl())
{
    SetTabStop(false);
    // The up button steps by btNext and the down button by btPrev.
    for (auto [name, type] : {std::pair{"up", TUDBtnType::btNext}, std::pair{"down", TUDBtnType::btPrev}}) {
        auto* b = Impl().widget->findChild<QToolButton*>(QString::fromLatin1(name));
        QObject::connect(b, &QToolButton::clicked, b, [this, t = type] { detail::Fire(this, [this, t] { ClickButton(t); }); });
    }
    PlaceBounds(0, 0, 17, 23);
}

void TUpDown::SetAssociate(TWinControl* control)
{
    // The up-down moves beside its associate at once and writes the position into its text.
    SetLink(associate_, control);
    PlaceBesideAssociate();
    SetPosition(position_);
}

void TUpDown::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == associate_)
        associate_ = nullptr;
}

void TUpDown::PlaceBesideAssociate()
{
    if (!associate_)
        return;
    // Joins the associate's parent and sits at its right edge with its top and height, keeping its
    // own width.
    if (associate_->Parent() != Parent())
        SetParent(associate_->Parent());
    SetBounds(associate_->Left() + associate_->Width(), associate_->Top(), Width(), associate_->Height());
}

void TUpDown::Resize()
{
    // The up button takes the top half; the down button takes the rest, so an odd height gives it
    // the extra pixel.
    const int half = Height() / 2;
    Impl().widget->findChild<QToolButton*>(QStringLiteral("up"))->setGeometry(0, 0, Width(), half);
    Impl().widget->findChild<QToolButton*>(QStringLiteral("down"))->setGeometry(0, half, Width(), Height() - half);
    TWinControl::Resize();
}

void TUpDown::SetMin(int value)
{
    min_ = value;
    SetPosition(position_);
}

void TUpDown::SetMax(int value)
{
    max_ = value;
    SetPosition(position_);
}

void TUpDown::SetPosition(int value)
{
    // Clamped into the range whichever bound is larger: with min 10 and max 0 the range is still
    // 0..10.
    position_ = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    if (associate_)
        associate_->SetText(detail::U(QString::number(position_)));
}

void TUpDown::ClickButton(TUDBtnType button)
{
    if (associate_) {
        bool ok = false;
        // A number typed into the associate becomes the position first, clamped, so the step
        // starts from what the user sees; text that is not a number keeps the last position. With
        // 7 typed, increment 1 and up, the result is 8.
        const int typed = Q(associate_->Text()).trimmed().toInt(&ok);
        if (ok)
            position_ = std::clamp(typed, std::min(min_, max_), std::max(min_, max_));
    }
    SetPosition(button == TUDBtnType::btNext ? position_ + increment_ : position_ - increment_);
    // OnClick is told which button was pressed, after the associate shows the new position.
    if (OnClick)
        OnClick(this, button);
}

// ---- TToolButton ---------------------------------------------------------------------

namespace {
// The width of the arrow strip at the right of a drop-down button; fixed-width layout adds it to
// the button's width.
constexpr int kArrowWidth = 14;
}

TToolButton::TToolButton(TComponent* owner) : TControl(owner, new detail::ControlImpl(new QToolButton))
{
    auto* b = static_cast<QToolButton*>(Impl().widget);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    QObject::connect(b, &QToolButton::clicked, b, [this] { detail::Fire(this, [this] { Click(); }); });
    Impl().mousePressHook = [this](QMouseEvent* e) {
        // A press in the arrow strip opens the drop-down menu in place of a click, and the hook
        // returns true for a press it handled.
        if (style_ == TToolButtonStyle::tbsDropDown && e->position().x() >= Width() - kArrowWidth) {
            DropDown();
            return true;
        }
        return false;
    };
    PlaceBounds(0, 0, 23, 22);
}

// Null when the parent is not a tool bar.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetParent(TWinControl* parent)
{
    TControl::SetParent(parent);
    // Pictures and caption style come from the bar, so the look is rebuilt on every change of
    // parent.
    ApplyLook();
}

void TToolButton::SetVisible(bool visible)
{
    TControl::SetVisible(visible);
    if (TToolBar* bar = ToolBar())
        bar->Realign();
}

void TToolButton::SetStyle(TToolButtonStyle style)
{
    style_ = style;
    // Separators and dividers become 8 pixels wide; ButtonWidthOf uses a separator's own width.
    if (style == TToolButtonStyle::tbsSeparator || style == TToolButtonStyle::tbsDivider)
        AutoSizeTo(8, Height());
    ApplyLook();
    if (TToolBar* bar = ToolBar())
        bar->Realign();
}

void TToolButton::SetImageIndex(int index)
{
    imageIndex_ = index;
    ApplyLook();
}

void TToolButton::SetAutoSize(bool value)
{
    autoSize_ = value;
    if (TToolBar* bar = ToolBar())
        bar->Realign();
}

void TToolButton::CaptionChanged()
{
    ApplyLook();
    if (TToolBar* bar = ToolBar())
        bar->Realign();
}

void TToolButton::SetDropdownMenu(TPopupMenu* menu)
{
    SetLink(dropdownMenu_, menu);
}

void TToolButton::Notification(TComponent* component, TOperation operation)
{
    TControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == dropdownMenu_)
        dropdownMenu_ = nullptr;
}

void TToolButton::SetDown(bool value)
{
    TToolBar* bar = ToolBar();
    // Only a grouped check button on a tool bar releases others. Its group is the run of
    // neighbouring buttons that are grouped check buttons, walked both ways until a button that is
    // not: with A and B grouped, then a separator, then C, pressing A releases B but not C.
    if (value && grouped_ && style_ == TToolButtonStyle::tbsCheck && bar) {
        // Releases the other buttons of this button's run of grouped check buttons.
        const int n = bar->ButtonCount();
        int me = 0;
        for (int j = 0; j < n; ++j)
            if (bar->Buttons(j) == this)
                me = j;
        for (int step : {-1, 1})
            for (int j = me + step; j >= 0 && j < n; j += step) {
                TToolButton* t = bar->Buttons(j);
                if (!t->grouped_ || t->style_ != TToolButtonStyle::tbsCheck)
                    break;
                if (t->down_) {
                    t->down_ = false;
                    t->ApplyLook();
                }
            }
    }
    down_ = value;
    ApplyLook();
}

void TToolButton::Click()
{
    if (style_ == TToolButtonStyle::tbsCheck) {
        // A grouped button that is down without AllowAllUp stays down; ApplyLook sets the
        // checkable widget back, after the click toggled it.
        if (grouped_ && down_ && !allowAllUp_)
            ApplyLook(); // a grouped button stays down
        else
            SetDown(!down_);
    }
    // OnClick fires after the down state has changed.
    TControl::Click();
}

void TToolButton::DropDown()
{
    if (!dropdownMenu_)
        return;
    // The menu drops from the button's bottom-left corner, with the button as its popup component.
    const TPoint p = ClientToScreen(TPoint{0, Height()});
    dropdownMenu_->SetPopupComponent(this);
    dropdownMenu_->Popup(p.X, p.Y);
}

void TToolButton::ApplyLook()
{
    auto* b = static_cast<QToolButton*>(Impl().widget);
    const bool separator = style_ == TToolButtonStyle::tbsSeparator || style_ == TToolButtonStyle::tbsDivider;
    // Separators and dividers are drawn by Paint and not by the widget.
    Impl().paints = separator;
    Impl().paintsOnly = separator;
    b->setCheckable(style_ == TToolButtonStyle::tbsCheck);
    b->setChecked(down_);
    // A pressed look through setDown serves every style but check buttons, which show it as
    // checked.
    b->setDown(down_ && style_ != TToolButtonStyle::tbsCheck);
    // A drop-down button gets an empty toolkit menu, so the widget draws its split arrow; the real
    // menu opens through DropDown from the press hook. Every other style drops that placeholder
    // menu.
    if (style_ == TToolButtonStyle::tbsDropDown) {
        if (!b->menu())
            b->setMenu(new QMenu(b));
        b->setPopupMode(QToolButton::MenuButtonPopup);
    } else {
        b->setPopupMode(QToolButton::DelayedPopup);
        if (QMenu* m = b->menu()) {
            b->setMenu(nullptr);
            delete m;
        }
    }
    TToolBar* bar = ToolBar();
    QIcon icon;
    // Pictures come from the bar's image lists, so a button that is not on a tool bar shows none.
    if (bar && bar->Images() && imageIndex_ >= 0) {
        icon = detail::IconOf(bar->Images(), imageIndex_);
        if (bar->DisabledImages()) {
            const QIcon off = detail::IconOf(bar->DisabledImages(), imageIndex_);
            const QSize size(bar->DisabledImages()->Width(), bar->DisabledImages()->Height());
            // The picture from DisabledImages becomes the icon's disabled look, at that list's
            // size.
            if (!off.isNull())
                icon.addPixmap(off.pixmap(size, QIcon::Disabled), QIcon::Disabled);
        }
        b->setIconSize(QSize(bar->Images()->Width(), bar->Images()->Height()));
    }
    b->setIcon(icon);
    b->setText(separator ? QString() : Q(detail::StripAccel(Caption())));
    // Captions show only when the bar has ShowCaptions and the button has a caption; List puts the
    // text beside the icon (text only without one), otherwise the text goes under it.
    const bool captions = bar && bar->ShowCaptions();
    if (!captions || Caption().empty())
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    else if (bar->List())
        b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    else
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A separator is never enabled, so it takes no click.
    b->setEnabled(Enabled() && !separator);
    b->update();
}

void TToolButton::Paint()
{
    // Separators: a thin vertical line in the middle.
    TCanvas* c = Canvas();
    // The line of a separator or divider, 4 pixels short of the top and the bottom.
    c->Pen().SetColor(clBtnShadow);
    const int x = Width() / 2;
    c->MoveTo(x, 4);
    c->LineTo(x, Height() - 4);
}

// ---- TToolBar ------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QWidget))
{
    Impl().paints = true;
    SetTabStop(false);
    SetAlign(TAlign::alTop);
    PlaceBounds(0, 0, 150, 29);
}

void TToolBar::SetImages(TImageList* images)
{
    SetLink(images_, images);
    // Every button's picture comes from the bar, so all looks are rebuilt, then laid out again for
    // the new sizes.
    for (int i = 0; i < ButtonCount(); ++i)
        Buttons(i)->ApplyLook();
    Realign();
}

void TToolBar::SetDisabledImages(TImageList* images)
{
    // Disabled pictures change no size, so the buttons are not laid out again.
    SetLink(disabledImages_, images);
    for (int i = 0; i < ButtonCount(); ++i)
        Buttons(i)->ApplyLook();
}

void TToolBar::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    if (component == images_)
        images_ = nullptr;
    if (component == disabledImages_)
        disabledImages_ = nullptr;
}

void TToolBar::SetShowCaptions(bool value)
{
    showCaptions_ = value;
    for (int i = 0; i < ButtonCount(); ++i)
        Buttons(i)->ApplyLook();
    Realign();
}

void TToolBar::SetList(bool value)
{
    list_ = value;
    for (int i = 0; i < ButtonCount(); ++i)
        Buttons(i)->ApplyLook();
    Realign();
}

void TToolBar::SetButtonWidth(int value)
{
    // Widths and heights below 1 become 1.
    buttonWidth_ = std::max(value, 1);
    Realign();
}

void TToolBar::SetButtonHeight(int value)
{
    buttonHeight_ = std::max(value, 1);
    Realign();
}

void TToolBar::SetAutoSize(bool value)
{
    autoSize_ = value;
    Realign();
}

int TToolBar::ButtonCount() const
{
    int n = 0;
    // Only tool-button children count, in the order of the bar's controls; Buttons returns null
    // past the last.
    for (int i = 0; i < ControlCount(); ++i)
        if (dynamic_cast<TToolButton*>(Controls(i)))
            ++n;
    return n;
}

TToolButton* TToolBar::Buttons(int index) const
{
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Controls(i)))
            if (index-- == 0)
                return b;
    return nullptr;
}

namespace {
bool IsSeparator(const TToolButton* b)
{
    return b->Style() == TToolButtonStyle::tbsSeparator || b->Style() == TToolButtonStyle::tbsDivider;
}
// The chevron's width beside buttons of the given height.
int ChevronWidth(int buttonHeight) { return buttonHeight > 40 ? 24 : 16; }
} // namespace

int TToolBar::ButtonWidthOf(TToolButton* b) const
{
    // The layout width of a button: a separator keeps its own width; auto size, or a list bar with
    // captions, takes the widget's size hint (2 more for a drop-down); otherwise ButtonWidth, plus
    // the arrow strip for a drop-down, so 23 gives 37.
    if (IsSeparator(b))
        return b->Width();
    if (b->AutoSize() || (showCaptions_ && list_)) {
        int w = static_cast<QToolButton*>(b->Impl().widget)->sizeHint().width();
        if (b->Style() == TToolButtonStyle::tbsDropDown)
            w += 2;
        return w;
    }
    return buttonWidth_ + (b->Style() == TToolButtonStyle::tbsDropDown ? kArrowWidth : 0);
}

int TToolBar::NaturalWidth() const
{
    // Padding plus every visible button; a hidden button takes no room.
    int w = Padding().Left + Padding().Right;
    for (int i = 0; i < ButtonCount(); ++i)
        if (TToolButton* b = Buttons(i); b->Visible())
            w += ButtonWidthOf(b);
    return w;
}

int TToolBar::AlignedWidth(int room)
{
    const bool side = Align() == TAlign::alLeft || Align() == TAlign::alRight;
    // Only an auto-sized bar aligned left or right takes its width from the room given; room_
    // keeps it for AlignControls. With a natural width of 180 and a room of 120, the width is 120.
    if (!autoSize_ || !side)
        return Width();
    room_ = std::max(room, 0);
    return std::min(NaturalWidth(), room_);
}

void TToolBar::AlignControls(TRect& rect)
{
    const bool side = Align() == TAlign::alLeft || Align() == TAlign::alRight;
    // A side bar sized to its buttons takes their width, up to the room it is given.
    const int natural = NaturalWidth();
    // A negative room_ means no room was given yet, and the natural width is used.
    const int ownWidth = autoSize_ && side ? (room_ >= 0 ? std::min(natural, room_) : natural) : Width();
    const int room = ownWidth - Padding().Left - Padding().Right;
    const int y = rect.Top;
    // Which buttons fit: all of them, or those before the first that would not leave
    // room for the chevron.
    std::vector<TToolButton*> shown;
    for (int i = 0; i < ButtonCount(); ++i)
        if (TToolButton* b = Buttons(i); b->Visible())
            shown.push_back(b);
    // The buttons overflow when they need more than the inner width; the chevron's width is then
    // kept free. With an inner width of 200 and ten 23-pixel buttons (230), the limit is 184:
    // eight buttons fit, and the ninth would pass it.
    const bool overflowing = natural - Padding().Left - Padding().Right > room;
    const int limit = overflowing ? room - ChevronWidth(buttonHeight_) : room;
    overflow_.clear();
    int x = rect.Left;
    size_t fitting = shown.size();
    for (size_t k = 0; k < shown.size(); ++k) {
        const int w = ButtonWidthOf(shown[k]);
        if (overflowing && x - rect.Left + w > limit) {
            fitting = k;
            break;
        }
        x += w;
    }
    // A separator does not end the row of buttons shown.
    while (fitting > 0 && fitting < shown.size() && IsSeparator(shown[fitting - 1]))
        --fitting;
    x = rect.Left;
    for (size_t k = 0; k < shown.size(); ++k) {
        TToolButton* b = shown[k];
        const int w = ButtonWidthOf(b);
        // Every button gets its bounds, hidden ones included, but x moves on only over the shown
        // ones; hidden buttons that are not separators go to overflow_ for the chevron menu.
        b->PlaceBounds(x, y, w, buttonHeight_);
        if (k < fitting) {
            b->Impl().widget->setVisible(true);
            x += w;
        } else {
            b->Impl().widget->setVisible(false);
            if (!IsSeparator(b))
                overflow_.push_back(b);
        }
    }
    // The chevron sits right after the last button shown, and only when some button is hidden.
    PlaceChevron(x, y, fitting < shown.size());
    if (autoSize_) {
        const int wantedWidth = side ? ownWidth : Width();
        // An auto-sized side bar takes ownWidth and keeps its height; a top or bottom bar keeps
        // its width and takes the button height plus padding and 2.
        const int wanted = side ? Height() : buttonHeight_ + Padding().Top + Padding().Bottom + 2;
        if (Height() != wanted || Width() != wantedWidth)
            AutoSizeTo(wantedWidth, wanted);
    }
}

void TToolBar::PlaceChevron(int x, int y, bool shown)
{
    if (!shown) {
        if (chevron_)
            chevron_->hide();
        return;
    }
    // The chevron is made once, on the client widget, and kept; later layouts only move, show or
    // hide it.
    if (!chevron_) {
        auto* b = new QToolButton(Impl().client);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIcon(b->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
        b->setToolTip(QStringLiteral("\u00BB"));
        QObject::connect(b, &QToolButton::clicked, b, [this] { detail::Fire(this, [this] { ShowOverflowMenu(); }); });
        chevron_ = b;
    }
    chevron_->setGeometry(x, y, ChevronWidth(buttonHeight_), buttonHeight_);
    chevron_->show();
    // Raised above the buttons placed before it.
    chevron_->raise();
}

std::vector<TToolButton*> TToolBar::OverflowButtons() const { return overflow_; }

namespace {

// An item of the overflow menu that stands for a menu item of a drop-down button:
// the same caption, picture and marks; its click is the original's.
void MirrorItems(TMenuItem* from, TMenuItem* to, TComponent* owner)
{
    for (int i = 0; i < from->Count(); ++i) {
        TMenuItem* original = from->Items(i);
        // Hidden items are left out of the mirror.
        if (!original->Visible())
            continue;
        auto* copy = new TMenuItem(owner);
        copy->SetName(original->Name());
        copy->SetCaption(original->Caption());
        copy->SetImageIndex(original->ImageIndex());
        copy->SetEnabled(original->Enabled());
        copy->SetChecked(original->Checked());
        copy->SetRadioItem(original->RadioItem());
        copy->SetGroupIndex(original->GroupIndex());
        // A sub-menu is mirrored recursively with its effective images; a leaf's click runs the
        // original item's Click, so its own handler and marks act on the real item.
        if (original->Count() > 0) {
            copy->SetSubMenuImages(original->EffectiveImages());
            MirrorItems(original, copy, owner);
        } else {
            copy->OnClick = [original](TObject*) { original->Click(); };
        }
        to->Add(copy);
    }
}

} // namespace

TPopupMenu* TToolBar::OverflowMenu()
{
    if (!overflowMenu_) {
        // Made once and owned by the bar; its items are rebuilt from overflow_ on every call, so
        // they match the last layout.
        overflowMenu_ = new TPopupMenu(this);
        overflowMenu_->SetName(Name() + u"Overflow");
    }
    overflowMenu_->SetImages(images_);
    overflowMenu_->Items()->Clear();
    for (TToolButton* b : overflow_) {
        auto* item = new TMenuItem(overflowMenu_);
        item->SetName(b->Name());
        // A button with no caption shows its hint in the menu.
        item->SetCaption(b->Caption().empty() ? b->Hint() : b->Caption());
        item->SetImageIndex(b->ImageIndex());
        item->SetEnabled(b->Enabled());
        item->SetChecked(b->Style() == TToolButtonStyle::tbsCheck && b->Down());
        TPopupMenu* dropdown = b->Style() == TToolButtonStyle::tbsDropDown ? b->DropdownMenu() : nullptr;
        if (dropdown) {
            // The button itself first, then its menu, as a sub-menu.
            if (dropdown->OnPopup)
                dropdown->OnPopup(dropdown);
            auto* self = new TMenuItem(overflowMenu_);
            self->SetName(b->Name() + u"Button");
            self->SetCaption(item->Caption());
            self->SetImageIndex(b->ImageIndex());
            // The first sub-item clicks the button itself, as a click beside its arrow would.
            self->OnClick = [b](TObject*) { b->Click(); };
            item->Add(self);
            auto* line = new TMenuItem(overflowMenu_);
            line->SetCaption(u"-");
            item->Add(line);
            item->SetSubMenuImages(dropdown->Images());
            MirrorItems(dropdown->Items(), item, overflowMenu_);
        } else {
            item->OnClick = [b](TObject*) { b->Click(); };
        }
        overflowMenu_->Items()->Add(item);
    }
    return overflowMenu_;
}

void TToolBar::ShowOverflowMenu()
{
    TPopupMenu* menu = OverflowMenu();
    // The menu opens below the chevron's left edge, or at the bar's right end when there is no
    // chevron.
    const int x = chevron_ ? chevron_->x() : Width();
    const int h = chevron_ ? chevron_->height() : Height();
    const TPoint p = ClientToScreen(TPoint{x, h});
    menu->SetPopupComponent(this);
    menu->Popup(p.X, p.Y);
}

void TToolBar::Paint()
{
    TCanvas* c = Canvas();
    // clDefault paints the button face colour.
    c->Brush().SetColor(Color() == clDefault ? clBtnFace : Color());
    c->FillRect(Rect(0, 0, Width(), Height()));
    if (bottomLine_) {
        // An optional thin line along the bottom edge, separating the bar from what lies below it.
        c->Pen().SetColor(RGB(0xDD, 0xDF, 0xE3));
        c->MoveTo(0, Height() - 1);
        c->LineTo(Width(), Height() - 1);
    }
    TWinControl::Paint();
}

void TToolBar::SetBottomLine(bool value)
{
    bottomLine_ = value;
    Invalidate();
}

// ---- TStatusBar ----------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner, new detail::ControlImpl(new QWidget))
{
    Impl().paints = true;
    Impl().paintsOnly = true;
    // The status bar reports clicks when the mouse button is released.
    Impl().clicksOnMouseUp = true;
    SetTabStop(false);
    SetAlign(TAlign::alBottom);
    PlaceBounds(0, 0, 200, 23);
}

// at() throws std::out_of_range for an index outside the panels.
TStatusPanel& TStatusBar::Panel(int index) { return panels_.at(static_cast<size_t>(index)); }

int TStatusBar::AddPanel(const TStatusPanel& panel)
{
    panels_.push_back(panel);
    Invalidate();
    return PanelCount() - 1;
}

void TStatusBar::ClearPanels()
{
    panels_.clear();
    Invalidate();
}

void TStatusBar::SetPanelText(int index, const std::u16string& text)
{
    Panel(index).Text = text;
    Invalidate();
}

void TStatusBar::SetPanelWidth(int index, int width)
{
    // A negative width becomes 0.
    Panel(index).Width = std::max(width, 0);
    Invalidate();
}

void TStatusBar::SetSimplePanel(bool value)
{
    simplePanel_ = value;
    Invalidate();
}

void TStatusBar::SetSimpleText(const std::u16string& text)
{
    simpleText_ = text;
    Invalidate();
}

void TStatusBar::SetSizeGrip(bool value)
{
    sizeGrip_ = value;
    Invalidate();
}

TRect TStatusBar::PanelRect(int index) const
{
    int left = 0;
    // Panels lie side by side from x 0 in list order; the last reaches to the end of the bar, less
    // 14 pixels for the size grip. Widths 100 and 80 on a 300-pixel bar with a grip give 0..100
    // and 100..286.
    for (int i = 0; i < index && i < PanelCount(); ++i)
        left += panels_[static_cast<size_t>(i)].Width;
    int right = left + (index < PanelCount() ? panels_[static_cast<size_t>(index)].Width : 0);
    // The last panel reaches to the end of the bar.
    if (index == PanelCount() - 1)
        right = std::max(right, Width() - (sizeGrip_ ? 14 : 0));
    // The panels start at y 2, below the line that Paint draws at y 0.
    return Rect(left, 2, right, Height());
}

void TStatusBar::Paint()
{
    TCanvas* c = Canvas();
    c->Brush().SetStyle(TBrushStyle::bsSolid);
    c->Brush().SetColor(Color() == clDefault ? clBtnFace : Color());
    c->FillRect(Rect(0, 0, Width(), Height()));
    c->Pen().SetColor(RGB(0xD5, 0xD8, 0xDC));
    c->MoveTo(0, 0);
    c->LineTo(Width(), 0);
    auto textAt = [&](const TRect& r, const std::u16string& text, TAlignment alignment) {
        // The text is inset 4 pixels on each side, kept to one line, centred vertically and cut
        // with an ellipsis; "&" is shown as typed, and the brush is clear so the background shows
        // through.
        TRect t = Rect(r.Left + 4, r.Top, r.Right - 4, r.Bottom);
        const uint32_t h = alignment == TAlignment::taCenter        ? DT_CENTER
                           : alignment == TAlignment::taRightJustify ? DT_RIGHT
                                                                     : DT_LEFT;
        c->Brush().SetStyle(TBrushStyle::bsClear);
        c->DrawText(text, t, h | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        c->Brush().SetStyle(TBrushStyle::bsSolid);
    };
    // The simple panel replaces every panel and its dividers with one text on the whole bar.
    if (simplePanel_) {
        textAt(Rect(0, 2, Width(), Height()), simpleText_, TAlignment::taLeftJustify);
        return;
    }
    for (int i = 0; i < PanelCount(); ++i) {
        const TRect r = PanelRect(i);
        const TStatusPanel& p = panels_[static_cast<size_t>(i)];
        // An owner-drawn panel gets the bar's font, a button-face brush and a clip to its
        // rectangle, reset afterwards; without OnDrawPanel its text is drawn.
        if (p.Style == TStatusPanelStyle::psOwnerDraw && OnDrawPanel) {
            c->Font().Assign(Font());
            c->Brush().SetColor(clBtnFace);
            c->SetClipRect(r);
            OnDrawPanel(this, i, r);
            c->ResetClipRect();
        } else {
            textAt(r, p.Text, p.Alignment);
        }
        // A divider at the right edge of every panel but the last.
        if (i < PanelCount() - 1) {
            c->Pen().SetColor(RGB(0xD5, 0xD8, 0xDC));
            c->MoveTo(r.Right - 1, r.Top + 3);
            c->LineTo(r.Right - 1, r.Bottom - 3);
        }
    }
}

} // namespace vcl
