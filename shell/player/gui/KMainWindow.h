#pragma once
// The main window of the player: menus, address bar, the area of the graph
// component and the browser, the calculator line and the result field. It is
// the run loop's host; the decisions are taken by the plain classes of
// shell/player/logic.
#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

#include "shell/player/logic/KPlayerStart.h"
#include "shell/player/logic/KRunLoop.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace kv {

class TKivrelGraphWidget;
class TLock;

// Where pages are shown. A text browser stands in for the web browser.
class TBrowserView {
public:
    virtual ~TBrowserView() = default;
    virtual QWidget* Widget() = 0;
    virtual void Navigate(const std::string& address) = 0;
    virtual std::string CurrentAddress() const = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
};
std::unique_ptr<TBrowserView> CreateBrowserView(QWidget* parent);

class TK_player;
// The player's main window while it exists, else nullptr.
TK_player* MainPlayer();
// Shows the lock window (the user forms call it when their last form closes
// while a program still runs); nothing without a main window.
void ShowLockWindow();

class TK_player : public QMainWindow, public TPlayerHost {
    Q_OBJECT
public:
    explicit TK_player(std::vector<std::string> arguments, QWidget* parent = nullptr);
    ~TK_player() override;

    // Applies the UI texts of the current language.
    void SetLanguage();
    // Selects a UI language (0, 1, 2) and checks its menu item.
    void SelectLanguage(int language);
    // The first idle moment: language from the locale, the command line,
    // the first application or page. Later calls do nothing.
    void Idle();
    // Runs a ".kvx" target, shows anything else in the browser.
    void OpenTarget(const std::string& target);
    // Shows an address in the browser.
    void NavigateUrl(const std::string& address);

    TRunLoop& RunLoop() { return run_; }
    TLock& LockWindow() { return *lock_; }
    TBrowserView& Browser() { return *browser_; }
    // The graph component in the window's centre (CurrentGraph from the
    // window's first activation on).
    TKivrelGraphWidget& Graph() const { return *graph_; }
    QComboBox* AddressBar() const { return comboBox3_; }
    QComboBox* CalculatorLine() const { return comboBox2_; }
    QLineEdit* ResultField() const { return edit1_; }
    QMenu* FileMenu() const { return file1_; }
    QAction* LanguageAction(int language) const;
    bool FirstIdleDone() const { return firstIdle_; }
    // True while the browser, not the graph area, is in front.
    bool MediaMode() const;
    // How often the main window was shown again by the run loop.
    int ShowCount() const { return showCount_; }

    // TPlayerHost
    void ShowMainWindow() override;
    void HideMainWindow() override;
    void CloseMainWindow() override;
    void EnableFileMenu(bool enabled) override;
    void SetBusyCursor(bool busy) override;
    bool HasCurrentUserForm() const override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildMenus();
    void BuildPanels();
    void OpenFileDialog();
    void Calculate();

    std::vector<std::string> arguments_;
    TRunLoop run_;
    bool firstIdle_ = false;
    bool cursorSet_ = false;
    int showCount_ = 0;

    QMenu* file1_ = nullptr;
    QAction* open1_ = nullptr;
    QAction* www1_ = nullptr;
    QAction* close1_ = nullptr;
    QAction* back1_ = nullptr;
    QAction* forward1_ = nullptr;
    QMenu* options1_ = nullptr;
    QMenu* language1_ = nullptr;
    QAction* english1_ = nullptr;
    QAction* russian1_ = nullptr;
    QAction* german1_ = nullptr;
    QAction* about1_ = nullptr;

    QComboBox* comboBox3_ = nullptr;
    QPushButton* button1_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QWidget* kivrelGraph1_ = nullptr;
    TKivrelGraphWidget* graph_ = nullptr;
    bool graphActivated_ = false;
    std::unique_ptr<TBrowserView> browser_;
    QLabel* label2_ = nullptr;
    QComboBox* comboBox2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLineEdit* edit1_ = nullptr;
    std::unique_ptr<TLock> lock_;
};

} // namespace kv
