/*
 * Builds the player's main window and joins the application runner run_, the navigation nav_ and
 * the document view docs_ to its menus, address bar and calculator line. Targets from the command
 * line, the dialogs or a drop end either in run_.RunApplication or in nav_.NavigateUrl. The
 * constructor creates menus and labels without texts and SetLanguage fills them in; the command
 * line is carried out later, by the first call of Idle. Graph and documents share one stack, whose
 * current page is the display mode. closeEvent turns the outcome of a run into the exit status of
 * the process.
 */
#include "shell/player/gui/KMainWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/KForms.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "graphics/qt/KGraphPicture.h"
#include "graphics/qt/KKivrelGraphWidget.h"
#include "platform/KDialogs.h"
#include "platform/KSettings.h"
#include "shell/player/gui/KAbout.h"
#include "shell/player/gui/KDocumentView.h"
#include "shell/player/gui/KEditMenus.h"
#include "shell/player/gui/KErrorWindows.h"
#include "shell/player/gui/KKeyRouter.h"
#include "shell/player/gui/KMediaPlayer.h"
#include "shell/player/gui/KQtSupport.h"
#include "shell/player/gui/KWatches.h"
#include "shell/player/logic/KFileHelpers.h"
#include "shell/texts/KLanguage.h"

namespace kv {

namespace {
TK_player* gMainPlayer = nullptr;

} // namespace

TK_player* MainPlayer() { return gMainPlayer; }

void ShowLockWindow()
{
    // Does nothing before the constructor has finished or after the window is gone, as gMainPlayer
    // is null then.
    if (gMainPlayer) gMainPlayer->LockWindow().show();
}

TK_player::TK_player(std::vector<std::string> arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(std::move(arguments)), run_(*this)
{
    setObjectName(QStringLiteral("K_player"));
    setWindowTitle(QStringLiteral("KIVREL: "));
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(true);
    f.setPointSize(10);
    setFont(f);
    setAcceptDrops(true);
    BuildMenus();
    BuildPanels();
    // These three windows have no Qt parent; the unique_ptr members own them. lock_ must exist
    // before SetLanguage below, which calls its ApplyTexts.
    lock_ = std::make_unique<TLock>();
    media_ = std::make_unique<TMediaPlayerForm>();
    back_ = std::make_unique<TKBack>();
    router_ = new TKeyRouter(this);
    // Installed on the application, not on this window, so that the router sees the keys of user
    // forms, which are windows of their own.
    qApp->installEventFilter(router_);
    run_.TrustWebApplications = SettingFlag("Web/TrustApplications", false);
    resize(647, 549);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    SetLanguage();
    // Set last, so that MainPlayer never hands out a half-built window.
    gMainPlayer = this;
}

TK_player::~TK_player()
{
    if (gMainPlayer == this) gMainPlayer = nullptr;
    // The filter goes first; router_ itself is a child of this window and is deleted by Qt
    // afterwards.
    qApp->removeEventFilter(router_);
    // Takes back the busy cursor if it is still set, since the override belongs to the application
    // and would outlive the window.
    if (cursorSet_) QGuiApplication::restoreOverrideCursor();
}

void TK_player::BuildMenus()
{
    QMenuBar* bar = menuBar();
    file1_ = bar->addMenu(QString());
    open1_ = file1_->addAction(QString(), this, [this] { Guarded([this] { OpenApplicationDialog(); }); });
    www1_ = file1_->addAction(QString(), this, [this] { Guarded([this] { OpenWwwFileDialog(); }); });
    file1_->addSeparator();
    close1_ = file1_->addAction(QString(), this, [this] { Guarded([this] { close(); }); });
    // Back, Forward and About are actions placed directly on the menu bar, without a submenu.
    back1_ = bar->addAction(QString(), this, [this] { Guarded([this] { HistoryBack(); }); });
    forward1_ = bar->addAction(QString(), this, [this] { Guarded([this] { HistoryForward(); }); });
    options1_ = bar->addMenu(QString());
    language1_ = options1_->addMenu(QString());
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    english1_ = language1_->addAction(QString());
    russian1_ = language1_->addAction(QString());
    german1_ = language1_->addAction(QString());
    // The position in this list is the language number: 0 English, 1 Russian, 2 German, the same
    // as in LanguageAction. Each lambda captures its own copy, so a changed order here would
    // select the wrong language.
    int lang = 0;
    for (QAction* a : {english1_, russian1_, german1_}) {
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, lang] { Guarded([this, lang] { SelectLanguage(lang); }); });
        ++lang;
    }
    // setChecked does not emit triggered, so this mark does not start SelectLanguage.
    english1_->setChecked(true);
    about1_ = bar->addAction(QString(), this, [this] { Guarded([this] { ShowAbout(); }); });
}

