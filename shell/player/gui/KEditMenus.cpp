/*
 * Makes a fresh popup menu for each right click, so its items match the field at that moment.
 * StateOf and StateOfText reduce the different widget classes to one TEditState of flags and
 * actions, and Build turns that into menu items without knowing the widget. The actions hold a
 * plain pointer to the field, so a menu must not be used after its field is gone.
 */
#include "shell/player/gui/KEditMenus.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "shell/player/gui/KQtSupport.h"
#include "shell/texts/KLanguage.h"

namespace kv {

namespace {

// What a field can do now, and how.
struct TEditState {
    bool canUndo = false, hasSelection = false, readOnly = false, allSelected = true;
    std::function<void()> undo, cut, copy, paste, del, selectAll;
};

// Without a text form, as with a copied picture, the clipboard counts as empty and paste is
// disabled.
bool ClipboardHasText()
{
    const QClipboard* c = QGuiApplication::clipboard();
    return c && !c->text().isEmpty();
}

void Add(QMenu& m, TUiText text, bool enabled, const std::function<void()>& act)
{
    QAction* a = m.addAction(ToQt(UiText(text)));
    a->setEnabled(enabled);
    // The connection keeps its own copy of act, because the TEditState it came from is gone before
    // the menu is shown.
    QObject::connect(a, &QAction::triggered, [act] { Guarded(act); });
}

std::unique_ptr<QMenu> Build(const TEditState& s, TEditMenuKind kind)
{
    auto m = std::make_unique<QMenu>();
    // A read-only field keeps its changing items in the menu, but disabled.
    const bool change = !s.readOnly;
    if (kind == TEditMenuKind::Memo) {
        Add(*m, TUiText::EditUndo, change && s.canUndo, s.undo);
        m->addSeparator();
    }
    if (kind != TEditMenuKind::Result) Add(*m, TUiText::EditCut, change && s.hasSelection, s.cut);
    Add(*m, TUiText::EditCopy, s.hasSelection, s.copy);
    if (kind != TEditMenuKind::Result) {
        Add(*m, TUiText::EditPaste, change && ClipboardHasText(), s.paste);
        Add(*m, TUiText::EditDelete, change && s.hasSelection, s.del);
    }
    m->addSeparator();
    Add(*m, TUiText::EditSelectAll, !s.allSelected, s.selectAll);
    return m;
}

TEditState StateOf(QLineEdit* e)
{
    TEditState s;
    s.canUndo = e->isUndoAvailable();
    s.hasSelection = e->hasSelectedText();
    s.readOnly = e->isReadOnly();
    // In an empty field 0 >= 0 holds, so select all is disabled there too.
    s.allSelected = e->selectedText().size() >= e->text().size();
    s.undo = [e] { e->undo(); };
    s.cut = [e] { e->cut(); };
    s.copy = [e] { e->copy(); };
    s.paste = [e] { e->paste(); };
    s.del = [e] { e->del(); };
    s.selectAll = [e] { e->selectAll(); };
    return s;
}

template <class E> TEditState StateOfText(E* e)
{
    TEditState s;
    const QTextCursor c = e->textCursor();
    s.canUndo = e->document()->isUndoAvailable();
    s.hasSelection = c.hasSelection();
    s.readOnly = e->isReadOnly();
    // characterCount() includes the final paragraph separator: "abc" counts 4, so a selection of 3
    // is everything.
    s.allSelected = c.selectedText().size() >= e->document()->characterCount() - 1;
    s.undo = [e] { e->undo(); };
    s.cut = [e] { e->cut(); };
    s.copy = [e] { e->copy(); };
    s.paste = [e] { e->paste(); };
    // These classes have no del(), so the selection is removed through a copy of the cursor, which
    // is then set back.
    s.del = [e] { QTextCursor k = e->textCursor(); k.removeSelectedText(); e->setTextCursor(k); };
    s.selectAll = [e] { e->selectAll(); };
    return s;
}

template <class W, class F> void Install(W* w, F build)
{
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, w, [w, build](const QPoint& p) {
        Guarded([&] {
            std::unique_ptr<QMenu> m = build();
            // exec() returns only when the menu has closed, so m outlives the chosen action.
            m->exec(w->mapToGlobal(p));
        });
    });
}

} // namespace

std::unique_ptr<QMenu> BuildEditMenu(QLineEdit* edit, TEditMenuKind kind) { return Build(StateOf(edit), kind); }
std::unique_ptr<QMenu> BuildEditMenu(QTextEdit* edit) { return Build(StateOfText(edit), TEditMenuKind::Memo); }
std::unique_ptr<QMenu> BuildEditMenu(QPlainTextEdit* edit) { return Build(StateOfText(edit), TEditMenuKind::Memo); }

void InstallEditMenu(QLineEdit* edit, TEditMenuKind kind)
{
    Install(edit, [edit, kind] { return BuildEditMenu(edit, kind); });
}
void InstallEditMenu(QTextEdit* edit)
{
    Install(edit, [edit] { return BuildEditMenu(edit); });
}
void InstallEditMenu(QPlainTextEdit* edit)
{
    Install(edit, [edit] { return BuildEditMenu(edit); });
}

} // namespace kv
