/*
 * Renders the sign-in form offscreen with the software renderer, then checks it through the
 * keyboard and through pictures. show() builds a Shown bundle: the services rig, the view model,
 * an engine and a QQuickView that loads LoginView.qml with the model and the compact flag. It
 * returns null when the QML fails to load or the window is never exposed. The behaviour cases type
 * into named items and read the message row. The data-driven case grabs the window in each palette
 * and layout, checks geometry, colours and readability, and saves each picture.
 */
#include "ui/FieldReadability.h"
#include "ui/HeroFrameCheck.h"
#include "ui/SignInServicesRig.h"
#include "ui/design/WD.h"
#include "ui/design/WDEnvironment.h"
#include "ui/design/WDPalette.h"
#include "ui/signin/LoginViewModel.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_SignInPlugin)

// The credentials form as drawn and driven by the keyboard, offscreen; and its pictures in every
// palette and both layouts (build folder, rendered/signin/).
class TestLoginView : public QObject
{
    Q_OBJECT

private:
    // Everything one shown form needs, kept alive together. Members are destroyed in reverse
    // order, so the view goes before the engine it was created on and before the view model and
    // rig it is bound to.
    struct Shown
    {
        SignInServicesRig signIn;
        // Owns the view model that show() hands to QML. It is made from the rig's services, so
        // signIn must be declared above it.
        std::unique_ptr<LoginViewModel> screenModel{signIn.services.createViewModel(nullptr)};
        std::unique_ptr<QQmlEngine> engine = std::make_unique<QQmlEngine>();
        std::unique_ptr<QQuickView> view;
        // The view model as read back from the root item after loading, which the cases use to
        // check what QML holds.
        LoginViewModel *model = nullptr;

        QQuickItem *item(const char *name) const
        {
            // Looks up a named item anywhere below the root and returns null when no item has that
            // object name.
            return view->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
        }
        QString message() const
        {
            const QQuickItem *row = item("messageRow");
            // Empty whenever the message row is missing or hidden, so a cleared message and one
            // never shown compare alike. The text is read only while the row is visible.
            return row && row->isVisible() ? item("messageText")->property("text").toString()
                                           : QString();
        }
    };

    // Returns null when the QML has errors, which are printed as warnings, or when the window
    // never gets exposed. Every case checks this with QVERIFY before using the result.
    static std::unique_ptr<Shown> show(bool compact)
    {
        auto shown = std::make_unique<Shown>();
        shown->view = std::make_unique<QQuickView>(shown->engine.get(), nullptr);
        shown->view->setResizeMode(QQuickView::SizeRootObjectToView);
        // The root view's own background, which the form stands on in the application.
        shown->view->setColor(WD::palette().appBackground);
        // Initial properties are set before setSource, so the root item is created with its layout
        // and model rather than updated afterwards.
        shown->view->setInitialProperties(
            {{QStringLiteral("compact"), compact},
             {QStringLiteral("viewModel"), QVariant::fromValue(shown->screenModel.get())}});
        shown->view->setSource(QUrl(
            QStringLiteral("qrc:/qt-project.org/imports/Zuvevivezid/SignIn/qml/LoginView.qml")));
        if (shown->view->status() != QQuickView::Ready) {
            for (const QQmlError &error : shown->view->errors())
                qWarning() << error.toString();
            return {};
        }
        // The compact size is 340×520 and the regular one 460×600; the root item follows these
        // because of SizeRootObjectToView.
        shown->view->resize(compact ? QSize(340, 520) : QSize(460, 600));
        shown->view->show();
        if (!QTest::qWaitForWindowExposed(shown->view.get()))
            return {};
        // As the popover sets it on its window: the links read the layout from there.
        WDEnvironment::of(shown->view->rootObject())->setWdCompact(compact);
        shown->model = shown->view->rootObject()->property("viewModel").value<LoginViewModel *>();
        return shown;
    }

    // Sends each character to the window as its Latin-1 key, and the window passes it to whatever
    // item has focus. The cases type only ASCII.
    static void typeText(QWindow *window, const QString &text)
    {
        for (const QChar character : text)
            QTest::keyClick(window, character.toLatin1());
    }

    // Focus must be forced first: keys go to the focused item, so without this the text would land
    // in the previously focused field.
    static void focusAndType(Shown &shown, const char *field, const QString &text)
    {
        QQuickItem *input = shown.item(field);
        input->forceActiveFocus();
        typeText(shown.view.get(), text);
    }

