#pragma once
// The stand-in's selectors: what sel_registerName hands out and the stand-in's message senders read.
// A selector carries its method, as a method cache would, and the senders jump straight to it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace standin {

// Marks a real selector: a sender given anything else as its selector was used for the wrong result.
inline constexpr std::uint64_t SELECTOR_MAGIC = 0x5E1EC7085E1EC708ull;

// Selector: one registered selector. Made once per name, never freed. The senders (msg_send.cpp)
// rely on the magic at offset 0 and the method at offset 8.
struct Selector {
  std::uint64_t magic;
  void* method;
  const char* name;
};
static_assert(offsetof(Selector, magic) == 0 && offsetof(Selector, method) == 8);

// The method the stand-in has for a selector, or null.
void* implementation_of(const std::string& selector);

}  // namespace standin
