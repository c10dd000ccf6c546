#include "app/state/MainTab.h"
#include "ui/root/SignedInScene.h"
#include "ui/tracker/TrackerActiveViewModel.h"
#include "ui/tracker/TrackerServices.h"

#include <QAccessible>
#include <QApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_SignInPlugin)

namespace {

// What the application's own tree says of one showing object.
struct Accessible
{
    QString role;
    QString name;
    QString description;
    QStringList states;

    bool has(const char *state) const { return states.contains(QLatin1String(state)); }

    // This Qt makes text focusable too; a control is what else the focus reaches.
    bool isControl() const
    {
        static const QStringList texts = {QStringLiteral("label"), QStringLiteral("status bar"),
                                          QStringLiteral("alert")};
        return has("focusable") && !texts.contains(role);
    }

    // Qt withholds the name of a field that hides its text, whatever the QML says; a screen
    // reader then reads its description.
    bool isNamed() const
    {
        return !name.trimmed().isEmpty() ||
               (role == u"password text" && !description.trimmed().isEmpty());
    }
};

// The sign-in flow's sub-screens, each built as the flow builds it.
const char *const subScreenSources[][2] = {
    {"one-time code", "OTPVerificationView { anchors.fill: parent; email: 'anna@example.com' }"},
    {"company choice", "CompanySelectionView { anchors.fill: parent; userName: 'Anna';"
                       " companies: [{ name: 'Zeta Works', endpoint: 'zeta.example.com' },"
                       " { name: 'Beta', endpoint: 'beta.example.com' }] }"},
    {"forgotten password",
     "ForgotPasswordView { anchors.fill: parent; initialEmail: 'anna@example.com' }"},
};

} // namespace

// Every screen as a screen reader meets it: the live accessibility tree, read over AT-SPI by a
// separate client as an assistive technology reads it, holds every control the Tab key reaches,
// each with a role and a name.
class TestAccessibleNames : public QObject
{
    Q_OBJECT

private:
    QQmlEngine m_engine;