    static QString outputFolder()
    {
        // Pictures go below ZUV_TEST_BINARY_DIR when it is set, otherwise below the working
        // folder. mkpath creates the folder and is harmless when it already exists.
        const QString base = qEnvironmentVariable("ZUV_TEST_BINARY_DIR", QDir::currentPath());
        const QString folder = base + QStringLiteral("/rendered/signin");
        QDir().mkpath(folder);
        return folder;
    }

private Q_SLOTS:
    // Software rendering lets the offscreen window be grabbed into images without a graphics
    // device.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    // Puts back the pink palette after the palette cases change it. Then it waits for the
    // process-wide login guard to clear, so a submit left running cannot block the next case.
    void cleanup()
    {
        WD::setPalette(WDPalette::pink());
        QTRY_VERIFY(!LoginViewModel::isLoginInProgress());
    }

    // Return in the email field submits the empty form even though the button is disabled, and the
    // validation message appears. 0.55 is the opacity the disabled button is drawn with.
    void returnSubmitsEvenWhileLoginIsDisabled()
    {
        const auto shown = show(true);
        QVERIFY(shown);
        QQuickItem *login = shown->item("loginButton");
        QVERIFY(!login->isEnabled());
        QCOMPARE(login->opacity(), 0.55);
        QCOMPARE(shown->message(), QString());

        shown->item("emailField")->forceActiveFocus();
        QTest::keyClick(shown->view.get(), Qt::Key_Return);
        QTRY_COMPARE(shown->message(), QStringLiteral("Email cannot be empty."));
    }

    // The message follows each keystroke without a submit. "anna@example" is reported invalid,
    // "abc" is one character short, and "d" makes four, which enables the button at full opacity.
    void typingReplacesTheMessageAtOnce()
    {
        const auto shown = show(false);
        QVERIFY(shown);
        focusAndType(*shown, "emailField", QStringLiteral("anna@example"));
        QCOMPARE(shown->message(), QStringLiteral("Invalid email format."));
        typeText(shown->view.get(), QStringLiteral(".com"));
        focusAndType(*shown, "passwordField", QStringLiteral("abc"));
        QCOMPARE(shown->message(), QStringLiteral("Password must be at least 4 characters."));
        QVERIFY(!shown->item("loginButton")->isEnabled());
        typeText(shown->view.get(), QStringLiteral("d"));
        QVERIFY(shown->item("loginButton")->isEnabled());
        QCOMPARE(shown->item("loginButton")->opacity(), 1.0);
        QCOMPARE(shown->model->password(), QStringLiteral("abcd"));

        // No service behind the screen: the login fails, and one keystroke removes the message.
        QTest::keyClick(shown->view.get(), Qt::Key_Return);
        QTRY_COMPARE(shown->message(),
                     QStringLiteral("Login failed. Check your credentials and connection."));
        // One more password character is enough to clear the failure message, with no wait.
        typeText(shown->view.get(), QStringLiteral("e"));
        QCOMPARE(shown->message(), QString());
    }

    // Six typed characters show as six U+25CF dots. After the eye's clicked signal the same six
    // characters show as plain text, so toggling keeps the typed value.
    void eyeShowsThePasswordWithoutLosingIt()
    {
        const auto shown = show(true);
        QVERIFY(shown);
        focusAndType(*shown, "passwordField", QStringLiteral("s3cret"));
        QCOMPARE(shown->item("passwordField")->property("displayText").toString(),
                 QString(6, QChar(0x25CF)));
        QMetaObject::invokeMethod(shown->item("passwordEye"), "clicked");
        QCOMPARE(shown->item("passwordField")->property("displayText").toString(),
                 QStringLiteral("s3cret"));
    }

