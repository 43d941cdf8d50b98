#pragma once
// Picture files by their program names: read whole and decoded through the
// picture format of their extension (platform/KPicture.h), PCX included.
#include <memory>
#include <string>

#include "platform/KCanvas.h"

namespace kv {

// EInOutError when the file cannot be read, EInvalidGraphic ("Unknown
// picture file extension (.xyz)", "Bitmap image is not valid", "The picture
// file is too large: ...") when it cannot be shown.
std::unique_ptr<KImage> LoadPicture(KCanvas& canvas, const std::string& path);

} // namespace kv
