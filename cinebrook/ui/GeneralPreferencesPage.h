#pragma once

#include <QWidget>

#include <functional>

namespace cinebrook {

// The first page of the preferences window: one control for each setting a user changes, each
// named after its preference key and written through its typed setter at once. Choosing a
// window theme stores "optWindowThemeNo" and then calls themeChanged. Controls show the stored
// values again with reload().
class GeneralPreferencesPage : public QWidget {
    Q_OBJECT

public:
    explicit GeneralPreferencesPage(std::function<void()> themeChanged, QWidget* parent = nullptr);

    // Every key the page edits, in the page's order.
    static QStringList keys();
    void reload();

private:
    void build();

    std::function<void()> themeChanged_;
    std::vector<std::function<void()>> reloaders_;
};

}  // namespace cinebrook
