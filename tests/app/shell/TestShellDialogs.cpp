#include "app/shell/ShellDialogs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The notice about local data that cannot be saved: shown without blocking, one at a time. Every
// box's title shows whole in the title bar Qt draws where the desktop draws none.
class TestShellDialogs : public QObject
{
    Q_OBJECT

public:
    static void initMain() { qputenv("QT_QPA_PLATFORM", "offscreen"); }

private Q_SLOTS:
    // Escape and closing the window leave the idle question open: neither stops the session.
    void idleQuestionIgnoresEscapeAndClosing()
    {
        MessageBoxDialogs dialogs;
        QTimer gestures;
        connect(&gestures, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                QTest::keyClick(box, Qt::Key_Escape);
                box->close();
                QVERIFY(box->isVisible());
                box->defaultButton()->click();
            }
        });
        gestures.start(10);
        QCOMPARE(dialogs.askIdleDecision(), ShellDialogs::IdleAnswer::Continue);
    }

    void noticeNeitherBlocksNorStacks()
    {
        MessageBoxDialogs dialogs;
        const QString message = QStringLiteral("Tracked time cannot be saved.");
        dialogs.presentNotice(message, QStringLiteral("first"));
        dialogs.presentNotice(message, QStringLiteral("second"));
        dialogs.presentNotice(QStringLiteral("Another matter."), QStringLiteral("other"));

        QList<QMessageBox *> saving = openNotices(message);
        QCOMPARE(saving.size(), 1);
        QCOMPARE(saving.first()->informativeText(), QStringLiteral("second"));
        QVERIFY(saving.first()->isVisible());
        QCOMPARE(saving.first()->windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(openNotices(QStringLiteral("Another matter.")).size(), 1);

        // Once answered, the next failure shows it again.
        saving.first()->buttons().first()->click();
        QTRY_VERIFY(openNotices(message).isEmpty());
        dialogs.presentNotice(message, QStringLiteral("third"));
        QCOMPARE(openNotices(message).size(), 1);
    }

    // That title bar centres the title across the window (3 px borders) and cuts it, without an
    // ellipsis, 77 px from the right edge (the minimise button) and 35 px from the left (the icon).
    void idleQuestionShowsItsWholeTitle()
    {
        MessageBoxDialogs dialogs;
        int surface = 0;
        int title = 0;
        QTimer reader; // the box is read and answered from inside its own loop
        connect(&reader, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                QFont font = QApplication::font();
                font.setPixelSize(14);
                title = QFontMetrics(font).horizontalAdvance(box->windowTitle());
                surface = box->width() + 6;
                box->buttons().constLast()->click();
            }
        });
        reader.start(20);
        dialogs.askIdleDecision();
        QVERIFY2(surface > 0 && (surface + title) / 2 <= surface - 77 &&
                     (surface - title) / 2 >= 35,
                 qPrintable(QStringLiteral("%1 px of title in %2").arg(title).arg(surface)));
    }

    // A screen reader names the takeover alert by what it says, not by its object name.
    void takeoverAlertIsNamedByItsMessage()
    {
        MessageBoxDialogs dialogs;
        QString name;
        QTimer::singleShot(0, this, [&name] {
            auto *const box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            name = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
            box->buttons().first()->click();
        });
        dialogs.showSessionTakenOver();
        QCOMPARE(name, QStringLiteral("Session resumed on another device"));
    }

private:
    static QList<QMessageBox *> openNotices(const QString &message)
    {
        QList<QMessageBox *> open;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible() && box->text() == message &&
                box->objectName() == QLatin1String(MessageBoxDialogs::noticeDialogName))
                open.append(box);
        }
        return open;
    }
};

QTEST_MAIN(TestShellDialogs)
#include "TestShellDialogs.moc"