    // One row per layout and palette, named like "<palette id>-compact", so each picture and each
    // failure can be traced to its pair.
    void everyPaletteAndLayout_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("compact");
        for (const bool compact : {true, false})
            for (const WDPalette &palette : WDPalette::all())
                QTest::newRow(qPrintable(palette.id + (compact ? "-compact" : "-regular")))
                    << palette.id << compact;
    }

    void everyPaletteAndLayout()
    {
        QFETCH(QString, palette);
        QFETCH(bool, compact);
        WD::setPalette(WDPalette::byID(palette));
        const auto shown = show(compact);
        QVERIFY(shown);
        // Only the pink rows also show the no-account info, which gives that state one picture per
        // layout.
        if (palette == u"pink")
            shown->view->rootObject()->setProperty("showNoAccountInfo", true);
        QTest::qWait(100);
        const QImage image = shown->view->grabWindow();
        QVERIFY(!image.isNull());
        QSet<QRgb> colours;
        // Samples every third pixel in both directions. More than 20 distinct colours shows the
        // form was actually drawn, not a blank or single-colour window.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() > 20);
        // Nothing of the form may reach past its card (a row too wide pushes every field out).
        const QQuickItem *card = shown->item("loginCard");
        QVERIFY(card != nullptr);
        // Right edge of the card in scene coordinates; each inner item's right edge is compared
        // against it.
        const qreal cardRight = card->mapToScene({card->width(), 0}).x();
        for (const char *name : {"emailField", "loginButton", "noAccountLink"}) {
            const QQuickItem *inner = shown->item(name);
            QVERIFY2(inner != nullptr, name);
            QVERIFY2(inner->mapToScene({inner->width(), 0}).x() <= cardRight, name);
        }
        QVERIFY(image.save(
            outputFolder() +
            QStringLiteral("/login-%1-%2.png").arg(palette, compact ? "compact" : "regular")));
        // The pixel one in from the left and two up from the bottom must be the palette's app
        // background. This shows the form leaves the view's own colour visible in that corner.
        QCOMPARE(image.pixelColor(1, image.height() - 2).rgb(),
                 WDPalette::byID(palette).appBackground.rgb());
        const QStringList unreadable =
            FieldReadability::problems(shown->view->rootObject(), WDPalette::byID(palette));
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
        // The readability check must find exactly two text fields, email and password.
        QCOMPARE(FieldReadability::fieldsIn(shown->view->rootObject()).size(), 2);
        // The question and its link share one line, centred under the card, where they fit.
        const QQuickItem *question = shown->item("noAccountQuestion");
        const QQuickItem *link = shown->item("noAccountLink");
        QVERIFY(question && link);
        const QRectF questionBox = question->mapRectToScene(question->boundingRect());
        const QRectF linkBox = link->mapRectToScene(link->boundingRect());
        const QRectF cardBox = card->mapRectToScene(card->boundingRect());
        // Width left on the card after side margins of 14 (compact) or 20 (regular) on each side.
        // For example, a compact card 300 wide leaves 300 − 28 = 272, and the question, a gap of 4
        // and the link must fit in that.
        const double room = cardBox.width() - 2 * (compact ? 14 : 20);
        const bool fits = question->implicitWidth() + 4 + link->implicitWidth() <= room;
        // Measured in the interface's font, they fit the popover's card too.
        QVERIFY(fits);
        if (fits) {
            // Same line means the vertical centres are within 2 px, the question sits left of the
            // link, and the pair's midpoint lies within 2 px of the card's centre.
            QVERIFY2(qAbs(questionBox.center().y() - linkBox.center().y()) <= 2,
                     qPrintable(QStringLiteral("%1 and %2")
                                    .arg(questionBox.center().y())
                                    .arg(linkBox.center().y())));
            QVERIFY(questionBox.right() <= linkBox.left());
            const double lineCentre = (questionBox.left() + linkBox.right()) / 2;
            QVERIFY2(qAbs(lineCentre - cardBox.center().x()) <= 2,
                     qPrintable(QStringLiteral("line centred at %1, card at %2")
                                    .arg(lineCentre)
                                    .arg(cardBox.center().x())));
        } else {
            // Stacked, each centred, the link under the question.
            QVERIFY(questionBox.bottom() <= linkBox.top() + 1);
            QVERIFY(qAbs(questionBox.center().x() - cardBox.center().x()) <= 2);
            QVERIFY(qAbs(linkBox.center().x() - cardBox.center().x()) <= 2);
        }
        const QQuickItem *hero = shown->item("heroBanner");
        QVERIFY(hero != nullptr);
        const QString bare =
            HeroFrameCheck::bareEdge(image, *hero, WDPalette::byID(palette).surfaceSoft);
        QVERIFY2(bare.isEmpty(),
                 qPrintable(QStringLiteral("the card shows at the hero's ") + bare));
    }
};

QTEST_MAIN(TestLoginView)
#include "TestLoginView.moc"
