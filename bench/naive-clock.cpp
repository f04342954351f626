// The yardstick for memory: the clock anyone would write first with Qt Widgets.
// naive-clock [FAMILY POINTS] draws the time in that font, as the clock does.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label;
    if (argc > 2)
        label.setFont(QFont(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toInt()));
    label.resize(275, 116);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label,
                     [&label] { label.setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); });
    timer.start(1000);
    label.show();
    return QApplication::exec();
}
