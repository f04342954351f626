#pragma once

#include <QListWidget>
#include <QtTest>

// Clicks the entry of a dialog's file list as a user would.
inline void clickFileEntry(QListWidget *list, const QString &name)
{
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}
