// The application manifest, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "asset_files.h"

TEST(AppManifest, IsOneEmptyAssemblyElementOnTwoLines) {
    const Bytes manifest = ReadGeneratedFile("app.manifest");
    ASSERT_EQ(manifest.size(), 86u);
    EXPECT_EQ(std::string(manifest.begin(), manifest.end()),
              "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n</assembly>");
}
