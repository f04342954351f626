// Drives the settings file from a test: settings_writer PATH [SECTION KEY TEXT]...
// removes what killed writers left, then, given values, writes them as one
// change. "commit" on stderr marks the start of the change; the exit status
// is 0 on success and 1 with the reason on stderr on failure.
#include "platform/settingsfile/IniSettingsFile.h"

#include <QString>

#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc < 2 || (argc - 2) % 3 != 0) {
        std::fputs("usage: settings_writer PATH [SECTION KEY TEXT]...\n", stderr);
        return 2;
    }
    IniSettingsFile file(QString::fromLocal8Bit(argv[1]));
    file.removeLeftovers();
    if (argc == 2)
        return 0;

    std::vector<SettingsBackend::Value> values;
    for (int i = 2; i + 2 < argc; i += 3)
        values.push_back({QString::fromUtf8(argv[i]), QString::fromUtf8(argv[i + 1]), QString::fromUtf8(argv[i + 2])});
    std::fputs("commit\n", stderr);
    // On this thread, so that a system call of the change is this process's own.
    if (const Outcome committed = IniSettingsFile::commitAt(file.path(), values); !committed) {
        std::fprintf(stderr, "%s\n", committed.reason().toUtf8().constData());
        return 1;
    }
    return 0;
}
