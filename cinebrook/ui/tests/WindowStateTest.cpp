/*
 * Tests the userDefaultsExtension_ functions that keep window frames, splitter panes, table
 * columns and sort order in the preferences, each starting from FreshUserTest's fresh preferences.
 * Frames are stored as "{{x, y}, {w, h}}" text and restored either whole or by position only.
 * Frames that are missing, of zero size or off screen are centred or pulled back onto the screen.
 * Malformed or wrongly typed stored values are ignored, as are empty keys.
 */
#include "ArrayController.h"
#include "CatalogueTestSupport.h"
#include "Defaults.h"
#include "UserDefaultsExtension.h"
#include "UserDefaultsWindowState.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>

#include <functional>

namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;
using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

// The available geometry leaves out areas the desktop reserves, so centring is judged against what
// a window may use.
QPoint screenCentre(const QWidget& window) { return window.screen()->availableGeometry().center(); }

TEST_F(FreshUserTest, WindowFrameIsSavedAsTextAndRestored) {
    QWidget closing;
    closing.setGeometry(100, 120, 640, 480);
    prefs::saveWindowRect(&closing, QStringLiteral("rectWindowMain"));
    EXPECT_EQ(prefs::preferences().value("rectWindowMain"), Value("{{100, 120}, {640, 480}}"));

    QWidget opening;
    opening.resize(300, 200);
    prefs::setWindowRect(&opening, QStringLiteral("rectWindowMain"));
    EXPECT_EQ(opening.geometry(), QRect(100, 120, 640, 480));

    QWidget positioned;
    positioned.resize(300, 200);
    prefs::setWindowPosition(&positioned, QStringLiteral("rectWindowMain"));
    // setWindowPosition takes only the stored origin, so the window keeps its own 300x200 size.
    EXPECT_EQ(positioned.geometry(), QRect(100, 120, 300, 200));
}

TEST_F(FreshUserTest, WindowWithoutUsableFrameIsCentred) {
    // A zero size makes the stored frame unusable, so the window keeps its own size and is centred
    // instead.
    prefs::setDefaultStringValue(QStringLiteral("{{1, 2}, {0, 0}}"), QStringLiteral("rectWindowDamaged"));
    for (const char* key : {"rectWindowNeverSaved", "rectWindowDamaged"}) {
        QWidget window;
        window.setGeometry(0, 0, 300, 200);
        prefs::setWindowRect(&window, QString::fromLatin1(key));
        EXPECT_EQ(window.size(), QSize(300, 200)) << key;
        // The two-pixel tolerance allows for the centre point being rounded.
        EXPECT_LE((window.geometry().center() - screenCentre(window)).manhattanLength(), 2) << key;
    }
}

// Frames stored relative to the test's screen: where each is saved, and where it opens.
struct OffScreenCase {
    const char* name;
    std::function<QRect(const QRect& screen)> saved;
    std::function<QRect(const QRect& screen)> restored;
};

void PrintTo(const OffScreenCase& c, std::ostream* out) { *out << c.name; }

class OffScreenFrameTest : public FreshUserTest, public ::testing::WithParamInterface<OffScreenCase> {};

TEST_P(OffScreenFrameTest, ComesBackOntoTheNearestScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The restored frames are computed from this one screen, so a second screen would make
    // "nearest" ambiguous.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    QWidget saving;
    saving.setGeometry(GetParam().saved(screen));
    prefs::saveWindowRect(&saving, QStringLiteral("rectWindowMain"));

    QWidget opening;
    prefs::setWindowRect(&opening, QStringLiteral("rectWindowMain"));

    EXPECT_EQ(opening.geometry(), GetParam().restored(screen));
}

