#include "imaging/ShrinkingJpegDecoder.h"

#include "base/Wipe.h"
#include "imaging/AreaShrinker.h"
#include "imaging/LargePicture.h"

#include <QIODevice>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <memory>
#include <optional>
#include <vector>

#include <jpeglib.h>

namespace umbravue::imaging {
namespace {

constexpr std::size_t InputBufferLength = 64 * 1024;
const JOCTET EndOfImageBytes[2] = {0xFF, JPEG_EOI};

// Everything libjpeg's callbacks reach. libjpeg reports a fatal error by calling error_exit,
// which returns to decode()'s setjmp; nothing between them owns resources.
struct Session {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    std::jmp_buf failed{};
    char message[JMSG_LENGTH_MAX] = {};
    bool created = false;

    QIODevice* device = nullptr;
    base::SecretBytes input = base::SecretBytes(InputBufferLength);  // may hold a decrypted photo
    bool inputEnded = false;  // the stream ended before libjpeg met the end-of-image marker

    QSize target;
    std::optional<AreaShrinker> shrinker;  // none when libjpeg's output is the target itself
    QImage direct;                         // the target, decoded into line by line
    base::SecretBytes line;                // one decoded line: 4 bytes a pixel, or CMYK
    std::vector<std::uint32_t> rgb;        // the line as 0xffRRGGBB when it came as CMYK

    ~Session()
    {
        if (created) jpeg_destroy_decompress(&info);
    }
};

Session& sessionOf(j_decompress_ptr info)
{
    return *static_cast<Session*>(info->client_data);
}
Session& sessionOf(j_common_ptr info)
{
    return *static_cast<Session*>(info->client_data);
}

void failWithMessage(j_common_ptr info)
{
    Session& session = sessionOf(info);
    info->err->format_message(info, session.message);
    std::longjmp(session.failed, 1);
}

void ignoreMessage(j_common_ptr) {}  // warnings (corrupt data libjpeg got past) are not errors

void startSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

qint64 readInput(Session& session) noexcept
{
    try {
        return session.device->read(reinterpret_cast<char*>(session.input.data()),
                                    qint64(session.input.size()));
    } catch (...) {
        return -1;  // nothing may be thrown through libjpeg's frames
    }
}

boolean fillInput(j_decompress_ptr info)
{
    Session& session = sessionOf(info);
    const qint64 got = readInput(session);
    if (got <= 0) {
        // As libjpeg does itself: an end-of-image marker lets it finish cleanly; the photo
        // is refused afterwards.
        session.inputEnded = true;
        info->src->next_input_byte = EndOfImageBytes;
        info->src->bytes_in_buffer = sizeof EndOfImageBytes;
        return TRUE;
    }
    info->src->next_input_byte = session.input.data();
    info->src->bytes_in_buffer = std::size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& source = *info->src;
    while (count > long(source.bytes_in_buffer)) {
        count -= long(source.bytes_in_buffer);
        fillInput(info);
        if (sessionOf(info).inputEnded) return;
    }
    if (count > 0) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= std::size_t(count);
    }
}

// The smallest scale in eighths whose output still covers the target on both sides.
void chooseScale(jpeg_decompress_struct& info, QSize target)
{
    info.scale_denom = 8;
    for (unsigned eighths : {1u, 2u, 4u, 8u}) {
        info.scale_num = eighths;
        jpeg_calc_output_dimensions(&info);
        if (int(info.output_width) >= target.width() && int(info.output_height) >= target.height())
            return;
    }
}

bool isCmyk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Adobe writes CMYK inverted (0 is full ink), as nearly every CMYK JPEG is.
void cmykToRgb(const std::uint8_t* cmyk, std::uint32_t* rgb, int width)
{
    for (int x = 0; x < width; ++x, cmyk += 4) {
        const unsigned k = cmyk[3];
        rgb[x] = qRgb(int(cmyk[0] * k / 255), int(cmyk[1] * k / 255), int(cmyk[2] * k / 255));
    }
}

// At the target size the lines go straight into the picture: no copy, no conversion.
bool decodeDirectly(Session& session)
{
    session.direct = allocatePicture(session.target, QImage::Format_RGB32);
    if (session.direct.isNull()) return false;
    const int width = session.target.width();
    while (session.info.output_scanline < session.info.output_height) {
        const int y = int(session.info.output_scanline);
        if (session.info.out_color_space == JCS_CMYK) {
            JSAMPROW row = session.line.data();
            if (jpeg_read_scanlines(&session.info, &row, 1) != 1) return false;
            cmykToRgb(session.line.data(),
                      reinterpret_cast<std::uint32_t*>(session.direct.scanLine(y)), width);
        } else {
            JSAMPROW row = session.direct.scanLine(y);
            if (jpeg_read_scanlines(&session.info, &row, 1) != 1) return false;
        }
    }
    return true;
}

void addDecodedLine(Session& session)
{
    const int width = int(session.info.output_width);
    if (session.info.out_color_space == JCS_CMYK) {
        cmykToRgb(session.line.data(), session.rgb.data(), width);
        session.shrinker->addLine(session.rgb.data());
    } else {
        session.shrinker->addLine(reinterpret_cast<const std::uint32_t*>(session.line.data()));
    }
}

// Only libjpeg's own frames lie between a longjmp and this function, and it has no
// locals that need destroying. True when the whole picture was decoded.
bool decode(Session& session)
{
    if (setjmp(session.failed)) return false;
    jpeg_create_decompress(&session.info);
    session.created = true;
    session.info.client_data = &session;
    session.info.src = &session.source;
    jpeg_read_header(&session.info, TRUE);
    // Lines come as QImage's 0xffRRGGBB words, ready for the shrinker.
    constexpr J_COLOR_SPACE Rgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    session.info.out_color_space = isCmyk(session.info.jpeg_color_space) ? JCS_CMYK : Rgb32;
    session.info.dct_method = JDCT_ISLOW;
    chooseScale(session.info, session.target);
    const QSize output(int(session.info.output_width), int(session.info.output_height));
    session.line.resize(std::size_t(output.width()) * 4);
    jpeg_start_decompress(&session.info);
    if (output == session.target) {
        if (!decodeDirectly(session)) return false;
        jpeg_finish_decompress(&session.info);
        return true;
    }
    session.shrinker.emplace(output, session.target);
    if (session.info.out_color_space == JCS_CMYK) session.rgb.resize(std::size_t(output.width()));
    while (session.info.output_scanline < session.info.output_height) {
        JSAMPROW row = session.line.data();
        if (jpeg_read_scanlines(&session.info, &row, 1) != 1) return false;
        addDecodedLine(session);
    }
    jpeg_finish_decompress(&session.info);
    return true;
}

}  // namespace

ShrunkJpeg decodeJpegShrunk(QIODevice& device, QSize target)
{
    auto session = std::make_unique<Session>();
    session->info.err = jpeg_std_error(&session->errors);
    session->errors.error_exit = failWithMessage;
    session->errors.output_message = ignoreMessage;
    session->info.client_data = session.get();
    session->source.init_source = startSource;
    session->source.fill_input_buffer = fillInput;
    session->source.skip_input_data = skipInput;
    session->source.resync_to_restart = jpeg_resync_to_restart;
    session->source.term_source = termSource;
    session->device = &device;
    session->target = target;

    ShrunkJpeg result;
    const bool decoded = decode(*session);
    if (session->inputEnded)
        result.cutOff = true;
    else if (!decoded)
        result.reason = QString::fromLocal8Bit(session->message);
    else
        result.image = session->shrinker ? session->shrinker->take() : std::move(session->direct);
    return result;
}

}  // namespace umbravue::imaging
