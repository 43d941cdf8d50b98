/*
 * Puts the graph logic behind windows: a dialog for bounds, titles, grid and zoom history, a small
 * dialog for a window's size, and a free-standing window with a copy of a graph. In both dialogs
 * the values live in a logic object: typed text goes to it by field number, and the controls are
 * filled from it again after an action. The copy window is itself the target that the size dialog
 * works on. Exceptions from actions wrapped in Reported() end as messages.
 */
#include "graphics/qt/KGraphWindows.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include <exception>

#include "graphics/qt/KGraphAreaWidget.h"
#include "graphics/qt/KKivrelGraphWidget.h"
#include "platform/KCanvas.h"
#include "platform/KDialogs.h"
#include "platform/KPlatform.h"
#include "platform/KWorkArea.h"
#include "platform/qt/KQtPlatform.h"
#include "shell/texts/KLanguage.h"

namespace kv {

namespace {

QString Text(TUiText id) { return ToQt(UiText(id)); }

// The size is in pixels, not points, because the dialogs place their controls at fixed pixel
// positions.
QFont WindowFont(const char* face, int pixels)
{
    QFont f(QString::fromStdString(PlatformFontFamily(face)));
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h, bool heading = false)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    if (heading) {
        l->setFont(WindowFont("MS Sans Serif", 12));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        l->setPalette(p);
        l->setAlignment(Qt::AlignCenter);
    } else {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return l;
}

// Runs a menu or button action; a failure is told to the user.
template <class F> void Reported(F&& f)
{
    // These actions are called from Qt's signal and event code, which exceptions must not pass
    // through, so each one is stopped here.
    try {
        f();
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what(), "");
    } catch (...) {
        Platform().ShowMessage("The action failed", "");
    }
}

bool IsEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

} // namespace

// ------------------------------------------------------------ axes options --

