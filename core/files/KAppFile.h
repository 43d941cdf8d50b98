#pragma once
// Application files (.kvx): the module stream of the application, cut into
// chunks, each compressed with zlib and scrambled, behind a banner.
//
// File layout: the banner, the version digits "1123", the first chunk; then
// for every further chunk the banner and the chunk. A chunk holds at most
// kChunkStreamBytes bytes of the stream; the saver puts the odd part in the
// first chunk and exactly kChunkStreamBytes in every later one. A file that
// does not begin with the banner is one plain zlib stream of the whole
// application stream; a banner followed directly by "x" starts an
// unscrambled chunk without version digits.
//
// Application stream: the format version (integer), an optional password
// record ("p" and the 16-byte digest of the password), module records ("m",
// the module's name, its object records, "/") and the end byte "/".
//
// Every failure while loading is reported as EInOutError with the text of
// error 73; what was read before the failure stays in the project (an
// object is declared only once its record was read completely).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/objects/KCollect.h"
#include "core/files/KStream.h"

namespace kv {

inline constexpr std::string_view kAppBanner = "KIVREL file. Any investigation of this file is prohibited!!! ";
static_assert(kAppBanner.size() == 61);
inline constexpr int32_t kSaveVersion = 1123;       // written by the saver
inline constexpr int32_t kMinFileVersion = 860;     // older files are refused
inline constexpr std::size_t kChunkStreamBytes = 65000;
// Bounds of what a load accepts: the file and the decoded stream.
inline constexpr std::size_t kMaxApplicationFile = std::size_t(256) << 20;
inline constexpr std::size_t kMaxApplicationStream = std::size_t(256) << 20;

// ------------------------------------------------------- container parts --

// 16 bytes: an MD2-like hash with "$" padding to a multiple of 16 bytes, a
// checksum block of the byte sum (8 bytes little-endian, 8 zero bytes), and
// the round number added to the chaining byte after every byte.
std::string Digest(std::string_view text);
// The key word of a chunk's salt (4 bytes): the first four bytes of
// Digest(salt + Kv().ScrambleKey), little-endian.
uint32_t ScrambleKeyWord(std::string_view salt);
// The next salt, 0..2147483646, from the salt generator of the context
// (Kv().SaltState); it is not the program's random generator, so saving
// leaves the program's random sequence alone.
uint32_t NextSalt();
// " " + the salt (4 bytes little-endian) + the bytes, every whole 4-byte
// word XORed with the key word. Without a salt one is drawn with NextSalt.
std::string ScrambleChunk(std::string_view compressed);
std::string ScrambleChunk(std::string_view compressed, uint32_t salt);
// A chunk that does not begin with " " comes back unchanged; EInOutError
// for one that begins with " " and has no room for its salt.
std::string UnscrambleChunk(std::string_view chunk);
// The file bytes of a stream (see the layout above).
std::string PackContainer(std::string_view stream);
// The stream of a file that begins with the banner. Every chunk inflates to
// at most kChunkStreamBytes bytes and the whole to at most maxStream;
// EInOutError or EDecompressionError otherwise, and for a damaged chunk.
std::string UnpackContainer(std::string_view file, std::size_t maxStream = kMaxApplicationStream);

// ------------------------------------------------------------- the project --

// Clears the main module, empties the second text of both pages of the
// main project module and discards every other project module (one that is
// still referenced stays as an undefined placeholder).
void ClearProject();
// Busy state on, ClearProject, LoadApplicationFile without password check,
// busy state off (also when the load fails).
void OpenApplication(const std::string& path);
// The error of an application file that OpenApplication could not load: 92
// ("File not found") with the path as error name when there is no such
// file, else 73 ("Input error") with the path as error name and as the
// error's source text, so that the error window shows which file it was.
void SetApplicationLoadError(const std::string& path);

// Loads an application file into the project: modules are found by name in
// the project list (or appended to it) and their objects declared, reusing
// undefined namesakes. With checkPassword, a file with a password record
// loads only when its digest is that of password (the import's own
// password; empty when it gives none). Kv().ImportNames, when not empty,
// limits which modules are loaded. EInOutError (text of error 73) on any
// failure; the error state is left as it was before the load.
void LoadApplicationFile(const std::string& path, bool checkPassword, const std::string& password = {});
// The same for the bytes of a file already in memory.
void LoadApplicationBytes(std::string fileBytes, bool checkPassword, const std::string& password = {});
// One module record after its "m", from the load buffer: the name (its first
// ":" removed), then the object records, into the project module of that
// name, or into a temporary module that is dropped when ImportNames is not
// empty and does not hold the name. A name that cannot be read is ignored.
void LoadModuleRecord(TLoadBuffer& b);

// The application stream of a selection: entries are modules (Modl) and
// module objects (TModlObj). For each project module in list order, the
// whole module when it is selected, else its selected defined objects in
// selection order. With a password, the "p" record holds its digest.
std::string BuildApplicationStream(const std::vector<TObject*>& selection,
                                   const std::optional<std::string>& password);
// BuildApplicationStream, PackContainer, then the file is written through a
// temporary file in the same folder that replaces it at the end, so that a
// failed save leaves an existing file as it was. EInOutError ("Output
// error") when the file cannot be written.
void SaveApplicationFile(const std::string& path, const std::vector<TObject*>& selection,
                         const std::optional<std::string>& password = std::nullopt);

// Called with true when a load begins and false when it ends (the player's
// busy state); nullptr installs none.
using TBusyHook = void (*)(bool busy);
void SetAppFileBusyHook(TBusyHook hook);

} // namespace kv
