#include "imaging/AreaShrinker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace umbravue::imaging {
namespace {

// Four floats as one value; GCC and Clang map it onto the SIMD registers of the target.
typedef float Floats4 __attribute__((vector_size(16)));

// The four bytes of a pixel as four floats, and back (rounded, clamped to 0..255).
inline Floats4 toFloats(std::uint32_t pixel)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), zero);
    return Floats4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)));
#else
    return Floats4{float(pixel & 0xFF), float((pixel >> 8) & 0xFF), float((pixel >> 16) & 0xFF),
                   float(pixel >> 24)};
#endif
}

// The four 16-bit words of a deep pixel as four floats, and back (rounded, clamped).
inline Floats4 toFloats(std::uint64_t pixel)
{
#ifdef __SSE2__
    const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pixel));
    return Floats4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, _mm_setzero_si128())));
#else
    return Floats4{float(pixel & 0xFFFF), float((pixel >> 16) & 0xFFFF),
                   float((pixel >> 32) & 0xFFFF), float(pixel >> 48)};
#endif
}

inline std::uint64_t toDeepPixel(Floats4 v)
{
    std::uint64_t pixel = 0;
    for (int i = 0; i < 4; ++i)
        pixel |= std::uint64_t(std::clamp(std::lround(v[i]), 0L, 0xFFFFL)) << (16 * i);
    return pixel;
}

inline std::uint32_t toPixel(Floats4 v)
{
#ifdef __SSE2__
    const __m128i ints = _mm_cvttps_epi32(__m128(v + 0.5f));
    const __m128i words = _mm_packs_epi32(ints, ints);
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    std::uint32_t pixel = 0;
    for (int i = 0; i < 4; ++i)
        pixel |= std::uint32_t(std::clamp(int(v[i] + 0.5f), 0, 255)) << (8 * i);
    return pixel;
#endif
}

}  // namespace

// Positions are counted in units where a source column is `to` wide and a target column
// `from` wide, so every overlap is a whole number and the shares of a target pixel add up
// to exactly from.width() (and its rows to from.height()). The sums stay exact in floats:
// they are whole numbers below 2^24 until the last step. Sums of 16-bit values grow past that
// and keep 24 significant bits, far finer than a 16-bit step.
AreaShrinker::AreaShrinker(QSize from, QSize to, QImage::Format format)
    : from_(from), to_(to), deep_(format == QImage::Format_RGBA64_Premultiplied),
      target_(to, format)
{
    if (to.isEmpty() || to.width() > from.width() || to.height() > from.height())
        throw std::invalid_argument("a shrinker only makes pictures smaller");
    if (format != QImage::Format_RGB32 && !deep_)
        throw std::invalid_argument("a shrinker takes 32-bit opaque or 64-bit premultiplied lines");
    if (target_.isNull()) throw std::bad_alloc();
    target_.fill(deep_ ? Qt::transparent : Qt::black);
    const std::int64_t sourceColumn = to.width(), targetColumn = from.width();
    columns_.reserve(std::size_t(to.width()));
    for (int c = 0; c < to.width(); ++c) {
        const std::int64_t start = c * targetColumn, end = start + targetColumn;
        ColumnSpan span;
        span.first = int(start / sourceColumn);
        span.last = int((end - 1) / sourceColumn);
        span.firstShare = float(std::min(end, (span.first + 1) * sourceColumn) - start);
        span.lastShare = float(end - span.last * sourceColumn);
        columns_.push_back(span);
    }
    rowSums_.assign(std::size_t(from.width()) * 4, 0.0f);
}

template <typename Pixel> void AreaShrinker::addToRow(const Pixel* line, float weight)
{
    float* sums = rowSums_.data();
    for (int x = 0; x < from_.width(); ++x, sums += 4) {
        Floats4 sum;
        std::memcpy(&sum, sums, sizeof sum);
        sum += toFloats(line[x]) * weight;
        std::memcpy(sums, &sum, sizeof sum);
    }
}

void AreaShrinker::emitRow()
{
    const float perArea = float(1.0 / (double(from_.width()) * double(from_.height())));
    const float wholeShare = float(to_.width());
    auto pixelSums = [&](int x) {
        Floats4 v;
        std::memcpy(&v, &rowSums_[std::size_t(x) * 4], sizeof v);
        return v;
    };
    uchar* const out = target_.scanLine(targetRow_);
    for (int c = 0; c < to_.width(); ++c) {
        const ColumnSpan& span = columns_[std::size_t(c)];
        Floats4 sum = pixelSums(span.first) * span.firstShare;
        if (span.last > span.first) {
            Floats4 whole = {0, 0, 0, 0};
            for (int x = span.first + 1; x < span.last; ++x) whole += pixelSums(x);
            sum += whole * wholeShare + pixelSums(span.last) * span.lastShare;
        }
        if (deep_)
            reinterpret_cast<std::uint64_t*>(out)[c] = toDeepPixel(sum * perArea);
        else  // the source's fourth byte is not alpha
            reinterpret_cast<std::uint32_t*>(out)[c] = toPixel(sum * perArea) | 0xFF000000u;
    }
    std::fill(rowSums_.begin(), rowSums_.end(), 0.0f);
    ++targetRow_;
    rowFilled_ = 0;
}

void AreaShrinker::addLine(const std::uint32_t* line)
{
    if (deep_) throw std::logic_error("a 32-bit line given to a 64-bit shrinker");
    addSourceLine(line);
}

void AreaShrinker::addLine(const std::uint64_t* line)
{
    if (!deep_) throw std::logic_error("a 64-bit line given to a 32-bit shrinker");
    addSourceLine(line);
}

template <typename Pixel> void AreaShrinker::addSourceLine(const Pixel* line)
{
    if (complete()) throw std::logic_error("more lines than the picture has");
    // This line covers `to.height()` units; a target row is complete after `from.height()`.
    std::int64_t left = to_.height();
    while (left > 0) {
        const std::int64_t take = std::min<std::int64_t>(left, from_.height() - rowFilled_);
        addToRow(line, float(take));
        rowFilled_ += take;
        left -= take;
        if (rowFilled_ == from_.height()) emitRow();
    }
    ++sourceLine_;
}

}  // namespace umbravue::imaging
