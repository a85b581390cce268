// Camera raw files through LibRaw: the camera's own preview where one serves, the sensor
// data developed where none does.
#include "base/Wipe.h"
#include "imaging/CameraRawModule.h"
#include "imaging/DecodeFailures.h"
#include "imaging/DeviceRawStream.h"

#include <QImage>
#include <QTransform>

#include <dlfcn.h>
#include <libraw/libraw.h>

#include <algorithm>
#include <memory>
#include <new>

namespace umbravue::imaging {
namespace {

// LibRaw's own message is English: the window says what its error code means.
QString reasonOf(int librawError)
{
    switch (librawError) {
    case LIBRAW_FILE_UNSUPPORTED:
        return QStringLiteral("файл RAW этой камеры не читается");
    case LIBRAW_IO_ERROR:
        return QStringLiteral("файл RAW обрезан");
    case LIBRAW_REQUEST_FOR_NONEXISTENT_IMAGE:
    case LIBRAW_NO_THUMBNAIL:
        return QStringLiteral("в файле RAW нет изображения");
    default:
        return QStringLiteral("ошибка в данных RAW");
    }
}

DecodedPhoto damaged(int librawError)
{
    if (librawError == LIBRAW_UNSUFFICIENT_MEMORY || librawError == LIBRAW_TOO_BIG)
        return decodeFailure(noPhotoMemoryText());
    return decodeFailure(damagedPhotoText(reasonOf(librawError)));
}

DecodedPhoto tooLarge(std::int64_t width, std::int64_t height)
{
    return decodeFailure(photoTooLargeText(width, height));
}

// LibRaw's flip code (dcraw's): 4 swaps the axes after 2 turns the rows upside down and 1
// mirrors the columns, all in the stored picture's own coordinates.
bool swapsAxes(int flip)
{
    return (flip & 4) != 0;
}

QSize upright(QSize stored, int flip)
{
    return swapsAxes(flip) ? stored.transposed() : stored;
}

QImage turnedUpright(QImage image, int flip)
{
    // A transpose is a vertical mirror followed by a clockwise quarter turn.
    const bool horizontal = (flip & 1) != 0;
    const bool vertical = ((flip & 2) != 0) != swapsAxes(flip);
    if (horizontal || vertical) image = image.mirrored(horizontal, vertical);
    if (swapsAxes(flip)) image = image.transformed(QTransform().rotate(90));
    return image;
}

// Clears LibRaw's copies of the photo before it frees them: the preview, the sensor data
// and the developed picture.
void wipeAndRecycle(LibRaw& raw)
{
    libraw_data_t& data = raw.imgdata;
    base::wipe(data.thumbnail.thumb, data.thumbnail.thumb ? data.thumbnail.tlength : 0);
    if (data.rawdata.raw_image)
        base::wipe(data.rawdata.raw_image,
                   std::size_t(data.sizes.raw_width) * data.sizes.raw_height * sizeof(ushort));
    if (data.image)
        base::wipe(data.image,
                   std::size_t(data.sizes.iwidth) * data.sizes.iheight * sizeof(*data.image));
    raw.recycle();
}

struct WipedOnExit {
    explicit WipedOnExit(LibRaw& raw) : raw(raw) {}
    LibRaw& raw;
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;
    ~WipedOnExit() { wipeAndRecycle(raw); }
};

// One of LibRaw's pictures (a developed image or a bitmap preview) as a drawable image; the
// picture's bytes are wiped and freed.
QImage takePicture(libraw_processed_image_t* picture, const ProgramImaging& program)
{
    QImage image;
    if (picture->type == LIBRAW_IMAGE_BITMAP && picture->bits == 8 &&
        (picture->colors == 3 || picture->colors == 1)) {
        const QImage::Format format =
            picture->colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
        const int lineBytes = picture->width * picture->colors;
        // A view of LibRaw's rows, copied into the drawable format.
        image = program.inDrawableFormat(
            QImage(picture->data, picture->width, picture->height, lineBytes, format).copy());
    }
    base::wipe(picture->data, picture->data_size);
    LibRaw::dcraw_clear_mem(picture);
    return image;
}

// LibRaw, told which of its preview readers it may run. Its readers of packed, layered or
// 16-bit previews, and those that go through a sensor loader, write past their buffers on
// damaged files: only a JPEG or an 8-bit bitmap read straight from within the file is taken.
class CheckedLibRaw final : public LibRaw {
public:
    CheckedLibRaw() : LibRaw(LIBRAW_OPTIONS_NONE) {}

