#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// Text limited to a number of lines that may shrink to a share of its size to fit them: the
// largest whole pixel size from the full size down to the smallest allowed at which the text
// wraps into the lines within the width. Where even the smallest does not fit, the text keeps
// that size and its last line ends in an ellipsis.
class WDTextFit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY inputChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY inputChanged)
    Q_PROPERTY(
        int maximumLineCount READ maximumLineCount WRITE setMaximumLineCount NOTIFY inputChanged)
    Q_PROPERTY(double minimumScale READ minimumScale WRITE setMinimumScale NOTIFY inputChanged)
    Q_PROPERTY(int pixelSize READ pixelSize NOTIFY inputChanged)
    Q_PROPERTY(bool elided READ elided NOTIFY inputChanged)

public:
    struct Result
    {
        int pixelSize = 0;
        bool elided = false;

        friend bool operator==(const Result &, const Result &) = default;
    };

    explicit WDTextFit(QObject *parent = nullptr);

    // font carries the full pixel size.
    static Result fit(const QString &text, const QFont &font, double width, int maximumLineCount,
                      double minimumScale);
    // Whether the text wraps into at most that many lines, none wider than the width.
    static bool fits(const QString &text, const QFont &font, double width, int maximumLineCount);
    // The smallest whole pixel size the scale allows (never below 1).
    static int smallestPixelSize(int fullPixelSize, double minimumScale);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    double width() const { return m_width; }
    void setWidth(double width);
    int maximumLineCount() const { return m_maximumLineCount; }
    void setMaximumLineCount(int count);
    double minimumScale() const { return m_minimumScale; }
    void setMinimumScale(double scale);

    int pixelSize() const { return m_result.pixelSize; }
    bool elided() const { return m_result.elided; }

Q_SIGNALS:
    void inputChanged();

private:
    void refit();

    QString m_text;
    QFont m_font;
    double m_width = 0.0;
    int m_maximumLineCount = 1;
    double m_minimumScale = 1.0;
    Result m_result;
};