void TK_player::BuildPanels()
{
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(11);
    auto* panel2 = new QWidget(central);
    panel2->setFixedHeight(35);
    auto* h2 = new QHBoxLayout(panel2);
    h2->setContentsMargins(10, 4, 10, 4);
    comboBox3_ = new QComboBox(panel2);
    comboBox3_->setObjectName(QStringLiteral("ComboBox3"));
    comboBox3_->setEditable(true);
    comboBox3_->setFont(arial);
    // NoInsert stops Qt from adding the typed text on Enter; AddressBarAdd alone fills this list.
    comboBox3_->setInsertPolicy(QComboBox::NoInsert);
    button1_ = new QPushButton(QStringLiteral("..."), panel2);
    button1_->setObjectName(QStringLiteral("Button1"));
    button1_->setFixedWidth(40);
    h2->addWidget(comboBox3_, 1);
    h2->addWidget(button1_);
    connect(button1_, &QPushButton::clicked, this, [this] { Guarded([this] { OpenWwwFileDialog(); }); });
    // Enter in the address bar navigates to its text.
    connect(comboBox3_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        Guarded([this] { NavigateUrl(FromQt(comboBox3_->currentText())); });
    });
    v->addWidget(panel2);

    area_ = new QStackedWidget(central);
    // The graph component: black axes on white, green pens, yellow brushes.
    graph_ = new TKivrelGraphWidget(area_);
    graph_->setObjectName(QStringLiteral("KivrelGraph1"));
    graph_->SetColor(clWhite);
    graph_->SetAxesColor(clBlack);
    graph_->SetPenColor(clGreen);
    graph_->SetBrushColor(clYellow);
    kivrelGraph1_ = graph_;
    area_->addWidget(kivrelGraph1_);
    docs_ = new TDocumentView(area_);
    area_->addWidget(docs_->Widget());
    area_->setCurrentWidget(kivrelGraph1_);
    // The document view asks nav_ before it navigates; both the returned answer and whatever nav_
    // writes into copy go back to the view.
    docs_->OnBeforeNavigate = [this](const std::string& address, bool top, std::string& copy) {
        return nav_.BeforeNavigate(address, top, copy);
    };
    docs_->OnShown = [this] { area_->setCurrentWidget(docs_->Widget()); };
    // The window's browser stands in the component's place: the component's
    // modes switch the stack, and a page shown by the window is media mode.
    graph_->ModeHandler = [this](TGrMode m) {
        area_->setCurrentWidget(m == TGrMode::GraphMode ? kivrelGraph1_ : docs_->Widget());
    };
    connect(area_, &QStackedWidget::currentChanged, this, [this](int) {
        const TGrMode m = area_->currentWidget() == kivrelGraph1_ ? TGrMode::GraphMode : TGrMode::MediaMode;
        if (graph_->GetGrMode() != m) graph_->SwitchGrMode(m);
    });
    v->addWidget(area_, 1);

    auto* panel1 = new QWidget(central);
    panel1->setFixedHeight(55);
    auto* g = new QGridLayout(panel1);
    g->setContentsMargins(10, 2, 10, 2);
    label2_ = new QLabel(panel1);
    label2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    comboBox2_ = new QComboBox(panel1);
    comboBox2_->setObjectName(QStringLiteral("ComboBox2"));
    comboBox2_->setEditable(true);
    comboBox2_->setInsertPolicy(QComboBox::NoInsert);
    label3_ = new QLabel(panel1);
    label3_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit1_ = new QLineEdit(panel1);
    edit1_->setObjectName(QStringLiteral("Edit1"));
    edit1_->setReadOnly(true);
    edit1_->setFrame(false);
    g->addWidget(label2_, 0, 0);
    g->addWidget(comboBox2_, 0, 1);
    g->addWidget(label3_, 1, 0);
    g->addWidget(edit1_, 1, 1);
    g->setColumnStretch(1, 1);
    // Enter, Esc and a double click are the calculator's own: the filter
    // takes the keys, so that the line's own Enter signal only comes from
    // elsewhere (an input method).
    comboBox2_->lineEdit()->installEventFilter(this);
    connect(comboBox2_->lineEdit(), &QLineEdit::returnPressed, this, [this] { Guarded([this] { Calculator(true); }); });
    v->addWidget(panel1);

    InstallEditMenu(comboBox3_->lineEdit(), TEditMenuKind::Line);
    InstallEditMenu(comboBox2_->lineEdit(), TEditMenuKind::Line);
    InstallEditMenu(edit1_, TEditMenuKind::Result);

    setCentralWidget(central);
}

