/*
 * Tests the open-with list: adding applications through the open panel, the submenu's contents,
 * reordering by drag payloads, removing and renumbering, editing names in place, and launching an
 * entry on the selected item. Each test builds a fresh MainInterface with a scripted alert
 * presenter and a scratch folder. The recording scripts that stand in for applications write one
 * file per run under calls/, and runs() reads those files back, so a test can check exactly which
 * arguments a launch passed.
 */
#include "ApplistTableView.h"
#include "CatalogueTestSupport.h"
#include "EventLoopWait.h"
#include "MainInterface.h"
#include "MenuItemApplist.h"
#include "ModalWidgetDriver.h"
#include "OpenPanel.h"
#include "RecordKeys.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace cinebrook::testing {
namespace {

namespace fs = std::filesystem;
using platform::objectstore::ObjectRef;

// Converts a filesystem path to the QString form the interface takes.
QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// A library with its open-with list, and a scratch folder of applications.
class ApplistTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        interface_ = std::make_unique<MainInterface>(alerts_);
    }
    void TearDown() override { interface_.reset(); }

    MainInterface& interface() { return *interface_; }
    ViewApplist& viewApplist() { return interface_->viewApplist(); }
    ArrayController& applist() { return interface_->applistArrayController(); }
    const fs::path& root() const { return scratch_.path(); }

    // A script that writes the arguments of each of its runs, NUL-separated, to calls/.
    fs::path recordingScript(const std::string& name) {
        // Each run writes to a mktemp file and then renames it to .done, so runs() sees a record
        // only once it has been fully written.
        fs::create_directories(root() / "calls");
        const fs::path script = root() / name;
        std::ofstream(script) << "#!/bin/sh\n"
                                 "record=$(mktemp '" << (root() / "calls" / ".run.XXXXXX").string() << "')\n"
                                 "printf '%s\\0' \"$@\" > \"$record\"\n"
                                 "mv \"$record\" \"$record.done\"\n";
        // The script must be executable for the launch to run it.
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }

    // Exec quotes the program path, so a path with spaces stays one word, and %f stands for the
    // file being opened.
    fs::path desktopEntry(const std::string& name, const std::string& shownName, const fs::path& program, const fs::path& icon) {
        const fs::path entry = root() / name;
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << shownName << "\nIcon=" << icon.string()
                             << "\nExec=\"" << program.string() << "\" %f\n";
        return entry;
    }

    std::vector<QStringList> runs() const {
        std::vector<QStringList> found;
        if (!fs::exists(root() / "calls")) return found;
        for (const fs::directory_entry& entry : fs::directory_iterator(root() / "calls")) {
            if (entry.path().extension() != ".done") continue;
            QFile record(text(entry.path()));
            if (!record.open(QIODevice::ReadOnly)) continue;
            // Every argument ends in a NUL, so the split leaves a trailing empty string: "a b\0"
            // splits to ["a b", ""], and removeLast gives ["a b"]. A run with no arguments writes
            // an empty file, which becomes [""] and then [].
            QStringList arguments = QString::fromUtf8(record.readAll()).split(QChar(0));
            arguments.removeLast();
            found.push_back(arguments);
        }
        return found;
    }

    void addThroughOpenPanel(const fs::path& application) {
        // The driver is created before addItem, because addItem blocks in the modal panel; it is
        // held in a variable so it stays alive while addItem runs.
        auto driver = actOnModal<OpenPanel>([&](OpenPanel& panel) {
            panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(text(application));
            panel.accept();
        });
        viewApplist().addItem();
    }

    QStringList names() {
        QStringList shown;
        for (const ObjectRef& entry : applist().arrangedObjects()) shown.append(entry->stringValue(recordKeys::appName));
        return shown;
    }

    QStringList menuTexts() {
        MenuItemApplist& menu = *interface_->menuApplist();
        // The submenu is filled when it is about to show, so the signal is emitted before its
        // actions are read; separators are listed as "-".
        emit menu.aboutToShow();
        QStringList texts;
        for (QAction* action : menu.actions()) texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    ScriptedAlertPresenter alerts_;
    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<MainInterface> interface_;
};

