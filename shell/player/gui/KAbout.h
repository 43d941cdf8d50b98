#pragma once
// The about box: the player's title, its version and the about text, in the
// UI language.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kv {

// The version that the about box names.
inline constexpr const char* kPlayerVersion = "11.23";

class TKAbout : public QDialog {
public:
    explicit TKAbout(QWidget* parent = nullptr);
    QLabel* TitleLabel() const { return label1_; }
    QLabel* VersionLabel() const { return label2_; }
    QPlainTextEdit* Text() const { return memo1_; }

private:
    QLabel* label1_;
    QLabel* label2_;
    QPlainTextEdit* memo1_;
    QPushButton* ok_;
};

// "Version " and the version written with the decimal separator of the
// user's locale.
QString VersionText();

} // namespace kv
