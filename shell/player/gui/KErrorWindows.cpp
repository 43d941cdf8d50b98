/*
 * Shows program errors in modal windows and offers the lock window that stops a run. The installed
 * handler passes each TErrorDisplay to ShowErrorWindow, which fills the one shared syntax form or
 * builds a new run-time window. Both put the source into a memo through SetSourceText, which marks
 * the place of the error, and take their heights from the layout functions. With automatic dialogs
 * the window is still built, but its text is logged and nothing waits for the user.
 */
#include "shell/player/gui/KErrorWindows.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

#include "core/files/Utils_file.h"
#include "shell/player/gui/KEditMenus.h"
#include "shell/player/gui/KQtSupport.h"
#include "shell/player/logic/KErrorLayout.h"
#include "shell/player/logic/KRunLoop.h"
#include "shell/texts/KLanguage.h"

namespace kv {

namespace {

// Without a screen a height of 768 is assumed, so the layout sums still have a usable limit.
int ScreenHeight()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().height() : 768;
}

QFont CourierBold(int pixelSize)
{
    QFont f(QStringLiteral("Courier New"));
    // The hint asks for a typewriter face as a substitute where Courier New is not installed.
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(true);
    f.setPixelSize(pixelSize);
    return f;
}

// Window and WindowText colour dialogs and labels, Base and Text colour the memos; setting both
// pairs lets one function serve them all.
void Colour(QWidget* w, const QColor& bg, const QColor& fg)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::Base, bg);
    p.setColor(QPalette::WindowText, fg);
    p.setColor(QPalette::Text, fg);
    // The selection stays visible when the memo has no focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QTextEdit* Memo(QWidget* parent, bool centred)
{
    auto* m = new QTextEdit(parent);
    m->setReadOnly(true);
    m->setAcceptRichText(false);
    m->setLineWrapMode(QTextEdit::NoWrap);
    if (centred) {
        // The alignment is a default of the document, not of a paragraph, so text set later is
        // centred as well.
        QTextOption o = m->document()->defaultTextOption();
        o.setAlignment(Qt::AlignHCenter);
        m->document()->setDefaultTextOption(o);
    }
    return m;
}

// Joins the lines with a single newline each, so that every line becomes one text block and a line
// number can be used as a block number.
QString Lines(const std::string& text)
{
    QStringList out;
    for (const std::string& l : SplitLines(text)) out << ToQt(l);
    return out.join(QLatin1Char('\n'));
}

void CentreOnScreen(QWidget* w)
{
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = w->frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        w->move(r.topLeft());
    }
}

} // namespace