    bool previewReadsPlainly()
    {
        const libraw_internal_data_t& internal = libraw_internal_data;
        const bool plain =
            write_thumb == &CheckedLibRaw::jpeg_thumb || write_thumb == &CheckedLibRaw::ppm_thumb;
        const INT64 offset = internal.internal_data.toffset;
        return plain && thumb_load_raw == nullptr && internal.internal_data.input &&
               imgdata.thumbnail.tlength > 0 && offset > 0 &&
               offset + INT64(imgdata.thumbnail.tlength) <= internal.internal_data.input->size();
    }
};

struct Preview {
    bool exists = false;
    QSize size;  // as stored, before the flip; empty when the file does not say
};

// What the file's directories say of its largest preview; its kind is known once unpacked.
Preview previewOf(CheckedLibRaw& raw)
{
    const libraw_thumbnail_t& thumb = raw.imgdata.thumbnail;
    return Preview{raw.previewReadsPlainly(), QSize(thumb.twidth, thumb.theight)};
}

// The preview is shown wherever a box is asked for (viewing, sheet cells). A full-size
// picture (the tools) is developed from the sensor data when the preview's long side is less
// than half the sensor image's: a small preview converted would lose most of the photo.
bool previewServes(const Preview& preview, QSize sensor, QSize box)
{
    if (!preview.exists) return false;
    if (!box.isEmpty() || preview.size.isEmpty()) return true;
    const int previewSide = std::max(preview.size.width(), preview.size.height());
    const int sensorSide = std::max(sensor.width(), sensor.height());
    return 2 * previewSide >= sensorSide;
}

DecodedPhoto showPreview(LibRaw& raw, QSize box, const ProgramImaging& program)
{
    if (const int result = raw.unpack_thumb(); result != LIBRAW_SUCCESS) return damaged(result);
    const int flip = raw.imgdata.sizes.flip;
    const libraw_thumbnail_t& thumb = raw.imgdata.thumbnail;
    DecodedPhoto photo;
    if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
        // Only a JPEG goes to the JPEG path: anything else in its place is damage.
        const QByteArrayView bytes(thumb.thumb, thumb.tlength);
        if (!bytes.startsWith("\xFF\xD8")) return damaged(LIBRAW_FILE_UNSUPPORTED);
        photo = program.decodeJpeg(bytes, swapsAxes(flip) ? box.transposed() : box);
        if (!photo.ok()) return photo;
    } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP) {
        int result = LIBRAW_SUCCESS;
        libraw_processed_image_t* bitmap = raw.dcraw_make_mem_thumb(&result);
        if (!bitmap) return damaged(result);
        photo.image = takePicture(bitmap, program);
        if (photo.image.isNull()) return damaged(LIBRAW_FILE_UNSUPPORTED);
        photo.fullSize = photo.image.size();
        const QSize fitted =
            program.fitWithin(photo.image.size(), swapsAxes(flip) ? box.transposed() : box);
        if (fitted != photo.image.size())
            photo.image =
                photo.image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        return damaged(LIBRAW_FILE_UNSUPPORTED);  // a kind of preview not shown
    }
    photo.image = turnedUpright(std::move(photo.image), flip);
    photo.fullSize = upright(photo.fullSize, flip);
    return photo;
}

