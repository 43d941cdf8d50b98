/*
 * Shows a project's modules and their objects in separate windows with a calculator line, and
 * drives the program's time-out from a timer. The back form keeps the list of these windows: each
 * enters it at the end of its constructor and leaves it in its destructor, so the form must
 * outlive them. A new window is placed from the one before it, then given its kind, filled and set
 * to a module row, in that order, because filling reads the kind. Selecting a module row refills
 * the object grid. Keys and double clicks in the calculator line come through an event filter.
 */
#include "shell/player/gui/KWatches.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/KContext.h"
#include "core/errors/KErrorMsg.h"
#include "core/files/Utils_file.h"
#include "core/objects/KModule.h"
#include "platform/KClock.h"
#include "platform/KDialogs.h"
#include "shell/player/gui/KQtSupport.h"
#include "shell/player/logic/KRunLoop.h"
#include "shell/player/logic/KTimeOutCommand.h"

namespace kv {

namespace {

// Set at the end of the TKBack constructor and cleared only by the form it points to, so
// destroying an older form leaves a newer one registered.
TKBack* gBack = nullptr;

// Cells open an editor, so that their text can be selected and copied, but
// what is typed there is never written back.
class TKeepTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

QTableWidget* NewGrid(QWidget* parent)
{
    auto* g = new QTableWidget(parent);
    g->setColumnCount(2);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    // The view does not take ownership of its delegate; the grid as parent deletes it.
    g->setItemDelegate(new TKeepTextDelegate(g));
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Column 1 takes what column 0 (an eighth of the width) leaves.
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Makes the grid match rows exactly: surplus rows go with setRowCount, and setItem takes ownership
// of each new item and deletes the one it replaces. Empty rows leave an empty grid.
void Fill(QTableWidget* g, const std::vector<TWatchRow>& rows)
{
    g->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        g->setItem(i, 0, new QTableWidgetItem(ToQt(rows[static_cast<size_t>(i)].number)));
        g->setItem(i, 1, new QTableWidgetItem(ToQt(rows[static_cast<size_t>(i)].text)));
    }
}

void SetGridColour(QTableWidget* g, const QColor& c)
{
    QPalette p = g->palette();
    p.setColor(QPalette::Base, c);
    g->setPalette(p);
}

} // namespace

TKBack* BackForm() { return gBack; }

// ---------------------------------------------------------- watch window --

TWatches::TWatches(TKBack& back, QWidget* parent) : QWidget(parent), back_(back)
{
    setObjectName(QStringLiteral("Watches"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // Closing the window deletes it, and the destructor then takes it off the back form's list.
    // Pointers to a watch window must not be kept past its closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Watches"));
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(14);
    setFont(f);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, this);
    auto* top = new QWidget(split);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(4, 4, 4, 0);
    tv->addWidget(new QLabel(QStringLiteral("Modules:"), top));
    grid1_ = NewGrid(top);
    grid1_->setObjectName(QStringLiteral("StringGrid1"));
    tv->addWidget(grid1_);
    auto* client = new QWidget(split);
    auto* cv = new QVBoxLayout(client);
    cv->setContentsMargins(4, 0, 4, 4);
    label1_ = new QLabel(client);
    label1_->setObjectName(QStringLiteral("Label1"));
    cv->addWidget(label1_);
    grid2_ = NewGrid(client);
    grid2_->setObjectName(QStringLiteral("StringGrid2"));
    cv->addWidget(grid2_, 1);
    auto* bottom = new QWidget(client);
    bottom->setFixedHeight(79);
    auto* g = new QGridLayout(bottom);
    g->setContentsMargins(2, 2, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Calculator:"), bottom), 0, 0, 1, 2);
    combo_ = new QComboBox(bottom);
    combo_->setObjectName(QStringLiteral("ComboBox1"));
    combo_->setEditable(true);
    // The combo box adds nothing on its own; Calculate and KeepInHistory change its items together
    // with history_, so that both hold the same texts in the same order.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    g->addWidget(combo_, 1, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Result:"), bottom), 2, 0);
    edit1_ = new QLineEdit(bottom);
    edit1_->setObjectName(QStringLiteral("Edit1"));
    edit1_->setReadOnly(true);
    g->addWidget(edit1_, 2, 1);
    g->setColumnStretch(1, 1);
    cv->addWidget(bottom);
    split->addWidget(top);
    split->addWidget(client);
    // 76 + 313 = 389, the height given to the window below.
    split->setSizes({76, 313});
    v->addWidget(split);
    resize(415, 389);

    connect(grid1_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { Guarded([&] { ShowObjects(row); }); });
    // The line edit exists only because setEditable(true) was called above; the filter needs it.
    combo_->lineEdit()->installEventFilter(this);
    back_.Joined(this);
}

TWatches::~TWatches() { back_.Left(this); }

void TWatches::SetKind(const std::string& title, TWatchClass objectClass)
{
    title_ = title;
    class_ = objectClass;
    setWindowTitle(ToQt(title));
}

void TWatches::ShowModules()
{
    // Refilling can move the current cell, which would call ShowObjects in the middle of the fill.
    // With the signals blocked, the objects are listed once, by the explicit call below; a current
    // row of -1 (none) counts as 0.
    const QSignalBlocker block(grid1_);
    Fill(grid1_, ModuleRows());
    ShowObjects(std::max(grid1_->currentRow(), 0));
}

void TWatches::ShowObjects(int row)
{
    if (row < 0) row = 0;
    label1_->setText(ToQt(WatchHeading(title_, row)));
    Fill(grid2_, ObjectRows(row, class_));
    FitColumns();
}

void TWatches::SelectModuleRow(int row)
{
    // A change of the current cell already lists the objects through the signal. The call below
    // covers the other cases: the row was current before, or it is not in the grid. A negative row
    // then shows row 0.
    if (row >= 0 && row < grid1_->rowCount()) grid1_->setCurrentCell(row, 1);
    ShowObjects(row);
}

void TWatches::Calculate(bool withModule)
{
    TInterpreter& k = Kv();
    // Cleared first, so that an error position left by earlier work is not reported as an error of
    // this text.
    k.Err.ErrorPos = 0;
    const QString qtext = combo_->currentText();
    const std::string text = FromQt(qtext);
    if (text.empty()) return;
    std::string result;
    {
        // The module scope lasts just for the evaluation; it ends with this block, before the
        // history, the fields and the error box are touched. Without withModule, no scope is made
        // and the text is evaluated in whatever module is current.
        std::unique_ptr<TModuleScope> scope;
        if (withModule) scope = std::make_unique<TModuleScope>(ModuleOfWatchRow(grid1_->currentRow()));
        result = WatchCalculate(text);
    }
    // A text already in the history keeps its place; only a new one goes to the top.
    if (std::find(history_.begin(), history_.end(), text) == history_.end()) {
        history_.insert(history_.begin(), text);
        combo_->insertItem(0, qtext);
        // Dropping the current index can empty the edit line, so the text is put back after it.
        combo_->setCurrentIndex(-1);
        combo_->setEditText(qtext);
    }
    combo_->setFocus();
    combo_->lineEdit()->selectAll();
    edit1_->setText(ToQt(result));
    if (k.Err.ErrorPos > 0 && k.Err.ErrorCode < 255) {
        // Turns the position, counted from 1, into a caret index counted from 0: ErrorPos 5 puts
        // the caret at 4. It is taken before ShowError, so nothing done there can change it.
        const int at = k.Err.ErrorPos - 1;
        ShowError(k.Err.ErrorCode);
        combo_->setFocus();
        combo_->lineEdit()->setCursorPosition(std::max(at, 0));
    }
}

void TWatches::KeepInHistory()
{
    const std::string text = FromQt(combo_->currentText());
    if (text.empty()) return;
    AddRecentFile(text, history_);
    if (history_.size() > kRecentFileLimit) history_.resize(kRecentFileLimit);
    // The combo box is rebuilt from history_, since an entry may have moved or been cut off by the
    // limit. An empty line returns above and changes nothing.
    combo_->clear();
    for (const std::string& h : history_) combo_->addItem(ToQt(h));
    combo_->setCurrentIndex(-1);
    combo_->setEditText(QString());
}

bool TWatches::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != combo_->lineEdit()) return QWidget::eventFilter(watched, e);
    // Stays false when the work throws before setting it, so the event then still reaches the line
    // edit. True swallows the event; otherwise a double click would go on to select a word in
    // place of the whole text that Calculate selects.
    bool handled = false;
    Guarded([&] {
        if (e->type() == QEvent::MouseButtonDblClick) {
            Calculate(false);
            handled = true;
        } else if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const bool ctrlBackspace = k->key() == Qt::Key_Backspace && (k->modifiers() & Qt::ControlModifier);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                Calculate(true);
                handled = true;
            } else if (k->key() == Qt::Key_Escape) {
                std::unique_ptr<TModuleScope> scope =
                    std::make_unique<TModuleScope>(ModuleOfWatchRow(grid1_->currentRow()));
                KeepInHistory();
                handled = true;
            } else if (ctrlBackspace) {
                QLineEdit* line = combo_->lineEdit();
                const int caret = line->cursorPosition();
                // Deletes everything left of the caret, not just a word: "12+34" with the caret at
                // 3 becomes "34".
                line->setText(line->text().mid(caret));
                line->setCursorPosition(0);
                handled = true;
            }
        }
    });
    return handled;
}

