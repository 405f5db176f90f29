/*
 * Puts the process-wide TPrinter onto a QPrinter and a QPainter, or, in test mode without an
 * output file, onto in-memory QImage pages. BeginDoc picks the device, opens the painter on it and
 * binds the TCanvas to that painter and device. NewPage moves to the next page. EndDoc or Abort
 * closes the painter and unbinds the canvas. The QPrinter is created on first use and kept, so its
 * settings carry over from one document to the next. The test pages stay in Impl::pages after
 * EndDoc, so the hooks at the end can read them until the next BeginDoc clears them.
 */
#include "platform/vcl/Printers.h"
#include "platform/vcl/detail/Bridge.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace vcl {

namespace {
// The pictures of test mode: A4 at 150 dots per inch.
constexpr int kTestDpi = 150;
constexpr int kTestPageWidth = 1240;
constexpr int kTestPageHeight = 1754;

// Landscape swaps the two sides. The dots per meter come out as 150 / 0.0254 ≈ 5905.5, rounded to
// 5906, so the picture reports the same resolution as kTestDpi.
QImage NewTestPage(TPrinterOrientation orientation)
{
    const bool landscape = orientation == TPrinterOrientation::poLandscape;
    QImage page(landscape ? kTestPageHeight : kTestPageWidth, landscape ? kTestPageWidth : kTestPageHeight,
                QImage::Format_RGB32);
    page.fill(Qt::white);
    const int dpm = static_cast<int>(kTestDpi / 0.0254 + 0.5);
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    return page;
}
} // namespace

// The toolkit side of TPrinter. Outside a document, painter is null.
struct TPrinter::Impl {
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    std::vector<QImage> pages; // test mode without an output file
    bool toImages = false;

    // Creates the QPrinter on first use. A page-size query made before any document therefore
    // creates it too.
    QPrinter& Device()
    {
        if (!printer)
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        return *printer;
    }
};

namespace detail {
// Gives other parts of the layer the same QPrinter that the process-wide printer prints with.
QPrinter& SharedQPrinter() { return Printer()->Parts().Device(); }
} // namespace detail

TPrinter::TPrinter() : impl_(std::make_unique<Impl>()) {}

TPrinter::~TPrinter()
{
    // Ends a page still being painted, and clears the canvas's pointers to the painter and device
    // that impl_ owns.
    if (impl_->painter && impl_->painter->isActive())
        impl_->painter->end();
    canvas_.Impl().painter = nullptr;
    canvas_.Impl().device = nullptr;
}

std::vector<std::u16string> TPrinter::Printers() const
{
    std::vector<std::u16string> out;
    // Asks the toolkit on each call, so the list follows the printers the system has now.
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        out.push_back(detail::U(info.printerName()));
    return out;
}

void TPrinter::SetPrinterIndex(int index)
{
    const int count = static_cast<int>(Printers().size());
    // Any index outside the current list becomes -1, the default printer. For example, with 2
    // printers, index 2 gives -1.
    printerIndex_ = index >= 0 && index < count ? index : -1;
}

bool TPrinter::BeginDoc()
{
    // A second BeginDoc during a document fails and leaves that document as it is.
    if (printing_)
        return false;
    aborted_ = false;
    pageNumber_ = 1;
    impl_->pages.clear();
    // Decided once per document. PageWidth, PageHeight and Resolution test the same condition on
    // each call.
    impl_->toImages = detail::InTestMode() && outputFile_.empty();
    impl_->painter = std::make_unique<QPainter>();
    QPaintDevice* device = nullptr;
    if (impl_->toImages) {
        impl_->pages.push_back(NewTestPage(orientation_));
        device = &impl_->pages.back();
    } else {
        QPrinter& p = impl_->Device();
        p.setDocName(detail::Q(title_));
        p.setCopyCount(copies_);
        p.setPageOrientation(orientation_ == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                              : QPageLayout::Portrait);
        if (!outputFile_.empty()) {
            // The PDF's device units are fixed at 300 per inch, and this is set before the painter
            // begins.
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setResolution(300);
            p.setOutputFileName(detail::Q(outputFile_));
        } else {
            const std::vector<std::u16string> printers = Printers();
            // Tested only while the QPrinter's output format is the native one.
            if (printers.empty() && p.outputFormat() == QPrinter::NativeFormat) {
                // No printer on this system and no file chosen: nothing can be printed.
                aborted_ = true;
                impl_->painter.reset();
                return false;
            }
            // An index that no longer fits the current list leaves the printer's name as it was.
            if (printerIndex_ >= 0 && printerIndex_ < static_cast<int>(printers.size()))
                p.setPrinterName(detail::Q(printers[static_cast<size_t>(printerIndex_)]));
        }
        device = &p;
    }
    // On failure Aborted is true, Printing stays false, and the canvas stays unbound.
    if (!impl_->painter->begin(device)) {
        aborted_ = true;
        impl_->painter.reset();
        return false;
    }
    // Clears any clip left from an earlier document before the canvas draws on the new device.
    canvas_.ResetClipRect();
    canvas_.Impl().painter = impl_->painter.get();
    canvas_.Impl().device = device;
    canvas_.Impl().page = pageNumber_;
    printing_ = true;
    return true;
}

