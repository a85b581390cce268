#pragma once
// The plain viewer's preview: its photos as thumbnails, an ordinary window. Besides the shared
// commands it copies the photo under the pointer byte for byte and turns it a quarter turn in
// place, redrawing only its cell.
#include "imaging/PhotoRotation.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/services/WindowJob.h"

#include <QPointer>
#include <deque>
#include <filesystem>
#include <optional>

namespace umbravue::ui {

class PlainPreview : public PreviewWindow {
    Q_OBJECT
public:
    explicit PlainPreview(PreviewHost& viewer);

    void copyPhoto() override;  // "Копировать - C"
    void rotateRight();         // "Поворот вправо - G"
    void rotateLeft();          // "Поворот влево - F"
    // Turns the photo under the pointer off the window's thread and redraws its cell; turns
    // asked for meanwhile follow one after another, in order.
    void rotatePhotoInSheet(imaging::RotateDirection direction);
    bool turning() const { return WindowJob::isRunning(turnJob_); }

    // The cell that shows a list position, from the layout of the last build.
    std::optional<browse::CellOrigin> cellOf(int position) const;

protected:
    // Read and decoded from the file.
    ThumbnailLoad thumbnailLoad() const override;
    void sheetPlanned(const browse::SheetLayout& layout) override { lastLayout_ = layout; }

private:
    struct Turn {
        int position;
        std::filesystem::path photo;
        imaging::RotateDirection direction;
        QString mimeType;
    };
    void startNextTurn();
    void redrawTurned(const Turn& turn);

    QAction* rotateRightAction_ = nullptr;
    QAction* rotateLeftAction_ = nullptr;
    browse::SheetLayout lastLayout_;
    std::deque<Turn> turns_;  // asked for, not started yet
    QPointer<WindowJob> turnJob_;
};

}  // namespace umbravue::ui