void TWatches::SetActiveLook(bool active)
{
    const QColor c = active ? QColor(0, 255, 255) : QColor(Qt::white);
    SetGridColour(grid1_, c);
    SetGridColour(grid2_, c);
}

bool TWatches::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) {
        // Recolours every listed window, so just one looks active. Nothing happens on
        // deactivation: the last active window keeps its colour while a window of another type is
        // in front.
        for (TWatches* w : back_.WatchWindows()) w->SetActiveLook(w == this);
    }
    return QWidget::event(e);
}

void TWatches::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FitColumns();
}

void TWatches::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FitColumns();
}

void TWatches::FitColumns()
{
    // An eighth of the width, but at least 16 pixels: 400 gives 50, while 100 would give 12 and is
    // raised to 16.
    for (QTableWidget* g : {grid1_, grid2_}) g->setColumnWidth(0, std::max(g->width() / 8, 16));
}

// ------------------------------------------------------------- back form --

TKBack::TKBack() : timer1_(new QTimer(this))
{
    setObjectName(QStringLiteral("KBack"));
    setWindowTitle(QStringLiteral("KBack"));
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // Centres the form in the available area: with 1920 by 1040 at the origin, left is (1920 -
        // 468) / 2 = 726 and top is (1040 - 265) / 2 = 387.
        left_ = r.left() + (r.width() - kWidth) / 2;
        top_ = r.top() + (r.height() - kHeight) / 2;
    }
    timer1_->setInterval(1);
    timer1_->setTimerType(Qt::PreciseTimer);
    connect(timer1_, &QTimer::timeout, this, [this] { Guarded([this] { TimeOutTick(SecondsClock()); }); });
    // The callback captures this form, so the destructor must take it away.
    ProgramTimeOut().OnArmedChange = [this](bool armed) {
        if (armed) timer1_->start();
        else timer1_->stop();
    };
    // The time-out may have been armed before the callback was set, and that change was not seen.
    if (ProgramTimeOut().Armed()) timer1_->start();
    // The watch window of the start-up: never shown, the one from which the
    // windows that the user opens cascade.
    auto* first = new TWatches(*this);
    // This window must survive a close, as later ones take their place from it; the form's
    // destructor deletes it.
    first->setAttribute(Qt::WA_DeleteOnClose, false);
    first->move(left_ + kClientWidth / 2 + 10, top_ + (kHeight - kClientHeight));
    gBack = this;
}