TEST_F(ApplistTest, ApplicationsAreAddedThroughTheOpenPanelWithTheirNamesAndIcons) {
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(text(root() / "viewer.png")));
    const fs::path script = recordingScript("play-it");
    const fs::path entry = desktopEntry("viewer.desktop", "Picture Viewer", script, root() / "viewer.png");

    addThroughOpenPanel(script);
    addThroughOpenPanel(entry);
    // Adding the same file twice creates two entries, not one.
    addThroughOpenPanel(script);  // the same one again: a second entry
    EXPECT_EQ(names(), (QStringList{"play-it", "Picture Viewer", "play-it"}));
    std::vector<qint64> indexes;
    for (const ObjectRef& added : applist().arrangedObjects()) indexes.push_back(added->integerValue(recordKeys::index));
    // Indexes follow the order of addition, starting at 1.
    EXPECT_EQ(indexes, (std::vector<qint64>{1, 2, 3}));
    // A desktop entry is stored by the entry file's own path, not by the program named in its Exec
    // line.
    EXPECT_EQ(applist().arrangedObjects()[1]->stringValue(recordKeys::filePath), text(entry));

    const QAbstractItemModel& model = *interface().applistTableView().model();
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(model.data(model.index(row, 0), Qt::DecorationRole).value<QIcon>().isNull()) << row;
    const QImage entryIcon = model.data(model.index(1, 0), Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    // The entry's icon comes from its Icon line: the red PNG written above, checked at its centre.
    EXPECT_EQ(entryIcon.pixelColor(8, 8), QColor(Qt::red));

    // A cancelled panel adds nothing.
    auto driver = actOnModal<OpenPanel>([](OpenPanel& panel) { panel.reject(); });
    viewApplist().addItem();
    EXPECT_EQ(applist().arrangedObjects().size(), 3u);
}

TEST_F(ApplistTest, SubmenuHoldsFinderTheEntriesAndSettings) {
    const struct {
        std::vector<const char*> entries;
        QStringList texts;
    } cases[] = {
        {{}, {"Finder", "-", "Settings.."}},
        {{"Player"}, {"Finder", "-", "Player", "-", "Settings.."}},
        {{"One", "Tom & Jerry", ""}, {"Finder", "-", "One", "Tom && Jerry", "", "-", "Settings.."}},
    };
    for (const auto& menuCase : cases) {
        // The entries are copied into a vector first, so deleting them does not alter the list
        // being iterated.
        for (const ObjectRef& old : std::vector<ObjectRef>(applist().arrangedObjects()))
            interface().appDelegate().managedObjectContext()->deleteObject(old);
        applist().rearrangeObjects();
        for (const char* name : menuCase.entries) viewApplist().createItem(QString::fromUtf8(name), text(root() / "app"));
        EXPECT_EQ(menuTexts(), menuCase.texts);
    }
    MenuItemApplist& menu = *interface().menuApplist();
    EXPECT_EQ(menu.objectName(), QStringLiteral("ApplistMenu"));
    EXPECT_FALSE(menu.actions().first()->icon().isNull());
    // The last action, Settings.., carries 1, the Open With page number that
    // openPrefsWindowWithSender selects.
    EXPECT_EQ(menu.actions().last()->data(), QVariant(1));
    // The same submenu in the Item menu and the item list's context menu.
    EXPECT_TRUE(interface().itemMenu()->actions().contains(menu.menuAction()));
    EXPECT_TRUE(interface().cmFilelist()->actions().contains(menu.menuAction()));
}

TEST_F(ApplistTest, DragsReorderOnlyBetweenRowsOfTheSameTable) {
    ApplistTableView& table = interface().applistTableView();
    const auto makeList = [&] {
        for (const ObjectRef& old : std::vector<ObjectRef>(applist().arrangedObjects()))
            interface().appDelegate().managedObjectContext()->deleteObject(old);
        applist().rearrangeObjects();
        for (const char* name : {"A", "B", "C", "D"}) viewApplist().createItem(QString::fromLatin1(name), QString());
    };
    const struct {
        QList<int> dragged;
        int row;
        bool onRow;
        bool fromThisTable;
        bool accepted;
        QStringList order;
    } cases[] = {
        {{3}, 1, false, true, true, {"A", "D", "B", "C"}},       // D between A and B
        {{1}, 1, false, true, true, {"A", "B", "C", "D"}},       // B just above itself
        {{1}, 2, false, true, true, {"A", "B", "C", "D"}},       // B just below itself
        {{0, 2}, 4, false, true, true, {"B", "D", "A", "C"}},    // two, to the end, in drag order
        {{0}, 0, false, true, true, {"A", "B", "C", "D"}},       // to the top
        {{3}, 1, true, true, false, {"A", "B", "C", "D"}},       // onto a row
        {{3}, 1, false, false, false, {"A", "B", "C", "D"}},     // from another table
    };
    QTableView otherTable;
    for (const auto& dragCase : cases) {
        makeList();
        std::unique_ptr<QMimeData> payload(table.writeRows(dragCase.dragged));
        ASSERT_TRUE(payload);
        // A drop counts as internal only when the source object is this table itself.
        const QObject* source = dragCase.fromThisTable ? static_cast<QObject*>(&table) : &otherTable;
        EXPECT_EQ(table.validateDrop(payload.get(), source, dragCase.onRow), dragCase.accepted);
        EXPECT_EQ(table.acceptDrop(payload.get(), source, dragCase.row, dragCase.onRow), dragCase.accepted);
        EXPECT_EQ(names(), dragCase.order) << dragCase.row;
    }
    makeList();
    std::unique_ptr<QMimeData> payload(table.writeRows({3}));
    EXPECT_EQ(payload->formats(), QStringList{QStringLiteral("ApplistPboardType")});
    // A payload naming a record that is gone moves nothing.
    interface().appDelegate().managedObjectContext()->deleteObject(applist().arrangedObjects()[3]);
    applist().rearrangeObjects();
    // The drop is still accepted, but the row named in the payload is gone, so the remaining order
    // is unchanged.
    EXPECT_TRUE(table.acceptDrop(payload.get(), &table, 0, false));
    EXPECT_EQ(names(), (QStringList{"A", "B", "C"}));
    // No dragged rows gives no payload at all.
    EXPECT_EQ(table.writeRows({}), nullptr);
}

