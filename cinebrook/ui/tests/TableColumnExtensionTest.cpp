/*
 * Tests the tableColumnExtension_ functions against a seven-column item table whose header
 * sections carry identifiers in the column-identifier role. ItemTable builds the model and view,
 * makes a TableColumnManager on first use, and reads back the visible identifiers in on-screen
 * order. One test stores different values under stateKey in the preferences and checks which
 * columns showTableColumns leaves visible. The other feeds setColumnState action data strings and
 * checks isShowColumnState, and that hiding and showing keeps the column order.
 */
#include "CatalogueTestSupport.h"
#include "Defaults.h"
#include "TableColumnExtension.h"
#include "TableColumnManager.h"
#include "UserDefaultsExtension.h"
#include "UserDefaultsWindowState.h"

#include <QAction>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>

#include <gtest/gtest.h>

namespace cinebrook::testing {
namespace {

namespace columns = tableColumnExtension_;
namespace prefs = userDefaultsExtension_;
using platform::plist::Array;
using platform::plist::Dictionary;

// The preference key for the column state; the tests write it and remove it directly.
const QString stateKey = QStringLiteral("stateTableColumnFilelist");
// Passed as the hidden-by-default list; these are the three identifiers missing from allButHidden
// below.
const QStringList defaultHidden{QStringLiteral("fileTypeName"), QStringLiteral("addDate"), QStringLiteral("uniqueId")};

// The item table's columns, in their interface order.
class ItemTable {
public:
    ItemTable() : model_(0, static_cast<int>(identifiers().size())) {
        for (int i = 0; i < identifiers().size(); ++i)
            model_.setHeaderData(i, Qt::Horizontal, identifiers()[i], prefs::columnIdentifierRole);
        view_.setModel(&model_);
    }
    static QStringList identifiers() {
        return {QStringLiteral("description"), QStringLiteral("fileIcon"), QStringLiteral("filePath"),
                QStringLiteral("playTime"),    QStringLiteral("fileTypeName"), QStringLiteral("uniqueId"),
                QStringLiteral("addDate")};
    }
    QHeaderView& header() { return *view_.horizontalHeader(); }
    // Made on first use, so it records the column positions of that moment as home positions.
    TableColumnManager& manager() {
        if (!manager_) manager_ = std::make_unique<TableColumnManager>(header());
        return *manager_;
    }
    // The shown columns, left to right.
    QStringList shown() {
        QStringList names;
        for (int visual = 0; visual < header().count(); ++visual) {
            const int logical = header().logicalIndex(visual);
            // Walks visual positions and maps each one to its logical section, so the result
            // follows on-screen order after moves, not model order.
            if (!header().isSectionHidden(logical)) names.append(identifiers()[logical]);
        }
        return names;
    }

private:
    QStandardItemModel model_;
    QTableView view_;
    std::unique_ptr<TableColumnManager> manager_;
};

// One stored column entry: an identifier and a width, the shape the state array holds.
Dictionary column(const char* identifier) { return Dictionary{{"identifier", identifier}, {"width", 80}}; }

TEST_F(FreshUserTest, ColumnsShownAtSetUp) {
    const QStringList allButHidden{QStringLiteral("description"), QStringLiteral("fileIcon"),
                                   QStringLiteral("filePath"), QStringLiteral("playTime")};
    const struct {
        const char* what;
        std::optional<platform::plist::Value> stored;
        QStringList shown;
    } cases[] = {
        {"nothing stored", std::nullopt, allButHidden},
        {"not an array", platform::plist::Value("description"), allButHidden},
        {"only unknown columns", Array{column("rating"), Dictionary{{"width", 40}}}, allButHidden},
        {"a stored state",
         Array{column("description"), column("uniqueId"), column("rating"), column("playTime")},
         {QStringLiteral("description"), QStringLiteral("playTime"), QStringLiteral("uniqueId")}},
    };
    // Each case sets or removes the stored value first and then builds a fresh table, so the
    // manager's home positions are the model order. In "a stored state", description, uniqueId,
    // rating and playTime give description, playTime, uniqueId: table order wins over stored
    // order, and the unknown rating is dropped.
    for (const auto& sample : cases) {
        if (sample.stored) prefs::preferences().setValue(stateKey.toStdString(), *sample.stored);
        else prefs::preferences().removeValue(stateKey.toStdString());
        ItemTable table;
        columns::showTableColumns(table.manager(), defaultHidden, stateKey);
        EXPECT_EQ(table.shown(), sample.shown) << sample.what;
    }
}

TEST_F(FreshUserTest, HeaderMenuEntriesHideAndShowColumnsInPlace) {
    ItemTable table;
    // visualIndex(3) is playTime's current place; moving it to 0 lets the last check prove that
    // hiding and showing leave this order alone.
    table.header().moveSection(table.header().visualIndex(3), 0);  // playTime first
    const QStringList before = table.shown();
    QAction entry;
    // Each data string is "identifier,flag". By the expected values, flags 1 and 7 hide filePath
    // and a repeated hide keeps it hidden. A flag of 0 or x shows it, a bare identifier leaves it
    // shown, and an unknown identifier changes nothing.
    const struct {
        const char* data;
        bool filePathShown;
    } steps[] = {{"filePath,1", false}, {"filePath,1", false}, {"filePath,0", true}, {"filePath", true},
                 {"filePath,7", false}, {"filePath,x", true},  {"rating,1", true}};
    for (const auto& step : steps) {
        entry.setData(QString::fromUtf8(step.data));
        columns::setColumnState(table.manager(), entry);
        EXPECT_EQ(columns::isShowColumnState(table.manager(), QStringLiteral("filePath")), step.filePathShown)
            << step.data;
    }
    // filePath is back in its own place and playTime is still first.
    EXPECT_EQ(table.shown(), before);
    // rating has no column, so it reports not shown rather than shown.
    EXPECT_FALSE(columns::isShowColumnState(table.manager(), QStringLiteral("rating")));
}

}  // namespace
}  // namespace cinebrook::testing
