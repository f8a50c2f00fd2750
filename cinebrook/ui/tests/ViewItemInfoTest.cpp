/*
 * Tests the item information panel (ViewItemInfo with its ItemInfoWindow) and the thumbnail
 * settings window on the library window fixture. Alerts are answered from a script of button codes
 * and recorded, so each test scripts an answer before the action that asks. An observer counts
 * itemInfoDidChanged notifications to show whether anything was written. The tests open the panel
 * on no item, one item, several items of one folder and items of different folders. They check
 * path validation in a parameterized suite, label colours, the 50-item limits for summaries and
 * thumbnails, frame times shared with the preferences, and window places restored by a second
 * process.
 */
#include "ButtonThumbsFrameSec.h"
#include "EventLoopWait.h"
#include "FilelistTableModel.h"
#include "GeneralPreferencesPage.h"
#include "ItemInfoWindow.h"
#include "LibraryWindowTest.h"
#include "ModalWidgetDriver.h"
#include "NotificationCenter.h"
#include "OpenPanel.h"
#include "PopUpButtonLabelColor.h"
#include "RecordKeys.h"
#include "ThumbsExtension.h"
#include "ThumbsSettingWindow.h"
#include "UserDefaultsExtension.h"
#include "ViewPrefs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include "CommandResult.h"

#include <gtest/gtest.h>

#include <sstream>

#include <unistd.h>

// The program the last test runs as a separate process to read back the saved window places.
extern const char* const cinebrookItemInfoPeer;

namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;
namespace keys = recordKeys;

// Answers given to alerts_.script: change accepts the question and cancel declines it.
constexpr int change = 1000;
constexpr int cancel = 1001;

class ViewItemInfoTest : public LibraryWindowTest {
protected:
    void SetUp() override {
        LibraryWindowTest::SetUp();
        // The token is kept so TearDown can remove the observer, whose lambda captures this,
        // before the fixture goes away.
        infoDidChange_ = platform::NotificationCenter::defaultCenter().addObserver(
            "itemInfoDidChanged", nullptr, [this](const platform::Notification&) { ++infoDidChangeCount_; });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(infoDidChange_);
        LibraryWindowTest::TearDown();
    }

    ViewItemInfo& info() { return interface().viewItemInfo(); }
    ItemInfoWindow& panel() { return interface().infoWindow(); }
    // Three real movies in one folder, so a several-item panel offers a folder path.
    std::vector<ObjectRef> threeInOneFolder() {
        return importMovies({QStringLiteral("one/a.mp4"), QStringLiteral("one/b.mp4"), QStringLiteral("one/c.mp4")});
    }
    // These records point at paths that are never created; the folder is only text.
    std::vector<ObjectRef> inserted(int count, const QString& folder) {
        std::vector<ObjectRef> records;
        for (int number = 1; number <= count; ++number)
            records.push_back(insertItem(QStringLiteral("Item %1").arg(number), QStringLiteral("%1/item-%2.mp4").arg(folder).arg(number)));
        return records;
    }
    // Selection comes first, because the panel fills from the current selection.
    void openPanelOn(const std::vector<ObjectRef>& records) {
        select(records);
        info().openInfoWindow();
        ASSERT_TRUE(panel().isVisible());
    }

    platform::NotificationCenter::Token infoDidChange_ = 0;
    int infoDidChangeCount_ = 0;
};

TEST_F(ViewItemInfoTest, NothingSelectedSaysSoAndShowsNoPanel) {
    // The menu command is disabled, but calling openInfoWindow directly still gives the alert and
    // no panel.
    EXPECT_FALSE(interface().informationAction()->isEnabled()) << "the Item menu's command needs a selection";
    alerts_.script({cancel});
    info().openInfoWindow();
    ASSERT_EQ(alerts_.shownMessages(), QStringList{QStringLiteral("Item is not selected.")});
    EXPECT_FALSE(panel().isVisible());
}

