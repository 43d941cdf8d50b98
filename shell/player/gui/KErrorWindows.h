#pragma once
// The run-time error window, the syntax-error window and the lock window.
// They only lay out and draw TErrorDisplay (built by the interpreter core)
// and send the lock window's stop request.
#include <QDialog>
#include <QPlainTextEdit>

#include "core/errors/KErrorMsg.h"

class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;

namespace kv {

// The expected-items list: a double click selects the whole expected word.
class TExpectedList : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// Run-time error window "TFError": message, program text, faulty character selected.
class TFError : public QDialog {
    Q_OBJECT
public:
    explicit TFError(const TErrorDisplay& d, QWidget* parent = nullptr);
    QTextEdit* SourceMemo() const { return memo1_; }
    QTextEdit* MessageMemo() const { return memo2_; }
    QPushButton* OkButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    TErrorDisplay d_;
    QTextEdit* memo1_;
    QTextEdit* memo2_;
    QPushButton* ok_;
};

// Syntax-error window "TExpectedForm": the text, the faulty character, and
// what the grammar expected there.
class TExpectedForm : public QDialog {
    Q_OBJECT
public:
    explicit TExpectedForm(QWidget* parent = nullptr);
    void Fill(const TErrorDisplay& d);
    QLabel* TitleLabel() const { return label1_; }
    QTextEdit* SourceMemo() const { return memo1_; }
    QLabel* HeadingLabel() const { return memo2_; }
    TExpectedList* ExpectedMemo() const { return memo3_; }
    QPushButton* OkButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    TErrorDisplay d_;
    QLabel* label1_;
    QTextEdit* memo1_;
    QLabel* memo2_;
    TExpectedList* memo3_;
    QPushButton* ok_;
};

// Lock window "TLock": an application runs although none of its windows is
// shown; its button asks the interpreter to stop.
class TLock : public QDialog {
    Q_OBJECT
public:
    explicit TLock(QWidget* parent = nullptr);
    QPushButton* AbortButton() const { return button_; }
    QLabel* Label() const { return label_; }
    // The table texts of the current UI language.
    void ApplyTexts();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* label_;
    QPushButton* button_;
};

// Puts a program text into a memo (lines at CR LF, LF or CR) and selects
// length characters at the 0-based line and column.
void SetSourceText(QTextEdit* memo, const std::string& source, int line, int column, int length);

// Shows the window of an error display (modal; logged only with AutoDialogs).
void ShowErrorWindow(const TErrorDisplay& d);
// Makes ShowError of the core use ShowErrorWindow.
void InstallErrorWindows();
// The syntax-error window, created once.
TExpectedForm& ExpectedForm();

} // namespace kv