QAction* TK_player::LanguageAction(int language) const
{
    // Any number other than 1 and 2 gives English; SelectLanguage checks the range before it comes
    // here.
    return language == 1 ? russian1_ : language == 2 ? german1_ : english1_;
}

bool TK_player::MediaMode() const { return area_->currentWidget() != kivrelGraph1_; }

// Rewrites the visible texts from the current UI language, so Kv().UiLanguage and the loaded
// strings must be up to date before the call.
void TK_player::SetLanguage()
{
    setWindowTitle(ToQt(UiText(TUiText::PlayerTitle)));
    about1_->setText(ToQt(UiText(TUiText::MenuAbout)));
    options1_->setTitle(ToQt(UiText(TUiText::MenuOptions)));
    language1_->setTitle(ToQt(UiText(TUiText::MenuLanguage)));
    english1_->setText(ToQt(UiText(TUiText::MenuEnglish)));
    // "Russian" is always written in Cyrillic, whatever the UI language.
    russian1_->setText(ToQtIn(UiText(TUiText::MenuRussian), 1));
    german1_->setText(ToQt(UiText(TUiText::MenuGerman)));
    forward1_->setText(ToQt(UiText(TUiText::MenuForward)));
    back1_->setText(ToQt(UiText(TUiText::MenuBack)));
    file1_->setTitle(ToQt(UiText(TUiText::MenuFile)));
    open1_->setText(ToQt(UiText(TUiText::MenuOpen)));
    www1_->setText(ToQt(UiText(TUiText::MenuOpenWww)));
    close1_->setText(ToQt(UiText(TUiText::MenuExit)));
    // The address bar falls back to the start page text on every language change. Idle therefore
    // settles the language before it shows a target there.
    comboBox3_->setEditText(ToQt(UiText(TUiText::StartPage)));
    label2_->setText(ToQt(UiText(TUiText::Calculate)));
    label3_->setText(ToQt(UiText(TUiText::Result)));
    lock_->ApplyTexts();
}

void TK_player::SelectLanguage(int language)
{
    // A number outside 0 to 2 leaves the current language as it is.
    if (language < 0 || language > 2) return;
    // The language number and its strings come before SetLanguage, which reads both through
    // UiText.
    Kv().UiLanguage = language;
    LoadLanguageStrings(language);
    SetLanguage();
    // Needed when the choice did not come from the menu but from the locale or a switch; the
    // exclusive group clears the old mark.
    LanguageAction(language)->setChecked(true);
}

void TK_player::Idle()
{
    if (firstIdle_) return;
    // Set before the work starts, so that a call arriving while this one is still running returns
    // at once.
    firstIdle_ = true;
    // The user's locale comes first and the switches after it, so a language switch on the command
    // line overrides the locale; of several, the last one stays.
    const int locale = LanguageOfLocaleName(UserLanguageName());
    if (locale >= 0) SelectLanguage(locale);
    TStartPlan plan = PlanStart(arguments_, ExeDir(), [](const std::string& p) { return FileExists(p); });
    // The switches are applied before the target is opened, so that QuitWhenDone and WatchesSwitch
    // already hold when the application starts.
    for (TSwitch s : plan.Switches) {
        if (s == TSwitch::Quit) run_.QuitWhenDone = true;
        else if (s == TSwitch::Watches) run_.WatchesSwitch = true;
        else SelectLanguage(LanguageOfSwitch(s));
    }
    // A relative path of the command line lies in the folder the player
    // was started in.
    std::error_code ec;
    const std::string cwd = ProgramFileName(std::filesystem::current_path(ec).string());
    switch (plan.Action) {
    case TStartPlan::TAction::OpenTarget:
        // Cleared first, so that the test after OpenTarget sees only a refusal or a failed
        // navigation of this target.
        applicationRefused_ = false;
        OpenTarget(AbsoluteTarget(plan.Target, cwd));
        // "-Q" with an application that never ran: nothing more will end it.
        if (run_.QuitWhenDone && applicationRefused_ && isVisible()) CloseMainWindow();
        break;
    case TStartPlan::TAction::ShowPage:
        comboBox3_->setEditText(ToQt(plan.Target));
        NavigateUrl(plan.Target);
        break;
    case TStartPlan::TAction::Nothing:
        break;
    }
}

