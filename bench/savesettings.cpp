// Time of one SaveSettings, as a mouse release on the clock costs it, on the
// disk of the given folder: bench/savesettings FOLDER [COUNT].
#include "platform/settingsfile/IniSettingsFile.h"
#include "settings/ClockView.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A clock at its designed look; SaveSettings only reads it.
class StillLabel final : public LabelLook {
public:
    QColor backColor() const override { return Qt::black; }
    void setBackColor(const QColor &) override {}
    QColor foreColor() const override { return Qt::magenta; }
    void setForeColor(const QColor &) override {}
    LabelFont labelFont() const override { return {QStringLiteral("ＭＳ ゴシック"), 20, false, true}; }
    void setLabelFont(const LabelFont &) override {}
    void setBackStyle(Qt::BGMode) override {}
    void setBorderStyle(QFrame::Shape) override {}
};

// The getters give fixed values and the setters discard theirs, so each run hands SaveSettings the
// same clock.
class StillClock final : public ClockView {
public:
    Twips leftTwips() const override { return Twips(1500); }
    Twips topTwips() const override { return Twips(3000); }
    // At 96 dpi a pixel is 15 twips: 4125 by 1740 twips make a window of 275 by 116 pixels, placed
    // at 100, 200.
    Twips widthTwips() const override { return Twips(4125); }
    Twips heightTwips() const override { return Twips(1740); }
    void setWidthTwips(Twips) override {}
    void setHeightTwips(Twips) override {}
    QColor backColor() const override { return {0x80, 0xFF, 0x80}; }
    void setBackColor(const QColor &) override {}
    // Both label ids lead to the one m_label, so the two labels are read with identical colours
    // and font.
    LabelLook &label(LabelId) override { return m_label; }
    const LabelLook &label(LabelId) const override { return m_label; }
    bool topmostChecked() const override { return false; }
    void setTopmostChecked(bool) override {}
    void setPicture(const QString &) override {}
    void place(const QRect &, QPoint, bool) override {}

private:
    StillLabel m_label;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The first argument is the program's own name, so fewer than two means that no folder was
    // given.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: savesettings FOLDER [COUNT]\n");
        return 2;
    }
    const int count = args.size() > 2 ? args.at(2).toInt() : 50;
    // The settings file is a path below the given folder, which decides the disk that is measured.
    IniSettingsFile file(QDir(args.at(1)).filePath(QStringLiteral("Pikora/Pikora.ini")));
    Settings::SettingsStore store(file);
    const StillClock clock;

    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The first failed save ends the program with status 1 and prints no times, so a printed
        // result covers successful runs only.
        if (const Outcome saved = SaveSettings(clock, store); !saved) {
            std::fprintf(stderr, "SaveSettings failed: %s\n", qPrintable(saved.reason()));
            return 1;
        }
        // The elapsed time is read before push_back runs, so growth of the vector is not counted.
        // Nanoseconds become milliseconds: 2,500,000 gives 2.5.
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    // Sorting puts the minimum in front and the maximum at the back. For an even count the median
    // is the upper of the two middle values: 50 runs give index 25, the 26th smallest.
    std::sort(ms.begin(), ms.end());
    std::printf("SaveSettings: %d runs, median %.2f ms, min %.2f ms, max %.2f ms\n", count, ms[ms.size() / 2],
                ms.front(), ms.back());
    return 0;
}
