#include "app/shell/ShellTestRig.h"
#include "platform/PermissionService.h"
#include "platform/PlatformServices.h"
#include "platform/SessionType.h"
#include "support/platform/FakePermissionProbe.h"
#include "ui/RootViewRendering.h"
#include "ui/ScreenServicesRig.h"
#include "ui/design/WDColorMath.h"
#include "ui/root/RootViewModel.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zuvevivezid_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Zuvevivezid_RootPlugin)

// The lost-capture banner as a Wayland session draws it: its text tells the person to pick the
// screens when the desktop asks, so it offers the desktop's screen-sharing dialog beside
// "Dismiss". The windows are drawn off screen; only the session type is Wayland's.
class TestLostCaptureBannerWayland : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

private Q_SLOTS:
    void cleanup() { WD::setPalette(WDPalette::pink()); }

    void offersOpenBesideDismiss_data() { RootViewRendering::addPaletteRows(); }

    void offersOpenBesideDismiss()
    {
        const RootViewRendering::PaletteRow row = RootViewRendering::startPaletteRow();
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QCOMPARE(PlatformServices::sessionType(), SessionType::Wayland);
        ShellTestRig rig;
        rig.finishRestore(true);
        rig.appState->setHasRequiredPermissions(true);
        rig.sessionManager().setScreenRecordingPermissionLost(true);
        ScreenServicesRig screens(rig, std::make_shared<FakePermissionProbe>());
        RootViewModel model(RootViewModel::Dependencies{
            *rig.appState, rig.sessionManager(), rig.random, screens.screens(), row.compact});
        QQmlEngine engine;
        const auto view = RootViewRendering::show(engine, model, row.compact);
        QVERIFY(view);
        auto *open =
            view->rootObject()->findChild<QQuickItem *>(QStringLiteral("permissionBannerOpen"));
        QVERIFY(open && open->isVisible());
        QCOMPARE(open->property("text").toString(), QStringLiteral("Open"));
        // Filled with the warning's hue in every palette, dark enough for its white label to
        // read, and as wide as "Dismiss".
        const auto *fill = open->findChild<QQuickItem *>(QStringLiteral("buttonFill"));
        QVERIFY(fill);
        const QColor filled = fill->property("color").value<QColor>();
        QVERIFY2(qAbs(filled.hueF() - WD::warning().hueF()) < 0.02, qPrintable(filled.name()));
        QVERIFY2(WDColorMath::contrastRatio(filled, Qt::white) >= 4.5, qPrintable(filled.name()));
        const auto *dismiss =
            view->rootObject()->findChild<QQuickItem *>(QStringLiteral("permissionBannerDismiss"));
        QVERIFY(dismiss);
        QVERIFY2(
            qAbs(open->width() - dismiss->width()) <= 1,
            qPrintable(QStringLiteral("%1 against %2").arg(open->width()).arg(dismiss->width())));
        RootViewRendering::save(*view, QStringLiteral("root"),
                                QStringLiteral("lost-capture-banner-wayland-") + row.tag);
    }
};

QTEST_MAIN(TestLostCaptureBannerWayland)
#include "TestLostCaptureBannerWayland.moc"
