// What the BIOS benchmark's two programs report on QEMU's debug console (port E9h): the
// time-stamp counter when the run begins and when it ends (under -icount, guest instructions),
// and the int 13h calls between, counted by a hook on the vector with the counter's ticks spent
// inside the BIOS's handler. One line, "bench start=... end=... calls=... inside=..." and the
// caller's own fields before it.
#pragma once

#include <cstdint>

#include "pcbios/keyboard_break.h"
#include "pcbios/real_mode.h"

extern "C" {
void benchDiskHook();
// The hook's counts, the vector it hands each call on to and the run's first stamp: what an
// interrupt handler needs is kept where it can reach it, in the code segment, which in the
// tiny model is the data segment too.
extern std::uint32_t benchDiskNext;
extern std::uint32_t benchDiskCalls;
extern std::uint64_t benchDiskTicks;
extern std::uint64_t benchStart;
}

// The hook: the counter read before and after the BIOS's handler, which is called as int 13h
// calls it (flags pushed) and returns its flags to the caller, carry and all.
asm(R"(
        .pushsection .text.benchDiskHook, "ax"
        .code16
        .globl  benchDiskHook, benchDiskNext, benchDiskCalls, benchDiskTicks, benchStart
benchDiskHook:
        pushl   %eax
        pushl   %edx
        incl    %cs:benchDiskCalls
        rdtsc
        subl    %eax, %cs:benchDiskTicks
        sbbl    %edx, %cs:benchDiskTicks + 4
        popl    %edx
        popl    %eax
        pushfw
        lcallw  *%cs:benchDiskNext
        sti
        pushfw
        pushl   %eax
        pushl   %edx
        rdtsc
        addl    %eax, %cs:benchDiskTicks
        adcl    %edx, %cs:benchDiskTicks + 4
        popl    %edx
        popl    %eax
        popfw
        lretw   $2
        .balign 4
benchDiskNext:  .long 0
benchDiskCalls: .long 0
benchDiskTicks: .quad 0
benchStart:     .quad 0
        .code16gcc
        .popsection
)");

namespace tovrime::bench {

inline std::uint64_t timeStamp() {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  asm volatile("rdtsc" : "=a"(low), "=d"(high));
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

inline void debugChar(char c) {
  asm volatile("outb %b0, %w1" : : "a"(c), "Nd"(static_cast<std::uint16_t>(0xE9)));
}

// The NUL-ended text (no strlen in this freestanding build).
inline void debugText(const char* text) {
  for (; *text != 0; ++text) {
    debugChar(*text);
  }
}

inline void debugHex(std::uint64_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    const auto nibble = static_cast<unsigned>((value >> (4 * i)) & 0xFU);
    debugChar(static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10));
  }
}

inline constexpr std::uint8_t kDisk = 0x13;

// From here on the int 13h calls are counted.
inline void startRun() {
  benchDiskNext = pcbios::interruptVector(kDisk);
  pcbios::setInterruptVector(kDisk, pcbios::farAddressOf(benchDiskHook));
  benchStart = timeStamp();
}

// The line's stamps, ended, and the vector as it was.
inline void endRun() {
  const std::uint64_t end = timeStamp();
  pcbios::setInterruptVector(kDisk, benchDiskNext);
  debugText(" start=");
  debugHex(benchStart, 16);
  debugText(" end=");
  debugHex(end, 16);
  debugText(" calls=");
  debugHex(benchDiskCalls, 8);
  debugText(" inside=");
  debugHex(benchDiskTicks, 16);
  debugText("\n");
}

}  // namespace tovrime::bench
