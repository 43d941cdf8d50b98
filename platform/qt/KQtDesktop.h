#pragma once
// Programs started through QProcess::startDetached with an argument vector
// (platform/KDesktop.h).
#include "platform/KDesktop.h"

namespace kv {

class TQtDesktop : public TDesktop {
public:
    bool StartProgram(const std::string& osProgram, const std::vector<std::string>& arguments,
                      const std::string& osFolder) override;
};

} // namespace kv
