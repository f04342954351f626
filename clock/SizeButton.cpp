/*
 * Paints a picture at its own size and reports a click only when a left press is followed by a
 * left release inside the widget.
 */
#include "clock/SizeButton.h"

#include "platform/ui/Accessibility.h"

#include <QMouseEvent>
#include <QPainter>

SizeButton::SizeButton(const QImage &image, QWidget *parent) : QWidget(parent), m_image(image)
{
    // Only a picture without alpha may skip the background: through any other, what lies beneath
    // has to show.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_image.hasAlphaChannel());
    Accessibility::setPushButton(this);
}

void SizeButton::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

void SizeButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SizeButton::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void SizeButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}
