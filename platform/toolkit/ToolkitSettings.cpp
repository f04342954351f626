#include "platform/toolkit/ToolkitSettings.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace ToolkitSettings {

void keepForTheRun()
{
    // Qt's dialogs keep their state in a "QtProject" file of the user's
    // native-format settings; the colour dialog writes its custom colours
    // there when a dialog goes. No folder can lie under /dev/null, so those
    // writes fail quietly, for root too, and reads find nothing. The clock's
    // own settings file is opened by its path and is not affected.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, u"/dev/null"_s);
}

} // namespace ToolkitSettings
