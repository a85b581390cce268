#pragma once
// How a decoder must take a damaged photo, checked the same way for every format: the file cut
// short, and a bit flipped here and there in it.
#include "imaging/PhotoDecoder.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace umbravue::imaging::testing {

struct DamagedPhotoChecks {
    // The lengths the file is cut to: each fails, from memory and through a device, with no
    // size and a message that `cutError` judges.
    std::vector<qsizetype> cutTo;
    std::function<void(const QString&)> cutError;
    // One bit is flipped at `flipFrom`, then every fortieth of the file on, each file read
    // through a device into the box: `flipped` judges what comes out.
    qsizetype flipFrom = 0;
    std::function<void(const DecodedPhoto&)> flipped;
};

// Decodes the copies of `whole` damaged as `checks` says, each traced with its length or the
// flipped byte.
void checkDamagedCopies(const QByteArray& whole, QSize box, const DamagedPhotoChecks& checks);

}  // namespace umbravue::imaging::testing