TEST_F(ViewItemInfoTest, AnItemWhoseFileMovedIsRepointedAfterTheQuestion) {
    const std::vector<ObjectRef> items = threeInOneFolder();
    const ObjectRef item = items[0];
    const QString oldPath = item->stringValue(keys::filePath);
    const QString newPath = scratchPath(QStringLiteral("one/renamed.mp4"));
    // Moving the file leaves the stored path pointing at nothing. That gives the not-found icon
    // and a disabled Create Image button.
    ASSERT_TRUE(QFile::rename(oldPath, newPath));
    select({item});
    ASSERT_TRUE(interface().informationAction()->isEnabled());
    interface().informationAction()->trigger();
    ASSERT_TRUE(panel().isVisible());

    EXPECT_EQ(panel().windowTitle(), QStringLiteral("Information"));
    EXPECT_EQ(panel().imageFileIcon()->property("imageName").toString(), QStringLiteral("icon_file_not_found"));
    EXPECT_EQ(panel().imageFileIcon()->pixmap().deviceIndependentSize(), QSizeF(30, 30));
    EXPECT_EQ(panel().txtTitle()->text(), item->stringValue(keys::title));
    EXPECT_EQ(panel().txtFilePath()->text(), oldPath);
    EXPECT_EQ(panel().txtPathTitle()->text(), QStringLiteral("File Path :"));
    EXPECT_TRUE(panel().txtInfoTitle()->text().isEmpty());
    // Six summary lines: time, video size, file size, date, a path heading and the path.
    const QStringList summary = panel().txtFileInfo()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(summary.size(), 6);
    EXPECT_TRUE(summary[0].startsWith(QStringLiteral("Time: ")));
    EXPECT_EQ(summary[1], QStringLiteral("Video : %1 x %2").arg(item->integerValue(keys::imageWidth)).arg(item->integerValue(keys::imageHeight)));
    EXPECT_TRUE(summary[2].startsWith(QStringLiteral("Size: ")) && summary[2] != QStringLiteral("Size: -"));
    // The date must read yyyy/mm/dd.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Date : \\d{4}/\\d\\d/\\d\\d$")).match(summary[3]).hasMatch()) << summary[3].toStdString();
    EXPECT_EQ(summary[4], QStringLiteral("File Path:"));
    EXPECT_EQ(summary[5], oldPath);
    EXPECT_TRUE(panel().txtTitle()->isEnabled());
    EXPECT_TRUE(panel().txtFilePath()->isEnabled());
    EXPECT_TRUE(panel().btnSearchItem()->isEnabled());
    EXPECT_TRUE(panel().btnSearchImage()->isEnabled()) << "the item has a thumbnail";
    EXPECT_FALSE(panel().btnCreateImage()->isEnabled()) << "no file to take a frame from";

    // Update asks first, so the answer is scripted before the click.
    alerts_.script({change});
    panel().txtFilePath()->setText(newPath);
    QTest::mouseClick(panel().btnUpdate(), Qt::LeftButton);
    EXPECT_EQ(alerts_.shownMessages(), QStringList{QStringLiteral("Change item info?")});
    EXPECT_EQ(item->stringValue(keys::filePath), newPath);
    // One applied change sends exactly one notification.
    EXPECT_EQ(infoDidChangeCount_, 1);
    EXPECT_FALSE(panel().isVisible()) << "applied: the panel closes";

    QTableView& table = interface().filelistTableView();
    // Looks up the item's current row, because the arranged order is not fixed. It waits until the
    // table's path column shows the new path.
    const auto shownPath = [&] {
        const auto& arranged = filelist().arrangedObjects();
        const int row = static_cast<int>(std::find(arranged.begin(), arranged.end(), item) - arranged.begin());
        return table.model()->index(row, FilelistTableModel::columnOf(QStringLiteral("filePath"))).data().toString();
    };
    EXPECT_TRUE(spinUntil([&] { return shownPath() == newPath; })) << shownPath().toStdString();
}

