/*
 * Scales the current photo to a typed width and height, or every photo of the list by a typed
 * factor, depending on the check box. In size mode the two fields fill each other through ratio_,
 * which showEvent() derives from photoSize_. The methods that check input show their own message
 * and return an empty or false result, so callers simply stop. Both run paths finish checking the
 * numbers before they ask for a file or folder, and only then hand the work to runOneFile or
 * runIntoFolder.
 */
#include "ui/tools/ScaleWindow.h"

#include "tools/OutputNames.h"
#include "tools/PhotoWork.h"
#include "tools/ScaleRules.h"
#include "tools/ToolFormats.h"
#include "tools/ToolMessages.h"
#include "ui/services/RunCommand.h"
#include "ui/tools/DigitKeyFilter.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/WindowLook.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

namespace umbravue::ui {

namespace {

// Limits each number field to seven characters, so the largest whole number that can be typed is
// 9999999.
constexpr int FieldLength = 7;
constexpr std::array<const char*, 5> TargetNames{"toBmpChoice", "toJpegChoice", "toGifChoice",
                                                 "toTiffChoice", "toPngChoice"};
// In the order of targetFormats(), since scaleCurrentPhoto() uses a button's position as an index
// into it. WebP has no button in this window.
constexpr std::array<const char*, 5> TargetCaptions{"BMP", "JPEG", "GIF", "TIFF", "PNG"};

QLabel* newLabel(const char* name, const QString& text, QWidget* parent, QRect place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(place);
    return label;
}

QLineEdit* newField(const char* name, QWidget* parent, QRect place)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromUtf8(name));
    field->setMaxLength(FieldLength);
    field->setGeometry(place);
    return field;
}

// Puts width before height: 800 and 600 become "800 / 600".
QString sizeText(long long width, long long height)
{
    return QString::number(width) + QStringLiteral(" / ") + QString::number(height);
}

}  // namespace

// The two panels are parents of the widgets listed after them. Members are initialized in the
// order the class declares them, so each panel has to be declared before the fields and labels it
// holds.
ScaleWindow::ScaleWindow(QWidget* owner, const browse::PhotoList& list, QSize photoSize)
    : ToolWindow(owner, list, QSize(380, 240)), photoSize_(photoSize),
      photoTitleLabel_(newLabel("photoTitleLabel", QStringLiteral("Фото"), this, {20, 10, 40, 20})),
      photoSizeLabel_(newLabel("photoSizeLabel", {}, this, {64, 10, 170, 20})),
      sizePanel_(new QWidget(this)),
      widthLabel_(newLabel("widthLabel", QStringLiteral("Ширена"), sizePanel_, {0, 0, 90, 18})),
      widthEdit_(newField("widthEdit", sizePanel_, {0, 20, 90, 22})),
      heightLabel_(newLabel("heightLabel", QStringLiteral("Высота"), sizePanel_, {110, 0, 90, 18})),
      heightEdit_(newField("heightEdit", sizePanel_, {110, 20, 90, 22})),
      factorPanel_(new QWidget(this)),
      factorTitleLabel_(newLabel("factorTitleLabel",
                                 QStringLiteral("Ввод числа, во сколько  раз будет уменьшено фото"),
                                 factorPanel_, {0, 0, 340, 18})),
      factorWholeEdit_(newField("factorWholeEdit", factorPanel_, {0, 24, 70, 22})),
      commaLabel_(newLabel("commaLabel", QStringLiteral(","), factorPanel_, {74, 26, 8, 18})),
      factorFractionEdit_(newField("factorFractionEdit", factorPanel_, {86, 24, 70, 22})),
      resultButton_(new PanelButton(QStringLiteral("resultButton"), QStringLiteral("Результат"),
                                    factorPanel_)),
      resultTitleLabel_(
          newLabel("resultTitleLabel", QStringLiteral("Результат"), factorPanel_, {0, 58, 80, 18})),
      resultSizeLabel_(newLabel("resultSizeLabel", {}, factorPanel_, {84, 58, 200, 18})),
      targetChoices_(new QWidget(this)), digitKeys_(new DigitKeyFilter(this))
{
    setObjectName(QStringLiteral("scaleWindow"));
    setWindowTitle(QStringLiteral("Масштабирование Фото"));

    allFilesCheckBox_->setText(QStringLiteral("Все файлы"));
    allFilesCheckBox_->setGeometry(250, 10, 110, 22);
    connect(allFilesCheckBox_, &QCheckBox::toggled, this, &ScaleWindow::switchMode);

    sizePanel_->setObjectName(QStringLiteral("sizePanel"));
    sizePanel_->setGeometry(20, 40, 340, 50);
    factorPanel_->setObjectName(QStringLiteral("factorPanel"));
    // Same corner as the size panel, as only one of the two is visible at a time; this one starts
    // hidden because the window opens in size mode.
    factorPanel_->setGeometry(20, 40, 340, 80);
    factorPanel_->hide();
    resultButton_->setGeometry(180, 20, 100, 28);
    connectCommand(resultButton_, &PanelButton::clicked, this, &ScaleWindow::showResultSize);

    for (QLineEdit* field : {widthEdit_, heightEdit_, factorWholeEdit_, factorFractionEdit_})
        digitKeys_->watch(field);
    // Asked through a callback, so the filter sees the state of the run at the time it asks, not
    // the one at construction.
    digitKeys_->lockWhile([this] { return runInProgress(); });
    // textEdited reports the user's typing only, so a field the program fills does not echo.
    connectCommand(widthEdit_, &QLineEdit::textEdited, this, &ScaleWindow::matchHeightToWidth);
    connectCommand(heightEdit_, &QLineEdit::textEdited, this, &ScaleWindow::matchWidthToHeight);

    targetChoices_->setObjectName(QStringLiteral("targetChoices"));
    targetChoices_->setGeometry(20, 100, 340, 26);
    // The buttons share one parent, which is enough for Qt to let only one of them be checked.
    // None is at first, and that means the photo's own format.
    for (std::size_t i = 0; i < toChoices_.size(); ++i) {
        toChoices_[i] = new QRadioButton(QString::fromUtf8(TargetCaptions[i]), targetChoices_);
        toChoices_[i]->setObjectName(QString::fromUtf8(TargetNames[i]));
        toChoices_[i]->setGeometry(int(i) * 66, 2, 64, 22);
    }

    progressBar_->setGeometry(20, 132, 340, 16);
    doneLabel_->setGeometry(150, 156, 90, 22);
    runButton_->setGeometry(60, 190, 110, 30);
    closeButton_->setGeometry(210, 190, 110, 30);
    centreOnScreen(*this);
}

