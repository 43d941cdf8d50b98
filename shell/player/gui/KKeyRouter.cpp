/*
 * Translates Qt keys into Windows virtual key codes and handles the keys of the current user form
 * before its widgets get them. TKeyRouter::eventFilter picks out the key events meant for that
 * form and hands them to Route, whose result decides whether the widget still sees the key. Route
 * tries the form's key action first, then the focus moves, then Esc and F1, then the list of a
 * combo box. The form is reached through one shared pointer set by SetCurrentRoutedForm; while it
 * is null, nothing is routed.
 */
#include "shell/player/gui/KKeyRouter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "shell/player/gui/KQtSupport.h"
#include "shell/player/logic/KKeyRouting.h"
#include "shell/player/logic/KRunLoop.h"

namespace kv {

int VirtualKeyOf(int key, bool keypad)
{
    // Qt reports the same key for both key blocks, so the number pad must be tested first: 5 gives
    // 0x65 there and 0x35 on the main keyboard. Keypad keys not listed here, such as the arrows,
    // fall through to the general tables.
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return 0x6A;
        case Qt::Key_Plus: return 0x6B;
        case Qt::Key_Minus: return 0x6D;
        case Qt::Key_Period: case Qt::Key_Comma: return 0x6E;
        case Qt::Key_Slash: return 0x6F;
        case Qt::Key_Enter: return 0x0D;
        default: break;
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x41 + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x30 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
    static const struct {
        int qt, vk;
    } table[] = {
        {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09}, {Qt::Key_Backtab, 0x09}, {Qt::Key_Clear, 0x0C},
        {Qt::Key_Return, 0x0D}, {Qt::Key_Enter, 0x0D}, {Qt::Key_Shift, 0x10}, {Qt::Key_Control, 0x11},
        {Qt::Key_Alt, 0x12}, {Qt::Key_Pause, 0x13}, {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B},
        {Qt::Key_Space, 0x20}, {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
        {Qt::Key_Home, 0x24}, {Qt::Key_Left, 0x25}, {Qt::Key_Up, 0x26}, {Qt::Key_Right, 0x27},
        {Qt::Key_Down, 0x28}, {Qt::Key_Select, 0x29}, {Qt::Key_Print, 0x2C}, {Qt::Key_Insert, 0x2D},
        {Qt::Key_Delete, 0x2E}, {Qt::Key_Help, 0x2F}, {Qt::Key_Meta, 0x5B}, {Qt::Key_Super_L, 0x5B},
        {Qt::Key_Super_R, 0x5C}, {Qt::Key_Menu, 0x5D}, {Qt::Key_NumLock, 0x90}, {Qt::Key_ScrollLock, 0x91},
        // The symbol keys of a US keyboard, also with shift.
        {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Colon, 0xBA}, {Qt::Key_Equal, 0xBB}, {Qt::Key_Plus, 0xBB},
        {Qt::Key_Comma, 0xBC}, {Qt::Key_Less, 0xBC}, {Qt::Key_Minus, 0xBD}, {Qt::Key_Underscore, 0xBD},
        {Qt::Key_Period, 0xBE}, {Qt::Key_Greater, 0xBE}, {Qt::Key_Slash, 0xBF}, {Qt::Key_Question, 0xBF},
        {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
        {Qt::Key_BraceLeft, 0xDB}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_Bar, 0xDC}, {Qt::Key_BracketRight, 0xDD},
        {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE}, {Qt::Key_QuoteDbl, 0xDE},
        // The digits with shift give the digit's key.
        {Qt::Key_ParenRight, 0x30}, {Qt::Key_Exclam, 0x31}, {Qt::Key_At, 0x32}, {Qt::Key_NumberSign, 0x33},
        {Qt::Key_Dollar, 0x34}, {Qt::Key_Percent, 0x35}, {Qt::Key_AsciiCircum, 0x36}, {Qt::Key_Ampersand, 0x37},
        {Qt::Key_Asterisk, 0x38}, {Qt::Key_ParenLeft, 0x39},
    };
    // The first match wins. Asterisk and Plus arrive here only from the main keyboard, where they
    // give 0x38 and 0xBB instead of the keypad's 0x6A and 0x6B.
    for (const auto& e : table)
        if (e.qt == key) return e.vk;
    return 0;
}

namespace {
// Not owned. It has to be replaced or set to nullptr before the form is destroyed, because
// eventFilter calls through it on the next key.
TRoutedForm* gForm = nullptr;

// Maps through all parents in between, since a control may sit in a nested container; form must be
// an ancestor of w.
QRect RectInForm(QWidget* w, QWidget* form)
{
    return QRect(w->mapTo(form, QPoint(0, 0)), w->size());
}

// The controls that keep Up and Down for themselves.
bool KeepsVerticalKeys(QWidget* w)
{
    if (qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QLineEdit*>(w))
        return true;
    // A closed combo box gives Up and Down away to the focus movement; with its list open it needs
    // them to choose an entry.
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->view() && c->view()->isVisible();
    return false;
}

// The control of the form that holds the focus: a combo box's line edit
// counts as its combo box.
QWidget* ActiveControl(const std::vector<QWidget*>& controls)
{
    // Climbs from the focus widget to the nearest ancestor in the list. Without one, the focus
    // widget itself is returned, possibly null, and IndexOf then gives -1 for it.
    QWidget* f = QApplication::focusWidget();
    for (QWidget* w = f; w; w = w->parentWidget())
        for (QWidget* c : controls)
            if (c == w) return c;
    return f;
}

int IndexOf(const std::vector<QWidget*>& controls, QWidget* w)
{
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == w) return static_cast<int>(i);
    return -1;
}

} // namespace

TRoutedForm* CurrentRoutedForm() { return gForm; }
void SetCurrentRoutedForm(TRoutedForm* form) { gForm = form; }

bool TKeyRouter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease) return false;
    TRoutedForm* form = gForm;
    // Another active window, such as a dialog in front of the form, keeps its keys.
    if (!form || !form->Window() || QApplication::activeWindow() != form->Window()) return false;
    // A key travels up from its widget to the window; it is routed once, at
    // the widget that has the focus.
    QWidget* focus = QApplication::focusWidget();
    if (watched != (focus ? static_cast<QObject*>(focus) : form->Window())) return false;
    bool handled = false;
    // handled stays false unless Route runs to its end and returns true, so otherwise the key goes
    // on to its widget.
    Guarded([&] { handled = Route(static_cast<QKeyEvent*>(event), t == QEvent::KeyPress); });
    return handled;
}

