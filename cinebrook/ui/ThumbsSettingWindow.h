#pragma once

#include "PreferenceObserver.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace cinebrook {

class ButtonThumbsFrameSec;

// The thumbnail settings window: which items it acts on (txtInfoThumbs), which frame a new
// thumbnail is taken from ("optThumbsFrameType": the poster frame or the frame at a time) and
// at which time ("optThumbsFrameSecNo"), and the buttons that make the thumbnails or close
// it. The two popups write their preference when chosen and follow it when it changes.
class ThumbsSettingWindow : public QWidget {
    Q_OBJECT

public:
    static inline const QString frameSecNoKey = QStringLiteral("optThumbsFrameSecNo");

    explicit ThumbsSettingWindow(QWidget* parent = nullptr);
    ~ThumbsSettingWindow() override;

    QLabel* txtInfoThumbs() const { return txtInfoThumbs_; }
    QComboBox* frameTypePopup() const { return frameTypePopup_; }
    ButtonThumbsFrameSec* frameSecPopup() const { return frameSecPopup_; }
    QPushButton* btnCreate() const { return btnCreate_; }
    QPushButton* btnCancel() const { return btnCancel_; }

signals:
    void windowWillClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void bindToPreference(QComboBox* popup, const QString& key, std::unique_ptr<PreferenceObserver>& observer);

    QLabel* txtInfoThumbs_;
    QComboBox* frameTypePopup_;
    ButtonThumbsFrameSec* frameSecPopup_;
    QPushButton* btnCreate_;
    QPushButton* btnCancel_;
    std::unique_ptr<PreferenceObserver> frameTypeObserver_;
    std::unique_ptr<PreferenceObserver> frameSecNoObserver_;
};

}  // namespace cinebrook
