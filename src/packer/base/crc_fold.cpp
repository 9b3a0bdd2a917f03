#include "packer/base/crc_fold.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace {

// The fold and Barrett constants of the bit-reflected CRC-32 polynomial,
// as Intel's paper on CRC computation with PCLMULQDQ derives them.
constexpr std::uint64_t kFold512[2] = {0x0154442BD4, 0x01C6E41596};
constexpr std::uint64_t kFold128[2] = {0x01751997D0, 0x00CCAA009E};
constexpr std::uint64_t kFold64 = 0x0163CD6124;
constexpr std::uint64_t kBarrett[2] = {0x01DB710641, 0x01F7011641};

__attribute__((target("pclmul,sse4.1"))) __m128i pair(const std::uint64_t (&k)[2]) {
    return _mm_set_epi64x(static_cast<long long>(k[1]), static_cast<long long>(k[0]));
}

__attribute__((target("pclmul,sse4.1"))) __m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x folded over the next 16 bytes with k.
__attribute__((target("pclmul,sse4.1"))) __m128i fold(__m128i x, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

}  // namespace

bool canFoldCrc() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t foldCrc(std::uint32_t reg,
                                                              std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    left -= 64;
    // Four lanes of 16 bytes, each folded 64 bytes on.
    const __m128i k512 = pair(kFold512);
    for (; left >= 64; p += 64, left -= 64) {
        x1 = fold(x1, k512, load(p));
        x2 = fold(x2, k512, load(p + 16));
        x3 = fold(x3, k512, load(p + 32));
        x4 = fold(x4, k512, load(p + 48));
    }
    // The lanes into one, then the rest 16 bytes at a time.
    const __m128i k128 = pair(kFold128);
    x1 = fold(x1, k128, x2);
    x1 = fold(x1, k128, x3);
    x1 = fold(x1, k128, x4);
    for (; left >= 16; p += 16, left -= 16) x1 = fold(x1, k128, load(p));
    // 128 bits to 64, then 64 to 32 by Barrett reduction.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k128, 0x10));
    const __m128i k64 = _mm_cvtsi64_si128(static_cast<long long>(kFold64));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k64, 0x00), _mm_srli_si128(x1, 4));
    const __m128i barrett = pair(kBarrett);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

#else

bool canFoldCrc() { return false; }

std::uint32_t foldCrc(std::uint32_t reg, std::span<const std::uint8_t>) { return reg; }

#endif
