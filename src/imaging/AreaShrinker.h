#pragma once
// Shrinks a picture that arrives one line at a time, so the larger picture is never held
// whole: each target pixel is the average of the source area it covers, partly covered
// source pixels counting by the part they cover.
#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace umbravue::imaging {

class AreaShrinker {
public:
    // `to` is at most `from` on each side and not empty.
    AreaShrinker(QSize from, QSize to);

    // Takes the next source line: from.width() pixels of 0xffRRGGBB.
    void addLine(const std::uint32_t* line);
    // True once every source line has been added.
    bool complete() const { return sourceLine_ == from_.height(); }
    // The target picture (Format_RGB32); lines not yet reached are black.
    QImage take() { return std::move(target_); }

private:
    // The source columns a target column covers: the first and the last by the part of
    // them it covers, those between whole.
    struct ColumnSpan {
        int first, last;
        float firstShare, lastShare;
    };

    void addToRow(const std::uint32_t* line, float weight);
    void emitRow();

    QSize from_, to_;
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
