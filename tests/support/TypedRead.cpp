#include "TypedRead.h"

using Settings::Kind;

QVariant readTyped(const Settings::SettingsStore &store, const Settings::Key &key)
{
    switch (key.kind) {
    case Kind::Int16:
        return int{store.readInt16(key)};
    case Kind::Int32:
        return store.readInt32(key);
    case Kind::FontSize:
        return store.readFontSize(key);
    case Kind::Bool:
        return store.readBool(key);
    case Kind::Text:
        break;
    }
    return store.readText(key);
}