TAxesOptionsForm::TAxesOptionsForm(TKivrelGraph& graph, QWidget* parent) : QDialog(parent), options_(graph)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("AxesOptionsForm"));
    setWindowTitle(Text(TUiText::AxesCaption));
    setFont(WindowFont("MS Sans Serif", 11));
    setFixedSize(435, 91);
    move(1, 544);

    MakeLabel(this, Text(TUiText::AxesBounds), 24, 0, 217, 17, true);
    MakeLabel(this, Text(TUiText::AxesTitles), 264, 0, 169, 17, true);
    struct TPlace {
        TUiText label;
        int lx, ly, lw, lh, ex, ey, ew, eh;
    } places[6] = {
        {TUiText::AxesLeft, 0, 16, 53, 19, 53, 16, 78, 19},     {TUiText::AxesRight, 136, 16, 56, 19, 192, 16, 78, 19},
        {TUiText::AxesBottom, 0, 37, 53, 19, 53, 38, 78, 20},   {TUiText::AxesTop, 136, 37, 56, 19, 192, 38, 78, 20},
        {TUiText::AxesXAxis, 280, 18, 74, 19, 354, 16, 78, 21}, {TUiText::AxesYAxis, 280, 37, 73, 19, 354, 38, 78, 21},
    };
    // The index k ties a field together: its row in places, edits_[k], the object name with k + 1,
    // and the number given to options_. The X axis title, for example, is k = 4 and is named
    // Edit5. Changing the order of the rows would therefore send texts to the wrong field.
    for (int k = 0; k < 6; ++k) {
        const TPlace& p = places[k];
        MakeLabel(this, Text(p.label), p.lx, p.ly, p.lw, p.lh);
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(k + 1));
        e->setGeometry(p.ex, p.ey, p.ew, p.eh);
        // The form sees the keys of each edit before the edit does; see eventFilter().
        e->installEventFilter(this);
        // textEdited is sent for the user's typing but not for setText(), so ShowValues() can
        // refill the edits without reporting its own texts as edits.
        connect(e, &QLineEdit::textEdited, this,
                [this, k](const QString& t) { Reported([&] { options_.Edited(k, FromQt(t)); }); });
        // This serves the loss of focus; Enter is taken by eventFilter() before the edit can
        // finish on it.
        connect(e, &QLineEdit::editingFinished, this, [this, k] {
            Reported([&] {
                options_.Leave(k);
                ShowValues();
            });
        });
        edits_[static_cast<std::size_t>(k)] = e;
    }
    // Made as a heading for its font and colour, then aligned like the plain labels, since it
    // stands left of its box.
    MakeLabel(this, Text(TUiText::AxesGrid), 136, 65, 56, 22, true)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_ = new QComboBox(this);
    grid_->setObjectName(QStringLiteral("ComboBox1"));
    grid_->setGeometry(192, 66, 161, 21);
    // An item's position is its grid number: ChooseGrid() receives it and ShowValues() selects by
    // it, so GridRough must stay at 4.
    for (TUiText t : {TUiText::GridNone, TUiText::GridXZero, TUiText::GridYZero, TUiText::GridXYZero,
                      TUiText::GridRough, TUiText::GridFine})
        grid_->addItem(Text(t));
    // activated is sent when the user picks an item, not when ShowValues() sets the index, so
    // filling the box does not choose a grid again.
    connect(grid_, &QComboBox::activated, this, [this](int i) {
        Reported([&] {
            options_.ChooseGrid(i);
            ShowValues();
        });
    });
    back_ = new QPushButton(Text(TUiText::AxesBack), this);
    back_->setGeometry(5, 64, 60, 22);
    forward_ = new QPushButton(Text(TUiText::AxesForward), this);
    forward_->setGeometry(71, 64, 60, 22);
    ok_ = new QPushButton(Text(TUiText::AxesOk), this);
    ok_->setGeometry(381, 64, 35, 22);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
    // of them while the user is typing.
    for (QPushButton* b : {back_, forward_, ok_}) b->setAutoDefault(false);
    connect(back_, &QPushButton::clicked, this, [this] {
        Reported([&] {
            options_.Back();
            ShowValues();
        });
    });
    connect(forward_, &QPushButton::clicked, this, [this] {
        Reported([&] {
            options_.Forward();
            ShowValues();
        });
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    ShowValues();
}

void TAxesOptionsForm::ShowValues()
{
    for (int k = 0; k < 6; ++k) {
        QLineEdit* e = edits_[static_cast<std::size_t>(k)];
        const QString t = ToQt(options_.Edits[static_cast<std::size_t>(k)]);
        // setText() moves the cursor to the end and drops the undo history, so an edit that
        // already shows the right text is left alone.
        if (e->text() != t) e->setText(t);
    }
    // A grid number outside the list leaves the box's selection as it is.
    if (options_.Grid >= 0 && options_.Grid < grid_->count()) grid_->setCurrentIndex(options_.Grid);
}

bool TAxesOptionsForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, e);
    int k = -1;
    for (int i = 0; i < 6; ++i)
        if (watched == edits_[static_cast<std::size_t>(i)]) k = i;
    if (k < 0) return QDialog::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    QLineEdit* edit = edits_[static_cast<std::size_t>(k)];
    // Returning true keeps Enter from both the edit and the dialog; the field is left in the logic
    // while the focus stays where it is.
    if (IsEnter(key)) {
        Reported([&] {
            options_.Leave(k);
            ShowValues();
        });
        return true;
    }
    // Without this the key would reach QDialog and close the window. clear() sends no textEdited,
    // so the logic is told through Escape().
    if (key->key() == Qt::Key_Escape) {
        options_.Escape(k);
        edit->clear();
        return true;
    }
    // The deletion is worked out on a copy of the text and the caret. setText() puts the cursor at
    // the end and sends no textEdited, so both the caret and the call to Edited() follow by hand.
    if (key->key() == Qt::Key_Backspace && (key->modifiers() & Qt::ControlModifier)) {
        std::string t = FromQt(edit->text());
        int caret = edit->cursorPosition();
        TAxesOptions::DeleteBeforeCaret(t, caret);
        edit->setText(ToQt(t));
        edit->setCursorPosition(caret);
        options_.Edited(k, t);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void ShowAxesOptions(TKivrelGraph& graph, QWidget* parent)
{
    TAxesOptionsForm form(graph, parent);
    // Shown before it is moved, because frameGeometry() can count the title bar and borders only
    // once the window has them. exec() then makes it modal.
    form.show();
    TWorkAreaRect wa;
    GetWorkArea(wa);
    // With a work area 1040 high and a frame 120 high the top goes to 920; x stays as the
    // constructor set it.
    form.move(form.x(), wa.Height - form.frameGeometry().height());
    form.exec();
}

// ------------------------------------------------------------- window size --

TWindowSizeForm::TWindowSizeForm(TSizeTarget& target, QWidget* parent) : QDialog(parent), logic_(target)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("WindowSizeForm"));
    setWindowTitle(Text(TUiText::SizeCaption));
    // Must come before the labels are placed, as their widths are measured with the form's font.
    setFont(WindowFont("MS Sans Serif", 14));
    setFixedSize(192, 107);
    width_ = new QLineEdit(this);
    width_->setGeometry(87, 6, 102, 24);
    height_ = new QLineEdit(this);
    height_->setGeometry(87, 34, 102, 24);
    ok_ = new QPushButton(Text(TUiText::AxesOk), this);
    ok_->setGeometry(74, 67, 63, 27);
    ok_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // Each label stands left of its edit, as wide as its text.
    auto place = [this](QLineEdit* edit, TUiText id) {
        const QString t = Text(id);
        auto* l = new QLabel(t, this);
        const int w = fontMetrics().horizontalAdvance(t);
        // The label ends 4 pixels before the edit: for an edit at x = 87 and a text 50 wide it
        // starts at 33.
        l->setGeometry(edit->x() - w - 4, edit->y() + 2, w, edit->height());
        return l;
    };
    widthLabel_ = place(width_, TUiText::SizeWidth);
    heightLabel_ = place(height_, TUiText::SizeHeight);
    // The logic is opened before its texts are copied into the edits.
    logic_.Open();
    width_->setText(ToQt(logic_.Width));
    height_->setText(ToQt(logic_.Height));
    // Field numbers for the logic: 0 is the width, 1 the height.
    int k = 0;
    for (QLineEdit* e : {width_, height_}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this,
                [this, k](const QString& t) { Reported([&] { logic_.Edited(k, FromQt(t)); }); });
        connect(e, &QLineEdit::editingFinished, this, [this] { Reported([&] { Leave(); }); });
        ++k;
    }
}

