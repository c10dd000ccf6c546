// The portal's parent window on the real X server: the identifier names the window a person sees,
// as the server knows it, and nothing when no window can hold a dialog.
#include "platform/portal/PortalParentWindow.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtTest>

#include <X11/Xlib.h>

#include <memory>

namespace {

// The title the X server gives the window the identifier names; empty when it knows none.
QString titleOnTheServer(const QString &identifier)
{
    // Only identifiers of the form "x11:" followed by a hexadecimal window id are looked up;
    // anything else names no window here.
    if (!identifier.startsWith(QLatin1String("x11:")))
        return {};
    bool parsed = false;
    // The part after the four-character prefix is parsed as hexadecimal, so "x11:4a00007" gives
    // window 0x4a00007.
    const Window window = identifier.mid(4).toULong(&parsed, 16);
    // A separate connection asks the server itself, apart from Qt's own view of its windows.
    Display *display = XOpenDisplay(nullptr);
    if (!parsed || display == nullptr)
        return {};
    char *name = nullptr;
    QString title;
    // XFetchName returns zero when the window has no name, and the title then stays empty.
    if (XFetchName(display, window, &name) != 0 && name != nullptr)
        title = QString::fromLocal8Bit(name);
    XFree(name);
    XCloseDisplay(display);
    return title;
}

// The window is returned unmapped, and the caller decides whether to create it, show it or leave
// it.
std::unique_ptr<QWindow> window(const QString &title, Qt::WindowType type = Qt::Window)
{
    auto result = std::make_unique<QWindow>();
    result->setFlags(type);
    result->setTitle(title);
    result->resize(200, 120);
    return result;
}

} // namespace

class TestPortalParentWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ZUV_REQUIRE_X11();
        // The identifier is checked against the X server, so a run on another Qt platform plugin
        // is skipped as well.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("runs on the X11 platform only");
    }

    void theWindowAPersonSees_data()
    {
        QTest::addColumn<QStringList>("shown");  // in the order they are shown
        QTest::addColumn<QString>("focused");    // empty: none is given the focus
        QTest::addColumn<QStringList>("hidden"); // made, never shown
        QTest::addColumn<QString>("popup");      // a menu shown besides, empty for none
        QTest::addColumn<QString>("expected");   // the title the identifier names

        // Each row gives the shown titles, the focused title, the hidden titles, the popup title
        // and the expected title; an empty expected title demands an empty identifier.
        QTest::newRow("no window") << QStringList() << "" << QStringList() << ""
                                   << "";
        QTest::newRow("only a hidden window") << QStringList() << "" << QStringList{"Main"} << ""
                                              << "";
        QTest::newRow("the one shown") << QStringList{"Main"} << "" << QStringList() << ""
                                       << "Main";
        QTest::newRow("the focused of two")
            << QStringList{"Main", "Settings"} << "Settings" << QStringList() << ""
            << "Settings";
        QTest::newRow("a shown window beside a hidden one")
            << QStringList{"Main"} << "" << QStringList{"Hidden"} << ""
            << "Main";
        QTest::newRow("never a menu") << QStringList() << "" << QStringList() << "Menu"
                                      << "";
        QTest::newRow("the window, not the menu shown over it")
            << QStringList{"Main"} << "" << QStringList() << "Menu"
            << "Main";
    }

    void theWindowAPersonSees()
    {
        QFETCH(QStringList, shown);
        QFETCH(QString, focused);
        QFETCH(QStringList, hidden);
        QFETCH(QString, popup);
        QFETCH(QString, expected);

        std::vector<std::unique_ptr<QWindow>> windows;
        // create() gives each hidden window a native window that is never mapped, so it exists on
        // the server without being seen.
        for (const QString &title : hidden) {
            windows.push_back(window(title));
            windows.back()->create();
        }
        // Each shown window is waited on until exposed, so it is mapped before the identifier is
        // asked for.
        for (const QString &title : shown) {
            windows.push_back(window(title));
            windows.back()->show();
            QVERIFY(QTest::qWaitForWindowExposed(windows.back().get()));
        }
        if (!popup.isEmpty()) {
            // The popup is shown after every ordinary window, so it lies over them.
            windows.push_back(window(popup, Qt::Popup));
            windows.back()->show();
            QVERIFY(QTest::qWaitForWindowExposed(windows.back().get()));
        }
        // Only the window whose title matches is activated; an empty focused title matches none,
        // since every title in the rows is non-empty.
        for (const auto &each : windows) {
            if (each->title() == focused) {
                each->requestActivate();
                // Retries until focus has actually moved to the window.
                QTRY_COMPARE(QGuiApplication::focusWindow(), each.get());
            }
        }

        const QString identifier = PortalParentWindow::ofApplication();
        // When no window qualifies, the identifier must be empty rather than name a hidden window
        // or a menu.
        if (expected.isEmpty()) {
            QCOMPARE(identifier, QString());
            return;
        }
        // The identifier is resolved back through the server, so a wrong or stale id fails the
        // test by its title.
        QCOMPARE(titleOnTheServer(identifier), expected);
    }
};

// QTEST_MAIN here creates a QGuiApplication, which the windows need.
QTEST_MAIN(TestPortalParentWindow)
#include "TestPortalParentWindow.moc"
