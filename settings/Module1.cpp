#include "settings/Module1.h"

#include "settings/ClockView.h"
#include "settings/ScreenFit.h"
#include "settings/SettingsStore.h"
#include "settings/Twips.h"

#include <QRect>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Settings::Key;
using Settings::KeyId;
using Settings::SettingsStore;
namespace Keys = Settings::Keys;
namespace Text = Settings::Text;

const LabelLook &timeLabel(const ClockView &clock)
{
    return clock.label(LabelId::Time);
}

const LabelLook &weekdayLabel(const ClockView &clock)
{
    return clock.label(LabelId::Weekday);
}

// One key of the snapshot and how its text is taken from the clock, at the
// moment of its write.
struct SnapshotWrite {
    const KeyId &key;
    QString (*text)(const ClockView &);
};

constexpr std::array<SnapshotWrite, 18> kSnapshotWrites{{
        {Keys::Left, [](const ClockView &c) { return Text::fromSingle(c.leftTwips().count()); }},
        {Keys::Top, [](const ClockView &c) { return Text::fromSingle(c.topTwips().count()); }},
        {Keys::Height, [](const ClockView &c) { return Text::fromSingle(c.heightTwips().count()); }},
        {Keys::Width, [](const ClockView &c) { return Text::fromSingle(c.widthTwips().count()); }},
        {Keys::Temae, [](const ClockView &c) { return Text::fromBool(c.topmostChecked()); }},
        {Keys::FormBackColor, [](const ClockView &c) { return Text::fromColor(c.backColor()); }},
        {Keys::Label1BackColor, [](const ClockView &c) { return Text::fromColor(timeLabel(c).backColor()); }},
        {Keys::Label1ForeColor, [](const ClockView &c) { return Text::fromColor(timeLabel(c).foreColor()); }},
        {Keys::TFontBold, [](const ClockView &c) { return Text::fromBool(timeLabel(c).labelFont().bold); }},
        {Keys::TFontItalic, [](const ClockView &c) { return Text::fromBool(timeLabel(c).labelFont().italic); }},
        {Keys::TFontSize, [](const ClockView &c) { return Text::fromFontSize(timeLabel(c).labelFont().size); }},
        {Keys::TFontName, [](const ClockView &c) { return timeLabel(c).labelFont().name; }},
        {Keys::Label2BackColor, [](const ClockView &c) { return Text::fromColor(weekdayLabel(c).backColor()); }},
        {Keys::Label2ForeColor, [](const ClockView &c) { return Text::fromColor(weekdayLabel(c).foreColor()); }},
        {Keys::YFontBold, [](const ClockView &c) { return Text::fromBool(weekdayLabel(c).labelFont().bold); }},
        {Keys::YFontItalic, [](const ClockView &c) { return Text::fromBool(weekdayLabel(c).labelFont().italic); }},
        {Keys::YFontSize, [](const ClockView &c) { return Text::fromFontSize(weekdayLabel(c).labelFont().size); }},
        {Keys::YFontName, [](const ClockView &c) { return weekdayLabel(c).labelFont().name; }},
}};

struct LabelKeys {
    const Key<QColor> &backColor;
    const Key<QColor> &foreColor;
    const Key<bool> &bold;
    const Key<bool> &italic;
    const Key<Settings::FontPoints> &size;
    const Key<QString> &name;
};

// The colours and the font of one label, read in the order of their keys.
void applyLabelLook(ClockView &clock, const SettingsStore &store, LabelId label, const LabelKeys &keys)
{
    LabelLook &look = clock.label(label);
    look.setBackColor(store.read(keys.backColor));
    look.setForeColor(store.read(keys.foreColor));
    LabelFont font;
    font.bold = store.read(keys.bold);
    font.italic = store.read(keys.italic);
    font.size = store.read(keys.size);
    font.name = store.read(keys.name);
    look.setLabelFont(font);
}

