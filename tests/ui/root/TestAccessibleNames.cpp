#include "app/state/MainTab.h"
#include "ui/SignInServicesRig.h"
#include "ui/root/SignedInScene.h"
#include "ui/signin/ForgotPasswordViewModel.h"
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

#include <algorithm>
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
    QString states;
    QString text; // what its text interface gives

    // This Qt makes texts focusable too; a control is what else the focus reaches.
    bool isControl() const { return states.contains(u"focusable") && role != u"label"; }

    bool isNamed() const { return !name.trimmed().isEmpty(); }
};

// The sign-in flow's sub-screens, each built as the flow builds it.
const char *const subScreenSources[][2] = {
    {"one-time code", "OTPVerificationView { anchors.fill: parent; email: 'anna@example.com' }"},
    {"company choice", "CompanySelectionView { anchors.fill: parent; userName: 'Anna';"
                       " companies: [{ name: 'Zeta Works', endpoint: 'zeta.example.com' },"
                       " { name: 'Beta', endpoint: 'beta.example.com' }] }"},
    {"forgotten password",
     "ForgotPasswordView { anchors.fill: parent; initialEmail: 'anna@example.com';"
     " viewModel: host.forgotModel }"},
};

// The sign-in screen of a launch that finds no sign-in to restore.
struct SignInScene
{
    ShellTestRig rig;
    const bool restored = (rig.finishRestore(false), true);
    ScreenServicesRig screens{rig};
    RootViewModel model{{*rig.appState, rig.sessionManager(), rig.random, screens.screens(), true}};
};

// The notifications the application shows or hides while this lives, as it hands them to the
// screen readers' bridge; each event is handed on.
class StatusAnnouncements
{
public:
    explicit StatusAnnouncements(bool listening)
        : m_listening(listening)
    {
        if (!m_listening)
            return;
        s_current = this;
        QAccessible::installUpdateHandler(&record);
    }
    ~StatusAnnouncements()
    {
        if (m_listening)
            QAccessible::installUpdateHandler(nullptr);
    }
    Q_DISABLE_COPY_MOVE(StatusAnnouncements)

    QStringList changes; // "notification: name, shown" (or hidden)

private:
    static void record(QAccessibleEvent *event)
    {
        const bool shown = event->type() == QAccessible::ObjectShow;
        QAccessibleInterface *const object = event->accessibleInterface();
        if ((shown || event->type() == QAccessible::ObjectHide) && object &&
            object->role() == QAccessible::Notification) {
            s_current->changes.append(u"notification: "_qs + object->text(QAccessible::Name) +
                                      (shown ? u", shown"_qs : u", hidden"_qs));
        }
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(&record);
    }

    static inline StatusAnnouncements *s_current = nullptr;
    const bool m_listening;
};

} // namespace

