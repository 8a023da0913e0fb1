// Decoding of a device-independent bitmap, as Windows keeps one in a bitmap
// resource (a BITMAPINFOHEADER, the colour table, the rows; no file header).
// A pure function of the bytes: nothing in them is trusted. Ours rather than
// a library's (SDL_image, gdk-pixbuf): the stand-in mirrors D3DX, whose
// Windows build links only system DLLs, and Debian has no mingw build of
// either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bitmaps wider or taller than this are refused as malformed.
constexpr int kMaxDibSide = 4096;

struct DibImage {
    int width = 0;
    int height = 0;
    // 0xFFRRGGBB, rows top-down, width * height of them.
    std::vector<uint32_t> pixels;
};

// Called by the texture loader with a bitmap resource's bytes. Accepts
// uncompressed (BI_RGB) bitmaps of 1, 4, 8 or 24 bits per pixel, bottom-up
// (positive height) or top-down (negative height). False, leaving the image
// empty, for anything truncated, compressed, of another depth, larger than
// kMaxDibSide, with a colour table past the end or larger than the depth
// allows, or with a pixel naming a colour past the table.
bool DecodeDib(const uint8_t* data, size_t size, DibImage* image);