    std::unique_ptr<QQuickView> showRoot(RootViewModel &model)
    {
        auto view = std::make_unique<QQuickView>(&m_engine, nullptr);
        view->setResizeMode(QQuickView::SizeViewToRootObject);
        view->setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&model)}});
        view->setSource(
            QUrl(QStringLiteral("qrc:/qt-project.org/imports/Zuvevivezid/Root/qml/RootView.qml")));
        return shown(std::move(view));
    }

    std::unique_ptr<QQuickView> showSubScreen(const QByteArray &screen)
    {
        auto view = std::make_unique<QQuickView>(&m_engine, nullptr);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Zuvevivezid.SignIn\nItem { width: 340; "
                          "height: 560\n" +
                              screen + "\n}",
                          QUrl(QStringLiteral("qrc:/virtual/SubScreen.qml")));
        auto *root = qobject_cast<QQuickItem *>(component.create());
        if (!root) {
            qWarning() << component.errorString();
            return {};
        }
        view->setContent(QUrl(), nullptr, root);
        return shown(std::move(view));
    }

    static std::unique_ptr<QQuickView> shown(std::unique_ptr<QQuickView> view)
    {
        for (const QQmlError &error : view->errors())
            qWarning() << error.toString();
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return {};
        QTest::qWait(300);
        return view;
    }

    // The items the Tab key walks through, once round.
    static QList<QQuickItem *> tabChain(QQuickView &view)
    {
        QList<QQuickItem *> chain;
        QQuickItem *item = view.contentItem()->nextItemInFocusChain(true);
        while (item && item != view.contentItem() && !chain.contains(item)) {
            if (item->activeFocusOnTab() && item->isVisible())
                chain.append(item);
            item = item->nextItemInFocusChain(true);
        }
        return chain;
    }

    // The separate client, run on this process; the event loop runs meanwhile, so the
    // application answers the client's questions.
    static bool runClient(const QStringList &arguments, QByteArray *output = nullptr)
    {
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QSignalSpy finished(&client, &QProcess::finished);
        client.start(QStringLiteral(ZUV_SYSTEM_PYTHON),
                     QStringList{QStringLiteral(ZUV_TREE_CLIENT),
                                 QString::number(QCoreApplication::applicationPid())} +
                         arguments);
        if (!finished.wait(60000) || client.exitCode() != 0)
            return false;
        if (output)
            *output = client.readAllStandardOutput();
        return true;
    }

    static QList<Accessible> readTree()
    {
        QByteArray output;
        if (!runClient({}, &output)) {
            qWarning() << "the accessibility client failed";
            return {};
        }
        QList<Accessible> found;
        const QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList fields = line.split(u'\t');
            found.append({fields.value(0), fields.value(1), fields.value(2),
                          fields.value(3).split(u',', Qt::SkipEmptyParts)});
        }
        return found;
    }

    static const Accessible *named(const QList<Accessible> &found, const QString &name)
    {
        for (const Accessible &object : found) {
            if (object.name == name)
                return &object;
        }
        return nullptr;
    }

    // Shown to a person: visible, inside the window, and not faded out to nothing.
    static bool isSeen(const QQuickItem *item)
    {
        if (!item->isVisible() || !item->window())
            return false;
        const QRectF inWindow = item->mapRectToScene(item->boundingRect());
        if (!inWindow.intersects(QRectF(QPointF(0, 0), item->window()->size())))
            return false;
        for (; item; item = item->parentItem()) {
            if (qFuzzyIsNull(item->opacity()))
                return false;
        }
        return true;
    }

    // What the QML says of an item through Accessible.
    static QVariant declared(const QQuickItem *item, const char *property)
    {
        for (const QObject *child : item->children()) {
            if (child->inherits("QQuickAccessibleAttached"))
                return child->property(property);
        }
        return {};
    }

    static bool isInsideControl(const QQuickItem *item)
    {
        for (item = item->parentItem(); item; item = item->parentItem()) {
            if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput"))
                return true;
        }
        return false;
    }

    // By the items' own tree: a repeated item has no object parent.
    static QList<QQuickItem *> seenItems(QQuickItem *under, const char *className)
    {
        QList<QQuickItem *> items;
        const QList<QQuickItem *> children = under->childItems();
        for (QQuickItem *item : children) {
            if (item->inherits(className) && isSeen(item))
                items.append(item);
            items += seenItems(item, className);
        }
        return items;
    }

    // Every text a person sees outside a button (whose name says it) is read out.
    static void checkTexts(QQuickView &view, const QList<Accessible> &found)
    {
        QStringList unread;
        for (const QQuickItem *text : seenItems(view.contentItem(), "QQuickText")) {
            // A piece of a line that is read whole (a digit of the clock): the line.
            const QQuickItem *const line =
                declared(text, "ignored").toBool() ? text->parentItem() : text;
            QString shown = line->property("text").toString();
            if (line->property("textFormat").toInt() != Qt::PlainText)
                shown = QTextDocumentFragment::fromHtml(shown).toPlainText();
            shown = shown.simplified();
            if (shown.isEmpty() || isInsideControl(text))
                continue;
            if (!named(found, shown))
                unread.append(shown);
        }
        QVERIFY2(unread.isEmpty(), qPrintable(u"not in the tree: "_qs + unread.join(u" | ")));
    }

    // A button's enabled state reads as the button's own.
    static void checkButtonStates(QQuickView &view, const QList<Accessible> &found)
    {
        QStringList wrong;
        for (QQuickItem *button : seenItems(view.contentItem(), "QQuickAbstractButton")) {
            QAccessibleInterface *const own = QAccessible::queryAccessibleInterface(button);
            const QString name = own ? own->text(QAccessible::Name) : QString();
            const Accessible *const read = named(found, name);
            if (!read || read->has("enabled") != button->isEnabled() ||
                read->has("sensitive") != button->isEnabled())
                wrong.append(name + (button->isEnabled() ? u" (enabled)"_qs : u" (disabled)"_qs));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(u"read wrongly: "_qs + wrong.join(u", ")));
    }

    static void checkTree(QQuickView &view)
    {
        const QList<QQuickItem *> chain = tabChain(view);
        QVERIFY2(!chain.isEmpty(), "no control on the screen takes the focus");
        const QList<Accessible> found = readTree();
        QStringList nameless;
        qsizetype controls = 0;
        for (const Accessible &object : found) {
            if (!object.isControl())
                continue;
            ++controls;
            if (!object.isNamed() || object.role == u"unknown" || object.role == u"filler")
                nameless.append(object.role);
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(u"without a name or a role: "_qs +
                                                nameless.join(QStringLiteral(", "))));
        QStringList chainNames;
        for (const QQuickItem *item : chain)
            chainNames.append(item->objectName());
        QVERIFY2(controls >= chain.size(),
                 qPrintable(QStringLiteral("%1 focusable in the tree, %2 on the Tab key's walk: %3")
                                .arg(controls)
                                .arg(chain.size())
                                .arg(chainNames.join(QStringLiteral(", ")))));
        checkTexts(view, found);
        if (QTest::currentTestFailed())
            return;
        checkButtonStates(view, found);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                 "runs inside scripts/with-test-session.sh");
    }

    void signInScreen()
    {
        ShellTestRig rig;
        rig.finishRestore(false);
        ScreenServicesRig screens(rig);
        RootViewModel model(
            {*rig.appState, rig.sessionManager(), rig.random, screens.screens(), true});
        const auto view = showRoot(model);
        QVERIFY(view);
        QVERIFY(view->rootObject()->findChild<QQuickItem *>(QStringLiteral("loginForm")));
        checkTree(*view);
        if (QTest::currentTestFailed())
            return;
        // The no-account card's controls too.
        auto *const loginView =
            view->rootObject()->findChild<QQuickItem *>(QStringLiteral("signInScreen"));
        QVERIFY(loginView);
        loginView->setProperty("showNoAccountInfo", true);
        checkTree(*view);
    }

    void signInSubScreens_data()
    {
        QTest::addColumn<QByteArray>("screen");
        for (const auto &[tag, source] : subScreenSources)
            QTest::newRow(tag) << QByteArray(source);
    }

    void signInSubScreens()
    {
        QFETCH(QByteArray, screen);
        const auto view = showSubScreen(screen);
        QVERIFY(view);
        checkTree(*view);
    }

    void signedInScreens_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("tracking");
        QTest::addColumn<bool>("targetForm");
        // What reads as selected: the current tab, the current segment.
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("tracker, not tracking")
            << int(MainTab::Tracker) << false << false << QStringList{u"Tracker"_qs};
        QTest::newRow("tracker, tracking")
            << int(MainTab::Tracker) << true << false << QStringList{u"Tracker"_qs};
        QTest::newRow("tracker, daily-target form")
            << int(MainTab::Tracker) << true << true << QStringList{u"Tracker"_qs};
        QTest::newRow("summary") << int(MainTab::Summary) << false << false
                                 << QStringList{u"Summary"_qs, u"Today"_qs};
        QTest::newRow("screenshots")
            << int(MainTab::Screenshots) << false << false << QStringList{u"Screenshots"_qs};
        QTest::newRow("settings") << int(MainTab::Settings) << false << false
                                  << QStringList{u"Settings"_qs};
    }

    void signedInScreens()
    {
        QFETCH(int, tab);
        QFETCH(bool, tracking);
        QFETCH(bool, targetForm);
        QFETCH(QStringList, selected);
        SignedInScene scene;
        if (tracking) {
            scene.startTracking();
            QVERIFY(scene.rig.sessionManager().isTracking());
        }
        scene.model.selectTab(tab);
        const auto view = showRoot(scene.model);
        QVERIFY(view);
        QVERIFY(view->rootObject()->findChild<QQuickItem *>(QStringLiteral("signedInLayout")));
        if (targetForm) {
            auto *const active =
                view->rootObject()->findChild<QQuickItem *>(QStringLiteral("trackerActiveView"));
            QVERIFY(active);
            auto *const tracker = active->property("viewModel").value<TrackerActiveViewModel *>();
            tracker->openTargetForm();
            QTRY_VERIFY(view->rootObject()
                            ->findChild<QObject *>(QStringLiteral("targetForm"))
                            ->property("opened")
                            .toBool());
        }
        checkTree(*view);
        if (QTest::currentTestFailed())
            return;
        QStringList readSelected;
        for (const Accessible &object : readTree()) {
            if (object.has("selected"))
                readSelected.append(object.name);
        }
        readSelected.sort();
        selected.sort();
        QCOMPARE(readSelected, selected);
    }

    // A screen reader's "press" does what a click does, on the design system's buttons, tabs,
    // segments and the task field (whose menu is read while it is open).
    void pressing_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("tracking");
        QTest::addColumn<QString>("pressed");
        // What then shows, by role and name, and a state it has (or none).
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("state");
        // In the menu it opens, the entry then pressed, which the pressed field then reads.
        QTest::addColumn<QString>("entry");
        const int tracker = int(MainTab::Tracker);
        QTest::newRow("start") << tracker << false << u"Start Tracking"_qs << u"status bar"_qs
                               << u"Tracking"_qs << QString() << QString();
        QTest::newRow("pause") << tracker << true << u"Pause"_qs << u"status bar"_qs << u"Paused"_qs
                               << QString() << QString();
        QTest::newRow("tab") << tracker << false << u"Summary"_qs << u"page tab"_qs << u"Summary"_qs
                             << u"selected"_qs << QString();
        QTest::newRow("segment") << int(MainTab::Summary) << false << u"This Week"_qs
                                 << u"push button"_qs << u"This Week"_qs << u"selected"_qs
                                 << QString();
        QTest::newRow("logout") << int(MainTab::Settings) << false << u"Logout"_qs << u"label"_qs
                                << u"Logout from Zudevav EvozUvarevu?"_qs << QString() << QString();
        QTest::newRow("task menu") << tracker << false << u"Task"_qs << u"menu item"_qs
                                   << u"Website redesign"_qs << QString() << u"Website redesign"_qs;
    }

    void pressing()
    {
        QFETCH(int, tab);
        QFETCH(bool, tracking);
        QFETCH(QString, pressed);
        QFETCH(QString, role);
        QFETCH(QString, name);
        QFETCH(QString, state);
        QFETCH(QString, entry);
        SignedInScene scene;
        if (tracking)
            scene.startTracking();
        scene.model.selectTab(tab);
        const auto view = showRoot(scene.model);
        QVERIFY(view);
        // A menu holds the event loop while it is open: it is read then, and closed.
        QList<Accessible> readWhileOpen;
        QTimer menuWatch;
        menuWatch.setInterval(100);
        connect(&menuWatch, &QTimer::timeout, this, [&] {
            if (QWidget *const menu = QApplication::activePopupWidget()) {
                menuWatch.stop();
                QTest::qWait(300);
                readWhileOpen = readTree();
                if (entry.isEmpty() || !runClient({entry}))
                    menu->close();
                else // closed still, should the entry's press not close it
                    QTimer::singleShot(3000, menu, &QWidget::close);
            }
        });
        menuWatch.start();
        QVERIFY2(runClient({pressed}), "nothing to press");
        const auto shows = [&] {
            const QList<Accessible> found = readWhileOpen.isEmpty() ? readTree() : readWhileOpen;
            for (const Accessible &object : found) {
                if (object.role == role && object.name == name &&
                    (state.isEmpty() || object.states.contains(state)))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows(), 10000);
        if (entry.isEmpty())
            return;
        QTRY_VERIFY(!QApplication::activePopupWidget());
        const QList<Accessible> after = readTree();
        const Accessible *const field = named(after, pressed);
        QVERIFY(field);
        QCOMPARE(field->description, entry);
    }

    // The status announces itself when it changes: its new name reaches a screen reader on an
    // object whose role is announced; the running clock's seconds reach it only as a label's.
    void announcing()
    {
        SignedInScene scene;
        scene.startTracking();
        const auto view = showRoot(scene.model);
        QVERIFY(view);
        readTree(); // the client's first reading makes the whole tree known
        QProcess listener;
        listener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        listener.start(QStringLiteral(ZUV_SYSTEM_PYTHON),
                       {QStringLiteral(ZUV_TREE_CLIENT),
                        QString::number(QCoreApplication::applicationPid()),
                        QStringLiteral("--events"), QStringLiteral("4")});
        QTRY_VERIFY_WITH_TIMEOUT(listener.canReadLine(), 30000);
        QCOMPARE(listener.readLine().trimmed(), QByteArray("listening"));
        QTest::qWait(1500); // the application hears of the new listener
        // The clock's seconds, as they pass.
        auto *const clock = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("clock"));
        QVERIFY(clock);
        for (int second = 1; second <= 3; ++second) {
            clock->setProperty("text", QStringLiteral("00:00:0%1").arg(second));
            QTest::qWait(300);
        }
        scene.rig.sessionManager().pauseTracking();
        QTRY_COMPARE_WITH_TIMEOUT(listener.state(), QProcess::NotRunning, 30000);
        QStringList announced;
        const QStringList lines =
            QString::fromUtf8(listener.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList fields = line.split(u'\t');
            if (fields.value(1) == u"status bar" || fields.value(1) == u"alert")
                announced.append(fields.value(1) + u": "_qs + fields.value(2));
        }
        QCOMPARE(announced, QStringList{u"status bar: Paused"_qs});
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "TestAccessibleNames.moc"
