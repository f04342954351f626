#pragma once

#include <QString>

class Sound;
class Volumes;
struct Module1;
namespace Settings {
class SettingsStore;
}

// What the menu's commands and the dialogs they open work with.
struct MenuServices {
    Module1 &module;
    Settings::SettingsStore &store;
    Sound &sound;
    Volumes &volumes;
    QString programFolder;
};
