#include "imaging/HeifDecoder.h"
#include "imaging/DecodeFailures.h"

#include "base/Wipe.h"
#include "imaging/AreaShrinker.h"
#include "imaging/HeifDeviceReader.h"
#include "imaging/SubsampledShrinker.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <libheif/heif.h>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace umbravue::imaging {
namespace {

// libheif frees a decoded image without clearing it; an encrypted photo's pixels must not
// stay behind in freed memory, so every plane is wiped first.
void wipeAndRelease(const heif_image* image)
{
    if (!image) return;
    auto* planes = const_cast<heif_image*>(image);
    for (const heif_channel channel :
         {heif_channel_Y, heif_channel_Cb, heif_channel_Cr, heif_channel_R, heif_channel_G,
          heif_channel_B, heif_channel_Alpha, heif_channel_interleaved}) {
        if (!heif_image_has_channel(planes, channel)) continue;
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(planes, channel, &stride);
        const int height = heif_image_get_height(planes, channel);
        if (plane && stride > 0 && height > 0)
            base::wipe(plane, std::size_t(stride) * std::size_t(height));
    }
    heif_image_release(image);
}

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { wipeAndRelease(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<const heif_image_handle, HandleRelease>;
using Image = std::unique_ptr<heif_image, ImageRelease>;
using Options = std::unique_ptr<heif_decoding_options, OptionsFree>;

const QString CutOff = QStringLiteral("файл HEIF обрезан");
const QString BadData = QStringLiteral("ошибка в данных HEIF");

// libheif's own message is English: the window says what its error code means.
QString reasonOf(const heif_error& error)
{
    switch (error.code) {
    case heif_error_Invalid_input:
        return error.subcode == heif_suberror_End_of_data ? CutOff : BadData;
    case heif_error_Unsupported_filetype:
        return QStringLiteral("это не файл HEIF");
    case heif_error_Unsupported_feature:
        return QStringLiteral("в файле HEIF то, чего программа не читает");
    default:
        return BadData;
    }
}

DecodedPhoto failureOf(const heif_error& error)
{
    if (error.code == heif_error_Memory_allocation_error) return decodeFailure(noPhotoMemoryText());
    return decodeFailure(damagedPhotoText(reasonOf(error)));
}

bool exceeds(QSize size, std::int64_t maxPixels)
{
    return std::int64_t(size.width()) * size.height() > maxPixels;
}

// The size an image item shows: after its rotation, mirror and crop.
QSize shownSize(const heif_image_handle* handle)
{
    return QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
}

// The thumbnail is the same picture when its sides keep the primary's proportions to within
// the rounding of a pixel; one turned otherwise (its own rotation missing) is not.
bool sameProportions(QSize thumbnail, QSize primary)
{
    const std::int64_t across = std::int64_t(thumbnail.width()) * primary.height() -
                                std::int64_t(thumbnail.height()) * primary.width();
    return std::abs(across) <= std::max(primary.width(), primary.height());
}

// The smallest thumbnail of the primary image that covers target, has fewer pixels than the
// primary and shows the same picture; null when there is none.
Handle coveringThumbnail(const heif_image_handle* primary, QSize target)
{
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0) return {};
    std::vector<heif_item_id> ids(std::size_t(count), 0);
    ids.resize(std::size_t(
        std::max(heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count), 0)));
    const QSize full = shownSize(primary);
    Handle best;
    for (const heif_item_id id : ids) {
        heif_image_handle* found = nullptr;
        if (heif_image_handle_get_thumbnail(primary, id, &found).code != heif_error_Ok) continue;
        Handle thumbnail(found);
        const QSize size = shownSize(thumbnail.get());
        const bool covers = size.width() >= target.width() && size.height() >= target.height();
        const bool smaller =
            std::int64_t(size.width()) * size.height() < std::int64_t(full.width()) * full.height();
        if (!covers || !smaller || !sameProportions(size, full)) continue;
        if (best && size.width() >= shownSize(best.get()).width()) continue;
        best = std::move(thumbnail);
    }
    return best;
}

void releaseImage(void* image)
{
    wipeAndRelease(static_cast<const heif_image*>(image));
}

// libheif's RGBA bytes turned, where they lie, into the program's 0xAARRGGBB; an opaque
// picture's filler byte set to 0xff.
void toProgramByteOrder(std::uint8_t* pixels, QSize size, int stride, bool opaque)
{
    const std::uint32_t filler = opaque ? 0xFF000000u : 0u;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(pixels + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < size.width(); ++x) {
            const std::uint32_t p = line[x];
            line[x] = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu) | filler;
        }
    }
}

