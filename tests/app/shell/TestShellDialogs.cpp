#include "app/shell/ShellDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QtTest>

#include <functional>

// The notice about local data that cannot be saved: shown without blocking, one at a time. Every
// box's title shows whole in the title bar Qt draws where the desktop draws none.
class TestShellDialogs : public QObject
{
    Q_OBJECT

public:
    static void initMain() { qputenv("QT_QPA_PLATFORM", "offscreen"); }

private Q_SLOTS:
    // A notice left open would be read as the next case's box.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(widget) != nullptr)
                widget->close();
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

    void everyBoxShowsItsWholeTitle_data()
    {
        QTest::addColumn<std::function<void(MessageBoxDialogs &)>>("show");
        using Show = std::function<void(MessageBoxDialogs &)>;
        QTest::newRow("idle question") << Show([](MessageBoxDialogs &d) { d.askIdleDecision(); });
        QTest::newRow("taken over") << Show([](MessageBoxDialogs &d) { d.showSessionTakenOver(); });
        QTest::newRow("launch problem") << Show([](MessageBoxDialogs &d) {
            d.showLaunchProblem(QStringLiteral("Cannot start"), QStringLiteral("Why."));
        });
        QTest::newRow("informational") << Show([](MessageBoxDialogs &d) {
            d.presentInformational(QStringLiteral("Done."), std::nullopt);
        });
        QTest::newRow("notice") << Show([](MessageBoxDialogs &d) {
            d.presentNotice(QStringLiteral("Short."), QStringLiteral("Also short."));
        });
    }

    // That title bar centres the title across the window's whole width (a 3 px border either
    // side) and cuts it, without an ellipsis, 77 px from the right edge, where the minimise button
    // begins, and 35 px from the left, past the window's icon.
    void everyBoxShowsItsWholeTitle()
    {
        QFETCH(std::function<void(MessageBoxDialogs &)>, show);
        MessageBoxDialogs dialogs;
        int width = 0;
        QString title;
        // The modal ones are read and answered from inside their own loop.
        QTimer reader;
        reader.setInterval(20);
        connect(&reader, &QTimer::timeout, this, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box == nullptr || !box->isVisible())
                    continue;
                width = box->width();
                title = box->windowTitle();
                box->buttons().constLast()->click();
                reader.stop();
                return;
            }
        });
        reader.start();
        show(dialogs);
        QTRY_VERIFY(!reader.isActive());
        QFont font = QApplication::font();
        font.setPixelSize(14);
        const int titleWidth = QFontMetrics(font).horizontalAdvance(title);
        const int surface = width + 6;
        QVERIFY2((surface + titleWidth) / 2 <= surface - 77 && (surface - titleWidth) / 2 >= 35,
                 qPrintable(QStringLiteral("a title %1 px wide in a box %2 px wide")
                                .arg(titleWidth)
                                .arg(width)));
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
