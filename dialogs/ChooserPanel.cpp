/*
 * Links a drive, a folder and a file list for a dialog. A chosen drive is first checked by
 * m_driveCheck, and driveAnswered() then opens a folder on it through setDir1Path(), as activating
 * a folder does directly. That sets m_path, shows its ancestors at once and starts two scans,
 * whose answers fill in the subfolders and the files. Items carry their real path or name as data
 * beside the text shown, and paths are built from that data.
 */
#include "dialogs/ChooserPanel.h"

#include "dialogs/FolderScan.h"
#include "platform/files/FileName.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/MessageBox.h"
#include "platform/volumes/VolumeReadyCheck.h"
#include "platform/ports/Volumes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMetaObject>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWidget>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kRoot = u"/";

// A class of its own, so that screen readers hear it named "ドライブ" and
// not by the drive it shows.
class DriveBox final : public QComboBox {
    Q_OBJECT
public:
    explicit DriveBox(QWidget *parent) : QComboBox(parent) { Accessibility::setNamedComboBox(this); }
};

// "*.wav; *.mid" gives "*.wav" and "*.mid". Blank parts drop out, so a pattern of nothing but
// separators gives an empty list.
QStringList patternList(const QString &pattern)
{
    QStringList patterns;
    for (const QString &part : pattern.split(u';', Qt::SkipEmptyParts)) {
        if (const QString trimmed = part.trimmed(); !trimmed.isEmpty())
            patterns << trimmed;
    }
    return patterns;
}

// "/", "/a", "/a/b" for "/a/b".
QStringList ancestry(const QString &path)
{
    // The root comes first whatever the path holds, so the chain is never empty: last() has an
    // element and showAncestors() a row to select.
    QStringList chain{kRoot.toString()};
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts))
        chain << ChooserPanel::joinPath(chain.last(), part);
    return chain;
}

QString leafName(const QString &path)
{
    // The part after the last slash of "/" would be empty, so the root serves as its own name.
    return path == kRoot ? path : path.section(u'/', -1);
}

bool isOnDrive(const QString &path, const QString &root)
{
    // The added slash keeps a root "/mnt/a" from claiming "/mnt/ab". "/" already ends in one, and
    // "//" would match no cleaned path.
    return path == root || path.startsWith(root == kRoot ? root : root + u'/');
}

QListWidgetItem *folderItem(const QString &path, int depth, const QIcon &icon)
{
    auto *item = new QListWidgetItem(icon, FileName::shown(leafName(path)));
    // The full path is what an activated item hands to setDir1Path(); the depth is what Indented
    // reads.
    item->setData(ChooserPanel::kPathRole, path);
    item->setData(ChooserPanel::kDepthRole, depth);
    return item;
}

// Draws each folder of the list one step further in per depth.
class Indented final : public QStyledItemDelegate {
public:
    Indented(int step, QObject *parent) : QStyledItemDelegate(parent), m_step(step) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        // Only the left edge moves. With a step of 10 pixels, a folder at depth 3 starts 30 pixels
        // further in and its row still ends at the same right edge.
        indented.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    [[nodiscard]] int indent(const QModelIndex &index) const
    {
        return m_step * index.data(ChooserPanel::kDepthRole).toInt();
    }

    int m_step;
};

void setUpFolderList(QListWidget *list)
{
    list->setObjectName(u"Dir1"_s);
    list->setAccessibleName(u"フォルダー"_s);
    list->setGeometry(TwipsRect(240, 240, 2775, 2820).toPixelsRounded());
    list->setUniformItemSizes(true);
    // A view does not take ownership of its delegate, so the list is made its parent as well.
    list->setItemDelegate(new Indented(Twips(150).toPixelsRounded(), list));
}

void setUpDriveList(QComboBox *list)
{
    list->setObjectName(u"Drive1"_s);
    list->setAccessibleName(u"ドライブ"_s);
    list->setGeometry(TwipsRect(240, 3240, 2775, 300).toPixelsRounded());
}

