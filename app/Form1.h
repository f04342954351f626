#pragma once

#include "clock/ClockFace.h"
#include "app/window/ForeignSizes.h"
#include "app/window/FramePlacement.h"
#include "app/window/MoveReports.h"
#include "app/window/WindowDrag.h"
#include "menu/ClockWindow.h"
#include "menu/MenuServices.h"
#include "platform/media/HelperPictures.h"
#include "platform/files/MediaHelper.h"
#include "platform/desktop/TrayIcon.h"
#include "settings/Twips.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class Clock;
class FrmMenus;
class SizeButton;
class Pointer;
class QPushButton;
class SingleInstance;

// The clock window: title-less, without a taskbar button, dragged by its face.
class Form1 final : public QWidget, public ClockWindow {
    Q_OBJECT
public:
    // The designed outer size and colours, before the settings apply.
    static constexpr Twips kDesignedWidth{4125};
    static constexpr Twips kDesignedHeight{1740};
    static constexpr QColor kDesignedBackColor{0xFF, 0x80, 0xFF};
    static constexpr int kBorderPx = 1;
    // A move the user made through the window manager is stored once the
    // window has rested this long where it was put.
    static constexpr int kMoveRestMs = 500;
    // The window manager's own placement follows the first map within this
    // time: a move of its own then is the user's only during a drag.
    static constexpr qint64 kPlacementMs = 500;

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

    // Pointer handlers; button is the ButtonState bit set. A label's are the window's.
    void Form_MouseDown(int button);   // anchors a drag; the right button opens the popup
    void Form_MouseMove(int button);   // a left drag moves the window
    void Form_MouseUp(int button);     // ends a drag and saves the settings
    void Label1_MouseDown(int button); // as Form_MouseDown
    void Label1_MouseMove(int button); // as Form_MouseMove
    void Label1_MouseUp(int button);   // as Form_MouseUp
    void Label2_MouseDown(int button); // as Form_MouseDown
    void Label2_MouseMove(int button); // as Form_MouseMove
    void Label2_MouseUp(int button);   // as Form_MouseUp
    void Form_TrayMessage(QSystemTrayIcon::ActivationReason reason); // a click on the tray icon
    void Picture1_Click();             // the big size
    void Picture2_Click();             // the small size

    [[nodiscard]] ClockFace &face() { return m_face; }
    [[nodiscard]] FrmMenus *menus() const { return m_menus.get(); }
    [[nodiscard]] const QPixmap &picture() const { return m_picture; }
    // True while the latest picture asked for is still being decoded.
    [[nodiscard]] bool pictureDecoding() const { return m_pictures.busy(); }

    // ClockView
    [[nodiscard]] Twips leftTwips() const override { return m_left; }
    [[nodiscard]] Twips topTwips() const override { return m_top; }
    [[nodiscard]] Twips widthTwips() const override { return m_width; }
    [[nodiscard]] Twips heightTwips() const override { return m_height; }
    void setLeftTwips(Twips left);
    void setTopTwips(Twips top);
    void setWidthTwips(Twips width) override;
    void setHeightTwips(Twips height) override;
    [[nodiscard]] QColor backColor() const override { return m_back; }
    void setBackColor(const QColor &color) override;
    [[nodiscard]] LabelLook &label(LabelId id) override;
    [[nodiscard]] const LabelLook &label(LabelId id) const override;
    [[nodiscard]] bool topmostChecked() const override;
    void setTopmostChecked(bool checked) override;
    void setPicture(const QString &path) override;
    void place(const QRect &pixels, QPoint shownAt, bool topmost) override;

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
    // The pointer where the press being handled happened, else the live position.
    [[nodiscard]] QPoint pointerPosition() const;
    void handleMouse(QMouseEvent *event, void (Form1::*handler)(int), int button);
    // Asks for the window's own position and size, and for nothing else.
    void requestGeometry();
    [[nodiscard]] QSize ownSize() const;
    // A position the window system reported: the window manager's own move,
    // a report of a program's move, or its frame put at the asked place.
    // True when it was the window manager's own move, now the window's place.
    bool takeReportedPosition(QPoint reported);
    // A move the user made through the window manager is stored once the
    // window has rested there, where the window system has it there too.
    void storeRestingMove();
    [[nodiscard]] qint64 steadyNow() const { return m_steadyClock.elapsed(); }
    // A move of the window manager's own, reported now, was made by the user.
    [[nodiscard]] bool userMadeMove() const;
    // The window is mapped for the first time.
    void firstMapped();
    // A report of the window beside the asked place by the frame's extents
    // is the window manager's frame put at that place: the window is asked
    // for again. True when that was the case.
    bool takeBackFramedPlace(QPoint reported);
    // A size given by another program or the window manager is taken back.
    void takeBackOwnSize(QSize reported);
    // A drag the window manager carried out none of (sway moves no X
    // window) leaves the place as it was before the drag.
    void keepPlaceOfUnmovedDrag();
    // The drag goes on from where the window shows.
    void keepShownPosition();

    Pointer &m_pointer;
    SingleInstance &m_instance;
    MenuServices m_menuServices;
    ClockFace m_face;
    WindowDrag m_drag;
    TrayIcon m_tray;
    std::unique_ptr<FrmMenus> m_menus;
    SizeButton *m_picture1 = nullptr; // Picture1: the "big" size button
    SizeButton *m_picture2 = nullptr; // Picture2: the "small" size button
    // Command2: never shown; its click removes the tray icon.
    std::unique_ptr<QPushButton> m_command2;

    Twips m_left;
    Twips m_top;
    Twips m_width = kDesignedWidth;
    Twips m_height = kDesignedHeight;
    QColor m_back = kDesignedBackColor;
    QPixmap m_picture;
    bool m_nativeReady = false;
    bool m_mapped = false;
    std::optional<QPoint> m_eventPointer;
    // Where the program puts the window, in pixels: m_left/m_top, unless the
    // stored position could not be shown as it is.
    QPoint m_position;
    bool m_shownElsewhere = false;
    bool m_requesting = false;
    MoveReports m_moves;
    // The place at the press, as the program and as the window system have it.
    struct DragStart {
        Twips left;
        Twips top;
        QPoint position;
        bool shownElsewhere;
        std::optional<QPoint> shown;
    };
    std::optional<DragStart> m_dragStart;
    FramePlacement m_placement;
    // The window manager puts the window where it likes (sway): a place it
    // reports is never the user's.
    bool m_windowManagerPlaces = false;
    // Runs from the window manager's latest move until the window has rested.
    QTimer m_restingMove;
    ForeignSizes m_foreignSizes;
    QElapsedTimer m_steadyClock;
    qint64 m_mappedAt = 0;
    // Last, so that a decode still running ends before the rest goes.
    HelperPictures m_pictures;
};
