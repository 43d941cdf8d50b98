#pragma once
// What the player offers the language's graphics, forms and system commands
// under the names they call it by: the file dialog of the main window and
// its folder, the parameter text of the web address of the application,
// the temporary folder, downloads into a file and the hook after the forms
// were refreshed. Texts and paths are program strings.
#include <string>

namespace kv {

// The main window's open dialog (the save dialog when save is set); result
// is the chosen path, empty when cancelled (RunFileDialog).
void BackFileDialog(const std::string& filter, const std::string& title, int filterIndex, std::string& result,
                    const std::string& initialName, bool save);
// The folder of path becomes the folder of the next file dialog.
void BackSetDialogFolder(const std::string& path);
// The text after "?" of the address the application was opened from.
std::string GetUrlParameter();
// The temporary folder, ending with its separator.
std::string GetTempFolder();
// Downloads address into file (a new file, or one that is replaced whole
// once the download succeeded), with the time and size limits of
// downloads; false when anything fails (file then unchanged).
bool DownloadUrlToFile(const std::string& address, const std::string& file);
// Called by the user forms after they refreshed every shown form; nothing.
inline void AfterFormsRefreshed() {}

} // namespace kv
