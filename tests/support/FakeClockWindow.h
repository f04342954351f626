#pragma once

#include "FakeClockView.h"

#include "menu/ClockWindow.h"
#include "menu/FrmMenus.h"
#include "platform/settingsfile/IniSettingsFile.h"
#include "platform/ports/Sound.h"
#include "platform/ports/Volumes.h"
#include "settings/Module1.h"
#include "settings/SettingsStore.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <array>
#include <optional>

// A clock window for the menu's commands: its face is a FakeClockView, its
// window a real widget, and it records every call, in order, as text such as
// "ApplySizePreset(Big)", "setTopmost(true)" or "setLabelBackStyle(Time,0)",
// colours and styles as the settings file stores them.
// Like Form1 it keeps the always-on-top check mark in the menu's Temae item,
// and its SaveSettings() writes the real snapshot.
class FakeClockWindow final : public ClockWindow {
public:
    explicit FakeClockWindow(Settings::SettingsStore &store);

    FakeClockView view;
    QWidget window;
    FrmMenus *menus = nullptr;
    QStringList calls;

    [[nodiscard]] QWidget *widget() override { return &window; }
    void ApplySizePreset(SizePreset preset) override;
    void Command2_Click() override;
    void setTopmost(bool topmost) override;
    bool SaveSettings() override;

    [[nodiscard]] Twips leftTwips() const override { return view.leftTwips(); }
    [[nodiscard]] Twips topTwips() const override { return view.topTwips(); }
    [[nodiscard]] Twips widthTwips() const override { return view.widthTwips(); }
    [[nodiscard]] Twips heightTwips() const override { return view.heightTwips(); }
    void setWidthTwips(Twips width) override;
    void setHeightTwips(Twips height) override;
    [[nodiscard]] QColor backColor() const override { return view.backColor(); }
    void setBackColor(const QColor &color) override;
    [[nodiscard]] LabelLook &label(LabelId id) override;
    [[nodiscard]] const LabelLook &label(LabelId id) const override { return view.label(id); }
    [[nodiscard]] bool topmostChecked() const override;
    void setTopmostChecked(bool checked) override;
    void setPicture(const QString &path) override;
    void place(const QRect &pixels, QPoint shownAt, bool topmost) override;

private:
    // A label of the view whose changes are recorded in calls.
    class RecordingLabel final : public LabelLook {
    public:
        RecordingLabel(FakeClockWindow &window, LabelId id) : m_window(window), m_id(id) {}
        [[nodiscard]] QColor backColor() const override { return m_window.view.label(m_id).backColor(); }
        void setBackColor(const QColor &color) override;
        [[nodiscard]] QColor foreColor() const override { return m_window.view.label(m_id).foreColor(); }
        void setForeColor(const QColor &color) override;
        [[nodiscard]] LabelFont labelFont() const override { return m_window.view.label(m_id).labelFont(); }
        void setLabelFont(const LabelFont &font) override;
        void setBackStyle(Qt::BGMode style) override;
        void setBorderStyle(QFrame::Shape style) override;

    private:
        FakeClockWindow &m_window;
        const LabelId m_id;
    };

    Settings::SettingsStore &m_store;
    std::array<RecordingLabel, 2> m_labels{RecordingLabel(*this, LabelId::Time), RecordingLabel(*this, LabelId::Weekday)};
};

class NoSound final : public Sound {
public:
    void play(const QString & /*path*/) override {}
    void play(const QString & /*path*/, Unheard /*unheard*/) override {}
};

class RootVolume final : public Volumes {
public:
    [[nodiscard]] QStringList roots() const override { return {QStringLiteral("/")}; }
    [[nodiscard]] bool isReady(const QString & /*root*/) const override { return true; }
};

// An INI settings file that records every write and delete, in order, as
// "write section/key=text" (one per value of a change) and "removeAll".
class RecordingSettingsFile final : public SettingsBackend {
public:
    explicit RecordingSettingsFile(const QString &path) : m_file(path) {}

    QStringList operations;
    int commits = 0; // changes made, each of one or more values

    [[nodiscard]] const QString &path() const { return m_file.path(); }
    [[nodiscard]] std::optional<QString> read(const QString &section, const QString &key) const override;
    [[nodiscard]] Outcome commit(std::span<const Value> values) override;
    [[nodiscard]] Outcome removeAll() override;

private:
    IniSettingsFile m_file;
};

// The menu of a FakeClockWindow over a settings file in a temporary folder,
// which is also the program folder unless another one is given.
struct MenuFixture {
    MenuFixture() : MenuFixture(QString()) {}
    // An empty programFolder means the temporary folder.
    explicit MenuFixture(const QString &programFolder);

    QTemporaryDir dir;
    RecordingSettingsFile file{dir.filePath(QStringLiteral("Pikora.ini"))};
    Settings::SettingsStore store{file};
    Module1 module;
    NoSound sound;
    RootVolume volumes;
    FakeClockWindow form{store};
    FrmMenus menus;

    // The menu item (or submenu entry) of that name, or null.
    [[nodiscard]] QAction *item(const QString &name) const;
    // Chooses the item as the popup menu would; false when there is none.
    bool trigger(const QString &name) const;
    // Every stored key as "section/key" with its text.
    [[nodiscard]] QMap<QString, QString> stored() const;
};
