/*
 * Renders the sign-in sub-screens (one-time code, company choice, password recovery and the login
 * form) inside a QML window built from a string, checks what depends on the QML alone, and saves
 * PNG captures. Every test function calls show, which wraps a snippet from screenSource in a host
 * Window sized for the compact or regular layout and gives it fresh login and recovery view
 * models. find, findAll and collect then walk the visual tree by object name. The palette matrix
 * sets a palette, grabs the window and checks its size, colour variety, background, field
 * readability and hero-banner edges. cleanup drops the window and restores the pink palette, so
 * the next row starts from the same state.
 */
#include "ui/FieldReadability.h"
#include "ui/HeroFrameCheck.h"
#include "ui/SignInServicesRig.h"
#include "ui/design/WD.h"
#include "ui/signin/ForgotPasswordViewModel.h"
#include "ui/signin/LoginViewModel.h"
#include "ui/signin/OtpViewModel.h"
#include "ui/signin/SignInBackend.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <stdexcept>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_SignInPlugin)

namespace {

// Accepts every recovery request at once.
class AcceptingBackend final : public SignInBackend
{
public:
    // Without co_await or co_return these three are ordinary functions, so calling one throws
    // std::logic_error at once rather than returning a task.
    QCoro::Task<SingleLoginResult> login(QString, QString) override { throw unused(); }
    QCoro::Task<SingleLoginResult> verifyOtp(QString, QString) override { throw unused(); }
    QCoro::Task<> generateOtp(QString) override { throw unused(); }
    // co_return makes this a coroutine whose task finishes without error, so every recovery
    // request succeeds.
    QCoro::Task<> requestPasswordRecovery(QString) override { co_return; }

private:
    static std::logic_error unused() { return std::logic_error("not part of this screen"); }
};

// Rows of the palette matrix; "login" is absent here and is shown only by cardsFollowTheLayout.
const char *const screenNames[] = {"otp", "company", "forgot"};

// Any name not matched below, "forgot" included, falls through to the recovery view.
QString screenSource(const QString &screen)
{
    if (screen == u"otp")
        return QStringLiteral(
            "OTPVerificationView { anchors.fill: parent;"
            " email: 'anna@example.com'; errorMessage: 'Invalid OTP code. Please try again.' }");
    // The login and recovery snippets bind to host.loginModel and host.forgotModel, the properties
    // that show fills when it creates the window.
    if (screen == u"login")
        return QStringLiteral("LoginView { anchors.fill: parent; viewModel: host.loginModel }");
    // The first company's endpoint is also lastEndpoint; aCompanyRowReportsItsPlaceInTheAnswer
    // expects the top row to carry the visible recent badge and to report index 0.
    if (screen == u"company")
        return QStringLiteral("CompanySelectionView { width: parent.width; height: parent.height;"
                              " userName: 'Anna'; lastEndpoint: 'zeta.example.com';"
                              " companies: [{ name: 'Zeta Works', endpoint: 'zeta.example.com' },"
                              " { name: 'alpha labs', endpoint: 'alpha.example.com' },"
                              " { name: 'Beta', endpoint: 'beta.example.com' }] }");
    return QStringLiteral("ForgotPasswordView { width: parent.width; height: parent.height;"
                          " initialEmail: 'anna@example.com'; viewModel: host.forgotModel }");
}

} // namespace

// The sign-in sub-screens as they are drawn: what only the QML can get wrong (focus, sizes of the
// two layouts, rows and buttons wired to the model), and PNG pictures of each screen in every
// palette and both layouts (build folder, rendered/signin/) a person can look at.
class TestSignInScreens : public QObject
{
    Q_OBJECT

private:
    // Answers the recovery model that each call to show creates.
    AcceptingBackend m_backend;
    SignInServicesRig m_signIn;
    // Declared before m_window, so at destruction the window goes before the models its bindings
    // point at.
    std::unique_ptr<LoginViewModel> m_loginModel;
    std::unique_ptr<ForgotPasswordViewModel> m_forgotModel;
    // One engine for every window these tests build; declared before m_window, so it outlives the
    // window.
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem m_missing;

    static QString outputFolder()
    {
        // Falls back to the working directory when ZUV_TEST_BINARY_DIR is unset; mkpath creates
        // any missing levels and succeeds if the folder already exists.
        const QString base = qEnvironmentVariable("ZUV_TEST_BINARY_DIR", QDir::currentPath());
        const QString folder = base + QStringLiteral("/rendered/signin");
        QDir().mkpath(folder);
        return folder;
    }

