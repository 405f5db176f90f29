/*
 * Shows message boxes, file and folder pickers and the print dialog, and hands the user's choice
 * back to the caller. Each entry first checks test mode and, if set, takes a queued answer without
 * making any widget. Otherwise it builds a toolkit dialog from the component's fields, runs it
 * modally, and writes the choice back into those fields. Filter strings of the form
 * "name|patterns|..." are turned into toolkit name filters by NameFilters, for both the real
 * dialog and the test answer.
 */
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/detail/Bridge.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <filesystem>

namespace vcl {

using detail::Q;
using detail::U;

namespace {

// One row per offered button: its flag in the caller's button set, the toolkit button that shows
// it, and the modal result returned when it is pressed.
struct ButtonMap {
    TMsgDlgButtons button;
    QMessageBox::StandardButton qt;
    int result;
};
// Order matters: the result loop in ShowMessageBox returns the first row whose flag was offered
// and whose toolkit button matches the one pressed.
const ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},          {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},             {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrHelp},       {mbClose, QMessageBox::Close, mrClose},
};

// "Kelbo Finance database (*.kbf)|*.kbf|All files (*.*)|*.*" -> name filters. A name
// that already ends with its patterns in brackets is shown as it stands ("CSV files
// (*.csv)", not "CSV files (*.csv) (*.csv)"); any other name gets them appended.
QStringList NameFilters(const std::u16string& filter)
{
    // Parts go in pairs of name and patterns; with an odd count the last name has no patterns and
    // the loop condition drops it.
    QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Toolkit name filters separate patterns with spaces, so "*.txt;*.log" becomes "*.txt
        // *.log".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        const QString name = parts[i].trimmed();
        const qsizetype open = name.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && name.endsWith(QLatin1Char(')'))) {
            // This takes the text between the last '(' and the closing ')', without either
            // bracket; for "CSV files (*.csv)" that is "*.csv".
            QString named = name.mid(open + 1, name.size() - open - 2);
            named.replace(QLatin1Char(';'), QLatin1Char(' '));
            if (named.simplified() == patterns) {
                // The bracket is rebuilt from the normalized patterns, so "Text (*.txt;*.log)"
                // paired with "*.txt;*.log" becomes "Text (*.txt *.log)".
                out << name.left(open) + QLatin1Char('(') + patterns + QLatin1Char(')');
                continue;
            }
        }
        out << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

// Appends ext only when the path has none: "report" with "kbf" gives "report.kbf", while
// "report.csv" stays as it is; an empty path or ext is returned unchanged.
std::u16string WithDefaultExt(const std::u16string& path, const std::u16string& ext)
{
    if (path.empty() || ext.empty())
        return path;
    if (std::filesystem::path(path).has_extension())
        return path;
    return path + u"." + ext;
}

} // namespace

