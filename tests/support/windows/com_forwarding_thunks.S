# Forwarding entries for COM decorators on 32-bit Windows: entry i takes a
# call to method i of a decorator and passes it on, unchanged, to method i of
# the object the decorator wraps. A decorator starts with its table pointer
# and holds the wrapped object's pointer right after it; COM methods are
# stdcall, with the object pointer as the first argument on the stack, so an
# entry swaps that argument for the wrapped object and jumps to its method:
# the wrapped method returns straight to the caller. Each entry takes 32
# bytes; the C++ side finds entry i at g_comForwardingEntries + 32 * i.
    .text
    .globl _g_comForwardingEntries
    .balign 32
_g_comForwardingEntries:
    .set method, 0
    .rept 128
    .balign 32
    movl 4(%esp), %eax        # the decorator
    movl 4(%eax), %eax        # the object it wraps
    movl %eax, 4(%esp)
    movl (%eax), %ecx         # that object's table
    jmp *(method * 4)(%ecx)
    .set method, method + 1
    .endr
