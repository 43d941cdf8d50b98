/*
 * Loads a picture file whole into memory and decodes it by the extension of its name. The PCX
 * format is registered before the extension is looked up; extension and size are both checked
 * before the contents are read.
 */
#include "graphics/KPictureFile.h"

#include "core/files/Utils_file.h"
#include "graphics/KPcx.h"
#include "platform/KFileSystem.h"
#include "platform/KPicture.h"

namespace kv {

std::unique_ptr<KImage> LoadPicture(KCanvas& canvas, const std::string& path)
{
    RegisterPcxPictureFormat();
    std::string folder, name, ext;
    SplitPath(path, folder, name, ext);
    // The extension is the part after the last dot.
    const std::size_t dot = ext.rfind('.');
    const std::string last = dot == std::string::npos ? std::string() : ext.substr(dot + 1);
    if (!FindPictureFormat(last)) throw EInvalidGraphic("Unknown picture file extension (." + last + ")");
    const TFileStatus status = FileStatus(OsFileName(path));
    // Only a regular file is measured; other paths go on to the read.
    if (status.regular && status.size > kMaxPictureFileSize)
        throw EInvalidGraphic("The picture file is too large: " + path);
    return DecodePicture(canvas, ReadWholeFile(path), last);
}

} // namespace kv
