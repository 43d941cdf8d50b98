// The graph widgets headless (offscreen platform, Liberation fonts): the
// clone's picture, the screen and the zoom band, mouse zooming through widget
// events, queued messages, printing to a PDF file into the page's upper
// rectangle, the OpenGL view's notice page, the axes options and window size
// dialogs, and the graph copy window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

#include "core/KContext.h"
#include "graphics/qt/KGraphAreaWidget.h"
#include "graphics/qt/KGraphWindows.h"
#include "graphics/qt/KKivrelGraphWidget.h"
#include "numerics/Bmp.h"
#include "platform/KWorkArea.h"
#include "platform/qt/KQtCanvas.h"
#include "platform/qt/KQtPlatform.h"
#include "shell/texts/KLanguage.h"
#include "tests/support/FakeServices.h"

using namespace kv;

namespace {

// Fixture for tests that drive real widgets without a display. A fresh platform object is
// installed for each test and dialogs are answered automatically, their texts collected in
// DialogLog(), so a test can check what the user would have been told. Language, program folder,
// printer factory and platform are global state, which is why TearDown puts them back.
class WidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt picks its platform plugin while QApplication is constructed, so the variable has to
        // be set first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv for its whole life, hence the static
        // storage.
        static int argc = 1;
        static char name[] = "graph_widgets_test";
        static char* argv[] = {name, nullptr};
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
    void SetUp() override
    {
        // The global pointer refers to a member of this fixture, so it must be withdrawn in
        // TearDown before the member is destroyed.
        SetPlatform(&platform);
        SetAutoDialogs(true);
        Kv().ProgramDir = std::string(KV_BIN_DIR) + "/";
        Kv().UiLanguage = 0;
        LoadLanguageStrings(0);
        DialogLog().clear();
    }
    void TearDown() override
    {
        // Tests install factories that capture a local path by reference; an empty factory here
        // keeps such a lambda from being called after its test has ended.
        SetGraphPrinterFactory({});
        Kv().UiLanguage = 0;
        LoadLanguageStrings(0);
        Kv().ProgramDir.clear();
        SetPlatform(nullptr);
    }
    static void Settle()
    {
        // Handling one event can post another (a resize, a paint, a queued message), so a single
        // pass may not reach the end of the chain; five passes are made.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The cast needs a non-null image made by the Qt platform. The result is the stored picture
    // without the zoom band, which is drawn into Frame() instead.
    static QImage Back(TGraphArea& a) { return static_cast<KQtImage*>(a.ShownImage())->Image(); }
    static void Curves(TKivrelGraph& g)
    {
        // Two curves of 201 points with x from 0 to 200 / 20 = 10. Tests rely on this: the right
        // bound reads 10, the sine goes below zero for the logarithmic case, and the curves are
        // objects 1 and 2, so the next one added is number 3.
        std::vector<long double> xs, ys, zs;
        for (int i = 0; i <= 200; ++i) {
            xs.push_back(i / 20.0L);
            ys.push_back(std::sin(i / 20.0L));
            zs.push_back(std::cos(i / 15.0L) * 0.5L);
        }
        g.AddCurve(xs.data(), ys.data(), 201);
        g.AddCurve(xs.data(), zs.data(), 201);
    }
    static void Press(QWidget* w, QEvent::Type t, Qt::MouseButton b, int x, int y)
    {
        // The button state in a Qt mouse event is the one after the event, so a release reports no
        // button held, while a press or a drag reports b. Passing Qt::NoButton with a move gives
        // plain hovering.
        QMouseEvent e(t, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), b,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b), Qt::NoModifier);
        // sendEvent delivers at once, so the handler has finished when this returns; only what it
        // queued still needs Settle().
        QApplication::sendEvent(w, &e);
    }
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, key, m);
        QApplication::sendEvent(w, &e);
    }
    static void Type(QLineEdit* e, const QString& text)
    {
        // Replaces the content by key events rather than setText(), so the text takes the same way
        // through the edit's key handling as a user's typing. Key code 0 is enough because
        // QLineEdit inserts the event's text.
        e->setFocus();
        e->selectAll();
        e->del();
        for (QChar c : text) {
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &k);
        }
    }
    TQtPlatform platform;
};

