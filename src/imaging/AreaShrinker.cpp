#include "imaging/AreaShrinker.h"

#include <algorithm>
#include <stdexcept>

namespace umbravue::imaging {

// Positions are counted in units where a source column is `to` wide and a target column
// `from` wide, so every overlap is a whole number and the shares of a target pixel add up
// to exactly from.width() (and its rows to from.height()).
AreaShrinker::AreaShrinker(QSize from, QSize to)
    : from_(from), to_(to), target_(to, QImage::Format_RGB32)
{
    if (to.isEmpty() || to.width() > from.width() || to.height() > from.height())
        throw std::invalid_argument("a shrinker only makes pictures smaller");
    if (target_.isNull())
        throw std::bad_alloc();
    target_.fill(Qt::black);
    const std::int64_t sourceColumn = to.width(), targetColumn = from.width();
    columns_.reserve(std::size_t(to.width()));
    for (int c = 0; c < to.width(); ++c) {
        const std::int64_t start = c * targetColumn, end = start + targetColumn;
        ColumnSpan span;
        span.first = int(start / sourceColumn);
        span.last = int((end - 1) / sourceColumn);
        span.firstShare = std::uint32_t(std::min(end, (span.first + 1) * sourceColumn) - start);
        span.lastShare = std::uint32_t(end - span.last * sourceColumn);
        columns_.push_back(span);
    }
    lineSums_.assign(std::size_t(to.width()) * 3, 0);
    rowSums_.assign(std::size_t(to.width()) * 3, 0);
}

void AreaShrinker::gatherLine(const std::uint32_t* line)
{
    const std::uint32_t wholeShare = std::uint32_t(to_.width());
    std::uint32_t* sums = lineSums_.data();
    for (const ColumnSpan& span : columns_) {
        std::uint32_t pixel = line[span.first];
        std::uint32_t r = ((pixel >> 16) & 0xFF) * span.firstShare;
        std::uint32_t g = ((pixel >> 8) & 0xFF) * span.firstShare;
        std::uint32_t b = (pixel & 0xFF) * span.firstShare;
        if (span.last > span.first) {
            std::uint32_t wholeR = 0, wholeG = 0, wholeB = 0;
            for (int x = span.first + 1; x < span.last; ++x) {
                pixel = line[x];
                wholeR += (pixel >> 16) & 0xFF;
                wholeG += (pixel >> 8) & 0xFF;
                wholeB += pixel & 0xFF;
            }
            pixel = line[span.last];
            r += wholeR * wholeShare + ((pixel >> 16) & 0xFF) * span.lastShare;
            g += wholeG * wholeShare + ((pixel >> 8) & 0xFF) * span.lastShare;
            b += wholeB * wholeShare + (pixel & 0xFF) * span.lastShare;
        }
        sums[0] = r;
        sums[1] = g;
        sums[2] = b;
        sums += 3;
    }
}

// The row sums are floats: they vectorise well, and their relative error (below 1e-7) is
// far too small to move an 8-bit average.
void AreaShrinker::addToRow(std::uint32_t weight)
{
    const float w = float(weight);
    const std::uint32_t* line = lineSums_.data();
    float* row = rowSums_.data();
    for (std::size_t i = 0; i < rowSums_.size(); ++i)
        row[i] += float(line[i]) * w;
}

void AreaShrinker::emitRow()
{
    const float perArea = float(1.0 / (double(from_.width()) * double(from_.height())));
    auto* out = reinterpret_cast<QRgb*>(target_.scanLine(targetRow_));
    for (int x = 0; x < to_.width(); ++x) {
        const float* sums = &rowSums_[std::size_t(x) * 3];
        auto average = [&](int c) { return std::min(255, int(sums[c] * perArea + 0.5f)); };
        out[x] = qRgb(average(0), average(1), average(2));
    }
    std::fill(rowSums_.begin(), rowSums_.end(), 0.0f);
    ++targetRow_;
    rowFilled_ = 0;
}

void AreaShrinker::addLine(const std::uint32_t* line)
{
    if (complete())
        throw std::logic_error("more lines than the picture has");
    gatherLine(line);
    // This line covers `to.height()` units; a target row is complete after `from.height()`.
    std::int64_t left = to_.height();
    while (left > 0) {
        const std::int64_t take = std::min<std::int64_t>(left, from_.height() - rowFilled_);
        addToRow(std::uint32_t(take));
        rowFilled_ += take;
        left -= take;
        if (rowFilled_ == from_.height())
            emitRow();
    }
    ++sourceLine_;
}

}  // namespace umbravue::imaging
