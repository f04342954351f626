/*
 * Reads keys of mixed value types by visiting the variant for its typed pointer. Stored values and
 * defaults both go through asVariant(), so a test can compare the two.
 */
#include "TypedRead.h"

namespace {

template <typename T>
QVariant asVariant(const T &value)
{
    if constexpr (std::is_same_v<T, qint16>)
        return int{value};
    else if constexpr (std::is_same_v<T, Settings::EdgeTwips>)
        return int{value.twips};
    else
        return QVariant::fromValue(value);
}

} // namespace

const Settings::KeyId &keyId(const AnyKey &key)
{
    return std::visit([](const auto *typed) -> const Settings::KeyId & { return *typed; }, key);
}

bool isTextKey(const AnyKey &key)
{
    return std::holds_alternative<const Settings::Key<QString> *>(key);
}

QVariant readTyped(const Settings::SettingsStore &store, const AnyKey &key)
{
    return std::visit([&store](const auto *typed) { return asVariant(store.read(*typed)); }, key);
}

QVariant typedDefault(const AnyKey &key)
{
    return std::visit(
            [](const auto *typed) {
                using T = typename std::remove_cvref_t<decltype(*typed)>::Value;
                // A default text that does not parse as T gives an invalid QVariant, which equals
                // no value readTyped() returns.
                const std::optional<T> value = Settings::Text::to<T>(typed->defaultText.toString());
                return value ? asVariant(*value) : QVariant();
            },
            key);
}
