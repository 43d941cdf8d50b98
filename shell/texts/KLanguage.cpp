// The UI text table and the loading of the localized symbol names.
#include "shell/texts/KLanguage.h"

#include <array>

#include "core/KContext.h"
#include "platform/KPlatform.h"
#include "core/errors/KErrors.h"
#include "core/files/Utils_file.h"
#include "core/texts/Utils_str.h"

namespace kv {

namespace {

// text is indexed by language, so its order must match kLangEnglish, kLangRussian and kLangGerman.
struct TUiTextRow {
    const char* name;
    int code;
    std::array<std::string, 3> text; // English, Russian, German
};

// The rows and the enumeration TUiText expand from the same .inc file, so an id is also the index
// of its row.
const std::vector<TUiTextRow>& Table()
{
    static const std::vector<TUiTextRow> rows = {
#define KV_UI_TEXT(id, code, en, ru, de) {#id, code, {en, ru, de}},
#include "shell/texts/KLanguage_texts.inc"
#undef KV_UI_TEXT
    };
    return rows;
}

int LanguageIndex(int language) { return language >= 0 && language <= 2 ? language : 0; }

} // namespace

const std::string& UiTextIn(TUiText id, int language)
{
    static const std::string empty;
    const int i = static_cast<int>(id);
    // Refuses TUiText::Count as well, which is no text. The empty string is static because a
    // reference to it is returned.
    if (i < 0 || i >= kUiTextCount) return empty;
    return Table()[static_cast<size_t>(i)].text[static_cast<size_t>(LanguageIndex(language))];
}

const std::string& UiText(TUiText id) { return UiTextIn(id, Kv().UiTextLanguage); }

const char* UiTextName(TUiText id)
{
    const int i = static_cast<int>(id);
    if (i < 0 || i >= kUiTextCount) return "";
    return Table()[static_cast<size_t>(i)].name;
}

std::vector<TUiText> UiTextsOfErrorCode(int code)
{
    std::vector<TUiText> ids;
    // Rows with code 0 are thus never returned.
    if (code <= 0) return ids;
    const auto& rows = Table();
    // One code may match several rows; each index is cast back to its id.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].code == code) ids.push_back(static_cast<TUiText>(i));
    return ids;
}

std::string LanguageName(int language)
{
    switch (language) {
    case kLangEnglish: return "English";
    case kLangRussian: return "Russian";
    case kLangGerman: return "German";
    default: return std::string();
    }
}

// Only German differs; an unknown language gets 204 too.
int UiCharsetOf(int language) { return language == kLangGerman ? 238 : 204; }

std::string SymbolFileName(int language)
{
    switch (language) {
    case kLangRussian: return "Kivrel.synRU";
    case kLangGerman: return "Kivrel.synDE";
    default: return "Kivrel.synEN";
    }
}

std::string GrammarOpenFailureText()
{
    return UiText(TUiText::GrammarCriticalError) + "\n\r\n\r" + UiText(TUiText::GrammarCantOpen);
}

bool LoadLanguageStrings(int language)
{
    if (language < 0 || language > 2) return false;
    auto& k = Kv();
    k.UiCharset = UiCharsetOf(language);
    // Set before the symbol names are loaded, so a failure message already appears in the new
    // language. The language stays switched even when the load fails.
    k.UiTextLanguage = language;
    return LoadSymbolNames(ExeDir() + SymbolFileName(language));
}

std::vector<std::string> ParseSymbolNames(const std::string& text) { return SplitLines(text); }

bool LoadSymbolNames(const std::string& path)
{
    auto& k = Kv();
    // Decompression reports a stream that is not compressed as language
    // error 127; a failed load must not leave that (or anything) pending.
    const TErrorState saved = k.Err;
    std::string text;
    bool ok = false;
    try {
        // A directory of that name counts as a missing file.
        if (FileExists(path) && !DirectoryExists(path)) {
            const std::string bytes = ReadWholeFile(path);
            DecompressText(bytes, InflateFailure, text, kSymbolFileLimit);
            // Reached only when reading and decompression have returned normally; an exception
            // from either leaves ok false.
            ok = true;
        }
    } catch (...) {
        ok = false;
    }
    // Restored after success as well as failure, and before the message is shown.
    k.Err = saved;
    if (!ok) {
        Platform().ShowMessage(UiText(TUiText::MsgCantOpenFile) + " " + path, "Kivrel");
        return false;
    }
    std::vector<std::string> names = ParseSymbolNames(text);
    // The list is replaced whole and only at the end, so no failure above can leave it half
    // loaded.
    if (!names.empty()) k.SymbolNames = std::move(names);
    return true;
}

} // namespace kv
