#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace cinebrook {

class PopUpButtonLabelColor;

// The information panel: an ordinary window holding the outlets its controller ViewItemInfo
// fills and reads. Next and previous carry the tags 1 and 0 (property "tag"). Each button is
// also pressed with Alt and its underlined letter.
class ItemInfoWindow : public QWidget {
    Q_OBJECT

public:
    explicit ItemInfoWindow(QWidget* parent = nullptr);

    // Asked before the window closes, whichever way it is closed: its close button, the close
    // keys or the program; false keeps it open. Without a question it always closes.
    void setCloseQuestion(std::function<bool()> mayClose) { mayClose_ = std::move(mayClose); }

    QLabel* imagePreview() const { return imagePreview_; }
    QLabel* imageFileIcon() const { return imageFileIcon_; }
    QLineEdit* txtTitle() const { return txtTitle_; }
    QLineEdit* txtFilePath() const { return txtFilePath_; }
    QLabel* txtPathTitle() const { return txtPathTitle_; }
    QLabel* txtInfoTitle() const { return txtInfoTitle_; }
    QLabel* txtInfoLabelColor() const { return txtInfoLabelColor_; }
    QPlainTextEdit* txtFileInfo() const { return txtFileInfo_; }
    PopUpButtonLabelColor* pbtnLabelColor() const { return pbtnLabelColor_; }
    QPushButton* btnNext() const { return btnNext_; }
    QPushButton* btnPrev() const { return btnPrev_; }
    QPushButton* btnPathSelect() const { return btnPathSelect_; }
    QPushButton* btnUpdate() const { return btnUpdate_; }
    QPushButton* btnCreateImage() const { return btnCreateImage_; }
    QPushButton* btnSearchImage() const { return btnSearchImage_; }
    QPushButton* btnSearchItem() const { return btnSearchItem_; }

signals:
    void windowWillClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* imagePreview_;
    QLabel* imageFileIcon_;
    QLineEdit* txtTitle_;
    QLineEdit* txtFilePath_;
    QLabel* txtPathTitle_;
    QLabel* txtInfoTitle_;
    QLabel* txtInfoLabelColor_;
    QPlainTextEdit* txtFileInfo_;
    PopUpButtonLabelColor* pbtnLabelColor_;
    QPushButton* btnNext_;
    QPushButton* btnPrev_;
    QPushButton* btnPathSelect_;
    QPushButton* btnUpdate_;
    QPushButton* btnCreateImage_;
    QPushButton* btnSearchImage_;
    QPushButton* btnSearchItem_;
    std::function<bool()> mayClose_;
};

}  // namespace cinebrook
