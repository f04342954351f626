#pragma once

#include "settings/Twips.h"

#include <QComboBox>
#include <QListWidget>
#include <QObject>
#include <QString>
#include <QStringList>

class FolderScan;
class VolumeReadyCheck;
class Volumes;

// The linked drive, folder and file lists that both settings dialogs use to
// pick one file. The lists are children of the dialog, placed in its client
// area, and start at the start folder and its drive.
class ChooserPanel final : public QObject {
    Q_OBJECT
public:
    // pattern: ";"-separated wildcards, letter case ignored ("*.bmp;*.jpg").
    // startFolder: where the folder list opens, and the folder a choice of
    // its drive goes back to (the program folder).
    ChooserPanel(QWidget *dialog, Volumes &volumes, const QString &pattern, Twips file1Height,
                 QString startFolder);

    ChooserPanel(const ChooserPanel &) = delete;
    ChooserPanel &operator=(const ChooserPanel &) = delete;

    // The user picked another drive: once the drive has answered, the folder
    // list moves to it, or a message says that it is not ready and every list
    // stays as it is. Meanwhile the drive list shows the choice and the other
    // lists stay; a new choice overtakes one that has not answered.
    void Drive1_Change();
    // The folder list's folder changed: the file list follows it.
    void Dir1_Change();

    // Moves the folder list to the chosen drive (its root, or the start
    // folder when that lies on it) once the drive has answered; nothing
    // changes, and nothing is said, when it is not ready.
    void openCurrentDrive();

    // The folder list's folder: "/" at the root, no trailing "/" elsewhere.
    [[nodiscard]] const QString &Dir1Path() const { return m_path; }
    // Opens a folder in the folder list, which raises Dir1_Change.
    void setDir1Path(const QString &path);

    // The folder list's folder and the selected file's name, with exactly one
    // "/" between them. Empty when no file is selected. Paths here are
    // FileName's: a name that is not UTF-8 keeps its bytes, and the lists
    // show it with U+FFFD for each byte that cannot be shown.
    [[nodiscard]] QString SelectedFilePath() const;
    [[nodiscard]] static QString joinPath(const QString &folder, const QString &name);
    // True when the settings file can hold path so that it reads back as the
    // same file; else says so in a message box over dialog. The file holds
    // text, so a name that is not UTF-8 cannot be stored.
    [[nodiscard]] static bool isStorable(QWidget *dialog, const QString &path);

    // The mounted volumes.
    QComboBox *const Drive1;
    // The folder's ancestors from the root down, each one step further in,
    // then its subfolders; a flat list, so that screen readers meet no
    // column header. Items hold their path and depth (kPathRole, kDepthRole).
    QListWidget *const Dir1;
    // The files of Dir1's folder that match the pattern. Items hold their
    // name (kNameRole).
    QListWidget *const File1;

    static constexpr int kPathRole = Qt::UserRole;
    static constexpr int kDepthRole = Qt::UserRole + 1;
    static constexpr int kNameRole = Qt::UserRole;

signals:
    // The user selected a file in the file list.
    void fileClicked();
    // The file list shows the files of its folder (test hook).
    void filesListed();

private:
    void fillDrives();
    void checkCurrentDrive(bool tellNotReady);
    void driveAnswered(const QString &root, bool ready);
    [[nodiscard]] QString driveOf(const QString &path) const;
    void showAncestors();
    void showSubfolders(const QString &folder, const QStringList &names);
    void showFiles(const QStringList &names);

    QWidget *const m_dialog;
    Volumes &m_volumes;
    const QString m_startFolder;
    FolderScan *const m_folderScan;
    FolderScan *const m_fileScan;
    VolumeReadyCheck *const m_driveCheck;
    bool m_tellNotReady = false; // of the latest drive check
    QString m_path;
    int m_depth = 0; // of m_path's item in Dir1
};