// Line and column count from zero. A line outside the text leaves the source shown without a mark.
void SetSourceText(QTextEdit* memo, const std::string& source, int line, int column, int length)
{
    memo->setPlainText(Lines(source));
    QTextDocument* doc = memo->document();
    QTextBlock b = doc->findBlockByNumber(line);
    if (!b.isValid()) return;
    QTextCursor c(doc);
    // b.length() includes the block's separator: for "x=1" it is 4, so the column is held to 3,
    // the end of the line.
    const int inBlock = std::min(column, std::max(0, b.length() - 1));
    c.setPosition(b.position() + inBlock);
    // The selection must end within the line. In "x=1", column 1 with length 2 is selected (1 + 2
    // <= 3), while column 2 with length 2 only places the cursor.
    if (length > 0 && inBlock + length <= b.length() - 1)
        c.setPosition(b.position() + inBlock + length, QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
    memo->ensureCursorVisible();
}

// ------------------------------------------------------ run-time window --

TFError::TFError(const TErrorDisplay& d, QWidget* parent) : QDialog(parent), d_(d)
{
    setWindowTitle(ToQt(d.Caption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The window must not delete itself on closing, since ShowErrorWindow owns it through a
    // unique_ptr.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Colour(this, Qt::red, Qt::yellow);
    setFont(CourierBold(17));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 0, 8, 0);
    auto* panel3 = new QWidget(this);
    outer->addWidget(panel3);
    auto* v = new QVBoxLayout(panel3);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(0);

    memo1_ = Memo(panel3, true);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setFont(CourierBold(17));
    Colour(memo1_, Qt::white, Qt::black);
    v->addWidget(memo1_, 1);

    auto* panel4 = new QWidget(panel3);
    auto* pv = new QVBoxLayout(panel4);
    pv->setContentsMargins(0, 0, 0, 10);
    memo2_ = Memo(panel4, true);
    memo2_->setObjectName(QStringLiteral("Memo2"));
    memo2_->setFrameStyle(QFrame::NoFrame);
    memo2_->setFont(CourierBold(17));
    Colour(memo2_, Qt::red, Qt::yellow);
    memo2_->setPlainText(Lines(d.Message));
    ok_ = new QPushButton(QStringLiteral("OK"), panel4);
    ok_->setMinimumWidth(70);
    ok_->setMaximumWidth(220);
    pv->addWidget(memo2_);
    pv->addWidget(ok_, 0, Qt::AlignHCenter);
    v->addWidget(panel4);
    connect(ok_, &QPushButton::clicked, this, [this] { Guarded([this] { accept(); }); });

    // This must come before the geometry below, which takes the number of source lines from
    // memo1_'s block count.
    SetSourceText(memo1_, d.Source, d.SelLine, d.SelColumn, d.SelLength);
    InstallEditMenu(memo1_);
    InstallEditMenu(memo2_);

    // An empty message still gets the room of one line.
    const int lines = std::max<int>(1, static_cast<int>(d.MessageLines.size()));
    const TRunTimeErrorLayout g = RunTimeErrorGeometry(
        QFontMetrics(memo2_->font()).height(), lines, ok_->sizeHint().height(),
        QFontMetrics(memo1_->font()).height(), memo1_->document()->blockCount(), 8, ScreenHeight());
    memo2_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo2_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The document keeps a margin above and below its text, so it is added twice; without it the
    // last line would be cut, as the scroll bars are off.
    memo2_->setFixedHeight(g.MessageHeight + 2 * static_cast<int>(memo2_->document()->documentMargin()));
    panel4->setFixedHeight(g.BottomHeight);
    resize(538, g.ClientHeight);
}

void TFError::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Replaces the caption given by the display with the UI table's one each time the window
    // appears.
    setWindowTitle(ToQt(UiText(TUiText::ErrorCaption)));
    CentreOnScreen(this);
    // With the focus on OK the keyboard can close the window at once, instead of landing in a
    // memo.
    ok_->setFocus();
}

// --------------------------------------------------------- syntax window --

void TExpectedList::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The base class makes its own word selection first; WordAround then starts from it and the
    // result replaces it.
    QPlainTextEdit::mouseDoubleClickEvent(e);
    Guarded([this] {
        QTextCursor c = textCursor();
        // Program strings have one byte per character, so offsets in text can serve as cursor
        // positions.
        const std::string text = FromQt(toPlainText());
        int start = c.selectionStart();
        int length = c.selectionEnd() - start;
        WordAround(text, start, length);
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        setTextCursor(c);
    });
}

TExpectedForm::TExpectedForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Colour(this, Qt::red, Qt::yellow);
    setFont(CourierBold(14));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(13, 0, 13, 0);
    v->setSpacing(0);
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setAlignment(Qt::AlignHCenter);
    v->addWidget(label1_);
    v->addSpacing(7);
    memo1_ = Memo(this, false);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    Colour(memo1_, Qt::white, Qt::black);
    v->addWidget(memo1_, 1);
    // Despite its name this is a label, holding the heading above the list of expected items.
    memo2_ = new QLabel(this);
    memo2_->setObjectName(QStringLiteral("Memo2"));
    v->addWidget(memo2_);
    memo3_ = new TExpectedList(this);
    memo3_->setObjectName(QStringLiteral("Memo3"));
    memo3_->setReadOnly(true);
    memo3_->setLineWrapMode(QPlainTextEdit::NoWrap);
    Colour(memo3_, Qt::white, Qt::black);
    v->addWidget(memo3_, 1);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setMinimumWidth(70);
    v->addSpacing(8);
    v->addWidget(ok_, 0, Qt::AlignHCenter);
    v->addSpacing(8);
    connect(ok_, &QPushButton::clicked, this, [this] { Guarded([this] { accept(); }); });
    InstallEditMenu(memo1_);
    InstallEditMenu(memo3_);
    resize(468, 392);
}

