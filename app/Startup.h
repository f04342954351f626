#pragma once

#include <QByteArrayList>

class QApplication;

// Process set-up that must happen around the creation of the application.
namespace Startup {

// Two of Qt's environment variables, preset for the clock's start. An idle
// clock wakes up once a second. Qt's own event loop serves it with fewer
// wake-ups than GLib's, which nothing in the clock needs (QT_NO_GLIB); and the
// few hundred pixels of a tick go through the X socket more cheaply than
// through shared memory, which costs a round trip per frame, and XWayland
// leaves windows drawn through shared-memory images black (QT_XCB_NO_MITSHM).
// Each is chosen unless the user set Qt's variable. Qt reads them while the
// QApplication is made; restore() then removes what was set, so that programs
// started from the clock see the user's environment.
class QtEnvironmentPresets {
public:
    QtEnvironmentPresets();
    void restore() const;

private:
    QByteArrayList m_set;
};

// Names, translations, fonts and Qt's own settings; call right after the QApplication exists
// and before any setting is touched.
void configure(QApplication &app);

} // namespace Startup
