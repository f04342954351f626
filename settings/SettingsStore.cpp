#include "settings/SettingsStore.h"

#include "platform/SettingsBackend.h"

#include <utility>
#include <vector>

namespace Settings {

namespace {

// Text and Boolean keys carry no range (both bounds 0).
bool inRange(const Key &key, double value)
{
    if (key.min == 0 && key.max == 0)
        return true;
    return value >= key.min && value <= key.max;
}

template <typename T>
T typedRead(const SettingsStore &store, const Key &key, std::optional<T> (*convert)(const QString &))
{
    if (const std::optional<QString> text = store.stored(key)) {
        if (const std::optional<T> value = convert(*text); value && inRange(key, static_cast<double>(*value)))
            return *value;
    }
    // Every default text converts; the fallback only keeps the type total.
    return convert(key.defaultText.toString()).value_or(T{});
}

} // namespace

SettingsStore::SettingsStore(SettingsBackend &backend) : m_backend(backend) {}

void SettingsStore::setFailureNotifier(FailureNotifier notifier)
{
    m_notifier = std::move(notifier);
}

std::optional<QString> SettingsStore::stored(const Key &key) const
{
    return m_backend.read(key.section.toString(), key.name.toString());
}

QString SettingsStore::readText(const Key &key) const
{
    return readText(key, key.defaultText.toString());
}

QString SettingsStore::readText(const Key &key, const QString &defaultText) const
{
    return stored(key).value_or(defaultText);
}

qint16 SettingsStore::readInt16(const Key &key) const
{
    return typedRead(*this, key, &Text::toInt16);
}

qint32 SettingsStore::readInt32(const Key &key) const
{
    return typedRead(*this, key, &Text::toInt32);
}

double SettingsStore::readFontSize(const Key &key) const
{
    return typedRead(*this, key, &Text::toSingle);
}

bool SettingsStore::readBool(const Key &key) const
{
    return typedRead(*this, key, &Text::toBool);
}

bool SettingsStore::write(const Key &key, const QString &text, Report report)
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
