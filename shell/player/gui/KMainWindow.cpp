#include "shell/player/gui/KMainWindow.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/KForms.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"
#include "shell/player/gui/KEditMenus.h"
#include "shell/player/gui/KErrorWindows.h"
#include "shell/player/gui/KQtSupport.h"
#include "shell/texts/KLanguage.h"

namespace kv {

// ---------------------------------------------------------------- browser --

namespace {

class TTextBrowserView : public TBrowserView {
public:
    explicit TTextBrowserView(QWidget* parent) : b_(new QTextBrowser(parent))
    {
        b_->setObjectName(QStringLiteral("Browser"));
        b_->setOpenExternalLinks(false);
        b_->setOpenLinks(true);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(10);
        f.setBold(false);
        b_->setFont(f);
    }
    QWidget* Widget() override { return b_; }
    void Navigate(const std::string& address) override
    {
        const QString a = ToQt(address);
        QUrl url = QUrl::fromUserInput(a, QString(), QUrl::AssumeLocalFile);
        b_->setSource(url);
    }
    std::string CurrentAddress() const override { return FromQt(b_->source().toString()); }
    void Back() override { b_->backward(); }
    void Forward() override { b_->forward(); }

private:
    QTextBrowser* b_;
};

} // namespace

std::unique_ptr<TBrowserView> CreateBrowserView(QWidget* parent)
{
    return std::make_unique<TTextBrowserView>(parent);
}

// ------------------------------------------------------------ main window --

namespace {
TK_player* gMainPlayer = nullptr;
}

TK_player* MainPlayer() { return gMainPlayer; }

void ShowLockWindow()
{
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
    BuildMenus();
    BuildPanels();
    lock_ = std::make_unique<TLock>();
    resize(647, 549);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    SetLanguage();
    gMainPlayer = this;
}

TK_player::~TK_player()
{
    if (gMainPlayer == this) gMainPlayer = nullptr;
    if (cursorSet_) QGuiApplication::restoreOverrideCursor();
}

void TK_player::BuildMenus()
{
    QMenuBar* bar = menuBar();
    file1_ = bar->addMenu(QString());
    open1_ = file1_->addAction(QString(), this, [this] { Guarded([this] { OpenFileDialog(); }); });
    www1_ = file1_->addAction(QString(), this, [this] { Guarded([this] { OpenFileDialog(); }); });
    file1_->addSeparator();
    close1_ = file1_->addAction(QString(), this, [this] { Guarded([this] { close(); }); });
    back1_ = bar->addAction(QString(), this, [this] { Guarded([this] { browser_->Back(); }); });
    forward1_ = bar->addAction(QString(), this, [this] { Guarded([this] { browser_->Forward(); }); });
    options1_ = bar->addMenu(QString());
    language1_ = options1_->addMenu(QString());
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    english1_ = language1_->addAction(QString());
    russian1_ = language1_->addAction(QString());
    german1_ = language1_->addAction(QString());
    int lang = 0;
    for (QAction* a : {english1_, russian1_, german1_}) {
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, lang] { Guarded([this, lang] { SelectLanguage(lang); }); });
        ++lang;
    }
    english1_->setChecked(true);
    about1_ = bar->addAction(QString(), this, [this] {
        Guarded([this] {
            const QString text = ToQt(UiText(TUiText::AboutVersion)) + QStringLiteral("\n") +
                                 ToQt(UiText(TUiText::AboutText));
            if (AutoDialogs()) LogDialog("about: " + text.toStdString());
            else QMessageBox::about(this, ToQt(StripAmpersands(UiText(TUiText::MenuAbout))), text);
        });
    });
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
    comboBox3_->setInsertPolicy(QComboBox::NoInsert);
    button1_ = new QPushButton(QStringLiteral("..."), panel2);
    button1_->setObjectName(QStringLiteral("Button1"));
    button1_->setFixedWidth(40);
    h2->addWidget(comboBox3_, 1);
    h2->addWidget(button1_);
    connect(button1_, &QPushButton::clicked, this, [this] { Guarded([this] { OpenFileDialog(); }); });
    connect(comboBox3_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        Guarded([this] { OpenTarget(FromQt(comboBox3_->currentText())); });
    });
    v->addWidget(panel2);

    area_ = new QStackedWidget(central);
    kivrelGraph1_ = new QWidget(area_);
    kivrelGraph1_->setObjectName(QStringLiteral("KivrelGraph1"));
    QPalette p = kivrelGraph1_->palette();
    p.setColor(QPalette::Window, Qt::white);
    kivrelGraph1_->setPalette(p);
    kivrelGraph1_->setAutoFillBackground(true);
    area_->addWidget(kivrelGraph1_);
    browser_ = CreateBrowserView(area_);
    area_->addWidget(browser_->Widget());
    area_->setCurrentWidget(kivrelGraph1_);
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
    comboBox2_->setInsertPolicy(QComboBox::InsertAtTop);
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
    connect(comboBox2_->lineEdit(), &QLineEdit::returnPressed, this, [this] { Guarded([this] { Calculate(); }); });
    v->addWidget(panel1);

    InstallEditMenu(comboBox3_->lineEdit(), TEditMenuKind::Line);
    InstallEditMenu(comboBox2_->lineEdit(), TEditMenuKind::Line);
    InstallEditMenu(edit1_, TEditMenuKind::Result);

    setCentralWidget(central);
}

