/*
 * Joins the graph component to a Qt widget whose stacked layout shows one page at a time: the
 * drawing area, an empty page, or a notice in place of the OpenGL view or the browser. The
 * component's hooks create and delete the notice pages, and ShowPage() picks the visible one from
 * the current state. The area widget only borrows the component's area, so it must be bound again
 * when that is replaced and released before it is destroyed. Printing scales a finished picture
 * onto the page.
 */
#include "graphics/qt/KKivrelGraphWidget.h"

#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStackedLayout>

#include <stdexcept>

#include "graphics/qt/KGraphAreaWidget.h"
#include "platform/KFpuGuard.h"
#include "platform/qt/KQtCanvas.h"

namespace kv {

namespace {

TPrinterFactory& PrinterFactory()
{
    static TPrinterFactory f;
    return f;
}

std::unique_ptr<QPrinter> DefaultPrinter()
{
    // Without a default printer this throws; PrintImage() passes the error on to its caller.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) throw std::runtime_error("No printer is installed");
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

QLabel* Notice(QWidget* parent, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::darkGray);
    l->setPalette(p);
    return l;
}

} // namespace

TFontSpec FontSpecOf(const QFont& font)
{
    TFontSpec f;
    const QFontInfo info(font);
    f.Name = font.family().toStdString();
    // A negative height gives the size of the characters rather than of the line cell, as in
    // Windows fonts: 13 pixels become -13. The lower bound of 1 keeps it from being 0.
    f.Height = -std::max(1, info.pixelSize());
    f.Style = static_cast<std::uint8_t>((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                                        (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0));
    return f;
}

void SetGraphPrinterFactory(TPrinterFactory factory) { PrinterFactory() = std::move(factory); }

void PaintPrintedGraph(QPainter& painter, int width, int height, const QImage* image, TPixelFormat format)
{
    TFpuGuard guard;
    // The dot in the corner is drawn before the test for an image, so a page without a picture
    // still carries a mark.
    painter.fillRect(QRect(0, 0, 1, 1), Qt::black);
    if (!image) return;
    const TRect t = PrintTargetRect(width, height);
    // For one bit per pixel each colour goes to black or white by a threshold, without a dither
    // pattern that would break up thin lines.
    const QImage src = format == TPixelFormat::pf1bit
                           ? image->convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::AvoidDither)
                           : *image;
    painter.drawImage(QRect(t.Left, t.Top, t.Right - t.Left, t.Bottom - t.Top), src);
}

TKivrelGraphWidget::TKivrelGraphWidget(QWidget* parent) : QWidget(parent), TKivrelGraph(QtImageFactory())
{
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setStackingMode(QStackedLayout::StackOne);
    areaWidget_ = new TGraphAreaWidget(this);
    areaWidget_->setObjectName(QStringLiteral("GraphArea"));
    stack_->addWidget(areaWidget_);
    emptyPage_ = new QWidget(this);
    stack_->addWidget(emptyPage_);
    setFocusPolicy(Qt::TabFocus);
    resize(150, 100);
    // The component gets the widget's font before its area is bound to the screen.
    SetFont(FontSpecOf(font()));
    areaWidget_->Bind(&GraphArea());
    ShowPage();
}

TKivrelGraphWidget::~TKivrelGraphWidget()
{
    // The area goes with the component's base: the widget lets go of it
    // first.
    areaWidget_->Bind(nullptr);
}

void TKivrelGraphWidget::SetPopupMenu(QMenu* menu)
{
    popup_ = menu;
    areaWidget_->SetPopupMenu(menu);
}

TKivrelGraphWidget* TKivrelGraphWidget::CloneGraph(QWidget* owner) const
{
    auto* w = new TKivrelGraphWidget(owner);
    // A font of its own is copied; otherwise the clone keeps the one it inherits from its new
    // owner.
    if (!ParentFont) w->setFont(font());
    CloneInto(*w);
    return w;
}

QWidget* TKivrelGraphWidget::CurrentPage() const { return stack_->currentWidget(); }
QWidget* TKivrelGraphWidget::OpenGlPage() const { return glPage_; }
QWidget* TKivrelGraphWidget::BrowserPage() const { return browserPage_; }

void TKivrelGraphWidget::RepaintWindow()
{
    // repaint() paints at once instead of queuing. The area is a child widget, so it is asked
    // separately, and only while it is the page shown.
    if (!isVisible()) return;
    repaint();
    if (CurrentPage() == areaWidget_) areaWidget_->repaint();
}

void TKivrelGraphWidget::ShowPage()
{
    QWidget* page = areaWidget_;
    // An installed handler is told the mode on each call, and the browser and empty pages are then
    // not considered; only the OpenGL page can replace the area.
    if (ModeHandler) {
        ModeHandler(GetGrMode());
        if (GlShown() && glPage_) page = glPage_;
    } else if (GetGrMode() == TGrMode::MediaMode) {
        page = browserPage_ ? static_cast<QWidget*>(browserPage_) : emptyPage_;
    } else if (GlShown() && glPage_) {
        page = glPage_;
    }
    stack_->setCurrentWidget(page);
}

std::unique_ptr<TOpenGlView> TKivrelGraphWidget::MakeOpenGlView()
{
    // The notice is made once and kept for later views. It is added to the stack but not selected
    // here; that is left to ShowPage().
    if (!glPage_) {
        glPage_ = Notice(this, "The OpenGL view of surfaces is not available in this build.");
        glPage_->setObjectName(QStringLiteral("OpenGlFrame"));
        stack_->addWidget(glPage_);
    }
    return TKivrelGraph::MakeOpenGlView();
}

void TKivrelGraphWidget::OpenGlViewFreed()
{
    if (!glPage_) return;
    stack_->removeWidget(glPage_);
    delete glPage_;
    // Cleared before ShowPage(), which would otherwise still find the deleted page.
    glPage_ = nullptr;
    ShowPage();
}

void TKivrelGraphWidget::BrowserChanged()
{
    // Keeps the page in step with HasBrowser(): it is created when a browser appears and deleted
    // when it goes, and a call without a change only selects the page again.
    if (HasBrowser() && !browserPage_) {
        browserPage_ = Notice(this, "The web browser is not available in this build.");
        browserPage_->setObjectName(QStringLiteral("Browser"));
        stack_->addWidget(browserPage_);
    } else if (!HasBrowser() && browserPage_) {
        stack_->removeWidget(browserPage_);
        delete browserPage_;
        browserPage_ = nullptr;
    }
    ShowPage();
}

void TKivrelGraphWidget::PrintImage(KImage* image, TPixelFormat format)
{
    // An installed factory replaces the default printer entirely; if it returns null, that counts
    // as no printer.
    std::unique_ptr<QPrinter> printer = PrinterFactory() ? PrinterFactory()() : DefaultPrinter();
    if (!printer) throw std::runtime_error("No printer is installed");
    QImage picture;
    if (image) {
        if (auto* q = dynamic_cast<KQtImage*>(image)) {
            picture = q->Image();
        } else {
            picture = QImage(image->Width(), image->Height(), QImage::Format_RGB32);
            // An image that is not Qt's own is copied pixel by pixel through the general
            // interface.
            for (int y = 0; y < image->Height(); ++y)
                for (int x = 0; x < image->Width(); ++x) picture.setPixel(x, y, QtRgb(image->Pixel(x, y)));
        }
    }
    TFpuGuard guard;
    QPainter painter;
    if (!painter.begin(printer.get())) throw std::runtime_error("The printer could not be started");
    // Without an image a null pointer is passed, not the empty picture, so that only the corner
    // dot is printed.
    PaintPrintedGraph(painter, printer->width(), printer->height(), image ? &picture : nullptr, format);
    painter.end();
}

void TKivrelGraphWidget::AreaReplaced()
{
    // The new area knows nothing of the widget, so the binding and the chosen popup menu are both
    // given again; a null popup_ means the area's own menu.
    areaWidget_->Bind(&GraphArea());
    areaWidget_->SetPopupMenu(popup_);
}

void TKivrelGraphWidget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::FontChange) return;
    try {
        // The component's font follows the widget's even while hidden; only the redraw waits for a
        // visible widget.
        SetFont(FontSpecOf(font()));
        if (isVisible()) Redraw();
    } catch (...) {
        // Drawing failures of the redraw reach the user through the area's
        // next paint; none leaves the event handler.
    }
}

} // namespace kv
