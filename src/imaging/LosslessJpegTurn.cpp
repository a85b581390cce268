#include "imaging/LosslessJpegTurn.h"

#include <turbojpeg.h>

#include <array>
#include <memory>

namespace umbravue::imaging {

namespace {

struct Operation {
    PlaneSymmetry symmetry;
    TJXOP op;
};

// libjpeg-turbo's operations as matrices on (x right, y down).
constexpr std::array<Operation, 8> Operations{{
    {{1, 0, 0, 1}, TJXOP_NONE},
    {{-1, 0, 0, 1}, TJXOP_HFLIP},
    {{1, 0, 0, -1}, TJXOP_VFLIP},
    {{0, 1, 1, 0}, TJXOP_TRANSPOSE},
    {{0, -1, -1, 0}, TJXOP_TRANSVERSE},
    {{0, -1, 1, 0}, TJXOP_ROT90},
    {{-1, 0, 0, -1}, TJXOP_ROT180},
    {{0, 1, -1, 0}, TJXOP_ROT270},
}};

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

PlaneSymmetry thenApply(PlaneSymmetry first, PlaneSymmetry second)
{
    return {
        second.xx * first.xx + second.xy * first.yx, second.xx * first.xy + second.xy * first.yy,
        second.yx * first.xx + second.yy * first.yx, second.yx * first.xy + second.yy * first.yy};
}

std::optional<QByteArray> transformJpegLosslessly(QByteArrayView jpeg, PlaneSymmetry symmetry)
{
    const Operation* found = nullptr;
    for (const Operation& operation : Operations)
        if (operation.symmetry == symmetry) found = &operation;
    if (!found || jpeg.isEmpty()) return std::nullopt;

    std::unique_ptr<void, HandleCloser> handle(tjInitTransform());
    if (!handle) return std::nullopt;
    tjtransform transform{};
    transform.op = found->op;
    transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int status =
        tjTransform(handle.get(), reinterpret_cast<const unsigned char*>(jpeg.data()),
                    static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize, &transform, 0);
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(out, [](unsigned char* p) {
        if (p) tjFree(p);
    });
    // Warnings (a damaged but readable stream) are failures too: the old file stays.
    if (status != 0 || !out || outSize == 0) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
}

}  // namespace umbravue::imaging
