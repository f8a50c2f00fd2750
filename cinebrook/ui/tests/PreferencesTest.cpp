/*
 * Qt GUI tests, each run under the FreshUserTest fixture, that drive the preferences window, menus
 * and alert dialogs of MainInterface the way a user would and then check the result. Each test
 * builds its own ScriptedAlertPresenter and MainInterface. Stored values are checked either
 * through userDefaultsExtension_ or by launching a separate peer program that reads the same
 * configuration directory. Tests about the next start destroy a first MainInterface at the end of
 * a block, then build a second one from the same stored preferences. storedInAnotherProcess and
 * closeLikeTheWindowManager are helpers shared by several tests.
 */
#include "AlertDialog.h"
#include "CatalogueTestSupport.h"
#include "CommandResult.h"
#include "EventLoopWait.h"
#include "GeneralPreferencesPage.h"
#include "ImageBindController.h"
#include "MainInterface.h"
#include "MenuItemApplist.h"
#include "PolishedWindow.h"
#include "ScriptedAlertPresenter.h"
#include "UserDefaultsExtension.h"
#include "ViewPrefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTest>

#include <cstdlib>

// Where the build put the preferences peer program (defined in a source the build makes).
extern const char* const cinebrookPreferencesPeer;

namespace cinebrook::testing {
namespace {

// The stored value as a second run of the program reads it from disk.
QString storedInAnotherProcess(const char* type, const QString& key) {
    // Runs the peer through env with XDG_CONFIG_HOME copied from this process, so the peer reads
    // the same configuration directory; this process must have that variable set. The peer gets
    // the value type and the key as its two arguments.
    auto result = platform::testpeers::runCommand({"env", "XDG_CONFIG_HOME=" + std::string(std::getenv("XDG_CONFIG_HOME")),
                                                   cinebrookPreferencesPeer, type, key.toStdString()});
    // A nonzero exit fails the test and shows the peer's output, but the output is still returned
    // for the caller's comparison.
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    // Trimming drops the trailing newline, so results compare against bare texts such as "NO" or
    // "14.5".
    return QString::fromStdString(result.output).trimmed();
}

// Delivers a real close event synchronously, so the window's own close handling runs, and hides
// the window only if that handling accepted the close.
void closeLikeTheWindowManager(QWidget& window) {
    QCloseEvent close;
    QApplication::sendEvent(&window, &close);
    if (close.isAccepted()) window.hide();
}

// What a user does to each control of the settings page, and what a second process reads.
TEST_F(FreshUserTest, EachSettingsControlWritesItsKey) {
    // The gesture per control: Toggle clicks a check box, NextChoice presses Down on a combo box,
    // Type replaces a line edit's text and presses Return, and Set puts a number into a spin box.
    enum class Act { Toggle, NextChoice, Type, Set };
    // value is read only for Set and text only for Type; type tells the peer how to read the key,
    // and stored is the text it must print. optChapterAutoClose is the only toggle expected to
    // read YES, so a fresh user must start with it off.
    const struct {
        const char* key;
        Act act;
        double value;
        const char* text;
        const char* type;
        const char* stored;
    } cases[] = {
        {"optAppName", Act::Type, 0, "My Films", "string", "My Films"},
        {"optWindowThemeNo", Act::NextChoice, 0, "", "int", "1"},
        {"optShowMenuIcon", Act::Toggle, 0, "", "bool", "NO"},
        {"optSearchIncremental", Act::Toggle, 0, "", "bool", "NO"},
        {"optFontSizeList", Act::Set, 14.5, "", "float", "14.5"},
        {"optMaxResultsType", Act::NextChoice, 0, "", "int", "4"},
        {"optShowAlertBeforeChange", Act::Toggle, 0, "", "bool", "NO"},
        {"optShowAlertAddToPlaylist", Act::Toggle, 0, "", "bool", "NO"},
        {"optImportCopyProtectedVideo", Act::Toggle, 0, "", "bool", "NO"},
        {"optThumbsSize", Act::NextChoice, 0, "", "int", "2"},
        {"optThumbsFrameType", Act::NextChoice, 0, "", "int", "1"},
        {"optThumbsFrameSecNo", Act::NextChoice, 0, "", "int", "2"},
        {"optPlayRepeat", Act::NextChoice, 0, "", "int", "1"},
        {"optPlayInterval", Act::Set, 3.5, "", "float", "3.5"},
        {"optSkipIntervalNo", Act::NextChoice, 0, "", "int", "2"},
        {"optMovieKeepAspect", Act::Toggle, 0, "", "bool", "NO"},
        {"optGalleryAutoClose", Act::Toggle, 0, "", "bool", "NO"},
        {"optChapterAutoClose", Act::Toggle, 0, "", "bool", "YES"},
        {"optChapterAutoIntervalSec", Act::Set, 30, "", "int", "30"},
    };
    ScriptedAlertPresenter alerts;
    MainInterface interface(alerts);
    interface.viewPrefs().openPrefsWindow();
    GeneralPreferencesPage& page = *interface.viewPrefs().generalPreferencesPage();
    // Keys are appended in table order and compared as a list with keys(), so the table must
    // follow the page's key order as well as cover every key.
    QStringList covered;
    for (const auto& setting : cases) {
        const QString key = QString::fromLatin1(setting.key);
        covered.append(key);
        // Each control is found by an object name equal to its preference key.
        QWidget* control = page.findChild<QWidget*>(key);
        ASSERT_NE(control, nullptr) << setting.key;
        switch (setting.act) {
        // qobject_cast yields null for the wrong widget class, so each row's act must match the
        // control's type.
        case Act::Toggle: qobject_cast<QCheckBox*>(control)->click(); break;
        case Act::NextChoice: QTest::keyClick(control, Qt::Key_Down); break;
        case Act::Type: {
            auto* line = qobject_cast<QLineEdit*>(control);
            // Clearing first makes the typed text replace the old value instead of being appended
            // to it; Return then commits the edit.
            line->clear();
            QTest::keyClicks(line, QString::fromLatin1(setting.text));
            QTest::keyClick(line, Qt::Key_Return);
            break;
        }
        case Act::Set:
            // An integer spin box is tried first and gets the value truncated to int, so 30 stays
            // 30; otherwise the control is taken as a double spin box.
            if (auto* spin = qobject_cast<QSpinBox*>(control)) spin->setValue(static_cast<int>(setting.value));
            else qobject_cast<QDoubleSpinBox*>(control)->setValue(setting.value);
            break;
        }
        // The peer reads the key right after each gesture, so every write must reach disk at once
        // rather than when the program exits.
        EXPECT_EQ(storedInAnotherProcess(setting.type, key), QString::fromLatin1(setting.stored)) << setting.key;
    }
    // Every control of the page is in the table above.
    EXPECT_EQ(covered, GeneralPreferencesPage::keys());
}

TEST_F(FreshUserTest, TheThemeControlReThemesBothWindowsAtOnce) {
    ScriptedAlertPresenter alerts;
    MainInterface interface(alerts);
    interface.viewPrefs().openPrefsWindow();
    auto* theme = interface.viewPrefs().prefsWindow()->findChild<QComboBox*>(QStringLiteral("optWindowThemeNo"));
    ASSERT_NE(theme, nullptr);
    // A fresh user starts without a background image in the main window.
    EXPECT_TRUE(interface.mainWindow().polishedWindow().bgImage().isNull());
    QTest::keyClick(theme, Qt::Key_Down);
    // Two Down presses from index 0 reach index 2, which matches the stored value checked next.
    QTest::keyClick(theme, Qt::Key_Down);  // "Black"
    EXPECT_EQ(userDefaultsExtension_::defaultIntValue(QStringLiteral("optWindowThemeNo")), 2);
    const QImage black(QStringLiteral(":/images/black_top.png"));
    // The expected colour is the bottom-left pixel of the black theme image, since height() - 1 is
    // its last row; both the main window and the log window must show it.
    EXPECT_EQ(interface.mainWindow().polishedWindow().bgColor(), black.pixelColor(0, black.height() - 1));
    EXPECT_EQ(interface.viewLog().polishedWindow().bgColor(), black.pixelColor(0, black.height() - 1));
}

// An 800 x 600 screen less a panel and a title bar holds the window on either page, at the
// size it opens with, and no control of the settings page is squeezed below its own minimum.
TEST_F(FreshUserTest, PreferencesWindowFitsASmallScreenWithEveryControlWhole) {
    // 800 wide and 540 high, leaving 30 pixels each for a panel and a title bar.
    const QSize smallScreenRoom(800, 600 - 2 * 30);
    ScriptedAlertPresenter alerts;
    MainInterface interface(alerts);
    QWidget& window = *interface.viewPrefs().prefsWindow();
    QTabWidget& pages = *interface.viewPrefs().tabViewPrefs();
    for (int page = 0; page < pages.count(); ++page) {
        // Each tab is opened in turn; the loop waits until the window is shown before measuring
        // it.
        interface.viewPrefs().openPrefsWindowWithSender(page);
        ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
        EXPECT_LE(window.width(), smallScreenRoom.width()) << "page " << page;
        EXPECT_LE(window.height(), smallScreenRoom.height()) << "page " << page;
        // The minimum size hint must also fit, and the window must never open shorter than that
        // hint.
        EXPECT_LE(window.minimumSizeHint().height(), smallScreenRoom.height()) << "page " << page;
        EXPECT_GE(window.height(), window.minimumSizeHint().height()) << "page " << page;
    }
    pages.setCurrentIndex(ViewPrefs::generalPage);
    // Switching back to the settings page and processing events lets its layout size the controls
    // before they are measured.
    QApplication::processEvents();
    GeneralPreferencesPage& settings = *interface.viewPrefs().generalPreferencesPage();
    for (const QString& key : GeneralPreferencesPage::keys()) {
        QWidget* control = settings.findChild<QWidget*>(key);
        ASSERT_NE(control, nullptr) << key.toStdString();
        EXPECT_TRUE(control->isVisible()) << key.toStdString();
        EXPECT_GE(control->height(), control->minimumSizeHint().height()) << key.toStdString();
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << key.toStdString();
        // mapTo gives the control's origin in window coordinates, so the control's whole rectangle
        // must lie inside the window.
        EXPECT_TRUE(window.rect().contains(QRect(control->mapTo(&window, QPoint(0, 0)), control->size()))) << key.toStdString();
    }
}

TEST_F(FreshUserTest, SettingsOfTheOpenWithMenuOpensItsPageThePlainCommandKeepsTheLast) {
    ScriptedAlertPresenter alerts;
    MainInterface interface(alerts);
    QTabWidget& pages = *interface.viewPrefs().tabViewPrefs();
    interface.prefsAction()->trigger();
    ASSERT_TRUE(interface.viewPrefs().prefsWindow()->isVisible());
    // A fresh user's plain preferences command opens the first page.
    EXPECT_EQ(pages.currentIndex(), 0);

    MenuItemApplist& menu = *interface.menuApplist();
    // Building the submenu creates its actions; the settings entry is expected to be the last one.
    menu.setSubMenuApplist();
    QAction* settings = menu.actions().last();
    ASSERT_EQ(settings->text(), QStringLiteral("Settings.."));
    settings->trigger();
    EXPECT_EQ(pages.currentIndex(), 1);
    EXPECT_EQ(pages.currentWidget()->objectName(), QStringLiteral("applistPage"));

    // Moving back to page 0 shows that the menu entry selects its page on every trigger, not only
    // the first time.
    pages.setCurrentIndex(0);
    settings->trigger();
    EXPECT_EQ(pages.currentIndex(), 1);
    interface.prefsAction()->trigger();
    // The plain command keeps whatever page was last shown instead of resetting to the first.
    EXPECT_EQ(pages.currentIndex(), 1);
    EXPECT_EQ(interface.prefsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
}

// A window moved and closed comes back at the same place for the next run; only its origin is
// taken back.
TEST_F(FreshUserTest, PreferencesAndHelpWindowsReopenWhereTheyWere) {
    // Each row names the key the window's rectangle is stored under and the origin the window is
    // moved to.
    const struct {
        const char* key;
        QPoint moved;
    } cases[] = {{"rectWindowPrefs", {123, 145}}, {"rectWindowHelp", {211, 87}}};
    {
        ScriptedAlertPresenter alerts;
        MainInterface interface(alerts);
        for (const auto& windowCase : cases) {
            const bool isPrefs = QLatin1String(windowCase.key) == QLatin1String("rectWindowPrefs");
            if (isPrefs) interface.viewPrefs().openPrefsWindow();
            else interface.viewPrefs().openHelpWindow();
            QWidget& window = isPrefs ? *interface.viewPrefs().prefsWindow() : *interface.viewPrefs().helpWindow();
            window.setGeometry(QRect(windowCase.moved, window.size()));
            // The window system may apply the new geometry later, so the test waits for it to land
            // before closing; otherwise the old position could be stored.
            ASSERT_TRUE(spinUntil([&] { return window.geometry().topLeft() == windowCase.moved; }));
            closeLikeTheWindowManager(window);
            // Only the presence of a stored string is checked here; whether the origin comes back
            // is checked by the next interface.
            EXPECT_FALSE(storedInAnotherProcess("string", QString::fromLatin1(windowCase.key)).isEmpty()) << windowCase.key;
        }
    }
    ScriptedAlertPresenter alerts;
    // Built after the first interface's block has ended, standing for the program's next start.
    MainInterface again(alerts);
    // Only the top-left corners are compared, because only the origin is taken back.
    EXPECT_EQ(again.viewPrefs().prefsWindow()->geometry().topLeft(), cases[0].moved);
    EXPECT_EQ(again.viewPrefs().helpWindow()->geometry().topLeft(), cases[1].moved);
    again.helpAction()->trigger();
    EXPECT_TRUE(again.viewPrefs().helpWindow()->isVisible());
    // The help command shows the help window with its text loaded.
    EXPECT_FALSE(again.viewPrefs().helpText()->toPlainText().isEmpty());
}

// Collects the commands that carry menu icons: the item menu and the playlist context menu without
// separators, plus select-all.
QList<QAction*> iconedCommands(MainInterface& interface) {
    QList<QAction*> commands;
    for (QAction* action : interface.itemMenu()->actions())
        if (!action->isSeparator()) commands.append(action);
    for (QAction* action : interface.cmPlaylist()->actions())
        if (!action->isSeparator()) commands.append(action);
    commands.append(interface.mainWindow().selectAllAction());
    return commands;
}

TEST_F(FreshUserTest, MenuIconsFollowTheSettingAtTheNextStart) {
    for (const QString& name : ImageBindController::iconNames()) {
        const QIcon icon = ImageBindController::createImage(name);
        EXPECT_FALSE(icon.isNull()) << name.toStdString();
        EXPECT_EQ(icon.pixmap(ImageBindController::iconSide).deviceIndependentSize().toSize(), QSize(14, 14)) << name.toStdString();
    }
    // The shipped set has exactly 13 icon names.
    EXPECT_EQ(ImageBindController::iconNames().size(), 13);
    {
        ScriptedAlertPresenter alerts;
        MainInterface interface(alerts);
        for (QAction* action : iconedCommands(interface)) EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
        // Switched off while running: the menus keep their icons until the next start.
        userDefaultsExtension_::setDefaultBoolValue(false, QStringLiteral("optShowMenuIcon"));
        for (QAction* action : iconedCommands(interface)) EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    }
    // With the setting off, createImage gives a null icon for every name, while actions built
    // earlier keep theirs; icons therefore follow the setting only when the menus are built.
    for (const QString& name : ImageBindController::iconNames()) EXPECT_TRUE(ImageBindController::createImage(name).isNull());
    ScriptedAlertPresenter alerts;
    MainInterface next(alerts);
    for (QAction* action : iconedCommands(next)) EXPECT_TRUE(action->icon().isNull()) << action->text().toStdString();
}

// The alerts show the program's own pictures, not the style's.
TEST_F(FreshUserTest, AlertsShowTheShippedPictures) {
    const struct {
        const char* iconName;
        QStyle::StandardPixmap styles;
    } cases[] = {{"icon_alert", QStyle::SP_MessageBoxWarning},
                 {"icon_stop", QStyle::SP_MessageBoxCritical},
                 {"icon_info", QStyle::SP_MessageBoxInformation}};
    for (const auto& alertCase : cases) {
        // An alert with a message, an empty second text, one OK button and the icon name from the
        // row.
        AlertDialog dialog(Alert{QStringLiteral("Message"), QString(), {QStringLiteral("OK")}, QString::fromLatin1(alertCase.iconName)});
        dialog.show();
        auto* icon = dialog.findChild<QLabel*>(QStringLiteral("alertIcon"));
        ASSERT_NE(icon, nullptr);
        // grab renders the label as it appears on screen; every image is converted to ARGB32 so
        // equality compares pixels rather than formats.
        const QImage shown = icon->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The label's own pixmap size is used to render both the shipped and the style icon, so
        // all images compare at the same size.
        const QSize size = icon->pixmap().deviceIndependentSize().toSize();
        const QImage shipped = QIcon(QStringLiteral(":/images/%1.png").arg(QLatin1String(alertCase.iconName)))
                                   .pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage styles = dialog.style()->standardIcon(alertCase.styles).pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), shipped) << alertCase.iconName;
        EXPECT_NE(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), styles) << alertCase.iconName;
        // Painted as it is held: the middle of the picture is on screen.
        const QPoint middle(size.width() / 2, size.height() / 2);
        // The picture's middle is offset by the contents origin to skip the label's frame and
        // margins; masking with 0xffffff drops alpha so only the RGB values are compared.
        EXPECT_EQ(shown.pixelColor(icon->contentsRect().topLeft() + middle).rgb() & 0xffffff, shipped.pixelColor(middle).rgb() & 0xffffff) << alertCase.iconName;
    }
}

}  // namespace
}  // namespace cinebrook::testing
