// The yardstick for memory: the clock anyone would write first with Qt Widgets.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label;
    label.resize(275, 116);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label,
                     [&label] { label.setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); });
    timer.start(1000);
    label.show();
    return QApplication::exec();
}
