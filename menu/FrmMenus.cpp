// FrmMenus: the popup menu tree and the commands that leave the clock's face
// as it is (the settings dialogs, date and time panel, help, reset, exit).
#include "menu/FrmMenus.h"

#include "dialogs/AlmFrm.h"
#include "dialogs/PicFrm.h"
#include "menu/ClockWindow.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/DateTimePanel.h"
#include "platform/windowmanager/Desktop.h"
#include "platform/ui/HelpViewer.h"
#include "platform/memory/Memory.h"
#include "platform/ui/MessageBox.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Indexes of the items that belong to an indexed group; their handlers
// receive them and ignore them.
constexpr qint16 kHlpIndex = 0;
constexpr qint16 kTexItemIndex = 3;
constexpr qint16 kBackItemIndex = 4;
constexpr qint16 kFrameItemIndex = 5;
constexpr qint16 kTemaeIndex = 8;
constexpr qint16 kExitItemIndex = 9;

// Item names become object names, so that tests and screen readers find
// the items; the captions are the accessible names.
QMenu *addSubmenu(QMenu &parent, QStringView name, const QString &caption)
{
    QMenu *menu = parent.addMenu(caption);
    menu->setObjectName(name.toString());
    menu->setAccessibleName(caption);
    menu->menuAction()->setObjectName(name.toString());
    return menu;
}

template <typename Command>
QAction *addItem(QMenu &parent, QStringView name, const QString &caption, FrmMenus &receiver, Command command)
{
    QAction *action = parent.addAction(caption);
    action->setObjectName(name.toString());
    QObject::connect(action, &QAction::triggered, &receiver, std::move(command));
    return action;
}

void addSeparator(QMenu &parent, QStringView name)
{
    parent.addSeparator()->setObjectName(name.toString());
}

// A command that could not do what was asked says so.
void tell(QWidget *parent, const QString &text)
{
    Desktop::bringBackIfMinimised(parent);
    MessageBox::show(parent, text, QMessageBox::Warning, QString::fromUtf16(MessageBox::kAppTitle));
}

// A window deleted when closed gives its memory back to the system.
template <typename Window>
Window *givesBackMemory(Window *window)
{
    QObject::connect(window, &QObject::destroyed, &Memory::trimAfterWindowClosed);
    return window;
}

// Brings an open dialog forward, also a minimised one or one on another
// workspace; otherwise makes a new one, loads and shows
// it. A dialog that was closed but not yet deleted (its deferred delete may
// wait for an outer event loop) is deleted now and replaced.
template <typename Dialog, typename Make>
void showModeless(QWidget *clock, QPointer<Dialog> &dialog, Make make)
{
    // A command that shows a window shows the clock too.
    Desktop::bringBackIfMinimised(clock);
    if (dialog && dialog->isVisible()) {
        Desktop::raiseAndActivate(dialog);
        return;
    }
    delete dialog.data();
    dialog = givesBackMemory(make());
    dialog->Form_Load();
    dialog->show();
}

void buildColorMenu(QMenu &color, FrmMenus &m)
{
    addItem(color, u"mnuFrameItem", u"時計本体"_s, m, [&m] { m.mnuFrameItem_Click(kFrameItemIndex); });
    addSeparator(color, u"mnuBar01");

    QMenu *timeAndDate = addSubmenu(color, u"mnuTandD", u"時刻と日付"_s);
    addItem(*timeAndDate, u"mnuTexItem", u"文字"_s, m, [&m] { m.mnuTexItem_Click(kTexItemIndex); });
    addItem(*timeAndDate, u"mnuBackItem", u"背景"_s, m, [&m] { m.mnuBackItem_Click(kBackItemIndex); });
    addSeparator(*timeAndDate, u"mnuBar06");
    addItem(*timeAndDate, u"mnuTbkcl", u"背景を透明化"_s, m, [&m] { m.mnuTbkcl_Click(); });
    addItem(*timeAndDate, u"mnuTbkof", u"透明化を解除"_s, m, [&m] { m.mnuTbkof_Click(); });

    addSeparator(color, u"mnuBar02");

    QMenu *weekday = addSubmenu(color, u"mnuWeek", u"曜日"_s);
    addItem(*weekday, u"mnuWfc", u"文字"_s, m, [&m] { m.mnuWfc_Click(); });
    addItem(*weekday, u"mnuWback", u"背景"_s, m, [&m] { m.mnuWback_Click(); });
    addSeparator(*weekday, u"mnuBar07");
    addItem(*weekday, u"mnuDbkcl", u"背景を透明化"_s, m, [&m] { m.mnuDbkcl_Click(); });
    addItem(*weekday, u"mnuDbkof", u"透明化を解除"_s, m, [&m] { m.mnuDbkof_Click(); });
}

void buildCustomiseMenu(QMenu &customise, FrmMenus &m)
{
    QMenu *size = addSubmenu(customise, u"mnuForm", u"時計の大きさ"_s);
    addItem(*size, u"mnuBig", u"大"_s, m, [&m] { m.mnuBig_Click(); });
    addItem(*size, u"mnusmall", u"小"_s, m, [&m] { m.mnusmall_Click(); });

    QMenu *picture = addSubmenu(customise, u"mnuSentaku", u"背景の選択"_s);
    addItem(*picture, u"mnuPic", u"画像選択"_s, m, [&m] { m.mnuPic_Click(); });
    addItem(*picture, u"mnuKaijyo", u"解除"_s, m, [&m] { m.mnuKaijyo_Click(); });

    buildColorMenu(*addSubmenu(customise, u"mnuColorItem", u"色"_s), m);

    QMenu *font = addSubmenu(customise, u"mnuFont", u"字体"_s);
    addItem(*font, u"mnuFontItem", u"時刻と日付"_s, m, [&m] { m.mnuFontItem_Click(); });
    addSeparator(*font, u"mnuBar3");
    addItem(*font, u"mnuWtxt", u"曜日"_s, m, [&m] { m.mnuWtxt_Click(); });
}

} // namespace