// The pictures of an area and of its clone drawn at the same size.
void ExpectSamePicture(TKivrelGraph& g, const char* what)
{
    TGraphArea& a = g.GraphArea();
    a.SetSize(420, 310);
    a.Redraw();
    // The clone is taken after the size is set and draws into its own image. Equal pictures
    // therefore mean that it carried over everything that affects the drawing, including figures
    // that are not stored as objects.
    std::unique_ptr<TGraphArea> c = a.CloneArea();
    c->Redraw();
    ASSERT_NE(a.ShownImage(), nullptr) << what;
    ASSERT_NE(c->ShownImage(), nullptr) << what;
    const QImage x = static_cast<KQtImage*>(a.ShownImage())->Image();
    const QImage y = static_cast<KQtImage*>(c->ShownImage())->Image();
    // The loop below reads both images at the same coordinates, so unequal sizes must stop here.
    ASSERT_EQ(x.size(), y.size()) << what;
    // Differences are counted and compared once, which gives one failure with a number instead of
    // one message per pixel.
    int differ = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int col = 0; col < x.width(); ++col) differ += x.pixel(col, r) != y.pixel(col, r);
    EXPECT_EQ(differ, 0) << what;
}

} // namespace

TEST_F(WidgetsTest, TheCloneRendersPixelForPixel)
{
    {
        TKivrelGraphWidget g;
        Curves(g);
        g.SetFigBrushStyle(0);
        g.SetFigBrushColor(clYellow);
        g.AddEllipse(5, 0, 2, 1);
        g.AddText("text", 1, 0.5L);
        g.AddRotatedRectangle(7, 0, 2, 0.5L, 0.3L, 7, 0);
        g.SetScale_Grid(TGridMode::gmFine);
        g.SetAxisTitle(1, "time, s");
        g.SetAxisExponent(2, -2);
        ExpectSamePicture(g, "curves and figures");
        // The same graph is compared again after its layout settings change, so the clone must
        // follow settings and not just objects.
        g.SetYTitle_VerticalStyle(true);
        g.SetAxisLabelWidth(1, 6);
        ExpectSamePicture(g, "publication style");
    }
    {
        TKivrelGraphWidget g;
        std::vector<long double> v;
        // Twelve rows of 15 values, the column index running fastest, which matches the 15 and 12
        // passed to AddMap and the bounds 0 to 14 and 0 to 11.
        for (int j = 0; j < 12; ++j)
            for (int i = 0; i < 15; ++i) v.push_back(std::sin(i / 3.0L) * std::cos(j / 4.0L));
        g.SetMapStyle(1);
        g.AddMap(v.data(), 15, 0, 14, 0, 11, 12);
        ExpectSamePicture(g, "colour map with its bar");
        g.ClearGraph();
        g.SetMapStyle(0);
        g.AddMap(v.data(), 15, 0, 14, 0, 11, 12);
        ExpectSamePicture(g, "surface");
    }
    {
        TKivrelGraphWidget g;
        // Must precede AddRectangle: the mode in force when a figure is added decides whether it
        // is kept as an object or just drawn.
        g.SetStoreFigures(false);
        g.SetFigBrushStyle(0);
        g.SetFigBrushColor(clRed);
        g.AddRectangle(1.5L, 0, 0.4L, 0.8L);
        ExpectSamePicture(g, "figures drawn once");
    }
}

TEST_F(WidgetsTest, TheScreenShowsThePictureAndTheBandInverted)
{
    TKivrelGraphWidget g;
    g.resize(400, 300);
    g.show();
    Curves(g);
    g.Redraw();
    Settle();
    TGraphAreaWidget* w = g.AreaWidget();
    ASSERT_EQ(w->size(), QSize(400, 300));
    // QImage comparison also compares the formats, so the grabbed picture is converted to the
    // 32-bit format first.
    EXPECT_EQ(w->grab().toImage().convertToFormat(QImage::Format_RGB32), Back(g.GraphArea()));
    // Dragging from (100, 80) to (220, 200) gives a band with vertical edges at columns 100 and
    // 220 and horizontal edges at rows 80 and 200. The points tested below lie on these edges.
    Press(w, QEvent::MouseButtonPress, Qt::LeftButton, 100, 80);
    Press(w, QEvent::MouseMove, Qt::LeftButton, 220, 200);
    ASSERT_TRUE(g.GraphArea().RubberBandActive());
    // Taken while the band is active: the stored picture must stay free of it, so that it can
    // serve as the reference for the inverted pixels.
    const QImage before = Back(g.GraphArea());
    const QImage shown = w->Frame();
    for (QPoint p : {QPoint(100, 80), QPoint(160, 80), QPoint(220, 140), QPoint(100, 200)})
        EXPECT_EQ(shown.pixel(p) & 0xFFFFFFu, ~before.pixel(p) & 0xFFFFFFu) << p.x() << "," << p.y();
    EXPECT_EQ(shown.pixel(160, 140), before.pixel(160, 140)); // inside the band: untouched
    // Read before the release, because the zoom changes the map and column 100 would then stand
    // for another world value.
    const long double left = g.GraphArea().FrameArea().PixelToX(100);
    Press(w, QEvent::MouseButtonRelease, Qt::LeftButton, 220, 200);
    EXPECT_FALSE(g.GraphArea().RubberBandActive());
    EXPECT_EQ(g.GetBound(1), left);
    // The history holds the original range and the zoomed one. Stepping back from the second
    // leaves index 1, so positions count from 1.
    EXPECT_EQ(g.GetZoomHistory().size(), 2u);
    // The popup menu's "Scale back".
    QMenu* m = w->PopupMenu();
    ASSERT_EQ(m, w->OwnMenu());
    m->actions().at(0)->trigger();
    EXPECT_EQ(g.GetZoomHistoryIndex(), 1);
    // The texts are tied to positions in the menu and to language 0, loaded in SetUp; inserting an
    // item above moves them.
    EXPECT_EQ(m->actions().at(0)->text(), "Scale back");
    EXPECT_EQ(m->actions().at(4)->text(), "Save image as");
}

