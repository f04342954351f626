#include "dialogs/DialogFrame.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ResourcePng.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

DialogFrame::DialogFrame(const QString &caption, const QString &iconPath, const QString &backgroundPath,
                         QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_background(QPixmap::fromImage(ResourcePng::read(backgroundPath)))
{
    // A dialog named by its caption, not the filler Qt makes of a plain widget.
    Accessibility::setWindowRole(this, QAccessible::Dialog);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setWindowIcon(QIcon(QPixmap::fromImage(ResourcePng::read(iconPath))));
    // The controls' designed sizes fit the classic 9-point Japanese UI font.
    setFont(QFont(u"ＭＳ Ｐゴシック"_s, 9));
    resize(kClientWidth.toPixelsRounded(), kClientHeight.toPixelsRounded());
}

void DialogFrame::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void DialogFrame::placeControl(QWidget *control, const QString &name, TwipsRect place)
{
    control->setObjectName(name);
    control->setGeometry(place.toPixelsRounded());
}

QLabel *DialogFrame::label(const QString &name, const QString &text, TwipsRect place)
{
    auto *label = placed(new QLabel(text, this), name, place);
    label->setAutoFillBackground(false);
    // Where the substitute font runs wider than the designed one, the caption
    // grows to the right rather than being cut.
    if (label->sizeHint().width() > label->width())
        label->resize(label->sizeHint().width(), label->height());
    return label;
}

QPushButton *DialogFrame::button(const QString &name, const QString &text, TwipsRect place)
{
    auto *button = placed(new QPushButton(text, this), name, place);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void DialogFrame::showWriteFailure(const QString &what, const QString &reason)
{
    MessageBox::show(this, u"%1を保存できませんでした。\n%2"_s.arg(what, reason), QMessageBox::Warning,
                     u"ピコラ"_s);
}
