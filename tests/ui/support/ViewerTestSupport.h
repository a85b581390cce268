#pragma once
// Photos and codes for the viewer window tests: small JPEG photos made on the spot, their
// encrypted forms under a test code, and a way to answer a modal window from inside its loop.
#include "cipher/CodeEntry.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoFile.h"
#include "imaging/FilePaths.h"
#include "ui/dialogs/CodeWindow.h"
#include "ui/widgets/PanelButton.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

namespace viewer_test {

// What the main window's status adds after the name of a photo of the older format.
inline const QString OlderFormatMark = QStringLiteral(" (старый формат, подлинность не проверена)");

// A photo of one colour, in the format Qt writes under that name.
inline QByteArray photoBytes(int width, int height, QColor color, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray jpegBytes(int width, int height, QColor color = Qt::darkCyan)
{
    return photoBytes(width, height, color, "JPG");
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

inline void writeJpeg(const QString& path, int width, int height)
{
    writeFile(path, jpegBytes(width, height));
}

// Encrypts a fresh JPEG of the given size into `path` under `keys`.
inline void writeEncrypted(const QString& path, int width, int height,
                           const umbravue::cipher::KeyTables& keys)
{
    const QString plain = path + ".source.jpg";
    writeJpeg(plain, width, height);
    umbravue::cipher::encryptPhotoFile(keys, umbravue::toFsPath(plain), umbravue::toFsPath(path),
                                       ".jpg");
    QFile::remove(plain);
}

// Seals a fresh JPEG of the given size into `path` with the program's key ring, at costs
// that keep the key derivation cheap (they are stored in the file's header).
inline void writeSealed(const QString& path, int width, int height)
{
    const QString plain = path + ".source.jpg";
    writeJpeg(plain, width, height);
    umbravue::cipher::sealPhotoFile(
        *umbravue::cipher::programSealedKeyRing().writingKeys(umbravue::cipher::SealedParams{1, 8}),
        umbravue::toFsPath(plain), umbravue::toFsPath(path),
        umbravue::toFsPath(path).stem().string() + ".jpg");
    QFile::remove(plain);
}

// Seals a fresh photo under `code` with a salt of its own, so the program's ring has no keys
// for it yet.
inline void writeSealedWithNewSalt(const QString& path, std::u16string_view code)
{
    umbravue::cipher::SealedKeyRing writer;
    ASSERT_TRUE(writer.setCode(code));
    const QString plain = path + ".source.jpg";
    writeJpeg(plain, 40, 30);
    umbravue::cipher::sealPhotoFile(*writer.writingKeys(umbravue::cipher::SealedParams{1, 8}),
                                    umbravue::toFsPath(plain), umbravue::toFsPath(path),
                                    umbravue::toFsPath(path).stem().string() + ".jpg");
    QFile::remove(plain);
}

// Sets the program's key tables for a test and puts the earlier ones back afterwards.
class ProgramCode {
public:
    explicit ProgramCode(std::u16string_view code) : saved_(umbravue::cipher::programKeyTables())
    {
        if (code.empty())
            umbravue::cipher::programKeyTables() = umbravue::cipher::KeyTables();
        else
            EXPECT_TRUE(umbravue::cipher::enterCode(code, umbravue::cipher::programKeyTables(),
                                                    umbravue::cipher::programSealedKeyRing()));
    }
    ~ProgramCode()
    {
        umbravue::cipher::programKeyTables() = saved_;
        umbravue::cipher::programSealedKeyRing().clear();
    }

private:
    umbravue::cipher::KeyTables saved_;
};

// Runs `act` on the modal window that the next command opens, from inside its loop.
inline void whenModalShows(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal window is shown";
            return;
        }
        act(modal);
    });
}

// Gives `code` in the code window that the next command opens, and accepts it.
inline void whenCodeWindowShowsEnter(const QString& code)
{
    whenModalShows([code](QWidget* modal) {
        auto* codeWindow = qobject_cast<umbravue::ui::CodeWindow*>(modal);
        ASSERT_NE(codeWindow, nullptr);
        codeWindow->findChild<QPlainTextEdit*>("codeEdit")->setPlainText(code);
        codeWindow->findChild<QPushButton*>("acceptButton")->click();
    });
}

// One button of a viewer's bar as the user first sees it.
struct BarButton {
    const char* name;
    const char* caption;
    const char* hint;
    int x;
    bool enabled;
};

inline void expectBar(const QWidget& window, std::initializer_list<BarButton> bar)
{
    for (const BarButton& expected : bar) {
        SCOPED_TRACE(expected.name);
        const auto* panel = window.findChild<umbravue::ui::PanelButton*>(expected.name);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->caption(), QString::fromUtf8(expected.caption));
        EXPECT_EQ(panel->hint(), QString::fromUtf8(expected.hint));
        EXPECT_EQ(panel->x(), expected.x);
        EXPECT_EQ(panel->isEnabled(), expected.enabled);
    }
}

}  // namespace viewer_test