TEST_F(WidgetsTest, MouseEventsReachTheHandlersInWorldCoordinates)
{
    TKivrelGraphWidget g;
    g.resize(400, 300);
    g.show();
    Curves(g);
    g.Redraw();
    Settle();
    long double x = 0, y = 0;
    void* sender = nullptr;
    int clicks = 0;
    g.SetOnAxesMouseMove([&](void* s, TShiftState, long double wx, long double wy) {
        sender = s;
        x = wx;
        y = wy;
    });
    g.SetOnClick([&](void*) { ++clicks; });
    Press(g.AreaWidget(), QEvent::MouseMove, Qt::NoButton, 150, 120);
    // The handler receives the address of the TKivrelGraph base as void*. That address can differ
    // from the address of the whole widget, so the cast has to come before the comparison.
    EXPECT_EQ(sender, static_cast<TKivrelGraph*>(&g));
    // Exact equality is intended: the expected value comes from the same conversion of the same
    // pixel, so there is no rounding difference to allow for.
    EXPECT_EQ(x, g.GraphArea().FrameArea().PixelToX(150));
    EXPECT_EQ(y, g.GraphArea().FrameArea().PixelToY(120));
    // A press and a release at one point, with no move between them, count as one click.
    Press(g.AreaWidget(), QEvent::MouseButtonPress, Qt::LeftButton, 150, 120);
    Press(g.AreaWidget(), QEvent::MouseButtonRelease, Qt::LeftButton, 150, 120);
    EXPECT_EQ(clicks, 1);
    // A handler that fails does not take the event loop with it.
    g.SetOnMouseDown([](void*, TMouseButton, TShiftState, int, int) { throw std::runtime_error("handler failed"); });
    // The exception must be caught inside the widget's event handler, since Qt does not support
    // exceptions passing through its event delivery. The text arrives in the log once the queue
    // has run.
    Press(g.AreaWidget(), QEvent::MouseButtonPress, Qt::RightButton, 10, 10);
    Settle();
    ASSERT_FALSE(DialogLog().empty());
    EXPECT_NE(DialogLog().back().find("handler failed"), std::string::npos);
}

TEST_F(WidgetsTest, TheLogarithmicNoticeIsShownAfterThePaint)
{
    TKivrelGraphWidget g;
    g.resize(300, 200);
    g.show();
    Curves(g); // y across zero
    // The sine has negative values, for which a logarithmic Y axis cannot be drawn, so the paint
    // has something to report.
    g.SetAxisLog(2, true);
    g.Repaint(); // paints; the notice waits
    // An empty log here shows that the paint only queued the notice; a dialog opened inside a
    // paint handler would start an event loop in the middle of painting.
    EXPECT_TRUE(DialogLog().empty());
    Settle();
    ASSERT_EQ(DialogLog().size(), 1u);
    EXPECT_NE(DialogLog()[0].find("Logarithm scale is disabled for Y axis"), std::string::npos);
}

TEST_F(WidgetsTest, APaintThatFailsIsReportedOnceAndLeavesThePaintHandler)
{
    TKivrelGraphWidget g;
    g.resize(300, 200);
    g.show();
    Curves(g);
    // Adding the picture succeeds although the file is missing: the failure appears when it is
    // drawn.
    g.AddPicture(::testing::TempDir() + "kv_missing_picture.bmp", clWhite, 1, 0.5L, 2, -0.5L);
    EXPECT_THROW(g.Redraw(), std::exception); // a command's redraw passes the failure on
    // Both paints fail in the same way, yet one entry is expected. The failure of Redraw() above
    // went to its caller and is not in the log.
    g.Repaint();
    g.Repaint();
    Settle();
    ASSERT_EQ(DialogLog().size(), 1u);
    EXPECT_NE(DialogLog()[0].find("kv_missing_picture.bmp"), std::string::npos);
    // Object 3 is the picture, after the two curves.
    g.DeleteFigure(3);
    g.Repaint(); // a good paint again: the next failure is told again
    EXPECT_FALSE(g.GraphArea().ContentsChanged());
    g.AddPicture(::testing::TempDir() + "kv_missing_picture.bmp", clWhite, 1, 0.5L, 2, -0.5L);
    g.Repaint();
    Settle();
    // The log is not cleared in between, so 2 means one further report after the good paint reset
    // the state.
    EXPECT_EQ(DialogLog().size(), 2u);
}

