#pragma once
// The back form and the watch windows. The back form is a window that is
// never shown: it owns the time-out timer, the folder dialog and the list of
// watch windows, and opens them. A watch window lists the project's modules
// and the objects of one class in the selected module with their values,
// and has a calculator line that evaluates values in that module.
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "shell/player/logic/KWatch.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;

namespace kv {

class TKBack;

class TWatches : public QWidget {
public:
    // A watch window of the back form's list (it joins the list).
    TWatches(TKBack& back, QWidget* parent = nullptr);
    ~TWatches() override;

    // The title and the class of objects listed.
    void SetKind(const std::string& title, TWatchClass objectClass);
    const std::string& Title() const { return title_; }
    TWatchClass ObjectClass() const { return class_; }
    // Fills the modules grid and the objects of the selected module.
    void ShowModules();
    void ShowObjects(int row);
    void SelectModuleRow(int row);

    // The calculator line: evaluates its text (Enter and double click),
    // with the selected module current when withModule is set.
    void Calculate(bool withModule);
    // Esc: the text goes to the top of the history and the line is emptied.
    void KeepInHistory();

    QTableWidget* ModulesGrid() const { return grid1_; }
    QTableWidget* ObjectsGrid() const { return grid2_; }
    QLabel* Heading() const { return label1_; }
    QComboBox* Calculator() const { return combo_; }
    QLineEdit* ResultField() const { return edit1_; }
    // The grid colours of the active watch window and of the others.
    void SetActiveLook(bool active);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // Column 0 an eighth of a grid's width, column 1 the rest.
    void FitColumns();
    TKBack& back_;
    std::string title_ = "Watches";
    TWatchClass class_ = TWatchClass::Number;
    std::vector<std::string> history_;
    QTableWidget* grid1_;
    QTableWidget* grid2_;
    QLabel* label1_;
    QComboBox* combo_;
    QLineEdit* edit1_;
};

class TKBack : public QWidget {
public:
    TKBack();
    ~TKBack() override;

    // Opens the watch window of a kind (the Watches menu of user forms):
    // "Variables", "Tables", ... (WatchKinds()). nullptr for an unknown title.
    TWatches* OpenWatchWindow(const std::string& title);
    // The watch windows in opening order; the first one was made at
    // start-up and is never shown.
    const std::vector<TWatches*>& WatchWindows() const { return watches_; }
    // The rectangle of the back form and its client size, from which the
    // first watch window is placed.
    TWindowRect Rect() const;
    int ClientWidth() const { return kClientWidth; }
    int ClientHeight() const { return kClientHeight; }

    // The time-out timer: runs while the program's time-out is armed.
    QTimer* TimeOutTimer() const { return timer1_; }
    // One tick of the timer (the clock given in seconds).
    void TimeOutTick(long double now);

    // The folder dialog of the language's folder function: the chosen
    // folder with a "/" at its end, empty when cancelled.
    std::string FolderDialog(const std::string& initialDir);

private:
    friend class TWatches;
    static constexpr int kWidth = 468, kHeight = 265, kClientWidth = 460, kClientHeight = 238;
    void Joined(TWatches* w) { watches_.push_back(w); }
    void Left(TWatches* w);
    QTimer* timer1_;
    std::vector<TWatches*> watches_;
    int left_ = 0, top_ = 0;
};

// The back form while it exists, else nullptr.
TKBack* BackForm();

} // namespace kv
