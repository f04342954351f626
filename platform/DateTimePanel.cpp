#include "platform/DateTimePanel.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

namespace DateTimePanel {

namespace {

struct Tool {
    QString program;
    QStringList arguments;
};

// GNOME, KDE Plasma 6 and 5, then the tool of MATE and Xfce setups.
std::array<Tool, 4> tools()
{
    return {{
        {u"gnome-control-center"_s, {u"datetime"_s}},
        {u"systemsettings"_s, {u"kcm_clock"_s}},
        {u"kcmshell5"_s, {u"kcm_clock"_s}},
        {u"time-admin"_s, {}},
    }};
}

} // namespace

bool open(QString *error)
{
    const std::array<Tool, 4> candidates = tools();
    for (const Tool &tool : candidates) {
        const QString path = QStandardPaths::findExecutable(tool.program);
        if (path.isEmpty())
            continue;
        // An argument list, never a shell: nothing in it is interpreted.
        if (QProcess::startDetached(path, tool.arguments))
            return true;
        if (error)
            *error = u"日付と時刻の設定ツール %1 を起動できませんでした。"_s.arg(path);
        return false;
    }
    if (error) {
        QStringList names;
        for (const Tool &tool : candidates)
            names.append(tool.program);
        *error = u"日付と時刻の設定ツールが見つかりません。\n次のいずれかをインストールしてください: %1"_s.arg(
            names.join(u", "_s));
    }
    return false;
}

} // namespace DateTimePanel
