/*
 * Runs the decoder over truncated and bit-flipped copies of one photo, passing each error or
 * result to the caller's judges.
 */
#include "DamagedPhotoChecks.h"

#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

namespace umbravue::imaging::testing {

void checkDamagedCopies(const QByteArray& whole, QSize box, const DamagedPhotoChecks& checks)
{
    for (const qsizetype keep : checks.cutTo) {
        SCOPED_TRACE(keep);
        for (const DecodedPhoto& photo :
             {decodePhotoBytes(whole.left(keep)), decodeThroughDevice(whole.left(keep), box)}) {
            EXPECT_FALSE(photo.ok());
            EXPECT_EQ(photo.fullSize, QSize(0, 0));
            checks.cutError(photo.error);
        }
    }
    // The added 1 keeps the step above zero for files under 40 bytes; 1000 bytes step by 26,
    // giving 39 flips from offset 0.
    for (qsizetype at = checks.flipFrom; at < whole.size(); at += whole.size() / 40 + 1) {
        SCOPED_TRACE(at);
        QByteArray flipped = whole;
        flipped[at] = char(flipped[at] ^ (1 << (at % 8)));
        checks.flipped(decodeThroughDevice(flipped, box));
    }
}

}  // namespace umbravue::imaging::testing