void TK_player::OpenTarget(const std::string& target)
{
    // Path is what the user sees in the address bar and Address is what is navigated to. A target
    // of any other kind is ignored.
    const TTargetAction a = ClassifyTarget(target);
    if (a.Kind == TTargetAction::TKind::RunApplication) {
        RunLocalApplication(a.Path);
    } else if (a.Kind == TTargetAction::TKind::Navigate) {
        comboBox3_->setEditText(ToQt(a.Path));
        NavigateUrl(a.Address);
    }
}

void TK_player::NavigateUrl(const std::string& address) { nav_.NavigateUrl(address); }

void TK_player::RunLocalApplication(const std::string& path)
{
    // Whatever was classified before, this one comes from a local file.
    TRunOrigin& o = Kv().Origin;
    // Clears what an earlier web application may have left, or the local one would run under that
    // origin. The plain RunApplication leaves Kv().Origin untouched and so keeps what its caller
    // has set.
    o.FromWeb = false;
    o.Origin.clear();
    o.OwnFolder.clear();
    run_.RunApplication(path);
}

// ------------------------------------------------------------ File menu --

void TK_player::AddRecentMenuItem(const std::string& path)
{
    // When the list does not take the path, the menu stays as it is and nothing is run.
    if (!recent_.Add(path)) return;
    RebuildRecentMenu();
    RunLocalApplication(path);
}

void TK_player::RunRecentEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(recent_.Entries().size())) return;
    // A copy, not a reference: MoveToTop may reorder the entries, and the same index could then
    // name another file.
    const std::string path = recent_.Entries()[static_cast<size_t>(index)];
    recent_.MoveToTop(index);
    RebuildRecentMenu();
    RunLocalApplication(path);
}

void TK_player::RebuildRecentMenu()
{
    for (QAction* a : recentActions_) {
        file1_->removeAction(a);
        // deleteLater and not delete, because the rebuild may have been started by one of these
        // very actions, whose triggered signal is still being delivered.
        a->deleteLater();
    }
    recentActions_.clear();
    // Made once, with the first entry, and then kept. The entries go in front of it, between the
    // fixed separator and this one, with Exit below.
    if (!recentSeparator_ && !recent_.Entries().empty()) recentSeparator_ = file1_->insertSeparator(close1_);
    QAction* before = recentSeparator_ ? recentSeparator_ : close1_;
    int index = 0;
    for (const std::string& path : recent_.Entries()) {
        auto* a = new QAction(ToQt(path), file1_);
        a->setData(QString::fromStdString(path));
        // The index is captured by value and fits the list as it is now; any change of the order
        // must be followed by a rebuild, which makes new actions.
        connect(a, &QAction::triggered, this, [this, index] { Guarded([this, index] { RunRecentEntry(index); }); });
        file1_->insertAction(before, a);
        recentActions_.push_back(a);
        ++index;
    }
}

void TK_player::OpenApplicationDialog()
{
    const std::string path =
        RunFileDialog(UiText(TUiText::OpenFilter), UiText(TUiText::OpenTitle), 1, std::string(), false);
    // An empty path means no file was chosen.
    if (!path.empty()) AddRecentMenuItem(path);
}

void TK_player::OpenWwwFileDialog()
{
    const std::string path =
        RunFileDialog(UiText(TUiText::WwwFilter), UiText(TUiText::OpenFileTitle), 1, std::string(), false);
    // The chosen file goes through OpenTarget, so it may be run or navigated to, and it is not
    // added to the recent files.
    if (!path.empty()) OpenTarget(path);
}

void TK_player::HistoryBack()
{
    // Recording is switched on and the document page brought to the front before the step back, so
    // the page that appears is visible even if the graph was showing.
    docs_->SetHistoryRecording(true);
    area_->setCurrentWidget(docs_->Widget());
    docs_->HistoryBack(1);
}

void TK_player::HistoryForward()
{
    docs_->SetHistoryRecording(true);
    area_->setCurrentWidget(docs_->Widget());
    docs_->HistoryForward(1);
}

