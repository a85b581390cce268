#include "ui/services/UmbravueApplication.h"

#include "ui/services/QtTranslations.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>

#include <cstdint>
#include <cstring>

// The resources of a static library are registered by hand; the macro must stand outside any
// namespace.
static void registerProgramIcon()
{
    Q_INIT_RESOURCE(ProgramIcon);
}

namespace umbravue::ui {

namespace {

// Its own picture, stored at build time as the pixels shown (width and height first): not the
// theme's SVG, so start-up loads no SVG renderer and looks up no icon theme, and not a PNG,
// so it decodes nothing. The resource is uncompressed, so the pixels are read in place.
QIcon programIcon()
{
    const QResource stored(QStringLiteral(":/umbravue/umbravue.argb32"));
    std::uint32_t size[2] = {};
    if (!stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression ||
        stored.size() < qint64(sizeof size))
        return {};
    std::memcpy(size, stored.data(), sizeof size);
    const qint64 rowBytes = qint64(size[0]) * 4;
    if (size[0] == 0 || size[0] > 1024 || size[1] == 0 || size[1] > 1024 ||
        stored.size() != qint64(sizeof size) + rowBytes * size[1])
        return {};
    const QImage pixels(stored.data() + sizeof size, int(size[0]), int(size[1]), rowBytes,
                        QImage::Format_ARGB32_Premultiplied);
    // The pixmap shares the resource's read-only pixels; painting on it would work on a copy.
    return QIcon(QPixmap::fromImage(pixels));
}

}  // namespace

UmbravueApplication::UmbravueApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Umbravue"));
    // The desktop entry's name: Wayland compositors and task bars find the program's icon and
    // name through it.
    setDesktopFileName(QStringLiteral(UMBRAVUE_APP_ID));
    registerProgramIcon();
    setWindowIcon(programIcon());
    installRussianQtTranslations(*this);
}

}  // namespace umbravue::ui
