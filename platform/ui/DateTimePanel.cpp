#include "platform/ui/DateTimePanel.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace DateTimePanel {

namespace {

struct Tool {
    QString program;
    QStringList arguments;
};

// The date and time tools of each desktop, as XDG_CURRENT_DESKTOP names it.
struct DesktopTools {
    QStringView desktop;
    std::vector<Tool> tools;
};

const std::vector<DesktopTools> &desktopTools()
{
    static const std::vector<DesktopTools> table{
        {u"GNOME", {{u"gnome-control-center"_s, {u"datetime"_s}}}},
        // Plasma 6, then Plasma 5.
        {u"KDE", {{u"systemsettings"_s, {u"kcm_clock"_s}}, {u"kcmshell5"_s, {u"kcm_clock"_s}}}},
        {u"LXQt", {{u"lxqt-admin-time"_s, {}}}},
        // Xfce and MATE have none of their own; their setups use this one.
        {u"XFCE", {{u"time-admin"_s, {}}}},
        {u"MATE", {{u"time-admin"_s, {}}}},
    };
    return table;
}

bool listed(const std::vector<Tool> &tools, const QString &program)
{
    return std::any_of(tools.cbegin(), tools.cend(), [&program](const Tool &t) { return t.program == program; });
}

// The running desktop's tools first, then every other one; fitting gets the
// names of the first ones (of all, on a desktop we do not know).
std::vector<Tool> candidates(const QString &currentDesktop, QStringList &fitting)
{
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    const auto running = [&names](const DesktopTools &entry) {
        return std::any_of(names.cbegin(), names.cend(), [&entry](const QString &name) {
            return name.compare(entry.desktop, Qt::CaseInsensitive) == 0;
        });
    };
    std::vector<Tool> tools;
    for (const bool ownDesktop : {true, false}) {
        for (const DesktopTools &entry : desktopTools()) {
            if (running(entry) != ownDesktop)
                continue;
            for (const Tool &tool : entry.tools) {
                if (!listed(tools, tool.program))
                    tools.push_back(tool);
            }
        }
        if (ownDesktop && !tools.empty()) {
            for (const Tool &tool : tools)
                fitting.append(tool.program);
        }
    }
    if (fitting.isEmpty()) {
        for (const Tool &tool : tools)
            fitting.append(tool.program);
    }
    return tools;
}

} // namespace

Outcome open()
{
    QStringList fitting;
    const std::vector<Tool> tools = candidates(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), fitting);
    for (const Tool &tool : tools) {
        const QString path = QStandardPaths::findExecutable(tool.program);
        if (path.isEmpty())
            continue;
        // An argument list, never a shell: nothing in it is interpreted.
        if (QProcess::startDetached(path, tool.arguments))
            return {};
        return Failure{u"日付と時刻の設定ツール %1 を起動できませんでした。"_s.arg(path)};
    }
    return Failure{u"日付と時刻の設定ツールが見つかりません。\n"
                   u"このデスクトップでは次のツールが使えます: %1\n"
                   u"端末からは timedatectl で設定できます (例: timedatectl set-time \"2026-12-24 07:30:00\")。"_s
                           .arg(fitting.join(u", "_s))};
}

} // namespace DateTimePanel
