#pragma once
// The popup menus of the player's edit fields, with the UI table's texts:
// the address bar and the calculator line (cut, copy, paste, delete, select
// all), the result field (copy, select all) and the memos of the error
// windows (undo, cut, copy, paste, delete, select all). Items are enabled
// as far as they can act: undo when there is something to undo, cut, copy
// and delete with a selection, paste with text on the clipboard, select all
// while not everything is selected; a read-only field offers no changes.
#include <QMenu>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace kv {

enum class TEditMenuKind {
    Line,    // cut, copy, paste, delete | select all
    Result,  // copy | select all
    Memo,    // undo | cut, copy, paste, delete | select all
};

// The menu as it would pop up now (the caller owns it).
std::unique_ptr<QMenu> BuildEditMenu(QLineEdit* edit, TEditMenuKind kind);
std::unique_ptr<QMenu> BuildEditMenu(QTextEdit* edit);
std::unique_ptr<QMenu> BuildEditMenu(QPlainTextEdit* edit);

// Makes the field pop up its menu on a right click.
void InstallEditMenu(QLineEdit* edit, TEditMenuKind kind);
void InstallEditMenu(QTextEdit* edit);
void InstallEditMenu(QPlainTextEdit* edit);

} // namespace kv
