/*
 * Works in one of three modes picked by clicking a label: convert to a chosen format, or copy or
 * move the files of one format group. chooseMode() records the mode and shows the matching radio
 * buttons; run() reads the mode, the buttons and the check boxes when it is called and branches on
 * them. The position of a radio button is also its index into targetFormats() or formatGroups(),
 * so the arrays here and those tables must keep the same order. The file work itself is passed as
 * small functions to runOneFile and runIntoFolder.
 */
#include "ui/tools/ConvertWindow.h"

#include "tools/OutputNames.h"
#include "tools/PhotoWork.h"
#include "tools/ToolFormats.h"
#include "tools/ToolMessages.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/WindowLook.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QProgressBar>
#include <QRadioButton>

namespace umbravue::ui {

namespace {

const QString NavyStyle = QStringLiteral("color: navy;");
const QString RedStyle = QStringLiteral("color: red;");

// The object names of the choices, in the order of targetFormats() and formatGroups().
constexpr std::array<const char*, 6> TargetNames{"toBmpChoice",  "toJpegChoice", "toGifChoice",
                                                 "toTiffChoice", "toPngChoice",  "toWebpChoice"};
// Entry i labels the button whose object name is TargetNames[i]; a format added to one array has
// to be added to the other at the same place.
constexpr std::array<const char*, 6> TargetCaptions{"BMP", "JPEG", "GIF", "TIFF", "PNG", "WebP"};
// The classic five fill the first row; WebP opens a second one under it.
constexpr std::size_t TargetsInARow = 5;
constexpr std::array<const char*, 8> GroupNames{
    "bmpGroupChoice", "jpegGroupChoice", "gifGroupChoice", "tiffGroupChoice",
    "pngGroupChoice", "emfGroupChoice",  "wmfGroupChoice", "icoGroupChoice"};
constexpr std::array<const char*, 8> GroupCaptions{"BMP", "JPEG", "GIF", "TIFF",
                                                   "PNG", "EMF",  "WMF", "ICO"};
// Index of JPEG in GroupNames and GroupCaptions; it has to follow if the groups are reordered.
constexpr int JpegGroup = 1;

QString presetFolderName(const QString& canonical)
{
    return QStringLiteral("Фото1 формата ") + canonical;
}

// Puts the dot in front of a format name, giving the form in which extensions are passed to
// askOutputFile and outputInFolder.
std::string dotted(const QString& canonical)
{
    return "." + canonical.toStdString();
}

}  // namespace

ConvertWindow::ConvertWindow(QWidget* owner, const browse::PhotoList& list)
    : ToolWindow(owner, list, QSize(360, 262)),
      convertModeLabel_(new ClickableLabel(QStringLiteral("convertModeLabel"),
                                           QStringLiteral("Преобразовать в другой формат"), this)),
      copyModeLabel_(new ClickableLabel(QStringLiteral("copyModeLabel"),
                                        QStringLiteral("Копировать все файлы формата"), this)),
      moveModeLabel_(new ClickableLabel(QStringLiteral("moveModeLabel"),
                                        QStringLiteral("Переместить все файлы формата"), this)),
      oneExtensionCheckBox_(new QCheckBox(QStringLiteral("Одно расширение"), this)),
      targetChoices_(new QWidget(this)), groupChoices_(new QWidget(targetChoices_))
{
    setObjectName(QStringLiteral("convertWindow"));
    setWindowTitle(QStringLiteral("Преобразовать фото  "));

    int y = 10;
    for (ClickableLabel* label : {convertModeLabel_, copyModeLabel_, moveModeLabel_}) {
        label->setStyleSheet(NavyStyle);
        label->setGeometry(20, y, 320, 20);
        y += 24;
    }
    // The labels are not buttons, so the mode change hangs on their click callbacks.
    convertModeLabel_->onClick = [this] { chooseConvertMode(); };
    copyModeLabel_->onClick = [this] { chooseCopyMode(); };
    moveModeLabel_->onClick = [this] { chooseMoveMode(); };

    allFilesCheckBox_->setText(QStringLiteral("Все файлы"));
    allFilesCheckBox_->setGeometry(20, 84, 120, 22);
    oneExtensionCheckBox_->setObjectName(QStringLiteral("oneExtensionCheckBox"));
    oneExtensionCheckBox_->setGeometry(140, 84, 140, 22);
    doneLabel_->setGeometry(285, 84, 70, 22);

    targetChoices_->setObjectName(QStringLiteral("targetChoices"));
    targetChoices_->setGeometry(20, 112, 320, 62);
    // Each set of buttons is a group of its own: the group buttons lie inside the targets'
    // panel, and the buttons of a panel and all panels in it would otherwise be one set.
    auto* targetGroup = new QButtonGroup(this);
    auto* formatGroup = new QButtonGroup(this);
    for (std::size_t i = 0; i < toChoices_.size(); ++i) {
        toChoices_[i] = new QRadioButton(QString::fromUtf8(TargetCaptions[i]), targetChoices_);
        targetGroup->addButton(toChoices_[i]);
        toChoices_[i]->setObjectName(QString::fromUtf8(TargetNames[i]));
        // Five columns of 64 pixels, rows 28 apart: PNG (i = 4) lands at 256, 8 and WebP (i = 5)
        // wraps to 0, 36.
        toChoices_[i]->setGeometry(int(i % TargetsInARow) * 64, int(i / TargetsInARow) * 28 + 8, 62,
                                   22);
    }
    // The group buttons lie over the targets, on a panel of their own.
    groupChoices_->setObjectName(QStringLiteral("groupChoices"));
    groupChoices_->setGeometry(0, 0, 320, 62);
    groupChoices_->setAutoFillBackground(true);
    for (std::size_t i = 0; i < groupButtons_.size(); ++i) {
        groupButtons_[i] = new QRadioButton(QString::fromUtf8(GroupCaptions[i]), groupChoices_);
        formatGroup->addButton(groupButtons_[i]);
        groupButtons_[i]->setObjectName(QString::fromUtf8(GroupNames[i]));
        // Four columns of 80 pixels, rows 30 apart: WMF (i = 6) lands at 160, 34.
        groupButtons_[i]->setGeometry(int(i % 4) * 80, int(i / 4) * 30 + 4, 78, 22);
    }
    // A group is chosen from the start, so copying and moving have one without a click. No target
    // is checked, so a conversion waits for the user's choice.
    groupButtons_[JpegGroup]->setChecked(true);
    groupChoices_->raise();  // above the targets, which were made after it
    // Until a mode is chosen neither set is visible.
    targetChoices_->hide();
    groupChoices_->hide();

    progressBar_->setGeometry(20, 184, 320, 16);
    runButton_->setGeometry(50, 216, 110, 30);
    closeButton_->setGeometry(200, 216, 110, 30);
    centreOnScreen(*this);
}

// Single entry point for mode changes: the label colours, the visible buttons and mode_ change
// together here, and the done label of an earlier run is hidden.
void ConvertWindow::chooseMode(Mode mode)
{
    hideDoneLabel();
    mode_ = mode;
    convertModeLabel_->setStyleSheet(mode == Mode::Convert ? RedStyle : NavyStyle);
    copyModeLabel_->setStyleSheet(mode == Mode::Copy ? RedStyle : NavyStyle);
    moveModeLabel_->setStyleSheet(mode == Mode::Move ? RedStyle : NavyStyle);
    // Shown in every mode, copy and move included: the group panel is a child of this one and
    // could not be seen while its parent is hidden.
    targetChoices_->show();
    groupChoices_->setVisible(mode != Mode::Convert);
    // The group buttons cover the targets: Tab passes over what the user cannot see.
    for (QRadioButton* target : toChoices_)
        target->setFocusPolicy(mode == Mode::Convert ? Qt::StrongFocus : Qt::NoFocus);
}

// Returns the index of the checked target, or -1 while none is; callers must test for that before
// indexing the table.
int ConvertWindow::selectedTarget() const
{
    for (std::size_t i = 0; i < toChoices_.size(); ++i)
        if (toChoices_[i]->isChecked()) return int(i);
    return -1;
}

int ConvertWindow::selectedGroup() const
{
    for (std::size_t i = 0; i < groupButtons_.size(); ++i)
        if (groupButtons_[i]->isChecked()) return int(i);
    // Falls back to the JPEG group, so the result can be used as an index without a test.
    return JpegGroup;
}

void ConvertWindow::run()
{
    switch (mode_) {
    // Before a mode label has been clicked there is nothing to do, and no message is shown.
    case Mode::None:
        return;
    case Mode::Convert: {
        const int target = selectedTarget();
        // No format chosen yet: the run ends silently, before the index reaches targetFormats().
        if (target < 0) return;
        if (allFilesCheckBox_->isChecked())
            convertAllPhotos(target);
        else
            convertCurrentPhoto(target);
        return;
    }
    case Mode::Copy:
    case Mode::Move:
        copyOrMoveByFormat();
        return;
    }
}

void ConvertWindow::convertCurrentPhoto(int target)
{
    const tools::TargetFormat& format = tools::targetFormats()[std::size_t(target)];
    const std::optional<std::filesystem::path> photo = currentPhotoToWorkOn();
    if (!photo) return;
    const std::optional<std::filesystem::path> out =
        askOutputFile(*photo, dotted(format.canonical));
    if (!out) return;
    const imaging::EncoderId encoder = tools::encoderFor(format.mimeType);
    const tools::FileResult result =
        runOneFile(*photo, *out, [encoder](const auto& source, const auto& target) {
            // Here target is the output path; it hides the format index of the same name in the
            // enclosing method.
            return tools::convertPhoto(source, target, encoder);
        });
    // The message names the chosen format, so it is built here and not in the shared one-photo
    // ending.
    finishOneFile(result, *photo, tools::notConvertedMessage(format.canonical));
}

void ConvertWindow::convertAllPhotos(int target)
{
    const tools::TargetFormat& format = tools::targetFormats()[std::size_t(target)];
    const std::optional<std::filesystem::path> folder =
        askRunFolder(presetFolderName(format.canonical), false);
    if (!folder) return;
    // Extension and encoder are worked out once, as every photo of the run gets the same format;
    // the functions below carry copies of them.
    const std::string extension = dotted(format.canonical);
    const imaging::EncoderId encoder = tools::encoderFor(format.mimeType);
    runIntoFolder(
        *folder,
        [folder = *folder, extension](const std::filesystem::path& source) {
            return std::optional(tools::outputInFolder(folder, source, extension));
        },
        [encoder](const auto& source, const auto& target) {
            return tools::convertPhoto(source, target, encoder);
        },
        tools::encodingWorkers(), tools::noneConvertedMessage(format.canonical));
}

void ConvertWindow::copyOrMoveByFormat()
{
    // The naming function below keeps this reference, so the table behind formatGroups() has to
    // outlive the run.
    const tools::FormatGroup& group = tools::formatGroups()[std::size_t(selectedGroup())];
    const bool oneExtension = oneExtensionCheckBox_->isChecked();
    // Read once and copied into the work function, so clicking another mode label later cannot
    // turn a copy into a move halfway.
    const bool move = mode_ == Mode::Move;
    const std::optional<std::filesystem::path> folder =
        askRunFolder(presetFolderName(group.canonical), false);
    if (!folder) return;
    // The group's canonical extension is given only when one extension is asked for; otherwise an
    // empty string is passed on.
    const std::string extension = oneExtension ? dotted(group.canonical) : std::string();
    // Copies and moves go one after another: the disk, not the processor, sets their pace.
    runIntoFolder(
        *folder,
        [folder = *folder, extension,
         &group](const std::filesystem::path& source) -> std::optional<std::filesystem::path> {
            // An empty answer means the photo gets no output: files outside the chosen group are
            // left where they are.
            if (!group.contains(source)) return std::nullopt;
            return tools::outputInFolder(folder, source, extension);
        },
        [move](const auto& source, const auto& target) {
            return move ? tools::movePhotoFile(source, target)
                        : tools::copyPhotoFile(source, target);
        },
        1, {}, {}, tools::VideoRule::LeaveOut);
}

}  // namespace umbravue::ui
