#pragma once
// The keys of user forms: while a program runs, a key pressed or released in
// the current user form runs the form's key action; the arrow keys move the
// focus between its controls; Esc closes the form and F1 opens its help.
// The router sees every key before its widget does (an application event
// filter). Key codes are the Windows virtual key codes that the language's
// key function returns, taken from Qt's keys by one table.
#include <QObject>

#include <string>
#include <vector>

class QKeyEvent;
class QWidget;

namespace kv {

class Modl;

// The virtual key code of a Qt key (Qt::Key with the keypad modifier for
// the number pad); 0 for a key without one. The letters and the digits of
// the main keyboard give their upper-case character codes, the symbol keys
// the codes of a US keyboard.
int VirtualKeyOf(int qtKey, bool keypad);

// What the router needs of a user form; the user forms implement it.
class TRoutedForm {
public:
    virtual ~TRoutedForm() = default;
    virtual QWidget* Window() const = 0;
    // The form's controls in the order of its component list.
    virtual std::vector<QWidget*> Controls() const = 0;
    virtual Modl* Module() const = 0;
    // The texts of the form's key actions, empty when it has none.
    virtual std::string KeyDownAction() const = 0;
    virtual std::string KeyUpAction() const = 0;
    // The form's own key handler (it records the key, the shift state and
    // the form); true when it consumed the key.
    virtual bool FormKeyDown(int virtualKey, bool shift, bool ctrl, bool alt) = 0;
    // F1: the help of the control that has the focus (nullptr: the form's own).
    virtual void ShowHelp(QWidget* focused) = 0;
    // Whether Esc may close it: shown by the language's form command, or
    // closable without a minimize button.
    virtual bool ShownByCommand() const = 0;
    virtual bool Closable() const = 0;
    virtual bool HasMinimize() const = 0;
    // Closes the form for Esc (its shown-by-command mark is cleared).
    virtual void CloseByEscape() = 0;
};

// The current user form, or nullptr.
TRoutedForm* CurrentRoutedForm();
void SetCurrentRoutedForm(TRoutedForm* form);

class TKeyRouter : public QObject {
public:
    // The busy level tells whether a program runs.
    explicit TKeyRouter(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Route(QKeyEvent* e, bool press);
};

} // namespace kv
