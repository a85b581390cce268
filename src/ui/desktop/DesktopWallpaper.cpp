/*
 * Picks a wallpaper route from the current desktop's names, tries it and reports the outcome.
 * setDesktopWallpaper checks the file first, then looks for a row of the GSettings table, KDE and
 * Xfce, in that order. The first match decides: if its route fails, no other is tried. feh is the
 * fallback when no name matches. The routes reach the system through the DesktopCalls they are
 * handed.
 */
#include "ui/desktop/DesktopWallpaper.h"

#include "ui/desktop/DesktopLog.h"

#include <QFileInfo>
#include <QUrl>

namespace umbravue::ui {

namespace {

struct GSettingsWallpaper {
    const char* desktop;  // a name of XDG_CURRENT_DESKTOP
    const char* schema;
    const char* key;
    const char* darkKey;  // the key for the dark style; nullptr where there is none
    bool takesUri;        // a file URI, else a plain path
};

// Rows are tried from the top, and a session may carry several names: "budgie" together with
// "gnome" takes the gnome row, which holds the same settings.
constexpr GSettingsWallpaper GSettingsDesktops[] = {
    {"gnome", "org.gnome.desktop.background", "picture-uri", "picture-uri-dark", true},
    {"unity", "org.gnome.desktop.background", "picture-uri", "picture-uri-dark", true},
    {"budgie", "org.gnome.desktop.background", "picture-uri", "picture-uri-dark", true},
    {"cinnamon", "org.cinnamon.desktop.background", "picture-uri", nullptr, true},
    {"mate", "org.mate.background", "picture-filename", nullptr, false},
};

const QString XfceChannel = QStringLiteral("xfce4-desktop");

// A dark key that is not installed is passed over, but one that refuses the value makes the result
// false, although the light key has already changed.
bool setThroughGSettings(const GSettingsWallpaper& row, const QString& path, DesktopCalls& desktop)
{
    const QString schema = QString::fromLatin1(row.schema);
    const QString key = QString::fromLatin1(row.key);
    if (!desktop.hasGSetting(schema, key)) return false;
    const QString value =
        row.takesUri ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) : path;
    bool set = desktop.setGSetting(schema, key, value);
    const QString darkKey = row.darkKey ? QString::fromLatin1(row.darkKey) : QString();
    if (set && !darkKey.isEmpty() && desktop.hasGSetting(schema, darkKey))
        set = desktop.setGSetting(schema, darkKey, value);
    return set;
}

bool setThroughPlasma(const QString& path, DesktopCalls& desktop)
{
    const QString image =
        javaScriptStringLiteral(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    // A single arg() call does not scan the text it inserts, so a %20 in the URI survives; a
    // second call would take it for a place marker.
    const QString script =
        QStringLiteral(
            "var all = desktops();\n"
            "for (var i = 0; i < all.length; i++) {\n"
            "    var d = all[i];\n"
            "    d.wallpaperPlugin = \"org.kde.image\";\n"
            "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
            "    d.writeConfig(\"Image\", %1);\n"
            "}\n")
            .arg(image);
    return desktop.evaluatePlasmaScript(script);
}

// Every monitor and workspace of Xfce keeps its own image.
bool setThroughXfconf(const QString& path, DesktopCalls& desktop)
{
    const std::optional<QString> listing =
        desktop.runProgram(QStringLiteral("xfconf-query"), {"-c", XfceChannel, "-l"});
    if (!listing) return false;
    // Stays false when the listing has no last-image property, which counts as a refusal. A failed
    // write also ends in false, with earlier properties already changed.
    bool any = false;
    for (const QString& property : listing->split(u'\n', Qt::SkipEmptyParts)) {
        if (!property.endsWith(QLatin1String("/last-image"))) continue;
        if (!desktop.runProgram(QStringLiteral("xfconf-query"),
                                {"-c", XfceChannel, "-p", property.trimmed(), "-s", path}))
            return false;
        any = true;
    }
    return any;
}

}  // namespace

QString javaScriptStringLiteral(const QString& text)
{
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\')
            literal += u'\\', literal += c;
        else if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == 0x7f)
            literal += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            literal += c;
    }
    return literal + u'"';
}

WallpaperOutcome setDesktopWallpaper(const QString& path, DesktopCalls& desktop)
{
    const QFileInfo file(path);
    if (!file.isFile()) return WallpaperOutcome::NoFile;
    // Other processes need not share this program's working folder, so they get an absolute path.
    const QString absolute = file.absoluteFilePath();
    const QStringList desktops = desktop.currentDesktops();
    for (const GSettingsWallpaper& row : GSettingsDesktops)
        if (desktops.contains(QLatin1String(row.desktop)))
            return setThroughGSettings(row, absolute, desktop) ? WallpaperOutcome::Set
                                                               : WallpaperOutcome::Refused;
    if (desktops.contains(QLatin1String("kde")))
        return setThroughPlasma(absolute, desktop) ? WallpaperOutcome::Set
                                                   : WallpaperOutcome::Refused;
    if (desktops.contains(QLatin1String("xfce")))
        return setThroughXfconf(absolute, desktop) ? WallpaperOutcome::Set
                                                   : WallpaperOutcome::Refused;
    // Success is that a value came back, even an empty string. A missing or failing feh gives
    // Unsupported, not Refused.
    if (desktop.runProgram(QStringLiteral("feh"), {"--bg-fill", absolute}))
        return WallpaperOutcome::Set;
    qCInfo(desktopLog) << "no wallpaper route for the desktops" << desktops;
    return WallpaperOutcome::Unsupported;
}

QString wallpaperMessage(WallpaperOutcome outcome)
{
    switch (outcome) {
    case WallpaperOutcome::Set:
        return {};
    case WallpaperOutcome::NoFile:
        return QStringLiteral("Нет файла.");
    case WallpaperOutcome::Unsupported:
        return QStringLiteral("Обои не установлены: этот рабочий стол не позволяет их сменить.");
    case WallpaperOutcome::Refused:
        return QStringLiteral("Обои не установлены: рабочий стол отказал.");
    }
    return {};
}

}  // namespace umbravue::ui
