#pragma once

#include <QComboBox>

namespace cinebrook {

// The information panel's label colour popup: "None" and the seven label colours, each
// entry's name written in its colour ("None" in black) and tagged with its number. The
// panel selects and reads entries by tag; the closed popup shows the chosen name in its
// colour too.
class PopUpButtonLabelColor : public QComboBox {
    Q_OBJECT

public:
    explicit PopUpButtonLabelColor(QWidget* parent = nullptr);

    // A number without an entry leaves nothing selected (and answers false): the entry of
    // an earlier item must not stay chosen for the next one.
    bool selectItemWithTag(int tag);
    // -1 without a selection.
    int selectedTag() const;

private:
    void createSubMenu();
    void showSelectedColor();
};

}  // namespace cinebrook