    // Shows the screen in a window as the popover (compact) or the main window hosts it; returns
    // the screen's item.
    QQuickItem *show(const QString &screen, bool compact, int regularWidth = 460)
    {
        // For compact, %1 and %2 give 340 by 600, otherwise regularWidth by 680; %3 sets the
        // compact flag and %4 places the screen snippet in an Item that fills the window.
        const QString source =
            QStringLiteral("import QtQuick\nimport Zuvevivezid.Design\nimport Zuvevivezid.SignIn\n"
                           "Window { id: host; width: %1; height: %2;"
                           " color: WD.palette.appBackground; WDEnvironment.wdCompact: %3\n"
                           "property LoginViewModel loginModel\n"
                           "property ForgotPasswordViewModel forgotModel\n"
                           "Item { anchors.fill: parent\n%4 } }")
                .arg(compact ? 340 : regularWidth)
                .arg(compact ? 600 : 680)
                .arg(compact ? QStringLiteral("true") : QStringLiteral("false"),
                     screenSource(screen));
        QQmlComponent component(&m_engine);
        component.setData(source.toUtf8(), QUrl());
        // The old window is destroyed before the models are replaced, because its bindings refer
        // to them.
        m_window.reset();
        m_loginModel.reset(m_signIn.services.createViewModel(nullptr));
        m_forgotModel = std::make_unique<ForgotPasswordViewModel>(m_backend);
        // Initial properties hand both models over before bindings evaluate; if creation fails, or
        // the root is not a QQuickWindow, m_window stays null.
        m_window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{QStringLiteral("loginModel"), QVariant::fromValue(m_loginModel.get())},
             {QStringLiteral("forgotModel"), QVariant::fromValue(m_forgotModel.get())}})));
        // The component's errors are logged, and the null result fails the caller's
        // QVERIFY(show(...)).
        if (!m_window) {
            qWarning() << component.errors();
            return nullptr;
        }
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        // Activated after exposure, then given a short wait so focus can settle before tests read
        // hasActiveFocus.
        m_window->requestActivate();
        QTest::qWait(50);
        // The first child of contentItem is the wrapping Item, and its first child is the screen.
        return m_window->contentItem()->childItems().value(0)->childItems().value(0);
    }

    // Items by name through the visual tree, which is what the window draws.
    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
    {
        // The item itself is checked before its children, so matches come in depth-first
        // pre-order.
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, name, found);
    }

    QList<QQuickItem *> findAll(const char *objectName) const
    {
        QList<QQuickItem *> found;
        // Starting at contentItem covers every item the window draws, and items sharing a name are
        // all returned.
        collect(m_window->contentItem(), QString::fromLatin1(objectName), found);
        return found;
    }

    // A missing item fails the test; the checks that follow then read a stand-in, not null.
    QQuickItem *find(const char *objectName)
    {
        const QList<QQuickItem *> found = findAll(objectName);
        // When several items share the name, the first in depth-first order is used.
        if (!found.isEmpty())
            return found.first();
        // qFail records the failure with this file and line but does not return from the caller,
        // so the test carries on with the returned item.
        QTest::qFail(qPrintable(QStringLiteral("no item named ") + QLatin1String(objectName)),
                     __FILE__, __LINE__);
        return &m_missing;
    }

    QImage grab(const QString &name)
    {
        // Let the first frames and the fades settle.
        QTest::qWait(300);
        // Reads back the frame drawn by the software scene graph chosen in initTestCase.
        const QImage image = m_window->grabWindow();
        // Saved under the name the caller gives; the result of save is not checked.
        image.save(outputFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }

    static int distinctColours(const QImage &image)
    {
        QSet<QRgb> colours;
        // Samples every second pixel in both directions: a 340 by 600 image gives 170 by 300, that
        // is 51000 samples.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        return static_cast<int>(colours.size());
    }

    static void click(QQuickItem *item)
    {
        // The centre is mapped to window coordinates; toPoint rounds, so 160.5 becomes 161.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
    }

private Q_SLOTS:
    // Set before any window exists, as Qt requires for choosing the graphics API.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void cleanup()
    {
        m_window.reset();
        // Undoes the palette set by the matrix rows.
        WD::setPalette(WDPalette::pink());
    }

    void everyScreenInEveryPalette_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("compact");
        // Each screen times each palette times two layouts, tagged like otp-pink-compact.
        for (const char *screen : screenNames)
            for (const WDPalette &palette : WDPalette::all())
                for (const bool compact : {true, false})
                    QTest::addRow("%s-%s-%s", screen, qPrintable(palette.id),
                                  compact ? "compact" : "regular")
                        << QString::fromLatin1(screen) << palette.id << compact;
    }

    void everyScreenInEveryPalette()
    {
        QFETCH(QString, screen);
        QFETCH(QString, palette);
        QFETCH(bool, compact);
        // The palette is set before show, so the window is built in it.
        WD::setPalette(WDPalette::byID(palette));
        QVERIFY(show(screen, compact));
        const QImage image = grab(QString::fromLatin1(QTest::currentDataTag()));
        // Matches show: 340 by 600 compact, 460 by 680 regular at the default width.
        QCOMPARE(image.size(), compact ? QSize(340, 600) : QSize(460, 680));
        // More than 20 sampled colours; a window showing little beyond its background falls short.
        QVERIFY2(distinctColours(image) > 20, qPrintable(QString::number(distinctColours(image))));
        // The pixel one in from the left and two up from the bottom must have the palette's
        // appBackground, the host window's colour.
        QCOMPARE(image.pixelColor(1, image.height() - 2).rgb(),
                 WDPalette::byID(palette).appBackground.rgb());
        const QStringList unreadable =
            FieldReadability::problems(m_window->contentItem(), WDPalette::byID(palette));
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
        // Each heroBanner is checked against the captured image with the palette's surfaceSoft
        // colour; a non-empty result names the bare edge.
        for (const QQuickItem *hero : findAll("heroBanner")) {
            const QString bare =
                HeroFrameCheck::bareEdge(image, *hero, WDPalette::byID(palette).surfaceSoft);
            QVERIFY2(bare.isEmpty(),
                     qPrintable(QStringLiteral("the card shows at the hero's ") + bare));
        }
    }

    void cardsFollowTheLayout_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("login") << QStringLiteral("login");
        QTest::newRow("company") << QStringLiteral("company");
        QTest::newRow("forgot") << QStringLiteral("forgot");
    }

    void cardsFollowTheLayout()
    {
        QFETCH(QString, screen);
        // Each show replaces the window, so every find reads the layout just shown.
        QVERIFY(show(screen, true));
        QCOMPARE(find("heroBanner")->height(), 150.0);
        QCOMPARE(find("heroBanner")->mapToScene(QPointF()).x(), 10.0);
        QVERIFY(show(screen, false));
        QCOMPARE(find("heroBanner")->height(), 195.0);
        QCOMPARE(find("heroBanner")->mapToScene(QPointF()).x(), 16.0);
        // As wide as a tiling desktop's screen: the banner shows as much of its art as usual.
        const double usual = find("heroBanner")->height() / find("heroImage")->height();
        // At 1916 wide, the banner-to-image height ratio must stay within 5 percent of the
        // 460-wide one; a usual 0.5 allows no less than 0.475.
        QVERIFY(show(screen, false, 1916));
        QVERIFY(find("heroBanner")->height() / find("heroImage")->height() >= 0.95 * usual);
    }

    void otpKeepsItsWidthCentredInEitherWindow_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("popover") << true;
        QTest::newRow("main window") << false;
    }

    // The sign-in hosts the screen over the whole window, as here; its content stays 320 wide
    // and centred in it.
    void otpKeepsItsWidthCentredInEitherWindow()
    {
        QFETCH(bool, compact);
        QVERIFY(show(QStringLiteral("otp"), compact));
        const QQuickItem *verify = find("verifyButton");
        // 320 less 16 on each side gives 288, and the centre must sit at half the window width:
        // 170 compact, 230 regular.
        QCOMPARE(verify->width(), 320.0 - 2 * 16);
        const qreal centre = verify->mapToScene({verify->width() / 2, 0}).x();
        QCOMPARE(centre, m_window->width() / 2.0);
        // Back and Verify share the same left edge.
        QCOMPARE(find("backButton")->mapToScene({0, 0}).x(), verify->mapToScene({0, 0}).x());
    }

    void typingWalksThroughTheDigitBoxes()
    {
        QQuickItem *view = show(QStringLiteral("otp"), true);
        QVERIFY(view);
        auto *model = view->property("viewModel").value<OtpViewModel *>();
        QVERIFY(model);
        QSignalSpy verifies(view, SIGNAL(verifyRequested(QString)));

        // Focus reaches the first box without any input.
        QTRY_VERIFY(find("digitBox0")->hasActiveFocus());
        // A letter leaves the box empty and keeps the focus there.
        QTest::keyClick(m_window.get(), Qt::Key_A);
        QCOMPARE(find("digitBox0")->property("text").toString(), QString());
        QVERIFY(find("digitBox0")->hasActiveFocus());

        // Digit d fills box d-1 and moves the focus to box d; after the sixth, std::min keeps it
        // on box 5, the last.
        for (int digit = 1; digit <= 6; ++digit) {
            QTest::keyClick(m_window.get(), char('0' + digit));
            const QByteArray box = "digitBox" + QByteArray::number(digit - 1);
            QCOMPARE(find(box.constData())->property("text").toString(), QString::number(digit));
            const QByteArray next = "digitBox" + QByteArray::number(std::min(digit, 5));
            QVERIFY2(find(next.constData())->hasActiveFocus(), next.constData());
        }

        // Return in the last box does not submit; the button does.
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QCOMPARE(verifies.count(), 0);
        QQuickItem *verify = find("verifyButton");
        QVERIFY(verify->isEnabled());
        QCOMPARE(verify->opacity(), 1.0);
        // A real click at the centre; the signal carries the six digits in order, 123456.
        click(verify);
        QCOMPARE(verifies.count(), 1);
        QCOMPARE(verifies.first().first().toString(), QStringLiteral("123456"));

        // A check under way disables the button.
        view->setProperty("isVerifying", true);
        // Setting isVerifying from C++ disables the button and lowers its opacity to 0.6; the
        // error line and the resend countdown show, and the resend button is hidden.
        QVERIFY(!verify->isEnabled());
        QCOMPARE(verify->opacity(), 0.6);
        QVERIFY(find("errorLine")->isVisible());
        QVERIFY(find("resendCountdown")->isVisible());
        QVERIFY(!find("resendButton")->isVisible());
    }

    void aCompanyRowReportsItsPlaceInTheAnswer()
    {
        QQuickItem *view = show(QStringLiteral("company"), true);
        QVERIFY(view);
        QSignalSpy picks(view, SIGNAL(companyPicked(int)));
        const QList<QQuickItem *> rows = findAll("companyRow");
        QCOMPARE(rows.size(), 3);
        // Rows come in tree order, not screen order, so the top row is chosen by comparing the y
        // of the first and last.
        QQuickItem *top = rows.first()->y() < rows.last()->y() ? rows.first() : rows.last();
        QList<QQuickItem *> badges;
        collect(top, QStringLiteral("recentBadge"), badges);
        // Exactly one badge inside the top row, and it is visible; the whole tree must hold three.
        QCOMPARE(badges.size(), 1);
        QVERIFY(badges.first()->isVisible());
        QCOMPARE(findAll("recentBadge").size(), 3);

        click(top);
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.first().first().toInt(), 0);

        // While a pick is being applied the rows take no other.
        view->setProperty("busy", true);
        // With busy set, a second click emits nothing, so the count stays at 1.
        click(top);
        QCOMPARE(picks.count(), 1);
    }

    void resetLinkButtonAndHelpBox()
    {
        // Regular layout with the e-mail already filled from initialEmail, so Send starts enabled.
        QQuickItem *view = show(QStringLiteral("forgot"), false);
        QVERIFY(view);
        auto *model = view->property("viewModel").value<ForgotPasswordViewModel *>();
        QVERIFY(model);
        QQuickItem *send = find("sendButton");
        QVERIFY(send->isEnabled());

        // Clearing the field disables the button at once.
        QQuickItem *field = find("emailField");
        field->forceActiveFocus();
        // Ctrl+A selects everything and Backspace clears it; model->email() follows at once,
        // without a wait.
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_Backspace);
        QCOMPARE(model->email(), QString());
        QVERIFY(!send->isEnabled());
        QCOMPARE(send->opacity(), 0.55);

        // Iterating the byte array covers its characters only, not the terminating zero, so each
        // letter is clicked once.
        for (const char key : QByteArrayLiteral("anna@example.com"))
            QTest::keyClick(m_window.get(), key);
        // Return submits, and the model's flag is awaited with QTRY.
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_VERIFY(model->didSendSuccessfully());
        QVERIFY(find("helpBox")->isVisible());
        QVERIFY(find("statusLine")->isVisible());
        // After a successful send the button stays disabled.
        QVERIFY(!send->isEnabled());
        grab(QStringLiteral("forgot-sent-regular"));

        // Typing hides the status line at once and keeps the help box.
        QTest::keyClick(m_window.get(), Qt::Key_Backspace);
        QVERIFY(!find("statusLine")->isVisible());
        QVERIFY(find("helpBox")->isVisible());
    }
};

QTEST_MAIN(TestSignInScreens)
#include "TestSignInScreens.moc"
