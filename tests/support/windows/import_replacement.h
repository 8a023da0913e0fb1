// Replacing a DLL function for a whole test executable at link time. A call
// through a DLL import goes through the import slot "__imp__Name@N"; a test
// that defines that slot itself takes every such call of the code it links
// (the game, the kit) without a change to that code. The replacement calls
// the real function through RealImport. Only test and benchmark executables
// link a replacement.
#pragma once

#include <windows.h>

#include <cstddef>

// Bytes of arguments a stdcall function pops: the N of its decorated name.
template <typename Function>
struct StdcallArgumentBytes;
template <typename Result, typename... Arguments>
struct StdcallArgumentBytes<Result(WINAPI*)(Arguments...)> {
    static constexpr size_t value = (0 + ... + ((sizeof(Arguments) + 3) / 4 * 4));
};

// Defines the import slot of `function` (declared by the system header, with
// `argumentBytes` the N of "Name@N", checked against the declaration) as
// `replacement`, which must have the declaration's exact type.
#define REPLACE_IMPORT(function, argumentBytes, replacement)                                           \
    static_assert(StdcallArgumentBytes<decltype(&function)>::value == (argumentBytes),                 \
                  "argument bytes of " #function);                                                      \
    extern "C" {                                                                                        \
    decltype(&function) g_importSlot_##function asm("__imp__" #function "@" #argumentBytes) = replacement; \
    }

// The real function behind a replaced import, from the DLL itself; null when
// the DLL or the function is not there.
template <typename Function>
Function RealImport(const char* dll, const char* name) {
    HMODULE module = LoadLibraryA(dll);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