// The restored frame keeps its size and is moved just far enough to lie inside the screen. For
// example, on a screen whose right edge is 1919, FarRight lands at x = 1620 and ends at 1919. A
// frame wider than the screen is aligned to the left edge, and a partly visible frame stays where
// it is.
INSTANTIATE_TEST_SUITE_P(
    Frames, OffScreenFrameTest,
    ::testing::Values(
        OffScreenCase{"FarRight", [](const QRect& s) { return QRect(s.right() + 3000, s.top() + 50, 300, 200); },
                      [](const QRect& s) { return QRect(s.right() + 1 - 300, s.top() + 50, 300, 200); }},
        OffScreenCase{"AboveAndLeft", [](const QRect& s) { return QRect(s.left() - 2000, s.top() - 900, 300, 200); },
                      [](const QRect& s) { return QRect(s.left(), s.top(), 300, 200); }},
        OffScreenCase{"BelowAndLargerThanTheScreen",
                      [](const QRect& s) { return QRect(s.left() + 10, s.bottom() + 500, s.width() + 100, 200); },
                      [](const QRect& s) { return QRect(s.left(), s.bottom() + 1 - 200, s.width() + 100, 200); }},
        OffScreenCase{"PartlyShownStaysPut", [](const QRect& s) { return QRect(s.right() - 50, s.top() + 40, 300, 200); },
                      [](const QRect& s) { return QRect(s.right() - 50, s.top() + 40, 300, 200); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A null window or an empty key does nothing: the geometry is unchanged and no user value is
// written.
TEST_F(FreshUserTest, EmptyKeyOrNoWindowChangesNothing) {
    QWidget window;
    window.setGeometry(5, 6, 300, 200);
    prefs::setWindowRect(&window, QString());
    prefs::setWindowRect(nullptr, QStringLiteral("rectWindowMain"));
    prefs::saveWindowRect(&window, QString());
    EXPECT_EQ(window.geometry(), QRect(5, 6, 300, 200));
    EXPECT_TRUE(prefs::preferences().userValues().empty());
}

class SplitViewTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        window_.resize(900, 300);
        for (int i = 0; i < 3; ++i) splitter_->addWidget(new QWidget);
        window_.show();
        // The geometry is set after show so that the splitter has its full 900 pixels when sizes
        // are applied.
        splitter_->setGeometry(0, 0, 900, 300);
    }
    QWidget window_;
    // window_ is declared before splitter_ so that it exists when splitter_ is parented to it; as
    // the parent, window_ deletes the splitter.
    QSplitter* splitter_ = new QSplitter(Qt::Horizontal, &window_);
};

TEST_F(SplitViewTest, PanesAreSavedAndRestored) {
    // Both layouts in these tests add up to the same 888, so the splitter need not rescale between
    // them.
    splitter_->setSizes({150, 300, 438});
    const QList<int> saved = splitter_->sizes();
    prefs::saveSplitViewRect(splitter_, QStringLiteral("rectSplitViewMain"));
    // One stored entry is kept per pane.
    EXPECT_EQ(prefs::defaultArrayValue(QStringLiteral("rectSplitViewMain"))->size(), 3u);

    splitter_->setSizes({300, 300, 288});
    prefs::setSplitViewRect(splitter_, QStringLiteral("rectSplitViewMain"));
    EXPECT_EQ(splitter_->sizes(), saved);
}

TEST_F(SplitViewTest, ShorterArraySetsTheFirstPanesAndOtherValuesAreIgnored) {
    splitter_->setSizes({300, 300, 288});
    // Each entry is a frame string. A single entry sets only the first pane, whose width of 100
    // comes from the frame.
    prefs::setDefaultArrayValue({"{{0, 0}, {100, 300}}"}, QStringLiteral("rectSplitViewNavi"));
    prefs::setSplitViewRect(splitter_, QStringLiteral("rectSplitViewNavi"));
    EXPECT_EQ(splitter_->sizes().first(), 100);

    const QList<int> before = splitter_->sizes();
    // A string where an array belongs leaves the panes as they were.
    prefs::setDefaultStringValue(QStringLiteral("{{0, 0}, {10, 10}}"), QStringLiteral("rectSplitViewHead"));
    prefs::setSplitViewRect(splitter_, QStringLiteral("rectSplitViewHead"));
    EXPECT_EQ(splitter_->sizes(), before);
}

// A table whose columns carry identifiers, in the order given.
class ColumnTable {
public:
    // The model has no rows and four columns, named A to D through columnIdentifierRole in logical
    // order.
    explicit ColumnTable(const QStringList& order) : model_(0, 4) {
        const QStringList identifiers{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
        for (int i = 0; i < 4; ++i) model_.setHeaderData(i, Qt::Horizontal, identifiers[i], prefs::columnIdentifierRole);
        view_.setModel(&model_);
        // Each identifier in turn is moved to its position. For B A D C, B goes to position 0,
        // then A to position 1, and so on.
        for (int position = 0; position < order.size(); ++position)
            header()->moveSection(header()->visualIndex(identifiers.indexOf(order[position])), position);
    }
    QHeaderView* header() { return view_.horizontalHeader(); }
    QStringList order() {
        QStringList identifiers;
        for (int visual = 0; visual < header()->count(); ++visual)
            identifiers.append(model_.headerData(header()->logicalIndex(visual), Qt::Horizontal, prefs::columnIdentifierRole).toString());
        return identifiers;
    }
    // The logical index is the letter's place in "ABCD" because the columns were created in that
    // order.
    int width(const QString& identifier) { return header()->sectionSize(QStringLiteral("ABCD").indexOf(identifier)); }

private:
    QStandardItemModel model_;
    QTableView view_;
};

TEST_F(FreshUserTest, ColumnStateRestoresOrderAndWidths) {
    ColumnTable saved({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    for (int i = 0; i < 4; ++i) saved.header()->resizeSection(i, 50 + 10 * i);
    prefs::saveTableColumnState(saved.header(), QStringLiteral("stateTableColumnFilelist"));
    EXPECT_EQ(prefs::preferences().value("stateTableColumnFilelist"),
              Value(Array{Dictionary{{"identifier", "A"}, {"width", 50}}, Dictionary{{"identifier", "B"}, {"width", 60}},
                          Dictionary{{"identifier", "C"}, {"width", 70}}, Dictionary{{"identifier", "D"}, {"width", 80}}}));

    // The loaded table starts in a different order, so restoring must put it back to the saved A B
    // C D.
    ColumnTable loaded({QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("C")});
    prefs::setTableColumnState(loaded.header(), QStringLiteral("stateTableColumnFilelist"));
    EXPECT_EQ(loaded.order(), QStringLiteral("A B C D").split(QLatin1Char(' ')));
    EXPECT_EQ(loaded.width(QStringLiteral("A")), 50);
    EXPECT_EQ(loaded.width(QStringLiteral("D")), 80);
}

TEST_F(FreshUserTest, ColumnStateSkipsUnknownColumnsAndLeavesOutHiddenOnes) {
    // The entries are A without a width, an unknown X, one without an identifier, a bare string,
    // and C with width 33.
    prefs::setDefaultArrayValue({Dictionary{{"identifier", "A"}}, Dictionary{{"identifier", "X"}, {"width", 99}},
                                 Dictionary{{"width", 99}}, "not a column", Dictionary{{"identifier", "C"}, {"width", 33}}},
                                QStringLiteral("stateTableColumnFilelist"));
    ColumnTable loaded({QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("C")});
    prefs::setTableColumnState(loaded.header(), QStringLiteral("stateTableColumnFilelist"));
    // Known listed columns come first in their stored order. The rest keep their relative order,
    // so B stays before D.
    EXPECT_EQ(loaded.order(), QStringLiteral("A C B D").split(QLatin1Char(' ')));
    EXPECT_EQ(loaded.width(QStringLiteral("C")), 33);

    loaded.header()->hideSection(QStringLiteral("ABCD").indexOf(QLatin1Char('B')));
    prefs::saveTableColumnState(loaded.header(), QStringLiteral("stateTableColumnFilelist"));
    Array stored = *prefs::defaultArrayValue(QStringLiteral("stateTableColumnFilelist"));
    // Hidden column B is left out, so A, C and D remain, with D last.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(*stored[2].find("identifier"), Value("D"));
}

TEST_F(FreshUserTest, SortOrderIsSavedAndRestoredAscendingWhenUnsaid) {
    ArrayController saving(QStringLiteral("filelist"));
    prefs::saveArrayControllerSortDescriptor(saving, QStringLiteral("sortDescColumnFilelist"));
    // A controller without sort descriptors stores nothing.
    EXPECT_TRUE(prefs::preferences().userValue("sortDescColumnFilelist").isNull()) << "nothing to save";
    saving.setSortDescriptors({{QStringLiteral("title"), false}, {QStringLiteral("addDate"), true}});
    prefs::saveArrayControllerSortDescriptor(saving, QStringLiteral("sortDescColumnFilelist"));
    // Only the first descriptor is stored, as its column and direction.
    EXPECT_EQ(prefs::preferences().value("sortDescColumnFilelist"), Value(Dictionary{{"column", "title"}, {"isAsc", false}}));

    ArrayController restoring(QStringLiteral("filelist"));
    prefs::setArrayControllerSortDescriptor(restoring, QStringLiteral("sortDescColumnFilelist"));
    EXPECT_EQ(restoring.sortDescriptors(), (std::vector<platform::objectstore::SortDescriptor>{{QStringLiteral("title"), false}}));

    prefs::preferences().setValue("sortDescColumnFilelist", Dictionary{{"column", "fileSize"}});
    prefs::setArrayControllerSortDescriptor(restoring, QStringLiteral("sortDescColumnFilelist"));
    // A missing "isAsc" restores as ascending.
    EXPECT_EQ(restoring.sortDescriptors(), (std::vector<platform::objectstore::SortDescriptor>{{QStringLiteral("fileSize"), true}}));

    prefs::preferences().setValue("sortDescColumnFilelist", Array{"title"});
    prefs::setArrayControllerSortDescriptor(restoring, QStringLiteral("sortDescColumnFilelist"));
    // An array where a dictionary belongs is ignored, leaving the previous fileSize descriptor in
    // place.
    EXPECT_EQ(restoring.sortDescriptors().front().key, QStringLiteral("fileSize")) << "a value of the wrong kind is ignored";
}

}  // namespace
}  // namespace cinebrook::testing
