/*
 * Polls every 10 ms while a modal window or popup is awaited, records the first visible one and
 * then closes it or hands it to the answer.
 */
#include "ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>

ModalAnswer::ModalAnswer(Answer answer) : m_answer(std::move(answer))
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswer::poll);
    m_timer.start();
}

void ModalAnswer::poll()
{
    QWidget *widget = QApplication::activePopupWidget();
    if (!widget)
        widget = QApplication::activeModalWidget();
    if (!widget || !widget->isVisible())
        return;
    // Stopped before the answer runs, since an answer may run an event loop in which another poll
    // would fire.
    m_timer.stop();
    seen = true;
    className = QString::fromLatin1(widget->metaObject()->className());
    title = widget->windowTitle();
    position = widget->pos();
    if (auto *box = qobject_cast<QMessageBox *>(widget)) {
        text = box->text();
        icon = box->icon();
    }
    if (m_answer) {
        m_answer(widget);
    } else if (auto *box = qobject_cast<QMessageBox *>(widget)) {
        box->button(QMessageBox::Ok)->click();
    } else {
        widget->close();
    }
}