// The popup menu stands on its own: there is no hidden window with a menu
// bar to hold it, and the menu bar's unused test entry is left out.
struct FrmMenus::Tree {
    std::unique_ptr<QMenu> popup = std::make_unique<QMenu>(u"ポップアップメニュー"_s);
    QAction *temae = nullptr;
};

FrmMenus::FrmMenus(ClockWindow &form1, MenuServices services, QObject *parent)
    : QObject(parent), m_form1(form1), m_services(std::move(services)), m_tree(std::make_unique<Tree>())
{
    setObjectName(u"FrmMenus"_s);
    QMenu &popup = *m_tree->popup;
    popup.setObjectName(u"mnuPopup"_s);
    popup.setAccessibleName(popup.title());
    popup.menuAction()->setObjectName(u"mnuPopup"_s);

    buildCustomiseMenu(*addSubmenu(popup, u"mnuCustItem", u"変更"_s), *this);
    addSeparator(popup, u"mnuBar04");
    addItem(popup, u"mnuAlm", u"アラームの設定"_s, *this, [this] { mnuAlm_Click(); });

    QAction *temae = popup.addAction(u"常に手前に表示"_s);
    temae->setObjectName(u"Temae"_s);
    temae->setCheckable(true);
    Accessibility::setCheckItem(temae);
    connect(temae, &QAction::triggered, this, [this, temae](bool flipped) {
        // Qt flips a checkable item before it reports the trigger; the
        // command reads the mark and flips it itself.
        temae->setChecked(!flipped);
        Temae_Click(kTemaeIndex);
    });
    m_tree->temae = temae;

    addItem(popup, u"mnuDayTime", u"日付と時刻の調整"_s, *this, [this] { mnuDayTime_Click(); });
    addSeparator(popup, u"mnuBar05");
    addItem(popup, u"mnuHlp", u"ﾍﾙﾌﾟ"_s, *this, [this] { mnuHlp_Click(kHlpIndex); });
    addItem(popup, u"mnuDefault", u"設定を初期化"_s, *this, [this] { mnuDefault_Click(); });
    addItem(popup, u"mnuExitItem", u"時計の終了"_s, *this, [this] { mnuExitItem_Click(kExitItemIndex); });
}

FrmMenus::~FrmMenus()
{
    // Dialogs still open at the end go with the menu that opened them.
    delete m_almFrm.data();
    delete m_picFrm.data();
    delete m_help.data();
}

QMenu *FrmMenus::popupMenu() const
{
    return m_tree->popup.get();
}

void FrmMenus::popup(QPoint pos)
{
    m_tree->popup->exec(pos);
}

QAction *FrmMenus::Temae() const
{
    return m_tree->temae;
}

AlmFrm *FrmMenus::almFrm() const
{
    return m_almFrm;
}

PicFrm *FrmMenus::picFrm() const
{
    return m_picFrm;
}

HelpViewer *FrmMenus::helpViewer() const
{
    return m_help;
}

void FrmMenus::mnuAlm_Click()
{
    showModeless(m_form1.widget(), m_almFrm, [this] {
        return new AlmFrm(m_services.module, m_services.store, m_services.sound, m_services.volumes,
                          m_services.programFolder);
    });
}

void FrmMenus::mnuPic_Click()
{
    showModeless(m_form1.widget(), m_picFrm, [this] {
        return new PicFrm(m_services.module, m_services.store, m_form1, m_services.volumes,
                          m_services.programFolder);
    });
}

void FrmMenus::mnuDayTime_Click()
{
    QWidget *form = m_form1.widget();
    const auto failed = [form](const QString &reason) { tell(form, reason); };
    if (const Outcome opened = DateTimePanel::open(form, failed); !opened)
        failed(opened.reason());
}

void FrmMenus::mnuHlp_Click(qint16 /*index*/)
{
    Desktop::bringBackIfMinimised(m_form1.widget());
    // An open help window comes forward at its topics; a closed one was
    // deleted, or its deferred delete is still waiting: it is built anew.
    if (!m_help || !m_help->isVisible()) {
        delete m_help.data();
        m_help = givesBackMemory(new HelpViewer);
    }
    const Outcome shown = m_help->showTopics(QDir(m_services.programFolder).filePath(kHelpFileName.toString()));
    if (!shown) {
        if (!m_help->isVisible())
            delete m_help.data();
        tell(m_form1.widget(), shown.reason());
    }
}

void FrmMenus::mnuDefault_Click()
{
    // Nothing stored yet is no failure; a delete that fails would bring the
    // old settings back at the next start, so the user hears of it.
    if (const Outcome deleted = m_services.store.deleteEntry(); !deleted) {
        Desktop::bringBackIfMinimised(m_form1.widget());
        MessageBox::show(m_form1.widget(), u"設定を初期化できませんでした。\n%1"_s.arg(deleted.reason()),
                         QMessageBox::Warning, u"ピコラ"_s);
    }
}

void FrmMenus::mnuExitItem_Click(qint16 /*index*/)
{
    m_form1.Command2_Click();
    // Leaves the event loop without close events: no other handler runs.
    QCoreApplication::exit(0);
}
