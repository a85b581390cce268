#pragma once
// The drawing surface of a preview's thumbnail sheet: a bitmap of rounded frames and
// thumbnails in the sheet's colours, shown in the preview's scroll box. The control's height
// sets how far the box scrolls; the bitmap holds the rows a build can draw, and whatever lies
// below it shows the background colour.
#include "browse/ThumbnailSheet.h"
#include "ui/widgets/Colors.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>

namespace umbravue::ui {

inline constexpr int SheetHighlightWidth = 4;

class SheetView : public QWidget {
    Q_OBJECT
public:
    explicit SheetView(QWidget* parent);

    // A blank sheet as wide as the scroll box, scrolling over controlHeight, with a bitmap
    // bitmapHeight high.
    void startSheet(int width, int controlHeight, int bitmapHeight);
    void setControlHeight(int height);
    // The background and the empty frame of a cell whose frame starts at origin.
    void drawEmptyCell(browse::CellOrigin origin);
    // A thumbnail fitted into the frame at origin; a null image leaves the frame empty.
    void drawThumbnail(browse::CellOrigin origin, const QImage& thumbnail);
    // Back to a blank surface as high as the control was made at first.
    void clear(int height);

    // Outlines the hit square of the cell whose frame starts at origin, over the bitmap;
    // nothing for no cell.
    void setHighlight(std::optional<browse::CellOrigin> origin);
    std::optional<browse::CellOrigin> highlight() const { return highlight_; }

    const QImage& bitmap() const { return bitmap_; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage bitmap_;
    std::optional<browse::CellOrigin> highlight_;
};

}  // namespace umbravue::ui