// Works out the ratio on each show, before the base class handles the event. It stays empty when
// no ratio can be had from the photo's size, and everything that depends on it then stops.
void ScaleWindow::showEvent(QShowEvent* event)
{
    photoSizeLabel_->setText(sizeText(photoSize_.width(), photoSize_.height()));
    ratio_ = tools::aspectRatio(photoSize_);
    ToolWindow::showEvent(event);
}

void ScaleWindow::switchMode()
{
    hideDoneLabel();
    const bool factorMode = allFilesCheckBox_->isChecked();
    factorPanel_->setVisible(factorMode);
    sizePanel_->setVisible(!factorMode);
    // Format buttons belong to size mode only; a run over all photos writes each one in its own
    // format.
    targetChoices_->setVisible(!factorMode);
}

void ScaleWindow::matchHeightToWidth()
{
    // Without a ratio the fields are independent: no message while typing, as knownRatio() reports
    // it when the command is run.
    if (!ratio_) return;
    const std::optional<QString> height = tools::heightForWidth(widthEdit_->text(), *ratio_);
    // The height keeps its old text when the width cannot be read as a whole number.
    if (!height) {
        say(tools::notWholeNumberMessage(widthEdit_->text()));
        return;
    }
    heightEdit_->setText(*height);
}

void ScaleWindow::matchWidthToHeight()
{
    if (!ratio_) return;
    const std::optional<QString> width = tools::widthForHeight(heightEdit_->text(), *ratio_);
    if (!width) {
        say(tools::notWholeNumberMessage(heightEdit_->text()));
        return;
    }
    // Filling the width this way raises no textEdited, so matchHeightToWidth() does not run and
    // overwrite what the user is typing.
    widthEdit_->setText(*width);
}

// The callers use the result only as a yes or no: an empty one means the message has been shown
// and the command must stop.
std::optional<double> ScaleWindow::knownRatio()
{
    if (!ratio_) say(QString::fromUtf8(tools::UnknownSizeMessage));
    return ratio_;
}

// Reads one side of the wanted size; an empty result means the user has already been told which
// text was refused.
std::optional<long long> ScaleWindow::typedSide(const QLineEdit* field)
{
    const std::optional<long long> side = tools::wholeNumber(field->text());
    if (!side) say(tools::notWholeNumberMessage(field->text()));
    return side;
}

// The limit comes from the caller, because the result button checks against MaxPreviewSide while
// both runs check against MaxTypedSide.
bool ScaleWindow::sizeFits(long long width, long long height, long long maximum)
{
    switch (tools::checkSize(width, height, maximum)) {
    case tools::SizeCheck::Fits:
        return true;
    case tools::SizeCheck::TooSmall:
        say(QString::fromUtf8(tools::TooSmallMessage));
        return false;
    case tools::SizeCheck::TooLarge:
        say(QString::fromUtf8(tools::TooLargeMessage));
        return false;
    }
    // Reached only for a value outside the three named ones, which counts as not fitting.
    return false;
}

