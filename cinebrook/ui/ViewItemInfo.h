#pragma once

#include "ManagedObject.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

namespace cinebrook {

class AlertPresenter;
class ArrayController;
class FileItemManager;
class ItemInfoWindow;
class TBArrayController;
class ThumbsSettingWindow;

// The controller of the information panel and the thumbnail settings window. Filling the
// panel takes the shared selection once: for one item its title, path, label, summary,
// thumbnail and file icon; for several their titles, their common folder and their label
// when they agree. The panel keeps those items until it is filled again; applying writes the
// changed title, path (a new folder for several, each record keeping its own file name) and
// label to their records, after the path is checked and, by preference, the user agreed.
// The settings window makes new thumbnails for the panel's items. Main thread only.
class ViewItemInfo : public QObject {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;

    struct Outlets {
        FileItemManager* fileItemManager = nullptr;
        TBArrayController* tbArrayController = nullptr;
        ArrayController* filelistArrayController = nullptr;
        AlertPresenter* alerts = nullptr;
        ItemInfoWindow* infoWindow = nullptr;
        ThumbsSettingWindow* thumbsSettingWindow = nullptr;
    };

    static inline const QString infoWindowRectKey = QStringLiteral("rectWindowInfo");
    static inline const QString thumbsSettingWindowRectKey = QStringLiteral("rectWindowThumbsSetting");
    static inline const QString showAlertBeforeChangeKey = QStringLiteral("optShowAlertBeforeChange");
    static constexpr int refillDelayMs = 100;  // after next or previous moved the selection
    static constexpr int fileIconSide = 30;

    explicit ViewItemInfo(const Outlets& outlets, QObject* parent = nullptr);
    ~ViewItemInfo() override;
    ViewItemInfo(const ViewItemInfo&) = delete;
    ViewItemInfo& operator=(const ViewItemInfo&) = delete;

    // Set-up once the windows exist: their places, the initial state, the controls' actions.
    void awakeFromNib();

    // Actions.
    void openInfoWindow();
    void changeItemInfo();
    // Tag 0 previous, 1 next; other tags do nothing.
    void selectItemInfo(int tag);
    void setItemFilePath();
    void showItemInFinder();
    void showImageInFinder();
    void openThumbsSettingWindow();
    void closeThumbsSettingWindow();
    void createItemThumbsImage();

    // Each answers whether it went through; refusals were told the user.
    bool createItemInfo();
    bool updateItemInfo();
    bool createThumbsSetting();
    // Before the panel closes: an edit not yet written is applied as Next and Update apply it,
    // after the same question; false keeps the panel and the edit. An edit whose items are gone
    // has nowhere to go and holds nothing open.
    bool windowShouldCloseInfo();

    // What the panel shows, as it was filled or last applied.
    const QStringList& updateKeys() const { return updateKeys_; }
    const QString& title() const { return title_; }
    const QString& filePath() const { return filePath_; }
    int labelColorNo() const { return labelColorNo_; }
    bool canEditTitle() const { return canEditTitle_; }
    bool canEditFilePath() const { return canEditFilePath_; }
    bool canEditLabelColorNo() const { return canEditLabelColorNo_; }
    bool isSingleSelected() const { return isSingleSelected_; }

    static bool canCreateImage(const std::vector<ObjectRef>& records);

private:
    struct Changes {
        QString title;
        bool isChangedTitle = false;
        QString filePath;
        bool isChangedFilePath = false;
        int labelColorNo = 0;
        bool isChangedLabelColorNo = false;

        bool isChangedAny() const { return isChangedTitle || isChangedFilePath || isChangedLabelColorNo; }
    };

    void connectControls();
    void fillSingle(const ObjectRef& record);
    void fillSeveral(const std::vector<ObjectRef>& records);
    void enableControls(const std::vector<ObjectRef>& records);
    // The fields as they would be written, each compared with what the panel was filled with.
    Changes readChanges() const;
    bool validateFilePath(const QString& path) const;
    bool updateFilelist(const Changes& changes);
    void setPreviewImage(const ObjectRef& record);
    std::vector<ObjectRef> fetchPanelRecords() const;
    bool alertFailure(const QString& message, const QString& informativeText = QString()) const;
    void windowWillCloseInfo();
    void windowWillCloseThumbsSetting();
    static void bringToFront(QWidget* window);

    Outlets outlets_;
    QStringList updateKeys_;
    QString title_;
    QString filePath_;
    int labelColorNo_ = 0;
    bool canEditTitle_ = false;
    bool canEditFilePath_ = false;
    bool canEditLabelColorNo_ = false;
    bool isSingleSelected_ = true;
    QTimer refillTimer_;
};

}  // namespace cinebrook
