/*
 * Checks which route a wallpaper takes on each desktop and what is reported when it fails. Most
 * tests hand setDesktopWallpaper a FakeDesktop, which answers from its fields and writes down the
 * changes asked of it, so whole call lists can be compared as text. The last three fixture tests
 * use systemDesktopCalls() and steer it through environment variables, which belong to the whole
 * process. GIO also keeps its first choices for the life of the process, so the order of those
 * tests matters, and one of them starts this program again as a child. The final test checks the
 * quoting of text for scripts.
 */
#include "ui/desktop/DesktopWallpaper.h"
#include "ui/desktop/DesktopLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>

namespace umbravue::ui {
namespace {

// A desktop that records what it is asked and answers as configured.
class FakeDesktop final : public DesktopCalls {
public:
    // Left as they are, these fields describe a desktop with no name, no settings and no feh, so a
    // test sets just what its case needs.
    QStringList desktops;
    std::set<QString> keys;  // "schema key" pairs that exist
    QStringList xfconfProperties;
    bool hasFeh = false;
    // Makes a change fail after it has been recorded, so a test can see that it was tried.
    bool refuse = false;
    // Holds attempted changes only. Questions, such as hasGSetting or the xfconf listing, leave no
    // entry.
    QStringList calls;

    QStringList currentDesktops() override { return desktops; }
    bool hasGSetting(const QString& schema, const QString& key) override
    {
        return keys.count(schema + " " + key) > 0;
    }
    bool setGSetting(const QString& schema, const QString& key, const QString& value) override
    {
        calls << QStringList{"gsettings", schema, key, value}.join(' ');
        return !refuse;
    }
    bool evaluatePlasmaScript(const QString& script) override
    {
        calls << "plasma " + script;
        return !refuse;
    }
    std::optional<QString> runProgram(const QString& program, const QStringList& arguments) override
    {
        // The order of these checks matters. A missing feh gives nullopt and no record, as nothing
        // ran. The listing is a question, so it is answered even when refuse is set. Any other
        // program is recorded before refuse decides, and the empty QString at the end still means
        // success, because the optional holds a value.
        if (program == "feh" && !hasFeh) return std::nullopt;
        if (program == "xfconf-query" && arguments.contains("-l"))
            return xfconfProperties.join('\n');
        calls << program + " " + arguments.join(' ');
        if (refuse) return std::nullopt;
        return QString();
    }
};

class DesktopWallpaper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The space in the name shows whether a route gets a URI, where it becomes %20, or the
        // plain path. The content is no real picture, so the expected Set does not rest on
        // decoding it.
        photo = dir.filePath("sea view.png");
        QFile file(photo);
        // A fatal failure in SetUp keeps the test body from running without its photo.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png bytes");
    }
    QTemporaryDir dir;
    QString photo;
    QString uri() const { return QUrl::fromLocalFile(photo).toString(QUrl::FullyEncoded); }
};