TEST_F(WidgetsTest, SavingTheImageAndItsFailure)
{
    TKivrelGraphWidget g;
    g.resize(300, 200);
    g.show();
    Curves(g);
    g.Redraw();
    const std::string path = ::testing::TempDir() + "kv_saved_graph.bmp";
    kvtest::FakeDialogs dialogs;
    // The fake answers the file dialog with the values in next and records what was asked in
    // requests.
    dialogs.next.accepted = true;
    dialogs.next.fileName = path;
    g.AreaWidget()->SaveImageAsReported();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const TFileDialogRequest& r = dialogs.requests[0];
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.fileName, "Figure1.bmp");
    EXPECT_EQ(r.defaultExt, "bmp");
    EXPECT_EQ(r.filter, "Bitmap files|*.bmp|All files|*.*");
    std::vector<long double> data;
    std::int32_t w = 0, h = 0;
    // Reading the file back proves that a valid bitmap was written and that it has the widget's
    // size, 300 x 200.
    BmpToArray(path, data, w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    std::remove(path.c_str());
    // The folder does not exist, so the dialog is accepted but writing fails. The failure has to
    // end as a message, not as an exception from SaveImageAsReported().
    dialogs.next.fileName = ::testing::TempDir() + "no/such/folder/x.bmp";
    g.AreaWidget()->SaveImageAsReported();
    ASSERT_FALSE(DialogLog().empty());
    EXPECT_NE(DialogLog().back().find("could not be saved"), std::string::npos);
}

namespace {

// The image placement of a PDF page that Qt wrote: the device rectangle that
// the last drawn image covers (left, top, width, height in printer pixels).
std::optional<QRectF> PdfImageRect(const std::string& pdf)
{
    // Overwritten by each match, so the last image in the file wins; it stays empty if no image is
    // placed.
    std::optional<QRectF> found;
    std::size_t at = 0;
    while ((at = pdf.find("stream", at)) != std::string::npos) {
        std::size_t begin = at + 6;
        // In a PDF the data begins after the line end that follows the keyword, either CR LF or LF
        // alone. Including it would make the zlib header unreadable.
        if (pdf.compare(begin, 2, "\r\n") == 0)
            begin += 2;
        else if (pdf[begin] == '\n')
            ++begin;
        const std::size_t end = pdf.find("endstream", begin);
        if (end == std::string::npos) break;
        // Room for 1 MiB of unpacked data. A stream that is not zlib data or unpacks to more makes
        // uncompress fail and is skipped; the drawing commands sought here are short text.
        std::string out(1 << 20, '\0');
        // On entry n is the capacity of the buffer, on success the number of bytes written.
        uLongf n = out.size();
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(pdf.data() + begin),
                       end - begin) == Z_OK) {
            out.resize(n);
            // "sx 0 0 sy tx ty cm\nW 0 0 -H 0 H cm /ImN Do"
            static const QRegularExpression re(QStringLiteral(
                R"(([-\d.]+) 0 0 ([-\d.]+) ([-\d.]+) ([-\d.]+) cm\s+([\d.]+) 0 0 -([\d.]+) 0 [\d.]+ cm /Im\d+\s+Do)"));
            // Latin-1 turns each byte into one character, so binary streams can be searched too
            // without a decoding error.
            auto it = re.globalMatch(QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size())));
            while (it.hasNext()) {
                const auto m = it.next();
                // The two matrices multiply: the outer one gives scale and position, the inner one
                // the image size. An inner width of 1000 with an outer scale of 4.5 covers 4500
                // printer pixels.
                found = QRectF(m.captured(3).toDouble(), m.captured(4).toDouble(),
                               m.captured(1).toDouble() * m.captured(5).toDouble(),
                               m.captured(2).toDouble() * m.captured(6).toDouble());
            }
        }
        // "endstream" itself contains "stream"; searching on from its start would take it for the
        // beginning of another stream.
        at = end + 9; // past "endstream"
    }
    return found;
}

