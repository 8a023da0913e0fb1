// Appending little-endian fields to a byte buffer, as the BMP and RIFF
// headers store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void AppendU16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendU32(Bytes& out, uint32_t value) {
    AppendU16(out, value & 0xFFFFu);
    AppendU16(out, value >> 16);
}

// A four-character code such as "RIFF".
inline void AppendTag(Bytes& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }
