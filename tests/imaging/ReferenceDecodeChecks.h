#pragma once
// How a decoder of a format with a reference decoder of its own is checked, the same way for
// every such format: each kind of file at full size from memory and fitted into a sheet cell
// through a device, against the reference's reading of the same file and against the picture
// the file was made of.
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>

namespace umbravue::imaging::testing {

struct PhotoKind {
    const char* name;
    std::function<QByteArray()> make;
    QSize upright;                                   // the size shown
    std::function<void(const QImage&)> checkSource;  // against the picture it was made of
};

// The largest difference of any channel between two pictures, alpha included, colours weighed
// by their cover so that the colour under a clear pixel does not count.
int worstDifference(const QImage& a, const QImage& b);

// The quarters with a clear left column and a half-covered one beside it.
QImage quartersWithAlpha();

// What `quartersWithAlpha` must keep: the clear and half-covered columns and the green
// quarter's colour, within `tolerance`.
void expectAlphaQuartersKept(const QImage& image, int tolerance);

// Makes the kind's file and decodes it at full size (within 1 of `reference`'s reading) and
// into `cell` through a device (within 3 of the reading scaled). With `formatFollowsAlpha`
// the full-size picture must be ARGB32 exactly when the reading has alpha, RGB32 otherwise
// (Qt's WebP reader gives ARGB32 either way).
void checkKindAgainstReference(const PhotoKind& kind,
                               const std::function<QImage(const QByteArray&)>& reference,
                               QSize cell, bool formatFollowsAlpha);

}  // namespace umbravue::imaging::testing
