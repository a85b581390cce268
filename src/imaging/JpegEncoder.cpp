#include "imaging/JpegEncoder.h"

#include <QtEndian>

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>

#include <jpeglib.h>

namespace umbravue::imaging {

namespace {

// libjpeg reports a fatal error by calling error_exit, which returns to encode()'s setjmp.
struct Session {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    char message[JMSG_LENGTH_MAX] = {};
    bool created = false;
    unsigned char* buffer = nullptr;  // libjpeg's growing output, freed by us
    unsigned long size = 0;

    ~Session()
    {
        if (created) jpeg_destroy_compress(&info);
        std::free(buffer);
    }
};

void failWithMessage(j_common_ptr info)
{
    auto& session = *static_cast<Session*>(info->client_data);
    info->err->format_message(info, session.message);
    std::longjmp(session.failed, 1);
}

// Only libjpeg's frames lie between a longjmp and this function; it has no locals that need
// destroying.
bool encode(Session& session, const QImage& image, int quality)
{
    if (setjmp(session.failed)) return false;
    jpeg_create_compress(&session.info);
    session.created = true;
    jpeg_mem_dest(&session.info, &session.buffer, &session.size);
    session.info.image_width = JDIMENSION(image.width());
    session.info.image_height = JDIMENSION(image.height());
    session.info.input_components = 4;
    session.info.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&session.info);
    jpeg_set_quality(&session.info, quality, TRUE);
    session.info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&session.info, TRUE);
    while (session.info.next_scanline < session.info.image_height) {
        // libjpeg only reads the line; its interface is not const.
        auto* line = const_cast<JSAMPLE*>(image.constScanLine(int(session.info.next_scanline)));
        jpeg_write_scanlines(&session.info, &line, 1);
    }
    jpeg_finish_compress(&session.info);
    return true;
}

}  // namespace

bool encodesDirectly(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
}

bool encodeJpegDirectly(const QImage& image, int quality, QByteArray* out, QString* error)
{
    Session session;
    session.info.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = failWithMessage;
    session.info.client_data = &session;
    if (!encode(session, image, quality)) {
        *error = QString::fromLocal8Bit(session.message);
        return false;
    }
    *out = QByteArray(reinterpret_cast<const char*>(session.buffer), qsizetype(session.size));
    return true;
}

}  // namespace umbravue::imaging
