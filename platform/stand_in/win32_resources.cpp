// Win32 stand-in: the executable's resources, looked up in the table that
// the build links in.
#include <strings.h>

#include "platform/resource_table.h"
#include "win32_state.h"

namespace {

win32::ResourceState& Resources() { return win32::State().resources; }

// Integer ids match equal ids, strings match strings without regard to case;
// an id never matches a string.
bool SameResourceName(LPCSTR a, LPCSTR b) {
    if (a == nullptr || b == nullptr) return false;
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
    return strcasecmp(a, b) == 0;
}

const ResourceEntry* EntryOf(HRSRC resource) {
    return reinterpret_cast<const ResourceEntry*>(resource);
}

}  // namespace

void SetResourceTable(const ResourceEntry* entries, size_t count) {
    Resources().entries = entries;
    Resources().count = entries == nullptr ? 0 : count;
}

// Called by the texture loader and the audio kit. There is one module, so
// the module handle is not looked at.
HRSRC FindResource(HMODULE, LPCSTR name, LPCSTR type) {
    for (size_t i = 0; i < Resources().count; ++i) {
        const ResourceEntry& entry = Resources().entries[i];
        if (SameResourceName(entry.type, type) && SameResourceName(entry.name, name))
            return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(&entry));
    }
    return nullptr;
}

// The bytes are already in memory: loading and locking only hand them out.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (resource == nullptr) return nullptr;
    return const_cast<void*>(EntryOf(resource)->data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return resource == nullptr ? 0 : EntryOf(resource)->size;
}
