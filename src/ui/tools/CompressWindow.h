#pragma once
// "Сжать фото": re-encodes the current photo, or every photo of the plain viewer's list, as
// JPEG at the quality of the track bar. One photo goes to a ".jpg" file the user names, all
// photos into a new folder the user names.
#include "ui/tools/ToolWindow.h"

class QSlider;

namespace umbravue::ui {

class CompressWindow : public ToolWindow {
    Q_OBJECT
public:
    CompressWindow(QWidget* owner, const browse::PhotoList& list);

    void showQuality(int value);

protected:
    void run() override;

private:
    void compressCurrentPhoto(int quality);
    void compressAllPhotos(int quality);

    QLabel* qualityTitleLabel_;
    QSlider* qualitySlider_;
    QLabel* qualityValueLabel_;
    QWidget* progressPanel_;
};

}  // namespace umbravue::ui
