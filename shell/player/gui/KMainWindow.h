#pragma once
// The main window of the player: menus, address bar, the area of the graph
// component and the browser, the calculator line and the result field. It is
// the run loop's host and the navigation's; the decisions are taken by the
// plain classes of shell/player/logic.
#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

#include "shell/player/gui/KDocumentView.h"
#include "shell/player/logic/KLists.h"
#include "shell/player/logic/KNavigator.h"
#include "shell/player/logic/KPlayerStart.h"
#include "shell/player/logic/KRunLoop.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace kv {

class TKBack;
class TKeyRouter;
class TKivrelGraphWidget;
class TLock;
class TMediaPlayerForm;

class TK_player;
// The player's main window while it exists, else nullptr.
TK_player* MainPlayer();
// Shows the lock window (the user forms call it when their last form closes
// while a program still runs); nothing without a main window.
void ShowLockWindow();

class TK_player : public QMainWindow, public TPlayerHost, public TNavigatorHost {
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
    // Runs a local ".kvx" target, shows or navigates to anything else.
    void OpenTarget(const std::string& target);
    // Runs an address, shows it, or runs the application it leads to.
    void NavigateUrl(const std::string& address);
    // Enters path at the top of the File menu's recent entries and runs it.
    void AddRecentMenuItem(const std::string& path);
    // Runs the recent entry at index (0 is the top) and moves it to the top.
    void RunRecentEntry(int index);
    // "Open ..." and "Open WWW file ...".
    void OpenApplicationDialog();
    void OpenWwwFileDialog();
    // "<Back" and "Forward>".
    void HistoryBack();
    void HistoryForward();
    // The about box (modal; logged while dialogs are answered automatically).
    void ShowAbout();
    // The calculator line: evaluates its text (a double click, or Enter
    // with enter set).
    void Calculator(bool enter);
    // A file dropped on the window.
    void FileDropped(const std::string& path);

    TRunLoop& RunLoop() { return run_; }
    TNavigator& Navigator() { return nav_; }
    TLock& LockWindow() { return *lock_; }
    TKBack& BackForm() { return *back_; }
    TMediaPlayerForm& MediaPlayer() { return *media_; }
    TDocumentView& Browser() { return *docs_; }
    // The graph component in the window's centre (CurrentGraph from the
    // window's first activation on).
    TKivrelGraphWidget& Graph() const { return *graph_; }
    QComboBox* AddressBar() const { return comboBox3_; }
    QComboBox* CalculatorLine() const { return comboBox2_; }
    QLineEdit* ResultField() const { return edit1_; }
    QMenu* FileMenu() const { return file1_; }
    QAction* LanguageAction(int language) const;
    const TRecentEntries& RecentEntries() const { return recent_; }
    // The File menu's actions of the recent entries, top first.
    const std::vector<QAction*>& RecentActions() const { return recentActions_; }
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
    void StopTimeOut() override;
    void StartCommandEnded() override;

    // TNavigatorHost
    void RunApplication(const std::string& path) override;
    bool ConfirmWebApplication(const std::string& address) override;
    void ShowDocument(const std::string& address, const std::string& localCopy) override;
    void AddressBarAdd(const std::string& text) override;
    std::string AddressBarText() const override;
    void SetAddressBarText(const std::string& text) override;
    void SetHistoryRecording(bool on) override;
    void AddToHistory(const std::string& address) override;
    void NavigationFailed(const std::string& address, const std::string& reason) override;

    // Watch windows opened when the start command ends (before the project
    // is cleared): the titles of their kinds, for pictures of the player.
    std::vector<std::string> WatchesAtEnd;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMenus();
    void BuildPanels();
    void RebuildRecentMenu();
    // A local application: trusted, in its own folder.
    void RunLocalApplication(const std::string& path);
    void Calculate();

    std::vector<std::string> arguments_;
    TRunLoop run_;
    TNavigator nav_{*this};
    TRecentEntries recent_;
    std::vector<std::string> addressList_;
    std::vector<std::string> calculatorList_;
    bool firstIdle_ = false;
    bool cursorSet_ = false;
    // An application of the web that the user refused or that could not be
    // had: with "-Q" the player then ends with a failure status.
    bool applicationRefused_ = false;
    int showCount_ = 0;

    QMenu* file1_ = nullptr;
    QAction* open1_ = nullptr;
    QAction* www1_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QAction* close1_ = nullptr;
    std::vector<QAction*> recentActions_;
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
    TDocumentView* docs_ = nullptr;
    TKivrelGraphWidget* graph_ = nullptr;
    bool graphActivated_ = false;
    QLabel* label2_ = nullptr;
    QComboBox* comboBox2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLineEdit* edit1_ = nullptr;
    std::unique_ptr<TLock> lock_;
    std::unique_ptr<TKBack> back_;
    std::unique_ptr<TMediaPlayerForm> media_;
    TKeyRouter* router_ = nullptr;
};

} // namespace kv
