#pragma once

#include "ui/design/WDAccessibleItem.h"

// What a screen reader reads of every text field (each Qt Quick TextInput, TextField included):
// what the field shows, never more. Qt Quick's own reading of a field in this Qt version hands
// out the typed text of a password field while the field shows mask characters, and withholds
// the field's name. This one reads the shown text (the mask, in a field that hides what is
// typed) and names the field by its QML Accessible.name, or else by its placeholder. Its one
// action gives the field the focus, as a screen reader's "focus" (AT-SPI's grab_focus) asks.
class WDAccessibleTextField : public WDAccessibleItem,
                              public QAccessibleTextInterface,
                              public QAccessibleActionInterface
{
public:
    explicit WDAccessibleTextField(QQuickItem *field);

    // For QAccessible::installFactory: serves the text fields, leaves everything else to Qt.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QString shownText() const;
    bool hidesText() const;
};
