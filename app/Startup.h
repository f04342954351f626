#pragma once

class QApplication;

// Process set-up that must happen around the creation of the application.
namespace Startup {

// On a Wayland session no client may place its window or keep it on top, so
// the clock runs through XWayland unless the user chose a platform. Call
// before the QApplication exists.
void preferXcbOnWayland(int argc, char **argv);

// XWayland leaves windows drawn through X shared-memory images black, so
// the clock draws without them, unless the user set Qt's own choice. Call
// before the QApplication exists.
void drawWithoutSharedMemory();

// Names, translations, fonts and Qt's own settings; call right after the QApplication exists
// and before any setting is touched.
void configure(QApplication &app);

} // namespace Startup
