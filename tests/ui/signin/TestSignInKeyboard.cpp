#include "ui/SignInServicesRig.h"
#include "ui/signin/LoginViewModel.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_SignInPlugin)

namespace {

const QString completeEmail = QStringLiteral("anna@example.com");
const QString completePassword = QStringLiteral("s3cret");

} // namespace

// The sign-in screen used from the keyboard alone, with key presses delivered to its window:
// where typing goes first, the order the Tab key walks, what Return and Escape do.
class TestSignInKeyboard : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SignInServicesRig> m_signIn;
    std::unique_ptr<LoginViewModel> m_screenModel;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickView> m_view;
    LoginViewModel *m_model = nullptr;

    QQuickItem *item(const QString &name) const
    {
        return m_view->rootObject()->findChild<QQuickItem *>(name);
    }
    QString focusedName() const
    {
        const QQuickItem *focused = m_view->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }
    QString message() const
    {
        const QQuickItem *row = item(QStringLiteral("messageRow"));
        return row && row->isVisible()
                   ? item(QStringLiteral("messageText"))->property("text").toString()
                   : QString();
    }
    void type(const QString &text)
    {
        for (const QChar character : text)
            QTest::keyClick(m_view.get(), character.toLatin1());
    }
    void press(Qt::Key key) { QTest::keyClick(m_view.get(), key); }
    // The focused control and its ring (4 px out, with a 1 px edge beyond) lie inside the window.
    bool focusedIsWhollyInView() const
    {
        const QQuickItem *focused = m_view->activeFocusItem();
        const QRectF ring = focused->mapRectToScene(focused->boundingRect()).adjusted(-5, -5, 5, 5);
        return QRectF(QPointF(0, 0), m_view->size()).contains(ring);
    }
    void tabTo(const QString &name)
    {
        for (int step = 0; step < 12 && focusedName() != name; ++step)
            press(Qt::Key_Tab);
        QCOMPARE(focusedName(), name);
    }

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void init()
    {
        m_signIn = std::make_unique<SignInServicesRig>();
        m_screenModel.reset(m_signIn->services.createViewModel(nullptr));
        m_view = std::make_unique<QQuickView>(&m_engine, nullptr);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setInitialProperties(
            {{QStringLiteral("compact"), true},
             {QStringLiteral("viewModel"), QVariant::fromValue(m_screenModel.get())}});
        m_view->setSource(QUrl(
            QStringLiteral("qrc:/qt-project.org/imports/Zuvevivezid/SignIn/qml/LoginView.qml")));
        QCOMPARE(m_view->status(), QQuickView::Ready);
        // As short as the form with no message: a message row pushes its last controls out.
        m_view->resize(340, 490);
        m_view->show();
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_model = m_view->rootObject()->property("viewModel").value<LoginViewModel *>();
        QVERIFY(m_model);
    }

    void cleanup()
    {
        QTRY_VERIFY(!LoginViewModel::isLoginInProgress());
        m_view.reset();
        m_screenModel.reset();
        m_signIn.reset();
    }

    void typingGoesToTheEmailAtOnce()
    {
        QCOMPARE(focusedName(), QStringLiteral("emailField"));
        type(completeEmail);
        QCOMPARE(m_model->email(), completeEmail);
    }

    void tabWalksEveryControlInReadingOrder_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("failed"); // submitted, its message shown above Login
        QTest::addColumn<bool>("cardOpen");
        QTest::addColumn<QStringList>("order");
        const QStringList form{QStringLiteral("emailField"), QStringLiteral("passwordField"),
                               QStringLiteral("passwordEye"), QStringLiteral("forgotPasswordLink")};
        const QStringList toTheEnd =
            form + QStringList{QStringLiteral("loginButton"), QStringLiteral("noAccountLink")};
        // A disabled Login is passed over; the open card holds the focus on its own controls,
        // the form it covers out of reach.
        QTest::newRow("empty form")
            << false << false << false << (form + QStringList{QStringLiteral("noAccountLink")});
        QTest::newRow("complete form") << true << false << false << toTheEnd;
        QTest::newRow("after a failed sign-in") << true << true << false << toTheEnd;
        QTest::newRow("no-account card open")
            << false << false << true
            << QStringList{QStringLiteral("noAccountCloseControl"),
                           QStringLiteral("noAccountClose"), QStringLiteral("visitSite")};
    }

    void tabWalksEveryControlInReadingOrder()
    {
        QFETCH(bool, complete);
        QFETCH(bool, failed);
        QFETCH(bool, cardOpen);
        QFETCH(QStringList, order);
        if (complete) {
            type(completeEmail);
            press(Qt::Key_Tab);
            type(completePassword);
            if (failed) {
                press(Qt::Key_Return);
                QTRY_VERIFY(!message().isEmpty());
            }
            item(QStringLiteral("emailField"))->forceActiveFocus();
        }
        m_view->rootObject()->setProperty("showNoAccountInfo", cardOpen);
        QTRY_COMPARE(focusedName(), order.first());
        // Laid out as a person would see it before pressing a key: with or without the message.
        QVERIFY(QQuickTest::qWaitForPolish(m_view.get()));
        for (qsizetype index = 1; index <= order.size(); ++index) {
            press(Qt::Key_Tab);
            // After the last control the walk starts over.
            QCOMPARE(focusedName(), order.at(index % order.size()));
            QVERIFY2(focusedIsWhollyInView(), qPrintable(focusedName()));
        }
        for (qsizetype index = order.size() - 1; index >= 0; --index) {
            press(Qt::Key_Backtab);
            QCOMPARE(focusedName(), order.at(index));
            QVERIFY2(focusedIsWhollyInView(), qPrintable(focusedName()));
        }
    }

    void returnDoesWhatTheFocusedControlSays_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("twoCompanies");
        QTest::addColumn<QString>("expectedMessage");
        QTest::addColumn<LoginViewModel::Phase>("expectedPhase");
        // The focus stays on the form, or lands on the first control of the screen that follows.
        QTest::addColumn<QString>("focusedAfter");
        // No service behind the screen: a submitted form fails with its message.
        const QString failed =
            QStringLiteral("Login failed. Check your credentials and connection.");
        QTest::newRow("in the e-mail")
            << QStringLiteral("emailField") << false << failed << LoginViewModel::Phase::Form
            << QStringLiteral("emailField");
        QTest::newRow("in the password")
            << QStringLiteral("passwordField") << false << failed << LoginViewModel::Phase::Form
            << QStringLiteral("passwordField");
        QTest::newRow("on Login") << QStringLiteral("loginButton") << false << failed
                                  << LoginViewModel::Phase::Form << QStringLiteral("loginButton");
        QTest::newRow("on the forgotten-password link")
            << QStringLiteral("forgotPasswordLink") << false << QString()
            << LoginViewModel::Phase::ForgotPassword << QStringLiteral("emailField");
        QTest::newRow("on Login, an account of two companies")
            << QStringLiteral("loginButton") << true << QString()
            << LoginViewModel::Phase::CompanySelection << QStringLiteral("companyRow");
    }

    void returnDoesWhatTheFocusedControlSays()
    {
        QFETCH(QString, focused);
        QFETCH(bool, twoCompanies);
        QFETCH(QString, expectedMessage);
        QFETCH(LoginViewModel::Phase, expectedPhase);
        QFETCH(QString, focusedAfter);
        if (twoCompanies)
            m_signIn->backend.loginAnswer = SingleLoginResult{SingleLoginResult::CompanySelection{
                {{QStringLiteral("North"), QStringLiteral("north.example")},
                 {QStringLiteral("South"), QStringLiteral("south.example")}},
                QStringLiteral("Anna"),
                {}}};
        type(completeEmail);
        press(Qt::Key_Tab);
        type(completePassword);
        tabTo(focused);
        press(Qt::Key_Return);
        QTRY_COMPARE(message(), expectedMessage);
        QTRY_COMPARE(m_model->phase(), expectedPhase);
        QTRY_COMPARE(focusedName(), focusedAfter);
    }

    // Wherever the focus is (the form's by the pointer), Escape closes the card, and the focus
    // goes back to the link that opened it unless the pointer put it on another control.
    void escapeClosesTheNoAccountCard_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("focusedAfter");
        const QString link = QStringLiteral("noAccountLink");
        QTest::newRow("from the link that opened it") << link << link;
        QTest::newRow("from its own close control")
            << QStringLiteral("noAccountCloseControl") << link;
        QTest::newRow("from Visit") << QStringLiteral("visitSite") << link;
        QTest::newRow("from the e-mail")
            << QStringLiteral("emailField") << QStringLiteral("emailField");
    }

    void escapeClosesTheNoAccountCard()
    {
        QFETCH(QString, focused);
        QFETCH(QString, focusedAfter);
        QQuickItem *card = item(QStringLiteral("noAccountCard"));
        tabTo(QStringLiteral("noAccountLink"));
        press(Qt::Key_Space);
        QTRY_VERIFY(card->isVisible());
        QTRY_COMPARE(focusedName(), QStringLiteral("noAccountCloseControl"));
        item(focused)->forceActiveFocus();
        press(Qt::Key_Escape);
        QVERIFY(!card->isVisible());
        QTRY_COMPARE(focusedName(), focusedAfter);
        // With the card closed, Escape changes nothing more.
        press(Qt::Key_Escape);
        QVERIFY(!card->isVisible());
        QCOMPARE(m_model->phase(), LoginViewModel::Phase::Form);
    }
};

QTEST_MAIN(TestSignInKeyboard)
#include "TestSignInKeyboard.moc"
