#pragma once
// "Преобразовать фото  ": converts the current photo or every photo of the plain viewer's
// list into BMP, JPEG, GIF, TIFF, PNG or WebP, or copies or moves every photo of one format
// group into a new folder.
#include "ui/tools/ToolWindow.h"

#include <array>

class QRadioButton;

namespace umbravue::ui {

class ConvertWindow : public ToolWindow {
    Q_OBJECT
public:
    enum class Mode { None, Convert, Copy, Move };

    ConvertWindow(QWidget* owner, const browse::PhotoList& list);

    Mode mode() const { return mode_; }
    void chooseConvertMode() { chooseMode(Mode::Convert); }
    void chooseCopyMode() { chooseMode(Mode::Copy); }
    void chooseMoveMode() { chooseMode(Mode::Move); }

protected:
    void run() override;

private:
    void chooseMode(Mode mode);
    void convertCurrentPhoto(int target);
    void convertAllPhotos(int target);
    void copyOrMoveByFormat();
    int selectedTarget() const;
    int selectedGroup() const;

    Mode mode_ = Mode::None;
    ClickableLabel* convertModeLabel_;
    ClickableLabel* copyModeLabel_;
    ClickableLabel* moveModeLabel_;
    QCheckBox* oneExtensionCheckBox_;
    QWidget* targetChoices_;
    QWidget* groupChoices_;
    std::array<QRadioButton*, 6> toChoices_{};     // BMP, JPEG, GIF, TIFF, PNG, WebP
    std::array<QRadioButton*, 8> groupButtons_{};  // BMP .. ICO groups
};

}  // namespace umbravue::ui