void TPrinter::NewPage()
{
    if (!printing_ || !impl_->painter)
        return;
    if (impl_->toImages) {
        // The painter ends on the old picture before push_back, which may move the vector's
        // pictures. The canvas then gets the new last picture as its device.
        impl_->painter->end();
        impl_->pages.push_back(NewTestPage(orientation_));
        impl_->painter->begin(&impl_->pages.back());
        canvas_.Impl().device = &impl_->pages.back();
    } else {
        impl_->Device().newPage();
    }
    ++pageNumber_;
    canvas_.Impl().page = pageNumber_;
    // Marks the page break in the canvas's recorded operations.
    TCanvasOp op;
    op.kind = TCanvasOp::Kind::NewPage;
    canvas_.RecordOp(op);
}

bool TPrinter::EndDoc()
{
    if (!printing_)
        return false;
    bool ok = !aborted_;
    if (impl_->painter && impl_->painter->isActive())
        ok = impl_->painter->end() && ok;
    impl_->painter.reset();
    canvas_.Impl().painter = nullptr;
    canvas_.Impl().device = nullptr;
    // Page 0 marks that no document is open. The clip is reset so the next document starts without
    // one.
    canvas_.Impl().page = 0;
    canvas_.ResetClipRect();
    printing_ = false;
    return ok;
}

void TPrinter::Abort()
{
    if (!printing_)
        return;
    aborted_ = true;
    // Cancels the spooler job on a real printer. EndDoc then returns false, and Aborted stays true
    // until the next BeginDoc.
    if (!impl_->toImages && impl_->printer)
        impl_->printer->abort();
    EndDoc();
}

int TPrinter::PageWidth() const
{
    // Test pictures report their own size whether or not a document is open. Otherwise the size is
    // the printable rectangle of the page layout at the printer's resolution.
    if (detail::InTestMode() && outputFile_.empty())
        return orientation_ == TPrinterOrientation::poLandscape ? kTestPageHeight : kTestPageWidth;
    QPrinter& p = impl_->Device();
    return p.pageLayout().paintRectPixels(p.resolution()).width();
}

int TPrinter::PageHeight() const
{
    if (detail::InTestMode() && outputFile_.empty())
        return orientation_ == TPrinterOrientation::poLandscape ? kTestPageWidth : kTestPageHeight;
    QPrinter& p = impl_->Device();
    return p.pageLayout().paintRectPixels(p.resolution()).height();
}

int TPrinter::Resolution() const
{
    if (detail::InTestMode() && outputFile_.empty())
        return kTestDpi;
    return impl_->Device().resolution();
}

TPrinter* Printer()
{
    // A function-local static, created on the first call and shared by every caller.
    static TPrinter printer;
    return &printer;
}

namespace hooks {

// 0 after a document printed to a file or a printer, because BeginDoc clears the pages.
int PrintedPageCount() { return static_cast<int>(Printer()->Parts().pages.size()); }

bool SavePrintedPage(int index, const std::u16string& path)
{
    auto& pages = Printer()->Parts().pages;
    // Refused while a document is open, since the last page is still being painted.
    if (index < 0 || index >= static_cast<int>(pages.size()) || Printer()->Printing())
        return false;
    return pages[static_cast<size_t>(index)].save(detail::Q(path), "PNG");
}

// clNone for a page index or a point outside the pictures, and during a document.
TColor PrintedPixel(int index, int x, int y)
{
    auto& pages = Printer()->Parts().pages;
    if (index < 0 || index >= static_cast<int>(pages.size()) || Printer()->Printing())
        return clNone;
    const QImage& page = pages[static_cast<size_t>(index)];
    if (!page.valid(x, y))
        return clNone;
    const QColor c = page.pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace hooks

} // namespace vcl
