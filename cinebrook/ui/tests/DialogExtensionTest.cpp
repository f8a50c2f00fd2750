/*
 * Checks the dialog helpers in dialogExtension_. The alert helpers choose an icon from a kind or
 * an icon name and split comma-separated button titles. They post "windowDialogDidOpened" for
 * their sender before the dialog runs, and they answer 1000 plus the position of the chosen
 * button. The open panel helper returns the paths chosen in an OpenPanel. ScriptedAlertPresenter
 * answers from a queued script, while the real AlertDialog and OpenPanel are driven by the
 * callback given to actOnModal, which acts on the modal widget once it is up. DialogOpenedRecorder
 * counts notifications so each test can tell whether the notification came before the dialog
 * showed.
 */
#include "AlertDialog.h"
#include "DialogAlertPresenter.h"
#include "DialogExtension.h"
#include "DialogOpenPanel.h"
#include "ModalWidgetDriver.h"
#include "NotificationCenter.h"
#include "ObserverRegistration.h"
#include "OpenPanel.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace cinebrook::testing {
namespace {

namespace dialogs = dialogExtension_;
namespace fs = std::filesystem;

// Counts "windowDialogDidOpened" from one sender and notes whether a dialog was already
// on screen when it came.
class DialogOpenedRecorder {
public:
    // The registration observes only notifications whose sender is the given pointer, and it lives
    // and dies with the recorder, so the lambda's captured this stays valid for as long as it can
    // be called.
    explicit DialogOpenedRecorder(const void* sender)
        : registration_(platform::NotificationCenter::defaultCenter(), "windowDialogDidOpened", sender,
                        [this](const platform::Notification&) {
                            ++count_;
                            // A modal widget already active here means the notification came after
                            // a dialog was up; the tests expect this to stay false.
                            if (QApplication::activeModalWidget()) dialogAlreadyShown_ = true;
                        }) {}

