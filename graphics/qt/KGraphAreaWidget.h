#pragma once
// The graph area on the screen: a widget that shows the area's picture,
// draws the zoom band over it (every pixel of its outline inverted), turns
// mouse input into the area's events and offers the area's popup menu
// ("Scale back", "Scale forward", "Scale reset", "Save image as"). All logic
// is in TGraphArea (graphics/GraphArea.h); no exception leaves a paint or an
// event handler, and messages that drawing queues are shown afterwards.
#include <QWidget>

#include <memory>
#include <string>

#include "graphics/GraphArea.h"

class QMenu;

namespace kv {

// QImage pictures (platform/qt/KQtCanvas.h) for graph areas on the screen.
TImageFactory QtImageFactory();

class TGraphAreaWidget : public QWidget, public TGraphAreaScreen {
    Q_OBJECT
public:
    explicit TGraphAreaWidget(QWidget* parent = nullptr);
    ~TGraphAreaWidget() override;

    // The area shown (not owned); nullptr shows nothing.
    void Bind(TGraphArea* area);
    TGraphArea* Area() const { return area_; }
    // Another popup menu (not owned); nullptr gives back the area's own.
    void SetPopupMenu(QMenu* menu);
    QMenu* PopupMenu() const;
    QMenu* OwnMenu() const { return own_; }
    // The picture as the screen shows it, band included.
    QImage Frame() const;

    // TGraphAreaScreen
    void Show(KImage* image, const TRect& r) override;
    void RubberBandChanged() override;
    void MessageQueued() override;
    bool AskImageFileName(std::string& path) override;

    // The area's "Save image as" with its failure reported to the user.
    void SaveImageAsReported();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    template <class F> void Guard(F&& f);
    void ShowMessages();

    TGraphArea* area_ = nullptr;
    QMenu* own_ = nullptr;
    QMenu* popup_ = nullptr;
    bool messagesPending_ = false;
    bool pressed_ = false;
};

} // namespace kv
