#pragma once
// Screenshots as PNG, encoded for speed: the rows go unfiltered into one deflate stream at ISA-L's
// level 1 (about zlib's ratio at its default level on a frame of flat colour and anti-aliased
// edges, at several hundred MB/s). The bytes depend only on the pixels and the machine (no clock,
// no thread), so a --dt run writes the same file every time. Pixels are cairo's ARGB32
// (premultiplied, native-endian words); a frame with no transparent pixel is written as 8-bit RGB,
// any other as 8-bit RGBA with the alpha taken back out of the colour (rounded as cairo rounds it).
#include <string>

namespace render {

// The PNG of width × height pixels at `pixels` (rows `stride` bytes apart); empty on failure
// (the reason in *error).
std::string EncodePng(const unsigned char* pixels, int width, int height, int stride, std::string* error = nullptr);

}  // namespace render
