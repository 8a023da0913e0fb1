// The application manifest: one empty assembly element, nothing requested.
#include "app_manifest.h"

#include <cstring>

Bytes MakeAppManifest() {
    // Two lines joined by CR LF, no line break after the closing tag.
    static const char kText[] =
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
        "</assembly>";
    return Bytes(kText, kText + std::strlen(kText));
}