TEST_F(ApplistTest, RemovingEverythingStartsTheNumbersAgain) {
    for (const char* name : {"A", "B", "C"}) viewApplist().createItem(QString::fromLatin1(name), QString());
    applist().setSelectionIndexes({0, 2});
    // Removal asks nothing, and no alert is recorded.
    viewApplist().removeItem();  // no question
    EXPECT_EQ(names(), QStringList{"B"});
    EXPECT_TRUE(alerts_.shown().empty());
    applist().setSelectionIndexes({0});
    viewApplist().removeItem();
    EXPECT_TRUE(applist().arrangedObjects().empty());
    // Once the list is empty, numbering starts again at 1.
    EXPECT_EQ(viewApplist().createItem(QStringLiteral("E"), QString())->integerValue(recordKeys::index), 1);
}

TEST_F(ApplistTest, NamesAreEditedInPlace) {
    viewApplist().createItem(QStringLiteral("Old"), QString());
    ApplistTableView& table = interface().applistTableView();
    table.resize(300, 200);
    table.show();
    const QModelIndex name = table.model()->index(0, 1);
    table.setCurrentIndex(name);
    table.edit(name);
    // A QPointer is used because the editor can be deleted once the edit ends; the final check
    // accepts either a deleted or a hidden editor.
    QPointer<QLineEdit> editor = table.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("New name"));
    EXPECT_EQ(editor->text(), QStringLiteral("New name"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return names() == QStringList{"New name"}; })) << names().join(u',').toStdString();
    // Return ends the edit on the same row instead of moving on.
    EXPECT_EQ(table.currentIndex().row(), 0);
    EXPECT_TRUE(spinUntil([&] { return editor.isNull() || !editor->isVisible(); }));
}

// Opening a library item with an entry runs the application with the item's path as one
// argument, spaces and all.
TEST_F(ApplistTest, ItemsOpenWithTheChosenEntry) {
    const fs::path script = recordingScript("open it");
    // The movie name includes a semicolon and a double space, so the check below proves the path
    // reaches the script as one argument without shell splitting.
    const fs::path movie = root() / "summer night; two  spaces.mov";
    std::ofstream(movie) << "movie";
    ObjectRef item = interface().appDelegate().managedObjectContext()->insertObject(recordKeys::filelist);
    item->setValue(recordKeys::filePath, text(movie));
    interface().filelistArrayController().rearrangeObjects();
    interface().filelistArrayController().setSelectedObjects({item});
    viewApplist().createItem(QStringLiteral("Open It"), text(script));

    menuTexts();
    // Entries start at index 2, after Finder and its separator.
    QAction* entry = interface().menuApplist()->actions().at(2);
    ASSERT_EQ(entry->text(), QStringLiteral("Open It"));
    entry->trigger();
    // The launch finishes on its own schedule, so the test spins until exactly one completed
    // record appears.
    ASSERT_TRUE(spinUntil([&] { return runs().size() == 1; }));
    EXPECT_EQ(runs().front(), QStringList{text(movie)});
}

TEST_F(ApplistTest, AnEntryWhoseFileIsGoneShowsNoIconAndIsRefused) {
    const fs::path script = recordingScript("gone soon");
    const fs::path movie = root() / "clip.mov";
    std::ofstream(movie) << "movie";
    ObjectRef item = interface().appDelegate().managedObjectContext()->insertObject(recordKeys::filelist);
    item->setValue(recordKeys::filePath, text(movie));
    interface().filelistArrayController().rearrangeObjects();
    interface().filelistArrayController().setSelectedObjects({item});
    viewApplist().createItem(QStringLiteral("Gone"), text(script));
    fs::remove(script);

    const QAbstractItemModel& model = *interface().applistTableView().model();
    // With its file gone, the entry shows no icon at all, not even a fallback one.
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::DecorationRole).isNull());
    menuTexts();
    // The refusal alert is answered with its first button; the launch must record no run.
    alerts_.script({firstButtonAnswer});
    interface().menuApplist()->actions().at(2)->trigger();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText, QStringLiteral("App is not found."));
    EXPECT_TRUE(runs().empty());
}

}  // namespace
}  // namespace cinebrook::testing
