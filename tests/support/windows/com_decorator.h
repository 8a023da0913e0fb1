// COM decorators over the forwarding entries of com_forwarding_thunks.S: a
// decorator's table is the real table's type, every entry forwarding to the
// wrapped object unless the decorator replaces it. Written against the C form
// of the interfaces (CINTERFACE), whose method tables name every entry.
#pragma once

#include <cstddef>

// The thunks' layout: entry i at g_comForwardingEntries + 32 * i.
constexpr size_t kForwardingEntryBytes = 32;
constexpr size_t kForwardingEntries = 128;
extern "C" const unsigned char g_comForwardingEntries[];

// The table pointer a caller dereferences, the wrapped object right after it
// (where the forwarding entries look), and the decorator's own table.
template <typename Interface, typename Table>
struct Decorator {
    const Table* lpVtbl;
    Interface* inner;
    Table table;
};

// A decorator of `inner` whose every entry forwards; the caller replaces the
// ones it observes. Made on the heap and never freed: decorators live as long
// as the objects they wrap may be called.
template <typename Interface, typename Table>
Decorator<Interface, Table>* Decorate(Interface* inner) {
    static_assert(sizeof(Table) / sizeof(void*) <= kForwardingEntries, "more methods than forwarding entries");
    auto* decorator = new Decorator<Interface, Table>;
    void** entries = reinterpret_cast<void**>(&decorator->table);
    for (size_t i = 0; i < sizeof(Table) / sizeof(void*); ++i)
        entries[i] = const_cast<unsigned char*>(g_comForwardingEntries + i * kForwardingEntryBytes);
    decorator->lpVtbl = &decorator->table;
    decorator->inner = inner;
    return decorator;
}

// The wrapped object of a decorator, whatever its table. A replaced entry is
// called with the decorator itself as `self`.
template <typename Interface>
Interface* Inner(Interface* decorator) {
    struct Head {
        const void* lpVtbl;
        Interface* inner;
    };
    return reinterpret_cast<Head*>(decorator)->inner;
}