TKBack::~TKBack()
{
    if (gBack == this) gBack = nullptr;
    ProgramTimeOut().OnArmedChange = nullptr;
    // The windows leave the list as they go.
    while (!watches_.empty()) delete watches_.back();
}

// Called from the window's destructor, so w is only compared, never dereferenced.
void TKBack::Left(TWatches* w) { watches_.erase(std::remove(watches_.begin(), watches_.end(), w), watches_.end()); }

TWindowRect TKBack::Rect() const { return {left_, top_, kWidth, kHeight}; }

TWatches* TKBack::OpenWatchWindow(const std::string& title)
{
    const TWatchKind* kind = WatchKindOfTitle(title);
    // Checked before a window is made, since a new one joins the list at once.
    if (!kind) return nullptr;
    auto* w = new TWatches(*this);
    // The window opened just before this one.
    const TWatches* previous = watches_.size() >= 2 ? watches_[watches_.size() - 2] : nullptr;
    TWindowRect prev;
    if (previous) {
        // Its place on the screen, and the size of its inside (which the new
        // window takes over).
        const QRect f = previous->frameGeometry(), g = previous->geometry();
        prev = {f.left(), f.top(), g.width(), g.height()};
    }
    int sw = 1024, sh = 768;
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        sw = s->geometry().width();
        sh = s->geometry().height();
    }
    const TWindowRect r = PlaceWatchWindow(previous ? &prev : nullptr, Rect(), kClientWidth, kClientHeight,
                                           w->height(), sw, sh);
    w->move(r.left, r.top);
    w->resize(r.width, r.height);
    // The kind comes first because the heading and the object rows depend on it; the modules come
    // before the selection because a row can be made current only once it exists.
    w->SetKind(kind->title, kind->objectClass);
    w->ShowModules();
    w->SelectModuleRow(WatchRowOfCurrentModule());
    w->show();
    return w;
}

void TKBack::TimeOutTick(long double now)
{
    if (!ProgramTimeOut().Tick(now)) return;
    // Without a current run loop, a time-out that has come due runs no command.
    if (TRunLoop* loop = CurrentRunLoop()) RunTimeOutCommand(*loop);
}

std::string TKBack::FolderDialog(const std::string& initialDir)
{
    std::string folder;
    // The picker's title in Russian under the Russian UI.
    const bool russian = Kv().UiLanguage == 1;
    const std::string title = russian ? "\xC2\xFB\xE1\xF0\xE0\xF2\xFC \xEF\xE0\xEF\xEA\xF3" : "Select folder";
    if (!Dialogs().ChooseFolder(initialDir, title, folder)) return std::string();
    return folder;
}

} // namespace kv
