// Reading the committed asset files for the tests.
#include "asset_files.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "dib_encoder.h"

namespace asset_files {
namespace {

constexpr int kBitsPerByte = 8;

}  // namespace

Bytes ReadGeneratedFile(const std::string& fileName) {
    const std::string path = std::string(GENERATED_ASSET_DIR) + "/" + fileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ReadResourceBytes(const std::string& fileName) {
    Bytes file = ReadGeneratedFile(fileName);
    if (fileName.size() > 4 && fileName.compare(fileName.size() - 4, 4, ".bmp") == 0) {
        file.erase(file.begin(), file.begin() + kBmpFileHeaderSize);
    }
    return file;
}

DibImage::DibImage(Bytes dib) : dib_(std::move(dib)) {
    width_ = static_cast<int>(Read32(dib_, kDibWidthOffset));
    height_ = static_cast<int>(Read32(dib_, kDibHeightOffset));
    bitsPerPixel_ = Read16(dib_, kDibBitCountOffset);
    paletteEntries_ = bitsPerPixel_ <= kBitsPerByte ? 1 << bitsPerPixel_ : 0;
    stride_ = DibStride(width_, bitsPerPixel_);
    pixelOffset_ = kDibInfoHeaderSize + paletteEntries_ * kDibPaletteEntrySize;
    if (dib_.size() < pixelOffset_ + stride_ * height_) throw std::runtime_error("bitmap shorter than its header says");
}

Rgb DibImage::PaletteColour(int index) const {
    const uint8_t* entry = dib_.data() + kDibInfoHeaderSize + index * kDibPaletteEntrySize;
    return {entry[2], entry[1], entry[0]};
}

const uint8_t* DibImage::Row(int y) const {
    // Positive height: the first stored row is the bottom one.
    return dib_.data() + pixelOffset_ + stride_ * (height_ - 1 - y);
}

int DibImage::Index(int x, int y) const {
    const uint8_t* row = Row(y);
    if (bitsPerPixel_ == kBitsPerByte) return row[x];
    const int bit = kBitsPerByte - 1 - x % kBitsPerByte;
    return row[x / kBitsPerByte] >> bit & 1;
}

Rgb DibImage::At(int x, int y) const {
    if (paletteEntries_ > 0) return PaletteColour(Index(x, y));
    const uint8_t* pixel = Row(y) + x * 3;
    return {pixel[2], pixel[1], pixel[0]};
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "RGB(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ")";
}

}  // namespace asset_files
