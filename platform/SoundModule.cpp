/*
 * Loads the sound plugin at the first play and keeps the player it creates for later ones.
 */
#include "platform/SoundModule.h"

#include <QDir>
#include <QPluginLoader>
#include <QtGlobal>

LazySound::LazySound(QString programFolder) : m_programFolder(std::move(programFolder)) {}

LazySound::~LazySound() = default;

void LazySound::play(const QString &path)
{
    if (!m_loadTried) {
        // Set before loading, so a failed load is neither retried nor reported again. The loader's
        // destructor does not unload the module, so m_sound outlives it.
        m_loadTried = true;
        QPluginLoader loader(QDir(m_programFolder).filePath(QString::fromLatin1(kModuleFileName)));
        if (auto *module = qobject_cast<SoundModule *>(loader.instance()))
            m_sound = module->createSound();
        else
            qWarning("pikora: no sound: %s", qPrintable(loader.errorString()));
    }
    if (m_sound)
        m_sound->play(path);
}
