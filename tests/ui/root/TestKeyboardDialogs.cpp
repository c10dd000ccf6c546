#include "ui/design/WD.h"
#include "ui/design/WDColorMath.h"
#include "ui/root/SignedInScene.h"
#include "ui/tracker/TrackerActiveViewModel.h"
#include "ui/tracker/TrackerServices.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

namespace {

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString focusedName(const QQuickWindow &window)
{
    const QQuickItem *focused = window.activeFocusItem();
    return focused ? focused->objectName() : QString();
}

// Presses the key until the control of that name has the focus; false when it never comes.
bool walkTo(QQuickWindow &window, const QString &name, Qt::Key key = Qt::Key_Tab)
{
    for (int step = 0; step < 40 && focusedName(window) != name; ++step)
        QTest::keyClick(&window, key);
    return focusedName(window) == name;
}

} // namespace

// Escape closes what stands over a screen, wherever the pointer left the focus: the logout
// confirmation, the screenshot viewer and the daily-target form. What stands over a screen
// holds the keyboard's focus and gives it back; every control is reached, in sight, with its
// ring; a screen that replaces another hands the focus on.
class TestKeyboardDialogs : public QObject
{
    Q_OBJECT

private:
    QQmlEngine m_engine;

    std::unique_ptr<QQuickView> showRoot(SignedInScene &scene)
    {
        auto view = std::make_unique<QQuickView>(&m_engine, nullptr);
        view->setResizeMode(QQuickView::SizeViewToRootObject);
        view->setInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(&scene.model)}});
        view->setSource(
            QUrl(QStringLiteral("qrc:/qt-project.org/imports/Zuvevivezid/Root/qml/RootView.qml")));
        view->show();
        view->requestActivate();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }
    // By the items' own tree: a repeater's items have no parent object.
    static QQuickItem *find(const QQuickView &view, const QString &name)
    {
        return findWithin(view.contentItem(), name);
    }
    static QQuickItem *findWithin(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findWithin(child, name))
                return found;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void cleanup() { WD::setPalette(WDPalette::pink()); }

    void escapeClosesTheDialog_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("closingSignal");
        // Where the keyboard starts once it is shown: the safe answer, the viewer's way out.
        QTest::addColumn<QString>("firstFocus");
        QTest::newRow("logout confirmation, shown after the screen")
            << QByteArray("import QtQuick\nimport QtQuick.Layouts\nimport Zuvevivezid.Settings\n"
                          "ColumnLayout { width: 340; height: 200\n"
                          "  property alias box: box\n"
                          "  SettingsConfirmBox { id: box; visible: false; question: 'Logout?';"
                          " confirmText: 'Logout' }\n"
                          "  Component.onCompleted: Qt.callLater(() => box.visible = true) }")
            << QByteArray(SIGNAL(cancelled())) << QStringLiteral("cancelButton");
        QTest::newRow("screenshot viewer")
            << QByteArray("import QtQuick\nimport Zuvevivezid.Reports\n"
                          "ScreenshotViewer { timeRange: '09:00 - 09:10' }")
            << QByteArray(SIGNAL(closeRequested())) << QStringLiteral("viewerCloseButton");
    }

    void escapeClosesTheDialog()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, closingSignal);
        QFETCH(QString, firstFocus);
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
        QTRY_COMPARE(focusedName(*window), firstFocus);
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

    // "Set Target" from the keyboard: the card turns when the Tab key reaches it, Space opens
    // the form with the focus in the hours and the ring drawn over the form, and the form,
    // however it closes, gives the focus back to the card.
    void dailyTargetIsSetFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("closingControl");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Save") << QStringLiteral("saveTargetButton") << true;
        QTest::newRow("Cancel") << QStringLiteral("cancelTargetButton") << false;
        QTest::newRow("Escape") << QString() << false;
    }

    void dailyTargetIsSetFromTheKeyboard()
    {
        QFETCH(QString, closingControl);
        QFETCH(bool, saved);
        SignedInScene scene;
        scene.startTracking();
        const auto view = showRoot(scene);
        QVERIFY(view);
        QQuickItem *active = nullptr;
        QTRY_VERIFY((active = find(*view, QStringLiteral("trackerActiveView"))) != nullptr);
        auto *tracker = active->property("viewModel").value<TrackerActiveViewModel *>();
        const QString goalBefore = tracker->goalText();

        QVERIFY(walkTo(*view, QStringLiteral("targetCard")));
        QTRY_VERIFY(tracker->flipped());
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTRY_VERIFY(tracker->showTargetForm());
        QQuickItem *hours = find(*view, QStringLiteral("hoursField"));
        QTRY_VERIFY(view->activeFocusItem() && hours->isAncestorOf(view->activeFocusItem()));

        // The ring's own stroke shows left of the field, over the form's surface.
        const auto *ring = find(*view, QStringLiteral("focusRing"));
        QTRY_VERIFY(ring->isVisible());
        const QColor ringColour =
            ring->property("border").value<QObject *>()->property("color").value<QColor>();
        const auto strokeColour = [&] {
            const QRectF field = sceneRect(view->activeFocusItem());
            return view->grabWindow().pixelColor(int(field.left()) - 3, int(field.center().y()));
        };
        QTRY_VERIFY2(WDColorMath::contrastRatio(strokeColour(), ringColour) < 1.1,
                     qPrintable(strokeColour().name()));

        QVERIFY(walkTo(*view, QStringLiteral("stepUp")));
        QTest::keyClick(view.get(), Qt::Key_Space);
        if (closingControl.isEmpty()) {
            QTest::keyClick(view.get(), Qt::Key_Escape);
        } else {
            QVERIFY(walkTo(*view, closingControl));
            QTest::keyClick(view.get(), Qt::Key_Return);
        }
        QTRY_VERIFY(!tracker->showTargetForm());
        QCOMPARE(tracker->goalText() != goalBefore, saved);
        QTRY_COMPARE(focusedName(*view), QStringLiteral("targetCard"));
        QVERIFY(tracker->flipped());
    }

    // While a session runs, started from the keyboard, Tab walks every control once in reading
    // order and Backtab walks them back, with no stop out of sight. Each step leaves the target
    // card the time to turn as the focus comes and goes.
    void tabWalksTheTrackingScreenInReadingOrder_data()
    {
        QTest::addColumn<QStringList>("pressed");
        QTest::addColumn<QString>("pauseOrResume");
        QTest::newRow("tracking") << QStringList{u"startTrackingButton"_qs} << u"pauseButton"_qs;
        QTest::newRow("paused") << QStringList{u"startTrackingButton"_qs, u"pauseButton"_qs}
                                << u"resumeButton"_qs;
    }

    void tabWalksTheTrackingScreenInReadingOrder()
    {
        QFETCH(QStringList, pressed);
        QFETCH(QString, pauseOrResume);
        SignedInScene scene;
        const auto view = showRoot(scene);
        QVERIFY(view);
        for (const QString &control : pressed) {
            QTRY_VERIFY(find(*view, control) != nullptr);
            QVERIFY(walkTo(*view, control));
            QTest::keyClick(view.get(), Qt::Key_Space);
        }
        QTRY_VERIFY(find(*view, pauseOrResume) != nullptr);
        QStringList order = u"openWindowButton logoButton targetCard %1 stopButton mainTabTracker "
                            u"mainTabSummary mainTabScreenshots mainTabSettings openWindowButton"_qs
                                .arg(pauseOrResume)
                                .split(u' ');
        QVERIFY(walkTo(*view, order.first()));
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            QStringList walked = {focusedName(*view)};
            while (walked.size() < order.size()) {
                QTest::keyClick(view.get(), key);
                QTest::qWait(400);
                walked.append(focusedName(*view));
            }
            QCOMPARE(walked, order);
            std::reverse(order.begin(), order.end());
        }
    }

    // The logout confirmation in the settings tab: Tab stays on its two answers, and once
    // answered the focus is back on Logout.
    void confirmationHoldsTheFocusUntilAnswered()
    {
        SignedInScene scene;
        scene.model.selectTab(int(MainTab::Settings));
        const auto view = showRoot(scene);
        QVERIFY(view);
        QQuickItem *confirm = nullptr;
        QTRY_VERIFY((confirm = find(*view, QStringLiteral("logoutConfirm"))) != nullptr);
        QVERIFY(walkTo(*view, QStringLiteral("logoutButton")));
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTRY_VERIFY(confirm->isVisible());
        QTRY_COMPARE(focusedName(*view), QStringLiteral("cancelButton"));
        for (const char *next : {"confirmButton", "cancelButton", "confirmButton"}) {
            QTest::keyClick(view.get(), Qt::Key_Tab);
            QCOMPARE(focusedName(*view), QString::fromLatin1(next));
        }
        QTest::keyClick(view.get(), Qt::Key_Backtab);
        QCOMPARE(focusedName(*view), QStringLiteral("cancelButton"));
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!confirm->isVisible());
        QTRY_COMPARE(focusedName(*view), QStringLiteral("logoutButton"));
    }

    // The settings tab is taller than the popover: what the keyboard reaches below the edge
    // comes into sight, and the page and arrow keys scroll it.
    void keyboardScrollsTheSettings_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("control");
        QTest::newRow("Check update, reached by Tab")
            << int(Qt::Key_Tab) << QStringLiteral("checkUpdateButton");
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << QString();
        QTest::newRow("arrow down") << int(Qt::Key_Down) << QString();
    }

    void keyboardScrollsTheSettings()
    {
        QFETCH(int, key);
        QFETCH(QString, control);
        SignedInScene scene;
        scene.model.selectTab(int(MainTab::Settings));
        const auto view = showRoot(scene);
        QVERIFY(view);
        QQuickItem *tab = nullptr;
        QTRY_VERIFY((tab = find(*view, QStringLiteral("settingsTab"))) != nullptr);
        QTRY_VERIFY(tab->property("contentHeight").toReal() > tab->height());
        // Something on the screen has the focus, as a person on the keyboard would have it.
        QVERIFY(walkTo(*view, QStringLiteral("refreshPermissionsButton")));
        QCOMPARE(tab->property("contentY").toReal(), -tab->property("topMargin").toReal());
        if (control.isEmpty()) {
            QTest::keyClick(view.get(), Qt::Key(key));
            QTRY_VERIFY(tab->property("contentY").toReal() > 0);
            return;
        }
        QVERIFY(walkTo(*view, control, Qt::Key(key)));
        const QRectF shown = sceneRect(find(*view, control));
        QTRY_VERIFY2(
            sceneRect(tab).contains(sceneRect(find(*view, control))),
            qPrintable(
                QStringLiteral("%1 below %2").arg(shown.bottom()).arg(sceneRect(tab).bottom())));
    }

    // The header's logo and the tab bar's last tab are reached by the Tab key, each with its
    // ring whole inside the window.
    void edgeControlsAreReachedWithTheirRingInside_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("logo") << QStringLiteral("logoButton");
        QTest::newRow("last tab, on the bottom edge") << QStringLiteral("mainTabSettings");
    }

    void edgeControlsAreReachedWithTheirRingInside()
    {
        QFETCH(QString, control);
        SignedInScene scene;
        const auto view = showRoot(scene);
        QVERIFY(view);
        QVERIFY(walkTo(*view, control));
        const auto *ring = find(*view, QStringLiteral("focusRing"));
        QTRY_VERIFY(ring->isVisible());
        const QRectF window(0, 0, view->width(), view->height());
        QTRY_VERIFY2(window.contains(sceneRect(ring)),
                     qPrintable(QStringLiteral("ring bottom %1 in %2")
                                    .arg(sceneRect(ring).bottom())
                                    .arg(view->height())));
    }

    // Escape that nothing on the popover's screen takes closes the popover; one that closes
    // something on it does not.
    void escapeClosesThePopover_data()
    {
        QTest::addColumn<bool>("formOpen");
        QTest::addColumn<int>("dismissals");
        QTest::newRow("nothing open") << false << 1;
        QTest::newRow("the target form open") << true << 0;
    }

    void escapeClosesThePopover()
    {
        QFETCH(bool, formOpen);
        QFETCH(int, dismissals);
        SignedInScene scene;
        scene.startTracking();
        const auto view = showRoot(scene);
        QVERIFY(view);
        QSignalSpy dismissed(view->rootObject(), SIGNAL(dismissRequested()));
        QVERIFY(walkTo(*view, QStringLiteral("stopButton")));
        if (formOpen) {
            QVERIFY(walkTo(*view, QStringLiteral("targetCard")));
            QTest::keyClick(view.get(), Qt::Key_Space);
            QTRY_VERIFY(view->rootObject()
                            ->findChild<QObject *>(QStringLiteral("targetForm"))
                            ->property("opened")
                            .toBool());
        }
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QCOMPARE(dismissed.count(), dismissals);
    }

    // A screen that replaces the one that had the focus hands it on: to the tracker's first
    // control after sign-in, to the same swatch after a palette change rebuilt every screen.
    void focusLandsOnTheNextScreen_data()
    {
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<QString>("landing");
        QTest::newRow("after sign-in") << true << QStringLiteral("startTrackingButton");
        QTest::newRow("after a palette change") << false << QStringLiteral("swatch-orange");
    }

    void focusLandsOnTheNextScreen()
    {
        QFETCH(bool, signIn);
        QFETCH(QString, landing);
        SignedInScene scene;
        if (signIn)
            scene.rig.appState->setIsAuthenticated(false);
        else
            scene.model.selectTab(int(MainTab::Settings));
        const auto view = showRoot(scene);
        QVERIFY(view);
        if (signIn) {
            QTRY_VERIFY(find(*view, QStringLiteral("emailField")) != nullptr);
            QTRY_COMPARE(focusedName(*view), QStringLiteral("emailField"));
            scene.rig.appState->setIsAuthenticated(true);
        } else {
            QTRY_VERIFY(find(*view, landing) != nullptr);
            QVERIFY(walkTo(*view, landing));
            QTest::keyClick(view.get(), Qt::Key_Space);
        }
        QTRY_COMPARE(focusedName(*view), landing);
        QVERIFY(find(*view, landing)->isVisible());
    }
};

QTEST_MAIN(TestKeyboardDialogs)
#include "TestKeyboardDialogs.moc"
