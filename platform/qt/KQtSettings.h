#pragma once
// The player's settings in an INI file of the user's configuration folder
// ($XDG_CONFIG_HOME/Kivrel/Kivrel.ini, ~/.config/Kivrel/Kivrel.ini when it
// is not set), read through QSettings (platform/KSettings.h).
#include <memory>

#include "platform/KSettings.h"

class QSettings;

namespace kv {

class TQtSettings : public TSettings {
public:
    TQtSettings();
    ~TQtSettings() override;
    std::string Value(const std::string& key, const std::string& def) const override;

private:
    std::unique_ptr<QSettings> s_;
};

} // namespace kv