// The form is reused, so each call replaces all texts of the previous error. The texts and fonts
// are set before the measuring, because the heights depend on them.
void TExpectedForm::Fill(const TErrorDisplay& d)
{
    d_ = d;
    setWindowTitle(ToQt(d.Caption));
    QFont f = CourierBold(15);
    memo1_->setFont(f);
    memo3_->setFont(f);
    label1_->setText(ToQt(d.TitleLine));
    QStringList items;
    for (const std::string& s : d.ExpectedItems) items << ToQt(s);
    memo3_->setPlainText(items.join(QLatin1Char('\n')));
    memo2_->setText(ToQt(d.Heading));
    const int fh = memo2_->fontMetrics().height() + 2;
    const int list = ExpectedListHeight(fh, static_cast<int>(d.ExpectedItems.size()));
    // The list's minimum height is capped at a quarter of the screen: with 1000 pixels available
    // it is at most 250, and longer lists scroll.
    memo3_->setMinimumHeight(std::min(list, ScreenHeight() / 4));
    const int frame = 0;
    const int h = SyntaxWindowHeight(frame, label1_->sizeHint().height(), list, 7,
                                     ok_->sizeHint().height() + 16, ScreenHeight());
    // Adds room for three source lines to the computed height and never goes below 200 pixels.
    resize(460 + 26, std::max(h + memo1_->fontMetrics().height() * 3, 200));
    SetSourceText(memo1_, d.Source, d.SelLine, d.SelColumn, d.SelLength);
    CentreOnScreen(this);
}

void TExpectedForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    setWindowTitle(ToQt(UiText(TUiText::ErrorCaption)));
    ok_->setFocus();
}

// ------------------------------------------------------------ lock window --

TLock::TLock(QWidget* parent) : QDialog(parent)
{
    // With CustomizeWindowHint and no close button hint the title bar offers no closing, which
    // leaves the abort button as the visible way to stop.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    auto* v = new QVBoxLayout(this);
    label_ = new QLabel(this);
    QFont f = label_->font();
    f.setBold(true);
    f.setPixelSize(16);
    label_->setFont(f);
    label_->setAlignment(Qt::AlignCenter);
    button_ = new QPushButton(this);
    button_->setFixedSize(240, 27);
    v->addWidget(label_);
    v->addWidget(button_, 0, Qt::AlignHCenter);
    connect(button_, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // The button only requests the stop and closes the window; ending the run is up to the
            // code that honours the request.
            RequestStop();
            close();
        });
    });
    ApplyTexts();
    resize(468, 135);
}

void TLock::ApplyTexts()
{
    setWindowTitle(ToQt(UiText(TUiText::LockWarning)));
    label_->setText(ToQt(UiText(TUiText::LockExecuting)));
    button_->setText(ToQt(UiText(TUiText::LockAbort)));
}

void TLock::showEvent(QShowEvent* e)
{
    // The texts are read again at each showing, so a language changed since the construction takes
    // effect.
    ApplyTexts();
    QDialog::showEvent(e);
}

// ---------------------------------------------------------------- showing --

TExpectedForm& ExpectedForm()
{
    // The form is created at the first call, which must come after the QApplication exists. Only
    // the pointer is static, so no widget destructor runs during static destruction, when the
    // application object is gone.
    static TExpectedForm* form = new TExpectedForm();
    return *form;
}

// exec() blocks until the user closes the window, so the caller resumes after that. In the
// automatic mode showEvent does not run, and the logged text is read back from the filled widgets.
void ShowErrorWindow(const TErrorDisplay& d)
{
    if (d.Window == TErrorWindow::Syntax) {
        TExpectedForm& f = ExpectedForm();
        f.Fill(d);
        if (AutoDialogs()) {
            LogDialog("syntax error window: " + f.TitleLabel()->text().toStdString());
            return;
        }
        f.exec();
        return;
    }
    auto w = std::make_unique<TFError>(d);
    if (AutoDialogs()) {
        LogDialog("error window: " + w->MessageMemo()->toPlainText().toStdString());
        return;
    }
    w->exec();
}

void InstallErrorWindows()
{
    // The handler stays installed until it is replaced; the services' destructor in Kivrel.cpp
    // sets an empty one before it takes the platform services away.
    SetErrorDisplayHandler([](const TErrorDisplay& d) { ShowErrorWindow(d); });
}

} // namespace kv
