// Resource lookup by integer id or case-insensitive name and type.
#include <gtest/gtest.h>

#include "platform/resource_table.h"

namespace {

const char kWaveBytes[] = "RIFF";
const char kBitmapBytes[] = "bitmap";

const ResourceEntry kTable[] = {
    {"WAVE", MAKEINTRESOURCE(1), kWaveBytes, 4},
    {RT_BITMAP, "BMP_BACK", kBitmapBytes, 6},
};

struct Lookup {
    LPCSTR name;
    LPCSTR type;
    const void* expected;  // null: not found
};

TEST(FindResource, MatchesIdsAndNamesAsWindowsDoes) {
    SetResourceTable(kTable, sizeof kTable / sizeof kTable[0]);
    const Lookup lookups[] = {
        {MAKEINTRESOURCE(1), "WAVE", kWaveBytes},
        {MAKEINTRESOURCE(1), "wave", kWaveBytes},
        {MAKEINTRESOURCE(2), "WAVE", nullptr},
        {"1", "WAVE", nullptr},  // a string never matches an id
        {"bmp_back", RT_BITMAP, kBitmapBytes},
        {"BMP_BACK", RT_MANIFEST, nullptr},
        {"BMP_BACK", "BITMAP", nullptr},
        {"BMP_BACK2", RT_BITMAP, nullptr},
    };
    for (const Lookup& lookup : lookups) {
        HRSRC found = FindResource(nullptr, lookup.name, lookup.type);
        if (lookup.expected == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(LockResource(LoadResource(nullptr, found)), lookup.expected);
    }
    EXPECT_EQ(SizeofResource(nullptr, FindResource(nullptr, "BMP_BACK", RT_BITMAP)), 6u);
    SetResourceTable(nullptr, 0);
    EXPECT_EQ(FindResource(nullptr, "BMP_BACK", RT_BITMAP), nullptr);
}

}  // namespace