TEST_F(ViewItemInfoTest, NextAppliesMovesAndRefillsAfterwards) {
    const std::vector<ObjectRef> items = threeInOneFolder();
    const std::vector<ObjectRef>& arranged = filelist().arrangedObjects();
    openPanelOn({arranged[0]});
    EXPECT_TRUE(panel().btnNext()->isEnabled());
    EXPECT_FALSE(panel().btnPrev()->isEnabled()) << "the first item has none before it";
    const ObjectRef first = arranged[0];
    const ObjectRef second = arranged[1];

    alerts_.script({change});
    panel().txtTitle()->setText(QStringLiteral("Renamed"));
    // Next applies the pending title change after the question and then selects the following
    // item. The panel refills only after a delay, so at first it still shows "Renamed".
    QTest::mouseClick(panel().btnNext(), Qt::LeftButton);
    EXPECT_EQ(first->stringValue(keys::title), QStringLiteral("Renamed"));
    EXPECT_EQ(filelist().selectedObjects(), std::vector<ObjectRef>{second});
    EXPECT_EQ(panel().txtTitle()->text(), QStringLiteral("Renamed")) << "refilled only once the delay has passed";
    EXPECT_TRUE(spinUntil([&] { return panel().txtTitle()->text() == second->stringValue(keys::title); }));
    // After the move, only the second item's unique id is pending for update.
    EXPECT_EQ(info().updateKeys(), QStringList{second->stringValue(keys::uniqueId)});
    EXPECT_TRUE(panel().btnPrev()->isEnabled());
}

// One row of the path check: the text typed into the path field for one item or three items
// in one folder, and the refusal expected ("" when it is applied).
struct PathCase {
    const char* name;
    // True shows all three items of folder one, so the field takes a folder path; false shows only
    // the first item.
    bool severalItems;
    const char* typed;  // "{scratch}" stands for the scratch folder
    const char* message;
    const char* stored;  // what the first record's path becomes when applied
};

// Makes gtest print a failing row by its name.
void PrintTo(const PathCase& row, std::ostream* out) { *out << row.name; }

class PathValidationTest : public ViewItemInfoTest, public ::testing::WithParamInterface<PathCase> {
protected:
    void SetUp() override {
        ViewItemInfoTest::SetUp();
        items_ = threeInOneFolder();
        copyMovie(QStringLiteral("two/d.mp4"));
        copyMovie(QStringLiteral("x.mp4"));
        copyMovie(QStringLiteral("movies/a.mp4"));
        // Relative paths such as movies/a.mp4 then exist, so their refusal comes from being
        // relative, not from being missing.
        ASSERT_EQ(::chdir(scratch_.path().c_str()), 0) << "relative paths exist under the current folder";
    }
    QString expand(const char* text) const {
        return QString::fromUtf8(text).replace(QStringLiteral("{scratch}"), scratchPath());
    }
    std::vector<ObjectRef> items_;
};

