#pragma once
// A folder of photos made on the spot, the plain viewer's list over them, and the scripted
// prompts, for the tool window tests.
#include "browse/PhotoList.h"
#include "imaging/FilePaths.h"
#include "ui/services/Keyboard.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/WindowRuns.h"
#include "ui/tools/ToolWindow.h"
#include "ui/widgets/PanelButton.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace tool_test {

// A photo of the given size: the left half in `color`, the right half white, with a
// pattern so the JPEG quality shows in the file size.
inline QImage photo(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           x < width / 2 ? color.rgb()
                                         : qRgb(255, (x * 31 + y * 17) % 256, (x * y) % 256));
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct Decoded {
    QImage image;
    QByteArray format;
};

inline Decoded decode(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    Decoded decoded;
    decoded.format = reader.format();
    decoded.image = reader.read();
    return decoded;
}

struct ToolFixture : ::testing::Test {
    QTemporaryDir dir;
    umbravue::browse::PhotoList list;
    umbravue::ui::ScriptedPrompts script;
    umbravue::ui::ScopedPrompts installed{script};

    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes the file (making its folder) and appends it to the list.
    void add(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        list.append(umbravue::toFsPath(path(name)).native());
    }
    void addPhoto(const QString& name, QSize size = {64, 48}, QColor color = Qt::red)
    {
        const QString format = QFileInfo(name).suffix().toLower();
        const char* qtFormat = format == "jpg" || format == "jpeg"   ? "jpeg"
                               : format == "tif" || format == "tiff" ? "tiff"
                               : format == "bmp"                     ? "bmp"
                               : format == "ico"                     ? "ico"
                               : format == "webp"                    ? "webp"
                                                                     : "png";
        add(name, encoded(photo(size.width(), size.height(), color), qtFormat));
    }
    static void click(umbravue::ui::ToolWindow& window, const char* name)
    {
        auto* button = window.findChild<umbravue::ui::PanelButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // "Выполнить", and for an all-photos run the wait until it has ended.
    static void runTool(umbravue::ui::ToolWindow& window)
    {
        click(window, "runButton");
        ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
    }
    static bool doneShown(umbravue::ui::ToolWindow& window)
    {
        return window.findChild<QLabel*>("doneLabel")->isVisible();
    }
    QStringList entries(const QString& folder) const
    {
        return QDir(path(folder)).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
};

}  // namespace tool_test
