// Build-time helper: writes the windows' icon, rendered to PNG, as the pixels the program
// shows, so that start-up decodes no PNG for it (inflating and unfiltering the 256 x 256
// picture cost two thirds of what constructing Qt's application object costs).
// The output holds the width and the height (32 bits each, in the machine's order), then
// the rows of premultiplied ARGB32 pixels, without padding.
//     umbravue_window_icon_pixels INPUT.png OUTPUT
#include <QFile>
#include <QImage>
#include <QSaveFile>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT.png OUTPUT\n", argv[0]);
        return 2;
    }
    const QImage picture = QImage(QFile::decodeName(argv[1]), "png")
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    QSaveFile output(QFile::decodeName(argv[2]));
    if (!output.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    const std::uint32_t size[2] = {std::uint32_t(picture.width()), std::uint32_t(picture.height())};
    output.write(reinterpret_cast<const char*>(size), sizeof size);
    const qsizetype rowBytes = qsizetype(picture.width()) * 4;
    for (int y = 0; y < picture.height(); ++y)
        output.write(reinterpret_cast<const char*>(picture.constScanLine(y)), rowBytes);
    if (!output.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
