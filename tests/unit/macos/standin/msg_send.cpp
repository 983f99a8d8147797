// The stand-in's message senders, for x86-64 (System V, as on Intel Macs): like the real ones, they
// keep every argument register and the stack as the caller left them and jump to the method. The
// selector is in rsi for objc_msgSend and in rdx for objc_msgSend_stret (rdi then holds the address
// of the result). A sender that does not find a selector where it looks was used for the wrong kind
// of result; it notes that and returns without calling anything.

#include <string>

#include "unit/macos/standin/objc_selector.hpp"
#include "unit/macos/standin/state.hpp"

extern "C" {

// Reached by a jump from a sender with the caller's registers: answers with its first argument,
// which is also what a struct-returning call expects back in rax.
[[gnu::used]] void* standin_misrouted(void* first) {
  standin::fault("a message went through the wrong sender for its result type");
  return first;
}

}  // extern "C"

// 0x5E1EC7085E1EC708 is standin::SELECTOR_MAGIC (checked below).
asm(R"(
    .text
    .globl objc_msgSend
    .type objc_msgSend, @function
objc_msgSend:
    .cfi_startproc
    movabsq $0x5E1EC7085E1EC708, %r11
    cmpq %r11, (%rsi)
    jne 1f
    jmpq *8(%rsi)
1:  jmp standin_misrouted@PLT
    .cfi_endproc
    .size objc_msgSend, .-objc_msgSend

    .globl objc_msgSend_stret
    .type objc_msgSend_stret, @function
objc_msgSend_stret:
    .cfi_startproc
    movabsq $0x5E1EC7085E1EC708, %r11
    cmpq %r11, (%rdx)
    jne 2f
    jmpq *8(%rdx)
2:  jmp standin_misrouted@PLT
    .cfi_endproc
    .size objc_msgSend_stret, .-objc_msgSend_stret
)");

static_assert(standin::SELECTOR_MAGIC == 0x5E1EC7085E1EC708ull, "the senders compare with this value");