// Decodes an image item upright into the given layout, deeper colour brought to 8 bits;
// `error` says how libheif fared.
Image decodedAs(const heif_image_handle* handle, heif_colorspace colourspace, heif_chroma chroma,
                heif_error& error)
{
    const Options options(heif_decoding_options_alloc());
    if (!options) {
        error = {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "no options"};
        return {};
    }
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    error = heif_decode_image(handle, &decoded, colourspace, chroma, options.get());
    return Image(decoded);
}

// Decodes one image item upright, in a drawable format, in libheif's buffer: the large
// picture is neither converted nor copied.
DecodedPhoto decodeItem(const heif_image_handle* handle, std::int64_t maxPixels)
{
    const QSize announced = shownSize(handle);
    if (exceeds(announced, maxPixels)) return decodeFailure(photoTooLargeText(announced));
    heif_error error{};
    Image image = decodedAs(handle, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, error);
    if (error.code != heif_error_Ok) return failureOf(error);
    heif_image* decoded = image.get();

    const QSize size(heif_image_get_width(decoded, heif_channel_interleaved),
                     heif_image_get_height(decoded, heif_channel_interleaved));
    int stride = 0;
    std::uint8_t* pixels = heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
    if (!pixels || size.isEmpty() || stride < 4 * size.width())
        return decodeFailure(damagedPhotoText(BadData));
    if (exceeds(size, maxPixels)) return decodeFailure(photoTooLargeText(size));

    // Without alpha the fourth byte is filler; with it, straight unless the file says otherwise.
    const bool opaque = !heif_image_handle_has_alpha_channel(handle);
    const QImage::Format format = opaque ? QImage::Format_RGB32
                                  : heif_image_handle_is_premultiplied_alpha(handle)
                                      ? QImage::Format_ARGB32_Premultiplied
                                      : QImage::Format_ARGB32;
    toProgramByteOrder(pixels, size, stride, opaque);
    // The picture takes libheif's plane over and releases it.
    DecodedPhoto photo;
    photo.image =
        QImage(pixels, size.width(), size.height(), stride, format, releaseImage, image.release());
    return photo;
}

// The decoded picture at `size`. An opaque one that shrinks is area-averaged straight from
// libheif's buffer, so the large picture is never converted or copied.
QImage drawableAt(const QImage& picture, QSize size)
{
    if (size == picture.size()) return picture;
    if (picture.format() == QImage::Format_RGB32) {
        AreaShrinker shrinker(picture.size(), size);
        for (int y = 0; y < picture.height(); ++y)
            shrinker.addLine(reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y)));
        return shrinker.take();
    }
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// libheif 1.15 gives planes in its default colour matrix (BT.601, full range) and names
// none, converting a file coded otherwise on the way. Planes that name another matrix are
// left to libheif's own conversion.
bool inDefaultMatrix(const heif_image* image)
{
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok || !nclx) return true;
    const bool bt601 =
        nclx->matrix_coefficients == heif_matrix_coefficients_ITU_R_BT_601_6 ||
        nclx->matrix_coefficients == heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G;
    const bool fullRange = nclx->full_range_flag != 0;
    heif_nclx_color_profile_free(nclx);
    return bt601 && fullRange;
}

bool shrinksFromPlanes(const heif_image_handle* handle)
{
    return !heif_image_handle_has_alpha_channel(handle) &&
           heif_image_handle_get_luma_bits_per_pixel(handle) == 8 &&
           heif_image_handle_get_chroma_bits_per_pixel(handle) == 8;
}

