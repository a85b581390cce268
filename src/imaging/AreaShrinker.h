#pragma once
// Shrinks a picture that arrives one line at a time, so the larger picture is never held
// whole: each target pixel is the average of the source area it covers, partly covered
// source pixels counting by the part they cover. Lines of 8-bit opaque pixels give an opaque
// 32-bit picture; lines of premultiplied 16-bit pixels a premultiplied 64-bit one, whose
// averages of premultiplied values are the true averages of colour under cover.
#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace umbravue::imaging {

class AreaShrinker {
public:
    // `to` is at most `from` on each side and not empty. `format` is that of the lines and of
    // the target: Format_RGB32 or Format_RGBA64_Premultiplied.
    AreaShrinker(QSize from, QSize to, QImage::Format format = QImage::Format_RGB32);

    // Takes the next source line: from.width() pixels of 0xffRRGGBB (Format_RGB32).
    void addLine(const std::uint32_t* line);
    // Takes the next source line: from.width() premultiplied 16-bit pixels
    // (Format_RGBA64_Premultiplied).
    void addLine(const std::uint64_t* line);
    // True once every source line has been added.
    bool complete() const { return sourceLine_ == from_.height(); }
    // The target picture in the lines' format; lines not yet reached are black (clear in
    // the 64-bit format).
    QImage take() { return std::move(target_); }

private:
    // The source columns a target column covers: the first and the last by the part of
    // them it covers, those between whole.
    struct ColumnSpan {
        int first, last;
        float firstShare, lastShare;
    };

    template <typename Pixel> void addSourceLine(const Pixel* line);
    template <typename Pixel> void addToRow(const Pixel* line, float weight);
    void emitRow();

    QSize from_, to_;
    bool deep_;  // 16 bits a channel, alpha kept
    std::vector<ColumnSpan> columns_;
    // The source lines of the target row being gathered, weighted and added up: four
    // floats a source pixel, in the byte order of the pixel.
    std::vector<float> rowSums_;
    int sourceLine_ = 0;
    int targetRow_ = 0;
    std::int64_t rowFilled_ = 0;  // how far the target row is covered, in shared units
    QImage target_;
};

}  // namespace umbravue::imaging