void TK_player::ShowAbout()
{
    TKAbout about(this);
    // With AutoDialogs the texts are logged instead, because exec would wait for a user to close
    // the window.
    if (AutoDialogs()) {
        LogDialog("about: " + about.TitleLabel()->text().toStdString() + " " +
                  about.VersionLabel()->text().toStdString() + "\n" + about.Text()->toPlainText().toStdString());
        return;
    }
    about.exec();
}

// -------------------------------------------------------- calculator line --

void TK_player::Calculate()
{
    const std::string text = FromQt(comboBox2_->currentText());
    if (text.empty()) return;
    std::string shown;
    // On failure the error is shown and the result field keeps its previous value.
    if (!EvaluateValue(text, shown)) {
        ShowError(Kv().Err.ErrorCode);
        return;
    }
    edit1_->setText(ToQt(shown));
}

// Evaluates the calculator line; enter is true for the Enter key and false for a double click,
// which leaves text and cursor alone.
void TK_player::Calculator(bool enter)
{
    const QString text = comboBox2_->currentText();
    if (text.isEmpty()) return;
    // Reset before the evaluation, because a position left by an earlier error would be taken for
    // one of this text below.
    Kv().Err.ErrorPos = 0;
    // The text goes to the top of the list, also when it is there already.
    CalculatorHistoryAdd(calculatorList_, FromQt(text));
    comboBox2_->insertItem(0, text);
    // Deselecting the entry empties the edit line, so the text is put back right after; Calculate
    // reads it from there.
    comboBox2_->setCurrentIndex(-1);
    comboBox2_->setEditText(text);
    Calculate();
    if (!enter) return;
    if (Kv().Err.ErrorPos > 0) {
        comboBox2_->setFocus();
        // ErrorPos counts from 1 and the cursor from 0: an error at position 5 puts the cursor at
        // 4, just before the faulty character.
        comboBox2_->lineEdit()->setCursorPosition(std::max(Kv().Err.ErrorPos - 1, 0));
    } else {
        // Without an error position the line is cleared for the next expression; the old one can
        // still be picked from the list.
        comboBox2_->setEditText(QString());
    }
}

void TK_player::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The first activation: graph commands address this window's graph.
    if (!graphActivated_) {
        graphActivated_ = true;
        SetCurrentGraph(graph_);
        graph_->SwitchGrMode(TGrMode::GraphMode);
    }
}

bool TK_player::eventFilter(QObject* watched, QEvent* e)
{
    // Only the calculator's edit line is handled here; the events of other objects go to the base
    // class.
    if (watched != comboBox2_->lineEdit()) return QMainWindow::eventFilter(watched, e);
    bool handled = false;
    Guarded([&] {
        if (e->type() == QEvent::MouseButtonDblClick) {
            Calculator(false);
            handled = true;
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Escape) {
                comboBox2_->setEditText(QString());
                handled = true;
            } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Return and the keypad's Enter count alike. Since the key is swallowed,
                // returnPressed does not fire as well and the text is evaluated once.
                Calculator(true);
                handled = true;
            }
        }
    });
    return handled;
}

// --------------------------------------------------------- dropped files --

void TK_player::dragEnterEvent(QDragEnterEvent* e)
{
    // Without this acceptance Qt would not deliver the drop to dropEvent.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TK_player::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty()) return;
    // Of several dropped files only the first is opened. A local file gives its path, anything
    // else its full address.
    const QUrl& u = urls.first();
    const std::string path = FromQt(u.isLocalFile() ? u.toLocalFile() : u.toString());
    // Accepted before the file is opened, so the answer to the drag source does not depend on how
    // the opening ends.
    e->acceptProposedAction();
    Guarded([&] { FileDropped(path); });
}

void TK_player::FileDropped(const std::string& path)
{
    std::string folder, name, ext;
    SplitPath(path, folder, name, ext);
    const std::string lower = LowerCaseLatin(name + ext);
    // The case does not matter: DEMO.KVX becomes demo.kvx, and its last 4 of 8 characters match.
    // The length test must come first, because for a shorter name size() - 4 would wrap around and
    // compare would throw.
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".kvx") == 0) AddRecentMenuItem(path);
    else NavigateUrl(path);
}

// ------------------------------------------------------------- navigation --

void TK_player::RunApplication(const std::string& path) { run_.RunApplication(path); }

