#pragma once

#include <QAccessible>

class QAction;
class QComboBox;
class QWidget;

// What screen readers learn of widgets that Qt would describe poorly. Each
// call marks the object; one accessibility factory, installed at the first
// call, answers for the marked objects.
namespace Accessibility {

// A plain top-level widget seen as a window or frame (Qt reports a filler),
// named by its accessible name or else its title.
void setWindowRole(QWidget *window, QAccessible::Role role);

// A plain widget that acts as a button seen as a push button, named by its
// accessible name; pressing it emits its clicked() signal.
void setPushButton(QWidget *button);

// A checkable item of a QMenu seen as a check box, whose checked state is
// read whether it is on or off (Qt reports a plain menu item).
void setCheckItem(QAction *item);

// A combo box named by its accessible name. On Linux Qt names a combo box by
// its current text. Works for a subclass of QComboBox only: the factory
// answers for the class names that Qt's own does not know.
void setNamedComboBox(QComboBox *box);

} // namespace Accessibility
