#pragma once

#include "WheelNotchCounter.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace cinebrook {

class ArrayController;
class ViewMain;

// The main window's preview of the selected item: its thumbnail on black, drawn like the
// table's pictures, with the red "?" badge when the item's file is missing. What it shows
// is set by the main window's controller (through its preview sink); a double-click plays
// the selected item and the wheel steps the shared selection, one item per whole notch (up
// the previous item, down the next). Single clicks do nothing.
class PreviewImageView : public QWidget {
    Q_OBJECT

public:
    explicit PreviewImageView(QWidget* parent = nullptr);

    void setViewMain(ViewMain* viewMain) { viewMain_ = viewMain; }
    void setFilelistArrayController(ArrayController* controller) { filelistArrayController_ = controller; }

    void setImage(const QIcon& image);
    const QIcon& image() const { return image_; }
    void setIsExist(bool isExist);
    bool isExist() const { return isExist_; }
    void setUniqueId(const QString& uniqueId) { uniqueId_ = uniqueId; }
    const QString& uniqueId() const { return uniqueId_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointer<ViewMain> viewMain_;
    ArrayController* filelistArrayController_ = nullptr;
    QIcon image_;
    bool isExist_ = false;
    QString uniqueId_;
    WheelNotchCounter wheelNotches_;
};

}  // namespace cinebrook
