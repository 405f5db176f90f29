#pragma once
// The process-wide printer: a document of pages drawn on the printer's canvas in device
// units. It prints to one of the system's printers, or into a PDF file when an output
// file is set. In test mode without an output file the pages are drawn into pictures
// in memory (A4 at 150 dots per inch), which the test hooks can save; nothing reaches
// a printer.
#include "platform/vcl/Graphics.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

enum class TPrinterOrientation { poPortrait, poLandscape };

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The system's printers; empty where there are none.
    std::vector<std::u16string> Printers() const;
    // The printer used (an index into Printers); -1: the system's default printer.
    int PrinterIndex() const { return printerIndex_; }
    void SetPrinterIndex(int index);
    // A PDF file to print into instead of a printer; empty: the printer.
    const std::u16string& OutputFile() const { return outputFile_; }
    void SetOutputFile(const std::u16string& path) { outputFile_ = path; }
    TPrinterOrientation Orientation() const { return orientation_; }
    void SetOrientation(TPrinterOrientation orientation) { orientation_ = orientation; }
    int Copies() const { return copies_; }
    void SetCopies(int copies) { copies_ = copies < 1 ? 1 : copies; }

    // The title of the print job (the document's name in the spooler and the PDF).
    const std::u16string& Title() const { return title_; }
    void SetTitle(const std::u16string& title) { title_ = title; }

    // Starts a document on page 1; false (and Aborted) when the printer or file cannot
    // be opened. Drawing outside a document does nothing.
    bool BeginDoc();
    void NewPage();
    // Ends the document; false when it failed or was aborted.
    bool EndDoc();
    void Abort();
    bool Printing() const { return printing_; }
    bool Aborted() const { return aborted_; }
    int PageNumber() const { return pageNumber_; }

    // The printable area of a page in device units, and the units per inch.
    int PageWidth() const;
    int PageHeight() const;
    int Resolution() const;
    TCanvas& Canvas() { return canvas_; }

    struct Impl;
    Impl& Parts() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    TCanvas canvas_;
    std::u16string title_;
    std::u16string outputFile_;
    int printerIndex_ = -1;
    TPrinterOrientation orientation_ = TPrinterOrientation::poPortrait;
    int copies_ = 1;
    bool printing_ = false;
    bool aborted_ = false;
    int pageNumber_ = 0;
};

// The process-wide printer.
TPrinter* Printer();

} // namespace vcl
