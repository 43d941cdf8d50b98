/*
 * Picks the fatal-error text by the context's UiLanguage: 1 is Russian, 2 German, any other number
 * English.
 */
#include "core/texts/KUiTexts.h"

#include "core/KContext.h"

namespace kv {

std::string UiTextGrammarOpenFailure()
{
    switch (Kv().UiLanguage) {
    case 1:
        return "  \xCA\xF0\xE8\xF2\xE8\xF7\xE5\xF1\xEA\xE0\xFF \xEE\xF8\xE8\xE1\xEA\xE0!!!\n\r\n\r"
               "\xCD\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE \xEE\xF2\xEA\xF0\xFB\xF2\xFC \xF4\xE0\xE9\xEB";
    case 2:
        // The literal is split after \xF6 because the following f's would be read as further hex
        // digits.
        return "  Kritischer Fehler!!!\n\r\n\rDatei kann nicht ge\xF6" "ffnet werden";
    default:
        return "  Critical error!!!\n\r\n\rCan't open file";
    }
}

} // namespace kv