void setUpFileList(QListWidget *list, Twips height)
{
    list->setObjectName(u"File1"_s);
    list->setAccessibleName(u"ファイル"_s);
    list->setGeometry(TwipsRect(Twips(3240), Twips(240), Twips(2415), height).toPixelsRounded());
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
}

} // namespace

ChooserPanel::ChooserPanel(QWidget *dialog, Volumes &volumes, const QString &pattern, Twips file1Height,
                           QString startFolder)
    : QObject(dialog),
      Drive1(new DriveBox(dialog)),
      Dir1(new QListWidget(dialog)),
      File1(new QListWidget(dialog)),
      m_dialog(dialog),
      m_volumes(volumes),
      m_startFolder(QDir::cleanPath(std::move(startFolder))),
      m_folderScan(new FolderScan(FolderScan::Entries::Folders, {}, this)),
      m_fileScan(new FolderScan(FolderScan::Entries::Files, patternList(pattern), this)),
      m_driveCheck(new VolumeReadyCheck(volumes, this))
{
    setUpFolderList(Dir1);
    setUpDriveList(Drive1);
    setUpFileList(File1, file1Height);

    // The drives come first, and both calls run before the connections below. The scans' first
    // answers must therefore arrive after this constructor has connected them: one emitted from
    // within start() would be missed.
    fillDrives();
    setDir1Path(m_startFolder);

    connect(Drive1, &QComboBox::currentIndexChanged, this, &ChooserPanel::Drive1_Change);
    connect(Dir1, &QListWidget::itemActivated, this, [this](const QListWidgetItem *item) {
        // Rebuilding the list deletes the activated item: open it after the view is done with it.
        const QString path = item->data(kPathRole).toString();
        QMetaObject::invokeMethod(this, [this, path] { setDir1Path(path); }, Qt::QueuedConnection);
    });
    connect(File1, &QListWidget::itemSelectionChanged, this, [this] {
        // The signal also comes when the selection is emptied, which is no click. Selecting a file
        // with the keyboard counts as one.
        if (!File1->selectedItems().isEmpty())
            emit fileClicked();
    });
    connect(m_folderScan, &FolderScan::listed, this, &ChooserPanel::showSubfolders);
    connect(m_fileScan, &FolderScan::listed, this,
            [this](const QString & /*folder*/, const QStringList &names) { showFiles(names); });
    connect(m_driveCheck, &VolumeReadyCheck::answered, this, &ChooserPanel::driveAnswered);
}

void ChooserPanel::fillDrives()
{
    const QSignalBlocker blocker(Drive1);
    const QStringList roots = m_volumes.roots();
    Drive1->addItems(roots);
    // driveOf() reads the roots back from Drive1, so they have to be added before this. If none
    // matches, the index is -1 and the box shows no choice.
    Drive1->setCurrentIndex(static_cast<int>(roots.indexOf(driveOf(m_startFolder))));
}

QString ChooserPanel::driveOf(const QString &path) const
{
    // The longest matching root wins: with "/" and "/mnt/usb" listed, "/mnt/usb/music" lies on
    // both and belongs to "/mnt/usb". The result is empty when no root matches.
    QString best;
    for (int i = 0; i < Drive1->count(); ++i) {
        const QString root = Drive1->itemText(i);
        if (isOnDrive(path, root) && root.size() > best.size())
            best = root;
    }
    return best;
}

void ChooserPanel::Drive1_Change()
{
    checkCurrentDrive(true);
}

void ChooserPanel::openCurrentDrive()
{
    checkCurrentDrive(false);
}

void ChooserPanel::checkCurrentDrive(bool tellNotReady)
{
    // Kept for driveAnswered(), which reads it when the answer comes. A check started before then
    // overwrites it.
    m_tellNotReady = tellNotReady;
    m_driveCheck->start(Drive1->currentText());
}

