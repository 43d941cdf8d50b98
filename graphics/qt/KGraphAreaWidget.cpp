/*
 * Puts a graph area on the screen as a Qt widget and turns Qt's events into calls on that area.
 * Mouse events go in as pixel positions with button and shift state; the area calls back through
 * Show, RubberBandChanged and MessageQueued, which lead to a repaint or a delayed message.
 * Painting lets the area bring its picture up to date, takes a copy through Frame and draws that.
 * Bind connects the two sides and must come before anything but an empty background can appear.
 * The area is held by plain pointer and has to outlive the binding.
 */
#include "graphics/qt/KGraphAreaWidget.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <exception>

#include "platform/KDialogs.h"
#include "platform/KFpuGuard.h"
#include "platform/KPlatform.h"
#include "platform/qt/KQtCanvas.h"

namespace kv {

// Sizes below 1 are raised to 1, so 0 x 50 gives a 1 x 50 picture.
TImageFactory QtImageFactory()
{
    return [](int w, int h) { return std::make_unique<KQtImage>(std::max(1, w), std::max(1, h)); };
}

namespace {

TMouseButton ButtonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    // Extra buttons also count as the left one.
    default: return TMouseButton::mbLeft;
    }
}

// Qt leaves the released button out of buttons(), so a left release arrives without ssLeft.
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// The whole pixel position of a mouse event (the area takes pixels; world
// coordinates come from them in 80-bit arithmetic).
QPoint PixelOf(const QMouseEvent* e) { return e->position().toPoint(); }

QImage ImageOf(KImage* image)
{
    // The fallback below works through Pixel alone, one call per pixel, so it is much slower.
    if (auto* q = dynamic_cast<KQtImage*>(image)) return q->Image();
    // A picture of another kind: through its pixels.
    QImage out(image->Width(), image->Height(), QImage::Format_RGB32);
    for (int y = 0; y < image->Height(); ++y)
        for (int x = 0; x < image->Width(); ++x) out.setPixel(x, y, QtRgb(image->Pixel(x, y)));
    return out;
}

// Inverts the pixels of a rectangle's outline (drawing it twice restores the
// picture).
void InvertOutline(QImage& img, int x1, int y1, int x2, int y2)
{
    const int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    auto inv = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return;
        // Rows are read as 32-bit pixels, so the image must have such a format.
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Alpha stays opaque and only the colour flips: 0xFF102030 becomes 0xFFEFDFCF, and the
        // next pass brings it back.
        row[x] = 0xFF000000u | (~row[x] & 0xFFFFFFu);
    };
    for (int x = l; x <= r; ++x) {
        inv(x, t);
        if (b != t) inv(x, b);
    }
    // The sides leave out the corner rows, and the tests for equal edges skip a second pass over a
    // flat rectangle. A pixel inverted twice would look untouched.
    for (int y = t + 1; y < b; ++y) {
        inv(l, y);
        if (r != l) inv(r, y);
    }
}

} // namespace

TGraphAreaWidget::TGraphAreaWidget(QWidget* parent) : QWidget(parent)
{
    // Qt no longer erases the background, so paintEvent has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves are wanted with no button held too.
    setMouseTracking(true);
    own_ = new QMenu(this);
    own_->addAction(QStringLiteral("Scale back"), this, [this] { Guard([this] { if (area_) area_->ScaleBack(); }); });
    own_->addAction(QStringLiteral("Scale forward"), this,
                    [this] { Guard([this] { if (area_) area_->ScaleForward(); }); });
    own_->addAction(QStringLiteral("Scale reset"), this, [this] { Guard([this] { if (area_) area_->ScaleReset(); }); });
    own_->addSeparator();
    own_->addAction(QStringLiteral("Save image as"), this, [this] { SaveImageAsReported(); });
}

TGraphAreaWidget::~TGraphAreaWidget()
{
    // The area may have been given another screen since; that one must stay attached.
    if (area_ && area_->Screen() == this) area_->SetScreen(nullptr);
}

// Runs an event's work and keeps exceptions from passing into Qt's event loop. The text is copied
// because the exception dies with its handler, and the timer is tied to this widget, so a widget
// destroyed first shows nothing.
template <class F> void TGraphAreaWidget::Guard(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        // Shown later, outside the handler.
        const std::string text = e.what();
        QTimer::singleShot(0, this, [text] { Platform().ShowMessage(text, ""); });
    } catch (...) {
        QTimer::singleShot(0, this, [] { Platform().ShowMessage("The graph could not handle the event", ""); });
    }
}

void TGraphAreaWidget::Bind(TGraphArea* area)
{
    if (area_ && area_->Screen() == this) area_->SetScreen(nullptr);
    area_ = area;
    if (area_) {
        area_->SetScreen(this);
        area_->SetSize(width(), height());
        // Messages queued before this screen was attached would otherwise wait for the next one.
        if (area_->HasMessages()) MessageQueued();
    }
    update();
}

void TGraphAreaWidget::SetPopupMenu(QMenu* menu) { popup_ = menu; }