TEST_P(PathValidationTest, ThePathIsCheckedBeforeAnythingIsWritten) {
    const PathCase& row = GetParam();
    const std::vector<ObjectRef> shown = row.severalItems ? items_ : std::vector<ObjectRef>{items_[0]};
    std::vector<QString> before;
    for (const ObjectRef& item : items_) before.push_back(item->stringValue(keys::filePath));
    openPanelOn(shown);
    ASSERT_TRUE(panel().txtFilePath()->isEnabled());
    panel().txtFilePath()->setText(expand(row.typed));
    // A row that should apply gets change for its question; a row that should be refused gets
    // cancel for its alert.
    alerts_.script({std::string(row.message).empty() ? change : cancel});

    // True only when the change was written.
    const bool applied = info().updateItemInfo();
    const QString message = QString::fromUtf8(row.message);
    if (message.isEmpty()) {
        EXPECT_TRUE(applied);
        EXPECT_EQ(alerts_.shownMessages(), QStringList{QStringLiteral("Change item info?")});
        EXPECT_EQ(items_[0]->stringValue(keys::filePath), expand(row.stored));
        // With "{scratch}/two/d.mp4//" the field shows "{scratch}/two/d.mp4". With
        // "{scratch}/two/" it shows "{scratch}/two".
        EXPECT_EQ(panel().txtFilePath()->text(), expand(row.typed).remove(QRegularExpression(QStringLiteral("/+$"))))
            << "the field shows the path without its trailing slashes";
        EXPECT_EQ(infoDidChangeCount_, 1);
        return;
    }
    EXPECT_FALSE(applied);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText, message);
    // The informative text says "file" for one item and "folder" for several.
    const QString kind = row.severalItems ? QStringLiteral("folder") : QStringLiteral("file");
    EXPECT_EQ(alerts_.shown()[0].informativeText, QStringLiteral("Please enter %1 path correctly.").arg(kind));
    for (std::size_t index = 0; index < items_.size(); ++index)
        EXPECT_EQ(items_[index]->stringValue(keys::filePath), before[index]) << "nothing written";
    EXPECT_EQ(infoDidChangeCount_, 0);
}

// In NewFolderForSeveral the first record moves to two/a.mp4 and keeps its own file name. The
// relative rows are refused although the files exist under the current folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathValidationTest,
    ::testing::Values(
        PathCase{"FileWithTrailingSlashes", false, "{scratch}/two/d.mp4//", "", "{scratch}/two/d.mp4"},
        PathCase{"SlashAlone", false, "/", "File path is not entered.", ""},
        PathCase{"FolderForOneItem", false, "{scratch}/two", "File path is not a file.", ""},
        PathCase{"DotRelative", false, "./x.mp4", "File path is not correct.", ""},
        PathCase{"PlainRelative", false, "movies/a.mp4", "File path is not correct.", ""},
        PathCase{"MissingFile", false, "{scratch}/two/gone.mp4", "File path is not found.", ""},
        PathCase{"NewFolderForSeveral", true, "{scratch}/two/", "", "{scratch}/two/a.mp4"},
        PathCase{"FileForSeveral", true, "{scratch}/two/d.mp4", "Folder path is not a folder.", ""},
        PathCase{"SlashAloneForSeveral", true, "/", "Folder path is not entered.", ""},
        PathCase{"RelativeFolder", true, "two", "Folder path is not correct.", ""},
        PathCase{"MissingFolder", true, "{scratch}/three", "Folder path is not found.", ""}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(ViewItemInfoTest, SeveralItemsOfOneFolderAreEachRepointedWithTheirOwnNames) {
    const std::vector<ObjectRef> items = threeInOneFolder();
    // An unrelated file in the new folder does not stop the move; each item keeps its own name.
    copyMovie(QStringLiteral("two/unrelated.mp4"));
    openPanelOn(items);
    EXPECT_EQ(panel().txtTitle()->text(), QStringLiteral("Multiple Selection"));
    EXPECT_FALSE(panel().txtTitle()->isEnabled());
    // The field shows the folder all three share.
    EXPECT_EQ(panel().txtFilePath()->text(), scratchPath(QStringLiteral("one")));
    EXPECT_TRUE(panel().btnPathSelect()->isEnabled());
    EXPECT_EQ(panel().txtPathTitle()->text(), QStringLiteral("Folder Path :"));
    EXPECT_EQ(panel().txtInfoTitle()->text(), QStringLiteral("Selected 3 items"));
    EXPECT_EQ(panel().imagePreview()->property("imageName").toString(), QStringLiteral("image_multi_select"));
    EXPECT_EQ(panel().imageFileIcon()->property("imageName").toString(), QStringLiteral("icon_folder"));
    EXPECT_FALSE(panel().btnNext()->isEnabled());
    EXPECT_FALSE(panel().btnSearchImage()->isEnabled());
    EXPECT_TRUE(panel().btnSearchItem()->isEnabled());

    alerts_.script({change});
    panel().txtFilePath()->setText(scratchPath(QStringLiteral("two")));
    ASSERT_TRUE(info().updateItemInfo());
    // Each name must turn up on some record; no order between records and names is assumed.
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const ObjectRef& item) {
            return item->stringValue(keys::filePath) == scratchPath(QStringLiteral("two/") + QLatin1String(name));
        })) << name;
}

