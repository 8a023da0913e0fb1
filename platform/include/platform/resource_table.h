// The executable's resources on Linux: a table of typed, named blobs that
// FindResource searches, standing in for the resource section that the .rc
// script gives the Windows executable.
#pragma once

#include <cstddef>
#include <windows.h>

struct ResourceEntry {
    LPCSTR type;  // MAKEINTRESOURCE(id) or a string such as "WAVE"
    LPCSTR name;  // MAKEINTRESOURCE(id) or a string such as "BMP_BACK"
    const void* data;
    DWORD size;
};

// Installs the table that FindResource searches. Called once by the
// executable's resource module at start-up, and by tests with fixtures.
// Names and string types compare case-insensitively, as on Windows.
void SetResourceTable(const ResourceEntry* entries, size_t count);
