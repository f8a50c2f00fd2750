/*
 * Checks the main interface with a scripted alert presenter. The presenter answers each alert with
 * a queued button code, where 1000 is the first button, 1001 the second and so on, and it records
 * the messages it showed. The first test checks that the shared controllers and the window's
 * regions are bound to one store, and saves through the Save action. The second drives the close
 * of the last window through a failing save. The third checks the alert dialog's answers directly.
 */
#include "AlertDialog.h"
#include "CatalogueTestSupport.h"
#include "MainInterface.h"
#include "ScriptedAlertPresenter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectContext;

// The question expected when the save fails while the last window closes.
const QString quitQuestion = QStringLiteral("Could not save changes while quitting. Quit anyway?");

TEST_F(FreshUserTest, InterfaceBindsTheSharedControllersToTheStore) {
    ScriptedAlertPresenter alerts;
    MainInterface interface(alerts);
    ObjectContext* context = interface.appDelegate().managedObjectContext();
    EXPECT_EQ(interface.filelistArrayController().context(), context);
    EXPECT_EQ(interface.tbArrayController().getManagedObjectContext(QStringLiteral("playlist")), context);
    EXPECT_EQ(interface.appDelegate().mainWindow(), &interface.mainWindow());
    EXPECT_EQ(interface.mainWindow().windowTitle(), QStringLiteral("Cinebrook"));
    for (const char* region : {"spvMain", "spvNavi", "spvHead", "playlistRegion", "previewRegion", "searchRegion", "resultRegion", "statusRegion"})
        EXPECT_NE(interface.mainWindow().findChild<QWidget*>(QLatin1String(region)), nullptr) << region;

    context->insertObject(u"filelist")->setValue(u"title", QStringLiteral("saved by the command"));
    interface.mainWindow().saveAction()->trigger();
    QFile store(storePath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(store.readAll().contains("saved by the command"));
    EXPECT_EQ(interface.mainWindow().saveAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(interface.mainWindow().quitAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

TEST_F(FreshUserTest, ClosingTheLastWindowRunsTheQuitSequence) {
    // Writing "damaged" into the store file makes the save at close fail, so closing reaches the
    // quit question.
    QDir().mkpath(storeFolder());
    QFile damaged(storePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("damaged");
    damaged.close();
    ScriptedAlertPresenter alerts({1000});
    MainInterface interface(alerts);
    // An inserted record leaves unsaved changes, so closing has something to save.
    interface.appDelegate().managedObjectContext()->insertObject(u"applist");
    MainWindow& window = interface.mainWindow();
    window.show();

    // Two answers for the close: 1000 for the first alert, then 1001, the question's second
    // button, which the assertion below takes as Cancel.
    alerts.script({1000, 1001});
    EXPECT_FALSE(window.close()) << "Cancel keeps the window";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(alerts.shownMessages().last(), quitQuestion);

    QWidget otherWindow;
    otherWindow.show();
    // No answers are queued: while another window is shown, closing must show no alert at all.
    alerts.script({});
    EXPECT_TRUE(window.close()) << "with another window shown, closing is not quitting";
    otherWindow.close();

    window.show();
    // This time 1000 on the question chooses to quit anyway.
    alerts.script({1000, 1000});
    EXPECT_TRUE(window.close()) << "Quit anyway lets it close";
    // allAnswered confirms that every queued answer was used, so none of the expected alerts was
    // left out.
    EXPECT_TRUE(alerts.allAnswered());
}

TEST(AlertDialogTest, AnswersWithTheButtonsPositionAndShowsPlainText) {
    AlertDialog dialog({QStringLiteral("<b>not bold</b>"), QStringLiteral("info"), {QStringLiteral("Add"), QStringLiteral("Skip"), QStringLiteral("Cancel")}, QStringLiteral("icon_alert")});
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("messageText"))->textFormat(), Qt::PlainText);
    // Button 0 is the default, so Return picks the first choice.
    EXPECT_TRUE(dialog.button(0)->isDefault());
    QTimer::singleShot(0, &dialog, [&] { dialog.button(1)->click(); });
    EXPECT_EQ(dialog.exec(), 1001);
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    // reject is what Escape triggers in a QDialog; with three buttons it answers the third, 1002.
    EXPECT_EQ(dialog.exec(), 1002) << "Escape answers Cancel";

    AlertDialog single({QStringLiteral("Failed"), QString(), {QStringLiteral("OK")}, QStringLiteral("icon_stop")});
    // An empty informative text leaves its label out entirely.
    EXPECT_EQ(single.findChild<QLabel*>(QStringLiteral("informativeText")), nullptr);
    QTimer::singleShot(0, &single, [&] { single.reject(); });
    // With a single button, reject answers that button's code, 1000.
    EXPECT_EQ(single.exec(), 1000);
}

}  // namespace
}  // namespace cinebrook::testing
