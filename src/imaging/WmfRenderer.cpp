// WMF through libwmf's raster device. The device's own image cannot be released by the caller,
// so it is asked for a PNG in memory instead, which libwmf cleans up after itself.
#include "imaging/DecodeFailures.h"
#include "imaging/MetafileRenderers.h"

#include <QByteArray>
#include <QPainter>
#include <QtEndian>

#include <libwmf/api.h>
#include <libwmf/gd.h>

namespace umbravue::imaging {
namespace {

constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7u;
constexpr qsizetype PlaceableHeaderBytes = 22;
constexpr qsizetype StandardHeaderBytes = 18;

// Every record must lie inside the file and the list must end with the end-of-file record or
// exactly at the end of the file. libwmf trusts these sizes.
bool wmfRecordsAreSound(QByteArrayView bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype pos =
        (n >= 4 && qFromLittleEndian<quint32>(b) == PlaceableKey) ? PlaceableHeaderBytes : 0;
    if (n < pos + StandardHeaderBytes || qFromLittleEndian<quint16>(b + pos + 2) != 9) return false;
    pos += StandardHeaderBytes;
    while (pos + 6 <= n) {
        const std::uint64_t recordBytes = std::uint64_t(qFromLittleEndian<quint32>(b + pos)) * 2;
        const unsigned function = qFromLittleEndian<quint16>(b + pos + 4);
        if (recordBytes < 6 || recordBytes > std::uint64_t(n - pos)) return false;
        if (function == 0) return true;
        pos += qsizetype(recordBytes);
    }
    return pos == n;
}

class WmfSession {
public:
    WmfSession()
    {
        wmfAPI_Options options{};
        options.function = wmf_gd_function;
        const unsigned long flags =
            WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&api_, flags, &options) != wmf_E_None)
            api_ = nullptr;  // wmf_api_create has already released what it made
    }
    ~WmfSession()
    {
        if (!api_) return;
        if (opened_) wmf_mem_close(api_);
        wmf_api_destroy(api_);
    }
    WmfSession(const WmfSession&) = delete;
    WmfSession& operator=(const WmfSession&) = delete;

    wmfAPI* api() const { return api_; }
    bool open(QByteArrayView bytes)
    {
        // libwmf only reads the buffer; its interface just lacks the const.
        auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
        opened_ = wmf_mem_open(api_, data, long(bytes.size())) == wmf_E_None;
        return opened_;
    }

private:
    wmfAPI* api_ = nullptr;
    bool opened_ = false;
};

int appendToByteArray(void* context, char* buffer, int length)
{
    static_cast<QByteArray*>(context)->append(buffer, length);
    return length;
}

}  // namespace

QImage renderWmf(QByteArrayView bytes, std::int64_t maxPixels, QString* error)
{
    *error = damagedMetafileText();
    if (!wmfRecordsAreSound(bytes)) return {};
    WmfSession session;
    if (!session.api() || !session.open(bytes)) return {};
    wmfAPI* api = session.api();
    wmfD_Rect bbox{};
    if (wmf_scan(api, 0, &bbox) != wmf_E_None) return {};

    unsigned int width = 0, height = 0, widthPt = 0, heightPt = 0;
    if (wmf_display_size(api, &width, &height, 96, 96) != wmf_E_None ||
        wmf_display_size(api, &widthPt, &heightPt, 72, 72) != wmf_E_None || width == 0 ||
        height == 0)
        return {};
    if (std::int64_t(width) * height > maxPixels) {
        *error = photoTooLargeText(width, height);
        return {};
    }
    // A placeable metafile announces its frame: draw all of it, so what the file leaves
    // undrawn stays white. Without a frame only the drawn extent is known.
    const bool placeable =
        qFromLittleEndian<quint32>(reinterpret_cast<const unsigned char*>(bytes.data())) ==
        PlaceableKey;
    if (placeable && widthPt > 0 && heightPt > 0)
        bbox = wmfD_Rect{{0, 0}, {float(widthPt), float(heightPt)}};

    QByteArray png;
    wmf_gd_t* device = WMF_GD_GetData(api);
    if (!(device->flags & WMF_GD_SUPPORTS_PNG)) return {};
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->sink.context = &png;
    device->sink.function = appendToByteArray;
    device->width = width;
    device->height = height;
    device->bbox = bbox;
    if (wmf_play(api, 0, &bbox) != wmf_E_None) return {};

    QImage image;
    if (!image.loadFromData(png, "png")) return {};
    // Flatten onto white: the device keeps the background opaque, but the drawing may not be.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    error->clear();
    return flat;
}

}  // namespace umbravue::imaging
