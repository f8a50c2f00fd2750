/*
 * Shows a blocking message box with only an Ok button, parented to the frontmost open window or to
 * none when no window is open.
 */
#include "MsgBox.h"

#include "Window.h"

#include <QMessageBox>

namespace forgekit {

void msgBox(const QString& text) {
    Window* front = Window::windowAt(0);
    QMessageBox box(front ? front->widget() : nullptr);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    // Application-modal blocks input to every window, not only the parent, until exec() returns.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace forgekit
