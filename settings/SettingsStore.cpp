/*
 * Carries keyed reads and writes to the backend, which is held by reference and must outlive the
 * store. Single writes go through the batch write, so both commit and report failures alike.
 */
#include "settings/SettingsStore.h"

#include "platform/ports/SettingsBackend.h"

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

Outcome SettingsStore::write(const KeyId &key, const QString &text, Report report)
{
    // The change only points at the key, which must stay alive until the write returns.
    const Change change{&key, text};
    return write({&change, 1}, report);
}

Outcome SettingsStore::write(std::span<const Change> changes, Report report)
{
    std::vector<SettingsBackend::Value> values;
    values.reserve(changes.size());
    for (const Change &change : changes)
        values.push_back({change.key->section.toString(), change.key->name.toString(), change.text});
    Outcome written = m_backend.commit(values);
    if (!written && report == Report::FirstFailureOfRun)
        tellFailure(written.reason());
    return written;
}

void SettingsStore::tellFailure(const QString &reason)
{
    // Without a notifier the flag stays unset, so a later failure can still be told once one is
    // set.
    if (m_userTold || !m_notifier)
        return;
    // Set before the call, so a failing write made inside the notifier does not call it again.
    m_userTold = true;
    m_notifier(reason);
}

Outcome SettingsStore::deleteEntry()
{
    return m_backend.removeAll();
}

} // namespace Settings
