#pragma once

#include "PreferenceObserver.h"

#include <QAction>

#include <memory>

namespace cinebrook {

// The scale-to-fit menu item: its check mark and tag mirror "optMovieKeepAspect", wherever the
// preference is changed. Kept aspect: no check mark, tag 1 (the item then turns filling on);
// filling: the check mark, tag 0. The tag is the "tag" property, read when the item is used.
class MenuItemScaleToFit : public QAction {
    Q_OBJECT

public:
    static constexpr const char* defaultKeyName = "optMovieKeepAspect";

    explicit MenuItemScaleToFit(const QString& title, QObject* parent = nullptr);
    ~MenuItemScaleToFit() override;

    void awakeFromNib();
    void setMenuState();
    int tag() const { return property("tag").toInt(); }

private:
    std::unique_ptr<PreferenceObserver> preferenceObserver_;
};

}  // namespace cinebrook
