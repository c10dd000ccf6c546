#pragma once

#include "ui/design/WDColorMath.h"
#include "ui/design/WDPalette.h"

#include <QColor>
#include <QQuickItem>
#include <QString>
#include <QStringList>

// Reads the text fields of a live screen as they are drawn: the colour of what is typed and of
// the placeholder against what the field stands on, its own background or else the nearest
// painted item behind it.
namespace FieldReadability {

inline QColor paintedColour(const QObject *item)
{
    if (!item)
        return {};
    const QColor colour = item->property("color").value<QColor>();
    return colour.isValid() && colour.alpha() > 0 ? colour : QColor();
}

// What the field is drawn on: its background item, or a background or colour further out.
inline QColor backgroundOf(const QQuickItem *field)
{
    QColor colour = paintedColour(field->property("background").value<QQuickItem *>());
    for (const QQuickItem *item = field->parentItem(); item && !colour.isValid();
         item = item->parentItem()) {
        colour = paintedColour(item->property("background").value<QQuickItem *>());
        if (!colour.isValid())
            colour = paintedColour(item);
    }
    return colour.isValid() ? colour : QColor(Qt::white);
}

inline void collectFields(QQuickItem *item, QList<QQuickItem *> &fields)
{
    if (item->isVisible() && item->inherits("QQuickTextField"))
        fields.append(item);
    for (QQuickItem *child : item->childItems())
        collectFields(child, fields);
}

inline QList<QQuickItem *> fieldsIn(QQuickItem *root)
{
    QList<QQuickItem *> fields;
    collectFields(root, fields);
    return fields;
}

// One line per field that is hard to read under the palette: entered text below 4.5:1, a
// placeholder below 3:1, or a light field under a dark palette. Empty when all read well.
inline QStringList problems(QQuickItem *root, const WDPalette &palette)
{
    QStringList found;
    for (const QQuickItem *field : fieldsIn(root)) {
        const QColor background = backgroundOf(field);
        const QString name = field->objectName();
        const QColor text = field->property("color").value<QColor>();
        const double textRatio = WDColorMath::contrastRatio(text, background);
        if (textRatio < 4.5)
            found << QStringLiteral("%1: text %2 on %3 is %4:1")
                         .arg(name, text.name(), background.name())
                         .arg(textRatio, 0, 'f', 2);
        if (!field->property("placeholderText").toString().isEmpty()) {
            const QColor placeholder = field->property("placeholderTextColor").value<QColor>();
            const double ratio = WDColorMath::contrastRatio(placeholder, background);
            if (ratio < 3.0)
                found << QStringLiteral("%1: placeholder %2 on %3 is %4:1")
                             .arg(name, placeholder.name(), background.name())
                             .arg(ratio, 0, 'f', 2);
        }
        if (palette.isDark && WDColorMath::contrastRatio(background, Qt::black) >
                                  WDColorMath::contrastRatio(background, Qt::white))
            found << QStringLiteral("%1: a light field %2 under a dark palette")
                         .arg(name, background.name());
    }
    return found;
}

} // namespace FieldReadability
