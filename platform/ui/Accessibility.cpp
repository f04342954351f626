/*
 * Gives chosen widgets and menu actions the roles, names and actions that assistive tools are to
 * see. Each setter stores a role in a dynamic property of the object, and the first call also
 * installs a factory with Qt. When Qt needs an interface for an object, the factory reads that
 * property and picks a class by the object's type and role, or returns null so that Qt goes on to
 * its own. Qt caches interfaces, so an object must be marked before its interface is first asked
 * for.
 */
#include "platform/ui/Accessibility.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// The dynamic property that marks an object, holding its QAccessible::Role.
constexpr char kRoleProperty[] = "pikoraAccessibleRole";

// A menu's action shown as a check box. It keeps no state of its own: each answer is read from the
// action and the menu that is its parent.
class CheckItem final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit CheckItem(QAction *action) : QAccessibleObject(action) {}

    [[nodiscard]] QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(menu()); }
    [[nodiscard]] QAccessibleInterface *child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface * /*child*/) const override { return -1; }
    [[nodiscard]] QWindow *window() const override { return menu() ? menu()->windowHandle() : nullptr; }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::CheckBox; }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        // QAction::text() returns a copy, so the action keeps its mnemonic: "&Seconds" is read out
        // as "Seconds".
        return t == QAccessible::Name ? action()->text().remove(u'&') : QString();
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State s;
        const QMenu *owner = menu();
        s.invisible = !owner || !owner->isVisible() || !action()->isVisible();
        s.disabled = !action()->isEnabled();
        s.focusable = true;
        s.focused = owner && owner->activeAction() == action();
        s.checkable = true;
        s.checked = action()->isChecked();
        return s;
    }

    [[nodiscard]] QRect rect() const override
    {
        const QMenu *owner = menu();
        if (!owner)
            return {};
        const QRect local = owner->actionGeometry(action());
        // actionGeometry is relative to the menu, while rect() has to be in screen coordinates.
        return {owner->mapToGlobal(local.topLeft()), local.size()};
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two bases, the void pointer must hold the address of the action
        // interface's part, not that of the whole object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &name) override
    {
        // Press is accepted too, though only toggle is listed; trigger() flips the check and emits
        // the action's signals, as a click does.
        if (name == toggleAction() || name == pressAction())
            action()->trigger();
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString & /*name*/) const override { return {}; }

private:
    [[nodiscard]] QAction *action() const { return static_cast<QAction *>(object()); }
    // Null when the action's parent is not a QMenu, even if a menu shows it; the item then counts
    // as invisible and has an empty rectangle.
    [[nodiscard]] QMenu *menu() const { return qobject_cast<QMenu *>(action()->parent()); }
};

class NamedComboBox final : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        // The name is only what accessibleName holds; the current choice goes out as the value.
        if (t == QAccessible::Name)
            return box()->accessibleName();
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The list of choices, as Qt's own combo box has it.
    [[nodiscard]] int childCount() const override { return 1; }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction() || name == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    [[nodiscard]] QComboBox *box() const { return static_cast<QComboBox *>(object()); }
};

class PushButton final : public QAccessibleWidget {
public:
    explicit PushButton(QWidget *button) : QAccessibleWidget(button, QAccessible::Button) {}

    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Invoked by name, as the button is known only as a QWidget: its class needs a clicked
        // that can be called without arguments.
        if (name == pressAction())
            QMetaObject::invokeMethod(object(), "clicked");
    }
};

QAccessibleInterface *marked(const QString & /*className*/, QObject *object)
{
    const QVariant role = object ? object->property(kRoleProperty) : QVariant();
    if (!role.isValid())
        return nullptr;
    if (auto *action = qobject_cast<QAction *>(object))
        return new CheckItem(action);
    // Comes before the plain widget cases, which a combo box would match as well.
    if (auto *box = qobject_cast<QComboBox *>(object))
        return new NamedComboBox(box);
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && role.toInt() == QAccessible::Button)
        return new PushButton(widget);
    if (widget)
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    return nullptr;
}

void mark(QObject *object, QAccessible::Role role)
{
    // The initialiser of a static runs once, so later marks do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&marked);
        return true;
    }();
    Q_UNUSED(installed);
    object->setProperty(kRoleProperty, static_cast<int>(role));
}

} // namespace

namespace Accessibility {

void setWindowRole(QWidget *window, QAccessible::Role role)
{
    mark(window, role);
}

void setPushButton(QWidget *button)
{
    mark(button, QAccessible::Button);
}

void setCheckItem(QAction *item)
{
    mark(item, QAccessible::CheckBox);
    // Screen readers keep what they were told of the item until told again.
    QObject::connect(item, &QAction::toggled, item, [item] {
        // A set bit says that this state changed, not what it is now: unchecking sends checked =
        // true as well, and the new value is read from state().
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    });
}

void setNamedComboBox(QComboBox *box)
{
    mark(box, QAccessible::ComboBox);
}

} // namespace Accessibility
