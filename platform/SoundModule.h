#pragma once

#include "platform/Sound.h"

#include <QtPlugin>

#include <memory>

// The sound player lives in a module of its own, loaded at the first play:
// Qt Multimedia and the libraries it pulls in cost memory and start-up time
// that an alarm-less clock never needs.
class SoundModule {
public:
    virtual ~SoundModule() = default;
    [[nodiscard]] virtual std::unique_ptr<Sound> createSound() = 0;
};

#define PIKORA_SOUND_MODULE_IID "org.pikora.SoundModule/1"
Q_DECLARE_INTERFACE(SoundModule, PIKORA_SOUND_MODULE_IID)

// Plays through the sound module in the program folder, loaded at the first
// play. Without the module the clock stays silent and says so once on stderr.
class LazySound final : public Sound {
public:
    explicit LazySound(QString programFolder);
    ~LazySound() override;

    void play(const QString &path) override;

    // The module's file name in the program folder.
    static constexpr auto kModuleFileName = "pikora-sound.so";

private:
    QString m_programFolder;
    std::unique_ptr<Sound> m_sound;
    bool m_loadTried = false;
};
