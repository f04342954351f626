#include "app/Startup.h"

#include "platform/toolkit/ToolkitSettings.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace Startup {

namespace {

constexpr int kPoolThreadExpiryMs = 2000;

void installTranslations(QApplication &app)
{
    // The whole interface is Japanese, whatever the locale: Qt's own dialogs too.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    if (translator->load(u"qtbase_ja"_s, folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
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

QtEnvironmentPresets::QtEnvironmentPresets()
{
    for (const char *name : {"QT_NO_GLIB", "QT_XCB_NO_MITSHM"}) {
        if (!qEnvironmentVariableIsSet(name)) {
            qputenv(name, "1");
            m_set.append(name);
        }
    }
}

void QtEnvironmentPresets::restore() const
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
    // them, not 30 s later. One thread is enough for a clock's few windows:
    // each thread leaves a stack in glibc's cache and blocks of its event
    // loop (a GLib context) spread over the heap, whose pages then stay.
    QThreadPool::globalInstance()->setExpiryTimeout(kPoolThreadExpiryMs);
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    installTranslations(app);
    installFontSubstitutions();
}

} // namespace Startup