bool TK_player::ConfirmWebApplication(const std::string& address)
{
    std::string text = UiText(TUiText::WebConfirm) + "\n\n" + address;
    // The note about the limits is added only when web applications run with them.
    if (!run_.TrustWebApplications) text += "\n\n" + UiText(TUiText::WebConfirmLimits);
    const bool yes = Dialogs().Confirm(text, UiText(TUiText::WebConfirmCaption));
    // Remembered for the exit status: with QuitWhenDone, a refused application ends the player
    // with 1.
    if (!yes) applicationRefused_ = true;
    return yes;
}

void TK_player::ShowDocument(const std::string& address, const std::string& localCopy)
{
    docs_->ShowDocument(address, localCopy);
}

void TK_player::AddressBarAdd(const std::string& text)
{
    // If the list does not take the text, the box and its current text stay unchanged.
    if (!AddressListAdd(addressList_, text)) return;
    // Refilling the box would otherwise emit index and text changes for every step.
    const QSignalBlocker block(comboBox3_);
    comboBox3_->clear();
    for (const std::string& a : addressList_) comboBox3_->addItem(ToQt(a));
    // Qt makes the first item added to an empty box current, so the selection is removed before
    // the text is set.
    comboBox3_->setCurrentIndex(-1);
    comboBox3_->setEditText(ToQt(text));
}

std::string TK_player::AddressBarText() const { return FromQt(comboBox3_->currentText()); }

void TK_player::SetAddressBarText(const std::string& text) { comboBox3_->setEditText(ToQt(text)); }

void TK_player::SetHistoryRecording(bool on) { docs_->SetHistoryRecording(on); }

void TK_player::AddToHistory(const std::string& address) { docs_->AddToHistory(address); }

void TK_player::NavigationFailed(const std::string& address, const std::string& reason)
{
    // Counts like a refusal, so that a target that could not be opened also gives a failure status
    // with QuitWhenDone.
    applicationRefused_ = true;
    Platform().ShowMessage("The address cannot be opened: " + address + (reason.empty() ? "" : " (" + reason + ")"),
                           "");
}

// ------------------------------------------------------------------ host --

void TK_player::ShowMainWindow()
{
    ++showCount_;
    show();
    lock_->hide();
    // The runner is told only after the window is up; if it answers true, the window closes again
    // at once through closeEvent.
    if (run_.MainWindowShown()) CloseMainWindow();
}

void TK_player::HideMainWindow() { hide(); }

void TK_player::CloseMainWindow() { close(); }

void TK_player::EnableFileMenu(bool enabled) { file1_->setEnabled(enabled); }

void TK_player::SetBusyCursor(bool busy)
{
    // Qt stacks override cursors, so each one set needs its own restore. The flag keeps at most
    // one on the stack: two calls with true and one with false still bring the normal cursor back.
    if (busy && !cursorSet_) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    } else if (!busy && cursorSet_) {
        QGuiApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

bool TK_player::HasCurrentUserForm() const
{
    const TUserForms* forms = UserForms();
    // No form list at all counts as no form.
    return forms && forms->ShownFormCount() > 0;
}

void TK_player::StopTimeOut() { back_->TimeOutTimer()->stop(); }

void TK_player::StartCommandEnded()
{
    // The picture is saved before the watch windows open.
    SaveGraphPictureOnRequest();
    for (const std::string& title : WatchesAtEnd) back_->OpenWatchWindow(title);
}

void TK_player::closeEvent(QCloseEvent* e)
{
    try {
        TUserForms* forms = UserForms();
        // While user forms are shown, closing the main window closes those forms instead and the
        // window stays. The project is cleared only by a close that finds none.
        if (forms && forms->ShownFormCount() > 0) {
            CloseAllShownForms();
            e->ignore();
            return;
        }
        ClearProjectForRun();
        lock_->hide();
        e->accept();
        // With "-Q", a failed run ends the player with a failure status.
        const bool failed = run_.ExitStatus() != 0 || applicationRefused_;
        // Without QuitWhenDone the status is 0 whatever the run returned; with it, a nonzero
        // ExitStatus or a refused target gives 1.
        QCoreApplication::exit(run_.QuitWhenDone && failed ? 1 : 0);
    } catch (const std::exception& x) {
        ShowException(&x);
        e->accept();
    } catch (...) {
        ShowException(nullptr);
        e->accept();
    }
}

} // namespace kv
