#pragma once
// The graph windows: the axes options window (bounds, axis titles, grid and
// the zoom history of a graph), the window size dialog of a graph copy
// window, and the graph copy window itself (a free-standing copy of a graph
// that the user can zoom, change, load a picture into, save and print). Their
// texts follow the UI language; their logic is in graphics/GraphDialogs.h.
#include <QDialog>
#include <QMainWindow>

#include <array>
#include <memory>
#include <string>

#include "graphics/GraphDialogs.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kv {

class TKivrelGraphWidget;

class TAxesOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TAxesOptionsForm(TKivrelGraph& graph, QWidget* parent = nullptr);
    TAxesOptions& Options() { return options_; }
    // Edit1..Edit6 (the four bounds, the two titles).
    QLineEdit* Edit(int k) const { return edits_[static_cast<std::size_t>(k)]; }
    QComboBox* GridBox() const { return grid_; }
    QPushButton* BackButton() const { return back_; }
    QPushButton* ForwardButton() const { return forward_; }
    QPushButton* OkButton() const { return ok_; }
    // The controls show the logic's texts again.
    void ShowValues();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TAxesOptions options_;
    std::array<QLineEdit*, 6> edits_{};
    QComboBox* grid_ = nullptr;
    QPushButton *back_ = nullptr, *forward_ = nullptr, *ok_ = nullptr;
};

// Opens the axes options window for the graph, its bottom on the top of the
// task bar (the work area's height minus its height), and waits until it
// closes.
void ShowAxesOptions(TKivrelGraph& graph, QWidget* parent = nullptr);

class TWindowSizeForm : public QDialog {
    Q_OBJECT
public:
    explicit TWindowSizeForm(TSizeTarget& target, QWidget* parent = nullptr);
    TWindowSize& Logic() { return logic_; }
    QLineEdit* WidthEdit() const { return width_; }
    QLineEdit* HeightEdit() const { return height_; }
    QLabel* WidthLabel() const { return widthLabel_; }
    QPushButton* OkButton() const { return ok_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Leave();
    TWindowSize logic_;
    QLineEdit *width_ = nullptr, *height_ = nullptr;
    QLabel *widthLabel_ = nullptr, *heightLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
};

class TWindowForm : public QMainWindow, public TSizeTarget {
    Q_OBJECT
public:
    // A copy of source in a new window (which frees itself when closed).
    explicit TWindowForm(const TKivrelGraphWidget& source, QWidget* parent = nullptr);
    ~TWindowForm() override;

    TKivrelGraphWidget& Copy() const { return *graph_; }
    // Puts a picture file into the copy, over the whole plot, and sizes the
    // window to the picture. A file that cannot be read leaves the copy as
    // it is and tells the user.
    void ShowFile(const std::string& path);
    void SetLanguage();

    // The menu's items, for the window's users and tests.
    QAction* SaveImageItem() const { return saveImage_; }
    QAction* LoadImageItem() const { return loadImage_; }
    QAction* BwPrintItem() const { return bwPrint_; }
    QAction* ColorPrintItem() const { return colorPrint_; }
    QAction* CloseItem() const { return close_; }
    QAction* ParametersItem() const { return parameters_; }
    QAction* BlackWhiteItem() const { return blackWhite_; }
    QAction* PublicationItem() const { return publication_; }
    QAction* SizeItem() const { return size_; }
    QAction* ClearItem() const { return clear_; }
    QMenu* CopyPopup() const { return popup_; }

    // TSizeTarget
    int ClientWidth() const override;
    int ClientHeight() const override;
    bool NormalState() const override;
    void ShowNormal() override;
    void SetClientSize(int width, int height) override;
    void DialogToFront() override;

private:
    void Print(TPixelFormat format);
    void LoadImage();

    TKivrelGraphWidget* graph_ = nullptr;
    QMenu *file_ = nullptr, *graphMenu_ = nullptr, *popup_ = nullptr;
    QAction *saveImage_ = nullptr, *loadImage_ = nullptr, *bwPrint_ = nullptr, *colorPrint_ = nullptr,
            *close_ = nullptr, *parameters_ = nullptr, *blackWhite_ = nullptr, *publication_ = nullptr,
            *size_ = nullptr, *clear_ = nullptr;
};

// Creates and shows (not modally) a copy window of the graph.
TWindowForm* OpenGraphCopyWindow(const TKivrelGraphWidget& graph);

} // namespace kv