QAction* TK_player::LanguageAction(int language) const
{
    return language == 1 ? russian1_ : language == 2 ? german1_ : english1_;
}

bool TK_player::MediaMode() const { return area_->currentWidget() != kivrelGraph1_; }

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
    comboBox3_->setEditText(ToQt(UiText(TUiText::StartPage)));
    label2_->setText(ToQt(UiText(TUiText::Calculate)));
    label3_->setText(ToQt(UiText(TUiText::Result)));
    lock_->ApplyTexts();
}

void TK_player::SelectLanguage(int language)
{
    if (language < 0 || language > 2) return;
    Kv().UiLanguage = language;
    LoadLanguageStrings(language);
    SetLanguage();
    LanguageAction(language)->setChecked(true);
}

void TK_player::Idle()
{
    if (firstIdle_) return;
    firstIdle_ = true;
    const int locale = LanguageOfLocaleName(UserLanguageName());
    if (locale >= 0) SelectLanguage(locale);
    const TStartPlan plan = PlanStart(arguments_, ExeDir(), [](const std::string& p) { return FileExists(p); });
    for (TSwitch s : plan.Switches) {
        if (s == TSwitch::Quit) run_.QuitWhenDone = true;
        else if (s == TSwitch::Watches) run_.WatchesSwitch = true;
        else SelectLanguage(LanguageOfSwitch(s));
    }
    switch (plan.Action) {
    case TStartPlan::TAction::OpenTarget:
        OpenTarget(plan.Target);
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
    const TTargetAction a = ClassifyTarget(target);
    if (a.Kind == TTargetAction::TKind::RunApplication) {
        run_.RunApplication(a.Path);
    } else if (a.Kind == TTargetAction::TKind::Navigate) {
        comboBox3_->setEditText(ToQt(a.Path));
        NavigateUrl(a.Address);
    }
}

void TK_player::NavigateUrl(const std::string& address)
{
    browser_->Navigate(address);
    area_->setCurrentWidget(browser_->Widget());
}

void TK_player::OpenFileDialog()
{
    if (AutoDialogs()) return;
    const QString name = QFileDialog::getOpenFileName(this, ToQt(UiText(TUiText::OpenTitle)), QString(),
                                                      QStringLiteral("KIVREL (*.kvx);;HTML (*.html *.htm)"));
    if (!name.isEmpty()) OpenTarget(FromQt(name));
}

void TK_player::Calculate()
{
    const std::string text = FromQt(comboBox2_->currentText());
    if (text.empty()) return;
    std::string shown;
    if (!EvaluateValue(text, shown)) {
        ShowError(Kv().Err.ErrorCode);
        return;
    }
    edit1_->setText(ToQt(shown));
}

void TK_player::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
}

void TK_player::ShowMainWindow()
{
    ++showCount_;
    show();
    lock_->hide();
    if (run_.MainWindowShown()) CloseMainWindow();
}

void TK_player::HideMainWindow() { hide(); }

void TK_player::CloseMainWindow() { close(); }

void TK_player::EnableFileMenu(bool enabled) { file1_->setEnabled(enabled); }

void TK_player::SetBusyCursor(bool busy)
{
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
    return forms && forms->ShownFormCount() > 0;
}

void TK_player::closeEvent(QCloseEvent* e)
{
    try {
        TUserForms* forms = UserForms();
        if (forms && forms->ShownFormCount() > 0) {
            CloseAllShownForms();
            e->ignore();
            return;
        }
        ClearProjectForRun();
        lock_->hide();
        e->accept();
        QCoreApplication::quit();
    } catch (const std::exception& x) {
        ShowException(&x);
        e->accept();
    } catch (...) {
        ShowException(nullptr);
        e->accept();
    }
}

} // namespace kv