void ScaleWindow::showResultSize()
{
    // Both texts are reduced to their digits first, unlike in scaleAllPhotos(), which reads them
    // as they stand.
    const tools::Factor factor = tools::readFactor(tools::digitsOnly(factorWholeEdit_->text()),
                                                   tools::digitsOnly(factorFractionEdit_->text()));
    // Zero and unreadable factors share one message here; the run tells them apart.
    if (factor.kind != tools::Factor::Kind::Number) {
        say(QString::fromUtf8(tools::ZeroFactorMessage));
        return;
    }
    if (!knownRatio()) return;
    const tools::ScaledSize size = tools::reducedSize(photoSize_, factor.value);
    if (!sizeFits(size.width, size.height, tools::MaxPreviewSide)) return;
    resultSizeLabel_->setText(sizeText(size.width, size.height));
}

void ScaleWindow::run()
{
    if (allFilesCheckBox_->isChecked())
        scaleAllPhotos();
    else
        scaleCurrentPhoto();
}

void ScaleWindow::scaleCurrentPhoto()
{
    if (!knownRatio()) return;
    const std::optional<long long> width = typedSide(widthEdit_);
    if (!width) return;
    const std::optional<long long> height = typedSide(heightEdit_);
    // The order matters: sizeFits() is called with *height only after height is known to hold a
    // value.
    if (!height || !sizeFits(*width, *height, tools::MaxTypedSide)) return;
    const std::optional<std::filesystem::path> photo = currentPhotoToWorkOn();
    if (!photo) return;

    // The photo's own format, unless a format button is chosen; without either nothing is
    // done (".jpa" and other extensions outside the table).
    std::optional<tools::TargetFormat> format = tools::ownFormat(*photo);
    // Starts from the photo's own format and lets a checked button replace it, so a photo without
    // a format of its own can still be scaled once a button is chosen.
    for (std::size_t i = 0; i < toChoices_.size(); ++i)
        if (toChoices_[i]->isChecked()) format = tools::targetFormats()[i];
    if (!format) return;

    const std::optional<std::filesystem::path> out =
        askOutputFile(*photo, "." + format->canonical.toStdString());
    if (!out) return;
    // The narrowing to int relies on the sizeFits() check above, which has already held both sides
    // to MaxTypedSide.
    const QSize size{int(*width), int(*height)};
    const imaging::EncoderId encoder = tools::encoderFor(format->mimeType);
    const tools::FileResult result =
        runOneFile(*photo, *out, [size, encoder](const auto& source, const auto& target) {
            return tools::scalePhotoToSize(source, target, size, encoder);
        });
    finishOneFile(result, *photo, QString::fromUtf8(tools::NotScaledMessage));
}

void ScaleWindow::scaleAllPhotos()
{
    const QString whole = factorWholeEdit_->text(), fraction = factorFractionEdit_->text();
    const tools::Factor factor = tools::readFactor(whole, fraction);
    if (factor.kind == tools::Factor::Kind::Zero) {
        say(QString::fromUtf8(tools::ZeroFactorMessage));
        return;
    }
    if (factor.kind == tools::Factor::Kind::NotANumber) {
        // Quotes the two fields joined by a comma, the way the window shows them: 2 and 5 read as
        // "2,5".
        say(tools::notNumberMessage(whole + QLatin1Char(',') + fraction));
        return;
    }
    if (!knownRatio()) return;
    // Tried on the photo the window was opened with; the other photos are scaled by the factor
    // itself, not to this size.
    const tools::ScaledSize size = tools::reducedSize(photoSize_, factor.value);
    if (!sizeFits(size.width, size.height, tools::MaxTypedSide)) return;
    resultSizeLabel_->setText(sizeText(size.width, size.height));
    // Ends before the folder question when there is no current photo, so the user is not asked for
    // nothing.
    if (!currentPhoto()) return;

    const std::optional<std::filesystem::path> folder =
        askRunFolder(QStringLiteral("Масштабированное фото1"), false);
    if (!folder) return;
    const double f = factor.value;
    runIntoFolder(
        *folder,
        [folder =
             *folder](const std::filesystem::path& source) -> std::optional<std::filesystem::path> {
            if (!tools::ownFormat(source)) return std::nullopt;  // ".jpa" and the like
            return tools::outputInFolder(folder, source);
        },
        [f](const std::filesystem::path& source, const std::filesystem::path& target) {
            // The encoder is looked up per photo, since each keeps its own format. Dereferencing
            // ownFormat() depends on the naming function above, which gives no target to a photo
            // without one.
            const imaging::EncoderId encoder =
                tools::encoderFor(tools::ownFormat(source)->mimeType);
            return tools::scalePhotoByFactor(source, target, f, encoder);
        },
        tools::encodingWorkers(), QString::fromUtf8(tools::NoneScaledMessage));
}

}  // namespace umbravue::ui
