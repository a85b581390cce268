#pragma once
// The secrets and photos of the locked-memory test, all drawn from one seed, and the rolling
// hash by which the test recognises their bytes in memory without holding a copy of them.
// The photos and keys are made by a helper program: the process that is searched never had
// them except through the program's own code.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace memory_test {

inline constexpr std::uint64_t PatternSeed = 0x7a3c'91d4'5e02'b86fULL;

// splitmix64: a fast, well-mixed stream of numbers from a seed.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9e37'79b9'7f4a'7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58'476d'1ce4'e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d0'49bb'1331'11ebULL;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

// The code the session enters: Cyrillic letters and digits drawn from the seed, so that it is
// spelt out nowhere in the test program.
inline std::u16string sessionCode()
{
    Noise noise(PatternSeed ^ 0xc0deULL);
    std::u16string code;
    for (int i = 0; i < 24; ++i) {
        const std::uint64_t pick = noise.next() % 42;
        code.push_back(pick < 32 ? char16_t(u'а' + pick) : char16_t(u'0' + (pick - 32)));
    }
    return code;
}

// The names of the two sealed photos, sealed inside their files, whose names on disk are
// hashes: Cyrillic letters drawn from the seed after a digit that keeps them second and
// fourth in the list. The second is short (14 bytes in UTF-8), so that a std::string holds
// it inside itself, wherever the string lies: on a stack too, where no freeing wipes it. The
// test takes them as letters, so that its own copies are never in UTF-8.
inline std::u32string sealedPhotoLetters(int which)
{
    Noise noise(PatternSeed ^ (0x4e41'4d45ULL + std::uint64_t(which)));
    std::u32string name = which == 0 ? U"2 " : U"4 ";
    for (int i = 0; i < (which == 0 ? 12 : 4); ++i)
        name.push_back(char32_t(U'а' + noise.next() % 32));
    return name + (which == 0 ? U".png" : U".jpg");
}

// The name sealed inside the sealed video, second in its folder after the older-format one.
inline std::u32string sealedVideoLetters()
{
    Noise noise(PatternSeed ^ 0x5649'4445'4fULL);
    std::u32string name = U"2 ";
    for (int i = 0; i < 12; ++i) name.push_back(char32_t(U'а' + noise.next() % 32));
    return name + U".mp4";
}

// Letters in UTF-8, as a file seals its name (the letters are all below U+0800).
inline std::string utf8Of(const std::u32string& letters)
{
    std::string name;
    for (const char32_t letter : letters) {
        if (letter < 0x80) {
            name.push_back(char(letter));
        } else {
            name.push_back(char(0xc0 | (letter >> 6)));
            name.push_back(char(0x80 | (letter & 0x3f)));
        }
    }
    return name;
}

inline std::string sealedPhotoName(int which)
{
    return utf8Of(sealedPhotoLetters(which));
}
inline std::string sealedVideoName()
{
    return utf8Of(sealedVideoLetters());
}

// A polynomial hash of `window` bytes modulo the prime 2^61 − 1, which rolls one byte on at a
// time. Over a prime, distinct windows collide about once in 2^61, also for structured bytes
// such as pixels (a hash modulo 2^64 does not mix those).
class RollingHash {
public:
    static constexpr std::uint64_t Prime = (std::uint64_t(1) << 61) - 1;
    static constexpr std::uint64_t Base = 0x1f2e'3d4c'5b6a'7988ULL % Prime;
    explicit RollingHash(std::size_t window) : window_(window)
    {
        for (std::size_t i = 1; i < window; ++i) outFactor_ = times(outFactor_, Base);
    }
    std::size_t window() const { return window_; }
    std::uint64_t of(const std::uint8_t* bytes) const
    {
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < window_; ++i) h = reduce(times(h, Base) + bytes[i]);
        return h;
    }
    std::uint64_t roll(std::uint64_t h, std::uint8_t out, std::uint8_t in) const
    {
        const std::uint64_t without = reduce(h + Prime - times(out, outFactor_));
        return reduce(times(without, Base) + in);
    }

private:
    static std::uint64_t reduce(std::uint64_t v) { return v >= Prime ? v - Prime : v; }
    static std::uint64_t times(std::uint64_t a, std::uint64_t b)
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        const std::uint64_t low = std::uint64_t(product) & Prime;
        const std::uint64_t high = std::uint64_t(product >> 61);
        return reduce(low + high);
    }

    std::size_t window_;
    std::uint64_t outFactor_ = 1;
};

// What the helper hands the test: for each kind of secret, the window its bytes are
// recognised by and the hashes of every window of it.
struct PatternSet {
    std::string name;
    std::size_t window = 0;
    std::vector<std::uint64_t> hashes;
};

}  // namespace memory_test
