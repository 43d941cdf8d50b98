// Until the message catalogue is in, codes have no message text.
#include "core/KErrors.h"

namespace kv {
std::string ErrorMessageText(int) { return std::string(); }
} // namespace kv