// Every screen as a screen reader meets it: the live accessibility tree, read over AT-SPI by a
// separate client as an assistive technology reads it, holds every control the Tab key reaches,
// each with a role and a name.
class TestAccessibleNames : public QObject
{
    Q_OBJECT

private:
    UnreachableSignInBackend m_backend;
    ForgotPasswordViewModel m_forgotModel{m_backend};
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
        component.setData("import QtQuick\nimport Zuvevivezid.SignIn\nItem { id: host; width: 340; "
                          "height: 560\nproperty ForgotPasswordViewModel forgotModel\n" +
                              screen + "\n}",
                          QUrl(QStringLiteral("qrc:/virtual/SubScreen.qml")));
        auto *root = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("forgotModel"), QVariant::fromValue(&m_forgotModel)}}));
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

    // The tree as a separate client reads it; the event loop runs meanwhile, so the application
    // answers the client's questions.
    // Given a name, the client presses that object instead, or asks for its focus, and reads none.
    static QList<Accessible> readTree(const QString &pressed = {}, bool focusing = false)
    {
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QSignalSpy finished(&client, &QProcess::finished);
        client.start(QStringLiteral(ZUV_SYSTEM_PYTHON),
                     {QStringLiteral(ZUV_TREE_CLIENT),
                      QString::number(QCoreApplication::applicationPid()), pressed,
                      focusing ? u"focus"_qs : QString()});
        if (!finished.wait(60000) || client.exitCode() != 0) {
            qWarning() << "the accessibility client failed";
            return {};
        }
        QList<Accessible> found;
        const QStringList lines =
            QString::fromUtf8(client.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList fields = line.split(u'\t');
            found.append({fields.value(0), fields.value(1), fields.value(2), fields.value(3),
                          fields.value(4)});
        }
        return found;
    }

    static const Accessible *named(const QList<Accessible> &found, const QString &name,
                                   bool button = false)
    {
        const auto it = std::find_if(found.cbegin(), found.cend(), [&](const Accessible &object) {
            static const QStringList buttons = {u"push button"_qs, u"page tab"_qs, u"combo box"_qs};
            return object.name == name && (!button || buttons.contains(object.role));
        });
        return it == found.cend() ? nullptr : &*it;
    }

    // What a person sees, by the items' own tree; a control's inside is read as the control.
    // Wholly beneath `cover`, a card shown over the screen, and not part of it.
    static bool isCovered(const QQuickItem *item, const QQuickItem *cover)
    {
        for (const QQuickItem *above = item; cover && above; above = above->parentItem()) {
            if (above == cover)
                return false;
        }
        return cover && cover->mapRectToScene(cover->boundingRect())
                            .contains(item->mapRectToScene(item->boundingRect()));
    }

    static void collectSeen(QQuickItem *under, const char *className, QList<QQuickItem *> &seen,
                            const QQuickItem *cover)
    {
        for (QQuickItem *item : under->childItems()) {
            if (!item->isVisible() || qFuzzyIsNull(item->opacity()) || isCovered(item, cover))
                continue;
            const QRectF place = item->mapRectToScene(item->boundingRect());
            if (item->inherits(className) && place.intersects({{0, 0}, item->window()->size()}))
                seen.append(item);
            if (!item->inherits("QQuickAbstractButton") && !item->inherits("QQuickTextInput"))
                collectSeen(item, className, seen, cover);
        }
    }

    // Every text a person sees is in the tree; a button reads as enabled, and as selected (the
    // current tab, the current segment), exactly when it is.
    static void checkTextsAndStates(QQuickView &view, const QList<Accessible> &found,
                                    const QQuickItem *cover)
    {
        QList<QQuickItem *> texts, buttons;
        collectSeen(view.contentItem(), "QQuickText", texts, cover);
        collectSeen(view.contentItem(), "QQuickAbstractButton", buttons, cover);
        QStringList wrong;
        for (QQuickItem *text : texts) {
            // A piece of a line the QML has read whole (a digit of the clock): the line.
            const bool piece = !QAccessible::queryAccessibleInterface(text) &&
                               QAccessible::queryAccessibleInterface(text->parentItem());
            const QQuickItem *const line = piece ? text->parentItem() : text;
            QString shown = line->property("text").toString();
            if (line->property("textFormat").toInt() != Qt::PlainText)
                shown = QTextDocumentFragment::fromHtml(shown).toPlainText();
            if (!shown.simplified().isEmpty() && !named(found, shown.simplified()))
                wrong.append(u"unread: "_qs + shown.simplified());
        }
        for (QQuickItem *button : buttons) {
            QAccessibleInterface *const own = QAccessible::queryAccessibleInterface(button);
            const QString name = own ? own->text(QAccessible::Name) : QString();
            const QString states =
                named(found, name, true) ? named(found, name, true)->states : u""_qs;
            if (states.contains(u"enabled,sensitive") != button->isEnabled() ||
                states.contains(u"selected") != button->property("isActive").toBool())
                wrong.append(name + u": "_qs + states);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u" | ")));
    }

    // With a `cover`, what it covers is left out: of the Tab key's walk, which it holds, and
    // of the tree, whose reader would otherwise read a form that cannot be seen.
    static void checkTree(QQuickView &view, const QQuickItem *cover = nullptr)
    {
        const QList<QQuickItem *> walked = tabChain(view);
        QList<QQuickItem *> chain = walked;
        chain.removeIf([cover](const QQuickItem *item) { return isCovered(item, cover); });
        QVERIFY2(!chain.isEmpty(), "no control on the screen takes the focus");
        const QList<Accessible> found = readTree();
        QStringList readBeneath;
        for (QQuickItem *item : walked) {
            const QAccessibleInterface *const own = QAccessible::queryAccessibleInterface(item);
            if (!chain.contains(item) && own && named(found, own->text(QAccessible::Name)))
                readBeneath.append(own->text(QAccessible::Name));
        }
        QVERIFY2(readBeneath.isEmpty(),
                 qPrintable(u"read beneath the card: "_qs + readBeneath.join(u", "_qs)));
        QStringList nameless;
        qsizetype controls = 0;
        for (const Accessible &object : found) {
            if (object.isControl() && (++controls, !object.isNamed() || object.role == u"unknown" ||
                                                       object.role == u"filler"))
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
        checkTextsAndStates(view, found, cover);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                 "runs inside scripts/with-test-session.sh");
    }

    void signInScreen()
    {
        SignInScene scene;
        const auto view = showRoot(scene.model);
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
        checkTree(*view, view->rootObject()->findChild<QQuickItem *>(u"noAccountCard"_qs));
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
        QTest::newRow("tracker, not tracking") << int(MainTab::Tracker) << false << false;
        QTest::newRow("tracker, tracking") << int(MainTab::Tracker) << true << false;
        QTest::newRow("tracker, daily-target form") << int(MainTab::Tracker) << true << true;
        QTest::newRow("summary") << int(MainTab::Summary) << false << false;
        QTest::newRow("screenshots") << int(MainTab::Screenshots) << false << false;
        QTest::newRow("settings") << int(MainTab::Settings) << false << false;
    }

    void signedInScreens()
    {
        QFETCH(int, tab);
        QFETCH(bool, tracking);
        QFETCH(bool, targetForm);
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
    }

    // A field gives a screen reader what it shows and its name: a password field its mask, never
    // the typed text.
    void typedTextIsReadAsShown_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("revealed"); // the eye pressed
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readable"); // the typed text may be read
        QTest::addColumn<bool>("grabbed");  // focused by the screen reader, not the program
        QTest::newRow("password") << u"passwordField"_qs << false << u"wrongpass"_qs
                                  << u"password text"_qs << u"Password"_qs << false << false;
        QTest::newRow("password, shown") << u"passwordField"_qs << true << u"wrongpass"_qs
                                         << u"text"_qs << u"Password"_qs << true << false;
        QTest::newRow("e-mail") << u"emailField"_qs << false << u"anna@example.com"_qs << u"text"_qs
                                << u"Email"_qs << true << false;
        QTest::newRow("password, focused by grab_focus")
            << u"passwordField"_qs << false << u"wrongpass"_qs << u"password text"_qs
            << u"Password"_qs << false << true;
    }

    void typedTextIsReadAsShown()
    {
        QFETCH(QString, field);
        QFETCH(bool, revealed);
        QFETCH(QString, typed);
        QFETCH(QString, role);
        QFETCH(QString, name);
        QFETCH(bool, readable);
        QFETCH(bool, grabbed);
        SignInScene scene;
        const auto view = showRoot(scene.model);
        QVERIFY(view);
        auto *const input = view->rootObject()->findChild<QQuickItem *>(field);
        QVERIFY(input);
        if (revealed) {
            QMetaObject::invokeMethod(
                view->rootObject()->findChild<QObject *>(QStringLiteral("passwordEye")), "clicked");
        }

        view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        if (grabbed)
            readTree(name, true);
        else
            input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());
        for (const QChar key : typed)
            QTest::keyClick(view.get(), key.toLatin1());
        // Keys may pass through the accessibility registry on their way.
        QTRY_COMPARE(input->property("text").toString(), typed);

        const QString shown = input->property("displayText").toString();
        QCOMPARE(shown == typed, readable);
        const QList<Accessible> found = readTree();
        const auto it = std::find_if(found.cbegin(), found.cend(), [&](const Accessible &object) {
            return object.role == role && object.name == name;
        });
        QVERIFY2(it != found.cend(),
                 qPrintable(role + u": "_qs + name + u" is not in the tree"_qs));
        QCOMPARE(it->text, shown);
    }

    // A screen reader's "press" does what a click does: on the design system's buttons, tabs
    // and segments, and on the task field, whose menu is read while it is open and whose entry
    // pressed then is chosen.
    void pressing_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("tracking");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("shows"); // role: name, and states that it has
        QTest::addColumn<QString>("entry");
        // role: name of the one object whose showing a screen reader speaks, if one
        QTest::addColumn<QString>("announced");
        const int tracker = int(MainTab::Tracker);
        QTest::newRow("start") << tracker << false << u"Start Tracking"_qs
                               << u"status bar: Tracking"_qs << QString()
                               << u"notification: Tracking"_qs;
        QTest::newRow("pause") << tracker << true << u"Pause"_qs << u"status bar: Paused"_qs
                               << QString() << u"notification: Paused"_qs;
        QTest::newRow("tab") << tracker << false << u"Summary"_qs
                             << u"page tab: Summary, selected"_qs << QString() << QString();
        QTest::newRow("segment") << int(MainTab::Summary) << false << u"This Week"_qs
                                 << u"push button: This Week, selected"_qs << QString()
                                 << QString();
        QTest::newRow("task menu")
            << tracker << false << u"Task"_qs << u"menu item: Website redesign"_qs
            << u"Website redesign"_qs << QString();
        QTest::newRow("task menu, the marked entry")
            << tracker << false << u"Task"_qs << u"menu item: No task, checked"_qs
            << u"Website redesign"_qs << QString();
    }

    void pressing()
    {
        QFETCH(int, tab);
        QFETCH(bool, tracking);
        QFETCH(QString, pressed);
        QFETCH(QString, shows);
        QFETCH(QString, entry);
        QFETCH(QString, announced);
        SignedInScene scene;
        if (tracking)
            scene.startTracking();
        scene.model.selectTab(tab);
        const auto view = showRoot(scene.model);
        QVERIFY(view);
        const StatusAnnouncements heard(!announced.isEmpty());
        // A menu holds the event loop while it is open: it is read then, its entry pressed, and
        // it is closed should that press not close it.
        QList<Accessible> readWhileOpen;
        QTimer menuWatch;
        connect(&menuWatch, &QTimer::timeout, this, [&] {
            if (QWidget *const menu = QApplication::activePopupWidget()) {
                menuWatch.stop();
                readWhileOpen = readTree();
                readTree(entry);
                QTimer::singleShot(3000, menu, &QWidget::close);
            }
        });
        menuWatch.start(100);
        readTree(pressed);
        const auto showing = [&] {
            const QList<Accessible> found = readWhileOpen.isEmpty() ? readTree() : readWhileOpen;
            return std::any_of(found.cbegin(), found.cend(), [&shows](const Accessible &object) {
                return shows.section(u", "_qs, 0, 0) == object.role + u": "_qs + object.name &&
                       object.states.contains(shows.section(u", "_qs, 1));
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(showing(), 10000);
        if (!announced.isEmpty()) {
            // Shown once and never hidden: a screen reader speaks either change.
            QCOMPARE(heard.changes, QStringList{announced + u", shown"_qs});
            const QList<Accessible> now = readTree();
            QVERIFY(std::any_of(now.cbegin(), now.cend(), [&](const Accessible &object) {
                return object.role + u": "_qs + object.name == announced;
            }));
        }
        if (!entry.isEmpty()) {
            const QList<Accessible> after = readTree();
            QVERIFY(named(after, pressed));
            QCOMPARE(named(after, pressed)->description, entry);
        }
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "TestAccessibleNames.moc"