std::unique_ptr<QPrinter> PdfPrinter(const std::string& path)
{
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(QString::fromStdString(path));
    return p;
}

} // namespace

TEST_F(WidgetsTest, PrintingToPdfTargetsTheUpperPartOfThePage)
{
    TKivrelGraphWidget g;
    Curves(g);
    const std::string path = ::testing::TempDir() + "kv_printed_graph.pdf";
    SetGraphPrinterFactory([&] { return PdfPrinter(path); });
    g.Print(TPixelFormat::pf24bit);
    std::ifstream f(path, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    // Made in the same way as the printing one, so it has the same page size in printer pixels.
    // Nothing is drawn with it.
    auto probe = PdfPrinter(::testing::TempDir() + "kv_probe.pdf");
    const TRect t = PrintTargetRect(probe->width(), probe->height());
    const std::optional<QRectF> r = PdfImageRect(pdf);
    ASSERT_TRUE(r.has_value());
    // The file stores the placement as decimal text, so half a printer pixel of deviation is
    // allowed.
    EXPECT_NEAR(r->left(), t.Left, 0.5);
    EXPECT_NEAR(r->top(), t.Top, 0.5);
    EXPECT_NEAR(r->width(), t.Right - t.Left, 0.5);
    EXPECT_NEAR(r->height(), t.Bottom - t.Top, 0.5);
    std::remove(path.c_str());

    // On a picture of a page: the black corner pixel and the graph (white
    // background, drawn at 1000 x 768) inside the rectangle only.
    QImage page(800, 1000, QImage::Format_RGB32);
    // Grey is neither black nor white, so a pixel that is still grey was not touched by the
    // printing.
    page.fill(0xFF808080u);
    auto img = g.RenderToBitmap(TPixelFormat::pf24bit, kPrintWidth, kPrintHeight);
    const QImage picture = static_cast<KQtImage*>(img.get())->Image();
    {
        // The inner block ends the painter before the page's pixels are read.
        QPainter p(&page);
        // The picture is a 24-bit one while the requested format is 1-bit, so the reduction to
        // black and white has to happen in this call.
        PaintPrintedGraph(p, 800, 1000, &picture, TPixelFormat::pf1bit);
    }
    const TRect q = PrintTargetRect(800, 1000);
    // For 800 x 1000 the rectangle runs from column 40 up to 720 and over the upper 500 rows.
    // Right and Bottom are exclusive: row 499 is still painted, while column 720 and row 500 keep
    // the grey.
    EXPECT_EQ(q, (TRect{40, 0, 720, 500}));
    EXPECT_EQ(page.pixel(0, 0) & 0xFFFFFFu, 0u);
    EXPECT_EQ(page.pixel(q.Left - 1, 10), 0xFF808080u);
    EXPECT_EQ(page.pixel(q.Left, 499), 0xFFFFFFFFu);
    EXPECT_EQ(page.pixel(q.Right, 10), 0xFF808080u);
    EXPECT_EQ(page.pixel(q.Left + 5, q.Bottom), 0xFF808080u);
    // 1-bit pixels: black or white only.
    for (int y = 0; y < 500; y += 7)
        for (int x = q.Left; x < q.Right; x += 7) {
            const QRgb c = page.pixel(x, y) & 0xFFFFFFu;
            ASSERT_TRUE(c == 0 || c == 0xFFFFFFu) << x << "," << y;
        }
}

TEST_F(WidgetsTest, MonochromePrintingIsBlackOnWhiteWhateverTheColour)
{
    TKivrelGraphWidget g;
    Curves(g);
    // A dark background that a plain brightness threshold would turn black; the white corner
    // checked at the end shows that it is dropped.
    g.SetColor(clNavy);
    g.SetMonochromeMode(true);
    auto img = g.RenderToBitmap(TPixelFormat::pf1bit, 300, 200);
    ASSERT_NE(img, nullptr);
    const QImage q = static_cast<KQtImage*>(img.get())->Image();
    int white = 0, black = 0;
    for (int y = 0; y < q.height(); ++y)
        for (int x = 0; x < q.width(); ++x) {
            const QRgb c = q.pixel(x, y) & 0xFFFFFFu;
            ASSERT_TRUE(c == 0 || c == 0xFFFFFFu);
            (c ? white : black)++;
        }
    // Of the 60000 pixels fewer than 5455 may be black, which leaves room for curves, axes and
    // labels but not for a filled background.
    EXPECT_GT(white, 10 * black); // a white page with black lines
    EXPECT_EQ(q.pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(WidgetsTest, WithoutAPrinterPrintingReportsIt)
{
    TKivrelGraphWidget g;
    // A factory that returns a null pointer stands for a system without a printer; Print has to
    // turn it into an exception.
    SetGraphPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    EXPECT_THROW(g.Print(TPixelFormat::pf24bit), std::runtime_error);
}

TEST_F(WidgetsTest, TheOpenGlViewShowsItsNoticeAndMapsGoToTheAreaWithoutIt)
{
    TKivrelGraphWidget g;
    g.resize(300, 200);
    EXPECT_EQ(g.CurrentPage(), g.AreaWidget());
    g.CreateOpenGl();
    EXPECT_EQ(g.CurrentPage(), g.AreaWidget()); // created hidden
    g.ShowOpenGl();
    ASSERT_NE(g.OpenGlPage(), nullptr);
    EXPECT_EQ(g.CurrentPage(), g.OpenGlPage());
    EXPECT_NE(static_cast<QLabel*>(g.OpenGlPage())->text().indexOf("not available"), -1);
    // Freeing the view brings the area back, and the map added next becomes an ordinary object of
    // the area.
    g.FreeOpenGl();
    EXPECT_EQ(g.CurrentPage(), g.AreaWidget());
    const long double v[4] = {0, 1, 2, 3};
    g.SetMapStyle(1);
    g.AddMap(v, 2, 0, 1, 0, 1, 2);
    EXPECT_EQ(g.ObjectCount(), 1);
    // Media mode without a browser leaves the place empty; with one, its page.
    g.ShowBrowser();
    EXPECT_NE(g.CurrentPage(), g.AreaWidget());
    g.CreateBrowser();
    g.ShowBrowser();
    EXPECT_EQ(g.CurrentPage(), g.BrowserPage());
    // Clearing the graph also leaves media mode, so the area is visible again.
    g.ClearGraph();
    EXPECT_EQ(g.CurrentPage(), g.AreaWidget());
}

TEST_F(WidgetsTest, TheAxesOptionsWindowParsesBoundsAndKeys)
{
    TKivrelGraphWidget g;
    g.resize(400, 300);
    Curves(g);
    g.Redraw();
    // Edits 0 to 3 hold bounds 1 to 4, so Edit(1) is the right bound and Edit(3) the top one;
    // Edit(4) is the title of the X axis.
    TAxesOptionsForm f(g);
    f.show();
    EXPECT_EQ(f.windowTitle(), "Options");
    EXPECT_EQ(f.size(), QSize(435, 91));
    EXPECT_EQ(f.Edit(1)->text(), "10");
    // "1e3" and Enter in "Right:".
    Type(f.Edit(1), "1e3");
    Key(f.Edit(1), Qt::Key_Return);
    EXPECT_EQ(g.GetBound(2), 1000.0L);
    EXPECT_EQ(f.Edit(1)->text(), "1000");
    EXPECT_TRUE(f.isVisible()); // Enter is the edit's, not the OK button's
    // The typed bound counts as a step that can be undone, and the edit has to follow the graph
    // when it is.
    f.BackButton()->click();
    EXPECT_EQ(g.GetBound(2), 10.0L);
    EXPECT_EQ(f.Edit(1)->text(), "10");
    // "abc" in "Top:" keeps the bounds.
    const long double top = g.GetBound(4);
    Type(f.Edit(3), "abc");
    Key(f.Edit(3), Qt::Key_Enter);
    EXPECT_EQ(g.GetBound(4), top);
    // Text that is no number is replaced by the current bound, formatted by the same function the
    // form uses.
    EXPECT_EQ(f.Edit(3)->text().toStdString(), TAxesOptions::BoundText(top));
    // Escape empties; leaving shows the value again.
    Key(f.Edit(3), Qt::Key_Escape);
    EXPECT_EQ(f.Edit(3)->text(), "");
    Key(f.Edit(3), Qt::Key_Return);
    EXPECT_EQ(f.Edit(3)->text().toStdString(), TAxesOptions::BoundText(top));
    // Ctrl+Backspace deletes before the caret.
    f.Edit(4)->setText("time, s");
    // Position 6 is just after the space, so "time, " goes and "s" remains.
    f.Edit(4)->setCursorPosition(6);
    Key(f.Edit(4), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(f.Edit(4)->text(), "s");
    Key(f.Edit(4), Qt::Key_Return);
    EXPECT_EQ(g.GetAxisTitle(1), "s");
    // The grid items.
    ASSERT_EQ(f.GridBox()->count(), 6);
    EXPECT_EQ(f.GridBox()->itemText(3), "X&Y zero");
    EXPECT_EQ(f.GridBox()->currentIndex(), 2);
    f.GridBox()->setCurrentIndex(4);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // the signal is sent by hand.
    emit f.GridBox()->activated(4);
    EXPECT_EQ(g.GetScale_Grid(), TGridMode::gmRough);
}

TEST_F(WidgetsTest, TheAxesOptionsWindowSitsOnTheTaskBar)
{
    TKivrelGraphWidget g;
    TWorkAreaRect wa;
    GetWorkArea(wa);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(wa.Width, avail.width());
    EXPECT_EQ(wa.Height, avail.height());
    int bottom = -1, left = -1;
    // ShowAxesOptions does not return until the form is closed, so the check is queued beforehand
    // and runs inside the form's event loop. It records the position and then accepts the form to
    // let the call return.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TAxesOptionsForm*>(w); f && f->isVisible()) {
                bottom = f->frameGeometry().bottom();
                left = f->x();
                f->accept();
            }
    });
    ShowAxesOptions(g);
    EXPECT_EQ(left, 1);
    // Its frame's bottom row is the last row of the work area's height.
    EXPECT_EQ(bottom, wa.Height - 1);
}

TEST_F(WidgetsTest, TheWorkAreaIsOneMoreThanTheDifferenceOfItsEdges)
{
    // Fixed edges make the result independent of the screen: 1024 - 0 + 1 = 1025 and 738 - 0 + 1 =
    // 739.
    class TFixed : public TPlatform {
    public:
        void WorkAreaEdges(int& l, int& t, int& r, int& b) override
        {
            l = 0;
            t = 0;
            r = 1024;
            b = 738;
        }
    } fixed;
    SetPlatform(&fixed);
    TWorkAreaRect wa;
    GetWorkArea(wa);
    EXPECT_EQ(wa.Width, 1025);
    EXPECT_EQ(wa.Height, 739);
    // The local platform is destroyed at the end of this test, so the fixture's one must be put
    // back before that.
    SetPlatform(&platform);
}

TEST_F(WidgetsTest, TheCopyWindowAndItsSizeDialog)
{
    TKivrelGraphWidget g;
    g.resize(400, 300);
    Curves(g);
    g.Redraw();
    TWindowForm* w = OpenGraphCopyWindow(g);
    Settle();
    EXPECT_EQ(w->size(), QSize(435, 313));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    TKivrelGraphWidget& copy = w->Copy();
    EXPECT_EQ(copy.ObjectCount(), 2);
    EXPECT_TRUE(copy.GetScale_MouseEnabled());
    // The window replaces the area's own menu with one that also serves the window's commands.
    EXPECT_EQ(copy.AreaWidget()->PopupMenu(), w->CopyPopup());
    EXPECT_EQ(w->CopyPopup()->actions().at(2)->text(), "Scale restore");
    // Independent of the program's graph.
    g.ClearGraph();
    EXPECT_EQ(copy.ObjectCount(), 2);

    // The size dialog: labels left of their edits; sizes clamped.
    {
        TWindowSizeForm d(*w, w);
        d.show();
        EXPECT_EQ(d.windowTitle(), "Window size:");
        // right() is the label's last column, so adding 1 gives the first column after it; a gap
        // of four pixels to the edit remains.
        EXPECT_EQ(d.WidthLabel()->geometry().right() + 1, d.WidthEdit()->x() - 4);
        EXPECT_EQ(d.WidthEdit()->text().toInt(), copy.width());
        Type(d.WidthEdit(), "20");
        Key(d.WidthEdit(), Qt::Key_Return);
        Settle();
        // The width 20 is raised to the lower limit 40, and below the height 5000 is cut to the
        // upper limit 3000. Settle() comes first because the resize takes effect through events.
        EXPECT_EQ(w->ClientWidth(), 40);
        Type(d.HeightEdit(), "5000");
        Key(d.HeightEdit(), Qt::Key_Return);
        Settle();
        EXPECT_EQ(w->ClientHeight(), 3000);
        Type(d.WidthEdit(), "x");
        Key(d.WidthEdit(), Qt::Key_Return);
        // Unreadable input changes neither size, and the edit returns to the current width.
        EXPECT_EQ(d.WidthEdit()->text(), "40");
        EXPECT_EQ(d.HeightEdit()->text(), "3000");
    }

    // Black and white twice returns to colour.
    w->BlackWhiteItem()->trigger();
    EXPECT_TRUE(copy.GetMonochromeMode());
    EXPECT_TRUE(w->BlackWhiteItem()->isChecked());
    w->BlackWhiteItem()->trigger();
    EXPECT_FALSE(copy.GetMonochromeMode());
    EXPECT_FALSE(w->BlackWhiteItem()->isChecked());
    // A black-and-white print leaves the copy in colour.
    const std::string pdf = ::testing::TempDir() + "kv_copy_print.pdf";
    SetGraphPrinterFactory([&] { return PdfPrinter(pdf); });
    w->BwPrintItem()->trigger();
    // The command prints in black and white and must restore the copy's own mode afterwards.
    EXPECT_FALSE(copy.GetMonochromeMode());
    std::ifstream f(pdf, std::ios::binary);
    EXPECT_TRUE(f.good());
    std::remove(pdf.c_str());
    w->PublicationItem()->trigger();
    EXPECT_TRUE(copy.GetYTitle_VerticalStyle());
    w->close();
    Settle();
}

TEST_F(WidgetsTest, ALoadedPictureFillsTheCopyWindow)
{
    TKivrelGraphWidget g;
    g.resize(400, 300);
    Curves(g);
    g.Redraw();
    TWindowForm* w = OpenGraphCopyWindow(g);
    Settle();
    // A picture that cannot be read: the copy stays and the user is told.
    kvtest::FakeDialogs dialogs;
    dialogs.next.accepted = true;
    dialogs.next.fileName = ::testing::TempDir() + "kv_no_such_picture.bmp";
    w->LoadImageItem()->trigger();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Open file:");
    EXPECT_EQ(dialogs.requests[0].filterIndex, 1);
    EXPECT_FALSE(dialogs.requests[0].save);
    // The two curves are still there, so the file has to be read successfully before the old
    // contents are discarded.
    EXPECT_EQ(w->Copy().ObjectCount(), 2);
    ASSERT_FALSE(DialogLog().empty());
    EXPECT_NE(DialogLog().back().find("could not be loaded"), std::string::npos);
    // A 300 x 200 picture: the client area takes its size, the picture the
    // whole plot, white transparent.
    std::vector<long double> px(300 * 200, 0xFF0000);
    // Row 100 occupies indices 30000 to 30299. The pixels sampled later are far from it, whichever
    // end the rows are counted from.
    for (int x = 0; x < 300; ++x) px[static_cast<std::size_t>(100 * 300 + x)] = 0xFFFFFF; // a white row
    const std::string path = ::testing::TempDir() + "kv_load_picture.bmp";
    ArrayToBmp(path, px, 300, 200);
    w->ShowFile(path);
    Settle();
    EXPECT_EQ(w->ClientWidth(), 300);
    EXPECT_EQ(w->ClientHeight(), 200);
    // One object instead of two: the picture replaces the curves and is not added to them.
    ASSERT_EQ(w->Copy().ObjectCount(), 1);
    w->Copy().Redraw();
    const QImage shown = w->Copy().AreaWidget()->Frame();
    EXPECT_EQ(shown.size(), QSize(300, 200));
    // Samples near two opposite corners show that the picture is stretched over the whole plot,
    // with no margin left for axes.
    EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shown.pixel(295, 195) & 0xFFFFFFu, 0xFF0000u);
    // The copy holds no plot object: no zooming.
    Press(w->Copy().AreaWidget(), QEvent::MouseButtonPress, Qt::LeftButton, 10, 10);
    EXPECT_FALSE(w->Copy().GraphArea().RubberBandActive());
    Press(w->Copy().AreaWidget(), QEvent::MouseButtonRelease, Qt::LeftButton, 10, 10);
    w->ClearItem()->trigger();
    EXPECT_EQ(w->Copy().ObjectCount(), 0);
    std::remove(path.c_str());
    w->close();
    Settle();
}

TEST_F(WidgetsTest, TheCopyWindowSpeaksTheUiLanguage)
{
    TKivrelGraphWidget g;
    // Number and strings are both set before the window is opened, since its items take their
    // texts then; for another language a new window is opened below.
    Kv().UiLanguage = 2;
    LoadLanguageStrings(2);
    TWindowForm* w = OpenGraphCopyWindow(g);
    EXPECT_EQ(w->CloseItem()->text(), QString::fromUtf8("Schließen"));
    EXPECT_EQ(w->ClearItem()->text(), QString::fromUtf8("Löschen"));
    kvtest::FakeDialogs dialogs;
    // No answer was prepared in the fake, so nothing is loaded and just the request with its title
    // is examined.
    w->LoadImageItem()->trigger();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    // The title is kept in the program's own string encoding, so it goes through ToQt before being
    // compared as UTF-8.
    EXPECT_EQ(ToQt(dialogs.requests[0].title).toStdString(), "Öffne Datei:");
    w->close();
    Kv().UiLanguage = 1;
    LoadLanguageStrings(1);
    w = OpenGraphCopyWindow(g);
    EXPECT_EQ(w->SizeItem()->text(), QString::fromUtf8("Размеры окна"));
    w->close();
    Settle();
}
