/*
 * Paints a vertical gradient with 300 translucent ellipses over it, adds noise to each pixel and
 * encodes the result as a JPEG at quality 90. Both random generators are seeded from the variant
 * alone, so repeated calls with one variant work on the same picture.
 */
#include "CameraPhoto.h"

#include "imaging/PhotoEncoder.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace umbravue::bench {

QByteArray makeCameraJpeg(int variant)
{
    QImage photo(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 0, 4000);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(0.6, QColor(230, 220, 190));
    sky.setColorAt(1, QColor(60, 90, 40));
    painter.fillRect(photo.rect(), sky);
    QRandomGenerator shapes(quint32(11 + variant));
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 300; ++i) {
        painter.setBrush(QColor::fromHsv(int(shapes.bounded(360)), 120, 200, 140));
        painter.setPen(Qt::NoPen);
        // The radius is 40 to 439 across and half that in height.
        const int r = 40 + int(shapes.bounded(400));
        painter.drawEllipse(QPoint(int(shapes.bounded(6000)), int(shapes.bounded(4000))), r, r / 2);
    }
    // Painting ends before the pixels are changed directly through scanLine.
    painter.end();
    QRandomGenerator noise(quint32(5 + variant));
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // One offset from -6 to 6 serves all three channels, so the noise changes brightness;
            // a channel at 253 with offset 6 is held at 255.
            const int n = int(noise.bounded(13)) - 6;
            const QRgb p = row[x];
            row[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255),
                          qBound(0, qBlue(p) + n, 255));
        }
    }
    QByteArray jpeg;
    imaging::encodePhoto(photo, imaging::EncoderId::Jpeg, 90, &jpeg);
    return jpeg;
}

}  // namespace umbravue::bench
