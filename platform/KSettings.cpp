/*
 * Setting lookups go through one process-wide pointer that starts at a built-in object returning
 * the caller's default, so they work before anything is installed.
 */
#include "platform/KSettings.h"

#include <cctype>

namespace kv {

namespace {

class TNoSettings : public TSettings {
public:
    std::string Value(const std::string&, const std::string& def) const override { return def; }
};

TNoSettings gNone;
TSettings* gSettings = &gNone;

} // namespace

TSettings& Settings() { return *gSettings; }
void SetSettings(TSettings* s) { gSettings = s ? s : &gNone; }

bool SettingFlag(const std::string& key, bool def)
{
    std::string v = Settings().Value(key, std::string());
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "true" || v == "yes" || v == "on" || v == "1") return true;
    if (v == "false" || v == "no" || v == "off" || v == "0") return false;
    return def;
}

} // namespace kv