TEST_F(ViewItemInfoTest, ItemsOfTwoFoldersCanOnlyChangeTheirLabel) {
    // The items lie in two folders, so the path field and the path buttons are disabled. The third
    // argument gives B label 3.
    const std::vector<ObjectRef> items = {insertItem(QStringLiteral("A"), QStringLiteral("/m/one/a.mp4")),
                                          insertItem(QStringLiteral("B"), QStringLiteral("/m/two/b.mp4"), 3)};
    openPanelOn(items);
    EXPECT_EQ(panel().txtFilePath()->text(), QStringLiteral("Multiple Selection"));
    EXPECT_FALSE(panel().txtFilePath()->isEnabled());
    EXPECT_FALSE(panel().btnPathSelect()->isEnabled());
    EXPECT_FALSE(panel().btnSearchItem()->isEnabled());
    EXPECT_TRUE(panel().pbtnLabelColor()->isEnabled());

    alerts_.script({change});
    // Tag 6 goes to both items, and their titles and paths stay as they were.
    ASSERT_TRUE(panel().pbtnLabelColor()->selectItemWithTag(6));
    ASSERT_TRUE(info().updateItemInfo());
    for (const ObjectRef& item : items) EXPECT_EQ(item->integerValue(keys::labelColorNo), 6);
    EXPECT_EQ(items[0]->stringValue(keys::title), QStringLiteral("A"));
    EXPECT_EQ(items[0]->stringValue(keys::filePath), QStringLiteral("/m/one/a.mp4"));
    EXPECT_EQ(items[1]->stringValue(keys::filePath), QStringLiteral("/m/two/b.mp4"));
}

TEST_F(ViewItemInfoTest, DifferingLabelsShowTheFirstColourWithANote) {
    openPanelOn({insertItem(QStringLiteral("A"), QStringLiteral("/m/a.mp4"), 0), insertItem(QStringLiteral("B"), QStringLiteral("/m/b.mp4"), 2),
                 insertItem(QStringLiteral("C"), QStringLiteral("/m/c.mp4"), 2)});
    // With labels 0, 2 and 2 the popup selects 2 ("Orange"), and the note says the labels differ.
    EXPECT_EQ(panel().pbtnLabelColor()->selectedTag(), 2);
    EXPECT_EQ(panel().pbtnLabelColor()->currentText(), QStringLiteral("Orange"));
    EXPECT_EQ(panel().txtInfoLabelColor()->text(), QStringLiteral("Multiple Selection"));

    openPanelOn({insertItem(QStringLiteral("D"), QStringLiteral("/m/d.mp4"), 2), insertItem(QStringLiteral("E"), QStringLiteral("/m/e.mp4"), 2)});
    // Both items have label 2, so the note is empty.
    EXPECT_TRUE(panel().txtInfoLabelColor()->text().isEmpty()) << "one label among them";
}

// The popup must not keep the previous item's colour for a number it has no entry for, or a
// title change would write that colour too.
TEST_F(ViewItemInfoTest, ALabelWithoutAColourIsKeptWhenTheTitleChanges) {
    // The first item leaves Orange selected in the popup before the panel moves to an item with
    // label 9.
    openPanelOn({insertItem(QStringLiteral("Orange"), QStringLiteral("/m/a.mp4"), 2)});
    const ObjectRef odd = insertItem(QStringLiteral("Odd"), QStringLiteral("/m/b.mp4"), 9);
    openPanelOn({odd});
    panel().txtTitle()->setText(QStringLiteral("Odd, renamed"));
    alerts_.script({change});
    ASSERT_TRUE(info().updateItemInfo());
    EXPECT_EQ(odd->stringValue(keys::title), QStringLiteral("Odd, renamed"));
    EXPECT_EQ(odd->integerValue(keys::labelColorNo), 9);
}

