/*
 * Looks settings up in the user's INI file through one QSettings object.
 */
#include "platform/qt/KQtSettings.h"

#include <QSettings>

namespace kv {

TQtSettings::TQtSettings()
    : s_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kivrel"),
                                     QStringLiteral("Kivrel")))
{
}

TQtSettings::~TQtSettings() = default;

std::string TQtSettings::Value(const std::string& key, const std::string& def) const
{
    const QVariant v = s_->value(QString::fromStdString(key));
    // A key stored with an empty value is valid, so it yields an empty string, not def.
    if (!v.isValid()) return def;
    return v.toString().toStdString();
}

} // namespace kv
