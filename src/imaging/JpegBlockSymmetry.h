#pragma once
// What a symmetry of the picture does to a JPEG's 8 × 8 DCT blocks: where each block of the
// turned picture comes from, and how its 64 coefficients are reordered and negated. A mirror
// reverses the order of the blocks along one side, so a side that is mirrored must be made of
// whole MCUs; otherwise the partial blocks at its end would land at its start.
#include "imaging/PlaneSymmetry.h"

#include <array>
#include <cstdint>
#include <optional>

namespace umbravue::imaging {

struct BlockPosition {
    unsigned row = 0, column = 0;
    friend bool operator==(const BlockPosition&, const BlockPosition&) = default;
};

struct JpegBlockSymmetry {
    bool transposes = false;      // a row of turned blocks is a column of the source
    bool mirrorsColumns = false;  // the turned picture's blocks run right to left
    bool mirrorsRows = false;     // ... bottom to top

    // Coefficient k (row-major, vertical frequency first) of a turned block is
    // sign[k] × coefficient from[k] of its source block.
    std::array<std::uint8_t, 64> from{};
    std::array<std::int8_t, 64> sign{};

    // The source block of the turned block at `turned`, in a turned component of
    // rows × columns blocks.
    BlockPosition sourceOf(BlockPosition turned, unsigned rows, unsigned columns) const
    {
        const unsigned row = mirrorsRows ? rows - 1 - turned.row : turned.row;
        const unsigned column = mirrorsColumns ? columns - 1 - turned.column : turned.column;
        return transposes ? BlockPosition{column, row} : BlockPosition{row, column};
    }
};

// Nothing when the matrix is not one of the eight symmetries.
std::optional<JpegBlockSymmetry> jpegBlockSymmetryOf(PlaneSymmetry symmetry);

}  // namespace umbravue::imaging