// The 4:2:0 planes of a decoded image, when they are laid out as the shrinker reads them.
std::optional<SubsampledPlanes> planesOf(heif_image* image)
{
    SubsampledPlanes planes;
    planes.size = QSize(heif_image_get_width(image, heif_channel_Y),
                        heif_image_get_height(image, heif_channel_Y));
    const QSize chroma((planes.size.width() + 1) / 2, (planes.size.height() + 1) / 2);
    int blueStride = 0, redStride = 0;
    planes.luma = heif_image_get_plane_readonly(image, heif_channel_Y, &planes.lumaStride);
    planes.blueChroma = heif_image_get_plane_readonly(image, heif_channel_Cb, &blueStride);
    planes.redChroma = heif_image_get_plane_readonly(image, heif_channel_Cr, &redStride);
    planes.chromaStride = blueStride;
    for (const heif_channel channel : {heif_channel_Cb, heif_channel_Cr}) {
        if (QSize(heif_image_get_width(image, channel), heif_image_get_height(image, channel)) !=
            chroma)
            return std::nullopt;
    }
    if (planes.size.isEmpty() || !planes.luma || !planes.blueChroma || !planes.redChroma ||
        blueStride != redStride)
        return std::nullopt;
    return planes;
}

// An opaque 8-bit image shown smaller than it is, decoded to its luma and chroma planes and
// shrunk from them: libheif's full-size RGB picture is never made. Nothing when the image
// does not come out in a form the program converts itself; the caller decodes it to RGB then.
std::optional<DecodedPhoto> decodeShrunk(const heif_image_handle* handle, QSize box,
                                         std::int64_t maxPixels)
{
    heif_error error{};
    const Image image = decodedAs(handle, heif_colorspace_YCbCr, heif_chroma_420, error);
    if (error.code != heif_error_Ok || !inDefaultMatrix(image.get())) return std::nullopt;
    const std::optional<SubsampledPlanes> planes = planesOf(image.get());
    if (!planes) return std::nullopt;
    if (exceeds(planes->size, maxPixels)) return decodeFailure(photoTooLargeText(planes->size));
    const QSize fitted = fitWithin(planes->size, box);
    if (fitted == planes->size) return std::nullopt;
    DecodedPhoto photo;
    photo.image = shrinkSubsampled(*planes, fitted);
    return photo;
}

DecodedPhoto decodeOpened(heif_context* context, QSize box, std::int64_t maxPixels)
{
    heif_image_handle* found = nullptr;
    const heif_error error = heif_context_get_primary_image_handle(context, &found);
    const Handle primary(found);
    if (error.code != heif_error_Ok) return failureOf(error);
    const QSize full = shownSize(primary.get());
    if (full.isEmpty()) return decodeFailure(damagedPhotoText(BadData));
    if (exceeds(full, maxPixels)) return decodeFailure(photoTooLargeText(full));

    const QSize target = fitWithin(full, box);
    Handle thumbnail = target != full ? coveringThumbnail(primary.get(), target) : Handle();
    DecodedPhoto photo;
    if (thumbnail) photo = decodeItem(thumbnail.get(), maxPixels);
    // A thumbnail that does not decode does not hide a primary image that does.
    if (!photo.ok()) {
        thumbnail.reset();
        if (target != full && shrinksFromPlanes(primary.get())) {
            if (std::optional<DecodedPhoto> shrunk = decodeShrunk(primary.get(), box, maxPixels)) {
                if (shrunk->ok()) shrunk->fullSize = full;
                return *shrunk;
            }
        }
        photo = decodeItem(primary.get(), maxPixels);
    }
    if (!photo.ok()) return photo;
    // A thumbnail is scaled to the primary's proportions; the primary keeps what it decoded to.
    const QSize fitted = thumbnail ? target : fitWithin(photo.image.size(), box);
    photo.image = drawableAt(photo.image, fitted);
    if (photo.image.isNull()) return decodeFailure(noPhotoMemoryText());
    photo.fullSize = full;
    return photo;
}

}  // namespace

DecodedPhoto decodeHeif(QIODevice& device, QSize box, std::int64_t maxPixels)
{
    try {
        const Context context(heif_context_alloc());
        if (!context) return decodeFailure(noPhotoMemoryText());
        HeifDeviceReader reader(device);
        const heif_error error = heif_context_read_from_reader(
            context.get(), &HeifDeviceReader::Functions, &reader, nullptr);
        if (error.code != heif_error_Ok) return failureOf(error);
        return decodeOpened(context.get(), box, maxPixels);
    } catch (const std::bad_alloc&) {
        return decodeFailure(noPhotoMemoryText());
    } catch (...) {
        return decodeFailure(damagedPhotoText(BadData));
    }
}

}  // namespace umbravue::imaging
