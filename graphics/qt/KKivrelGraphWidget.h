#pragma once
// The graph component on the screen: a widget that is a TKivrelGraph
// (graphics/KivrelGraph.h) and holds a stack of pages in its place: the graph
// area, the OpenGL view and the browser. The OpenGL renderer and the web
// browser are not part of this build yet: while one of them is on show, its
// page says so (surfaces given to the OpenGL view are kept by it; nothing is
// drawn).
//
// Printing goes to the default printer (QPrinter); tests and callers may
// install another printer (a PDF file).
#include <QWidget>

#include <functional>
#include <memory>

#include "graphics/KivrelGraph.h"

class QLabel;
class QMenu;
class QPainter;
class QPrinter;
class QStackedLayout;

namespace kv {

class TGraphAreaWidget;

// The font of a Qt widget as a canvas font.
TFontSpec FontSpecOf(const QFont& font);

class TKivrelGraphWidget : public QWidget, public TKivrelGraph {
    Q_OBJECT
public:
    explicit TKivrelGraphWidget(QWidget* parent = nullptr);
    ~TKivrelGraphWidget() override;

    TGraphAreaWidget* AreaWidget() const { return areaWidget_; }
    // The component's popup menu, given to the graph area too; nullptr gives
    // the area back its own scale menu.
    void SetPopupMenu(QMenu* menu);
    QMenu* PopupMenu() const { return popup_; }
    // A new component, a child of owner, that shows a copy of this graph.
    TKivrelGraphWidget* CloneGraph(QWidget* owner) const;
    // The page on show.
    QWidget* CurrentPage() const;
    QWidget* OpenGlPage() const;
    QWidget* BrowserPage() const;

    // When set, the window that holds the component shows the modes itself
    // (the main window has its own browser beside the component).
    std::function<void(TGrMode)> ModeHandler;

protected:
    void RepaintWindow() override;
    void ShowPage() override;
    std::unique_ptr<TOpenGlView> MakeOpenGlView() override;
    void OpenGlViewFreed() override;
    void BrowserChanged() override;
    void PrintImage(KImage* image, TPixelFormat format) override;
    void AreaReplaced() override;
    void changeEvent(QEvent* e) override;

private:
    QStackedLayout* stack_ = nullptr;
    TGraphAreaWidget* areaWidget_ = nullptr;
    QLabel* glPage_ = nullptr;
    QLabel* browserPage_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QMenu* popup_ = nullptr;
};

// The printer that Print uses: the factory's (nullptr: the default printer;
// "No printer is installed" when there is none).
using TPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
void SetGraphPrinterFactory(TPrinterFactory factory);
// A printed page of width x height device pixels: the pixel (0, 0) black and
// the picture (1-bit pixels for pf1bit) stretched into PrintTargetRect.
void PaintPrintedGraph(QPainter& painter, int width, int height, const QImage* image, TPixelFormat format);

} // namespace kv