TEST_F(ViewItemInfoTest, TheSummaryListsTheTitlesOfAtMostFiftyItems) {
    const std::vector<ObjectRef> sixty = inserted(60, QStringLiteral("/m"));
    openPanelOn(sixty);
    // Over 50 items the summary is only "Multiple Selection".
    EXPECT_EQ(panel().txtFileInfo()->toPlainText(), QStringLiteral("Multiple Selection"));
    EXPECT_EQ(panel().txtInfoTitle()->text(), QStringLiteral("Selected 60 items"));

    openPanelOn(std::vector<ObjectRef>(sixty.begin(), sixty.begin() + 50));
    const QString listed = panel().txtFileInfo()->toPlainText();
    // At 50 items each title gets its own line, so there are 50 newlines.
    EXPECT_EQ(listed.count(QLatin1Char('\n')), 50);
    for (const ObjectRef& item : filelist().selectedObjects())
        EXPECT_TRUE(listed.contains(item->stringValue(keys::title) + QLatin1Char('\n')));
}

TEST_F(ViewItemInfoTest, NothingChangedAppliesWithoutAQuestion) {
    openPanelOn(threeInOneFolder());
    // With no edits the call succeeds, and there is no question and no notification.
    EXPECT_TRUE(info().updateItemInfo());
    EXPECT_TRUE(alerts_.shown().empty());
    EXPECT_EQ(infoDidChangeCount_, 0);
}

TEST_F(ViewItemInfoTest, TheQuestionFollowsThePreferenceAndCancelWritesNothing) {
    const ObjectRef item = threeInOneFolder()[0];
    const QString title = item->stringValue(keys::title);
    openPanelOn({item});
    panel().txtTitle()->setText(QStringLiteral("Kept?"));
    alerts_.script({cancel});
    EXPECT_FALSE(info().updateItemInfo());
    EXPECT_EQ(item->stringValue(keys::title), title);
    EXPECT_EQ(infoDidChangeCount_, 0);

    // The title typed earlier is still pending. With the question turned off it applies at once,
    // and the shown count stays at the one cancelled question.
    prefs::setDefaultBoolValue(false, ViewItemInfo::showAlertBeforeChangeKey);
    EXPECT_TRUE(info().updateItemInfo());
    EXPECT_EQ(alerts_.shown().size(), 1u) << "no second question";
    EXPECT_EQ(item->stringValue(keys::title), QStringLiteral("Kept?"));
}

TEST_F(ViewItemInfoTest, AnEmptyTitleIsRefused) {
    const ObjectRef item = threeInOneFolder()[0];
    openPanelOn({item});
    // An empty title is refused with its own alert and informative text.
    panel().txtTitle()->clear();
    alerts_.script({cancel});
    EXPECT_FALSE(info().updateItemInfo());
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText, QStringLiteral("Title is not entered."));
    EXPECT_EQ(alerts_.shown()[0].informativeText, QStringLiteral("Enter title."));
}

TEST_F(ViewItemInfoTest, ChoosingThePathStartsInTheItemsFolderAndFillsTheFieldOnly) {
    const ObjectRef item = threeInOneFolder()[0];
    const QString chosen = copyMovie(QStringLiteral("one/chosen.mp4"));
    openPanelOn({item});
    QString startedIn;
    // Runs when the OpenPanel comes up modally: it records the folder it starts in, types the file
    // name and accepts.
    const auto driver = actOnModal<OpenPanel>([&](OpenPanel& panel) {
        startedIn = panel.directory().absolutePath();
        panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("chosen.mp4"));
        panel.accept();
    });
    info().setItemFilePath();
    EXPECT_EQ(startedIn, scratchPath(QStringLiteral("one")));
    EXPECT_EQ(panel().txtFilePath()->text(), chosen);
    // Choosing only fills the field; the record changes when the panel is applied.
    EXPECT_NE(item->stringValue(keys::filePath), chosen) << "nothing applied yet";
}

