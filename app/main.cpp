#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/Startup.h"
#include "platform/CloseRequests.h"
#include "platform/Desktop.h"
#include "platform/HelperSound.h"
#include "platform/MediaHelper.h"
#include "platform/Memory.h"
#include "platform/MessageBox.h"
#include "platform/MountedVolumes.h"
#include "platform/Pointer.h"
#include "platform/SettingsBackend.h"
#include "platform/SingleInstance.h"
#include "platform/SystemClock.h"
#include "platform/XdgPaths.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    if (const auto request = CommandLine::parse(argc, argv); request.action != CommandLine::Action::StartClock)
        return CommandLine::execute(request);
    Startup::preferXcbOnWayland(argc, argv);
    XdgPaths::dropRelative();
    Memory::shareOneHeap();
    const Startup::LeanQt leanQt;
    QApplication app(argc, argv);
    leanQt.restore();
    Startup::configure(app);

    SystemClock clock;
    CursorPointer pointer;
    const QString mediaHelper = MediaHelper::executablePath(Desktop::programFolder());
    HelperSound sound(mediaHelper);
    MountedVolumes volumes;
    IniSettingsFile settingsFile(IniSettingsFile::defaultPath());
    settingsFile.removeLeftovers();
    Settings::SettingsStore store(settingsFile);
    SingleInstance instance;
    Module1 module;

    Form1 form(Form1::Services{clock, pointer, sound, volumes, store, instance, module,
                                 Desktop::programFolder(), mediaHelper});
    store.setFailureNotifier([&form](const QString &reason) {
        // Told after the handler that failed has finished.
        QTimer::singleShot(0, &form, [&form, reason] {
            MessageBox::show(&form, u"設定を保存できませんでした。\n%1"_s.arg(reason), QMessageBox::Warning,
                             u"ピコラ"_s);
        });
    });
    if (!form.Form_Load())
        return 0;
    // A close request ends the program at once, also while
    // a box or dialog is open.
    const CloseRequests closeRequests(&form, [] { QCoreApplication::exit(0); });
    return QApplication::exec();
}
