#include "app/state/MainTab.h"
#include "ui/SignInServicesRig.h"
#include "ui/root/SignedInScene.h"
#include "ui/signin/ForgotPasswordViewModel.h"
#include "ui/tracker/TrackerActiveViewModel.h"
#include "ui/tracker/TrackerServices.h"

#include <QProcess>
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
Q_IMPORT_QML_PLUGIN(Zuvevivezid_SignInPlugin)

namespace {

// What the application's own tree says of one focusable object.
struct Accessible
{
    QString role;
    QString name;
    QString description;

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
     "ForgotPasswordView { anchors.fill: parent; initialEmail: 'anna@example.com';"
     " viewModel: host.forgotModel }"},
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
    static QList<Accessible> readTree()
    {
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QSignalSpy finished(&client, &QProcess::finished);
        client.start(
            QStringLiteral(ZUV_SYSTEM_PYTHON),
            {QStringLiteral(ZUV_TREE_CLIENT), QString::number(QCoreApplication::applicationPid())});
        if (!finished.wait(60000) || client.exitCode() != 0) {
            qWarning() << "the accessibility client failed";
            return {};
        }
        QList<Accessible> found;
        const QStringList lines =
            QString::fromUtf8(client.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList fields = line.split(u'\t');
            found.append({fields.value(0), fields.value(1), fields.value(2)});
        }
        return found;
    }

    static void checkTree(QQuickView &view)
    {
        const QList<QQuickItem *> chain = tabChain(view);
        QVERIFY2(!chain.isEmpty(), "no control on the screen takes the focus");
        const QList<Accessible> found = readTree();
        QStringList nameless;
        for (const Accessible &object : found) {
            if (!object.isNamed() || object.role == u"unknown" || object.role == u"filler")
                nameless.append(object.role);
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(u"without a name or a role: "_qs +
                                                nameless.join(QStringLiteral(", "))));
        QStringList chainNames;
        for (const QQuickItem *item : chain)
            chainNames.append(item->objectName());
        QVERIFY2(found.size() >= chain.size(),
                 qPrintable(QStringLiteral("%1 focusable in the tree, %2 on the Tab key's walk: %3")
                                .arg(found.size())
                                .arg(chain.size())
                                .arg(chainNames.join(QStringLiteral(", ")))));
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
};

QTEST_MAIN(TestAccessibleNames)
#include "TestAccessibleNames.moc"
