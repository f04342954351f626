// The popup menu: its tree of items and how it opens and runs a choice.
#include "support/FakeClockWindow.h"
#include "support/ModalAnswer.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// One line per entry, indented by depth: "name caption", a submenu marked
// with " >", a separator as "name -".
void outline(const QMenu &menu, qsizetype depth, QStringList &lines)
{
    // Recursion keeps the order seen on screen: a submenu's line first, then its entries one level
    // deeper, then its next sibling.
    for (const QAction *action : menu.actions()) {
        // Two blanks a level: mnuBig lies two submenus deep and gets four.
        const QString indent(depth * 2, u' ');
        if (action->isSeparator()) {
            lines.append(indent + action->objectName() + u" -"_s);
        } else if (const QMenu *submenu = action->menu()) {
            lines.append(indent + action->objectName() + u' ' + action->text() + u" >"_s);
            outline(*submenu, depth + 1, lines);
        } else {
            lines.append(indent + action->objectName() + u' ' + action->text());
        }
    }
}

// Unlike captions for reading, this list keeps separators and the actions that open submenus, so
// the checks on it cover them too.
QList<QAction *> allActions(const QMenu &menu)
{
    QList<QAction *> actions;
    for (QAction *action : menu.actions()) {
        actions.append(action);
        if (const QMenu *submenu = action->menu())
            actions.append(allActions(*submenu));
    }
    return actions;
}

} // namespace

class TestMenuTree : public QObject {
    Q_OBJECT
private slots:
    void treeHasEveryItemInOrder();
    void itemsStartEnabledUncheckedWithoutKeys();
    void popupOpensAtPointAndRunsTheChoice_data();
    void popupOpensAtPointAndRunsTheChoice();
};

void TestMenuTree::treeHasEveryItemInOrder()
{
    const MenuFixture f;
    QStringList lines;
    outline(*f.menus.popupMenu(), 0, lines);
    // The comparison is exact, so moving an entry, changing its depth, or renaming a separator has
    // to be repeated here.
    const QStringList expected{
        u"mnuCustItem 変更 >"_s,
        u"  mnuForm 時計の大きさ >"_s,
        u"    mnuBig 大"_s,
        u"    mnusmall 小"_s,
        u"  mnuSentaku 背景の選択 >"_s,
        u"    mnuPic 画像選択"_s,
        u"    mnuKaijyo 解除"_s,
        u"  mnuColorItem 色 >"_s,
        u"    mnuFrameItem 時計本体"_s,
        u"    mnuBar01 -"_s,
        u"    mnuTandD 時刻と日付 >"_s,
        u"      mnuTexItem 文字"_s,
        u"      mnuBackItem 背景"_s,
        u"      mnuBar06 -"_s,
        u"      mnuTbkcl 背景を透明化"_s,
        u"      mnuTbkof 透明化を解除"_s,
        u"    mnuBar02 -"_s,
        u"    mnuWeek 曜日 >"_s,
        u"      mnuWfc 文字"_s,
        u"      mnuWback 背景"_s,
        u"      mnuBar07 -"_s,
        u"      mnuDbkcl 背景を透明化"_s,
        u"      mnuDbkof 透明化を解除"_s,
        u"  mnuFont 字体 >"_s,
        u"    mnuFontItem 時刻と日付"_s,
        u"    mnuBar3 -"_s,
        u"    mnuWtxt 曜日"_s,
        u"mnuBar04 -"_s,
        u"mnuAlm アラームの設定"_s,
        u"Temae 常に手前に表示"_s,
        u"mnuDayTime 日付と時刻の調整"_s,
        u"mnuBar05 -"_s,
        u"mnuHlp ﾍﾙﾌﾟ"_s,
        u"mnuDefault 設定を初期化"_s,
        u"mnuExitItem 時計の終了"_s,
    };
    QCOMPARE(lines, expected);
    // The accessor and the search by name must lead to the same action object, not to two that
    // look alike.
    QVERIFY(f.menus.Temae() == f.item(u"Temae"_s));
}

void TestMenuTree::itemsStartEnabledUncheckedWithoutKeys()
{
    const MenuFixture f;
    const QList<QAction *> actions = allActions(*f.menus.popupMenu());
    // An empty list would let the loop below pass without checking anything.
    QVERIFY(!actions.isEmpty());
    for (const QAction *action : actions) {
        const QString what = action->objectName();
        QVERIFY2(action->isVisible() && action->isEnabled(), qPrintable(what));
        QVERIFY2(!action->isChecked(), qPrintable(what));
        // Temae is the only item that can carry a check mark; the rest are plain commands,
        // submenus or separators.
        QCOMPARE(action->isCheckable(), action == f.menus.Temae());
        QVERIFY2(action->shortcut().isEmpty(), qPrintable(what));
        // No access keys, and the unused test entry with its full-width one is nowhere.
        QVERIFY2(!action->text().contains(u'&'), qPrintable(what));
        QVERIFY2(!action->text().contains(u"テスト"_s) && !action->text().contains(u"１"_s), qPrintable(what));
        // A submenu is a widget of its own, and its accessible name is what a screen reader can
        // announce for it.
        if (const QMenu *submenu = action->menu())
            QCOMPARE(submenu->accessibleName(), action->text());
    }
}

void TestMenuTree::popupOpensAtPointAndRunsTheChoice_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("calls");
    // An empty choice makes the test close the menu without clicking, and nothing may be called
    // then.
    QTest::newRow("nothing chosen") << QString() << QStringList{};
    // The order counts: the window is changed first and the settings are saved after it.
    QTest::newRow("always on top") << u"Temae"_s << QStringList{u"setTopmost(true)"_s, u"SaveSettings"_s};
}

void TestMenuTree::popupOpensAtPointAndRunsTheChoice()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, calls);
    MenuFixture f;
    int ticks = 0;
    // Plays the part of the running clock, which must not stand still while the menu waits for a
    // choice.
    QTimer clock;
    connect(&clock, &QTimer::timeout, this, [&ticks] { ++ticks; });
    clock.start(10);

    // The inner timer copies popup and choice because it fires after this function has returned.
    // With the popup as its context, it is cancelled if the popup is destroyed first.
    ModalAnswer answer([&](QWidget *popup) {
        // Chosen a while later, so that the clock has to tick behind the open menu.
        QTimer::singleShot(150, popup, [popup, choice] {
            auto *menu = qobject_cast<QMenu *>(popup);
            QAction *action = choice.isEmpty() ? nullptr : menu->findChild<QAction *>(choice);
            if (action)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            else
                menu->close();
        });
    });
    // Returns only after the menu has closed, so the checks below see the finished choice.
    f.menus.popup(QPoint(200, 150));

    QVERIFY(answer.seen);
    QCOMPARE(answer.className, u"QMenu"_s);
    QCOMPARE(answer.position, QPoint(200, 150));
    // 150 ms at one tick every 10 ms allows about 15 ticks. Asking for 5 leaves room for a slow
    // machine, while a blocked event loop would give none.
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QCOMPARE(f.form.calls, calls);
    // Temae starts unchecked, so the one click turns it on; closing the menu leaves it off.
    QCOMPARE(f.menus.Temae()->isChecked(), !choice.isEmpty());
}

PIKORA_TEST_MAIN(TestMenuTree)
#include "tst_menu_tree.moc"
