#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Answers the next modal window or popup that a handler opens and waits for:
// it records what was shown and then runs the given answer on it.
class ModalAnswer final : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(QWidget *)>;

    // Closes a message box with its OK button, a popup menu by hiding it.
    explicit ModalAnswer(Answer answer = {});

    bool seen = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QPoint position;
    QString className;

private:
    void poll();

    Answer m_answer;
    QTimer m_timer;
};
