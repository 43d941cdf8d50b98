/*
 * Builds the about box once, in its constructor: title, version line, read-only text and an OK
 * button stacked in one column. The texts come from the UI table at that moment, so a box already
 * built keeps its language.
 */
#include "shell/player/gui/KAbout.h"

#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/texts/Utils_str.h"
#include "shell/player/gui/KQtSupport.h"
#include "shell/texts/KLanguage.h"

namespace kv {

QString VersionText()
{
    QString v = QString::fromLatin1(kPlayerVersion);
    // Each dot is replaced: with a decimal comma in the system locale "11.23" becomes "11,23".
    v.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
    return ToQt(UiText(TUiText::AboutVersion)) + v;
}

TKAbout::TKAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KAbout"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(ToQt(StripAmpersands(UiText(TUiText::MenuAbout))));
    auto* v = new QVBoxLayout(this);
    label1_ = new QLabel(ToQt(UiText(TUiText::PlayerTitle)), this);
    QFont big(QStringLiteral("Liberation Sans"));
    big.setPixelSize(32);
    big.setBold(true);
    label1_->setFont(big);
    label1_->setStyleSheet(QStringLiteral("color: red"));
    label1_->setAlignment(Qt::AlignCenter);
    label2_ = new QLabel(VersionText(), this);
    QFont serif(QStringLiteral("Liberation Serif"));
    serif.setPixelSize(16);
    label2_->setFont(serif);
    label2_->setStyleSheet(QStringLiteral("color: navy"));
    label2_->setAlignment(Qt::AlignCenter);
    memo1_ = new QPlainTextEdit(ToQt(UiText(TUiText::AboutText)), this);
    memo1_->setReadOnly(true);
    memo1_->setFrameShape(QFrame::NoFrame);
    // setFont took a copy, so the smaller size reaches the memo alone and the version label stays
    // at 16 pixels.
    serif.setPixelSize(15);
    memo1_->setFont(serif);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(label1_);
    v->addWidget(label2_);
    // The stretch factor gives the memo the height gained when the box grows.
    v->addWidget(memo1_, 1);
    v->addWidget(ok_, 0, Qt::AlignHCenter);
    resize(397, 335);
}

} // namespace kv
