#include "imaging/JpegXlDecoder.h"
#include "imaging/DecodeFailures.h"

#include "base/Wipe.h"
#include "imaging/DrawableFormat.h"

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/encode.h>

#include <QImage>
#include <QString>

#include <cstring>
#include <new>
#include <vector>

namespace umbravue::imaging {
namespace {

// How much of the photo is read from the device at a time.
constexpr std::size_t ChunkBytes = 64 * 1024;

const QString CutOff = QStringLiteral("файл JPEG XL обрезан");
const QString BadData = QStringLiteral("ошибка в данных JPEG XL");

// The photo's bytes on their way from the device to the decoder. The decoder may leave the
// end of a piece untaken until more follows; those bytes move to the front, and the buffer
// doubles when the decoder needs more than it holds at once. Every byte is wiped once used.
class InputFeed {
public:
    explicit InputFeed(QIODevice& device) : device_(device), buffer_(ChunkBytes) {}
    ~InputFeed() { wipeBuffer(); }
    InputFeed(const InputFeed&) = delete;
    InputFeed& operator=(const InputFeed&) = delete;

    // Hands the decoder its untaken bytes followed by the next piece of the device; false at
    // the device's end.
    bool feed(JxlDecoder* decoder)
    {
        const std::size_t untaken = held_ ? JxlDecoderReleaseInput(decoder) : 0;
        std::memmove(buffer_.data(), buffer_.data() + (held_ - untaken), untaken);
        base::wipe(buffer_.data() + untaken, held_ - untaken);
        held_ = untaken;
        if (held_ == buffer_.size()) grow();
        const qint64 read = device_.read(reinterpret_cast<char*>(buffer_.data()) + held_,
                                         qint64(buffer_.size() - held_));
        if (read <= 0) return false;
        held_ += std::size_t(read);
        return JxlDecoderSetInput(decoder, buffer_.data(), held_) == JXL_DEC_SUCCESS;
    }

    // Takes the decoder's hold on the buffer back, so the buffer may be freed.
    void release(JxlDecoder* decoder)
    {
        if (held_) JxlDecoderReleaseInput(decoder);
    }

private:
    void grow()
    {
        std::vector<std::uint8_t> larger(buffer_.size() * 2);
        std::memcpy(larger.data(), buffer_.data(), held_);
        wipeBuffer();
        buffer_.swap(larger);
    }
    void wipeBuffer() { base::wipe(buffer_.data(), buffer_.size()); }

    QIODevice& device_;
    std::vector<std::uint8_t> buffer_;
    std::size_t held_ = 0;
};

// The pixels in the colour space the photo was made in, as libjxl's own decoder gives them.
// Only a lossy photo made from one with an ICC profile has no such space libjxl can convert
// to; libjxl would give linear light, far too dark on a screen, so it gives sRGB instead.
bool chooseColourSpace(JxlDecoder* decoder, const JxlBasicInfo& info)
{
    JxlColorEncoding original;
    if (info.uses_original_profile ||
        JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                           &original) == JXL_DEC_SUCCESS)
        return true;
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, info.num_color_channels == 1 ? JXL_TRUE : JXL_FALSE);
    return JxlDecoderSetPreferredColorProfile(decoder, &srgb) == JXL_DEC_SUCCESS;
}

// Gives the decoder a picture of the photo's full size to write its eight-bit RGBA into.
QImage attachPicture(JxlDecoder* decoder, const JxlBasicInfo& info, QString* error)
{
    static constexpr JxlPixelFormat Rgba = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QImage picture(int(info.xsize), int(info.ysize),
                   info.alpha_bits ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (picture.isNull()) {
        *error = noPhotoMemoryText();
        return {};
    }
    std::size_t needed = 0;
    if (JxlDecoderImageOutBufferSize(decoder, &Rgba, &needed) != JXL_DEC_SUCCESS ||
        needed != std::size_t(picture.sizeInBytes()) ||
        JxlDecoderSetImageOutBuffer(decoder, &Rgba, picture.bits(), needed) != JXL_DEC_SUCCESS) {
        *error = damagedPhotoText(BadData);
        return {};
    }
    return picture;
}

// Runs the decoder up to the first frame's pixels; on failure returns a null picture and
// the reason in *error.
QImage decodeFirstFrame(JxlDecoder* decoder, InputFeed& input, std::int64_t maxPixels,
                        QString* error)
{
    JxlBasicInfo info{};
    QImage picture;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder)) {
        case JXL_DEC_NEED_MORE_INPUT:
            if (!input.feed(decoder)) {
                *error = damagedPhotoText(CutOff);
                return {};
            }
            break;
        case JXL_DEC_BASIC_INFO:
            // The sizes are upright already: libjxl turns the photo as its header says.
            if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS) {
                *error = damagedPhotoText(BadData);
                return {};
            }
            if (std::uint64_t(info.xsize) * info.ysize > std::uint64_t(maxPixels)) {
                *error = photoTooLargeText(info.xsize, info.ysize);
                return {};
            }
            break;
        case JXL_DEC_COLOR_ENCODING:
            if (!chooseColourSpace(decoder, info)) {
                *error = damagedPhotoText(BadData);
                return {};
            }
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            picture = attachPicture(decoder, info, error);
            if (picture.isNull()) return {};
            break;
        case JXL_DEC_FULL_IMAGE:
            // The first frame (of an animation too) is the photo.
            return picture;
        case JXL_DEC_SUCCESS:
        case JXL_DEC_ERROR:
        default:
            *error = damagedPhotoText(BadData);
            return {};
        }
    }
}

DecodedPhoto decodeFromDevice(QIODevice& device, QSize box, std::int64_t maxPixels)
{
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    if (!decoder ||
        JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                                     JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS)
        return decodeFailure(noPhotoMemoryText());
    InputFeed input(device);
    QString error;
    QImage picture = decodeFirstFrame(decoder.get(), input, maxPixels, &error);
    input.release(decoder.get());
    if (picture.isNull()) return decodeFailure(error);

    DecodedPhoto photo;
    photo.fullSize = picture.size();
    QImage drawable = inDrawableFormat(picture);
    if (drawable.constBits() != picture.constBits())
        base::wipe(picture.bits(), std::size_t(picture.sizeInBytes()));
    if (drawable.isNull()) return decodeFailure(noPhotoMemoryText());
    const QSize fitted = fitWithin(drawable.size(), box);
    if (fitted != drawable.size()) {
        QImage scaled = drawable.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        base::wipe(drawable.bits(), std::size_t(drawable.sizeInBytes()));
        if (scaled.isNull()) return decodeFailure(noPhotoMemoryText());
        drawable = std::move(scaled);
    }
    photo.image = std::move(drawable);
    return photo;
}

}  // namespace

DecodedPhoto decodeJpegXl(QIODevice& device, QSize box, std::int64_t maxPixels)
{
    try {
        return decodeFromDevice(device, box, maxPixels);
    } catch (const std::bad_alloc&) {
        return decodeFailure(noPhotoMemoryText());
    } catch (...) {
        return decodeFailure(damagedPhotoText(BadData));
    }
}

}  // namespace umbravue::imaging
