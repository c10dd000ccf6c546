#pragma once

#include <QAccessibleObject>

// The application as a screen reader walks it: Qt lists its windows but leaves out the open
// popup menus (the task picker, the command menu), so their entries could not be found by
// walking the tree while they show. This lists them after the windows.
class WDAccessibleApplication : public QAccessibleApplication
{
public:
    // For QAccessible::installFactory: serves the application object only.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    static QObjectList openPopups();
};
