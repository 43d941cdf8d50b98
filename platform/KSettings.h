#pragma once
// The user's settings of the player, kept between runs. The player installs
// the Qt implementation (platform/qt/KQtSettings.h, an INI file in the
// user's configuration folder: $XDG_CONFIG_HOME/Kivrel/Kivrel.ini); tests
// install fakes. Without one, every setting has its default.
#include <string>

namespace kv {

class TSettings {
public:
    virtual ~TSettings() = default;
    // The value stored under key ("Web/TrustApplications"), else def.
    virtual std::string Value(const std::string& key, const std::string& def) const = 0;
};

TSettings& Settings();
// Installs s (not owned); nullptr restores the default.
void SetSettings(TSettings* s);

// A setting read as a yes-or-no value: "true", "yes", "on" and "1" (any case)
// are yes, "false", "no", "off" and "0" no; anything else gives def.
bool SettingFlag(const std::string& key, bool def);

} // namespace kv