TEST_F(DesktopWallpaper, HandsThePhotoToEachKindOfDesktop)
{
    const QString gnome = "org.gnome.desktop.background";
    struct Case {
        const char* what;
        QStringList desktops;
        std::set<QString> keys;
        QStringList expectedCalls;
    };
    // The keys that exist decide what is written: without picture-uri-dark there is one call
    // instead of two. Comparing the whole list also fixes the order and rules out extra calls.
    const Case cases[] = {
        {"GNOME sets the light and the dark picture",
         {"ubuntu", "gnome"},
         {gnome + " picture-uri", gnome + " picture-uri-dark"},
         {"gsettings " + gnome + " picture-uri " + uri(),
          "gsettings " + gnome + " picture-uri-dark " + uri()}},
        {"an older GNOME has no dark picture",
         {"gnome"},
         {gnome + " picture-uri"},
         {"gsettings " + gnome + " picture-uri " + uri()}},
        {"Cinnamon",
         {"x-cinnamon", "cinnamon"},
         {"org.cinnamon.desktop.background picture-uri"},
         {"gsettings org.cinnamon.desktop.background picture-uri " + uri()}},
        {"MATE takes a plain path",
         {"mate"},
         {"org.mate.background picture-filename"},
         {"gsettings org.mate.background picture-filename " + photo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake for each case, since calls would otherwise carry over from the one before.
        FakeDesktop desktop;
        desktop.desktops = c.desktops;
        desktop.keys = c.keys;
        EXPECT_EQ(setDesktopWallpaper(photo, desktop), WallpaperOutcome::Set);
        EXPECT_EQ(desktop.calls, c.expectedCalls);
    }
}

TEST_F(DesktopWallpaper, PlasmaGetsThePathAsAStringLiteral)
{
    FakeDesktop desktop;
    desktop.desktops = {"kde"};
    EXPECT_EQ(setDesktopWallpaper(photo, desktop), WallpaperOutcome::Set);
    ASSERT_EQ(desktop.calls.size(), 1);
    // Only this statement of the script is fixed, so the rest may change. The quotes around the
    // URI belong to the literal.
    EXPECT_TRUE(desktop.calls[0].contains("d.writeConfig(\"Image\", \"" + uri() + "\");"))
        << desktop.calls[0].toStdString();
}

TEST_F(DesktopWallpaper, XfceSetsEveryMonitorsImage)
{
    FakeDesktop desktop;
    desktop.desktops = {"xfce"};
    // The image-style entry must be left alone: just the two last-image properties are set, in
    // listing order, whatever the monitor is called.
    desktop.xfconfProperties = {"/backdrop/screen0/monitor0/workspace0/last-image",
                                "/backdrop/screen0/monitor0/workspace0/image-style",
                                "/backdrop/screen0/monitorHDMI-1/workspace0/last-image"};
    EXPECT_EQ(setDesktopWallpaper(photo, desktop), WallpaperOutcome::Set);
    EXPECT_EQ(desktop.calls,
              (QStringList{"xfconf-query -c xfce4-desktop -p "
                           "/backdrop/screen0/monitor0/workspace0/last-image -s " +
                               photo,
                           "xfconf-query -c xfce4-desktop -p "
                           "/backdrop/screen0/monitorHDMI-1/workspace0/last-image -s " +
                               photo}));
}

TEST_F(DesktopWallpaper, OtherDesktopsUseFehOrSaySo)
{
    FakeDesktop withFeh;
    withFeh.desktops = {"i3"};
    withFeh.hasFeh = true;
    EXPECT_EQ(setDesktopWallpaper(photo, withFeh), WallpaperOutcome::Set);
    EXPECT_EQ(withFeh.calls, QStringList{"feh --bg-fill " + photo});

    // With no known desktop and no feh nothing could be tried, which is Unsupported. Refused is
    // for a desktop that was recognised but did not take the photo.
    FakeDesktop bare;
    EXPECT_EQ(setDesktopWallpaper(photo, bare), WallpaperOutcome::Unsupported);
    EXPECT_FALSE(wallpaperMessage(WallpaperOutcome::Unsupported).isEmpty());
}

TEST_F(DesktopWallpaper, MissingPhotoOrRefusingDesktopIsReported)
{
    FakeDesktop desktop;
    desktop.desktops = {"gnome"};
    // The missing file is reported although this desktop would refuse as well, so the file counts
    // first.
    EXPECT_EQ(setDesktopWallpaper(dir.filePath("gone.png"), desktop), WallpaperOutcome::NoFile);
    EXPECT_EQ(wallpaperMessage(WallpaperOutcome::NoFile), QString("Нет файла."));
    EXPECT_EQ(setDesktopWallpaper(photo, desktop), WallpaperOutcome::Refused);  // no schema
    desktop.desktops = {"kde"};
    desktop.refuse = true;
    EXPECT_EQ(setDesktopWallpaper(photo, desktop), WallpaperOutcome::Refused);
    // The calls add up over all three requests. A single entry shows that the first two ended
    // before any change was tried, and that the Plasma script was sent even though it was refused.
    EXPECT_TRUE(desktop.calls.size() == 1);
}

// Qt takes a plain function as its message handler, which cannot capture a test's variables, so
// the traces are collected in a global.
QStringList desktopTraces;

// While installed, this drops messages of other categories instead of passing them on.
void recordDesktopTrace(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (QLatin1String(context.category) == QLatin1String("umbravue.desktop")) desktopTraces << text;
}

// The real desktop on a machine with no route for a wallpaper: a trace only when asked for,
// and never with the photo's path in it.
TEST_F(DesktopWallpaper, RefusalLeavesATraceWithoutThePathWhenAsked)
{
    // Both variables are saved because qputenv changes them for the whole process, including the
    // tests that follow.
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("XDG_CURRENT_DESKTOP", "nosuchdesktop");
    qputenv("PATH", QFile::encodeName(dir.path()));  // no feh there
    const QtMessageHandler previous = qInstallMessageHandler(recordDesktopTrace);

    desktopTraces.clear();
    // The first request runs under the default rules and must log nothing. The second repeats it
    // with the info level switched on, so any difference in the traces comes from the rule alone.
    EXPECT_EQ(setDesktopWallpaper(photo, systemDesktopCalls()), WallpaperOutcome::Unsupported);
    EXPECT_TRUE(desktopTraces.isEmpty()) << desktopTraces.join('\n').toStdString();

    QLoggingCategory::setFilterRules(QStringLiteral("umbravue.desktop.info=true"));
    EXPECT_EQ(setDesktopWallpaper(photo, systemDesktopCalls()), WallpaperOutcome::Unsupported);
    QLoggingCategory::setFilterRules(QString());

    // The handler and the variables are put back before the traces are checked. The checks above
    // are EXPECTs, which do not leave the test, so these lines are reached even when one fails.
    qInstallMessageHandler(previous);
    qputenv("PATH", savedPath);
    qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
    const QString traces = desktopTraces.join('\n');
    EXPECT_TRUE(traces.contains("is not on PATH")) << traces.toStdString();
    EXPECT_TRUE(traces.contains("no wallpaper route")) << traces.toStdString();
    EXPECT_FALSE(traces.contains("sea view")) << traces.toStdString();
}

// The schema of GNOME's wallpaper, compiled into `folder`.
void compileWallpaperSchema(const QString& folder)
{
    // ASSERT needs a function that returns void, and it leaves only this helper: the calling test
    // goes on with the failure recorded.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile schema(folder + "/org.gnome.desktop.background.gschema.xml");
    ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
    schema.write(R"(<schemalist>
  <schema id="org.gnome.desktop.background" path="/org/gnome/desktop/background/">
    <key name="picture-uri" type="s"><default>''</default></key>
    <key name="picture-uri-dark" type="s"><default>''</default></key>
  </schema>
</schemalist>
)");
    // Closing writes out the buffered text, which the compiler in the next line reads from the
    // disk.
    schema.close();
    ASSERT_EQ(QProcess::execute("glib-compile-schemas", {folder}), 0);
}

// On GNOME the system's desktop calls reach GSettings through a module loaded on first use:
// it is found from the build tree and sets both keys. The schema is compiled here and GIO keeps
// the settings in memory, so the user's own desktop is never touched. GIO reads its schema
// folders once per process, so this runs before anything else of the process asks GSettings.
TEST_F(DesktopWallpaper, GnomeTakesThePhotoThroughTheGSettingsModule)
{
    const QString schemas = dir.filePath("schemas");
    compileWallpaperSchema(schemas);
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    // These have to be in place before the first request, because GIO reads them when it is first
    // used.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(schemas));
    qputenv("GSETTINGS_BACKEND", "memory");

    DesktopCalls& desktop = systemDesktopCalls();
    EXPECT_EQ(setDesktopWallpaper(photo, desktop), WallpaperOutcome::Set);
    // GSettings itself ends the process when asked for an unknown schema or key, so both calls
    // have to look it up first and answer false.
    EXPECT_FALSE(desktop.hasGSetting("org.gnome.desktop.background", "no-such-key"));
    EXPECT_FALSE(desktop.setGSetting("org.umbravue.no.such.schema", "picture-uri", uri()));
    qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
}

// Without a session bus the desktop's settings store (dconf) keeps nothing, though GSettings
// says yes: the wallpaper is not reported as set. GIO picks its settings store once per
// process, so this test runs in a process of its own: this test program, started again for
// this test alone with the environment it needs.
TEST_F(DesktopWallpaper, WithoutASessionBusTheDesktopsSettingsStoreIsNoRoute)
{
    // Set only in the child, which does the real check and returns. Without this return it would
    // start another child in turn.
    if (qEnvironmentVariableIsSet("UMBRAVUE_WALLPAPER_WITHOUT_BUS")) {
        EXPECT_NE(setDesktopWallpaper(photo, systemDesktopCalls()), WallpaperOutcome::Set);
        return;
    }
    // The module sits one folder below /usr/lib, under a name that depends on the machine's
    // architecture, so each folder there is tried. Without dconf the child could not show how it
    // behaves.
    bool hasStore = false;  // dconf's GIO module
    for (const QString& lib : QDir("/usr/lib").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        hasStore =
            hasStore || QFile::exists("/usr/lib/" + lib + "/gio/modules/libdconfsettings.so");
    if (!hasStore) GTEST_SKIP() << "dconf's GIO module is not installed";
    const QString schemas = dir.filePath("schemas");
    compileWallpaperSchema(schemas);
    // A copy of this process's environment: the entries added below reach the child alone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("UMBRAVUE_WALLPAPER_WITHOUT_BUS", "1");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");  // as the program sets it
    environment.insert("XDG_CURRENT_DESKTOP", "GNOME");
    environment.insert("GSETTINGS_SCHEMA_DIR", schemas);
    environment.insert("GSETTINGS_BACKEND", "dconf");
    QProcess child;
    child.setProcessEnvironment(environment);
    // Puts the child's test report and its error output into one stream, which is shown if it
    // fails.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter spells out this test's name, so both must be renamed together. With no matching
    // test the child would by default run nothing and still exit with 0.
    child.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=DesktopWallpaper.WithoutASessionBusTheDesktopsSettingsStoreIsNoRoute"});
    // The exit code means something only once the child has finished, so a child still running
    // after 60 seconds ends the test here.
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

TEST(JavaScriptStringLiteral, HoldsAnyTextExactly)
{
    const struct {
        QString text, literal;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b", "\"a\\\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nbreak", "\"line\\u000abreak\""},
        {QString::fromUtf16(u"sep\u2028x"), "\"sep\\u2028x\""},
        {"\");evil();(\"", "\"\\\");evil();(\\\"\""},
        {"Фото", "\"Фото\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(javaScriptStringLiteral(c.text), c.literal) << c.text.toStdString();
}

}  // namespace
}  // namespace umbravue::ui
