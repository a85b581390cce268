#pragma once
// The plain viewer's preview: its photos as thumbnails, an ordinary window. Besides the shared
// commands it copies the photo under the pointer byte for byte and turns it a quarter turn in
// place, redrawing only its cell.
#include "imaging/PhotoRotation.h"
#include "ui/preview/PreviewWindow.h"

#include <optional>

namespace umbravue::ui {

class PlainPreview : public PreviewWindow {
    Q_OBJECT
public:
    explicit PlainPreview(PreviewHost& viewer);

    void copyPhoto() override;  // "Копировать - C"
    void rotateRight();         // "Поворот вправо - G"
    void rotateLeft();          // "Поворот влево - F"
    // Turns the photo under the pointer and redraws its cell.
    void rotatePhotoInSheet(imaging::RotateDirection direction);

    // The cell that shows a list position, from the layout of the last build.
    std::optional<browse::CellOrigin> cellOf(int position) const;

protected:
    // Read and decoded from the file.
    ThumbnailLoad thumbnailLoad() const override;
    void sheetPlanned(const browse::SheetLayout& layout) override { lastLayout_ = layout; }

private:
    QAction* rotateRightAction_ = nullptr;
    QAction* rotateLeftAction_ = nullptr;
    browse::SheetLayout lastLayout_;
};

}  // namespace umbravue::ui
