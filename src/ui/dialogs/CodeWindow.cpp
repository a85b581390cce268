/*
 * Builds a modal dialog that takes a code as typed text or from a text file and turns it into
 * cipher keys. The box's text is copied by codeText into memory that is wiped when freed, and from
 * there it goes to cipher::enterCode, to the file writer or to the short-code check. Accepting
 * fills the tables and key ring the caller passed by reference, so both must outlive the window.
 * The format and reading-mode choices bypass that path and change session state at the click. One
 * guarded pointer tracks the open window, so that the load and save commands can give it the focus
 * back.
 */
#include "ui/dialogs/CodeWindow.h"

#include "base/FileError.h"
#include "base/SecretMemory.h"
#include "base/Wipe.h"
#include "cipher/CanonicalCode.h"
#include "cipher/CodeEntry.h"
#include "cipher/CodeTextFile.h"
#include "cipher/KeyTables.h"
#include "cipher/ReadingRule.h"
#include "imaging/FilePaths.h"
#include "ui/dialogs/HelpWindow.h"
#include "ui/services/BusyCursor.h"
#include "ui/services/KeyCapture.h"
#include "ui/services/Prompts.h"
#include "ui/services/RunCommand.h"
#include "ui/widgets/Colors.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/WindowLook.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <tuple>

