#include "app/shell/ShellDialogs.h"

#include "app/shell/MenuBarIcon.h"
#include "ui/design/WD.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// The brand glyph; the box keeps its standard icon when the artwork is missing.
void applyBrandIcon(QMessageBox &box)
{
    const std::optional<QImage> icon =
        MenuBarIconDrawing::tintedTemplate(WD::palette().brand500, 64.0);
    if (icon)
        box.setIconPixmap(QPixmap::fromImage(*icon));
}

// Where the desktop leaves the title bar to the program (Qt draws it on GNOME's Wayland), the
// title is centred across the whole width and cut off, without an ellipsis, where the window's
// buttons begin: a box narrower than its title shows a garbled middle of it. Each box is made wide
// enough for its title to stand whole between the buttons' room on either side; after its texts
// and icon are set, each of which may lay the box out anew.
void keepTitleWhole(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (grid == nullptr)
        return;
    QFont font = box.font();
    font.setPixelSize(MessageBoxDialogs::titleBarPixelSize);
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) +
                      2 * MessageBoxDialogs::titleBarButtonsWidth;
    // Made already, where nothing has laid the box out anew since.
    QLayoutItem *last = grid->itemAtPosition(grid->rowCount() - 1, 0);
    if (last != nullptr && last->spacerItem() != nullptr && last->sizeHint().width() == width)
        return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

void MessageBoxDialogs::activateApplication()
{
    if (m_activate)
        m_activate();
}

ShellDialogs::IdleAnswer MessageBoxDialogs::askIdleDecision()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Zudevav EvozUvarevu"),
                    QStringLiteral("You are idle"));
    box.setInformativeText(QStringLiteral("Continue the session or stop?"));
    applyBrandIcon(box);
    keepTitleWhole(box);
    QPushButton *continueButton =
        box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    // Not the reject role: the box would take that button for Escape and for closing the window.
    // With no such button it ignores both, so only a button ends it.
    QPushButton *stopButton = box.addButton(QStringLiteral("Stop"), QMessageBox::DestructiveRole);
    box.setDefaultButton(continueButton);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    if (box.clickedButton() == continueButton)
        return IdleAnswer::Continue;
    return box.clickedButton() == stopButton ? IdleAnswer::Stop : IdleAnswer::None;
}

void MessageBoxDialogs::showSessionTakenOver()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Zudevav EvozUvarevu"),
                    QStringLiteral("Session resumed on another device"));
    box.setObjectName(QString::fromLatin1(takenOverDialogName));
    // A screen reader names the alert by what it says, as a person reads it.
    box.setAccessibleName(box.text());
    box.setInformativeText(QStringLiteral("Tracking on this device was stopped because your "
                                          "session was resumed on another device."));
    applyBrandIcon(box);
    keepTitleWhole(box);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void MessageBoxDialogs::showLaunchProblem(const QString &title, const QString &problem)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Zudevav EvozUvarevu"), title);
    box.setInformativeText(problem);
    keepTitleWhole(box);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void MessageBoxDialogs::presentInformational(const QString &messageText,
                                             const std::optional<QString> &informativeText)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Zudevav EvozUvarevu"), messageText);
    if (informativeText && !informativeText->isEmpty())
        box.setInformativeText(*informativeText);
    keepTitleWhole(box);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void MessageBoxDialogs::presentNotice(const QString &messageText, const QString &informativeText)
{
    QPointer<QMessageBox> &notice = m_notices[messageText];
    if (!notice) {
        notice = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zudevav EvozUvarevu"),
                                 messageText);
        notice->setObjectName(QString::fromLatin1(noticeDialogName));
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->setWindowModality(Qt::NonModal);
        notice->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        notice->setWindowFlag(Qt::WindowStaysOnTopHint);
        applyBrandIcon(*notice);
    }
    notice->setInformativeText(informativeText);
    keepTitleWhole(*notice);
    notice->show();
    notice->raise();
}
