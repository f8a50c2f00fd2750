#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class QTabWidget;
class QTextBrowser;
class QWidget;

namespace cinebrook {

class GeneralPreferencesPage;
class PolishedWindow;

// The preferences window (page 0 the settings, page 1 the open-with list) and the help window:
// both are put back where they stood ("rectWindowPrefs", "rectWindowHelp", origins only) and
// write their whole frames when they close. A newly chosen theme re-themes the library and
// log windows. Main thread only.
class ViewPrefs : public QObject {
    Q_OBJECT

public:
    static constexpr int generalPage = 0;
    static constexpr int applistPage = 1;

    // applistPage: the open-with list's page; the preferences window takes it over.
    ViewPrefs(PolishedWindow& mainWindow, PolishedWindow& logWindow, QWidget* applistPageWidget);
    ~ViewPrefs() override;

    QWidget* prefsWindow() const { return prefsWindow_.get(); }
    QWidget* helpWindow() const { return helpWindow_.get(); }
    QTabWidget* tabViewPrefs() const { return tabViewPrefs_; }
    GeneralPreferencesPage* generalPreferencesPage() const { return generalPage_; }
    QTextBrowser* helpText() const { return helpText_; }

    void openPrefsWindow();
    // With a page number as the represented object, that page first.
    void openPrefsWindowWithSender(const QVariant& representedObject);
    void openHelpWindow();
    void changeWindowTheme();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPrefsWindow(QWidget* applistPageWidget);
    void buildHelpWindow();
    static void bringToFront(QWidget& window);

    PolishedWindow& mainWindow_;
    PolishedWindow& logWindow_;
    std::unique_ptr<QWidget> prefsWindow_;
    std::unique_ptr<QWidget> helpWindow_;
    QTabWidget* tabViewPrefs_ = nullptr;
    GeneralPreferencesPage* generalPage_ = nullptr;
    QTextBrowser* helpText_ = nullptr;
};

}  // namespace cinebrook