void TWindowSizeForm::Leave()
{
    // Read before logic_.Leave(), so that raising the dialog depends on the state the user's
    // typing left and not on what that call makes of it.
    const bool changed = logic_.Changed;
    logic_.Leave();
    width_->setText(ToQt(logic_.Width));
    height_->setText(ToQt(logic_.Height));
    if (changed) raise();
}

bool TWindowSizeForm::eventFilter(QObject* watched, QEvent* e)
{
    // Enter applies the size and goes no further, so the dialog stays open for another try.
    if (e->type() == QEvent::KeyPress && (watched == width_ || watched == height_) &&
        IsEnter(static_cast<QKeyEvent*>(e))) {
        Reported([&] { Leave(); });
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// ------------------------------------------------------------- copy window --

TWindowForm::TWindowForm(const TKivrelGraphWidget& source, QWidget* parent) : QMainWindow(parent)
{
    // Closing deletes the object, so it has to be created with new, and pointers to it end with
    // the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setObjectName(QStringLiteral("WindowForm"));
    QFont f(QString::fromStdString(PlatformFontFamily("Courier New")));
    f.setPointSize(10);
    f.setBold(true);
    setFont(f);

    // Menus and items are created without texts, which SetLanguage() fills in below. Their actions
    // use graph_, which is still null here; that works because they run only after the constructor
    // has set it.
    file_ = menuBar()->addMenu(QString());
    saveImage_ = file_->addAction(QString(), this, [this] { graph_->AreaWidget()->SaveImageAsReported(); });
    loadImage_ = file_->addAction(QString(), this, [this] { Reported([&] { LoadImage(); }); });
    bwPrint_ = file_->addAction(QString(), this, [this] { Print(TPixelFormat::pf1bit); });
    colorPrint_ = file_->addAction(QString(), this, [this] { Print(TPixelFormat::pf24bit); });
    file_->addSeparator();
    close_ = file_->addAction(QString(), this, [this] { close(); });
    graphMenu_ = menuBar()->addMenu(QString());
    parameters_ = graphMenu_->addAction(QString(), this, [this] { Reported([&] { ShowAxesOptions(*graph_, this); }); });
    blackWhite_ = graphMenu_->addAction(QString());
    blackWhite_->setCheckable(true);
    // toggled is sent for a change made by code as well as by the user, so setting the item's
    // check mark also switches the graph.
    connect(blackWhite_, &QAction::toggled, this,
            [this](bool on) { Reported([&] { graph_->SetMonochromeMode(on); }); });
    publication_ = graphMenu_->addAction(QString());
    publication_->setCheckable(true);
    connect(publication_, &QAction::toggled, this, [this](bool on) {
        Reported([&] {
            graph_->SetYTitle_VerticalStyle(on);
            graph_->Repaint();
        });
    });
    size_ = menuBar()->addAction(QString(), this, [this] {
        Reported([&] {
            TWindowSizeForm d(*this, this);
            d.exec();
        });
    });
    clear_ = menuBar()->addAction(QString(), this, [this] {
        Reported([&] {
            graph_->ClearGraph();
            graph_->Redraw();
        });
    });

    // This menu takes the place of the area's own one in the copy. Its texts are fixed and do not
    // follow SetLanguage().
    popup_ = new QMenu(this);
    popup_->addAction(QStringLiteral("Scale back"), this, [this] { Reported([&] { graph_->ScaleBack(); }); });
    popup_->addAction(QStringLiteral("Scale forward"), this, [this] { Reported([&] { graph_->ScaleForward(); }); });
    popup_->addAction(QStringLiteral("Scale restore"), this, [this] { Reported([&] { graph_->ScaleReset(); }); });
    popup_->addSeparator();
    popup_->addAction(QStringLiteral("Save image as..."), this,
                      [this] { graph_->AreaWidget()->SaveImageAsReported(); });

    // The copy is a child of this window and goes with it; the source is only read.
    graph_ = source.CloneGraph(this);
    graph_->setObjectName(QStringLiteral("KivrelGraph1"));
    setCentralWidget(graph_);
    graph_->SetScale_MouseEnabled(true);
    graph_->SetPopupMenu(popup_);
    // Needs all the menus and items above to exist, as it sets each text without checking for
    // null.
    SetLanguage();

    resize(435, 313);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        // The frame's rectangle is centred, not the client area's, because move() places the
        // frame's corner. The resize above must come first.
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

TWindowForm::~TWindowForm() = default;

void TWindowForm::SetLanguage()
{
    file_->setTitle(Text(TUiText::MenuFile));
    saveImage_->setText(Text(TUiText::GraphSaveImageAs));
    loadImage_->setText(Text(TUiText::GraphLoadImage));
    bwPrint_->setText(Text(TUiText::GraphBwPrint));
    colorPrint_->setText(Text(TUiText::GraphColorPrint));
    close_->setText(Text(TUiText::GraphClose));
    graphMenu_->setTitle(Text(TUiText::GraphGraph));
    parameters_->setText(Text(TUiText::GraphParameters));
    blackWhite_->setText(Text(TUiText::GraphBlackWhite));
    publication_->setText(Text(TUiText::GraphPublication));
    size_->setText(Text(TUiText::GraphSize));
    clear_->setText(Text(TUiText::GraphClear));
}

void TWindowForm::Print(TPixelFormat format)
{
    // For a black and white print the copy itself is switched to monochrome and afterwards put
    // back to the mode it had. Reported() catches a failed print, so the old mode returns in that
    // case too.
    if (format == TPixelFormat::pf1bit) {
        const bool was = graph_->GetMonochromeMode();
        graph_->SetMonochromeMode(true);
        Reported([&] { graph_->Print(TPixelFormat::pf1bit); });
        graph_->SetMonochromeMode(was);
        return;
    }
    Reported([&] { graph_->Print(TPixelFormat::pf24bit); });
}

void TWindowForm::LoadImage()
{
    TFileDialogRequest r;
    r.filter = "Bitmap files (*.bmp)|*.bmp|Meta files (*.wmf)|*.wmf|Icons (*.ico)|*.ico";
    r.title = UiText(TUiText::OpenFileTitle);
    r.filterIndex = 1;
    const TFileDialogAnswer a = Dialogs().FileDialog(r);
    // A cancelled dialog changes nothing.
    if (a.accepted) ShowFile(a.fileName);
}

void TWindowForm::ShowFile(const std::string& path)
{
    int w = 0, h = 0;
    std::string error;
    if (!LoadPictureIntoGraph(*graph_, path, w, h, error)) {
        Platform().ShowMessage("The picture could not be loaded: " + error, "");
        return;
    }
    // The window takes the picture's size before the redraw, so the graph is drawn at its new
    // size.
    SetClientSize(w, h);
    graph_->Redraw();
}

// The client size means the graph's size, without the menu bar; SetClientSize() uses the same
// measure.
int TWindowForm::ClientWidth() const { return graph_->width(); }
int TWindowForm::ClientHeight() const { return graph_->height(); }
bool TWindowForm::NormalState() const { return !isMaximized() && !isMinimized(); }
void TWindowForm::ShowNormal() { showNormal(); }

void TWindowForm::SetClientSize(int width, int height)
{
    // A pending layout would leave the graph with an old size and make the differences below
    // wrong.
    if (layout()) layout()->activate();
    // What the window needs around the graph: a 435x313 window with a graph 291 high has dh = 22,
    // so a request for 640x480 resizes it to 640x502.
    const int dw = this->width() - graph_->width(), dh = this->height() - graph_->height();
    resize(width + dw, height + dh);
    // Lays out at once, so the graph has its new size when the caller goes on.
    if (layout()) layout()->activate();
}

// Nothing to do here, as the size dialog raises itself in TWindowSizeForm::Leave().
void TWindowForm::DialogToFront() {}

// The window has no parent and deletes itself on closing, so the returned pointer is good only
// until then.
TWindowForm* OpenGraphCopyWindow(const TKivrelGraphWidget& graph)
{
    auto* w = new TWindowForm(graph);
    w->show();
    return w;
}

} // namespace kv