// Items pointing at no file: making thumbnails only reports them, which shows it ran.
TEST_F(ViewItemInfoTest, ThumbnailsForMoreThanFiftyItemsAskFirst) {
    // 51 items make the question appear. Cancel stops creation, so no notification follows.
    openPanelOn(inserted(51, QStringLiteral("/nowhere")));
    alerts_.script({cancel});
    info().createItemThumbsImage();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText, QStringLiteral("Creating over 50 (51) thumbnails.\nContinue create?"));
    EXPECT_EQ(alerts_.shown()[0].informativeText, QStringLiteral("It needs much time for creating."));
    EXPECT_EQ(infoDidChangeCount_, 0);

    const std::vector<ObjectRef> selected = filelist().selectedObjects();
    // At exactly 50 there is no question. Creation runs, reports its failure as the second alert
    // and sends one notification.
    const std::vector<ObjectRef> fifty(selected.begin(), selected.begin() + 50);
    openPanelOn(fifty);
    alerts_.script({change});
    info().createItemThumbsImage();
    ASSERT_EQ(alerts_.shown().size(), 2u);
    EXPECT_EQ(alerts_.shown()[1].messageText, QStringLiteral("Can not create some images.")) << "no question for 50";
    EXPECT_EQ(infoDidChangeCount_, 1);
}

TEST_F(ViewItemInfoTest, TheSettingsWindowActsOnThePanelsItems) {
    const std::vector<ObjectRef> items = threeInOneFolder();
    const QString firstThumbnail = thumbsExtension_::getThumbsImagePath(items[0]->stringValue(keys::uniqueId));
    const QString secondThumbnail = thumbsExtension_::getThumbsImagePath(items[1]->stringValue(keys::uniqueId));
    // With the thumbnails gone, Create Image is enabled, and a file that reappears proves creation
    // ran.
    ASSERT_TRUE(QFile::remove(firstThumbnail));
    ASSERT_TRUE(QFile::remove(secondThumbnail));
    openPanelOn({items[0]});
    EXPECT_TRUE(panel().btnCreateImage()->isEnabled());
    // The selection changes after the panel opened; the settings window must still act on the
    // panel's item, items[0].
    select({items[1]});

    QTest::mouseClick(panel().btnCreateImage(), Qt::LeftButton);
    ThumbsSettingWindow& settings = interface().thumbsSettingWindow();
    ASSERT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.txtInfoThumbs()->text(), QStringLiteral("Item : %1").arg(items[0]->stringValue(keys::title)));
    QTest::mouseClick(settings.btnCreate(), Qt::LeftButton);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_TRUE(QFile::exists(firstThumbnail));
    EXPECT_FALSE(QFile::exists(secondThumbnail)) << "the current selection is not the panel's";
    EXPECT_EQ(infoDidChangeCount_, 1);

    openPanelOn(items);
    info().openThumbsSettingWindow();
    EXPECT_EQ(settings.txtInfoThumbs()->text(), QStringLiteral("Selected 3 items"));
    // Refilling the panel closes the settings window.
    info().openInfoWindow();
    EXPECT_FALSE(settings.isVisible()) << "filling the panel closes the settings";
}