// LibRaw's OpenMP loops would start a team of threads, one per core, for each thread that
// decodes, and keep it spinning between loops: the program's workers already decode one photo
// each, and such teams only compete with them for the same CPUs. The setting is the calling
// thread's own, and goes to the OpenMP runtime LibRaw's loops run in: the one it was linked
// with (GNU's on Debian), which need not be the one this module's compiler links (clang's).
void developOnThisThreadAlone()
{
    for (const char* runtime : {"libgomp.so.1", "libomp.so.5"}) {
        void* handle = dlopen(runtime, RTLD_NOW | RTLD_NOLOAD);  // only when it is loaded
        if (!handle) continue;
        using SetThreadCount = void (*)(int);
        if (auto* setThreadCount =
                reinterpret_cast<SetThreadCount>(dlsym(handle, "omp_set_num_threads")))
            setThreadCount(1);
        dlclose(handle);
    }
}

// Develops the sensor data; at half size (each 2 x 2 block of the sensor one pixel) when that
// still fills the box.
DecodedPhoto develop(LibRaw& raw, QSize box, const ProgramImaging& program)
{
    libraw_output_params_t& params = raw.imgdata.params;
    const QSize full =
        upright(QSize(raw.imgdata.sizes.width, raw.imgdata.sizes.height), raw.imgdata.sizes.flip);
    const QSize fitted = program.fitWithin(full, box);
    params.half_size = 2 * fitted.width() <= full.width() && 2 * fitted.height() <= full.height();
    params.use_camera_wb = 1;  // the colours the photographer saw
    params.output_bps = 8;
    if (int result = raw.unpack(); result != LIBRAW_SUCCESS) return damaged(result);
    // Only a develop runs LibRaw's OpenMP loops: a preview never starts the runtime's
    // per-thread state.
    static thread_local bool threadBounded = false;
    if (!threadBounded) {
        developOnThisThreadAlone();
        threadBounded = true;
    }
    if (int result = raw.dcraw_process(); result != LIBRAW_SUCCESS) return damaged(result);
    int result = LIBRAW_SUCCESS;
    libraw_processed_image_t* developed = raw.dcraw_make_mem_image(&result);
    if (!developed) return damaged(result);
    DecodedPhoto photo;
    photo.image = takePicture(developed, program);  // already turned upright by LibRaw
    if (photo.image.isNull()) return damaged(LIBRAW_FILE_UNSUPPORTED);
    photo.fullSize = params.half_size ? full : photo.image.size();
    const QSize shown = program.fitWithin(photo.image.size(), box);
    if (shown != photo.image.size())
        photo.image = photo.image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return photo;
}

DecodedPhoto decodeWith(CheckedLibRaw& raw, DeviceRawStream& stream, QSize box,
                        std::int64_t maxPixels, const ProgramImaging& program)
{
    if (const int result = raw.open_datastream(&stream); result != LIBRAW_SUCCESS)
        return damaged(result);
    const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
    if (std::int64_t(sizes.raw_width) * sizes.raw_height > maxPixels)
        return tooLarge(sizes.raw_width, sizes.raw_height);
    const Preview preview = previewOf(raw);
    if (std::int64_t(preview.size.width()) * preview.size.height() > maxPixels)
        return tooLarge(preview.size.width(), preview.size.height());
    if (previewServes(preview, QSize(sizes.width, sizes.height), box)) {
        DecodedPhoto photo = showPreview(raw, box, program);
        // A preview that does not read is no reason to give up on the sensor data.
        if (photo.ok()) return photo;
    }
    return develop(raw, box, program);
}

}  // namespace

DecodedPhoto decodeCameraRaw(QIODevice& device, QSize box, std::int64_t maxPixels,
                             const ProgramImaging& program)
{
    // LibRaw throws inside and catches its own; nothing else may leave the module either.
    try {
        // The stream outlives LibRaw, which holds on to it until it is recycled.
        DeviceRawStream stream(device);
        const auto raw = std::make_unique<CheckedLibRaw>();
        const WipedOnExit wiped{*raw};
        return decodeWith(*raw, stream, box, maxPixels, program);
    } catch (const std::bad_alloc&) {
        return decodeFailure(noPhotoMemoryText());
    } catch (...) {
        return damaged(LIBRAW_UNSPECIFIED_ERROR);
    }
}

}  // namespace umbravue::imaging
