/*
 * Logs calls as text and passes most of them on to a FakeClockView, so a test can check both their
 * order and the resulting state. Label changes go through RecordingLabel, which appends to the
 * window's own list, so window and label calls share one order. The topmost check is kept in the
 * menu's action instead of the view. RecordingSettingsFile logs writes in the same way before
 * handing them to the real file, and MenuFixture ties the window to its menus.
 */
#include "FakeClockWindow.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

QString nameOf(LabelId label)
{
    return label == LabelId::Time ? u"Time"_s : u"Weekday"_s;
}

// All three texts go into one arg() call, so a value that itself contains %1 is not substituted
// again. A label entry reads like setLabelBackStyle(Time,value).
QString call(const QString &name, LabelId label, const QString &value)
{
    return u"%1(%2,%3)"_s.arg(name, nameOf(label), value);
}

QString boolText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

} // namespace

FakeClockWindow::FakeClockWindow(Settings::SettingsStore &store) : m_store(store) {}

void FakeClockWindow::ApplySizePreset(SizePreset preset)
{
    calls.append(preset == SizePreset::Big ? u"ApplySizePreset(Big)"_s : u"ApplySizePreset(Small)"_s);
}

void FakeClockWindow::Command2_Click()
{
    calls.append(u"Command2_Click"_s);
}

void FakeClockWindow::setTopmost(bool topmost)
{
    calls.append(u"setTopmost(%1)"_s.arg(boolText(topmost)));
}

bool FakeClockWindow::SaveSettings()
{
    calls.append(u"SaveSettings"_s);
    // The leading :: selects the free function; without it the name would find this member.
    // Logging comes first, so calls the function makes on this window follow it in the list.
    return ::SaveSettings(*this, m_store).ok();
}

void FakeClockWindow::setWidthTwips(Twips width)
{
    calls.append(u"setWidthTwips(%1)"_s.arg(width.count()));
    view.setWidthTwips(width);
}

void FakeClockWindow::setHeightTwips(Twips height)
{
    calls.append(u"setHeightTwips(%1)"_s.arg(height.count()));
    view.setHeightTwips(height);
}

void FakeClockWindow::setBackColor(const QColor &color)
{
    calls.append(u"setBackColor(%1)"_s.arg(Settings::Text::fromColor(color)));
    view.setBackColor(color);
}

LabelLook &FakeClockWindow::label(LabelId id)
{
    return m_labels.at(id == LabelId::Time ? 0 : 1);
}

void FakeClockWindow::RecordingLabel::setBackColor(const QColor &color)
{
    m_window.calls.append(call(u"setLabelBackColor"_s, m_id, Settings::Text::fromColor(color)));
    m_window.view.label(m_id).setBackColor(color);
}

void FakeClockWindow::RecordingLabel::setForeColor(const QColor &color)
{
    m_window.calls.append(call(u"setLabelForeColor"_s, m_id, Settings::Text::fromColor(color)));
    m_window.view.label(m_id).setForeColor(color);
}

void FakeClockWindow::RecordingLabel::setLabelFont(const LabelFont &font)
{
    // The entry names only the label; the font itself has to be checked in the view.
    m_window.calls.append(u"setLabelFont(%1)"_s.arg(nameOf(m_id)));
    m_window.view.label(m_id).setLabelFont(font);
}

void FakeClockWindow::RecordingLabel::setBackStyle(Qt::BGMode style)
{
    m_window.calls.append(call(u"setLabelBackStyle"_s, m_id, Settings::Text::fromBackStyle(style)));
    m_window.view.label(m_id).setBackStyle(style);
}

void FakeClockWindow::RecordingLabel::setBorderStyle(QFrame::Shape style)
{
    m_window.calls.append(call(u"setLabelBorderStyle"_s, m_id, Settings::Text::fromBorderStyle(style)));
    m_window.view.label(m_id).setBorderStyle(style);
}

bool FakeClockWindow::topmostChecked() const
{
    return menus && menus->Temae()->isChecked();
}

void FakeClockWindow::setTopmostChecked(bool checked)
{
    calls.append(u"setTopmostChecked(%1)"_s.arg(boolText(checked)));
    // Without menus the call is still logged, but topmostChecked() stays false.
    if (menus)
        menus->Temae()->setChecked(checked);
}

void FakeClockWindow::setPicture(const QString &path)
{
    calls.append(u"setPicture(%1)"_s.arg(path));
    view.setPicture(path);
}

void FakeClockWindow::place(const QRect &pixels, QPoint shownAt, bool topmost)
{
    // Logged without arguments; the view's placements and shownAt hold them.
    calls.append(u"place"_s);
    view.place(pixels, shownAt, topmost);
}

std::optional<QString> RecordingSettingsFile::read(const QString &section, const QString &key) const
{
    return m_file.read(section, key);
}

Outcome RecordingSettingsFile::commit(std::span<const Value> values)
{
    // Three values in one commit add one to commits and three lines to operations. Both are
    // recorded before the file answers, so a failed commit shows up too.
    ++commits;
    for (const Value &value : values)
        operations.append(u"write %1/%2=%3"_s.arg(value.section, value.key, value.text));
    return m_file.commit(values);
}

Outcome RecordingSettingsFile::removeAll()
{
    operations.append(u"removeAll"_s);
    return m_file.removeAll();
}

// An empty programFolder selects the temporary folder. dir.path() is called here, so dir must be
// declared before menus.
MenuFixture::MenuFixture(const QString &programFolder)
    : menus(form, MenuServices{module, store, sound, volumes, programFolder.isEmpty() ? dir.path() : programFolder})
{
    // The menus are built from form, so form can get its pointer only afterwards.
    form.menus = &menus;
}

QAction *MenuFixture::item(const QString &name) const
{
    return menus.popupMenu()->findChild<QAction *>(name);
}

bool MenuFixture::trigger(const QString &name) const
{
    QAction *action = item(name);
    if (action)
        action->trigger();
    // True means the item was found, not that triggering it had an effect.
    return action != nullptr;
}

QMap<QString, QString> MenuFixture::stored() const
{
    // Reads the file itself, bypassing the store and the operations log; keys in a section come
    // back as section/name.
    QSettings ini(file.path(), QSettings::IniFormat);
    QMap<QString, QString> values;
    for (const QString &key : ini.allKeys())
        values.insert(key, ini.value(key).toString());
    return values;
}
