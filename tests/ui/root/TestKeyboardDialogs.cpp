#include "ui/root/SignedInScene.h"
#include "ui/tracker/TrackerActiveViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

// Escape closes what stands over a screen, wherever the pointer left the focus: the logout
// confirmation, the screenshot viewer and the daily-target form.
class TestKeyboardDialogs : public QObject
{
    Q_OBJECT

private:
    QQmlEngine m_engine;

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void escapeClosesTheDialog_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("closingSignal");
        QTest::newRow("logout confirmation, shown after the screen")
            << QByteArray("import QtQuick\nimport QtQuick.Layouts\nimport Zuvevivezid.Settings\n"
                          "ColumnLayout { width: 340; height: 200\n"
                          "  property alias box: box\n"
                          "  SettingsConfirmBox { id: box; visible: false; question: 'Logout?';"
                          " confirmText: 'Logout' }\n"
                          "  Component.onCompleted: Qt.callLater(() => box.visible = true) }")
            << QByteArray(SIGNAL(cancelled()));
        QTest::newRow("screenshot viewer")
            << QByteArray("import QtQuick\nimport Zuvevivezid.Reports\n"
                          "ScreenshotViewer { timeRange: '09:00 - 09:10' }")
            << QByteArray(SIGNAL(closeRequested()));
    }

    void escapeClosesTheDialog()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, closingSignal);
        QQmlComponent component(&m_engine);
        component.setData(source, QUrl(QStringLiteral("qrc:/virtual/Dialog.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));

        // A window of its own, or a screen in a view.
        std::unique_ptr<QQuickView> view;
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QObject *dialog = root.get();
        if (!window) {
            view = std::make_unique<QQuickView>(&m_engine, nullptr);
            view->setContent(QUrl(), nullptr, root.release());
            window = view.get();
            dialog = view->rootObject()->property("box").value<QObject *>();
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QSignalSpy closing(dialog, closingSignal.constData());
        QTRY_VERIFY(qobject_cast<QQuickItem *>(dialog) == nullptr ||
                    qobject_cast<QQuickItem *>(dialog)->isVisible());
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(closing.count(), 1);
    }

    void escapeClosesTheDailyTargetForm()
    {
        SignedInScene scene;
        scene.startTracking();

        QQuickView view(&m_engine, nullptr);
        view.setResizeMode(QQuickView::SizeViewToRootObject);
        view.setInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(&scene.model)}});
        view.setSource(
            QUrl(QStringLiteral("qrc:/qt-project.org/imports/Zuvevivezid/Root/qml/RootView.qml")));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem *active = nullptr;
        QTRY_VERIFY((active = view.rootObject()->findChild<QQuickItem *>(
                         QStringLiteral("trackerActiveView"))) != nullptr);
        auto *tracker = active->property("viewModel").value<TrackerActiveViewModel *>();
        QVERIFY(tracker);

        // Opened by the pointer: the focus stays where it was.
        tracker->openTargetForm();
        QTRY_VERIFY(view.rootObject()
                        ->findChild<QObject *>(QStringLiteral("targetForm"))
                        ->property("opened")
                        .toBool());
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(!tracker->showTargetForm());
    }
};

QTEST_MAIN(TestKeyboardDialogs)
#include "TestKeyboardDialogs.moc"