QMenu* TGraphAreaWidget::PopupMenu() const { return popup_ ? popup_ : own_; }

QImage TGraphAreaWidget::Frame() const
{
    QImage img;
    TFpuGuard guard;
    if (area_ && area_->ShownImage()) {
        // A deep copy keeps the rubber band out of the area's own picture.
        img = ImageOf(area_->ShownImage()).copy();
    } else {
        img = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
        img.fill(QtRgb(area_ ? area_->Color() : clWhite));
    }
    if (area_ && area_->RubberBandActive()) {
        const TRect b = area_->RubberBand();
        InvertOutline(img, b.Left, b.Top, b.Right, b.Bottom);
    }
    return img;
}

// Repaints at once, not at the next event loop turn. Right and Bottom lie outside the rectangle,
// and an empty one still gives one pixel: Left 10, Right 10 has width 1.
void TGraphAreaWidget::Show(KImage*, const TRect& r)
{
    if (!isVisible()) return;
    if (IsWholeDirtyRect(r))
        repaint();
    else
        repaint(QRect(r.Left, r.Top, std::max(1, r.Right - r.Left), std::max(1, r.Bottom - r.Top)));
}

void TGraphAreaWidget::RubberBandChanged()
{
    if (isVisible()) repaint();
}

void TGraphAreaWidget::MessageQueued()
{
    // One timer serves all messages that arrive before it fires.
    if (messagesPending_) return;
    messagesPending_ = true;
    QTimer::singleShot(0, this, [this] { ShowMessages(); });
}

void TGraphAreaWidget::ShowMessages()
{
    // Cleared before the messages are shown, so that one queued meanwhile starts a new timer.
    messagesPending_ = false;
    if (!area_) return;
    for (const std::string& m : area_->TakeMessages()) Platform().ShowMessage(m, "");
}

// The path passed in is the suggested name; it changes only when the dialog is accepted.
bool TGraphAreaWidget::AskImageFileName(std::string& path)
{
    TFileDialogRequest r;
    r.filter = "Bitmap files|*.bmp|All files|*.*";
    r.fileName = path;
    r.defaultExt = "bmp";
    r.save = true;
    const TFileDialogAnswer a = Dialogs().FileDialog(r);
    if (!a.accepted) return false;
    path = a.fileName;
    return true;
}

void TGraphAreaWidget::SaveImageAsReported()
{
    if (!area_) return;
    try {
        area_->SaveImageAs();
    } catch (const std::exception& e) {
        Platform().ShowMessage(std::string("The picture could not be saved: ") + e.what(), "");
    }
}

void TGraphAreaWidget::paintEvent(QPaintEvent*)
{
    try {
        // Must precede Frame, which only copies the picture the area holds.
        if (area_) area_->Paint();
        const QImage frame = Frame();
        TFpuGuard guard;
        QPainter p(this);
        p.drawImage(0, 0, frame);
        // Beyond a picture smaller than the control (a figure bitmap): the
        // control's colour.
        const QColor back = QColor::fromRgb(QtRgb(area_ ? area_->Color() : clWhite));
        // The two strips do not overlap: a 300 x 200 frame in a 400 x 250 widget leaves 100 x 250
        // at the right and 300 x 50 below.
        if (frame.width() < width()) p.fillRect(frame.width(), 0, width() - frame.width(), height(), back);
        if (frame.height() < height()) p.fillRect(0, frame.height(), frame.width(), height() - frame.height(), back);
    } catch (...) {
        // Nothing leaves a paint; the area queues its own failures.
    }
}

void TGraphAreaWidget::resizeEvent(QResizeEvent*)
{
    // A full recompute; the paint that follows draws it (and reports what
    // fails there once).
    if (area_) area_->SetSize(width(), height());
    update();
}

void TGraphAreaWidget::mousePressEvent(QMouseEvent* e)
{
    pressed_ = true;
    const QPoint p = PixelOf(e);
    Guard([&] {
        if (area_) area_->MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
    });
}

void TGraphAreaWidget::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = PixelOf(e);
    Guard([&] {
        if (area_) area_->MouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
    });
}

void TGraphAreaWidget::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = PixelOf(e);
    // Worked out before pressed_ is cleared. A release outside the widget, or without a press
    // here, is no click.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(p);
    pressed_ = false;
    Guard([&] {
        if (!area_) return;
        area_->MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
        if (click) {
            // The component takes the keyboard focus, then the click.
            if (parentWidget()) parentWidget()->setFocus(Qt::MouseFocusReason);
            area_->Click();
        }
    });
}

void TGraphAreaWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends a double click in place of the second press, so the area gets its MouseDown here;
    // the release that follows then counts as a click again.
    mousePressEvent(e);
    Guard([this] {
        if (area_) area_->DblClick();
    });
}

void TGraphAreaWidget::contextMenuEvent(QContextMenuEvent* e)
{
    Guard([&] {
        if (QMenu* m = PopupMenu()) m->popup(e->globalPos());
    });
}

} // namespace kv
