/*
 * Reads a QQuickTextInput only through its properties and invokable methods, called by name, and
 * reads its text through displayText alone, so every text offset counts characters of what is
 * shown. The selection is reported as at most one range, from selectionStart and selectionEnd.
 * Character boxes come from positionToRectangle, and offsetAtPoint is built on them. Setting text
 * and scrolling do nothing, and the one action only moves the focus.
 */
#include "ui/design/WDAccessibleTextField.h"

#include <QQuickItem>

#include <algorithm>

namespace {

// TextInput.Normal: every other echo mode hides, or may hide, what is typed.
constexpr int normalEcho = 0;

} // namespace

WDAccessibleTextField::WDAccessibleTextField(QQuickItem *field)
    : WDAccessibleItem(field)
{}

QAccessibleInterface *WDAccessibleTextField::create(const QString &className, QObject *object)
{
    // readingOf also requires className to equal the object's own class name, so only the query
    // for the most derived class is answered.
    return readingOf<WDAccessibleTextField>(className, object, "QQuickTextInput");
}

QString WDAccessibleTextField::shownText() const
{
    return item()->property("displayText").toString();
}

bool WDAccessibleTextField::hidesText() const
{
    // Any echo mode but 0 counts as hiding, including one that shows the text only while it is
    // being edited.
    return item()->property("echoMode").toInt() != normalEcho;
}

QString WDAccessibleTextField::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name: {
        // Qt Quick withholds the QML's name from a hiding field; the placeholder names it then.
        const QString name = declared("name").toString();
        // A missing declaration reads as an empty string, so it too falls back to the placeholder,
        // which may itself be empty.
        return name.isEmpty() ? item()->property("placeholderText").toString() : name;
    }
    case QAccessible::Description:
        return declared("description").toString();
    case QAccessible::Value:
        // In a hiding field this is the mask characters, never the typed text.
        return shownText();
    default:
        return {};
    }
}

QAccessible::Role WDAccessibleTextField::role() const
{
    return QAccessible::EditableText;
}

QAccessible::State WDAccessibleTextField::state() const
{
    const QQuickItem *const field = item();
    QAccessible::State state;
    state.invisible = isUnseen();
    state.focusable = true;
    state.focused = field->hasActiveFocus();
    state.disabled = !field->isEnabled();
    state.readOnly = field->property("readOnly").toBool();
    // Editable is exactly the opposite of readOnly.
    state.editable = !state.readOnly;
    state.selectableText = true;
    // The password flag follows the same echo-mode test as the shown text.
    state.passwordEdit = hidesText();
    return state;
}

void *WDAccessibleTextField::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    // Any other interface type falls to the base reading.
    return WDAccessibleItem::interface_cast(type);
}

void WDAccessibleTextField::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    // Only index 0 exists, and only while a range is selected; otherwise both offsets are 0.
    const bool selected = selectionIndex == 0 && selectionCount() == 1;
    *startOffset = selected ? item()->property("selectionStart").toInt() : 0;
    *endOffset = selected ? item()->property("selectionEnd").toInt() : 0;
}

int WDAccessibleTextField::selectionCount() const
{
    // Equal start and end means nothing is selected.
    return item()->property("selectionStart") == item()->property("selectionEnd") ? 0 : 1;
}

void WDAccessibleTextField::addSelection(int startOffset, int endOffset)
{
    // Adding replaces the single selection rather than adding a second.
    setSelection(0, startOffset, endOffset);
}

void WDAccessibleTextField::removeSelection(int selectionIndex)
{
    // Other indices do nothing, as there is only ever one selection.
    if (selectionIndex == 0)
        QMetaObject::invokeMethod(item(), "deselect");
}

void WDAccessibleTextField::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        QMetaObject::invokeMethod(item(), "select", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
}

int WDAccessibleTextField::cursorPosition() const
{
    return item()->property("cursorPosition").toInt();
}

void WDAccessibleTextField::setCursorPosition(int position)
{
    item()->setProperty("cursorPosition", position);
}

QString WDAccessibleTextField::text(int startOffset, int endOffset) const
{
    const QString shown = shownText();
    // A negative or too-large end means the end of the text, and start is clamped to [0, end].
    // With "abcd", (1, -1) gives "bcd", and (5, 2) gives start 2, end 2 and so "".
    const qsizetype end = endOffset < 0 || endOffset > shown.size() ? shown.size() : endOffset;
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, end);
    return shown.mid(start, end - start);
}

int WDAccessibleTextField::characterCount() const
{
    return static_cast<int>(shownText().size());
}

QRect WDAccessibleTextField::characterRect(int offset) const
{
    // A character spans from the cursor rectangle at its offset to the one after it: e.g.
    // before.left 10 and after.left 18 give a width of 8, with the height of the first.
    QRectF before, after;
    QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, before),
                              Q_ARG(int, offset));
    QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, after),
                              Q_ARG(int, offset + 1));
    // normalized keeps the width positive when the next position lies to the left, as in
    // right-to-left text.
    const QRectF character =
        QRectF(before.topLeft(), QPointF(after.left(), before.bottom())).normalized();
    return QRectF(item()->mapToGlobal(character.topLeft()), character.size()).toRect();
}

int WDAccessibleTextField::offsetAtPoint(const QPoint &point) const
{
    // Linear scan with two invocations per character; -1 when no character's box holds the point.
    for (int offset = 0; offset < characterCount(); ++offset) {
        if (characterRect(offset).contains(point))
            return offset;
    }
    return -1;
}

QString WDAccessibleTextField::attributes(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

QStringList WDAccessibleTextField::actionNames() const
{
    return {setFocusAction()};
}

void WDAccessibleTextField::doAction(const QString &actionName)
{
    QQuickItem *const field = item();
    // A disabled field keeps the focus where it is, and any other action name does nothing.
    if (actionName == setFocusAction() && field->isEnabled())
        field->forceActiveFocus(Qt::OtherFocusReason);
}
