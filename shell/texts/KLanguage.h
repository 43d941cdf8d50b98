#pragma once
// The UI language of the player: the table of UI texts in English, Russian
// and German, the font character set that goes with the language, and the
// localized names of the grammar symbols (Kivrel.synEN/DE/RU beside the
// program).
//
// Texts are single-byte: English and German in Windows-1252, Russian in
// Windows-1251. The table is generated from a UTF-8 source by
// shell/texts/gen_uitexts.py. Plain C++: the interpreter core reads it too.
#include <cstddef>
#include <string>
#include <vector>

namespace kv {

// One entry per UI text, in table order.
enum class TUiText : int {
#define KV_UI_TEXT(id, code, en, ru, de) id,
#include "shell/texts/KLanguage_texts.inc"
#undef KV_UI_TEXT
    Count
};
inline constexpr int kUiTextCount = static_cast<int>(TUiText::Count);

inline constexpr int kLangEnglish = 0;
inline constexpr int kLangRussian = 1;
inline constexpr int kLangGerman = 2;

// The text in the language of the latest LoadLanguageStrings (English
// before the first).
const std::string& UiText(TUiText id);
// The text in a given language (0 English, 1 Russian, 2 German; any other
// value gives English).
const std::string& UiTextIn(TUiText id, int language);
// The identifier as written in the table ("PlayerTitle"), for diagnostics.
const char* UiTextName(TUiText id);
// The texts from which the message of an error code is built, in table
// order; empty for a code whose message is a fixed English text.
std::vector<TUiText> UiTextsOfErrorCode(int code);

// "English", "Russian", "German" for 0, 1, 2; empty otherwise.
std::string LanguageName(int language);
// Font character set of a language: 204 for English and Russian, 238 for
// German.
int UiCharsetOf(int language);
// "Kivrel.synEN", "Kivrel.synRU", "Kivrel.synDE" for 0, 1, 2.
std::string SymbolFileName(int language);
// The grammar-file failure text: the critical-error line, LF CR LF CR, and
// the "can't open" text, in the loaded language.
std::string GrammarOpenFailureText();

// Selects the UI texts (0 English, 1 Russian, 2 German), sets
// Kv().UiCharset and loads ExeDir() + SymbolFileName(language). Any other
// value changes nothing and gives false. The result is that of
// LoadSymbolNames.
bool LoadLanguageStrings(int language);

// Upper bound of an inflated symbol-name file.
inline constexpr std::size_t kSymbolFileLimit = std::size_t(16) << 20;
// Replaces Kv().SymbolNames with the names of a symbol-name file: one zlib
// stream of lines ended by CR LF (LF and CR are accepted too); a last line
// without a break counts; an empty text keeps the list. A missing,
// unreadable or damaged file shows "Can't open file" + blank + path, keeps
// the list and the error state as they were, and gives false.
bool LoadSymbolNames(const std::string& path);
// The names in an inflated symbol-name text.
std::vector<std::string> ParseSymbolNames(const std::string& text);

} // namespace kv
