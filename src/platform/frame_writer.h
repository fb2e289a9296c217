// Writing a frame to a PNG or BMP file.
#pragma once

#include <string>

#include "platform/platform.h"

namespace kv {

// Writes the frame as PNG when the name ends in ".png" (any case), otherwise as a 24-bit BMP.
// Returns false (with a reason in `error`) when the file cannot be written.
bool WriteFrameFile(const std::string& path, const FrameView& frame, std::string* error);

}  // namespace kv
