#pragma once

#include "app/window/PointerInput.h"
#include "app/window/WindowPlacement.h"
#include "clock/ClockFace.h"
#include "menu/ClockWindow.h"
#include "menu/MenuServices.h"
#include "platform/media/HelperPictures.h"
#include "platform/files/MediaHelper.h"
#include "platform/tray/TrayIcon.h"
#include "settings/Twips.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class Clock;
class FrmMenus;
class Pointer;
class QPushButton;
class SingleInstance;
class SizeButton;

// The clock window: title-less, without a taskbar button, dragged by its face.
// It joins the face, the popup menu, the tray icon and the picture; its place
// and size are WindowPlacement's, the pointer on it PointerInput's.
class Form1 final : public QWidget, public ClockWindow {
    Q_OBJECT
public:
    // The designed outer size and colours, before the settings apply.
    static constexpr Twips kDesignedWidth{4125};
    static constexpr Twips kDesignedHeight{1740};
    static constexpr QColor kDesignedBackColor{0xFF, 0x80, 0xFF};
    static constexpr int kBorderPx = 1;

    // The face ticks on clock and rings through menus.sound; the window reads
    // the pointer for its drags, holds instance while it runs, decodes its
    // pictures with mediaHelper, and loads and saves its settings through
    // menus.store; Form_Load hands menus to the popup's commands.
    Form1(MenuServices menus, Clock &clock, Pointer &pointer, SingleInstance &instance, const QString &mediaHelper,
          QWidget *parent = nullptr);
    ~Form1() override;

    // Starts the clock. False when another instance runs: the user was told
    // and the program is to end.
    [[nodiscard]] bool Form_Load();
    void Command2_Click() override;

    // Pointer handlers, which hand the pointer to PointerInput; button is the
    // ButtonState bit set. A label's are the window's.
    void Form_MouseDown(int button) { m_pointerInput.press(button); } // anchors a drag; right: the popup
    void Form_MouseMove(int button) { m_pointerInput.move(button); }  // a left drag moves the window
    void Form_MouseUp(int /*button*/) { m_pointerInput.release(); }   // ends a drag and saves the settings
    void Label1_MouseDown(int button) { Form_MouseDown(button); }     // as Form_MouseDown
    void Label1_MouseMove(int button) { Form_MouseMove(button); }     // as Form_MouseMove
    void Label1_MouseUp(int button) { Form_MouseUp(button); }         // as Form_MouseUp
    void Label2_MouseDown(int button) { Form_MouseDown(button); }     // as Form_MouseDown
    void Label2_MouseMove(int button) { Form_MouseMove(button); }     // as Form_MouseMove
    void Label2_MouseUp(int button) { Form_MouseUp(button); }         // as Form_MouseUp
    // A click on the tray icon.
    void Form_TrayMessage(QSystemTrayIcon::ActivationReason reason)
    {
        m_pointerInput.trayClicked(reason, topmostChecked());
    }
    void Picture1_Click() { ApplySizePreset(SizePreset::Big); }   // the big size
    void Picture2_Click() { ApplySizePreset(SizePreset::Small); } // the small size

    [[nodiscard]] ClockFace &face() { return m_face; }
    [[nodiscard]] FrmMenus *menus() const { return m_menus.get(); }
    [[nodiscard]] const QPixmap &picture() const { return m_picture; }
    // True while the latest picture asked for is still being decoded.
    [[nodiscard]] bool pictureDecoding() const { return m_pictures.busy(); }

    // ClockView
    [[nodiscard]] Twips leftTwips() const override { return m_placement.left(); }
    [[nodiscard]] Twips topTwips() const override { return m_placement.top(); }
    [[nodiscard]] Twips widthTwips() const override { return m_placement.width(); }
    [[nodiscard]] Twips heightTwips() const override { return m_placement.height(); }
    void setLeftTwips(Twips left) { m_placement.setLeft(left); }
    void setTopTwips(Twips top) { m_placement.setTop(top); }
    void setWidthTwips(Twips width) override { m_placement.setWidth(width); }
    void setHeightTwips(Twips height) override { m_placement.setHeight(height); }
    [[nodiscard]] QColor backColor() const override { return m_back; }
    void setBackColor(const QColor &color) override;
    [[nodiscard]] LabelLook &label(LabelId id) override;
    [[nodiscard]] const LabelLook &label(LabelId id) const override;
    [[nodiscard]] bool topmostChecked() const override;
    void setTopmostChecked(bool checked) override;
    void setPicture(const QString &path) override;
    void place(const QRect &pixels, QPoint shownAt, bool topmost) override
    {
        m_placement.place(pixels, shownAt, topmost);
    }

    // ClockWindow
    [[nodiscard]] QWidget *widget() override { return this; }
    void ApplySizePreset(SizePreset preset) override;
    void setTopmost(bool topmost) override;
    bool SaveSettings() override;

    // The largest picture part that can show in the biggest window.
    static constexpr QSize kPictureKeep = MediaHelper::kPictureKeep;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    // The popup menu at a point on the screen, once the menus exist.
    void openPopup(QPoint at);
    // Runs a pointer handler for a mouse event of the window or a label.
    void handleMouse(QMouseEvent *event, void (Form1::*handler)(int));

    SingleInstance &m_instance;
    MenuServices m_menuServices;
    ClockFace m_face;
    WindowPlacement m_placement;
    PointerInput m_pointerInput;
    TrayIcon m_tray;
    std::unique_ptr<FrmMenus> m_menus;
    SizeButton *m_picture1 = nullptr; // Picture1: the "big" size button
    SizeButton *m_picture2 = nullptr; // Picture2: the "small" size button
    // Command2: never shown; its click removes the tray icon.
    std::unique_ptr<QPushButton> m_command2;

    QColor m_back = kDesignedBackColor;
    QPixmap m_picture;
    // Last, so that a decode still running ends before the rest goes.
    HelperPictures m_pictures;
};
