#pragma once

#include <QDateTime>
#include <QObject>

// The local date and time, behind an interface so that tests can set it.
class Clock : public QObject {
    Q_OBJECT
public:
    ~Clock() override = default;
    [[nodiscard]] virtual QDateTime now() const = 0;
    // The same instant as milliseconds since the epoch: no time-zone work.
    [[nodiscard]] virtual qint64 msecsSinceEpoch() const = 0;

signals:
    // The system time was set, the machine resumed or the time zone
    // changed: the local date may no longer be the one last read.
    void changed();
};