bool TKeyRouter::Route(QKeyEvent* e, bool press)
{
    TRoutedForm* form = gForm;
    const int vk = VirtualKeyOf(e->key(), e->modifiers() & Qt::KeypadModifier);
    TRunLoop* loop = CurrentRunLoop();
    const bool running = loop && loop->BusyLevel() > 0;
    // A held key can produce repeated releases too. These are dropped here, so the key-down action
    // repeats while the key-up action waits for the real release.
    if (running && !(e->isAutoRepeat() && !press)) {
        const std::string action = press ? form->KeyDownAction() : form->KeyUpAction();
        if (!action.empty()) {
            // The code is stored before the action starts, so that the action can already read it.
            SetLastKeyCode(vk);
            loop->ExecuteInModule(form->Module(), action, false);
            return true;
        }
    }
    // Releases matter only to the key-up action; everything below acts on presses.
    if (!press) return false;

    const std::vector<QWidget*> controls = form->Controls();
    QWidget* active = ActiveControl(controls);
    QWidget* window = form->Window();
    const int key = e->key();
    // Left and Right leave a combo box in tab order, -1 for back and 1 for forward. This search
    // gets zero rectangles, only the tab and usability flags carry information, and the key is
    // consumed even when no control is found.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && qobject_cast<QComboBox*>(active)) {
        std::vector<TFormControl> boxes;
        for (QWidget* w : controls)
            boxes.push_back({0, 0, 0, 0, true, (w->focusPolicy() & Qt::TabFocus) != 0,
                             w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus});
        const int next = NextTabControl(boxes, IndexOf(controls, active), key == Qt::Key_Left ? -1 : 1);
        if (next >= 0) controls[static_cast<size_t>(next)]->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Up and Down go by position, so real rectangles are passed here. The tab flag is true for all
    // controls, unlike in the search above.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && active && !KeepsVerticalKeys(active)) {
        std::vector<TFormControl> boxes;
        for (QWidget* w : controls) {
            const QRect r = RectInForm(w, window);
            boxes.push_back({r.left(), r.top(), r.width(), r.height(), true, true,
                             w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus});
        }
        const int next = NearestVerticalControl(boxes, IndexOf(controls, active), key == Qt::Key_Up, window->height());
        if (next >= 0) controls[static_cast<size_t>(next)]->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_F1) {
        const Qt::KeyboardModifiers m = e->modifiers();
        // The form's handler gets Esc and F1 even while a program runs; help and closing below
        // wait until none does and Ctrl and Alt are up.
        const bool consumed = form->FormKeyDown(vk, m & Qt::ShiftModifier, m & Qt::ControlModifier, m & Qt::AltModifier);
        if (!(m & (Qt::ControlModifier | Qt::AltModifier)) && !running) {
            if (key == Qt::Key_F1) {
                // A focus outside the listed controls asks for the form's own help.
                form->ShowHelp(IndexOf(controls, active) >= 0 ? active : nullptr);
            } else if (gForm == form && !qobject_cast<QLineEdit*>(active) &&
                       (form->ShownByCommand() || (form->Closable() && !form->HasMinimize()))) {
                form->CloseByEscape();
            }
        }
        // Only the form's handler decides whether the widget still gets the key, even after the
        // form was closed or its help shown.
        return consumed;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && qobject_cast<QComboBox*>(active)) {
        auto* c = static_cast<QComboBox*>(active);
        if (c->view() && c->view()->isVisible()) c->hidePopup();
        else c->showPopup();
        return true;
    }
    return false;
}

} // namespace kv
