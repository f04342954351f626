#pragma once

#include "settings/Twips.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The window both settings dialogs share: a resizable frame with the close
// button only, its own icon and a decorative picture behind the controls,
// which keep their places and sizes. It is a plain window, not a QDialog, so
// that Esc does not close it; its buttons are never pressed by Enter. It is
// deleted when closed.
class DialogFrame : public QWidget {
    Q_OBJECT
public:
    // The client area.
    static constexpr Twips kClientWidth{5880};
    static constexpr Twips kClientHeight{4245};

protected:
    DialogFrame(const QString &caption, const QString &iconPath, const QString &backgroundPath, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;

    // A control at its place in twips, named for tests and accessibility tools.
    template <typename Control>
    Control *placed(Control *control, const QString &name, TwipsRect place);

    // A label with a transparent background, read as its text.
    QLabel *label(const QString &name, const QString &text, TwipsRect place);
    QPushButton *button(const QString &name, const QString &text, TwipsRect place);

    // Tells the user that the settings could not be stored.
    void showWriteFailure(const QString &what, const QString &reason);

private:
    static void placeControl(QWidget *control, const QString &name, TwipsRect place);

    QPixmap m_background;
};

template <typename Control>
Control *DialogFrame::placed(Control *control, const QString &name, TwipsRect place)
{
    placeControl(control, name, place);
    return control;
}
