/*
 * Runs a command-line request and ends, or starts the clock: it chooses the display platform,
 * loads the settings, makes the QApplication, builds the services and then the form over them, and
 * enters the event loop. Whether the settings file answered in time is kept in one flag, which
 * later decides the folders given to the instance lock and whether a warning box is queued.
 */
#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/Startup.h"
#include "platform/windowmanager/CloseRequests.h"
#include "platform/storage/ProgramFolder.h"
#include "platform/toolkit/DisplayPlatform.h"
#include "platform/media/HelperSound.h"
#include "platform/files/MediaHelper.h"
#include "platform/memory/Memory.h"
#include "platform/ui/DesktopNotice.h"
#include "platform/ui/MessageBox.h"
#include "platform/volumes/MountedVolumes.h"
#include "platform/ports/Pointer.h"
#include "platform/settingsfile/IniSettingsFile.h"
#include "platform/instance/SingleInstance.h"
#include "platform/time/SystemClock.h"
#include "platform/storage/XdgPaths.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // A request other than starting the clock is carried out here, before a display platform is
    // chosen or a QApplication exists, and its result is the exit status.
    if (const auto request = CommandLine::parse(argc, argv); request.action != CommandLine::Action::StartClock)
        return CommandLine::execute(request);
    const DisplayPlatform::Choice platform = DisplayPlatform::choose(argc, argv);
    if (platform.failure) {
        std::fprintf(stderr, "%s\n", platform.failure->c_str());
        return 1;
    }
    XdgPaths::dropRelative();
    Memory::useOneHeapForAllThreads();
    const std::optional<QString> settingsPath = IniSettingsFile::defaultPath();
    if (!settingsPath) {
        std::fprintf(stderr, "pikora: HOME is not set (or not an absolute path) and the user database gives no "
                             "home folder: the settings are neither read nor saved\n");
    }
    IniSettingsFile settingsFile(settingsPath);
    // A home on a file system that does not answer never holds the window
    // up: neither this read nor, past it, the toolkit's own look there.
    const bool settingsRead = settingsPath && settingsFile.load();
    // settingsRead is false without a path too, so the path is tested as well: otherwise a missing
    // home would be told as a timeout, and the empty optional dereferenced below.
    if (settingsPath && !settingsRead) {
        XdgPaths::leaveConfigHome();
        std::fprintf(stderr, "pikora: the settings file %s did not answer within 2 s: starting with the defaults, "
                             "and nothing is saved over it in this run\n",
                     qPrintable(*settingsPath));
    }
    const Startup::QtEnvironmentPresets qtPresets;
    // Held in an optional so that reset() can end it right after the QApplication is made, while
    // platform lives on for restoreEnvironment().
    std::optional<DisplayPlatform::StartFailureHandler> startFailures(platform);
    QApplication app(argc, argv);
    startFailures.reset();
    qtPresets.restore();
    platform.restoreEnvironment();
    DisplayPlatform::tellLimits();
    Startup::configure(app);

    SystemClock clock;
    CursorPointer pointer;
    const QString mediaHelper = MediaHelper::executablePath(ProgramFolder::executables());
    HelperSound sound(mediaHelper, ProgramFolder::path());
    MountedVolumes volumes;
    Settings::SettingsStore store(settingsFile);
    // Past a home that does not answer, the lock never waits on it either.
    SingleInstance instance(settingsRead ? SingleInstance::ownFolders() : QStringList());
    Module1 module;

    // Made after the services it is given, so it is destroyed before them.
    Form1 form(MenuServices{module, store, sound, volumes, ProgramFolder::path()}, clock, pointer, instance,
               mediaHelper);
    // The reason is copied, since the box opens on a later turn of the event loop. The form is the
    // timer's context: if it is destroyed first, the call is dropped.
    store.setFailureNotifier([&form](const QString &reason) {
        // Told after the handler that failed has finished.
        QTimer::singleShot(0, &form, [&form, reason] {
            MessageBox::show(&form, u"設定を保存できませんでした。\n%1"_s.arg(reason), QMessageBox::Warning,
                             u"ピコラ"_s);
        });
    });
    QObject::connect(&form.face(), &ClockFace::alarmUnheard, &form,
                     [&form](const QString &time, const QString &reason) {
                         DesktopNotice::show(&form, u"アラーム %1 を鳴らせませんでした"_s.arg(time), reason);
                     });
    // Set after the store's own notifier, so a late failure passed to the store finds that one in
    // place.
    settingsFile.setLateFailureNotifier([&store](const QString &reason) { store.tellFailure(reason); });
    // False ends the program before the event loop starts, with status 0: to the caller this is no
    // error.
    if (!form.Form_Load())
        return 0;
    if (settingsPath && !settingsRead) {
        QTimer::singleShot(0, &form, [&form, path = *settingsPath] {
            MessageBox::show(&form,
                             u"設定ファイル「%1」を読み込めません（応答がありません）。\n"
                             u"既定の設定で表示しています。この間の変更は保存されません。"_s.arg(path),
                             QMessageBox::Warning, u"ピコラ"_s);
        });
    }
    // A close request ends the program at once, also while
    // a box or dialog is open.
    const CloseRequests closeRequests(&form, [] { QCoreApplication::exit(0); });
    return QApplication::exec();
}