    int count() const { return count_; }
    bool dialogAlreadyShown() const { return dialogAlreadyShown_; }

private:
    int count_ = 0;
    bool dialogAlreadyShown_ = false;
    // Declared after the counters, so count_ and dialogAlreadyShown_ are initialised before the
    // observer is registered.
    platform::ObserverRegistration registration_;
};

// A presenter that notes how many "windowDialogDidOpened" had come when it was asked.
class OrderCheckingPresenter : public ScriptedAlertPresenter {
public:
    OrderCheckingPresenter(const DialogOpenedRecorder& recorder, std::deque<int> answers)
        : ScriptedAlertPresenter(std::move(answers)), recorder_(recorder) {}
    // The count is read before the scripted answer is given, so entry i holds how many
    // notifications had come when the i-th alert was asked.
    int runModal(const Alert& alert) override {
        notificationsBeforeShowing.push_back(recorder_.count());
        return ScriptedAlertPresenter::runModal(alert);
    }
    std::vector<int> notificationsBeforeShowing;

private:
    // The recorder must outlive the presenter; the tests declare it first, so it is destroyed
    // last.
    const DialogOpenedRecorder& recorder_;
};

// Only the addresses matter: two distinct pointers let a recorder tell its own sender's
// notifications from the other's.
int sender = 0;
int otherSender = 0;

TEST(DialogExtension, AlertKindsAndIconNamesChooseTheIcon) {
    const struct {
        bool byKind;
        const char* kindOrIcon;
        const char* icon;
    } cases[] = {
        {true, "alert", "icon_alert"},
        {true, "error", "icon_stop"},
        {true, "info", "icon_info"},
        {true, "warning", "icon_info"},
        {true, "", "icon_info"},
        {false, "icon_alert_playlist", "icon_alert_playlist"},
        {false, "icon_alert_item_delete", "icon_alert_item_delete"},
        {false, "", "icon_info"},
    };
    DialogOpenedRecorder recorder(&sender);
    DialogOpenedRecorder otherRecorder(&otherSender);
    OrderCheckingPresenter alerts(recorder, {});
    // Each case expects a fresh answer (1001, 1002, …), so a left-over scripted answer would not
    // pass for the right one.
    int answer = 1000;
    for (const auto& sample : cases) {
        alerts.script({++answer});
        const QString name = QString::fromUtf8(sample.kindOrIcon);
        const int got =
            sample.byKind
                ? dialogs::displayMessage(alerts, &sender, name, QStringLiteral("Message"), QStringLiteral("Info"),
                                          QStringLiteral("Add,Skip,Cancel"))
                : dialogs::displayMessageWithIcon(alerts, &sender, name, QStringLiteral("Message"),
                                                  QStringLiteral("Info"), QStringLiteral("Add,Skip,Cancel"));
        EXPECT_EQ(got, answer) << sample.kindOrIcon;
        // back() is the alert this case just showed; an empty kind or icon name falls back to
        // icon_info.
        EXPECT_EQ(alerts.shown().back().iconName.toStdString(), sample.icon) << sample.kindOrIcon;
    }
    const std::size_t count = std::size(cases);
    ASSERT_EQ(alerts.shown().size(), count);
    // Case i was shown after i + 1 notifications (the first after 1), so each helper posts exactly
    // one notification, and posts it before it asks the presenter.
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(alerts.notificationsBeforeShowing[i], static_cast<int>(i + 1));
    EXPECT_EQ(alerts.shown().front().buttonTitles,
              (QStringList{QStringLiteral("Add"), QStringLiteral("Skip"), QStringLiteral("Cancel")}));
    // Nothing reached the recorder for otherSender, so notifications carry only the sender passed
    // to the helper.
    EXPECT_EQ(otherRecorder.count(), 0);
}

TEST(DialogExtension, CannedAlertsAskWithOneCancelButton) {
    // The path holds quotes of its own; the informative text wraps it in quotes and leaves the
    // inner ones as they are.
    const QString path = QStringLiteral("/movies/gone \"old\".mov");
    // One queued answer of 1000 for each of the three canned alerts.
    ScriptedAlertPresenter alerts({1000, 1000, 1000});
    DialogOpenedRecorder recorder(&sender);
    dialogs::displayMessageAlertFileIsNotFound(alerts, &sender, path);
    dialogs::displayMessageAlertAppIsNotFound(alerts, &sender, path);
    dialogs::displayMessageAlertOpenMovie(alerts, &sender, QStringLiteral("no video track"));
    ASSERT_EQ(alerts.shown().size(), 3u);
    const struct {
        const char* message;
        QString informative;
    } expected[] = {
        {"File is not found.", QStringLiteral("Check file \"/movies/gone \"old\".mov\"")},
        {"App is not found.", QStringLiteral("Check file \"/movies/gone \"old\".mov\"")},
        {"Can not open movie.", QStringLiteral("no video track")},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const Alert& alert = alerts.shown()[i];
        EXPECT_EQ(alert.messageText.toStdString(), expected[i].message);
        EXPECT_EQ(alert.informativeText, expected[i].informative);
        EXPECT_EQ(alert.buttonTitles, QStringList{QStringLiteral("Cancel")});
        EXPECT_EQ(alert.iconName, QStringLiteral("icon_alert"));
    }
    EXPECT_EQ(recorder.count(), 3);
}

TEST(DialogExtension, RealAlertAnswersWithThePositionOfTheClickedButton) {
    DialogAlertPresenter alerts;
    // The button positions 1, 2 and 0 are clicked in turn, and each must come back as 1000 plus
    // that position.
    for (const int clicked : {1, 2, 0}) {
        // A new recorder each round, so a count of 1 inside the callback means this alert's
        // notification arrived before the dialog became modal.
        DialogOpenedRecorder recorder(&sender);
        bool shownAfterNotification = false;
        // The driver is kept in a local so that it lives through the displayMessage call that
        // opens the dialog.
        auto driver = actOnModal<AlertDialog>([&](AlertDialog& dialog) {
            shownAfterNotification = recorder.count() == 1;
            dialog.button(clicked)->click();
        });
        const int answer = dialogs::displayMessage(alerts, &sender, QStringLiteral("alert"), QStringLiteral("Add?"),
                                                   QString(), QStringLiteral("Add,Skip,Cancel"));
        EXPECT_EQ(answer, 1000 + clicked);
        EXPECT_TRUE(shownAfterNotification);
        EXPECT_FALSE(recorder.dialogAlreadyShown());
    }
}

// Markup and entities in both texts must be shown literally. With no informative text, the dialog
// has no informativeText label. With the single title "OK", there is only button 0.
TEST(DialogExtension, RealAlertShowsTextsAsPlainText) {
    DialogAlertPresenter alerts;
    const QString message = QStringLiteral("<b>Summer</b> & <i>winter</i>.mov");
    const QString informative = QStringLiteral("Check file \"<a href='x'>/tmp/&amp;</a>\"");
    for (const bool withInformative : {true, false}) {
        bool checked = false;
        auto driver = actOnModal<AlertDialog>([&](AlertDialog& dialog) {
            const auto* shownMessage = dialog.findChild<QLabel*>(QStringLiteral("messageText"));
            const auto* shownInformative = dialog.findChild<QLabel*>(QStringLiteral("informativeText"));
            EXPECT_EQ(shownMessage->text(), message);
            EXPECT_EQ(shownMessage->textFormat(), Qt::PlainText);
            if (withInformative) {
                ASSERT_NE(shownInformative, nullptr);
                EXPECT_EQ(shownInformative->text(), informative);
                EXPECT_EQ(shownInformative->textFormat(), Qt::PlainText);
            } else {
                EXPECT_EQ(shownInformative, nullptr);
            }
            EXPECT_EQ(dialog.button(1), nullptr);
            checked = true;
            dialog.button(0)->click();
        });
        EXPECT_EQ(dialogs::displayMessage(alerts, &sender, QStringLiteral("error"), message,
                                          withInformative ? informative : QString(), QStringLiteral("OK")),
                  1000);
        EXPECT_TRUE(checked);
    }
}

// A folder with a file, a folder and a link to the file, for the open panel.
class OpenPanelTest : public ::testing::Test {
protected:
    // The link's target is relative, so it resolves against the scratch folder, next to
    // a-clip.mov.
    void SetUp() override {
        std::ofstream(root() / "a-clip.mov") << "movie";
        fs::create_directory(root() / "b-folder");
        fs::create_symlink("a-clip.mov", root() / "c-link");
    }
    const fs::path& root() const { return scratch_.path(); }
    QString folder() const { return QString::fromStdString(root().string()); }
    QString at(const char* name) const { return QString::fromStdString((root() / name).string()); }