void ChooserPanel::driveAnswered(const QString &root, bool ready)
{
    // A drive that is not ready leaves m_path and both lists as they are.
    if (!ready) {
        if (m_tellNotReady)
            MessageBox::show(m_dialog, u"ドライブの準備ができていません！"_s, QMessageBox::Critical, u"確認"_s);
        return;
    }
    // Like a drive's current folder: the start folder on its own drive, the
    // root on any other.
    const QString target = QDir::cleanPath(driveOf(m_startFolder) == root ? m_startFolder : root);
    // Already there (the alarm dialog's load step, right after the lists were
    // made): the lists stay, and with them what screen readers were told.
    if (target != m_path)
        setDir1Path(target);
}

void ChooserPanel::setDir1Path(const QString &path)
{
    // Cleaned, so that the comparison in driveAnswered() sees one spelling of a folder: "/a//b/"
    // becomes "/a/b".
    m_path = QDir::cleanPath(path);
    // Before the folder scan: showSubfolders() only appends, and it needs the m_depth set here.
    showAncestors();
    m_folderScan->start(m_path);
    Dir1_Change();
}

void ChooserPanel::Dir1_Change()
{
    {
        const QSignalBlocker blocker(File1);
        // The old folder's files go at once, before the scan answers. Otherwise one of them could
        // still be selected and SelectedFilePath() would join its name to the new m_path.
        File1->clear();
    }
    m_fileScan->start(m_path);
}

void ChooserPanel::showAncestors()
{
    const QIcon openIcon = m_dialog->style()->standardIcon(QStyle::SP_DirOpenIcon);
    Dir1->clear();
    const QStringList chain = ancestry(m_path);
    for (int depth = 0; depth < chain.size(); ++depth)
        Dir1->addItem(folderItem(chain.at(depth), depth, openIcon));
    // For "/a/b" the chain has three entries, so m_depth is 2: the open folder's row as well as
    // its depth. Its subfolders are then drawn at depth 3.
    m_depth = static_cast<int>(chain.size()) - 1;
    Dir1->setCurrentRow(m_depth);
}

void ChooserPanel::showSubfolders(const QString &folder, const QStringList &names)
{
    const QIcon closedIcon = m_dialog->style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (const QString &name : names)
        Dir1->addItem(folderItem(joinPath(folder, name), m_depth + 1, closedIcon));
}

void ChooserPanel::showFiles(const QStringList &names)
{
    {
        const QSignalBlocker blocker(File1);
        File1->clear();
        for (const QString &name : names) {
            // Given File1 as its parent, the item is appended to the list and owned by it.
            auto *item = new QListWidgetItem(FileName::shown(name), File1);
            item->setData(kNameRole, name);
        }
    }
    // Sent once the list is complete and its signals are on again, for a folder without matching
    // files too.
    emit filesListed();
}

QString ChooserPanel::joinPath(const QString &folder, const QString &name)
{
    // The root already ends in a slash: "/" and "a" give "/a", while "/a" and "b" give "/a/b".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool ChooserPanel::isStorable(QWidget *dialog, const QString &path)
{
    // The user is told here, so a caller only has to stop when the answer is false.
    if (FileName::isText(path))
        return true;
    MessageBox::show(dialog, u"このファイル名は設定に保存できない文字を含んでいます。名前を変えてから選んでください。"_s,
                     QMessageBox::Warning, u"ピコラ"_s);
    return false;
}

QString ChooserPanel::SelectedFilePath() const
{
    const QList<QListWidgetItem *> selected = File1->selectedItems();
    if (selected.isEmpty())
        return {};
    // The list allows a single selection, so the first item is the only one. The stored name is
    // used, as the text shown may differ from it.
    return joinPath(m_path, selected.first()->data(kNameRole).toString());
}

#include "ChooserPanel.moc"
