#pragma once
// "Масштабирование Фото": redraws the current photo at a typed width and height kept in its
// proportion (size mode), or reduces every photo of the plain viewer's list by a typed factor
// into a new folder (factor mode, "Все файлы").
#include "ui/tools/ToolWindow.h"

#include <array>
#include <optional>

class QLineEdit;
class QRadioButton;

namespace umbravue::ui {

class DigitKeyFilter;

class ScaleWindow : public ToolWindow {
    Q_OBJECT
public:
    // photoSize: the size the viewer recorded for its current photo; 0 x 0 when it could
    // not read it.
    ScaleWindow(QWidget* owner, const browse::PhotoList& list, QSize photoSize);

    void switchMode();
    void matchHeightToWidth();
    void matchWidthToHeight();
    void showResultSize();

protected:
    void run() override;
    void showEvent(QShowEvent* event) override;

private:
    void scaleCurrentPhoto();
    void scaleAllPhotos();
    // The photo's proportion; after the message when the photo's size is unknown.
    std::optional<double> knownRatio();
    // The whole number of a size field; after the message when it is none.
    std::optional<long long> typedSide(const QLineEdit* field);
    // After "Мал масштаб" or "Большой масштаб" when the size is out of range.
    bool sizeFits(long long width, long long height, long long maximum);

    QSize photoSize_;
    std::optional<double> ratio_;
    QLabel* photoTitleLabel_;
    QLabel* photoSizeLabel_;
    QWidget* sizePanel_;
    QLabel* widthLabel_;
    QLineEdit* widthEdit_;
    QLabel* heightLabel_;
    QLineEdit* heightEdit_;
    QWidget* factorPanel_;
    QLabel* factorTitleLabel_;
    QLineEdit* factorWholeEdit_;
    QLabel* commaLabel_;
    QLineEdit* factorFractionEdit_;
    PanelButton* resultButton_;
    QLabel* resultTitleLabel_;
    QLabel* resultSizeLabel_;
    QWidget* targetChoices_;
    std::array<QRadioButton*, 5> toChoices_{};  // BMP, JPEG, GIF, TIFF, PNG
    DigitKeyFilter* digitKeys_;
};

}  // namespace umbravue::ui