namespace umbravue::ui {

namespace {

// The row of the format choice and its hint line sit under the buttons.
const QSize ClientSize{603, 449};
const QRect CodeEditPlace{2, 2, 599, 351};
constexpr int ButtonTop = 361;
constexpr int ButtonWidth = 113;
constexpr int ButtonHeight = 30;
constexpr int ButtonGap = 6;
const QRect FormatLabelPlace{14, 399, 150, 22};
const QRect CompatibleChoicePlace{168, 399, 140, 22};
const QRect SealedChoicePlace{316, 399, 140, 22};
const QRect SealedOnlyChoicePlace{458, 399, 143, 22};
// The hint and the warning label share this rectangle, so showCodeWarning must keep one of them
// hidden.
const QRect FormatHintPlace{14, 423, 575, 20};

const QString FormatLabelText = QStringLiteral("Шифровать в формате:");
const QString CompatibleText = QStringLiteral("совместимый");
const QString SealedText = QStringLiteral("надёжный");
const QString SealedOnlyText = QStringLiteral("только надёжные");
const QString SealedOnlyHint = QStringLiteral("Показывать и дешифровать только фото надёжного "
                                              "формата: фото старого формата можно подделать.");
const QString CompatibleHint =
    QStringLiteral("Прежний формат .zelt: его читают все версии программы.");
const QString SealedHint = QStringLiteral(
    "Стойкое шифрование с проверкой целостности; прежние версии программы его не читают.");

// The 12 is written out by hand while the test uses cipher::ShortCodeCharacters; a change to that
// constant needs a change here too.
const QString ShortCodeWarning =
    QStringLiteral("Короткий код: меньше 12 знаков без пробелов, его легко подобрать.");
const QString UnlockedKeyWarning =
    QStringLiteral("Система не дала закрепить ключ в памяти: он может попасть в файл подкачки.");

const QString CodeFileFilter = QStringLiteral("Текстовые файлы|*.txt|Текстовые файлы|*.TXT");
const QString SaveFilter = QStringLiteral("Текстовые файлы|*.txt");
const QString FileExistsText =
    QStringLiteral("Файл с таким именем  уже существует. Замените имя файла");
const QString NoCodeText = QStringLiteral("Нет кода");

// Set by the constructor and cleared by the destructor. The QPointer also turns null by itself
// when the window is destroyed, so a reader gets a live window or null.
QPointer<CodeWindow>& openWindow()
{
    static QPointer<CodeWindow> open;
    return open;
}

// Gives the open code window the focus when a load or save command ends, however it ends.
class FocusBackOnExit {
public:
    FocusBackOnExit() = default;
    // Looks the window up again at the end of the command instead of keeping a pointer from its
    // start, because the window may be gone by then. As a destructor it also covers early returns
    // and exceptions.
    ~FocusBackOnExit()
    {
        if (CodeWindow* window = CodeWindow::current()) {
            window->activateWindow();
            window->setFocus();
        }
    }
    FocusBackOnExit(const FocusBackOnExit&) = delete;
    FocusBackOnExit& operator=(const FocusBackOnExit&) = delete;
};

// Overwrites the characters in place only while the string shares its buffer with no other
// QString. On a shared one, fill detaches first and zeroes the new buffer, leaving the old text in
// memory, so call it on a sole copy.
void wipe(QString& text)
{
    if (!text.isEmpty()) text.fill(QChar(0));
}

// The whole text of the box as the key tables take it: lines joined by CR LF, in memory
// that is wiped when freed. The plain copy made on the way is wiped at once.
cipher::SecretText codeText(const QPlainTextEdit& memo)
{
    // The raw text keeps the characters as they were entered; toPlainText would turn non-breaking
    // spaces into plain ones. Blocks are separated by U+2029 here, which the loop replaces.
    QString raw = memo.document()->toRawText();
    cipher::SecretText text;
    // Room for the second character of each line end, so the loop never outgrows the buffer and
    // moves the code. Two lines "ab" and "c" are 4 raw units in 2 blocks: 6 are reserved and 5
    // used, a, b, CR, LF, c.
    text.reserve(std::size_t(raw.size()) + std::size_t(memo.document()->blockCount()));
    for (const QChar unit : std::as_const(raw)) {
        if (unit == QChar::ParagraphSeparator) {
            text.push_back(u'\r');
            text.push_back(u'\n');
        } else {
            text.push_back(char16_t(unit.unicode()));
        }
    }
    wipe(raw);
    return text;
}

// Puts loaded lines (joined by CR LF) into the box, one block per line.
void showCodeText(QPlainTextEdit& memo, const cipher::SecretText& lines)
{
    QString text;
    // Dropping characters can only shorten the text, so this is enough and no append leaves an
    // unwiped buffer behind.
    text.reserve(qsizetype(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only a CR directly before an LF is dropped; the LF stays and starts the new block. The
        // size test comes first, so a CR at the very end does not read past the text.
        if (lines[i] == u'\r' && i + 1 < lines.size() && lines[i + 1] == u'\n') continue;
        text.append(QChar(lines[i]));
    }
    // This replaces everything in the box and emits textChanged, so the short-code warning is
    // already up to date when the local copy is wiped.
    memo.setPlainText(text);
    wipe(text);
}

}  // namespace

CodeWindow::CodeWindow(QWidget* owner, cipher::KeyTables& tables, cipher::SealedKeyRing& ring,
                       cipher::SessionWriting& writing)
    : QDialog(owner), codeEdit_(new QPlainTextEdit(this)),
      helpButton_(new QPushButton(QStringLiteral("Справка"), this)),
      websiteButton_(new QPushButton(QStringLiteral("Сайт программы"), this)),
      loadButton_(new QPushButton(QStringLiteral("Открыть"), this)),
      saveButton_(new QPushButton(QStringLiteral("Сохранить"), this)),
      acceptButton_(new QPushButton(QStringLiteral("Просмотр"), this)),
      compatibleFormatChoice_(new QRadioButton(CompatibleText, this)),
      sealedFormatChoice_(new QRadioButton(SealedText, this)), formatHint_(new QLabel(this)),
      sealedOnlyChoice_(new QCheckBox(SealedOnlyText, this)), codeWarning_(new QLabel(this)),
      tables_(tables), ring_(ring), writing_(writing)
{
    openWindow() = this;
    setObjectName(QStringLiteral("codeWindow"));
    setWindowTitle(QStringLiteral("Код  Umbravue"));
    // exec() deletes the window as it ends, so the window must be created with new and not be
    // touched afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    makeFixedDialog(*this, ClientSize, CodeWindowBackground);

    codeEdit_->setObjectName(QStringLiteral("codeEdit"));
    codeEdit_->setGeometry(CodeEditPlace);
    codeEdit_->setFont(fontInPixels(QStringLiteral("MS Sans Serif"), 16));
    codeEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    codeEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    codeEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the box for the next control, so a tab character cannot be typed into the code.
    codeEdit_->setTabChangesFocus(true);
    codeEdit_->clear();

    // The order of the rows is the order of the buttons from left to right.
    const std::tuple<QPushButton*, const char*, void (CodeWindow::*)()> buttons[] = {
        {helpButton_, "helpButton", &CodeWindow::openHelp},
        {websiteButton_, "websiteButton", &CodeWindow::openWebsite},
        {loadButton_, "loadButton", &CodeWindow::loadCodeFile},
        {saveButton_, "saveButton", &CodeWindow::saveCodeFile},
        {acceptButton_, "acceptButton", &CodeWindow::acceptCode},
    };
    // 5 * 113 + 4 * 6 = 589, which leaves 14 of the 603 pixels, so the row starts at 7. A sixth
    // button needs new numbers here.
    const int rowWidth = 5 * ButtonWidth + 4 * ButtonGap;
    int left = (ClientSize.width() - rowWidth) / 2;
    for (const auto& [button, name, handler] : buttons) {
        button->setObjectName(QLatin1String(name));
        button->setGeometry(left, ButtonTop, ButtonWidth, ButtonHeight);
        button->setCursor(Qt::PointingHandCursor);
        // Push buttons in a QDialog are auto-default otherwise, and Return could press one of
        // them.
        button->setAutoDefault(false);
        connectCommand(button, &QPushButton::clicked, this, handler);
        left += ButtonWidth + ButtonGap;
    }
    buildFormatChoice();
    codeWarning_->setObjectName(QStringLiteral("codeWarning"));
    codeWarning_->setGeometry(FormatHintPlace);
    QPalette yellow = palette();
    yellow.setColor(QPalette::WindowText, Qt::yellow);
    codeWarning_->setPalette(yellow);
    connect(codeEdit_, &QPlainTextEdit::textChanged, this, &CodeWindow::showCodeWarning);
    // The empty box has not emitted textChanged since the connection, so the first state is set by
    // hand; the warning about unlocked memory may show at once.
    showCodeWarning();

    new KeyCapture(this, [this](QKeyEvent& key) { return handleKey(key); });
    centreOnScreen(*this);
    codeEdit_->setFocus();
}

// Fills the controls from the session's present state, so a new window shows what an earlier one
// left.
void CodeWindow::buildFormatChoice()
{
    QPalette white = palette();
    white.setColor(QPalette::WindowText, Qt::white);
    auto* label = new QLabel(FormatLabelText, this);
    label->setObjectName(QStringLiteral("formatLabel"));
    label->setGeometry(FormatLabelPlace);
    formatHint_->setObjectName(QStringLiteral("formatHint"));
    formatHint_->setGeometry(FormatHintPlace);
    const std::tuple<QRadioButton*, const char*, cipher::WritingFormat> choices[] = {
        {compatibleFormatChoice_, "compatibleFormatChoice", cipher::WritingFormat::Compatible},
        {sealedFormatChoice_, "sealedFormatChoice", cipher::WritingFormat::Sealed},
    };
    for (const auto& [choice, name, format] : choices) {
        choice->setObjectName(QLatin1String(name));
        choice->setGeometry(format == cipher::WritingFormat::Sealed ? SealedChoicePlace
                                                                    : CompatibleChoicePlace);
        choice->setChecked(writing_.format == format);
        choice->setCursor(Qt::PointingHandCursor);
        // Listens to clicked, which setChecked does not emit; the call at the end of this function
        // therefore sets the first hint. The two radio buttons exclude each other because they
        // share a parent.
        connect(choice, &QRadioButton::clicked, this,
                [this, format = format] { chooseFormat(format); });
    }
    // Beside the format choice, and like it held for the session only: which photos are read.
    sealedOnlyChoice_->setObjectName(QStringLiteral("sealedOnlyChoice"));
    sealedOnlyChoice_->setGeometry(SealedOnlyChoicePlace);
    sealedOnlyChoice_->setToolTip(SealedOnlyHint);
    sealedOnlyChoice_->setCursor(Qt::PointingHandCursor);
    // Must come before the connection below: toggled also fires on setChecked, and the window
    // would write the mode back merely by opening.
    sealedOnlyChoice_->setChecked(cipher::programReadingMode() == cipher::ReadingMode::SealedOnly);
    connect(sealedOnlyChoice_, &QCheckBox::toggled, this, [](bool sealedOnly) {
        cipher::setProgramReadingMode(sealedOnly ? cipher::ReadingMode::SealedOnly
                                                 : cipher::ReadingMode::BothFormats);
    });
    for (QWidget* text : std::initializer_list<QWidget*>{
             label, compatibleFormatChoice_, sealedFormatChoice_, formatHint_, sealedOnlyChoice_})
        text->setPalette(white);
    chooseFormat(writing_.format);
}

// Writes to the shared session state at once, so closing the window without a code does not undo
// the choice.
void CodeWindow::chooseFormat(cipher::WritingFormat format)
{
    writing_.format = format;
    const QString& hint = format == cipher::WritingFormat::Sealed ? SealedHint : CompatibleHint;
    // The line keeps its place under the choice: a hint too wide for it gets a smaller font.
    formatHint_->setFont(fontFittingWidth(font(), hint, formatHint_->width()));
    formatHint_->setText(hint);
}

// Runs at every change of the text and recomputes everything, so it depends on no earlier state.
void CodeWindow::showCodeWarning()
{
    // Only the count leaves the inner block; the copy of the code is freed before the labels are
    // touched.
    std::size_t characters = 0;
    {
        const cipher::SecretText text = codeText(*codeEdit_);
        characters = cipher::countedCodeCharacters(cipher::view(text));
    }
    QStringList warnings;
    // An empty box is not a short code yet: the warning comes with the first character.
    if (characters > 0 && characters < cipher::ShortCodeCharacters) warnings << ShortCodeWarning;
    if (base::secretMemoryLockRefused()) warnings << UnlockedKeyWarning;
    const QString warning = warnings.join(QLatin1Char(' '));
    // Measured from the dialog's own font, not the label's, so a font shrunk for a long warning
    // does not carry over to a shorter one.
    codeWarning_->setFont(fontFittingWidth(font(), warning, codeWarning_->width()));
    codeWarning_->setText(warning);
    codeWarning_->setVisible(!warning.isEmpty());
    formatHint_->setVisible(warning.isEmpty());
}

CodeWindow::~CodeWindow()
{
    // The comparison keeps an older window from clearing the pointer after a newer one has taken
    // it.
    if (openWindow() == this) openWindow() = nullptr;
}

CodeWindow* CodeWindow::current()
{
    return openWindow().data();
}

void CodeWindow::openHelp()
{
    showHelp(this);
}

void CodeWindow::openWebsite()
{
    const QString site = QStringLiteral(UMBRAVUE_SITE_URL);
    // Without a browser the address is shown, to be copied from the box.
    if (!prompts().openWebPage(site))
        prompts().showMessage(
            this, QStringLiteral("Браузер не открылся. Адрес сайта программы:\n") + site);
}

// A cancelled dialog or an unusable path leaves the box as it was.
void CodeWindow::loadCodeFile()
{
    FocusBackOnExit focusBack;
    OpenFileRequest request;
    request.filter = CodeFileFilter;
    const auto chosen = prompts().openFiles(this, request);
    if (!chosen || chosen->isEmpty()) return;
    const auto path = toFsPath(chosen->constFirst());
    std::error_code error;
    // With the error code, a failed test gives false instead of throwing. Folders, devices and
    // missing files end the command without a message.
    if (!std::filesystem::is_regular_file(path, error)) return;
    // Created after the file dialog, so that one keeps its normal cursor. Locals are destroyed in
    // reverse order: the busy cursor ends before the focus returns.
    BusyCursor busy;
    showCodeText(*codeEdit_, cipher::loadCodeTextFile(path));
}

// Never replaces a file: an existing name is refused both before the write and, through
// TargetExists, during it.
void CodeWindow::saveCodeFile()
{
    FocusBackOnExit focusBack;
    SaveFileRequest request;
    request.filter = SaveFilter;
    request.defaultExtension = QStringLiteral("txt");
    const auto chosen = prompts().saveFile(this, request);
    if (!chosen) return;
    const auto path = toFsPath(*chosen);
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is missing still counts as a
    // taken name.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        prompts().showMessage(this, FileExistsText);
        return;
    }
    try {
        const cipher::SecretText text = codeText(*codeEdit_);
        cipher::saveCodeTextFile(path, cipher::view(text));
    } catch (const base::TargetExists&) {
        // Another program took the name between the test and the write.
        prompts().showMessage(this, FileExistsText);
    }
}

// On failure the window stays open with its text, so the user can correct the code and try again.
void CodeWindow::acceptCode()
{
    bool built = false;
    {
        // The block frees the code's copy and ends the busy cursor before a message box can open.
        const cipher::SecretText text = codeText(*codeEdit_);
        BusyCursor busy;
        built = cipher::enterCode(cipher::view(text), tables_, ring_);
    }
    if (!built) {
        prompts().showMessage(this, NoCodeText);
        return;
    }
    // Set before accept(), so whatever reacts to the accepted signal already sees it.
    codeAccepted_ = true;
    accept();
}

bool CodeWindow::handleKey(QKeyEvent& key)
{
    // F1 accepts the code, whatever control has the focus; it does not open the help.
    if (key.key() != Qt::Key_F1) return false;
    runCommand(this, [this] { acceptCode(); });
    return true;
}

bool askForCode(QWidget* owner, cipher::KeyTables& tables, cipher::SealedKeyRing& ring,
                cipher::SessionWriting& writing)
{
    auto* window = new CodeWindow(owner, tables, ring, writing);
    bool accepted = false;
    // The result is caught by signal because codeAccepted() cannot be asked once exec() has
    // deleted the window. Closing it another way emits no accepted, and the result stays false.
    QObject::connect(window, &QDialog::accepted, [&accepted] { accepted = true; });
    window->exec();  // the window is destroyed when it closes
    return accepted;
}

}  // namespace umbravue::ui
