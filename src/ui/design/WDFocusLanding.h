#pragma once

#include <QQuickItem>
#include <QtQmlIntegration>

// Where the keyboard focus goes when the screen that held it is replaced: to the new screen's
// control named `preferredName` (the same control, rebuilt), else to its first control. A focus
// still on a control is left alone, so a screen that places the focus itself keeps its choice.
class WDFocusLanding : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QString preferredName READ preferredName WRITE setPreferredName NOTIFY preferredNameChanged)

public:
    explicit WDFocusLanding(QQuickItem *parent = nullptr);

    QString preferredName() const { return m_preferredName; }
    void setPreferredName(const QString &name);

    // Answers whether it moved the focus.
    Q_INVOKABLE bool land(QQuickItem *container);

Q_SIGNALS:
    void preferredNameChanged();

private:
    static QQuickItem *controlNamed(QQuickItem *container, const QString &name);

    QString m_preferredName;
};
