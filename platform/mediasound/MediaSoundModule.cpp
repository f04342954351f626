// The sound module: Qt Multimedia behind the Sound interface.
#include "platform/SoundModule.h"
#include "platform/mediasound/MediaSound.h"

#include <QObject>

class MediaSoundModule final : public QObject, public SoundModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PIKORA_SOUND_MODULE_IID)
    Q_INTERFACES(SoundModule)
public:
    [[nodiscard]] std::unique_ptr<Sound> createSound() override { return std::make_unique<MediaSound>(); }
};

#include "MediaSoundModule.moc"
