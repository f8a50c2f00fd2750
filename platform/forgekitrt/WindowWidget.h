#pragma once

#include <QWidget>

class QMenuBar;
class QVBoxLayout;

namespace forgekit {

class Window;

// The toolkit window behind a Window: an optional menu bar above the content, where the
// controls live. It hands the close box and activation to its Window and presses the default
// button on Return.
class WindowWidget : public QWidget {
public:
    explicit WindowWidget(Window& owner);

    QWidget* content() const;
    void setMenuBar(QMenuBar* menuBar);
    QMenuBar* menuBar() const;
    // A fixed window takes exactly the size of its content and menu bar.
    void setFixedToContent(bool fixed);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Window& owner_;
    QVBoxLayout* layout_;
    QWidget* content_;
    QMenuBar* menuBar_ = nullptr;
};

}  // namespace forgekit
