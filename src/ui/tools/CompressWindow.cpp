/*
 * Takes a JPEG quality from a slider and compresses either the current photo or the whole list
 * with it. The constructor builds the quality controls and gives the widgets inherited from
 * ToolWindow their places. run() reads the slider once and picks a path: one photo goes through a
 * file question and runOneFile, the list through a folder question and runIntoFolder. A question
 * that comes back empty ends the command before any photo is compressed.
 */
#include "ui/tools/CompressWindow.h"

#include "tools/OutputNames.h"
#include "tools/PhotoWork.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/WindowLook.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>

namespace umbravue::ui {

namespace {

constexpr int StartQuality = 70;
// One arrow key press moves the slider by this much, from 70 to 72 or 68. Dragging is not bound to
// it and can stop at odd values.
constexpr int QualityStep = 2;
constexpr std::string_view JpegExtension = ".jpg";

}  // namespace

CompressWindow::CompressWindow(QWidget* owner, const browse::PhotoList& list)
    : ToolWindow(owner, list, QSize(330, 190)),
      qualityTitleLabel_(new QLabel(QStringLiteral("Выберите величину сжатия"), this)),
      qualitySlider_(new QSlider(Qt::Horizontal, this)),
      qualityValueLabel_(new QLabel(QString::number(StartQuality), this)),
      progressPanel_(new QWidget(this))
{
    setObjectName(QStringLiteral("compressWindow"));
    setWindowTitle(QStringLiteral("Сжать фото"));

    qualityTitleLabel_->setObjectName(QStringLiteral("qualityTitleLabel"));
    qualityTitleLabel_->setGeometry(20, 12, 290, 20);
    qualitySlider_->setObjectName(QStringLiteral("qualitySlider"));
    qualitySlider_->setRange(0, 100);
    // Set before valueChanged is connected, so showQuality() does not run here; the value label
    // got the same number when it was made.
    qualitySlider_->setValue(StartQuality);
    qualitySlider_->setSingleStep(QualityStep);
    qualitySlider_->setPageStep(10);
    qualitySlider_->setTickPosition(QSlider::TicksBelow);
    qualitySlider_->setTickInterval(10);
    qualitySlider_->setGeometry(16, 36, 250, 32);
    qualityValueLabel_->setObjectName(QStringLiteral("qualityValueLabel"));
    qualityValueLabel_->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    qualityValueLabel_->setGeometry(276, 40, 40, 20);
    connect(qualitySlider_, &QSlider::valueChanged, this, &CompressWindow::showQuality);

    // The progress covers the quality controls while every photo is compressed.
    progressPanel_->setObjectName(QStringLiteral("progressPanel"));
    progressPanel_->setGeometry(10, 8, 310, 64);
    progressPanel_->setAutoFillBackground(true);
    // The bar now hides and shows with the panel, and its coordinates count from the panel's
    // corner: 10, 22 here is 20, 30 in the window.
    progressBar_->setParent(progressPanel_);
    progressBar_->setGeometry(10, 22, 290, 20);
    progressPanel_->hide();
    setProgressHolder(progressPanel_);

    allFilesCheckBox_->setText(QStringLiteral("Сжать все файлы"));
    allFilesCheckBox_->setGeometry(20, 84, 200, 22);
    doneLabel_->setGeometry(230, 84, 90, 22);
    runButton_->setGeometry(40, 130, 110, 30);
    closeButton_->setGeometry(180, 130, 110, 30);
    centreOnScreen(*this);
}

void CompressWindow::showQuality(int value)
{
    qualityValueLabel_->setText(QString::number(value));
}

void CompressWindow::run()
{
    const int quality = qualitySlider_->value();
    if (allFilesCheckBox_->isChecked())
        compressAllPhotos(quality);
    else
        compressCurrentPhoto(quality);
}

void CompressWindow::compressCurrentPhoto(int quality)
{
    const std::optional<std::filesystem::path> photo = currentPhotoToWorkOn();
    if (!photo) return;
    const std::optional<std::filesystem::path> out = askOutputFile(*photo, JpegExtension);
    if (!out) return;
    const tools::FileResult result =
        runOneFile(*photo, *out, [quality](const auto& source, const auto& target) {
            return tools::compressPhoto(source, target, quality);
        });
    finishOneFile(result, *photo);
}

void CompressWindow::compressAllPhotos(int quality)
{
    const std::optional<std::filesystem::path> folder =
        askRunFolder(QStringLiteral("Сжатое фото1"), true);
    if (!folder) return;
    // Both functions hold copies of the folder and the quality, so they use no local of this
    // method and a slider moved later does not change the run.
    runIntoFolder(
        *folder,
        [folder = *folder](const std::filesystem::path& source) {
            return std::optional(tools::outputInFolder(folder, source, JpegExtension));
        },
        [quality](const auto& source, const auto& target) {
            return tools::compressPhoto(source, target, quality);
        },
        tools::encodingWorkers());
}

}  // namespace umbravue::ui