TEST_F(ViewItemInfoTest, TheFrameTimePopupFollowsTheFrameType) {
    ThumbsSettingWindow& settings = interface().thumbsSettingWindow();
    // The frame-time popup stays disabled while the frame type is 0. It is polled because the
    // window takes up the preference change later.
    EXPECT_FALSE(settings.frameSecPopup()->isEnabled());
    prefs::setDefaultIntValue(1, ButtonThumbsFrameSec::frameTypeKey);
    EXPECT_TRUE(spinUntil([&] { return settings.frameSecPopup()->isEnabled(); }));
    EXPECT_EQ(settings.frameTypePopup()->currentData().toInt(), 1);

    emit settings.frameTypePopup()->activated(0);
    EXPECT_EQ(prefs::defaultIntValue(ButtonThumbsFrameSec::frameTypeKey), 0);
    EXPECT_TRUE(spinUntil([&] { return !settings.frameSecPopup()->isEnabled(); }));
    // The row whose item data is 3; choosing it stores 3 under frameSecNoKey.
    const int thirtySeconds = settings.frameSecPopup()->findData(3);
    emit settings.frameSecPopup()->activated(thirtySeconds);
    EXPECT_EQ(prefs::defaultIntValue(ThumbsSettingWindow::frameSecNoKey), 3);
}

// A time chosen in either window shows as chosen in the other: the two offer the same times.
TEST_F(ViewItemInfoTest, BothWindowsOfferTheSameFrameTimes) {
    QComboBox* prefsTimes =
        interface().viewPrefs().generalPreferencesPage()->findChild<QComboBox*>(QStringLiteral("optThumbsFrameSecNo"));
    ASSERT_NE(prefsTimes, nullptr);
    QComboBox* settingsTimes = interface().thumbsSettingWindow().frameSecPopup();
    ASSERT_EQ(settingsTimes->count(), prefsTimes->count());
    // setCurrentIndex does not emit activated, and the windows react to activated, so both are
    // done.
    const auto choose = [](QComboBox* times, int row) {
        times->setCurrentIndex(row);
        emit times->activated(row);
    };
    // The preference rows are walked forward and the settings rows backward, so every step changes
    // the chosen value.
    for (int row = 0; row < prefsTimes->count(); ++row) {
        const QString time = prefsTimes->itemText(row);
        choose(prefsTimes, row);
        EXPECT_TRUE(spinUntil([&] { return settingsTimes->currentText() == time; }))
            << time.toStdString() << " chosen in the preferences, " << settingsTimes->currentText().toStdString() << " shown";
    }
    for (int row = settingsTimes->count() - 1; row >= 0; --row) {
        const QString time = settingsTimes->itemText(row);
        choose(settingsTimes, row);
        // Opening the preferences window refreshes its popup from the stored value.
        interface().viewPrefs().openPrefsWindow();
        EXPECT_EQ(prefsTimes->currentText(), time) << "chosen in the thumbnail settings";
    }
}

// The panel's whole frame and the settings window's origin, as a second run restores them.
TEST_F(ViewItemInfoTest, ASecondRunRestoresBothWindowsPlaces) {
    openPanelOn(threeInOneFolder());
    ThumbsSettingWindow& settings = interface().thumbsSettingWindow();
    info().openThumbsSettingWindow();
    panel().setGeometry(60, 50, 480, 520);
    // Only the settings window's origin is expected to return; its wider width is not.
    settings.setGeometry(300, 200, settings.width() + 40, settings.height());
    QCoreApplication::processEvents();
    panel().close();
    EXPECT_FALSE(settings.isVisible()) << "the panel's closing closes the settings";

    // The peer gets the same config and data folders, so it reads the places saved here, and runs
    // offscreen. Only its "info" and "thumbs" lines are kept.
    auto result = platform::testpeers::runCommand({"env", "XDG_CONFIG_HOME=" + privateConfigFolder().toStdString(),
                                                   "XDG_DATA_HOME=" + privateDataFolder().toStdString(),
                                                   "QT_QPA_PLATFORM=offscreen", cinebrookItemInfoPeer});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::istringstream lines(result.output);
    std::string restored;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("info ") || line.starts_with("thumbs ")) restored += line + '\n';
    // The panel gets back x, y, width and height; the settings window gets back only x and y.
    EXPECT_EQ(restored, "info 60 50 480 520\nthumbs 300 200\n");
}

}  // namespace
}  // namespace cinebrook::testing
