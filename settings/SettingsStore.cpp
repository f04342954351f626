#include "settings/SettingsStore.h"

#include "platform/SettingsBackend.h"

#include <utility>
#include <vector>

namespace Settings {

SettingsStore::SettingsStore(SettingsBackend &backend) : m_backend(backend) {}

void SettingsStore::setFailureNotifier(FailureNotifier notifier)
{
    m_notifier = std::move(notifier);
}

std::optional<QString> SettingsStore::stored(const KeyId &key) const
{
    return m_backend.read(key.section.toString(), key.name.toString());
}

QString SettingsStore::read(const Key<QString> &key, const QString &defaultText) const
{
    return stored(key).value_or(defaultText);
}

bool SettingsStore::write(const KeyId &key, const QString &text, Report report)
{
    const Change change{&key, text};
    return write({&change, 1}, report);
}

bool SettingsStore::write(std::span<const Change> changes, Report report)
{
    std::vector<SettingsBackend::Value> values;
    values.reserve(changes.size());
    for (const Change &change : changes)
        values.push_back({change.key->section.toString(), change.key->name.toString(), change.text});
    const std::optional<QString> failure = m_backend.commit(values);
    if (!failure)
        return true;
    m_lastFailure = *failure;
    if (report == Report::FirstFailureOfRun && !m_userTold && m_notifier) {
        m_userTold = true;
        m_notifier(*failure);
    }
    return false;
}

bool SettingsStore::deleteEntry()
{
    const std::optional<QString> failure = m_backend.removeAll();
    if (failure)
        m_lastFailure = *failure;
    return !failure;
}

} // namespace Settings
