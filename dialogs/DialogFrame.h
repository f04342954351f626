#pragma once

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
    // The client area, 5880 x 4245 twips.
    static constexpr int kClientWidthTwips = 5880;
    static constexpr int kClientHeightTwips = 4245;

protected:
    DialogFrame(const QString &caption, const QString &iconPath, const QString &backgroundPath, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;

    // A control at its place in twips, named for tests and accessibility tools.
    template <typename Control>
    Control *placed(Control *control, const QString &name, int x, int y, int width, int height);

    // A label with a transparent background, read as its text.
    QLabel *label(const QString &name, const QString &text, int x, int y, int width, int height);
    QPushButton *button(const QString &name, const QString &text, int x, int y, int width, int height);

    // Tells the user that the settings could not be stored.
    void showWriteFailure(const QString &what, const QString &reason);

private:
    static void placeControl(QWidget *control, const QString &name, int x, int y, int width, int height);

    QPixmap m_background;
};

template <typename Control>
Control *DialogFrame::placed(Control *control, const QString &name, int x, int y, int width, int height)
{
    placeControl(control, name, x, y, width, height);
    return control;
}
