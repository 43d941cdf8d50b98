#pragma once
// The floating-point environment around calls into foreign code (Qt, OpenGL,
// WebEngine, outside libraries): on entry the x87 control word and the SSE
// control register are saved, every fault is masked, the x87 unit computes
// with the 64-bit mantissa and both round to nearest; on exit (also when an
// exception leaves the block) both registers and the exception flags are put
// back, so foreign code can neither trap nor lower the 80-bit precision nor
// leave flags that the interpreter would take for its own faults.
//
//     { TFpuGuard guard; painter.drawLine(...); }
//
// Guards nest.
#include <cfenv>
#include <cstdint>

namespace kv {

// x87: all six faults masked, 64-bit precision, round to nearest.
inline constexpr std::uint16_t kGuardedX87ControlWord = 0x037F;
// SSE: all six faults masked, round to nearest, no flush to zero.
inline constexpr std::uint32_t kGuardedMxcsr = 0x1F80;

class TFpuGuard {
public:
    TFpuGuard() noexcept
    {
        __asm__ __volatile__("fnstcw %0" : "=m"(x87_));
        __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr_));
        std::fegetexceptflag(&flags_, FE_ALL_EXCEPT);
        std::uint16_t cw = kGuardedX87ControlWord;
        std::uint32_t csr = kGuardedMxcsr | (mxcsr_ & 0x3Fu); // keep the sticky flags
        __asm__ __volatile__("fldcw %0" : : "m"(cw));
        __asm__ __volatile__("ldmxcsr %0" : : "m"(csr));
    }
    ~TFpuGuard()
    {
        __asm__ __volatile__("fnclex");
        __asm__ __volatile__("fldcw %0" : : "m"(x87_));
        __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr_));
        std::fesetexceptflag(&flags_, FE_ALL_EXCEPT);
    }
    TFpuGuard(const TFpuGuard&) = delete;
    TFpuGuard& operator=(const TFpuGuard&) = delete;

    // The registers as they are now (for tests).
    static std::uint16_t X87ControlWord() noexcept
    {
        std::uint16_t cw;
        __asm__ __volatile__("fnstcw %0" : "=m"(cw));
        return cw;
    }
    static std::uint32_t Mxcsr() noexcept
    {
        std::uint32_t csr;
        __asm__ __volatile__("stmxcsr %0" : "=m"(csr));
        return csr;
    }
    static void SetX87ControlWord(std::uint16_t cw) noexcept { __asm__ __volatile__("fldcw %0" : : "m"(cw)); }
    static void SetMxcsr(std::uint32_t csr) noexcept { __asm__ __volatile__("ldmxcsr %0" : : "m"(csr)); }

private:
    std::uint16_t x87_ = 0;
    std::uint32_t mxcsr_ = 0;
    std::fexcept_t flags_{};
};

} // namespace kv
