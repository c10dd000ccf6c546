#pragma once

#include <QAccessibleObject>
#include <QQuickItem>

// What the readings of single Qt Quick controls share: a control read as one object, with no
// children of its own, placed in the tree under its nearest readable ancestor and on the screen
// where its item is.
class WDAccessibleItem : public QAccessibleObject
{
public:
    explicit WDAccessibleItem(QQuickItem *item);

    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QRect rect() const override;

    // The Accessible attached to the item in QML, where it has one: what makes it readable.
    static QObject *declarationOf(const QQuickItem *item);

protected:
    // For the factories: a `Reading` of an object of the served class. Qt asks once per class of
    // the object's ancestry, most derived first, and keeps the first answer: this one answers
    // the first question, before Qt Quick's own answer for every item.
    template<class Reading>
    static QAccessibleInterface *readingOf(const QString &className, QObject *object,
                                           const char *servedClass);

    QQuickItem *item() const;
    // A property of the Accessible attached to the item in QML; invalid where it has none.
    QVariant declared(const char *property) const;
    // Hidden, in a hidden window, or drawn fully transparent.
    bool isUnseen() const;
};

template<class Reading>
QAccessibleInterface *WDAccessibleItem::readingOf(const QString &className, QObject *object,
                                                  const char *servedClass)
{
    if (!object || !object->inherits(servedClass) ||
        className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto *const item = qobject_cast<QQuickItem *>(object);
    if (!item)
        return nullptr;
    WDAccessibleItem *const reading = new Reading(item);
    // An item the QML hides from screen readers stays Qt Quick's to leave out.
    if (reading->declared("ignored").toBool()) {
        delete reading;
        return nullptr;
    }
    return reading;
}
