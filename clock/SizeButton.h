#pragma once

#include <QImage>
#include <QWidget>

// A size button of the face (Picture1, Picture2): a borderless picture that
// acts as a button, and is a push button to screen readers. Its presses are
// its own: they never reach the window beneath.
class SizeButton final : public QWidget {
    Q_OBJECT
public:
    SizeButton(const QImage &image, QWidget *parent);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    bool m_pressed = false;
};