// A stored edge beyond the desktop's far edge puts the window's far edge
// there, at the window's current (designed) size. An edge exactly at the far
// edge, and anything smaller, stays.
qint32 keptOnDesktop(qint32 start, qint64 farEdgePixels, Twips currentSize)
{
    const Twips farEdge = Twips::fromPixels(farEdgePixels);
    if (farEdge.count() >= start)
        return start;
    return static_cast<qint32>(std::lround((farEdge - currentSize).count()));
}

// A size larger than the desktop cannot be shown: the key's default.
qint32 withinDesktop(qint32 twips, int desktopPixels, const Key<qint32> &key)
{
    if (desktopPixels <= 0 || twips <= Twips::fromPixels(desktopPixels).count())
        return twips;
    return Settings::defaultValue(key);
}

} // namespace

Outcome SaveSettings(const ClockView &clock, SettingsStore &store)
{
    // Each value is read at its turn; the eighteen reach the disk as one change.
    std::vector<SettingsStore::Change> changes;
    changes.reserve(kSnapshotWrites.size());
    for (const SnapshotWrite &write : kSnapshotWrites)
        changes.push_back({&write.key, write.text(clock)});
    return store.write(changes);
}

void LoadSettings(ClockView &clock, const ScreenLayout &screens, SettingsStore &store, Module1 &module,
                  const QString &programFolder)
{
    // A value that does not convert or cannot be applied takes its key's
    // default, so every step runs and the window always gets a real size.
    module.AlarmTime = store.read(Keys::AlarmTime);
    module.AlarmFile = store.read(Keys::AlarmFileName);
    module.AlarmSwitch = store.read(Keys::AlarmSwitch);

    clock.setBackColor(store.read(Keys::FormBackColor));
    applyLabelLook(clock, store, LabelId::Time,
                   {Keys::Label1BackColor, Keys::Label1ForeColor, Keys::TFontBold, Keys::TFontItalic,
                    Keys::TFontSize, Keys::TFontName});
    applyLabelLook(clock, store, LabelId::Weekday,
                   {Keys::Label2BackColor, Keys::Label2ForeColor, Keys::YFontBold, Keys::YFontItalic,
                    Keys::YFontSize, Keys::YFontName});

    module.StartLeft = store.read(Keys::Left).twips;
    module.StartTop = store.read(Keys::Top).twips;

    clock.label(LabelId::Time).setBackStyle(store.read(Keys::Label1BackStyle));
    clock.label(LabelId::Time).setBorderStyle(store.read(Keys::Label1BorderStyle));
    clock.label(LabelId::Weekday).setBackStyle(store.read(Keys::Label2BackStyle));
    clock.label(LabelId::Weekday).setBorderStyle(store.read(Keys::Label2BorderStyle));

    // Before the stored size is applied: the comparison uses the designed size.
    const QRect &desktop = screens.desktop;
    module.StartLeft = keptOnDesktop(module.StartLeft, qint64{desktop.x()} + desktop.width(), clock.widthTwips());
    module.StartTop = keptOnDesktop(module.StartTop, qint64{desktop.y()} + desktop.height(), clock.heightTwips());

    module.StartHeight = withinDesktop(store.read(Keys::Height), desktop.height(), Keys::Height);
    module.StartWidth = withinDesktop(store.read(Keys::Width), desktop.width(), Keys::Width);
    clock.setWidthTwips(Twips(module.StartWidth));
    clock.setHeightTwips(Twips(module.StartHeight));

    clock.setTopmostChecked(store.read(Keys::Temae));
    module.StartTopmost = clock.topmostChecked();

    module.PicturePath = store.read(Keys::Pic, Settings::startupPictureDefault(programFolder));
    // A picture that cannot be loaded leaves the window without one, silently;
    // PicturePath keeps the path all the same.
    clock.setPicture(module.PicturePath);

    const auto px = [](qint32 twips) { return Twips(twips).toPixelsTruncated(); };
    const QRect pixels(px(module.StartLeft), px(module.StartTop), px(module.StartWidth), px(module.StartHeight));
    clock.place(pixels, fittedOnScreens(pixels, screens.screens), module.StartTopmost);
    clock.setTopmostChecked(module.StartTopmost);
}