namespace detail {

int ShowMessageBox(const std::u16string& caption, const std::u16string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   TMsgDlgButtons defaultButton)
{
    // With no buttons asked for, the box offers OK alone.
    if (buttons == 0)
        buttons = mbOK;
    // A default that is not among the offered buttons is dropped, so no button is made default.
    if (!(defaultButton & buttons))
        defaultButton = 0;
    if (InTestMode())
        return TakeMessageAnswer(caption, text, buttons, defaultButton);
    // Over the form the program made active (a window it brought to the front comes
    // first, before the window system has given it the focus), else over the active
    // window.
    QWidget* parent = QApplication::activeWindow();
    if (TForm* active = Screen->ActiveForm(); active && active->Impl().widget->isVisible())
        parent = active->Impl().widget;
    QMessageBox box(parent);
    box.setWindowTitle(WindowTitleOf(caption));
    box.setText(Q(text));
    switch (type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons qtButtons;
    for (const auto& b : kButtons)
        if (buttons & b.button)
            qtButtons |= b.qt;
    box.setStandardButtons(qtButtons);
    for (const auto& b : kButtons)
        if (defaultButton == b.button)
            box.setDefaultButton(b.qt);
    // exec returns the toolkit button that was pressed.
    const int chosen = box.exec();
    for (const auto& b : kButtons)
        if ((buttons & b.button) && chosen == b.qt)
            return b.result;
    // If no offered row matched, for example the box was closed without a button, the answer is
    // Cancel if offered, else No, else OK.
    return (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrOk;
}

} // namespace detail

int MessageDlg(const std::u16string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return detail::ShowMessageBox(Application->Title(), text, type, buttons);
}

int MessageDlg(const std::u16string& text, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgButtons defaultButton)
{
    return detail::ShowMessageBox(Application->Title(), text, type, buttons, defaultButton);
}

void ShowMessage(const std::u16string& text) { MessageDlg(text, TMsgDlgType::mtCustom, mbOK); }

// ---- file dialogs --------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

// saving_ makes the inherited Execute run a save dialog instead of an open dialog.
TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner) { saving_ = true; }

namespace {

// Runs a file dialog of the toolkit; `extra` may add controls to it.
bool RunFileDialog(TOpenDialog& d, bool saving, const std::function<void(QFileDialog&)>& extra,
                   const std::function<void(QFileDialog&)>& after)
{
    // The toolkit's own dialog is used instead of the native one, so `extra` can add widgets to
    // its layout.
    QFileDialog dialog(QApplication::activeWindow(), Q(d.Title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (saving)
        dialog.setFileMode(QFileDialog::AnyFile);
    else
        dialog.setFileMode((d.Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Without ofOverwritePrompt, a save dialog accepts an existing file without asking.
    if (saving && !(d.Options & ofOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = NameFilters(d.Filter);
    dialog.setNameFilters(filters);
    // FilterIndex is 1-based; a value out of range leaves the dialog's first filter selected.
    if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[d.FilterIndex - 1]);
    if (!d.InitialDir.empty())
        dialog.setDirectory(Q(d.InitialDir));
    if (!d.FileName.empty())
        dialog.selectFile(Q(d.FileName));
    if (!d.DefaultExt.empty())
        dialog.setDefaultSuffix(Q(d.DefaultExt));
    if (extra)
        extra(dialog);
    // On cancel, Files, FileName and FilterIndex keep their earlier values.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    d.Files.clear();
    for (const QString& f : dialog.selectedFiles())
        d.Files.push_back(U(f));
    d.FileName = d.Files.front();
    // indexOf gives -1 when the chosen filter is not in the list, which becomes 0 and is then
    // raised to 1.
    d.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (d.FilterIndex < 1)
        d.FilterIndex = 1;
    // `after` runs only on acceptance and while the dialog still exists, so widgets added by
    // `extra` can still be read.
    if (after)
        after(dialog);
    return true;
}

// Records the filter names the real dialog would show, then takes the queued answer for this
// title. A filterIndex of 0 or less keeps the current FilterIndex, a negative encodingIndex keeps
// the caller's value, and the default extension is added as in WithDefaultExt.
bool AnswerFromHook(TOpenDialog& d, int* encodingIndex)
{
    std::vector<std::u16string> types;
    for (const QString& type : NameFilters(d.Filter))
        types.push_back(U(type));
    detail::RecordFileTypes(std::move(types));
    const detail::FileAnswer a = detail::TakeFileAnswer(d.Title);
    if (a.cancel)
        return false;
    if (a.filterIndex > 0)
        d.FilterIndex = a.filterIndex;
    d.FileName = WithDefaultExt(a.path, d.DefaultExt);
    d.Files = {d.FileName};
    if (encodingIndex && a.encodingIndex >= 0)
        *encodingIndex = a.encodingIndex;
    return true;
}

} // namespace

bool TOpenDialog::Execute()
{
    if (detail::InTestMode())
        return AnswerFromHook(*this, nullptr);
    return RunFileDialog(*this, saving_, nullptr, nullptr);
}

TSaveTextFileDialog::TSaveTextFileDialog(TComponent* owner) : TSaveDialog(owner) {}

bool TSaveTextFileDialog::Execute()
{
    if (detail::InTestMode())
        return AnswerFromHook(*this, &EncodingIndex);
    // Shared by reference between both callbacks; it stays null when the layout is not a grid, and
    // then EncodingIndex is left as it was.
    QComboBox* encodings = nullptr;
    return RunFileDialog(
        *this, true,
        [&](QFileDialog& dialog) {
            // The encoding choice goes under the file type row of the dialog.
            if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
                encodings = new QComboBox(&dialog);
                for (const auto& e : Encodings)
                    encodings->addItem(Q(e));
                encodings->setCurrentIndex(EncodingIndex);
                // rowCount is one past the last row, so the label and combo box go on a new row
                // below the existing ones.
                const int row = grid->rowCount();
                grid->addWidget(new QLabel(QStringLiteral("Encoding:"), &dialog), row, 0);
                grid->addWidget(encodings, row, 1);
            }
        },
        [&](QFileDialog&) {
            if (encodings)
                EncodingIndex = encodings->currentIndex();
        });
}

// folder is both the starting directory and the result; an empty result is treated as cancel and
// leaves folder unchanged.
bool SelectDirectory(const std::u16string& title, std::u16string& folder)
{
    if (detail::InTestMode()) {
        const detail::FileAnswer a = detail::TakeFolderAnswer(title);
        if (a.cancel)
            return false;
        folder = a.path;
        return true;
    }
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(title), Q(folder),
                                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return false;
    folder = U(chosen);
    return true;
}

TPrintDialog::TPrintDialog(TComponent* owner) : TComponent(owner) {}

bool TPrintDialog::Execute()
{
    if (detail::InTestMode()) {
        const detail::PrintAnswer answer = detail::TakePrintAnswer(u"Print");
        // A test answer that picks Selection when poSelection was not set is treated as a hook
        // failure.
        if (answer.selection && !(Options & poSelection))
            detail::HookFailure("the print dialog offers no Selection choice");
        if (!answer.print)
            return false;
        PrintRange = answer.selection ? TPrintRange::prSelection : TPrintRange::prAllPages;
        return true;
    }
    // The dialog edits the printer returned by SharedQPrinter, so the choices made here stay on
    // that object after the dialog closes.
    QPrinter& printer = detail::SharedQPrinter();
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, (Options & poSelection) != 0);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, (Options & poPageNums) != 0);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, !(Options & poDisablePrintToFile));
    // The dialog opens with the range held in PrintRange, and the range chosen is read back from
    // the printer below.
    printer.setPrintRange(PrintRange == TPrintRange::prSelection ? QPrinter::Selection
                          : PrintRange == TPrintRange::prPageNums ? QPrinter::PageRange
                                                                  : QPrinter::AllPages);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Copies = printer.copyCount();
    switch (printer.printRange()) {
    case QPrinter::Selection: PrintRange = TPrintRange::prSelection; break;
    case QPrinter::PageRange:
        PrintRange = TPrintRange::prPageNums;
        // FromPage and ToPage are updated only when a page range was chosen.
        FromPage = printer.fromPage();
        ToPage = printer.toPage();
        break;
    default: PrintRange = TPrintRange::prAllPages; break;
    }
    return true;
}

} // namespace vcl
