#include "app/Startup.h"

#include "platform/desktop/ToolkitSettings.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QTranslator>

#include <cstring>

using namespace Qt::StringLiterals;

namespace Startup {

namespace {

constexpr int kPoolThreadExpiryMs = 2000;

bool platformChosen(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            return true;
    }
    return false;
}

void installTranslations(QApplication &app)
{
    // The whole interface is Japanese, whatever the locale: Qt's own dialogs too.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : {u"qtbase_ja"_s, u"qtmultimedia_ja"_s}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(name, folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

void installFontSubstitutions()
{
    // The designed fonts are not on Linux desktops: render them with a
    // Japanese gothic font, monospaced for the fixed-pitch one.
    QFont::insertSubstitutions(u"ＭＳ ゴシック"_s,
                               {u"IPAGothic"_s, u"Noto Sans Mono CJK JP"_s, u"VL Gothic"_s, u"Takao Gothic"_s});
    QFont::insertSubstitutions(u"ＭＳ Ｐゴシック"_s,
                               {u"IPAPGothic"_s, u"Noto Sans CJK JP"_s, u"VL PGothic"_s, u"TakaoPGothic"_s});
}

} // namespace

void preferXcbOnWayland(int argc, char **argv)
{
    const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland"_s ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (wayland && !platformChosen(argc, argv))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

LeanQt::LeanQt()
{
    for (const char *name : {"QT_NO_GLIB", "QT_XCB_NO_MITSHM"}) {
        if (!qEnvironmentVariableIsSet(name)) {
            qputenv(name, "1");
            m_set.append(name);
        }
    }
}

void LeanQt::restore() const
{
    for (const QByteArray &name : m_set)
        qunsetenv(name.constData());
}

void configure(QApplication &app)
{
    QCoreApplication::setOrganizationName(u"Pikora"_s);
    QCoreApplication::setApplicationName(u"Pikora"_s);
    QGuiApplication::setDesktopFileName(u"pikora"_s);
    // The clock keeps running while no window of it is visible.
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    ToolkitSettings::keepForTheRun();
    // Qt's raster engine fills tall gradients (a scroll bar's, say) on the
    // global thread pool. Its threads end soon after the window that needed
    // them, not 30 s later.
    QThreadPool::globalInstance()->setExpiryTimeout(kPoolThreadExpiryMs);
    installTranslations(app);
    installFontSubstitutions();
}

} // namespace Startup
