/*
 * Builds a preferences page from one static table of settings, each entry naming a group, a
 * preference key, a label, a control kind and the kind's choices or range. build() walks the table
 * once: it makes a group box the first time a group name appears and puts it in the left or right
 * column, then makes the control. Each control writes its preference through a typed setter as
 * soon as it changes. Each control also adds a closure to reloaders_ that reads the stored value
 * back with the control's signals blocked. The constructor calls build() and then reload(), and
 * reload() only works after build() has filled reloaders_.
 */
#include "GeneralPreferencesPage.h"

#include "UserDefaultsExtension.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <map>
#include <vector>

namespace cinebrook {

namespace {

namespace prefs = userDefaultsExtension_;

// Picks the control: a check box, a combo box whose items carry their stored value, an integer
// spin box, a one-decimal spin box or a line edit.
enum class Kind { Check, Choice, Integer, Decimal, Text };

// The title is shown translated; the value is the integer written to the preference, independent
// of the item's row.
struct Choice {
    const char* title;
    int value;
};

// One control of the page: what it edits and how.
struct Setting {
    const char* group;
    const char* key;
    const char* title;
    Kind kind;
    std::vector<Choice> choices{};
    // Only Integer and Decimal use the range, and only Decimal uses step; Integer truncates the
    // bounds to int.
    double minimum = 0;
    double maximum = 0;
    double step = 1;
};

// Each Choice key is compared with this key, so only the theme combo calls themeChanged_ after
// writing.
const QString themeKey = QStringLiteral("optWindowThemeNo");

// The thumbnail settings window lists the same times.
std::vector<Choice> thumbsFrameTimeChoices() {
    std::vector<Choice> choices;
    // Runs once, when the static table in settings() is first built, and copies each time's title
    // and choice value in the order thumbsFrameTimes() gives.
    for (const prefs::ThumbsFrameTime& time : prefs::thumbsFrameTimes()) choices.push_back({time.title, time.choice});
    return choices;
}

// The groups side by side in two columns keep the page low enough for a 1024 x 768 screen with
// a panel (one column of all four is taller than 768 px); the groups that are not listed go
// to the right-hand column.
const QStringList leftColumnGroups{QStringLiteral("General"), QStringLiteral("Questions")};

const std::vector<Setting>& settings() {
    // A function-local static built on first use, so keys() and build() see the same entries in
    // the same order.
    static const std::vector<Setting> table{
        {"General", "optAppName", "Window title without a playlist:", Kind::Text},
        {"General", "optWindowThemeNo", "Window theme:", Kind::Choice,
         {{"Standard", 0}, {"Gray", 1}, {"Black", 2}, {"White", 3}}},
        {"General", "optShowMenuIcon", "Show icons in menus (from the next start)", Kind::Check},
        {"General", "optSearchIncremental", "Search while typing", Kind::Check},
        {"General", "optFontSizeList", "Font size of the list:", Kind::Decimal, {}, 9, 24, 0.5},
        {"General", "optMaxResultsType", "Thumbnails per page:", Kind::Choice,
         {{"All", 0}, {"10", 1}, {"30", 2}, {"50", 3}, {"100", 4}}},
        {"Questions", "optShowAlertBeforeChange", "Ask before the information panel changes items", Kind::Check},
        {"Questions", "optShowAlertAddToPlaylist", "Ask before imported items join a playlist", Kind::Check},
        {"Import", "optImportCopyProtectedVideo", "Import copy-protected videos", Kind::Check},
        {"Import", "optThumbsSize", "Thumbnail size:", Kind::Choice, {{"Small", 0}, {"Medium", 1}, {"Large", 2}}},
        {"Import", "optThumbsFrameType", "Thumbnail frame:", Kind::Choice, {{"Poster frame", 0}, {"Frame at a time", 1}}},
        {"Import", "optThumbsFrameSecNo", "Time of the thumbnail frame:", Kind::Choice, thumbsFrameTimeChoices()},
        {"Playback", "optPlayRepeat", "Repeat:", Kind::Choice, {{"Off", 0}, {"All", 1}, {"One", 2}}},
        {"Playback", "optPlayInterval", "Pause before repeating (s):", Kind::Decimal, {}, 0, 60, 0.5},
        {"Playback", "optSkipIntervalNo", "Skip step:", Kind::Choice,
         {{"1 s", 0}, {"5 s", 1}, {"10 s", 2}, {"15 s", 3}, {"30 s", 4}, {"60 s", 5}}},
        {"Playback", "optMovieKeepAspect", "Keep the movie's aspect ratio", Kind::Check},
        {"Playback", "optGalleryAutoClose", "Close the gallery after choosing an item", Kind::Check},
        {"Playback", "optChapterAutoClose", "Close the chapters after playing one", Kind::Check},
        {"Playback", "optChapterAutoIntervalSec", "Interval of automatic chapters (s):", Kind::Integer, {}, 1, 3600},
    };
    return table;
}

}  // namespace

// build() must run before reload(), because reload() only calls the closures build() stores.
GeneralPreferencesPage::GeneralPreferencesPage(std::function<void()> themeChanged, QWidget* parent)
    : QWidget(parent), themeChanged_(std::move(themeChanged)) {
    build();
    reload();
}

// Static, so the key list is available without making a page.
QStringList GeneralPreferencesPage::keys() {
    QStringList keys;
    for (const Setting& setting : settings()) keys.append(QString::fromLatin1(setting.key));
    return keys;
}

void GeneralPreferencesPage::reload() {
    // Each closure blocks its control's signals while setting it, so reloading never writes the
    // values back.
    for (const auto& reload : reloaders_) reload();
}

void GeneralPreferencesPage::build() {
    auto* columns = new QHBoxLayout(this);
    auto* leftColumn = new QVBoxLayout;
    auto* rightColumn = new QVBoxLayout;
    columns->addLayout(leftColumn);
    columns->addLayout(rightColumn);
    // operator[] inserts a null form for a new group name; assigning through the reference lets
    // later settings of that group reuse it. The boxes appear in table order: General and
    // Questions on the left, Import and Playback on the right.
    std::map<QString, QFormLayout*> groups;
    for (const Setting& setting : settings()) {
        const QString group = QString::fromLatin1(setting.group);
        QFormLayout*& form = groups[group];
        if (!form) {
            auto* box = new QGroupBox(tr(setting.group));
            form = new QFormLayout(box);
            (leftColumnGroups.contains(group) ? leftColumn : rightColumn)->addWidget(box);
        }
        const QString key = QString::fromLatin1(setting.key);
        const QString title = tr(setting.title);
        QWidget* control = nullptr;
        switch (setting.kind) {
        case Kind::Check: {
            auto* check = new QCheckBox(title);
            // toggled also fires for programmatic changes, which is why the matching reloader
            // blocks signals.
            connect(check, &QCheckBox::toggled, this, [key](bool on) { prefs::setDefaultBoolValue(on, key); });
            reloaders_.push_back([check, key] { QSignalBlocker quiet(check); check->setChecked(prefs::defaultBoolValue(key)); });
            form->addRow(check);
            control = check;
            break;
        }
        case Kind::Choice: {
            auto* combo = new QComboBox;
            for (const Choice& choice : setting.choices) combo->addItem(tr(choice.title), choice.value);
            const bool isTheme = key == themeKey;
            // activated fires only for a user's choice, and the value is written before
            // themeChanged_ runs, so the callback reads the new theme.
            connect(combo, &QComboBox::activated, this, [this, combo, key, isTheme](int row) {
                prefs::setDefaultIntValue(combo->itemData(row).toInt(), key);
                if (isTheme && themeChanged_) themeChanged_();
            });
            reloaders_.push_back([combo, key] {
                QSignalBlocker quiet(combo);
                // findData gives -1 for a stored value not among the choices, for example a theme
                // of 5, which leaves the combo with nothing selected.
                combo->setCurrentIndex(combo->findData(prefs::defaultIntValue(key)));
            });
            control = combo;
            break;
        }
        case Kind::Integer: {
            auto* spin = new QSpinBox;
            spin->setRange(static_cast<int>(setting.minimum), static_cast<int>(setting.maximum));
            // valueChanged fires on each step and keystroke, so every intermediate value is
            // written.
            connect(spin, &QSpinBox::valueChanged, this, [key](int value) { prefs::setDefaultIntValue(value, key); });
            reloaders_.push_back([spin, key] { QSignalBlocker quiet(spin); spin->setValue(prefs::defaultIntValue(key)); });
            control = spin;
            break;
        }
        case Kind::Decimal: {
            auto* spin = new QDoubleSpinBox;
            spin->setRange(setting.minimum, setting.maximum);
            spin->setSingleStep(setting.step);
            // One decimal is enough for the 0.5 steps, e.g. font sizes 9, 9.5 up to 24.
            spin->setDecimals(1);
            connect(spin, &QDoubleSpinBox::valueChanged, this,
                    [key](double value) { prefs::setDefaultFloatValue(static_cast<float>(value), key); });
            reloaders_.push_back([spin, key] { QSignalBlocker quiet(spin); spin->setValue(prefs::defaultFloatValue(key)); });
            control = spin;
            break;
        }
        case Kind::Text: {
            auto* line = new QLineEdit;
            // Written only when editing ends, on Enter or loss of focus, not on each keystroke.
            connect(line, &QLineEdit::editingFinished, this, [line, key] { prefs::setDefaultStringValue(line->text(), key); });
            reloaders_.push_back([line, key] { QSignalBlocker quiet(line); line->setText(prefs::defaultStringValue(key)); });
            control = line;
            break;
        }
        }
        // Names each control after its preference key.
        control->setObjectName(key);
        // A check box shows its own title and was already added as a full row; other controls get
        // the title as their label.
        if (setting.kind != Kind::Check) form->addRow(title, control);
    }
    // The stretches keep the groups packed at the top of both columns when one column is shorter.
    leftColumn->addStretch(1);
    rightColumn->addStretch(1);
}

}  // namespace cinebrook