    // Types the names as a person would and presses Open.
    static void typeAndOpen(OpenPanel& panel, const QString& names) {
        // Names in quotes separated by a space pick several entries at once, as
        // ChoosesFilesAndFoldersTogether relies on.
        panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(names);
        panel.accept();
    }

private:
    platform::testpeers::ScratchFolder scratch_;
};

TEST_F(OpenPanelTest, ChoosesFilesAndFoldersTogether) {
    DialogOpenedRecorder recorder(&sender);
    bool notifiedFirst = false;
    QString startedIn;
    auto driver = actOnModal<OpenPanel>([&](OpenPanel& panel) {
        notifiedFirst = recorder.count() == 1;
        startedIn = panel.directory().absolutePath();
        typeAndOpen(panel, QStringLiteral("\"a-clip.mov\" \"b-folder\""));
    });
    // The panel must open in the given folder and return absolute paths in the order typed.
    const QStringList chosen = dialogs::selectFilePathWithOpenPanel(
        &sender, OpenPanelOptions{true, true, true, false, true, false}, folder());
    EXPECT_EQ(chosen, (QStringList{at("a-clip.mov"), at("b-folder")}));
    EXPECT_TRUE(notifiedFirst);
    EXPECT_FALSE(recorder.dialogAlreadyShown());
    EXPECT_EQ(startedIn, folder());
}

TEST_F(OpenPanelTest, ResolvesAChosenLinkWhenAsked) {
    // Only the fifth option differs between the two rounds; it decides whether c-link comes back
    // as itself or as the file it points to.
    for (const bool resolve : {true, false}) {
        auto driver = actOnModal<OpenPanel>([](OpenPanel& panel) { typeAndOpen(panel, QStringLiteral("c-link")); });
        const QStringList chosen = dialogs::selectFilePathWithOpenPanel(
            &sender, OpenPanelOptions{true, false, false, false, resolve, false}, folder());
        EXPECT_EQ(chosen, QStringList{at(resolve ? "a-clip.mov" : "c-link")}) << resolve;
    }
}

// With these options, Open on a folder enters it and keeps the panel up instead of returning it.
// The callback then cancels, so nothing is chosen.
TEST_F(OpenPanelTest, OpenEntersAFolderWhenOnlyFilesMayBeChosen) {
    QString enteredFolder;
    auto driver = actOnModal<OpenPanel>([&](OpenPanel& panel) {
        typeAndOpen(panel, QStringLiteral("b-folder"));
        enteredFolder = panel.directory().absolutePath();
        EXPECT_TRUE(panel.isVisible());
        panel.reject();
    });
    const QStringList chosen = dialogs::selectFilePathWithOpenPanel(
        &sender, OpenPanelOptions{true, false, true, false, true, false}, folder());
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(enteredFolder, at("b-folder"));
}

// A file typed into this panel leaves it open, and the callback cancels it, giving an empty list;
// a folder is returned.
TEST_F(OpenPanelTest, AFolderOnlyPanelRefusesAFile) {
    const struct {
        const char* typed;
        QStringList chosen;
    } cases[] = {{"a-clip.mov", {}}, {"b-folder", {at("b-folder")}}};
    for (const auto& sample : cases) {
        auto driver = actOnModal<OpenPanel>([&](OpenPanel& panel) {
            typeAndOpen(panel, QString::fromUtf8(sample.typed));
            if (panel.isVisible()) panel.reject();
        });
        const QStringList chosen = dialogs::selectFilePathWithOpenPanel(
            &sender, OpenPanelOptions{false, true, false, false, true, true}, folder());
        EXPECT_EQ(chosen, sample.chosen) << sample.typed;
    }
}

// Cancel gives an empty list even with default options.
TEST_F(OpenPanelTest, CancelChoosesNothing) {
    auto driver = actOnModal<OpenPanel>([](OpenPanel& panel) { panel.reject(); });
    EXPECT_TRUE(dialogs::selectFilePathWithOpenPanel(&sender, OpenPanelOptions{}, folder()).isEmpty());
}

}  // namespace
}  // namespace cinebrook::testing
